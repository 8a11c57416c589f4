#include "Platform/Services/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/Url.h"
#include "Platform/Net/Http.h"
#include "Platform/Services/Internal.h"

namespace svc {
namespace {

// ---- a small HTML tokenizer: enough for titles, text and sub-resource addresses ----

struct Token {
    enum Kind { Text, Start, End } kind = Text;
    std::string name;  // lower case
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
};

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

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

std::vector<Token> tokenize(const std::string& html) {
    std::vector<Token> out;
    std::size_t i = 0, n = html.size();
    std::string text;
    auto flushText = [&] {
        if (!text.empty()) out.push_back({Token::Text, {}, {}, std::move(text)});
        text.clear();
    };
    while (i < n) {
        char c = html[i];
        if (c != '<') {
            text += c;
            ++i;
            continue;
        }
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", i + 4);
            i = end == std::string::npos ? n : end + 3;
            continue;
        }
        bool closing = i + 1 < n && html[i + 1] == '/';
        std::size_t j = i + (closing ? 2 : 1);
        if (j >= n || !std::isalpha(static_cast<unsigned char>(html[j]))) {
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
        while (j < n && isNameChar(html[j])) tok.name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[j++])));
        // attributes
        while (j < n && html[j] != '>') {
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
            if (!name.empty()) tok.attributes.emplace_back(std::move(name), std::move(value));
        }
        i = j < n ? j + 1 : n;
        std::string rawName = tok.name;
        out.push_back(std::move(tok));
        // The content of these elements is raw text up to their end tag.
        if (!closing && (rawName == "script" || rawName == "style" || rawName == "title" || rawName == "textarea")) {
            std::size_t end = findIgnoringCase(html, "</" + rawName, i);
            if (end == std::string::npos) end = n;
            std::string raw = html.substr(i, end - i);
            if (!raw.empty()) out.push_back({Token::Text, {}, {}, std::move(raw)});
            i = end;
        }
    }
    flushText();
    return out;
}

std::string attribute(const Token& t, const std::string& name) {
    for (const auto& [k, v] : t.attributes)
        if (k == name) return v;
    return {};
}

const std::map<std::string, std::string>& namedEntities() {
    static const std::map<std::string, std::string> table{
        {"amp", "&"},      {"lt", "<"},       {"gt", ">"},       {"quot", "\""},    {"apos", "'"},
        {"nbsp", "\xC2\xA0"}, {"copy", "\xC2\xA9"}, {"reg", "\xC2\xAE"}, {"middot", "\xC2\xB7"},
        {"ldquo", "\xE2\x80\x9C"}, {"rdquo", "\xE2\x80\x9D"}, {"lsquo", "\xE2\x80\x98"}, {"rsquo", "\xE2\x80\x99"},
        {"hellip", "\xE2\x80\xA6"}, {"mdash", "\xE2\x80\x94"}, {"ndash", "\xE2\x80\x93"}, {"times", "\xC3\x97"},
        {"yen", "\xC2\xA5"}, {"laquo", "\xC2\xAB"}, {"raquo", "\xC2\xBB"},
    };
    return table;
}

std::string decodeEntities(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        std::size_t semi = s.find(';', i + 1);
        if (semi == std::string::npos || semi - i > 12) {
            out += s[i++];
            continue;
        }
        std::string name = s.substr(i + 1, semi - i - 1);
        bool done = false;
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
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

bool isTextual(const std::string& mime) {
    return mime.rfind("text/", 0) == 0 || mime == "application/xhtml+xml" || mime == "application/xml" ||
           mime == "application/json" || mime == "application/javascript";
}

// Splits "text/html; charset=GBK" into the type (lower case) and the charset.
std::pair<std::string, std::string> splitContentType(const std::string& value) {
    std::string type = internal::lower(base::trim(value.substr(0, value.find(';'))));
    std::string charset;
    std::string low = internal::lower(value);
    if (auto p = low.find("charset="); p != std::string::npos) {
        charset = value.substr(p + 8);
        charset = charset.substr(0, charset.find(';'));
        charset = base::trim(charset);
        if (charset.size() >= 2 && (charset.front() == '"' || charset.front() == '\''))
            charset = charset.substr(1, charset.size() - 2);
    }
    return {type, charset};
}

std::string toUtf8(const std::string& bytes, const std::string& encoding) {
    std::string enc = internal::lower(encoding);
    if (enc.empty() || enc == "utf-8" || enc == "utf8") return base::repairUtf8(bytes);
    if (auto converted = base::convertToUtf8(bytes, encoding)) return *converted;
    return base::repairUtf8(bytes);
}

Error webError(int code, std::string text) { return Error{kWebErrorDomain, code, std::move(text)}; }

Error fromNetError(const net::Error& e) {
    using K = net::Error::Kind;
    int code = WebErrorUnknown;
    switch (e.kind) {
        case K::TimedOut: code = WebErrorTimedOut; break;
        case K::CannotConnect: code = WebErrorCannotConnectToHost; break;
        case K::ConnectionLost: code = WebErrorNetworkConnectionLost; break;
        case K::BadResponse:
        case K::HeaderTooLarge: code = WebErrorBadServerResponse; break;
        case K::Tls: code = WebErrorSecureConnectionFailed; break;
        case K::BadUrl: code = WebErrorBadURL; break;
        default: break;
    }
    return webError(code, e.description);
}

// "*" matches any run of characters; everything else matches itself (case-insensitive for hosts).
bool globMatch(const std::string& pattern, const std::string& text) {
    std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    bool trailingSlash = false;
    while (i <= path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        std::string seg = path.substr(i, slash - i);
        trailingSlash = false;
        if (seg == "..") {
            if (!out.empty()) out.pop_back();
            trailingSlash = true;
        } else if (seg == ".") {
            trailingSlash = true;
        } else if (!seg.empty() || slash == path.size()) {
            out.push_back(seg);
        }
        i = slash + 1;
    }
    std::string result;
    for (const auto& seg : out) {
        if (seg.empty()) continue;
        result += "/" + seg;
    }
    if (result.empty() || trailingSlash || (!path.empty() && path.back() == '/')) result += "/";
    return result;
}

// The visible text of an HTML document in blocks (paragraphs, list items, cells, lines broken
// by <br>), each with its blanks collapsed; head, scripts and styles left out.
std::vector<std::string> visibleBlocks(const std::string& html, const std::string& mimeType) {
    std::vector<std::string> blocks;
    if (mimeType != "text/html" && mimeType != "application/xhtml+xml") return blocks;
    static const char* blockTags[] = {"br", "p", "div", "li", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6",
                                      "table", "ul", "ol", "section", "article", "header", "footer"};
    std::string current;
    auto endBlock = [&] {
        // A non-breaking space reads as a blank.
        std::string plain;
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (current.compare(i, 2, "\xC2\xA0") == 0) {
                plain += ' ';
                ++i;
            } else {
                plain += current[i];
            }
        }
        std::string block = collapseBlanks(plain);
        if (!block.empty()) blocks.push_back(std::move(block));
        current.clear();
    };
    int hidden = 0;  // inside head, script, style, title
    for (const auto& t : tokenize(html)) {
        bool invisible = t.name == "head" || t.name == "script" || t.name == "style" || t.name == "title" ||
                         t.name == "noscript";
        if (t.kind == Token::Start && invisible) {
            ++hidden;
        } else if (t.kind == Token::End && invisible) {
            hidden = std::max(0, hidden - 1);
        } else if (t.kind == Token::Text && hidden == 0) {
            current += decodeEntities(t.text);
        } else if (t.kind != Token::Text &&
                   std::find(std::begin(blockTags), std::end(blockTags), t.name) != std::end(blockTags)) {
            endBlock();
        }
    }
    endBlock();
    return blocks;
}

}  // namespace

std::string mimeTypeForPath(const std::string& urlOrPath) {
    std::string path = urlOrPath;
    path = path.substr(0, path.find_first_of("?#"));
    std::string ext = internal::lower(base::Files::pathExtension(path));
    static const std::map<std::string, std::string> table{
        {"html", "text/html"},        {"htm", "text/html"},          {"xhtml", "application/xhtml+xml"},
        {"css", "text/css"},          {"js", "application/javascript"}, {"json", "application/json"},
        {"txt", "text/plain"},        {"xml", "text/xml"},           {"png", "image/png"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},        {"gif", "image/gif"},
        {"bmp", "image/bmp"},         {"svg", "image/svg+xml"},      {"ico", "image/x-icon"},
        {"webp", "image/webp"},       {"pdf", "application/pdf"},    {"mp4", "video/mp4"},
        {"m4v", "video/x-m4v"},       {"mov", "video/quicktime"},    {"mp3", "audio/mpeg"},
        {"wav", "audio/x-wav"},       {"zip", "application/zip"},    {"doc", "application/msword"},
        {"xls", "application/vnd.ms-excel"}, {"ppt", "application/vnd.ms-powerpoint"},
        {"woff", "font/woff"},        {"ttf", "font/ttf"},
    };
    auto it = table.find(ext);
    return it == table.end() ? "application/octet-stream" : it->second;
}

// ---- InterceptedRequest ----

bool InterceptedRequest::claim(const char* what) {
    if (answered_) {
        base::log(std::string("web view: a second answer (") + what + ") to " + request_.url + " was ignored");
        return false;
    }
    answered_ = true;
    return true;
}

void InterceptedRequest::respond(std::string data, std::string mimeType, int status, net::Headers headers) {
    if (!claim("respond")) return;
    if (mimeType.empty()) mimeType = mimeTypeForPath(request_.url);
    std::weak_ptr<WebView> view = view_;
    std::uint64_t loadId = loadId_;
    int index = index_;
    base::RunLoop::main().post([view, loadId, index, status, mimeType = std::move(mimeType), headers = std::move(headers),
                                data = std::move(data)]() mutable {
        auto v = view.lock();
        if (!v) return;
        if (index < 0) {
            WebView::Page page;
            page.url = v->pendingEntry_.request.url;
            page.status = status;
            page.mimeType = mimeType;
            page.headers = std::move(headers);
            page.data = isTextual(mimeType) ? base::repairUtf8(data) : std::move(data);
            v->documentArrived(loadId, std::move(page));
        } else {
            v->subresourceAnswered(loadId, index, status, std::move(mimeType), std::move(headers), std::move(data),
                                   std::nullopt);
        }
    });
}

void InterceptedRequest::fail(const Error& error) {
    if (!claim("fail")) return;
    std::weak_ptr<WebView> view = view_;
    std::uint64_t loadId = loadId_;
    int index = index_;
    base::RunLoop::main().post([view, loadId, index, error] {
        auto v = view.lock();
        if (!v) return;
        if (index < 0)
            v->documentFailed(loadId, error);
        else
            v->subresourceAnswered(loadId, index, 0, {}, {}, {}, error);
    });
}

// ---- WebView ----

WebView::WebView(ui::Rect frame) : View(frame) {}

WebView::~WebView() {
    // Handlers end here with the view; answers still on their way find it gone.
    handlers_.clear();
    connection_.reset();
    subConnections_.clear();
}

void WebView::describeState(std::map<std::string, std::string>& out) const {
    out["url"] = page_.url;
    if (loading_) out["loading"] = "1";
}

std::string WebView::title() const {
    if (!isTextual(page_.mimeType) && !page_.mimeType.empty()) return {};
    auto tokens = tokenize(page_.data);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Start && tokens[i].name == "title") {
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Text)
                return collapseBlanks(decodeEntities(tokens[i + 1].text));
            return {};
        }
    }
    return {};
}

std::string WebView::text() const {
    if (page_.data.empty()) return {};
    if (page_.mimeType == "text/plain") return collapseBlanks(page_.data);
    std::string out;
    for (const auto& block : visibleBlocks(page_.data, page_.mimeType)) {
        if (!out.empty()) out += ' ';
        out += block;
    }
    return out;
}

int WebView::estimatedContentHeight() const {
    // The default style: 16-point text on 20-point lines, 8-point body margins; wide (CJK)
    // characters take a full em, others half of one.
    double usable = std::max(1.0, bounds().size.width - 16);
    std::vector<std::string> blocks;
    if (page_.mimeType == "text/plain")
        blocks.push_back(collapseBlanks(page_.data));
    else
        blocks = visibleBlocks(page_.data, page_.mimeType);
    int lines = 0;
    for (const auto& block : blocks) {
        if (block.empty()) continue;
        double width = 0;
        for (char32_t cp : base::toCodePoints(block)) width += cp >= 0x1100 ? 16 : 8;
        lines += std::max(1, static_cast<int>(std::ceil(width / usable)));
    }
    return 16 + lines * 20;
}

std::string WebView::pageBase() const { return page_.baseURL.empty() ? page_.url : page_.baseURL; }

void WebView::post(std::function<void(WebView&)> fn) {
    std::weak_ptr<View> weak = weak_from_this();
    base::RunLoop::main().post([weak, fn = std::move(fn)] {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) fn(*self);
    });
}

std::string WebView::resolveURL(const std::string& baseURL, const std::string& url) {
    std::string ref = base::trim(url);
    if (!internal::schemeOf(ref).empty()) return ref;
    auto b = base::parseUrl(baseURL);
    if (!b || b->scheme.empty()) return {};
    if (ref.empty()) return baseURL;
    base::Url r = *b;
    r.fragment.reset();
    if (ref.rfind("//", 0) == 0) return b->scheme + ":" + ref;
    std::string path = ref, query, fragment;
    bool hasQuery = false, hasFragment = false;
    if (auto h = path.find('#'); h != std::string::npos) {
        fragment = path.substr(h + 1);
        hasFragment = true;
        path.resize(h);
    }
    if (auto q = path.find('?'); q != std::string::npos) {
        query = path.substr(q + 1);
        hasQuery = true;
        path.resize(q);
    }
    if (!path.empty()) {
        if (path[0] != '/') {
            std::string dir = b->path.substr(0, b->path.rfind('/') == std::string::npos ? 0 : b->path.rfind('/') + 1);
            if (dir.empty()) dir = "/";
            path = dir + path;
        }
        r.path = removeDotSegments(path);
        r.query = hasQuery ? std::optional<std::string>(query) : std::nullopt;
    } else if (hasQuery) {
        r.query = query;
    }
    if (hasFragment) r.fragment = fragment;
    return r.toString();
}

// ---- navigation ----

void WebView::loadRequest(const std::string& url, const net::Headers& headers) {
    WebRequest r;
    r.url = url;
    r.headers = headers;
    loadRequest(r);
}

void WebView::loadRequest(const WebRequest& request) {
    HistoryEntry e;
    e.kind = EntryKind::Request;
    e.request = request;
    e.request.mainDocument = true;
    startNavigation(e, NavigationType::Other, true, -1);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    HistoryEntry e;
    e.kind = EntryKind::HTML;
    e.request.url = baseURL.empty() ? "about:blank" : baseURL;
    e.content = html;
    e.mimeType = "text/html";
    e.baseURL = baseURL;
    startNavigation(e, NavigationType::Other, true, -1);
}

void WebView::loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncoding,
                       const std::string& baseURL) {
    HistoryEntry e;
    e.kind = EntryKind::Data;
    e.request.url = baseURL.empty() ? "about:blank" : baseURL;
    e.content = bytes;
    e.mimeType = internal::lower(mimeType);
    e.encoding = textEncoding;
    e.baseURL = baseURL;
    startNavigation(e, NavigationType::Other, true, -1);
}

bool WebView::navigate(const std::string& url, NavigationType type) {
    WebRequest r;
    r.url = url;
    return navigate(std::move(r), type);
}

bool WebView::navigate(WebRequest request, NavigationType type) {
    std::string resolved = resolveURL(pageBase(), request.url);
    if (!resolved.empty()) request.url = resolved;
    request.mainDocument = true;
    HistoryEntry e;
    e.kind = EntryKind::Request;
    e.request = std::move(request);
    return startNavigation(e, type, true, -1);
}

void WebView::reload() {
    if (historyIndex_ < 0) return;
    startNavigation(history_[historyIndex_], NavigationType::Reload, false, historyIndex_);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    startNavigation(history_[historyIndex_ - 1], NavigationType::BackForward, false, historyIndex_ - 1);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    startNavigation(history_[historyIndex_ + 1], NavigationType::BackForward, false, historyIndex_ + 1);
}

std::vector<std::string> WebView::historyURLs() const {
    std::vector<std::string> out;
    for (const auto& e : history_) out.push_back(e.request.url);
    return out;
}

bool WebView::startNavigation(const HistoryEntry& entry, NavigationType type, bool recordInHistory, int historyIndex) {
    if (auto d = delegate()) {
        if (!d->shouldStartLoadWithRequest(*this, entry.request, type)) return false;
    }
    cancelLoad(true);
    pendingEntry_ = entry;
    pendingRecord_ = recordInHistory;
    pendingIndex_ = historyIndex;
    beginLoad(entry);
    return true;
}

void WebView::beginLoad(const HistoryEntry& entry) {
    request_ = entry.request;
    loading_ = true;
    documentDone_ = false;
    std::uint64_t id = ++loadId_;
    touch();
    post([](WebView& v) {
        if (auto d = v.delegate()) d->didStartLoad(v);
    });
    fetchDocument(id);
}

void WebView::cancelLoad(bool report) {
    if (!loading_) return;
    loading_ = false;
    ++loadId_;  // answers still on their way are for an older load now
    connection_.reset();
    subConnections_.clear();
    touch();
    if (report)
        post([](WebView& v) {
            if (auto d = v.delegate()) d->didFailLoadWithError(v, webError(WebErrorCancelled, "cancelled"));
        });
}

void WebView::stopLoading() { cancelLoad(true); }

const WebView::Handler* WebView::handlerFor(const WebRequest& request) const {
    if (handlers_.empty()) return nullptr;
    std::string scheme = internal::schemeOf(request.url);
    auto url = base::parseUrl(request.url);
    std::string host = url ? internal::lower(url->host) : std::string();
    std::string path = url ? (url->path.empty() ? "/" : url->path) : std::string();
    for (const auto& h : handlers_) {
        if (h.scheme != scheme) continue;
        if (!h.hostPattern.empty() && !globMatch(h.hostPattern, host)) continue;
        if (!h.pathPattern.empty() && !globMatch(h.pathPattern, path)) continue;
        return &h;
    }
    return nullptr;
}

void WebView::fetchDocument(std::uint64_t loadId) {
    const HistoryEntry& e = pendingEntry_;
    if (e.kind != EntryKind::Request) {
        Page page;
        page.url = e.request.url;
        page.baseURL = e.baseURL;
        page.mimeType = e.mimeType;
        page.data = isTextual(e.mimeType) ? toUtf8(e.content, e.encoding) : e.content;
        post([loadId, page = std::move(page)](WebView& v) mutable { v.documentArrived(loadId, std::move(page)); });
        return;
    }
    const WebRequest& req = e.request;
    if (const Handler* h = handlerFor(req)) {
        auto task = std::shared_ptr<InterceptedRequest>(
            new InterceptedRequest(std::static_pointer_cast<WebView>(shared_from_this()), req, loadId, -1));
        HandlerId id = h->id;
        post([id, task](WebView& v) {
            for (const auto& handler : v.handlers_)
                if (handler.id == id) return handler.fn(task);
            // Unregistered in the meantime: the load cannot go on.
            v.documentFailed(task->loadId_, webError(WebErrorUnsupportedURL, "no handler for " + task->request().url));
        });
        return;
    }
    std::string scheme = internal::schemeOf(req.url);
    if (req.url == "about:blank") {
        Page page;
        page.mimeType = "text/html";
        post([loadId, page](WebView& v) { v.documentArrived(loadId, page); });
    } else if (scheme == "file") {
        auto url = base::parseUrl(req.url);
        std::string path = url ? base::percentDecode(url->path).value_or(url->path) : std::string();
        auto bytes = path.empty() || base::Files::isDirectory(path) ? std::nullopt : base::Files::readFile(path);
        if (!bytes) {
            post([loadId, url = req.url](WebView& v) {
                v.documentFailed(loadId, webError(WebErrorFileDoesNotExist, "The file does not exist: " + url));
            });
            return;
        }
        Page page;
        page.url = req.url;
        page.mimeType = mimeTypeForPath(path);
        page.data = isTextual(page.mimeType) ? base::repairUtf8(*bytes) : std::move(*bytes);
        post([loadId, page = std::move(page)](WebView& v) mutable { v.documentArrived(loadId, std::move(page)); });
    } else if (scheme == "http" || scheme == "https") {
        net::Request nr;
        nr.method = req.method;
        nr.url = req.url;
        nr.headers = req.headers;
        nr.body = req.body;
        nr.followRedirects = true;
        auto page = std::make_shared<Page>();
        auto charset = std::make_shared<std::string>();
        std::weak_ptr<View> weak = weak_from_this();
        net::ConnectionHandlers handlers;
        handlers.didReceiveResponse = [page, charset](const net::Response& r) {
            page->status = r.status;
            page->url = r.url;
            page->headers = r.headers;
            auto [type, cs] = splitContentType(r.header("Content-Type").value_or(""));
            page->mimeType = type.empty() ? mimeTypeForPath(r.url) : type;
            *charset = cs;
        };
        handlers.didReceiveData = [page](std::string_view chunk) { page->data.append(chunk); };
        handlers.didFinishLoading = [weak, loadId, page, charset, url = req.url] {
            auto v = std::static_pointer_cast<WebView>(weak.lock());
            if (!v) return;
            Page p = std::move(*page);
            if (p.url.empty()) p.url = url;
            if (isTextual(p.mimeType)) p.data = toUtf8(p.data, *charset);
            v->documentArrived(loadId, std::move(p));
        };
        handlers.didFailWithError = [weak, loadId](const net::Error& err) {
            if (auto v = std::static_pointer_cast<WebView>(weak.lock())) v->documentFailed(loadId, fromNetError(err));
        };
        connection_ = net::Connection::start(std::move(nr), std::move(handlers));
    } else {
        post([loadId, url = req.url](WebView& v) {
            v.documentFailed(loadId, webError(WebErrorUnsupportedURL, "unsupported URL: " + url));
        });
    }
}

void WebView::documentArrived(std::uint64_t loadId, Page page) {
    if (loadId != loadId_ || !loading_ || documentDone_) return;
    if (page.baseURL.empty() && pendingEntry_.kind != EntryKind::Request) page.baseURL = pendingEntry_.baseURL;
    page_ = std::move(page);
    documentDone_ = true;
    connection_.reset();
    scripts_.clear();
    if (pendingRecord_) {
        if (historyIndex_ + 1 < static_cast<int>(history_.size())) history_.resize(historyIndex_ + 1);
        history_.push_back(pendingEntry_);
        historyIndex_ = static_cast<int>(history_.size()) - 1;
    } else if (pendingIndex_ >= 0 && pendingIndex_ < static_cast<int>(history_.size())) {
        historyIndex_ = pendingIndex_;
    }
    touch();
    startSubresources(loadId);
    checkFinished(loadId);
}

void WebView::documentFailed(std::uint64_t loadId, const Error& error) {
    if (loadId != loadId_ || !loading_ || documentDone_) return;
    loading_ = false;
    connection_.reset();
    touch();
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

void WebView::startSubresources(std::uint64_t loadId) {
    subresourceURLs_.clear();
    subresources_.clear();
    if (page_.mimeType != "text/html" && page_.mimeType != "application/xhtml+xml") return;
    std::string baseURL = pageBase();
    for (const auto& t : tokenize(page_.data)) {
        if (t.kind != Token::Start) continue;
        std::string ref;
        if (t.name == "img" || t.name == "script")
            ref = attribute(t, "src");
        else if (t.name == "link")
            ref = attribute(t, "href");
        else if (t.name == "base" && !attribute(t, "href").empty())
            baseURL = resolveURL(baseURL, decodeEntities(attribute(t, "href")));
        if (ref.empty()) continue;
        std::string url = resolveURL(baseURL, decodeEntities(ref));
        if (url.empty()) continue;
        subresourceURLs_.push_back(url);
        WebRequest r;
        r.url = url;
        r.mainDocument = false;
        if (handlerFor(r)) {
            SubresourceLoad load;
            load.request = r;
            load.intercepted = true;
            subresources_.push_back(std::move(load));
            issueSubresource(loadId, static_cast<int>(subresources_.size()) - 1);
        }
    }
}

void WebView::requestSubresource(WebRequest request) {
    std::string resolved = resolveURL(pageBase(), request.url);
    if (!resolved.empty()) request.url = resolved;
    request.mainDocument = false;
    SubresourceLoad load;
    load.request = std::move(request);
    load.intercepted = handlerFor(load.request) != nullptr;
    subresources_.push_back(std::move(load));
    issueSubresource(loadId_, static_cast<int>(subresources_.size()) - 1);
}

void WebView::issueSubresource(std::uint64_t loadId, int index) {
    const WebRequest& req = subresources_[index].request;
    if (const Handler* h = handlerFor(req)) {
        auto task = std::shared_ptr<InterceptedRequest>(
            new InterceptedRequest(std::static_pointer_cast<WebView>(shared_from_this()), req, loadId, index));
        HandlerId id = h->id;
        post([id, task](WebView& v) {
            for (const auto& handler : v.handlers_)
                if (handler.id == id) return handler.fn(task);
            v.subresourceAnswered(task->loadId_, task->index_, 0, {}, {}, {},
                                  webError(WebErrorUnsupportedURL, "no handler for " + task->request().url));
        });
        return;
    }
    std::string scheme = internal::schemeOf(req.url);
    if (scheme == "http" || scheme == "https") {
        net::Request nr;
        nr.method = req.method;
        nr.url = req.url;
        nr.headers = req.headers;
        nr.body = req.body;
        nr.followRedirects = true;
        auto status = std::make_shared<int>(0);
        auto mime = std::make_shared<std::string>();
        auto headers = std::make_shared<net::Headers>();
        auto data = std::make_shared<std::string>();
        std::weak_ptr<View> weak = weak_from_this();
        net::ConnectionHandlers handlers;
        handlers.didReceiveResponse = [status, mime, headers](const net::Response& r) {
            *status = r.status;
            *headers = r.headers;
            *mime = splitContentType(r.header("Content-Type").value_or("")).first;
            if (mime->empty()) *mime = mimeTypeForPath(r.url);
        };
        handlers.didReceiveData = [data](std::string_view chunk) { data->append(chunk); };
        handlers.didFinishLoading = [weak, loadId, index, status, mime, headers, data] {
            if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
                v->subresourceAnswered(loadId, index, *status, *mime, std::move(*headers), std::move(*data), std::nullopt);
        };
        handlers.didFailWithError = [weak, loadId, index](const net::Error& err) {
            if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
                v->subresourceAnswered(loadId, index, 0, {}, {}, {}, fromNetError(err));
        };
        subConnections_.push_back(net::Connection::start(std::move(nr), std::move(handlers)));
    } else {
        post([loadId, index, url = req.url](WebView& v) {
            v.subresourceAnswered(loadId, index, 0, {}, {}, {}, webError(WebErrorUnsupportedURL, "unsupported URL: " + url));
        });
    }
}

void WebView::subresourceAnswered(std::uint64_t loadId, int index, int status, std::string mime, net::Headers headers,
                                  std::string data, std::optional<Error> error) {
    if (loadId != loadId_ || index < 0 || index >= static_cast<int>(subresources_.size())) return;
    SubresourceLoad& load = subresources_[index];
    if (load.done) return;
    load.done = true;
    load.status = status;
    load.mimeType = std::move(mime);
    load.headers = std::move(headers);
    load.data = std::move(data);
    load.error = std::move(error);
    checkFinished(loadId);
}

void WebView::checkFinished(std::uint64_t loadId) {
    if (loadId != loadId_ || !loading_ || !documentDone_) return;
    for (const auto& s : subresources_)
        if (!s.done) return;
    loading_ = false;
    subConnections_.clear();
    touch();
    if (auto d = delegate()) d->didFinishLoad(*this);
}

// ---- scripts ----

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    if (auto it = scriptResults_.find(script); it != scriptResults_.end()) return it->second;
    std::string s = base::trim(script);
    while (!s.empty() && (s.back() == ';' || isBlank(s.back()))) s.pop_back();
    if (auto it = scriptResults_.find(s); it != scriptResults_.end()) return it->second;
    if (s == "document.title") return title();
    if (s == "document.documentElement.clientHeight" || s == "document.documentElement.scrollHeight" ||
        s == "document.body.clientHeight" || s == "document.body.scrollHeight")
        return std::to_string(std::max(static_cast<int>(bounds().size.height), estimatedContentHeight()));
    return {};
}

// ---- interception ----

WebView::HandlerId WebView::registerRequestHandler(const std::string& scheme, RequestHandler handler,
                                                    const std::string& hostPattern, const std::string& pathPattern) {
    HandlerId id = nextHandlerId_++;
    handlers_.push_back({id, internal::lower(scheme), internal::lower(hostPattern), pathPattern, std::move(handler)});
    return id;
}

void WebView::unregisterRequestHandler(HandlerId id) {
    std::erase_if(handlers_, [id](const Handler& h) { return h.id == id; });
}

void WebView::removeAllRequestHandlers() { handlers_.clear(); }

}  // namespace svc
