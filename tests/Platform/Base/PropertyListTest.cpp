/*
 * Tests reading and writing property lists, both XML and binary, in memory and as files. sample
 * holds one value of each kind, including large and negative integers, text that needs escaping
 * and non-ASCII keys, so one round trip that compares equal covers every type. Other cases feed
 * malformed, deeply nested or invalid-UTF-8 input and expect an error or a repair, not a crash.
 * They also check that the text-only dictionary writer gives the same bytes as the general one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Base/Files.h"
#include "Platform/Base/PropertyList.h"
#include "testing/TempDir.h"

using base::PropertyList;
using base::Value;

namespace {

Value bytes(std::initializer_list<std::uint8_t> b) { return Value::binary(std::vector<std::uint8_t>(b)); }

Value sample() {
    Value v = Value::object();
    v["CFBundleDisplayName"] = "松溪工坊";
    v["count"] = 42;
    v["negative"] = -7;
    // Beyond 32 bits, so 64-bit integers must survive.
    v["big"] = 5000000000LL;
    v["ratio"] = 0.25;
    v["on"] = true;
    v["off"] = false;
    v["empty"] = "";
    v["markup"] = "a < b & c > \"d\"";
    v["blob"] = bytes({0, 1, 2, 0xff});
    // The URL's & is escaped inside a nested dictionary, and the empty array checks empty
    // containers.
    v["serverList"] = Value::array({Value{{"name", "总部"}, {"url", "http://127.0.0.1:8088/x?a=1&b=2"}}, Value::array()});
    v["nested"] = Value{{"deeper", Value{{"deepest", Value::array({1, "two", 3.5})}}}};
    v["emoji 😀"] = "😀";
    return v;
}

TEST(PropertyList, XmlAndBinaryRoundTripEveryType) {
    const Value original = sample();
    auto xml = PropertyList::writeXml(original);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<string>松溪工坊</string>"), std::string::npos);
    auto fromXml = PropertyList::read(*xml);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(*fromXml, original);

    auto bin = PropertyList::writeBinary(original);
    ASSERT_TRUE(bin);
    // Binary output starts with the bplist00 magic.
    EXPECT_EQ(bin->substr(0, 8), "bplist00");
    auto fromBin = PropertyList::read(*bin);
    ASSERT_TRUE(fromBin);
    EXPECT_EQ(*fromBin, original);
}

TEST(PropertyList, ReadsHandWrittenXmlWithDatesAndIntegersAsWritten) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>when</key><date>2024-02-29T13:05:00Z</date>
	<key>n</key><integer>-12</integer>
	<key>r</key><real>2.5</real>
	<key>yes</key><true/>
	<key>d</key><data>AAEC/w==</data>
	<key>list</key><array><string>一</string><integer>2</integer></array>
</dict>
</plist>)";
    auto v = PropertyList::readDictionary(xml);
    ASSERT_TRUE(v);
    // A date comes back as its ISO text, not as a time point.
    EXPECT_EQ((*v)["when"], "2024-02-29T13:05:00Z");
    EXPECT_EQ((*v)["n"], -12);
    EXPECT_EQ((*v)["r"], 2.5);
    EXPECT_EQ((*v)["yes"], true);
    EXPECT_EQ((*v)["d"], bytes({0, 1, 2, 0xff}));
    EXPECT_EQ((*v)["list"], Value::array({"一", 2}));
}

TEST(PropertyList, MalformedInputIsAnErrorNotACrash) {
    std::string binary = *PropertyList::writeBinary(sample());
    // a binary list whose key and value hold a NUL (the library would abort on them)
    std::string nulKey = *PropertyList::writeBinary(Value{{"aXb", "cXd"}});
    // The writer is given ordinary text; each X is turned into NUL only in the written bytes.
    for (char& c : nulKey)
        if (c == 'X') c = '\0';
    // Each input must fail with a non-empty error. The XML case passes its length so the string
    // keeps the NUL and what follows it.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"not xml", "garbage \x01\x02"},
        {"unclosed dict", "<plist version=\"1.0\"><dict><key>a</key><string>x</string>"},
        {"mismatched tags", "<plist version=\"1.0\"><dict><key>a</key><string>x</dict></plist>"},
        {"unknown element", "<plist version=\"1.0\"><thing/></plist>"},
        {"binary header only", "bplist00"},
        {"NUL in binary strings", nulKey},
        {"NUL in XML text", std::string("<plist version=\"1.0\"><string>a\0b</string></plist>", 49)},
        {"truncated binary", binary.substr(0, binary.size() - 10)},
        {"binary with a cut trailer", binary.substr(0, binary.size() / 2)},
    };
    for (const auto& [what, input] : cases) {
        std::string error;
        auto v = PropertyList::read(input, &error);
        EXPECT_FALSE(v) << what << " read as " << (v ? v->dump() : "");
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(PropertyList, DictionaryReadersRejectAnotherRoot) {
    auto xml = *PropertyList::writeXml(Value::array({1, 2}));
    EXPECT_TRUE(PropertyList::read(xml));
    std::string error;
    // read accepts any root, but readDictionary refuses an array root and says so.
    EXPECT_FALSE(PropertyList::readDictionary(xml, &error));
    EXPECT_NE(error.find("not a dictionary"), std::string::npos);
}

TEST(PropertyList, ValuesWithoutAPropertyListFormAreNotWritten) {
    std::string error;
    // Null has no property list form, so the write fails and the error names it.
    EXPECT_FALSE(PropertyList::writeXml(Value{{"a", Value::array({1, nullptr})}}, &error));
    EXPECT_NE(error.find("null"), std::string::npos);

    Value deep = 1;
    // The writer refuses 600 levels of arrays.
    for (int i = 0; i < 600; ++i) deep = Value::array({deep});
    EXPECT_FALSE(PropertyList::writeXml(deep));
}

TEST(PropertyList, TextThatIsNotValidUtf8IsRepairedSoTheFileReadsBack) {
    Value v{{"k", std::string("ab\xff" "cd")}, {"ctl", "tab\there\nline"}};
    auto xml = PropertyList::writeXml(v);
    ASSERT_TRUE(xml);
    auto back = PropertyList::read(*xml);
    ASSERT_TRUE(back);
    // The invalid 0xff byte becomes U+FFFD, whose UTF-8 bytes are EF BF BD; tab and newline are
    // kept as they are.
    EXPECT_EQ((*back)["k"], "ab\xEF\xBF\xBD" "cd");
    EXPECT_EQ((*back)["ctl"], "tab\there\nline");
}

// Dictionaries of texts only (the layout cache's records) take a writer of their own; its bytes
// must be the ones the general writer produces, or files written by either would differ.
TEST(PropertyList, TextOnlyDictionariesAreWrittenAsTheGeneralWriterWritesThem) {
    using namespace std::string_literals;  // texts with a NUL inside keep their whole length
    // Texts longer than eight bytes put escapes, multi-byte characters and damaged sequences at
    // and across word boundaries.
    const std::string texts[] = {"", "plain", "a < b & c > \"d\" 'e'", "松溪工坊 ]]>", "tab\there\nline\r",
                                 std::string("ab\xff" "cd"), "cut\0here"s, "{\"lytn\":\"L1\"}",
                                 // longer texts, read eight bytes at a time: entities, multi-byte
                                 // and damaged sequences inside and across the words
                                 "0123456789abcdef&0123456<89abcde>", "0123456字段名称0123456789\xF0\x9F\x98\x80" "end",
                                 std::string("01234567\xE0\x80\x80" "overlong"), std::string("01234567\xED\xA0\x80" "surrogate"),
                                 std::string("01234567\xF4\x90\x80\x80" "too high"), std::string("0123456789\xE5\xAD"),
                                 std::string("0123456789\x80lone"), std::string("01234567\xC0\xAF" "89"),
                                 "bad\xff before\0after"s, "0123456789 ok\0bad\xff after"s};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        Value flat{{"k&<>", text}, {"k2", "二"}};
        Value general = flat;
        general["zz"] = 0;  // a number sends the dictionary through the general writer
        auto fast = PropertyList::writeXml(flat);
        auto slow = PropertyList::writeXml(general);
        ASSERT_TRUE(fast && slow);
        std::string expected = *slow;
        // The text-only writer must produce the general writer's output minus the number entry's
        // two lines, byte for byte.
        const std::string numberLines = "\t<key>zz</key>\n\t<integer>0</integer>\n";
        auto at = expected.find(numberLines);
        ASSERT_NE(at, std::string::npos);
        expected.erase(at, numberLines.size());
        EXPECT_EQ(*fast, expected);
    }
}

// The layout cache writes its records from texts it already holds; the file must be the one the
// same dictionary written as a value gives, empty or not.
TEST(PropertyList, TextEntriesAreWrittenAsTheSameDictionary) {
    testing::ScratchDir dir;
    const std::string a = "a < b", b = std::string("\xff", 1), c = "{\"lytn\":\"L1\"}";
    // The cases are no entries, one entry, and several entries with a key that needs escaping,
    // invalid UTF-8 and non-ASCII text.
    const std::vector<std::vector<PropertyList::StringEntry>> cases = {{}, {{"k", a}}, {{"A", c}, {"B&", b}, {"二", a}}};
    for (const auto& entries : cases) {
        Value dict = Value::object();
        for (const auto& [key, text] : entries) dict[std::string(key)] = std::string(text);
        const std::string fromEntries = dir.path() + "/entries.plist", fromValue = dir.path() + "/value.plist";
        ASSERT_TRUE(PropertyList::writeXmlStringDictionaryFile(entries, fromEntries));
        ASSERT_TRUE(PropertyList::writeXmlFile(dict, fromValue));
        EXPECT_EQ(base::Files::readFile(fromEntries), base::Files::readFile(fromValue));
    }
}

TEST(PropertyList, FilesAreWrittenAtomicallyAndReadBack) {
    testing::ScratchDir dir;
    const std::string path = dir.path() + "/Config.plist";
    ASSERT_TRUE(PropertyList::writeXmlFile(sample(), path));
    auto back = PropertyList::readDictionaryFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
    std::string error;
    EXPECT_FALSE(PropertyList::readFile(dir.path() + "/missing.plist", &error));
    EXPECT_FALSE(error.empty());
    // Reading a missing file creates nothing, and the write left no temporary behind.
    EXPECT_EQ(*base::Files::listDirectory(dir.path()), std::vector<std::string>{"Config.plist"});
}

}  // namespace

namespace {

// A binary list of arrays nested `depth` deep, each holding the next (object i holds i + 1).
std::string nestedBinaryList(std::uint32_t depth) {
    // Objects follow the eight-byte header, and each object's offset is recorded before it is
    // written.
    std::string out = "bplist00";
    std::vector<std::uint32_t> offsets;
    auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    auto be64 = [&](std::uint64_t v) {
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    for (std::uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        // The innermost array has no child; each other object writes its marker, then a four-byte
        // big-endian reference to object i + 1.
        if (i + 1 == depth) {
            out.push_back(static_cast<char>(0xA0));
        } else {
            out.push_back(static_cast<char>(0xA1));
            be32(i + 1);
        }
    }
    // The offset table starts right after the last object.
    const auto table = static_cast<std::uint64_t>(out.size());
    for (auto o : offsets) be32(o);
    // Trailer: six unused bytes, the offset and reference sizes, then the object count, the top
    // object (0, the outermost array) and the offset table's position, each as a 64-bit big-endian
    // number.
    out.append(6, '\0');
    out.push_back(4);  // offset size
    out.push_back(4);  // reference size
    be64(depth);
    be64(0);
    be64(table);
    return out;
}

// Opens depth arrays, then closes them all, so depth levels nest inside one plist.
std::string nestedXmlList(int depth) {
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
    for (int i = 0; i < depth; ++i) out += "<array>";
    for (int i = 0; i < depth; ++i) out += "</array>";
    return out + "</plist>";
}

}  // namespace

// Stored lists come from outside too (a skin package's skins list): nesting is capped before the
// library reads a list, since it reads binary lists recursively.
TEST(PropertyList, DeepNestingIsRefusedNotACrash) {
    struct Case {
        const char* what;
        std::string bytes;
        bool reads;
    } cases[] = {
        {"binary, 500 deep", nestedBinaryList(500), true},
        {"binary, 100000 deep", nestedBinaryList(100000), false},
        {"XML, 500 deep", nestedXmlList(500), true},
        {"XML, 100000 deep", nestedXmlList(100000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto v = base::PropertyList::read(c.bytes, &error);
        // 500 levels read in both formats, while 100000 are refused with an error.
        EXPECT_EQ(v.has_value(), c.reads) << error;
    }
}
