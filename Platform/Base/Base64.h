#pragma once
// Base64 with the standard alphabet and "=" padding, on one line. Decoding is strict: characters
// outside the alphabet (blanks and line breaks included), a length that is not a multiple of four,
// misplaced padding or non-zero bits after the last byte are errors.
#include <optional>
#include <string>
#include <string_view>

namespace base {

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace base
