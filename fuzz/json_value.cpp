// Arbitrary bytes as a server reply: parse, then read every member through the safe accessors
// and conversions as client code does, copy and compare the tree, and write the text back.
// Run with inputs up to 256 KB (json_value.options), so deeply nested texts are reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Base/Text.h"
#include "Platform/Base/Value.h"

namespace {

void walk(const base::Value& v, int depth) {
    if (depth > 64) return;
    (void)base::boolValue(v);
    (void)base::intValue(v);
    (void)base::doubleValue(v);
    // a container's text is the whole subtree written out: once, at the top, keeps the work linear
    if (!v.is_structured() || depth == 0) (void)base::description(v);
    if (v.is_object()) {
        for (const auto& [key, child] : v.items()) {
            (void)base::textAt(v, key);
            (void)base::intAt(v, key);
            (void)base::dictAt(v, key);
            walk(child, depth + 1);
        }
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) walk(*base::element(v, i), depth + 1);
        (void)base::element(v, v.size());
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        (void)base::utf16Length(s);
        (void)base::repairUtf8(s);
        (void)base::trim(s);
        (void)base::format(s, 1, "x", v);  // a server text used as a pattern must not crash either
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    base::Value v = base::parseJson(text);
    if (base::isDiscarded(v)) return 0;
    walk(v, 0);
    // what the client does with whole replies: copy, compare and write them, at any depth allowed
    base::Value copy = v;
    if (copy != v) std::abort();
    (void)base::toJson(v);
    (void)base::member(v, "code");
    return 0;
}
