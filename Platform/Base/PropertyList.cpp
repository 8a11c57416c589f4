/*
 * Converts between Value trees and property lists through the libplist C library. Reading screens
 * binary input for NUL strings and excessive nesting before the library parses it, then walks the
 * resulting node tree into a Value. Writing checks that the Value can be represented, builds a
 * node tree and serialises it as XML or binary. Dictionaries holding only strings skip the library
 * on the XML path and are written directly by an escaping writer. Library allocations are released
 * through PlistPtr, CFree or the library's own free calls.
 */
#include "Platform/Base/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>
#include <memory>

#include "Platform/Base/Files.h"
#include "Platform/Base/Text.h"

namespace base {
namespace {

// Deepest nesting accepted, counting the root as 0. It is shared by toValue, checkRepresentable
// and binaryTooDeep, so reading and writing refuse the same depths.
constexpr int kMaxDepth = 512;
constexpr std::int64_t kAppleEpoch = 978307200;  // 2001-01-01T00:00:00Z in Unix seconds

struct PlistFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct CFree {
    void operator()(void* p) const { std::free(p); }
};

// Takes ownership of a malloc'd C string from the library and frees it; a null pointer gives an
// empty string.
std::string takeString(char* s) {
    std::unique_ptr<char, CFree> owned(s);
    return s ? std::string(s) : std::string();
}

std::string isoDate(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // Dates are rendered in UTC to whole seconds; a time gmtime_r cannot convert becomes an empty
    // string.
    if (!::gmtime_r(&t, &tm)) return "";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return buf;
}

// Converts one node and its subtree into out, stopping at the first failure with error set; depth
// is the node's distance from the root.
bool toValue(plist_t node, Value& out, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            out = Value::object();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            if (!it) return true;
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                // A null item marks the end of the dictionary.
                if (!item) {
                    std::free(key);
                    break;
                }
                std::string k = takeString(key);
                Value child;
                if (!toValue(item, child, depth + 1, error)) {
                    // The iterator is freed with std::free on this failure path as on the normal
                    // exit.
                    std::free(it);
                    return false;
                }
                // A repeated key keeps the value met last.
                out[k] = std::move(child);
            }
            std::free(it);
            return true;
        }
        case PLIST_ARRAY: {
            out = Value::array();
            std::uint32_t n = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < n; ++i) {
                plist_t item = plist_array_get_item(node, i);
                // A missing item is skipped, so the array can come out shorter than the reported
                // size.
                if (!item) continue;
                Value child;
                if (!toValue(item, child, depth + 1, error)) return false;
                out.push_back(std::move(child));
            }
            return true;
        }
        case PLIST_STRING: {
            char* s = nullptr;
            plist_get_string_val(node, &s);
            out = takeString(s);
            return true;
        }
        case PLIST_KEY: {
            char* s = nullptr;
            plist_get_key_val(node, &s);
            out = takeString(s);
            return true;
        }
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = b != 0;
            return true;
        }
        case PLIST_UINT: {
            // Negative integers are stored in two's complement; values above the signed range are
            // the rare case and read back as negative, which matches how they are written here.
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            out = static_cast<std::int64_t>(u);
            return true;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            out = d;
            return true;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            std::uint64_t len = 0;
            plist_get_data_val(node, &bytes, &len);
            std::unique_ptr<char, CFree> owned(bytes);
            Value::binary_t::container_type data;
            // Empty or absent data gives an empty binary value.
            if (bytes && len) data.assign(reinterpret_cast<std::uint8_t*>(bytes), reinterpret_cast<std::uint8_t*>(bytes) + len);
            out = Value::binary(std::move(data));
            return true;
        }
        case PLIST_DATE: {
            std::int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // The library's seconds count from 2001, and adding kAppleEpoch moves them to Unix
            // time. The microseconds are dropped, so a date reads back as ISO text, not as a date.
            out = isoDate(static_cast<std::int64_t>(sec) + kAppleEpoch);
            return true;
        }
        case PLIST_UID: {
            std::uint64_t u = 0;
            plist_get_uid_val(node, &u);
            // A UID has no Value counterpart and becomes a one-key object holding it as an
            // unsigned number.
            out = Value{{"CF$UID", u}};
            return true;
        }
        // Any other node type fails the whole read.
        default: error = "unknown node type"; return false;
    }
}

// Only null, discarded values and nesting beyond kMaxDepth are refused. Every other scalar has a
// property-list form, so toPlist can rely on a value that passed here.
bool checkRepresentable(const Value& v, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        return false;
    }
    switch (v.type()) {
        case Value::value_t::null: error = "null has no property-list form"; return false;
        case Value::value_t::discarded: error = "a discarded value has no property-list form"; return false;
        case Value::value_t::object:
            for (const auto& [k, child] : v.items())
                if (!checkRepresentable(child, depth + 1, error)) return false;
            return true;
        case Value::value_t::array:
            for (const auto& child : v)
                if (!checkRepresentable(child, depth + 1, error)) return false;
            return true;
        default: return true;
    }
}

plist_t toPlist(const Value& v) {
    switch (v.type()) {
        case Value::value_t::object: {
            plist_t dict = plist_new_dict();
            // Keys and strings go through repairUtf8 before the library receives them as C
            // strings.
            for (const auto& [k, child] : v.items()) plist_dict_set_item(dict, repairUtf8(k).c_str(), toPlist(child));
            return dict;
        }
        case Value::value_t::array: {
            plist_t array = plist_new_array();
            for (const auto& child : v) plist_array_append_item(array, toPlist(child));
            return array;
        }
        case Value::value_t::string: return plist_new_string(repairUtf8(v.get_ref<const std::string&>()).c_str());
        case Value::value_t::boolean: return plist_new_bool(v.get<bool>() ? 1 : 0);
        // Negative integers are stored in their two's-complement unsigned form, which toValue
        // casts back: -1 is written as 18446744073709551615.
        case Value::value_t::number_integer: return plist_new_uint(static_cast<std::uint64_t>(v.get<std::int64_t>()));
        case Value::value_t::number_unsigned: {
            auto u = v.get<std::uint64_t>();
            // Unsigned values above the int64 range are written as reals, since toValue would read
            // them back as negative. For example, 2^63 becomes the real 9.223372036854775808e18
            // and returns as a double.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return plist_new_real(static_cast<double>(u));
            return plist_new_uint(u);
        }
        case Value::value_t::number_float: return plist_new_real(v.get<double>());
        case Value::value_t::binary: {
            const auto& b = v.get_binary();
            return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
        }
        default: return plist_new_string("");  // excluded by checkRepresentable
    }
}

// Reads n bytes as an unsigned big-endian number: bytes 01 02 give 258, and n of 0 gives 0.
std::uint64_t readBigEndian(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The property-list library aborts the process on a string or key with a NUL inside, which a
// binary list can hold. Such lists are refused before they reach it. Only the string objects are
// looked at; any other damage is left for the library to report.
bool binaryHasNulInString(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    // Anything shorter than the 8-byte header plus the 32-byte trailer is left to the library.
    if (size < 8 + 32) return false;
    const unsigned char* trailer = data + size - 32;
    // The trailer holds the width of each offset-table entry at byte 6, the object count at byte 8
    // and the table's offset at byte 24, all big-endian.
    const std::size_t offsetSize = trailer[6];
    const std::uint64_t count = readBigEndian(trailer + 8, 8);
    const std::uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    // These bounds keep every offset-table read inside the buffer. Count is at most size and
    // offsetSize at most 8, so the product stays in range for any input readImpl passes.
    if (offsetSize < 1 || offsetSize > 8 || count > size || tableOffset > size || count * offsetSize > size - tableOffset)
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t at = readBigEndian(data + tableOffset + i * offsetSize, offsetSize);
        if (at >= size) continue;
        const unsigned char marker = data[at];
        // The high nibble of the marker is the object kind: 0x5 for strings of single bytes, 0x6
        // for strings of two-byte units.
        const unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6) continue;
        std::uint64_t length = marker & 0x0F;
        std::uint64_t start = at + 1;
        // A low nibble of 0xF means the length follows as an integer object whose marker 0x1n
        // gives a width of 2^n bytes. Example: 0x11 followed by the two bytes 01 00 means 256
        // units.
        if (length == 0x0F) {
            if (start >= size || (data[start] >> 4) != 0x1) continue;
            const std::size_t intSize = std::size_t{1} << (data[start] & 0x0F);
            if (intSize > 8 || start + 1 + intSize > size) continue;
            length = readBigEndian(data + start + 1, intSize);
            start += 1 + intSize;
        }
        const std::uint64_t unit = kind == 0x6 ? 2 : 1;
        // A string running past the end is skipped rather than read.
        if (length > size || start + length * unit > size) continue;
        for (std::uint64_t k = 0; k < length; ++k) {
            const unsigned char* c = data + start + k * unit;
            // A NUL is a zero byte, or a zero pair in a two-byte string.
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) return true;
        }
    }
    return false;
}

// The library reads a binary list recursively, one call per level of nesting, so a list nested
// deeply enough ends the process on its stack. The height of the object graph is measured here
// first, without recursion (each object once). Damage the walk cannot follow is left for the
// library to report.
bool binaryTooDeep(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 8 + 32) return false;
    const unsigned char* trailer = data + size - 32;
    const std::size_t offsetSize = trailer[6];
    // Width of each object reference inside containers; top, read from byte 16, is the index of
    // the root object.
    const std::size_t refSize = trailer[7];
    const std::uint64_t count = readBigEndian(trailer + 8, 8);
    const std::uint64_t top = readBigEndian(trailer + 16, 8);
    const std::uint64_t tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count > size || top >= count ||
        tableOffset > size || count * offsetSize > size - tableOffset)
        return false;
    // The references an object holds: [first, first + n * refSize) of `data`; n is 0 for a leaf.
    auto children = [&](std::uint64_t object, std::uint64_t& first, std::uint64_t& n) {
        n = 0;
        std::uint64_t at = readBigEndian(data + tableOffset + object * offsetSize, offsetSize);
        if (at >= size) return;
        const unsigned kind = data[at] >> 4;
        // Only kinds 0xA, 0xC and 0xD hold references (arrays, sets and dictionaries in the binary
        // format); every other object is a leaf.
        if (kind != 0xA && kind != 0xC && kind != 0xD) return;
        std::uint64_t length = data[at] & 0x0F;
        std::uint64_t start = at + 1;
        if (length == 0x0F) {
            if (start >= size || (data[start] >> 4) != 0x1) return;
            const std::size_t intSize = std::size_t{1} << (data[start] & 0x0F);
            if (intSize > 8 || start + 1 + intSize > size) return;
            length = readBigEndian(data + start + 1, intSize);
            start += 1 + intSize;
        }
        // A dictionary's length counts pairs, and its key references precede its value references,
        // so it holds twice as many.
        if (kind == 0xD) length *= 2;
        if (length > size || start + length * refSize > size) return;
        first = start;
        n = length;
    };
    // Heights by an explicit post-order walk; an object met again while on the path is a cycle,
    // which the library refuses itself.
    std::vector<std::uint32_t> height(count, 0);
    std::vector<std::uint8_t> state(count, 0);  // 0 new, 1 on the path, 2 done
    struct Frame {
        // next is the index of the child reference to read next; first and n come from children().
        std::uint64_t object, first, n, next;
    };
    std::vector<Frame> path;
    auto enter = [&](std::uint64_t object) {
        Frame f{object, 0, 0, 0};
        children(object, f.first, f.n);
        // Marking on entry lets a reference back to an object still on the path be recognised as a
        // cycle.
        state[object] = 1;
        path.push_back(f);
    };
    enter(top);
    while (!path.empty()) {
        Frame& f = path.back();
        if (f.next < f.n) {
            std::uint64_t child = readBigEndian(data + f.first + f.next * refSize, refSize);
            ++f.next;
            // References past the object count and back edges are skipped. A child already done is
            // not entered again, because its height is known.
            if (child >= count || state[child] == 1) continue;
            if (state[child] == 0) {
                // The top sits alone on a path of size 1, so a child is refused when it would be
                // 513 levels below the top, the depth at which toValue fails.
                if (path.size() > static_cast<std::size_t>(kMaxDepth)) return true;
                enter(child);
            }
            continue;
        }
        // Every child is now done or skipped. A leaf has height 1, and a container one more than
        // its tallest finished child.
        std::uint32_t h = 1;
        for (std::uint64_t i = 0; i < f.n; ++i) {
            std::uint64_t child = readBigEndian(data + f.first + i * refSize, refSize);
            if (child < count && state[child] == 2) h = std::max(h, height[child] + 1);
        }
        height[f.object] = h;
        state[f.object] = 2;
        path.pop_back();
        // Heights also catch depth reached through an object first visited on a shorter path: a
        // height of 514 means 513 levels below this object.
        if (h > static_cast<std::uint32_t>(kMaxDepth) + 1) return true;
    }
    return false;
}

// Screens run in order: empty and oversized input, then NUL strings, then binary nesting, all
// before the library parses. The parsed tree is then checked for a root and converted with
// toValue.
std::optional<Value> readImpl(std::string_view bytes, bool needDict, std::string* error) {
    auto failWith = [&](const std::string& why) -> std::optional<Value> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.empty()) return failWith("empty property list");
    // The library takes the length as a 32-bit count.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return failWith("property list too large");
    const auto len = static_cast<std::uint32_t>(bytes.size());
    plist_t root = nullptr;
    const bool binary = plist_is_binary(bytes.data(), len) != 0;
    // NUL is never part of an XML document; in a binary list it can only be refused (see above).
    if (binary ? binaryHasNulInString(bytes) : bytes.find('\0') != std::string_view::npos)
        return failWith("NUL character in a property-list string");
    // Only binary input is measured beforehand; XML nesting is caught by toValue's depth check
    // after parsing.
    if (binary && binaryTooDeep(bytes)) return failWith("property list nested deeper than 512 levels");
    if (binary)
        plist_from_bin(bytes.data(), len, &root);
    else
        plist_from_xml(bytes.data(), len, &root);
    // Owns the parsed tree from here, so every return below frees it.
    PlistPtr owned(root);
    if (!root) return failWith(binary ? "malformed binary property list" : "malformed XML property list");
    // readDictionary and readDictionaryFile refuse a root that is not a dictionary.
    if (needDict && plist_get_node_type(root) != PLIST_DICT) return failWith("the root of the property list is not a dictionary");
    Value out;
    std::string why;
    if (!toValue(root, out, 0, why)) return failWith(why);
    return out;
}

}  // namespace

std::optional<Value> PropertyList::read(std::string_view bytes, std::string* error) { return readImpl(bytes, false, error); }

std::optional<Value> PropertyList::readDictionary(std::string_view bytes, std::string* error) {
    return readImpl(bytes, true, error);
}

std::optional<Value> PropertyList::readFile(const std::string& path, std::string* error) {
    // A file that cannot be read gives nullopt; error is handed to Files::readFile.
    auto bytes = Files::readFile(path, error);
    if (!bytes) return std::nullopt;
    return readImpl(*bytes, false, error);
}

std::optional<Value> PropertyList::readDictionaryFile(const std::string& path, std::string* error) {
    auto bytes = Files::readFile(path, error);
    if (!bytes) return std::nullopt;
    return readImpl(*bytes, true, error);
}

bool PropertyList::isRepresentable(const Value& value, std::string* error) {
    std::string why;
    if (checkRepresentable(value, 0, why)) return true;
    if (error) *error = why;
    return false;
}

namespace {

// Text content as the property-list writer escapes it: "&", "<" and ">" become entities, the text
// is repaired to UTF-8 and ends at a NUL, as the library's C strings do. The common text (valid
// UTF-8, nothing to escape) is copied in runs found eight bytes at a time.
bool hasByte(std::uint64_t word, unsigned char byte) {
    // Zero-byte test: XOR turns each byte equal to byte into zero, and (x - ones) & ~x & highs is
    // nonzero exactly when some byte of x is zero.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const std::uint64_t x = word ^ (kOnes * byte);
    return ((x - kOnes) & ~x & kHighs) != 0;
}

// Whether the eight bytes hold anything but plain ASCII that needs no entity.
bool needsLook(std::uint64_t word) {
    // A set high bit means a byte of a multi-byte UTF-8 sequence or an invalid byte, which the
    // slow path must check.
    return (word & 0x8080808080808080ULL) != 0 || hasByte(word, '&') || hasByte(word, '<') || hasByte(word, '>') ||
           hasByte(word, 0);
}

// The length of the well-formed UTF-8 sequence at `i` (lead byte >= 0x80), 0 when it is not one.
std::size_t utf8SequenceAt(std::string_view text, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
    const std::size_t left = text.size() - i;
    auto cont = [&](std::size_t k) { return k < left && (p[k] & 0xC0) == 0x80; };
    // Lead bytes C0, C1 and F5 or above are refused, as are overlong E0 and F0 forms, surrogates
    // after ED and values past U+10FFFF after F4. Example: C3 A9 gives 2, while ED A0 80 gives 0.
    if (p[0] >= 0xC2 && p[0] <= 0xDF) return cont(1) ? 2 : 0;
    if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] > 0x9F)) return 0;
        return 3;
    }
    if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if ((p[0] == 0xF0 && p[1] < 0x90) || (p[0] == 0xF4 && p[1] > 0x8F)) return 0;
        return 4;
    }
    return 0;
}

// Escapes UTF-8 up to its first NUL; false (with `out` as it was) on invalid UTF-8 before it.
bool appendEscapedValid(std::string& out, std::string_view text) {
    // mark lets a failed pass undo everything it appended; start is the first byte not yet copied
    // to out.
    const std::size_t mark = out.size();
    std::size_t start = 0, i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Eight clean bytes are passed over at once and copied later as part of the pending run;
        // the last fewer than eight are checked byte by byte.
        if (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if (!needsLook(word)) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t len = utf8SequenceAt(text, i);
            if (len == 0) {
                out.resize(mark);
                return false;
            }
            // A valid multi-byte sequence stays in the pending run unchanged.
            i += len;
            continue;
        }
        const char* entity = nullptr;
        switch (c) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '\0':
                // The text ends here; repairing what follows could not change what came before.
                out.append(text.substr(start, i - start));
                return true;
            default: ++i; continue;
        }
        out.append(text.substr(start, i - start));
        out.append(entity);
        // Example: a<b copies a, appends &lt; and restarts the run at b.
        start = ++i;
    }
    out.append(text.substr(start));
    return true;
}

void appendEscaped(std::string& out, std::string_view text) {
    if (appendEscapedValid(out, text)) return;
    // The failed pass has already removed its output, so the repaired text is escaped from the
    // same place.
    const std::string repaired = repairUtf8(text);
    appendEscapedValid(out, repaired);
}

bool isFlatStringDictionary(const Value& value) {
    // An empty dictionary is not taken as flat, so the library writes it.
    if (!value.is_object() || value.empty()) return false;
    for (const auto& [key, child] : value.items())
        if (!child.is_string()) return false;
    return true;
}

// A dictionary of texts only (the layout cache's records) written in one pass, byte for byte as
// the library writes it.
std::string writeFlatStringDictionary(const std::vector<PropertyList::StringEntry>& entries) {
    static constexpr std::string_view kHead =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    // Capacity guess of about 40 bytes of tags and newlines per entry, plus a sixteenth for
    // entities. It only reserves, so a wrong guess costs a reallocation, not different output.
    std::size_t size = kHead.size() + 20;
    for (const auto& [key, text] : entries) size += key.size() + text.size() + 40;
    std::string out;
    out.reserve(size + size / 16);
    out.append(kHead);
    for (const auto& [key, text] : entries) {
        out.append("\t<key>");
        appendEscaped(out, key);
        out.append("</key>\n\t<string>");
        appendEscaped(out, text);
        out.append("</string>\n");
    }
    out.append("</dict>\n</plist>\n");
    return out;
}

std::vector<PropertyList::StringEntry> stringEntries(const Value& value) {
    std::vector<PropertyList::StringEntry> entries;
    entries.reserve(value.size());
    // Entries follow the order items() yields, which fixes the order written.
    for (const auto& [key, child] : value.items()) entries.emplace_back(key, child.get_ref<const std::string&>());
    return entries;
}

}  // namespace

std::optional<std::string> PropertyList::writeXml(const Value& value, std::string* error) {
    // Flat string dictionaries skip isRepresentable, since checkRepresentable accepts every
    // string, and they bypass the library.
    if (isFlatStringDictionary(value)) return writeFlatStringDictionary(stringEntries(value));
    if (!isRepresentable(value, error)) return std::nullopt;
    PlistPtr root(toPlist(value));
    char* xml = nullptr;
    std::uint32_t len = 0;
    // A null buffer from the library is the only failure reported here.
    plist_to_xml(root.get(), &xml, &len);
    if (!xml) {
        if (error) *error = "cannot write the property list";
        return std::nullopt;
    }
    std::string out(xml, len);
    plist_to_xml_free(xml);
    return out;
}

std::optional<std::string> PropertyList::writeBinary(const Value& value, std::string* error) {
    // Binary output has no fast path; every value goes through the library.
    if (!isRepresentable(value, error)) return std::nullopt;
    PlistPtr root(toPlist(value));
    char* bin = nullptr;
    std::uint32_t len = 0;
    plist_to_bin(root.get(), &bin, &len);
    if (!bin) {
        if (error) *error = "cannot write the property list";
        return std::nullopt;
    }
    std::string out(bin, len);
    plist_to_bin_free(bin);
    return out;
}

bool PropertyList::writeXmlStringDictionaryFile(const std::vector<StringEntry>& entries, const std::string& path,
                                                std::string* error) {
    // With no entries, the library path writes the file, producing its empty dictionary form.
    if (entries.empty()) return writeXmlFile(Value::object(), path, error);
    // The text is built in one pass and written through Files::writeFileAtomically.
    return Files::writeFileAtomically(path, writeFlatStringDictionary(entries), error);
}

bool PropertyList::writeXmlFile(const Value& value, const std::string& path, std::string* error) {
    auto xml = writeXml(value, error);
    if (!xml) return false;
    return Files::writeFileAtomically(path, *xml, error);
}

}  // namespace base
