/*
 * Turns HTML source into a flat list of tokens in one forward scan, and the other functions build
 * on that list. visibleBlocks gathers decoded text between block-level tags. limitNesting keeps a
 * stack of open elements, records the byte ranges of tags to drop, and then splices the source
 * around them. declaredCharset reads meta tags from the first 4096 bytes. Entity decoding, blank
 * collapsing and escaping work on plain strings without the tokenizer. decodeText converts page
 * bytes to UTF-8 through iconv, and repairs the bytes as UTF-8 when the encoding is empty, UTF-8
 * or unknown to iconv.
 */
#include "Platform/Services/HtmlText.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>

#include "Platform/Base/Text.h"

namespace svc::html {
namespace {


// Hyphen, colon and underscore let custom and prefixed names such as "my-tag" or "svg:rect" read
// as one name.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Only the haystack is lowered, so `needle` must already be lower case. An empty needle matches at
// `from`.
std::size_t findIgnoringCase(const std::string& hay, const std::string& needle, std::size_t from) {
    if (needle.empty()) return from;
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        bool eq = true;
        for (std::size_t j = 0; j < needle.size() && eq; ++j)
            eq = std::tolower(static_cast<unsigned char>(hay[i + j])) == needle[j];
        if (eq) return i;
    }
    return std::string::npos;
}

// limitNesting skips these elements, so they never count toward depth and never sit on the stack.
bool isVoid(const std::string& name) {
    static const char* names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen",
                                  "link", "meta", "param", "source", "track", "wbr", "frame"};
    return std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; }) != std::end(names);
}

// Elements a start tag of the same kind (or of the listed kinds) closes without an end tag.
bool closesImplicitly(const std::string& open, const std::string& next) {
    // Open "li" then "li" closes it, and open "dt" then "dd" closes it. A "p" is closed here only
    // by another "p".
    if (open == "p" || open == "li" || open == "option" || open == "dt" || open == "dd") return open == next ||
        (open == "dt" && next == "dd") || (open == "dd" && next == "dt");
    if (open == "td" || open == "th") return next == "td" || next == "th" || next == "tr";
    if (open == "tr") return next == "tr";
    return false;
}

}  // namespace

// Text characters build up in `text` and become one token only when a real tag starts or the input
// ends. Text tokens carry begin and end 0, while a tag's range runs from its '<' to one past its
// '>'.
std::vector<Token> tokenize(const std::string& html) {
    std::vector<Token> out;
    std::size_t i = 0, n = html.size();
    std::string text;
    auto flushText = [&] {
        if (!text.empty()) out.push_back({Token::Text, {}, {}, std::move(text), 0, 0});
        text.clear();
    };
    while (i < n) {
        char c = html[i];
        if (c != '<') {
            text += c;
            ++i;
            continue;
        }
        // An unterminated comment swallows the rest of the input.
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", i + 4);
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        bool closing = i + 1 < n && html[i + 1] == '/';
        std::size_t j = i + (closing ? 2 : 1);
        // In "a < b", the '<' is followed by a blank, so it stays text. A '<' at the very end
        // stays text too.
        if (j >= n || !std::isalpha(static_cast<unsigned char>(html[j]))) {
            // A doctype or processing instruction with no '>' swallows the rest of the input.
            if (j < n && (html[j] == '!' || html[j] == '?')) {  // doctype, processing instruction
                std::size_t end = html.find('>', j);
                i = end == std::string::npos ? n : end + 1;
                continue;
            }
            text += c;
            ++i;
            continue;
        }
        flushText();
        Token tok;
        tok.kind = closing ? Token::End : Token::Start;
        tok.begin = i;
        while (j < n && isNameChar(html[j])) tok.name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[j++])));
        // attributes
        while (j < n && html[j] != '>') {
            // Slashes are skipped anywhere among the attributes. So "<br/>" yields the same Start
            // token as "<br>", with no self-closing mark.
            if (isBlank(html[j]) || html[j] == '/') {
                ++j;
                continue;
            }
            std::string name;
            while (j < n && !isBlank(html[j]) && html[j] != '=' && html[j] != '>' && html[j] != '/')
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[j++])));
            while (j < n && isBlank(html[j])) ++j;
            std::string value;
            if (j < n && html[j] == '=') {
                ++j;
                while (j < n && isBlank(html[j])) ++j;
                // A quoted value runs to the matching quote and may hold '>' and blanks, so
                // title="a>b" gives "a>b". A missing closing quote runs the value to the end of
                // the input. An unquoted value stops at a blank or '>'.
                if (j < n && (html[j] == '"' || html[j] == '\'')) {
                    char q = html[j++];
                    std::size_t end = html.find(q, j);
                    if (end == std::string::npos) end = n;
                    value = html.substr(j, end - j);
                    j = end < n ? end + 1 : n;
                } else {
                    while (j < n && !isBlank(html[j]) && html[j] != '>') value += html[j++];
                }
            }
            // A bare attribute such as "disabled" gets the value "". A nameless one such as "=x"
            // is dropped.
            if (!name.empty()) tok.attributes.emplace_back(std::move(name), std::move(value));
        }
        // An unterminated tag ends at the end of the input.
        i = j < n ? j + 1 : n;
        tok.end = i;
        // The name is copied because `tok` is moved away on the next line.
        std::string rawName = tok.name;
        out.push_back(std::move(tok));
        // The content of these elements is raw text up to their end tag.
        if (!closing && (rawName == "script" || rawName == "style" || rawName == "title" || rawName == "textarea")) {
            // "<script>if(a<b)</script>" yields Start script, then Text "if(a<b)" undecoded, then
            // the end tag. That end tag is read on the next pass because `i` stops at its '<'.
            std::size_t end = findIgnoringCase(html, "</" + rawName, i);
            if (end == std::string::npos) end = n;
            std::string raw = html.substr(i, end - i);
            if (!raw.empty()) out.push_back({Token::Text, {}, {}, std::move(raw), 0, 0});
            i = end;
        }
    }
    flushText();
    return out;
}

std::string escape(std::string_view text) {
    std::string out;
    // The extra eighth is room for a few expansions, since each escaped character grows to between
    // four and six bytes.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The first attribute with the name wins when it is repeated. "" stands both for an absent
// attribute and an empty value.
std::string attribute(const Token& t, const std::string& name) {
    for (const auto& [k, v] : t.attributes)
        if (k == name) return v;
    return {};
}

// The table is built once on first use. Look-up is case-sensitive, so "&AMP;" stays as written.
static const std::map<std::string, std::string>& namedEntities() {
    static const std::map<std::string, std::string> table{
        {"amp", "&"},      {"lt", "<"},       {"gt", ">"},       {"quot", "\""},    {"apos", "'"},
        {"nbsp", "\xC2\xA0"}, {"copy", "\xC2\xA9"}, {"reg", "\xC2\xAE"}, {"middot", "\xC2\xB7"},
        {"ldquo", "\xE2\x80\x9C"}, {"rdquo", "\xE2\x80\x9D"}, {"lsquo", "\xE2\x80\x98"}, {"rsquo", "\xE2\x80\x99"},
        {"hellip", "\xE2\x80\xA6"}, {"mdash", "\xE2\x80\x94"}, {"ndash", "\xE2\x80\x93"}, {"times", "\xC3\x97"},
        {"yen", "\xC2\xA5"}, {"laquo", "\xC2\xAB"}, {"raquo", "\xC2\xBB"},
    };
    return table;
}

// "&amp;x" becomes "&x" and "&#60;" becomes "<".
std::string decodeEntities(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        std::size_t semi = s.find(';', i + 1);
        // A reference must end with ';' within 12 bytes of its '&'. Otherwise only the '&' is
        // copied and the scan goes on, so "&amp" without a semicolon stays as written.
        if (semi == std::string::npos || semi - i > 12) {
            out += s[i++];
            continue;
        }
        std::string name = s.substr(i + 1, semi - i - 1);
        bool done = false;
        // "&#;" and "&#x;" have no digits, so `ok` is false and they stay as written.
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits = name.substr(hex ? 2 : 1);
            bool ok = !digits.empty();
            unsigned long cp = 0;
            for (char d : digits) {
                int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                        : (hex && std::isxdigit(static_cast<unsigned char>(d))) ? std::tolower(d) - 'a' + 10
                                                                                 : -1;
                if (v < 0 || cp > 0x10FFFF) {
                    ok = false;
                    break;
                }
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
            }
            if (ok) {
                // NUL, out-of-range values and surrogate halves cannot be encoded as characters,
                // so each becomes U+FFFD.
                if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
                base::appendUtf8(out, static_cast<char32_t>(cp));
                done = true;
            }
        } else if (auto it = namedEntities().find(name); it != namedEntities().end()) {
            out += it->second;
            done = true;
        }
        if (done) {
            i = semi + 1;
        } else {
            // Only the '&' is copied, so the rest of an unknown reference comes out as ordinary
            // text.
            out += s[i++];
        }
    }
    return out;
}

// Runs of blanks become one space; leading and trailing blanks go.
std::string collapseBlanks(const std::string& s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (isBlank(c)) {
            // `blank` is set only once something has been written, so leading blanks vanish. A
            // space is written only before a following character, so trailing blanks vanish. "  a
            // \n b  " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}


// The visible text of an HTML document in blocks (paragraphs, list items, cells, lines broken
// by <br>), each with its blanks collapsed; head, scripts and styles left out.
std::vector<std::string> visibleBlocks(const std::string& html, const std::string& mimeType) {
    std::vector<std::string> blocks;
    // The comparison is exact, so a type carrying parameters such as "text/html; charset=..."
    // yields no blocks.
    if (mimeType != "text/html" && mimeType != "application/xhtml+xml") return blocks;
    // Start and end tags alike close the current block, so "<p>a</p>b" gives "a" and "b".
    static const char* blockTags[] = {"br", "p", "div", "li", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6",
                                      "table", "ul", "ol", "section", "article", "header", "footer"};
    std::string current;
    auto endBlock = [&] {
        // A non-breaking space reads as a blank.
        std::string plain;
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (current.compare(i, 2, "\xC2\xA0") == 0) {
                plain += ' ';
                // The second byte of the two-byte sequence is skipped.
                ++i;
            } else {
                plain += current[i];
            }
        }
        std::string block = collapseBlanks(plain);
        if (!block.empty()) blocks.push_back(std::move(block));
        current.clear();
    };
    // This is a counter, so nested hidden elements stay hidden until all of them close. It is held
    // at zero when an end tag has no start.
    int hidden = 0;  // inside head, script, style, title
    for (const auto& t : tokenize(html)) {
        bool invisible = t.name == "head" || t.name == "script" || t.name == "style" || t.name == "title" ||
                         t.name == "noscript";
        if (t.kind == Token::Start && invisible) {
            ++hidden;
        } else if (t.kind == Token::End && invisible) {
            hidden = std::max(0, hidden - 1);
        } else if (t.kind == Token::Text && hidden == 0) {
            // Entities are decoded before endBlock, so "&nbsp;" also ends up as a blank and is
            // collapsed.
            current += decodeEntities(t.text);
        } else if (t.kind != Token::Text &&
                   std::find(std::begin(blockTags), std::end(blockTags), t.name) != std::end(blockTags)) {
            endBlock();
        }
    }
    // This flushes the text that follows the last block tag.
    endBlock();
    return blocks;
}


// With maxDepth 2, "<div><div><div>x</div></div></div>" becomes "<div><div>x</div></div>". The
// third start tag is dropped, and the first end tag matches that dropped element, so it goes too.
std::string limitNesting(const std::string& html, std::size_t maxDepth, bool* limited) {
    if (limited) *limited = false;
    struct Open {
        std::string name;
        bool dropped;
    };
    std::vector<Open> stack;
    // Dropped elements stay on the stack, so their end tags can be matched and cut. Only kept ones
    // count here.
    std::size_t kept = 0;  // open elements that were kept
    std::vector<std::pair<std::size_t, std::size_t>> cut;  // byte ranges of the tags left out
    for (const auto& t : tokenize(html)) {
        if (t.kind == Token::Text) continue;
        if (t.kind == Token::Start) {
            if (isVoid(t.name)) continue;
            // Implicit closes pop before the depth check, so a run of sibling <li> tags does not
            // deepen.
            while (!stack.empty() && closesImplicitly(stack.back().name, t.name)) {
                if (!stack.back().dropped) --kept;
                stack.pop_back();
            }
            bool drop = kept >= maxDepth;
            if (drop) cut.emplace_back(t.begin, t.end);
            else ++kept;
            stack.push_back({t.name, drop});
            continue;
        }
        // An end tag matches the nearest open element of its name. An unmatched end tag is ignored
        // and stays in the output.
        auto match = std::find_if(stack.rbegin(), stack.rend(), [&](const Open& o) { return o.name == t.name; });
        if (match == stack.rend()) continue;
        bool dropped = match->dropped;
        // With 4 open elements and the match second from the top, rend - match is 3 and keep is 2,
        // the match's index. Everything from it upward is closed, including inner elements that
        // were left unclosed.
        std::size_t keep = static_cast<std::size_t>(stack.rend() - match) - 1;
        for (std::size_t k = keep; k < stack.size(); ++k)
            if (!stack[k].dropped) --kept;
        stack.resize(keep);
        if (dropped) cut.emplace_back(t.begin, t.end);
    }
    // The original string is returned when nothing was cut.
    if (cut.empty()) return html;
    if (limited) *limited = true;
    std::string out;
    out.reserve(html.size());
    std::size_t at = 0;
    for (const auto& [b, e] : cut) {
        // The ranges come in document order, and any that starts before the last cut ended is
        // skipped.
        if (b < at) continue;
        out.append(html, at, b - at);
        at = e;
    }
    out.append(html, at, std::string::npos);
    return out;
}

std::string leadingPart(const std::string& html, std::size_t limit) {
    if (html.size() <= limit) return html;
    // rfind counts a '<' at index `limit` itself. So "abc<p>def" with limit 5 gives "abc", and the
    // partial tag is left out.
    std::size_t cut = html.rfind('<', limit);
    if (cut == std::string::npos || cut == 0) {
        // No tag to end at: back off to the start of the character the limit falls in.
        cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(html[cut]) & 0xC0) == 0x80) --cut;
    }
    return base::repairUtf8(html.substr(0, cut));
}

std::string declaredCharset(const std::string& html) {
    // The declaration counts only near the start of the document, as browsers look for it.
    std::string head = html.substr(0, 4096);
    for (const auto& t : tokenize(head)) {
        if (t.kind != Token::Start) continue;
        // Meta tags after the body begins are ignored.
        if (t.name == "body") break;
        if (t.name != "meta") continue;
        std::string charset = base::trim(attribute(t, "charset"));
        // A charset attribute wins over http-equiv within the same tag.
        if (!charset.empty()) return charset;
        std::string equiv = attribute(t, "http-equiv");
        std::transform(equiv.begin(), equiv.end(), equiv.begin(), [](unsigned char c) { return std::tolower(c); });
        if (equiv != "content-type") continue;
        std::string content = attribute(t, "content");
        std::string low = content;
        std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
        auto p = low.find("charset=");
        if (p == std::string::npos) continue;
        // "charset=" is found in the lower-cased copy, but the value is taken from `content` at
        // the same offset, keeping its case. "text/html; charset=GBK" gives "GBK".
        std::string value = content.substr(p + 8);
        value = value.substr(0, value.find_first_of("; \"'"));
        if (!value.empty()) return value;
    }
    return {};
}

std::string decodeText(const std::string& bytes, const std::string& encoding) {
    std::string enc = encoding;
    std::transform(enc.begin(), enc.end(), enc.begin(), [](unsigned char c) { return std::tolower(c); });
    if (enc.empty() || enc == "utf-8" || enc == "utf8") return base::repairUtf8(bytes);
    // The names pages use for the Chinese encodings all mean GB18030, which contains the others.
    if (enc == "gb2312" || enc == "gbk" || enc == "x-gbk" || enc == "gb_2312-80") enc = "gb18030";
    iconv_t cd = iconv_open("UTF-8", enc.c_str());
    // iconv_open signals an encoding it cannot convert by returning (iconv_t)-1.
    if (cd == reinterpret_cast<iconv_t>(-1)) return base::repairUtf8(bytes);
    std::string out;
    out.reserve(bytes.size() * 3 / 2 + 16);
    char buffer[4096];
    // iconv takes a char**, but it only reads the input.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        // Output is appended even when the call fails, so text converted before a bad sequence is
        // kept.
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        if (r != static_cast<std::size_t>(-1)) continue;
        // E2BIG means the 4096-byte buffer filled up, so the loop runs again with an empty buffer.
        if (errno == E2BIG) continue;
        // An invalid or cut-off sequence: one replacement character for its first byte.
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
        // This call with null buffers resets iconv's shift state, so conversion resumes cleanly
        // after the skipped byte. An input ending in a cut-off multibyte sequence gets one
        // replacement per remaining byte.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace svc::html
