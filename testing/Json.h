#pragma once
// JSON literals in tests:  auto reply = testing::json(R"({"msg":"已删除"})");
#include <string_view>

#include "Platform/Base/Value.h"

namespace testing {

// The JSON text as a value; throws std::invalid_argument naming the text when it is not JSON.
base::Value json(std::string_view text);

}  // namespace testing
