#pragma once
// Property lists: XML and binary ones are read into a Value, Values are written as XML. Reading
// never throws: malformed bytes, a truncated binary list or an unexpected root give nothing and a
// message.
//
// Types, both ways:
//   dict <-> object, array <-> array, string <-> string, integer <-> integer, real <-> real,
//   true/false <-> bool, data <-> binary (Value::binary_t bytes).
//   date -> string in UTC, ISO 8601 ("2024-02-29T13:05:00Z"); it is written back as a string, since
//   a Value has no date type.
// A Value that has no property-list form (null, or a nesting deeper than 512 levels) is not written.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Base/Value.h"

namespace base {

class PropertyList {
public:
    // Reads an XML or binary property list (told apart by the "bplist00" mark).
    static std::optional<Value> read(std::string_view bytes, std::string* error = nullptr);
    static std::optional<Value> readFile(const std::string& path, std::string* error = nullptr);
    // The same, but the root must be a dictionary.
    static std::optional<Value> readDictionary(std::string_view bytes, std::string* error = nullptr);
    static std::optional<Value> readDictionaryFile(const std::string& path, std::string* error = nullptr);

    // The XML text of `value`.
    static std::optional<std::string> writeXml(const Value& value, std::string* error = nullptr);
    // Writes the XML text of `value` atomically to `path`.
    static bool writeXmlFile(const Value& value, const std::string& path, std::string* error = nullptr);
    // A dictionary of texts, its keys in ascending byte order and each once (a std::map's order),
    // written atomically to `path` as writeXmlFile writes the same dictionary, without making it a
    // Value first.
    using StringEntry = std::pair<std::string_view, std::string_view>;
    static bool writeXmlStringDictionaryFile(const std::vector<StringEntry>& entries, const std::string& path,
                                             std::string* error = nullptr);
    // The binary form (for tests and tools; the client writes XML).
    static std::optional<std::string> writeBinary(const Value& value, std::string* error = nullptr);

    // True when `value` can be written (no nulls, no discarded values, not too deep).
    static bool isRepresentable(const Value& value, std::string* error = nullptr);
};

}  // namespace base
