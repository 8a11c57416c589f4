/*
 * Loads one document at a time into a WebView and shows it in a WebPageView inside a PageScroller.
 * A navigation goes through the delegate's veto and cancels the current load. The document then
 * comes from an HTML string, data, a registered handler, a file or HTTP, always asynchronously,
 * and each answer is checked against loadId_. Once the document arrives, history is updated and
 * showPage reads it: large HTML and PDF are read on workers under a parse serial, and pictures and
 * style sheets are fetched by URL under a page generation. The load finishes once the document is
 * here, no parse is pending and every sub-resource is answered.
 */
#include "Platform/Services/WebView.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <fstream>
#include <tuple>

#include "Platform/Base/Base64.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/Url.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/HtmlDocument.h"
#include "Platform/Gfx/PdfDocument.h"
#include "Platform/Net/Http.h"
#include "Platform/Services/HtmlText.h"
#include "Platform/Services/Internal.h"
#include "Platform/Services/WebPageView.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/ScrollView.h"

namespace svc {
using html::attribute;
using html::collapseBlanks;
using html::decodeEntities;
using html::Token;
using html::tokenize;
using html::visibleBlocks;

namespace {

// The scroll view a page moves in: it tells the web view when the content moves, so that the PDF
// pages coming near the screen are measured before they show.
class PageScroller : public ui::ScrollView {
public:
    using ui::ScrollView::ScrollView;
    // Set by ensureViews to measure the PDF pages near the screen.
    std::function<void()> onScroll;

protected:
    // Runs for every change of the offset; nothing happens while no handler is set.
    void contentOffsetDidChange() override {
        if (onScroll) onScroll();
    }
};

// The blanks HTML knows: space, tab, line feed, carriage return and form feed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Only these two types are tokenized and laid out as HTML; other textual types are shown as
// preformatted text.
bool isHtml(const std::string& mime) { return mime == "text/html" || mime == "application/xhtml+xml"; }

// rfind(…, 0) == 0 tests for a prefix, so every "text/…" type counts. Textual bytes are the ones
// cut to the layout budget and decoded to UTF-8.
bool isTextual(const std::string& mime) {
    return mime.rfind("text/", 0) == 0 || mime == "application/xhtml+xml" || mime == "application/xml" ||
           mime == "application/json" || mime == "application/javascript";
}

// Splits "text/html; charset=GBK" into the type (lower case) and the charset.
std::pair<std::string, std::string> splitContentType(const std::string& value) {
    // The type is what comes before the first ';', the whole value when there is none.
    std::string type = internal::lower(base::trim(value.substr(0, value.find(';'))));
    std::string charset;
    // Found in a lowered copy but cut from the original value, so the charset keeps its own case:
    // "text/html; Charset=\"GBK\"" gives {"text/html", "GBK"}.
    std::string low = internal::lower(value);
    if (auto p = low.find("charset="); p != std::string::npos) {
        // Skips the eight characters of "charset=".
        charset = value.substr(p + 8);
        charset = charset.substr(0, charset.find(';'));
        charset = base::trim(charset);
        // A leading quote is dropped together with the last character.
        if (charset.size() >= 2 && (charset.front() == '"' || charset.front() == '\''))
            charset = charset.substr(1, charset.size() - 2);
    }
    return {type, charset};
}

// The text of a document's bytes: in `encoding` when one was given, else in the charset an
// HTML document declares, else UTF-8. Bytes that are not valid show as U+FFFD.
std::string toUtf8(const std::string& bytes, const std::string& encoding, const std::string& mime) {
    // An encoding given by the caller wins; only HTML bytes are searched for a declared charset.
    std::string enc = base::trim(encoding);
    if (enc.empty() && isHtml(mime)) enc = html::declaredCharset(bytes);
    return html::decodeText(bytes, enc);
}

// Whether `html` has a "<name" (any case) followed by a blank, "/" or ">": a start of that tag.
bool namesTag(const std::string& html, const std::string& name) {
    // Tries each '<' in turn; the characters are lowered before comparing, so `name` must be given
    // in lower case.
    for (std::size_t p = html.find('<'); p != std::string::npos; p = html.find('<', p + 1)) {
        std::size_t end = p + 1 + name.size();
        // A name that reaches the end with no character after it cannot be followed by a blank,
        // '/' or '>', and no later '<' has more room.
        if (end >= html.size()) return false;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(html[p + 1 + k])) == name[k];
        if (same && (isBlank(html[end]) || html[end] == '/' || html[end] == '>')) return true;
    }
    return false;
}

// Whether `html` ends inside a <style>, <script>, <title> or <textarea>: one opened and not closed.
bool endsInRawText(const std::string& html) {
    // For each name the last opening counts: "<style" followed by a blank, '>', '/' or the end of
    // the text. "<style>a{" ends in raw text; "<style></style>" and "<styles>" do not.
    std::string low = internal::lower(html);
    for (const char* name : {"style", "script", "title", "textarea"}) {
        std::string open = std::string("<") + name, close = std::string("</") + name;
        std::size_t lastOpen = std::string::npos;
        for (std::size_t p = low.find(open); p != std::string::npos; p = low.find(open, p + 1)) {
            std::size_t end = p + open.size();
            if (end >= low.size() || isBlank(low[end]) || low[end] == '>' || low[end] == '/') lastOpen = p;
        }
        if (lastOpen != std::string::npos && low.find(close, lastOpen) == std::string::npos) return true;
    }
    return false;
}

// The file name an address ends in, for the line shown in place of a document.
std::string fileNameOf(const std::string& url) {
    // Only http, https and file addresses have a name to show; for data: or about: the line omits
    // it.
    std::string scheme = internal::schemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "file") return {};
    // The address with its query and fragment cut off, used when it cannot be parsed.
    std::string path = url.substr(0, url.find_first_of("?#"));
    if (auto u = base::parseUrl(url)) path = u->path;
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    return base::percentDecode(name).value_or(name);
}

// The bytes of a data: address, or nothing when it is not one.
std::optional<std::string> dataUrlBytes(const std::string& url) {
    // The scheme is compared without regard to case.
    if (internal::lower(url.substr(0, 5)) != "data:") return std::nullopt;
    auto comma = url.find(',');
    if (comma == std::string::npos) return std::nullopt;
    // The part between "data:" and the first comma; ";base64" counts only as its last parameter.
    std::string meta = internal::lower(url.substr(5, comma - 5));
    std::string payload = url.substr(comma + 1);
    if (meta.size() >= 7 && meta.compare(meta.size() - 7, 7, ";base64") == 0) {
        std::string compact;
        // Blanks are removed first, so a payload wrapped over several lines still decodes.
        for (char c : payload)
            if (!isBlank(c)) compact += c;
        return base::base64Decode(compact);
    }
    // Otherwise the payload is percent-decoded, and kept as written when that fails.
    return base::percentDecode(payload).value_or(payload);
}

// Every error this view reports is in kWebErrorDomain.
Error webError(int code, std::string text) { return Error{kWebErrorDomain, code, std::move(text)}; }

// The platform's text for a document over the cap, as the HTTP layer gives it.
constexpr const char* kTooLargeText = "资源超过了最大大小。";

// The leading `n` bytes of `bytes` (all of them when shorter).
std::string leading(const std::string& bytes, std::size_t n) { return bytes.size() > n ? bytes.substr(0, n) : bytes; }

// The leading `limit` bytes of the file at `path` and its whole size, or nothing when it cannot
// be read.
std::optional<std::pair<std::string, std::uintmax_t>> readLeading(const std::string& path, std::size_t limit) {
    // Opened in binary so the size and the bytes agree.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The size is found by seeking to the end; a negative position means it cannot be read.
    in.seekg(0, std::ios::end);
    auto end = in.tellg();
    if (end < 0) return std::nullopt;
    auto size = static_cast<std::uintmax_t>(end);
    in.seekg(0);
    // Only min(size, limit) bytes are read, while the whole size goes back so the caller can
    // refuse a file over kMaxDocumentBytes without reading it all.
    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, limit)), '\0');
    // A short read counts as unreadable.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return std::make_pair(std::move(bytes), size);
}

// Kinds not listed here become WebErrorUnknown; the network layer's description is kept as the
// text.
Error fromNetError(const net::Error& e) {
    using K = net::Error::Kind;
    int code = WebErrorUnknown;
    switch (e.kind) {
        case K::TimedOut: code = WebErrorTimedOut; break;
        case K::CannotConnect: code = WebErrorCannotConnectToHost; break;
        case K::ConnectionLost: code = WebErrorNetworkConnectionLost; break;
        // A malformed reply and an over-long header both count as a bad server response.
        case K::BadResponse:
        case K::HeaderTooLarge: code = WebErrorBadServerResponse; break;
        case K::Tls: code = WebErrorSecureConnectionFailed; break;
        case K::BadUrl: code = WebErrorBadURL; break;
        case K::BodyTooLarge: code = WebErrorDataLengthExceedsMaximum; break;
        default: break;
    }
    return webError(code, e.description);
}

// The MIME type of a reply (from its address when it names none) and its charset.
std::pair<std::string, std::string> contentTypeOf(const net::Response& r) {
    // With no Content-Type the type is guessed from the reply's final address.
    auto [type, charset] = splitContentType(r.header("Content-Type").value_or(""));
    return {type.empty() ? mimeTypeForPath(r.url) : type, charset};
}

// "*" matches any run of characters; everything else matches itself (case-insensitive for hosts).
bool globMatch(const std::string& pattern, const std::string& text) {
    // `star` remembers the last '*' seen and `mark` how far into the text it reaches; on a
    // mismatch the star takes one more character and matching resumes after it. "*.b" against
    // "a.b": the star first takes nothing, '.' fails on 'a', the star takes "a", then ".b"
    // matches.
    std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        // Bytes are compared exactly; registerRequestHandler and handlerFor lower the host and its
        // pattern, while paths keep their case.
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
    // Stars left at the end of the pattern match nothing.
    return p == pattern.size();
}

// Splits on '/' and walks the segments; `i <= size` lets the segment after the last slash be seen.
// ".." drops the segment before it (none at the root) and "." is skipped; both leave a trailing
// slash. "/a/b/../c" gives "/a/c", "/a/b/.." gives "/a/".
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
    // An empty result becomes "/", and a path that ended in '/' keeps its slash.
    if (result.empty() || trailingSlash || (!path.empty() && path.back() == '/')) result += "/";
    return result;
}

}  // namespace

namespace {
// One limit for every view and for the workers that read pages; it stands alone, so relaxed
// ordering is enough.
std::atomic<std::size_t> layoutLimit{WebView::kMaxLayoutBytes};
}  // namespace

std::size_t WebView::layoutBytes() { return layoutLimit.load(std::memory_order_relaxed); }

void WebView::setLayoutBytes(std::size_t bytes) {
    // Clamped: the limit can be lowered below kMaxLayoutBytes but never raised past it.
    layoutLimit.store(std::min(bytes, kMaxLayoutBytes), std::memory_order_relaxed);
}

// Raw bytes kept so that at least layoutBytes() of UTF-8 remain after decoding. Types that are not
// textual get kMaxDocumentBytes.
std::size_t WebView::bytesKept(const std::string& mimeType, const std::string& charset) {
    if (!isTextual(internal::lower(mimeType))) return kMaxDocumentBytes;
    // Each byte of an ASCII-compatible encoding becomes at least one byte of UTF-8, and every four
    // of UTF-16 or UTF-32 at least one; a few more for a character cut at the end.
    std::string cs = internal::lower(charset);
    // Any charset whose name has "16", "32" or "ucs" counts as wide. With a limit of 1,000,000,
    // "GBK" keeps 1,000,016 bytes and "UTF-16LE" 4,000,016.
    bool wide = cs.find("16") != std::string::npos || cs.find("32") != std::string::npos ||
                cs.find("ucs") != std::string::npos;
    return (wide ? 4 : 1) * layoutBytes() + 16;
}

// Handed to the HTTP layer as bodyWanted: textual replies are cut at bytesKept, others are kept
// whole (npos) up to maxBodyBytes.
std::size_t WebView::bodyWanted(const net::Response& reply) {
    auto [type, charset] = contentTypeOf(reply);
    return isTextual(type) ? bytesKept(type, charset) : std::string::npos;
}

std::string mimeTypeForPath(const std::string& urlOrPath) {
    // The query and fragment go before the extension is taken; the extension is lowered, so
    // "d/b.PDF?x" gives "application/pdf".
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
    // An unknown or missing extension gives application/octet-stream.
    return it == table.end() ? "application/octet-stream" : it->second;
}

// ---- InterceptedRequest ----

bool InterceptedRequest::claim(const char* what) {
    // The first answer wins; every later respond or fail is logged and dropped, so a view hears
    // one answer per request.
    if (answered_) {
        base::log(std::string("web view: a second answer (") + what + ") to " + request_.url + " was ignored");
        return false;
    }
    answered_ = true;
    return true;
}

void InterceptedRequest::respond(std::string data, std::string mimeType, int status, net::Headers headers) {
    if (!claim("respond")) return;
    // With no type given, it is guessed from the request's address.
    if (mimeType.empty()) mimeType = mimeTypeForPath(request_.url);
    // The answer is posted to the main run loop with copies of what it needs, so it is handled
    // after the handler returns; it is dropped when the view is gone, and documentArrived and
    // subresourceAnswered drop it when the load is stale.
    std::weak_ptr<WebView> view = view_;
    std::uint64_t loadId = loadId_;
    int index = index_;
    base::RunLoop::main().post([view, loadId, index, status, mimeType = std::move(mimeType), headers = std::move(headers),
                                data = std::move(data)]() mutable {
        auto v = view.lock();
        if (!v) return;
        // An index below zero marks the main document.
        if (index < 0) {
            WebView::Page page;
            // The page takes the address of the entry being loaded.
            page.url = v->pendingEntry_.request.url;
            page.status = status;
            page.mimeType = mimeType;
            page.headers = std::move(headers);
            // The charset comes from the handler's own headers; a textual body is cut to bytesKept
            // and decoded, as an HTTP reply is.
            auto charset = splitContentType(net::headerValue(page.headers, "Content-Type").value_or("")).second;
            page.data = isTextual(mimeType) ? toUtf8(leading(data, WebView::bytesKept(mimeType, charset)), charset, mimeType)
                                            : std::move(data);
            v->documentArrived(loadId, std::move(page));
        } else {
            v->subresourceAnswered(loadId, index, status, std::move(mimeType), std::move(headers), std::move(data),
                                   std::nullopt);
        }
    });
}

void InterceptedRequest::fail(const Error& error) {
    // Failures take the same route as answers.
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
    // Connections are dropped with the view; callbacks that still come find their weak reference
    // empty.
    connection_.reset();
    subConnections_.clear();
    fetches_.clear();
}

void WebView::describeState(std::map<std::string, std::string>& out) const {
    out["url"] = page_.url;
    // The loading key is present only while a load runs.
    if (loading_) out["loading"] = "1";
}

std::string WebView::shownPart() const {
    // HTML is cut by html::leadingPart; other text is cut at the byte limit and repaired, so a
    // character cut in two does not leave bytes that are not valid UTF-8.
    if (isHtml(page_.mimeType)) return html::leadingPart(page_.data, layoutBytes());
    return base::repairUtf8(std::string_view(page_.data).substr(0, layoutBytes()));
}

std::string WebView::readTitle() const {
    // An empty type is read too, as about:blank has.
    if (!isTextual(page_.mimeType) && !page_.mimeType.empty()) return {};
    auto tokens = tokenize(shownPart());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // The first <title> decides: its title is the text token right after it, entities decoded
        // and blanks collapsed, so "<title> A &amp; B </title>" gives "A & B"; with no text after
        // it the title is empty.
        if (tokens[i].kind == Token::Start && tokens[i].name == "title") {
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Text)
                return collapseBlanks(decodeEntities(tokens[i + 1].text));
            return {};
        }
    }
    return {};
}

std::string WebView::readText() const {
    if (page_.data.empty()) return {};
    // Plain text is read whole; other types are read as their visible blocks, joined by single
    // spaces.
    if (page_.mimeType == "text/plain") return collapseBlanks(shownPart());
    std::string out;
    for (const auto& block : visibleBlocks(shownPart(), page_.mimeType)) {
        if (!out.empty()) out += ' ';
        out += block;
    }
    return out;
}

// Both are asked for again and again (each query of a test or script); a page is read once.
std::string WebView::title() const {
    // documentArrived empties both caches, so each page is read at most once for them.
    if (!titleCache_) titleCache_ = readTitle();
    return *titleCache_;
}

std::string WebView::text() const {
    if (!textCache_) textCache_ = readText();
    return *textCache_;
}

int WebView::estimatedContentHeight() const {
    // The default style: 16-point text on 20-point lines, 8-point body margins; wide (CJK)
    // characters take a full em, others half of one.
    double usable = std::max(1.0, bounds().size.width - 16);
    std::vector<std::string> blocks;
    if (page_.mimeType == "text/plain")
        blocks.push_back(collapseBlanks(shownPart()));
    else
        blocks = visibleBlocks(shownPart(), page_.mimeType);
    int lines = 0;
    for (const auto& block : blocks) {
        if (block.empty()) continue;
        double width = 0;
        // Every code point from U+1100 up counts as wide.
        for (char32_t cp : base::toCodePoints(block)) width += cp >= 0x1100 ? 16 : 8;
        lines += std::max(1, static_cast<int>(std::ceil(width / usable)));
    }
    return 16 + lines * 20;
}

// HTML strings and data carry their own base; a loaded page resolves against its own address.
std::string WebView::pageBase() const { return page_.baseURL.empty() ? page_.url : page_.baseURL; }

void WebView::post(std::function<void(WebView&)> fn) {
    // The call always runs later on the main loop, never inside the caller, and not at all once
    // the view is gone; delegate calls made this way arrive after the method that caused them
    // returns.
    std::weak_ptr<View> weak = weak_from_this();
    base::RunLoop::main().post([weak, fn = std::move(fn)] {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) fn(*self);
    });
}

std::string WebView::resolveURL(const std::string& baseURL, const std::string& url) {
    std::string ref = base::trim(url);
    // A reference with a scheme is taken as it stands, trimmed.
    if (!internal::schemeOf(ref).empty()) return ref;
    auto b = base::parseUrl(baseURL);
    // A base that cannot be parsed, or has no scheme, resolves nothing: the empty string tells
    // callers to keep the reference as given.
    if (!b || b->scheme.empty()) return {};
    if (ref.empty()) return baseURL;
    base::Url r = *b;
    // The base's fragment is never carried over.
    r.fragment.reset();
    // "//host/p" takes only the base's scheme.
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
    // A fragment alone keeps the base's path and query.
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
    // Always the main document, whatever the caller set.
    e.request.mainDocument = true;
    // Recorded as a new history entry; -1 means no existing entry is meant.
    startNavigation(e, NavigationType::Other, true, -1);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    HistoryEntry e;
    e.kind = EntryKind::HTML;
    // With no base the page is about:blank; the HTML is cut to what a page of its type keeps.
    e.request.url = baseURL.empty() ? "about:blank" : baseURL;
    e.content = leading(html, bytesKept("text/html", {}));  // what lies past it is not shown
    e.mimeType = "text/html";
    e.baseURL = baseURL;
    startNavigation(e, NavigationType::Other, true, -1);
}

void WebView::loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncoding,
                       const std::string& baseURL) {
    HistoryEntry e;
    e.kind = EntryKind::Data;
    e.request.url = baseURL.empty() ? "about:blank" : baseURL;
    e.mimeType = internal::lower(mimeType);
    // Textual data is cut to bytesKept for its encoding; other data is kept whole.
    e.content = leading(bytes, isTextual(e.mimeType) ? bytesKept(e.mimeType, textEncoding) : bytes.size());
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
    // Resolved against the page shown; when that resolves nothing the address is used as given.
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
    // Reloads the current entry in place: not recorded again, and the index stays.
    startNavigation(history_[historyIndex_], NavigationType::Reload, false, historyIndex_);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    // The history index moves only once the document arrives; a failed or cancelled load leaves it
    // where it was.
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
        // A veto leaves the current load running and returns false.
        if (!d->shouldStartLoadWithRequest(*this, entry.request, type)) return false;
    }
    // The load before is reported cancelled (posted), so the delegate hears that before
    // didStartLoad of this one.
    cancelLoad(true);
    pendingEntry_ = entry;
    pendingRecord_ = recordInHistory;
    // documentArrived reads these to decide whether to append to history or move the index.
    pendingIndex_ = historyIndex;
    beginLoad(entry);
    return true;
}

void WebView::beginLoad(const HistoryEntry& entry) {
    request_ = entry.request;
    loading_ = true;
    documentDone_ = false;
    // The new id makes every answer still on its way for an earlier load stale.
    std::uint64_t id = ++loadId_;
    // Also hides the reading spinner.
    dropParse();  // a page still being read belongs to the load before
    touch();
    post([](WebView& v) {
        if (auto d = v.delegate()) d->didStartLoad(v);
    });
    fetchDocument(id);
}

void WebView::cancelLoad(bool report) {
    // Not loading: nothing is cancelled and nothing is reported.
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

// The first handler, in order of registration, whose scheme matches and whose host and path
// patterns match; an empty pattern matches anything, and an empty path counts as "/".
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

// The document's source follows the entry: HTML strings and data are built here, a request goes to
// a handler, about:blank, a file, HTTP or an error. Every outcome reaches documentArrived or
// documentFailed later, never inside startNavigation.
void WebView::fetchDocument(std::uint64_t loadId) {
    const HistoryEntry& e = pendingEntry_;
    if (e.kind != EntryKind::Request) {
        Page page;
        page.url = e.request.url;
        page.baseURL = e.baseURL;
        page.mimeType = e.mimeType;
        // Textual content is decoded with the encoding given to loadData.
        page.data = isTextual(e.mimeType) ? toUtf8(e.content, e.encoding, e.mimeType) : e.content;
        post([loadId, page = std::move(page)](WebView& v) mutable { v.documentArrived(loadId, std::move(page)); });
        return;
    }
    const WebRequest& req = e.request;
    if (const Handler* h = handlerFor(req)) {
        auto task = std::shared_ptr<InterceptedRequest>(
            new InterceptedRequest(std::static_pointer_cast<WebView>(shared_from_this()), req, loadId, -1));
        HandlerId id = h->id;
        // The handler is looked up again by id when the task runs, since it may have been
        // unregistered since.
        post([id, task](WebView& v) {
            for (const auto& handler : v.handlers_)
                if (handler.id == id) return handler.fn(task);
            // Unregistered in the meantime: the load cannot go on.
            v.documentFailed(task->loadId_, webError(WebErrorUnsupportedURL, "no handler for " + task->request().url));
        });
        return;
    }
    std::string scheme = internal::schemeOf(req.url);
    // Only the exact address about:blank gives an empty HTML page; the page's address stays empty.
    if (req.url == "about:blank") {
        Page page;
        page.mimeType = "text/html";
        post([loadId, page](WebView& v) { v.documentArrived(loadId, page); });
    } else if (scheme == "file") {
        auto url = base::parseUrl(req.url);
        // The path is percent-decoded before it is read.
        std::string path = url ? base::percentDecode(url->path).value_or(url->path) : std::string();
        std::string mime = mimeTypeForPath(path);
        // An empty path or a directory counts as a file that does not exist; only bytesKept bytes
        // are read, though the whole size is checked.
        auto bytes = path.empty() || base::Files::isDirectory(path) ? std::nullopt : readLeading(path, bytesKept(mime, {}));
        if (!bytes) {
            post([loadId, url = req.url](WebView& v) {
                v.documentFailed(loadId, webError(WebErrorFileDoesNotExist, "The file does not exist: " + url));
            });
            return;
        }
        // A file larger than kMaxDocumentBytes is refused even though only its leading part was
        // read.
        if (bytes->second > kMaxDocumentBytes) {
            post([loadId](WebView& v) { v.documentFailed(loadId, webError(WebErrorDataLengthExceedsMaximum, kTooLargeText)); });
            return;
        }
        Page page;
        page.url = req.url;
        page.mimeType = mime;
        page.data = isTextual(mime) ? toUtf8(bytes->first, {}, mime) : std::move(bytes->first);
        post([loadId, page = std::move(page)](WebView& v) mutable { v.documentArrived(loadId, std::move(page)); });
    } else if (scheme == "http" || scheme == "https") {
        net::Request nr;
        nr.method = req.method;
        nr.url = req.url;
        nr.headers = req.headers;
        nr.body = req.body;
        // Redirects are followed; the page takes the address of the final reply.
        nr.followRedirects = true;
        nr.maxBodyBytes = kMaxDocumentBytes;
        nr.bodyWanted = &WebView::bodyWanted;
        // Filled by the callbacks as the reply comes and handed over when it is finished.
        auto page = std::make_shared<Page>();
        auto charset = std::make_shared<std::string>();
        std::weak_ptr<View> weak = weak_from_this();
        net::ConnectionHandlers handlers;
        handlers.didReceiveResponse = [page, charset](const net::Response& r) {
            page->status = r.status;
            page->url = r.url;
            page->headers = r.headers;
            // The type comes from Content-Type, else from the reply's address.
            std::tie(page->mimeType, *charset) = contentTypeOf(r);
        };
        handlers.didReceiveData = [page](std::string_view chunk) { page->data.append(chunk); };
        // Decoded only once every chunk is in, so a character split between two chunks decodes
        // whole.
        handlers.didFinishLoading = [weak, loadId, page, charset, url = req.url] {
            auto v = std::static_pointer_cast<WebView>(weak.lock());
            if (!v) return;
            Page p = std::move(*page);
            // A reply that gave no address keeps the request's.
            if (p.url.empty()) p.url = url;
            if (isTextual(p.mimeType)) p.data = toUtf8(p.data, *charset, p.mimeType);
            v->documentArrived(loadId, std::move(p));
        };
        handlers.didFailWithError = [weak, loadId](const net::Error& err) {
            if (auto v = std::static_pointer_cast<WebView>(weak.lock())) v->documentFailed(loadId, fromNetError(err));
        };
        // Kept so cancelLoad and documentArrived can drop the connection.
        connection_ = net::Connection::start(std::move(nr), std::move(handlers));
    } else {
        post([loadId, url = req.url](WebView& v) {
            v.documentFailed(loadId, webError(WebErrorUnsupportedURL, "unsupported URL: " + url));
        });
    }
}

void WebView::documentArrived(std::uint64_t loadId, Page page) {
    // Dropped when stale, when the load was cancelled or failed, or when the document already
    // arrived.
    if (loadId != loadId_ || !loading_ || documentDone_) return;
    // HTML strings and data keep the base they were given.
    if (page.baseURL.empty() && pendingEntry_.kind != EntryKind::Request) page.baseURL = pendingEntry_.baseURL;
    page_ = std::move(page);
    // The stored text is cut to the part shown, so later reads work only on the bounded part.
    if (isTextual(page_.mimeType)) page_.data = shownPart();
    titleCache_.reset();
    textCache_.reset();
    documentDone_ = true;
    connection_.reset();
    scripts_.clear();
    if (pendingRecord_) {
        // A new entry drops those after the current one: history [A, B, C] at index 1, loading D,
        // gives [A, B, D] at index 2.
        if (historyIndex_ + 1 < static_cast<int>(history_.size())) history_.resize(historyIndex_ + 1);
        history_.push_back(pendingEntry_);
        historyIndex_ = static_cast<int>(history_.size()) - 1;
    } else if (pendingIndex_ >= 0 && pendingIndex_ < static_cast<int>(history_.size())) {
        // Back, forward and reload move the index to the entry that was loaded.
        historyIndex_ = pendingIndex_;
    }
    touch();
    // Before showPage: the intercepted sub-resources are in subresources_ by then, so showPage's
    // fetches of them wait for the handler's answer instead of going to the network.
    startSubresources(loadId);
    showPage();
    // Finishes the load at once when nothing else is pending.
    checkFinished(loadId);
}

void WebView::documentFailed(std::uint64_t loadId, const Error& error) {
    if (loadId != loadId_ || !loading_ || documentDone_) return;
    // The page and history shown before stay.
    loading_ = false;
    connection_.reset();
    touch();
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

// Only sub-resources a handler takes are tracked as loads the load waits for; the others are only
// listed in subresourceURLs_ and are fetched by showPage's pictures and style sheets.
void WebView::startSubresources(std::uint64_t loadId) {
    subresourceURLs_.clear();
    subresources_.clear();
    if (page_.mimeType != "text/html" && page_.mimeType != "application/xhtml+xml") return;
    std::string part = shownPart();
    // A page that names none of these tags (a plain report table) is not tokenized for them.
    if (!namesTag(part, "img") && !namesTag(part, "script") && !namesTag(part, "link") && !namesTag(part, "base"))
        return;
    std::string baseURL = pageBase();
    for (const auto& t : tokenize(part)) {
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
        // Each intercepted one is issued at once; its index is its place in subresources_.
        if (handlerFor(r)) {
            SubresourceLoad load;
            load.request = r;
            load.intercepted = true;
            subresources_.push_back(std::move(load));
            issueSubresource(loadId, static_cast<int>(subresources_.size()) - 1);
        }
    }
}

// Always tracked, intercepted or not, so the current load does not finish until it is answered.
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

// `index` must be the request's place in subresources_; answers are matched back by it.
void WebView::issueSubresource(std::uint64_t loadId, int index) {
    const WebRequest& req = subresources_[index].request;
    if (const Handler* h = handlerFor(req)) {
        auto task = std::shared_ptr<InterceptedRequest>(
            new InterceptedRequest(std::static_pointer_cast<WebView>(shared_from_this()), req, loadId, index));
        HandlerId id = h->id;
        post([id, task](WebView& v) {
            for (const auto& handler : v.handlers_)
                if (handler.id == id) return handler.fn(task);
            // A handler unregistered in the meantime gives an error answer, so the load does not
            // wait for it.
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
        // Sub-resources are capped at kMaxResourceBytes, below a document's cap.
        nr.maxBodyBytes = kMaxResourceBytes;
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
        // Schemes other than http and https are not fetched as sub-resources: they are answered at
        // once with an error.
        post([loadId, index, url = req.url](WebView& v) {
            v.subresourceAnswered(loadId, index, 0, {}, {}, {}, webError(WebErrorUnsupportedURL, "unsupported URL: " + url));
        });
    }
}

void WebView::subresourceAnswered(std::uint64_t loadId, int index, int status, std::string mime, net::Headers headers,
                                  std::string data, std::optional<Error> error) {
    // Stale loads and indexes out of range are ignored.
    if (loadId != loadId_ || index < 0 || index >= static_cast<int>(subresources_.size())) return;
    SubresourceLoad& load = subresources_[index];
    // Each sub-resource is answered once; later answers are dropped.
    if (load.done) return;
    load.done = true;
    load.status = status;
    load.mimeType = std::move(mime);
    load.headers = std::move(headers);
    load.data = std::move(data);
    load.error = std::move(error);
    if (auto p = fetches_.find(load.request.url); p != fetches_.end() && !p->second.done) {
        // A status of 0 or 2xx with no error counts as a success; anything else hands the waiting
        // fetch empty bytes, which it takes as a failure.
        bool ok = !load.error && (load.status == 0 || (load.status >= 200 && load.status < 300));
        // Passed the current generation, so the fetch of the page shown takes it.
        fetchArrived(pageGeneration_, load.request.url, ok ? load.data : std::string());
    }
    checkFinished(loadId);
}

void WebView::checkFinished(std::uint64_t loadId) {
    // The load finishes only when this load is current, still loading, its document arrived and no
    // parse is pending; pictures and style sheets fetched by address are not waited for.
    if (loadId != loadId_ || !loading_ || !documentDone_ || parsing_) return;
    for (const auto& s : subresources_)
        if (!s.done) return;
    loading_ = false;
    // The sub-resource connections are all answered by now.
    subConnections_.clear();
    touch();
    if (auto d = delegate()) d->didFinishLoad(*this);
}

// ---- scripts ----

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    // Every script is recorded, also those answered from scriptResults_.
    scripts_.push_back(script);
    // A scripted result for the exact text wins; then one for the text trimmed of blanks and
    // trailing semicolons, so "document.title ; " is answered as "document.title".
    if (auto it = scriptResults_.find(script); it != scriptResults_.end()) return it->second;
    std::string s = base::trim(script);
    while (!s.empty() && (s.back() == ';' || isBlank(s.back()))) s.pop_back();
    if (auto it = scriptResults_.find(s); it != scriptResults_.end()) return it->second;
    if (s == "document.title") return title();
    if (s == "document.documentElement.clientHeight" || s == "document.documentElement.scrollHeight" ||
        s == "document.body.clientHeight" || s == "document.body.scrollHeight")
        return std::to_string(std::max(static_cast<int>(bounds().size.height), estimatedContentHeight()));
    // Any other script gives the empty string.
    return {};
}

// ---- interception ----

WebView::HandlerId WebView::registerRequestHandler(const std::string& scheme, RequestHandler handler,
                                                    const std::string& hostPattern, const std::string& pathPattern) {
    // Ids grow with each registration. The scheme and host pattern are lowered, while the path
    // pattern keeps its case, as handlerFor compares them.
    HandlerId id = nextHandlerId_++;
    handlers_.push_back({id, internal::lower(scheme), internal::lower(hostPattern), pathPattern, std::move(handler)});
    return id;
}

void WebView::unregisterRequestHandler(HandlerId id) {
    // Requests already posted to this handler find it missing by id and answer with an error.
    std::erase_if(handlers_, [id](const Handler& h) { return h.id == id; });
}

void WebView::removeAllRequestHandlers() { handlers_.clear(); }

// ---- what is shown ----

void WebView::ensureViews() {
    // Built once, on the first need of the scroller or the page view.
    if (scroller_) return;
    auto scroller = std::make_shared<PageScroller>(ui::Rect{0, 0, bounds().size.width, bounds().size.height});
    scroller_ = scroller;
    scroller_->setAutoresizingMask(ui::AutoresizingAll);
    canvas_ = std::make_shared<WebPageView>(ui::Rect{0, 0, bounds().size.width, 0});
    std::weak_ptr<View> weak = weak_from_this();
    canvas_->onTap = [weak](ui::Point p) {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->tappedAt(p);
    };
    // After a scroll or a step of the PDF reader, the pages near the screen are measured, and the
    // view is laid out again when that moved any of them.
    auto measure = [weak] {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (self && self->measurePagesNearScreen()) self->setNeedsLayout();
    };
    scroller->onScroll = measure;
    canvas_->onPdfPagesRead = measure;
    scroller_->addSubview(canvas_);
    addSubview(scroller_);
}

std::shared_ptr<ui::ScrollView> WebView::scrollView() {
    ensureViews();
    return scroller_;
}

std::shared_ptr<WebPageView> WebView::pageView() {
    ensureViews();
    return canvas_;
}

std::size_t WebView::resourcesLoading() const {
    std::size_t n = 0;
    for (const auto& [url, p] : fetches_) n += p.done ? 0 : 1;
    // Counts pending fetches, a pending parse and a working PDF reader; intercepted sub-resources
    // are not counted here.
    return n + (parsing_ ? 1 : 0) + (canvas_ && canvas_->isReadingPdfPages() ? 1 : 0);
}

void WebView::layoutSubviews() {
    ensureViews();
    ui::Size size = bounds().size;
    scroller_->setFrame(ui::Rect{0, 0, size.width, size.height});
    ui::Size content = canvas_->layoutContent(size, scalesPageToFit_);
    // Measuring can change the pages' sizes, so the content is laid out again before its size is
    // used.
    if (measurePagesNearScreen()) content = canvas_->layoutContent(size, scalesPageToFit_);
    canvas_->setFrame(ui::Rect{0, 0, content.width, content.height});
    scroller_->setContentSize(content);
    // The reading spinner stays in the middle of the view, not of the content.
    if (reading_) reading_->setCenter(ui::Point{size.width / 2, size.height / 2});
}

bool WebView::measurePagesNearScreen() {
    if (!canvas_ || !canvas_->pdf()) return false;
    // The scroller's bounds are passed as the visible rectangle.
    return canvas_->measurePdfPagesNear(scroller_->bounds());
}

void WebView::showReading(bool on) {
    if (!on) {
        if (reading_) reading_->removeFromSuperview();
        reading_.reset();
        return;
    }
    // Showing it twice keeps one spinner.
    if (reading_) return;
    reading_ = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::Gray);
    reading_->setCenter(ui::Point{bounds().size.width / 2, bounds().size.height / 2});
    reading_->startAnimating();
    addSubview(reading_);
}

// Draws nothing: its subviews show the page.
void WebView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    (void)cr;
    (void)bounds;
}

bool WebView::pageIsLocal() const {
    std::string scheme = internal::schemeOf(page_.url);
    // Only local pages may show file: pictures and style sheets.
    return page_.url.empty() || page_.url == "about:blank" || scheme == "file";
}

void WebView::showPage() {
    ensureViews();
    // A new generation makes the answers of the previous page's fetches and decodings stale;
    // clearing fetches_ drops their connections.
    ++pageGeneration_;
    dropParse();
    fetches_.clear();
    pagePixels_ = 0;
    const std::string& mime = page_.mimeType;
    if (isHtml(mime) || isTextual(mime)) {
        std::string source;
        if (isHtml(mime)) {
            // Nesting deeper than kMaxNesting is flattened before anything reads the page.
            source = html::limitNesting(shownPart(), kMaxNesting);
            // Linked style sheets are fetched with the pictures; the page is read again when
            // they are all at hand.
            std::string base;
            // Most pages link no style sheet: they are not tokenized for it.
            for (const auto& t : namesTag(source, "link") ? tokenize(source) : std::vector<Token>{}) {
                if (t.kind != Token::Start) continue;
                // Only the first <base> counts here, and only for links after it.
                if (t.name == "base" && base.empty()) base = decodeEntities(attribute(t, "href"));
                if (t.name != "link") continue;
                std::string rel = internal::lower(attribute(t, "rel"));
                // A rel with "stylesheet" and without "alternate": "alternate stylesheet" is
                // skipped.
                if (rel.find("stylesheet") == std::string::npos || rel.find("alternate") != std::string::npos) continue;
                // Started before the page is read; until every sheet is done the page is read
                // without them, and fetchArrived reads it again when the last one comes.
                startFetch(resourceURL(decodeEntities(attribute(t, "href")), base), true);
            }
        } else {
            // Other text shows escaped inside a wrapping <pre>.
            source = "<pre style=\"white-space: pre-wrap; margin: 0\">" + html::escape(shownPart()) + "</pre>";
        }
        layoutSource_ = std::move(source);
        buildHtml();
    } else if (mime == "application/pdf" || (mime == "application/octet-stream" && mimeTypeForPath(page_.url) == "application/pdf")) {
        // Opened on a worker: reading a damaged document's page tree can take the library seconds.
        // The load finishes when it is shown; a page loaded meanwhile makes the result late.
        canvas_->showNothing();
        // Also application/octet-stream whose address ends in .pdf.
        std::weak_ptr<View> weak = weak_from_this();
        // pdfOpened checks both, so a later page or parse makes this result stale.
        const std::uint64_t generation = pageGeneration_, parse = ++parseSerial_;
        parsing_ = true;
        showReading(true);
        // The worker gets its own copy of the bytes.
        base::RunLoop::main().runOnWorker([weak, generation, parse, bytes = page_.data]() mutable {
            // Wrapped in a shared pointer so the posted call can hold it; pdfOpened moves it out.
            auto pdf = std::make_shared<gfx::PdfDocument>(gfx::PdfDocument::fromBytes(std::move(bytes)));
            base::RunLoop::main().post([weak, generation, parse, pdf] {
                if (auto v = std::static_pointer_cast<WebView>(weak.lock())) v->pdfOpened(generation, parse, std::move(*pdf));
            });
        });
    } else if (mime.rfind("image/", 0) == 0) {
        // The size is read from the header first, so a picture over kMaxPicturePixels is never
        // decoded.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(page_.data.data());
        auto size = gfx::readPixelSize(bytes, page_.data.size());
        bool tooLarge = size && static_cast<long long>(size->width) * size->height > kMaxPicturePixels;
        std::optional<gfx::Bitmap> picture;
        // A picture whose size cannot be read is not decoded either and shows the line with no
        // reason.
        if (size && !tooLarge) picture = gfx::decodeImage(bytes, page_.data.size());
        if (picture && !picture->isEmpty())
            canvas_->showPicture(*picture);
        else
            cannotShow(tooLarge ? "图片太大" : std::string());
    } else if (page_.data.empty() && (mime.empty() || page_.url == "about:blank")) {
        // Nothing to show: no bytes, with no type or at about:blank.
        canvas_->showNothing();
    } else {
        cannotShow({});
    }
    // Every new page starts at the top.
    scroller_->setContentOffset(ui::Point{0, 0});
    setNeedsLayout();
}

// The line: a fixed prefix, the file name in quotes when known, the type in parentheses
// (application/octet-stream when none), and the reason after a colon when given.
void WebView::cannotShow(const std::string& why) {
    const std::string& mime = page_.mimeType;
    std::string name = fileNameOf(page_.url);
    std::string line = "无法显示";
    if (!name.empty()) line += "“" + name + "”";
    line += "（" + (mime.empty() ? std::string("application/octet-stream") : mime) + "）";
    if (!why.empty()) line += "：" + why;
    canvas_->showLine(line);
}

void WebView::pdfOpened(std::uint64_t generation, std::uint64_t parse, gfx::PdfDocument pdf) {
    // Stale when another page is shown, another parse started, or the parse was dropped.
    if (generation != pageGeneration_ || parse != parseSerial_ || !parsing_ || !canvas_) return;
    parsing_ = false;
    showReading(false);
    if (pdf.status() == gfx::PdfDocument::Status::Ok)
        canvas_->showPdf(std::move(pdf));
    else
        cannotShow(pdf.status() == gfx::PdfDocument::Status::Encrypted ? "文件有密码保护" : "文件已损坏");
    scroller_->setContentOffset(ui::Point{0, 0});
    // Laid out now, so that the pages near the screen are handed to their reader at once.
    setNeedsLayout();
    // Laid out at once so measurePagesNearScreen starts the page reader before checkFinished runs.
    layoutIfNeeded();
    touch();
    // Finishes the load if it waited only for this document.
    checkFinished(loadId_);
}

void WebView::buildHtml() {
    std::weak_ptr<View> weak = weak_from_this();
    // Starts the fetch of a picture and returns its address as the key; the pixels come later
    // through setImage.
    auto pictures = [weak](const std::string& src, const std::string& base) -> std::string {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        return self ? self->startFetch(self->resourceURL(src, base), false) : std::string();
    };
    // Only style sheets already at hand are given; the others read as absent.
    auto sheets = [weak](const std::string& href, const std::string& base) -> std::optional<std::string> {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return std::nullopt;
        auto it = self->fetches_.find(self->resourceURL(href, base));
        if (it == self->fetches_.end() || !it->second.done || !it->second.styleSheet) return std::nullopt;
        return it->second.text;
    };
    if (layoutSource_.size() >= kParseAwayBytes) {
        // A large page is parsed and laid out at the view's width on a worker thread, so the run
        // loop goes on meanwhile; the worker has copies of all it reads and a font map of its
        // own, and the finished page comes back through the run loop. Pictures it names are
        // fetched once it is here.
        // The leading part is shown until the whole page is here (a table's columns may still
        // widen then); not when it ends in the page's head, where the page would show without
        // its style. It is read on this thread while the worker reads the whole page.
        // The page before, if it was read on a worker and the leading part takes its place, is
        // let go by the worker that reads this one, before it starts: its memory is then at hand
        // for the new page, where freeing it on one thread while another allocates made both
        // wait for the allocator.
        std::string lead = html::leadingPart(layoutSource_, kPreviewBytes);
        // The leading part shows only when it reaches the <body> and does not end inside a style,
        // script, title or textarea.
        const bool showsLead = namesTag(lead, "body") && !endsInRawText(lead);
        // The page before is taken only when the leading part replaces it; otherwise it stays
        // shown until the finished page arrives.
        std::shared_ptr<gfx::HtmlDocument> before = showsLead ? canvas_->takePageWithOwnFonts() : nullptr;
        // The new serial makes any earlier worker's page stale.
        std::uint64_t generation = pageGeneration_, parse = ++parseSerial_;
        parsing_ = true;
        std::map<std::string, std::string> sheetTexts;
        // Only sheets already done go to the worker, as copies.
        for (const auto& [url, f] : fetches_)
            if (f.styleSheet && f.done) sheetTexts[url] = f.text;
        ui::Size viewport = bounds().size;
        base::RunLoop::main().runOnWorker([weak, generation, parse, source = layoutSource_, pageBaseURL = pageBase(),
                                           sheetTexts = std::move(sheetTexts), viewport, before = std::move(before)]() mutable {
            before.reset();
            auto keys = std::make_shared<std::vector<std::string>>();
            // On the worker a picture's address is only noted; htmlParsed starts the fetches on
            // the main thread.
            auto namePicture = [keys, pageBaseURL](const std::string& src, const std::string& base) {
                std::string url = resourceURLFor(pageBaseURL, src, base);
                if (!url.empty()) keys->push_back(url);
                return url;
            };
            // Holds a reference to the worker's own copy of the sheets; the loaders are cleared
            // before the page leaves the worker, so it is not used after that copy goes.
            auto findSheet = [&sheetTexts, pageBaseURL](const std::string& href,
                                                        const std::string& base) -> std::optional<std::string> {
                auto it = sheetTexts.find(resourceURLFor(pageBaseURL, href, base));
                if (it == sheetTexts.end()) return std::nullopt;
                return it->second;
            };
            // A shared pointer to the unique pointer lets the posted call be copied while the page
            // inside is moved out once.
            auto page = std::make_shared<std::unique_ptr<gfx::HtmlDocument>>(std::make_unique<gfx::HtmlDocument>(
                source, pageBaseURL, namePicture, findSheet, gfx::HtmlDocument::Fonts::Private));
            // Laid out at the viewport's width, at least 1.
            double laidWidth = std::max(1.0, viewport.width);
            (*page)->layout(laidWidth, viewport.height);
            (*page)->setLoaders({}, {});  // nothing of this thread is called after it leaves
            base::RunLoop::main().post([weak, generation, parse, page, keys, laidWidth] {
                if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
                    v->htmlParsed(generation, parse, std::move(*page), *keys, laidWidth);
            });
        });
        // The leading part uses this thread's loaders; finished pictures are handed to it but
        // kept, as the full page needs them too.
        if (showsLead) {
            auto preview = std::make_unique<gfx::HtmlDocument>(lead, pageBase(), pictures, sheets);
            for (auto& [url, f] : fetches_)
                if (!f.styleSheet && f.done) preview->setImage(url, f.pixels);
            canvas_->showHtml(std::move(preview));
            setNeedsLayout();
        }
        return;
    }
    // A small page is read here, and any worker's parse becomes stale.
    dropParse();
    auto page = std::make_unique<gfx::HtmlDocument>(layoutSource_, pageBase(), pictures, sheets);
    // Pictures that came for an earlier reading of the page are handed over again.
    for (auto& [url, f] : fetches_) {
        if (f.styleSheet || !f.done) continue;
        page->setImage(url, f.pixels);
        // Once handed over, the fetch no longer holds the pixels.
        f.pixels = gfx::Bitmap();
    }
    canvas_->showHtml(std::move(page));
    setNeedsLayout();
}

void WebView::dropParse() {
    parsing_ = false;
    // The new serial makes a worker's result stale; parsing_ false lets the load finish.
    ++parseSerial_;
    showReading(false);
}

void WebView::htmlParsed(std::uint64_t generation, std::uint64_t parse, std::unique_ptr<gfx::HtmlDocument> page,
                         const std::vector<std::string>& pictureKeys, double laidWidth) {
    // Stale when another page or parse came since, or the parse was dropped.
    if (generation != pageGeneration_ || parse != parseSerial_ || !parsing_ || !canvas_) return;
    parsing_ = false;
    std::weak_ptr<View> weak = weak_from_this();
    // The page's loaders are set again to ones that reach this view, on this thread.
    page->setLoaders(
        [weak](const std::string& src, const std::string& base) -> std::string {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            return self ? self->startFetch(self->resourceURL(src, base), false) : std::string();
        },
        [weak](const std::string& href, const std::string& base) -> std::optional<std::string> {
            auto self = std::static_pointer_cast<WebView>(weak.lock());
            if (!self) return std::nullopt;
            auto it = self->fetches_.find(self->resourceURL(href, base));
            if (it == self->fetches_.end() || !it->second.done || !it->second.styleSheet) return std::nullopt;
            return it->second.text;
        });
    // Pictures the worker named are fetched now; those already fetched return at once.
    for (const auto& key : pictureKeys) startFetch(key, false);
    for (auto& [url, f] : fetches_) {
        if (f.styleSheet || !f.done) continue;
        page->setImage(url, f.pixels);
        f.pixels = gfx::Bitmap();
    }
    // Laid out again only if the view's width changed meanwhile or pictures were handed over.
    bool laidOut = !page->needsLayout();
    canvas_->showHtml(std::move(page), laidOut ? laidWidth : -1);
    setNeedsLayout();
    touch();
    // Finishes the load if it waited only for this parse.
    checkFinished(loadId_);
}

std::string WebView::resourceURLFor(const std::string& pageBaseURL, const std::string& src, const std::string& base) {
    std::string baseURL = resolveURL(pageBaseURL, base);
    if (baseURL.empty()) baseURL = pageBaseURL;
    // A data: address, in any case, is its own key.
    return internal::lower(src.substr(0, 5)) == "data:" ? src : resolveURL(baseURL, src);
}

std::string WebView::resourceURL(const std::string& src, const std::string& base) const {
    return resourceURLFor(pageBase(), src, base);
}

std::string WebView::startFetch(const std::string& url, bool styleSheet) {
    // An empty address is not fetched; a known one is fetched once per page and returns the same
    // key.
    if (url.empty()) return {};
    if (fetches_.count(url)) return url;
    Fetch& fetch = fetches_[url];
    fetch.styleSheet = styleSheet;
    std::uint64_t generation = pageGeneration_;
    std::string scheme = internal::schemeOf(url);
    // Delivery is always posted, so fetchArrived never runs inside startFetch, which the page's
    // loaders call while it is read.
    auto deliverLater = [this, generation, url](std::string bytes) {
        post([generation, url, bytes = std::move(bytes)](WebView& v) mutable { v.fetchArrived(generation, url, std::move(bytes)); });
    };
    if (scheme == "data") {
        // A data: address that does not decode delivers empty bytes.
        deliverLater(dataUrlBytes(url).value_or(std::string()));
        return url;
    }
    // A sub-resource a handler took: its answer is handed over when it comes.
    for (const auto& load : subresources_) {
        if (load.request.url != url || !load.intercepted) continue;
        // An answered one is delivered now; an unanswered one reaches the fetch through
        // subresourceAnswered when it comes.
        if (load.done) {
            bool ok = !load.error && (load.status == 0 || (load.status >= 200 && load.status < 300));
            deliverLater(ok ? load.data : std::string());
        }
        return url;
    }
    if (scheme == "file") {
        // Only pages that are local themselves show local files.
        std::optional<std::string> bytes;
        // For other pages the file delivers empty bytes, a failed fetch.
        if (pageIsLocal()) {
            auto u = base::parseUrl(url);
            std::string path = u ? base::percentDecode(u->path).value_or(u->path) : std::string();
            if (!path.empty() && !base::Files::isDirectory(path)) bytes = base::Files::readFile(path);
        }
        deliverLater(bytes.value_or(std::string()));
        return url;
    }
    if (scheme != "http" && scheme != "https") {
        // Other schemes deliver empty bytes.
        deliverLater({});
        return url;
    }
    WebRequest r;
    r.url = url;
    r.mainDocument = false;
    if (handlerFor(r)) {
        // Asked for after the page's tags were read (a CSS background): through the handler too.
        requestSubresource(r);
        return url;
    }
    net::Request nr;
    nr.url = url;
    nr.followRedirects = true;
    nr.maxBodyBytes = kMaxResourceBytes;  // nothing larger is a picture or a style sheet worth keeping
    auto status = std::make_shared<int>(0);
    auto data = std::make_shared<std::string>();
    std::weak_ptr<View> weak = weak_from_this();
    net::ConnectionHandlers handlers;
    // Only the status is kept; the type is read from the bytes.
    handlers.didReceiveResponse = [status](const net::Response& resp) { *status = resp.status; };
    handlers.didReceiveData = [data](std::string_view chunk) { data->append(chunk); };
    handlers.didFinishLoading = [weak, generation, url, status, data] {
        if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
            v->fetchArrived(generation, url, *status >= 200 && *status < 300 ? std::move(*data) : std::string());
    };
    handlers.didFailWithError = [weak, generation, url](const net::Error&) {
        if (auto v = std::static_pointer_cast<WebView>(weak.lock())) v->fetchArrived(generation, url, {});
    };
    // Held in the fetch; clearing fetches_ drops it.
    fetch.connection = net::Connection::start(std::move(nr), std::move(handlers));
    return url;
}

void WebView::fetchArrived(std::uint64_t generation, const std::string& url, std::string bytes) {
    // Stale pages, unknown addresses and fetches already done are ignored.
    if (generation != pageGeneration_) return;
    auto it = fetches_.find(url);
    if (it == fetches_.end() || it->second.done) return;
    if (it->second.styleSheet) {
        it->second.done = true;
        it->second.connection.reset();
        // The sheet's text is cut at the layout budget and decoded with no declared encoding.
        it->second.text = html::decodeText(bytes.substr(0, std::min<std::size_t>(bytes.size(), layoutBytes())), {});
        // The page is read again once every style sheet it links to is at hand.
        for (const auto& [u, f] : fetches_)
            if (f.styleSheet && !f.done) return;
        // Only the last sheet to arrive reads the page again.
        buildHtml();
        return;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto size = gfx::readPixelSize(data, bytes.size());
    long long pixels = size ? static_cast<long long>(size->width) * size->height : 0;
    // Refused with an empty picture, which still marks the fetch done: a size that cannot be read
    // or is zero, a picture over kMaxPicturePixels, or a page whose pictures would pass
    // kMaxPagePixels.
    if (!size || pixels <= 0 || pixels > kMaxPicturePixels || pagePixels_ + pixels > kMaxPagePixels) {
        pictureDecoded(generation, url, gfx::Bitmap());
        return;
    }
    // Up to 1024 × 1024 pixels are decoded here: 1000 × 1000 is; 2000 × 1000 goes to a worker.
    if (pixels <= 1024 * 1024) {
        pictureDecoded(generation, url, gfx::decodeImage(data, bytes.size()).value_or(gfx::Bitmap()));
        return;
    }
    // Large pictures are decoded away from the run loop.
    std::weak_ptr<View> weak = weak_from_this();
    // The worker takes the bytes; the result comes back through the main loop and is checked
    // against the generation.
    base::RunLoop::main().runOnWorker([weak, generation, url, bytes = std::move(bytes)] {
        auto pixels = gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        base::RunLoop::main().post([weak, generation, url, pixels = std::move(pixels)] {
            if (auto v = std::static_pointer_cast<WebView>(weak.lock()))
                v->pictureDecoded(generation, url, pixels.value_or(gfx::Bitmap()));
        });
    });
}

void WebView::pictureDecoded(std::uint64_t generation, const std::string& url, const gfx::Bitmap& pixels) {
    if (generation != pageGeneration_) return;
    auto it = fetches_.find(url);
    if (it == fetches_.end() || it->second.done) return;
    it->second.done = true;
    it->second.connection.reset();
    // An empty picture adds nothing to the page's total.
    pagePixels_ += static_cast<long long>(pixels.width()) * pixels.height();
    // Kept only while the page may still be read again for its style sheets.
    bool sheetsPending = std::any_of(fetches_.begin(), fetches_.end(),
                                     [](const auto& f) { return f.second.styleSheet && !f.second.done; });
    // Kept too while a new reading of the page is on its way.
    if (sheetsPending || parsing_) it->second.pixels = pixels;
    // Handed to the HTML page shown; a PDF or a picture takes none.
    if (auto* page = canvas_ ? canvas_->html() : nullptr) {
        page->setImage(url, pixels);
        setNeedsLayout();
    }
}

void WebView::tappedAt(ui::Point point) {
    auto* page = canvas_ ? canvas_->html() : nullptr;
    if (!page) return;
    // The point is in page coordinates, as linkAt takes it.
    auto href = page->linkAt(point);
    if (!href) return;
    std::string ref = base::trim(*href);
    // Empty links, fragments of this page ("#…") and javascript: links do nothing.
    if (ref.empty() || ref[0] == '#' || internal::lower(ref.substr(0, 11)) == "javascript:") return;
    // The document's own base is resolved against the page's base and used when it resolves.
    std::string base = resolveURL(pageBase(), page->base());
    std::string url = resolveURL(base.empty() ? pageBase() : base, ref);
    if (url.empty()) return;
    // Goes through navigate, so the delegate may veto a link.
    navigate(url, NavigationType::LinkClicked);
}

}  // namespace svc
