#pragma once
// Reading HTML text without laying it out: a small tokenizer (enough for titles, visible text,
// sub-resource addresses and the charset a page declares), entity decoding, a guard against
// absurdly deep markup, and decoding of page bytes from their declared encoding.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svc::html {

struct Token {
    enum Kind { Text, Start, End } kind = Text;
    std::string name;  // lower case
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::size_t begin = 0, end = 0;  // a tag's bytes in the source
};

// Tags, text runs and the raw content of script, style, title and textarea, in document order.
// Comments, doctypes and processing instructions are left out.
std::vector<Token> tokenize(const std::string& html);
// The value of attribute `name` (lower case) as written, or "".
std::string attribute(const Token& t, const std::string& name);
// Named and numeric character references decoded; unknown ones stay as written.
std::string decodeEntities(const std::string& s);
// `text` with its markup characters (& < > " ') as entities: safe as an element's text or a
// quoted attribute's value.
std::string escape(std::string_view text);
// Runs of blanks become one space; leading and trailing blanks go.
std::string collapseBlanks(const std::string& s);
// The visible text of an HTML document (`mimeType` text/html or XHTML; else nothing) in blocks
// (paragraphs, list items, cells, lines broken by <br>), each with its blanks collapsed.
std::vector<std::string> visibleBlocks(const std::string& html, const std::string& mimeType);

// `html` with the tags of elements nested deeper than `maxDepth` left out (their text stays).
// Returns the text unchanged when nothing is that deep; `limited` says whether anything went.
std::string limitNesting(const std::string& html, std::size_t maxDepth, bool* limited = nullptr);
// The first `limit` bytes of `html` or less: up to the last tag that begins within them (or
// the limit itself when none does), never cutting a character in two. `html` itself when it
// is no longer than `limit`.
std::string leadingPart(const std::string& html, std::size_t limit);
// The charset a <meta charset> or <meta http-equiv="Content-Type"> near the top declares, or "".
std::string declaredCharset(const std::string& html);
// `bytes` in `encoding` ("" or UTF-8, GBK, GB18030, Big5, ... any name iconv knows) as UTF-8.
// Invalid or cut-off sequences become U+FFFD; an unknown encoding reads the bytes as UTF-8.
std::string decodeText(const std::string& bytes, const std::string& encoding);

}  // namespace svc::html
