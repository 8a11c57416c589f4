#pragma once
// The checkout and the build folder the tests were built from. Only one generated object of the
// build carries these paths, so every other object is the same in any folder and the compiler
// cache serves a checkout elsewhere.
namespace testing {
const char* sourceDir();
const char* binaryDir();
}  // namespace testing
