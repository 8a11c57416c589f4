/*
 * Parses test JSON literals into base::Value, throwing std::invalid_argument quoting the text when
 * parsing fails.
 */
#include "testing/Json.h"

#include <stdexcept>
#include <string>

namespace testing {

base::Value json(std::string_view text) {
    base::Value v = base::parseJson(std::string(text));
    if (base::isDiscarded(v)) throw std::invalid_argument("not JSON: " + std::string(text));
    return v;
}

}  // namespace testing
