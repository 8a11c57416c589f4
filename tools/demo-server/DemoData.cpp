/*
 * Answers a client's servlet commands and page requests from a demo data folder through a
 * FakeServer. Login checks accounts.json (or a password changed since), asks for the member's
 * picture code when it has one, and stores a random session token in state_. Every later command
 * looks that token up from the Cookie header. A command is answered by a rule, by the RecordStore
 * when it serves the command, or by the reply file whose name is built from chosen request
 * members, longest name first. install registers the commands, the path routes, the downloads and
 * the previews. installOperator routes the same paths and an advertisement list on a proxy.
 */
#include "tools/demo-server/DemoData.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "Platform/Base/Files.h"
#include "Platform/Services/HtmlText.h"

namespace demo {

namespace {

using Reply = testing::FakeServer::Reply;
using RecordedRequest = testing::FakeServer::RecordedRequest;

constexpr const char* kJson = "application/json;charset=UTF-8";

// The commands of the servlet and the request members that choose their reply files. "login",
// "logout" and "modifyPassword" are answered by rules, "getApps" and "getContacts" by the
// session's account.
const std::map<std::string, std::vector<std::string>>& commandKeys() {
    // The members are read in this order, and the first one that is missing, null, an object or an
    // array ends the key (see command).
    static const std::map<std::string, std::vector<std::string>> keys = {
        {"getApps", {}},
        {"getMenuOfApp", {"id"}},
        {"getSubMenu", {"id"}},
        {"getMenuConfig", {"id"}},
        {"getListSize", {"dto", "layout"}},
        {"getListConfig", {"dto", "layout"}},
        {"getListData", {"dto", "layout", "p"}},
        {"getFormConfig", {"dto", "layout", "e"}},
        {"getFormData", {"dto", "key"}},
        {"saveFormData", {"dto"}},
        {"deleteData", {"dto"}},
        {"doServiceByRecord", {"dto", "sid"}},
        {"calc", {"dto", "sid"}},
        {"getTree", {"id"}},
        {"getNode", {"id", "nid"}},
        {"getReportConfig", {"name"}},
        {"downLoad", {"df"}},
        {"upload", {}},
        {"getUploadFileName", {}},
        {"getCustomForm", {"layout", "key"}},
        {"getCustomList", {"layout", "p"}},
        {"getContacts", {}},
        {"downloadContact", {"id"}},
        {"uploadContact", {"id"}},
        {"getFileList", {"df"}},
    };
    return keys;
}

// These commands choose their reply files by the session's member and user rather than by request
// members.
bool perAccount(const std::string& opt) { return opt == "getApps" || opt == "getContacts"; }

// 32 hex digits, each drawn from random_device; 16 divides the generator's range, so each digit is
// equally likely.
std::string randomToken() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i) token += kHex[device() % 16];
    return token;
}

std::string contentTypeFor(const std::string& path) {
    const std::string ext = base::Files::pathExtension(path);
    if (ext == "html" || ext == "htm") return "text/html;charset=UTF-8";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "json") return kJson;
    if (ext == "zip") return "application/zip";
    if (ext == "css") return "text/css;charset=UTF-8";
    // Any extension not listed here, or none, is served as plain text.
    return "text/plain;charset=UTF-8";
}

// An address on the demo server for a relative one ("ad1.png" under /demo/ads/, "/x" as is);
// absolute addresses stay.
std::string absolute(const std::string& address, const std::string& baseUrl, const std::string& folder) {
    // rfind at 0 tests for the prefix. "ad1.png" under "/demo/ads/" becomes baseUrl +
    // "/demo/ads/ad1.png", and "/x" becomes baseUrl + "/x".
    if (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0) return address;
    if (!address.empty() && address.front() == '/') return baseUrl + address;
    return baseUrl + folder + address;
}

Reply notFound() { return Reply::withStatus(404, "not found"); }

// A number of the records ("12345.60") with its thousands marked ("12,345.60"); other texts as
// they are.
std::string grouped(const std::string& number) {
    const auto point = number.find('.');
    const std::string whole = number.substr(0, point);
    // Only an all-digit whole part is grouped; "-5", "abc" and ".5" come back unchanged.
    if (whole.empty() || !std::all_of(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return number;
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. For
        // "12345", size 5, that is only i = 2, giving "12,345", and ".60" is then appended.
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return point == std::string::npos ? out : out + number.substr(point);
}

// The page of a report: its title, the conditions it applied (its scope when none) and a table
// of its rows, numbered, with the totals below.
std::string reportPage(const StoreReport& report) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"UTF-8\">\n<title>" + svc::html::escape(report.title) +
        "</title>\n<style>\n"
        "body { margin: 8px; color: #222222; font-size: 13px; }\n"
        "h1 { font-size: 18px; margin: 4px 0; color: #1f5f99; }\n"
        ".cond { color: #666666; margin: 0 0 8px 0; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "th { background: #1f5f99; color: #ffffff; font-weight: bold; }\n"
        "td, th { border: 1px solid #b8c7d9; padding: 3px 4px; white-space: nowrap; }\n"
        "tr.odd td { background: #f2f6fb; }\n"
        "td.n { text-align: right; }\n"
        "tr.sum td { background: #fff3cd; font-weight: bold; }\n"
        "</style>\n</head>\n<body>\n<h1>" + svc::html::escape(report.title) + "</h1>\n";
    std::string scope;
    // Conditions are joined with a full-width comma. The scope is shown only when there are no
    // conditions.
    for (const auto& condition : report.conditions) scope += (scope.empty() ? "" : "，") + condition;
    if (scope.empty()) scope = report.scope;
    page += "<p class=\"cond\">统计范围：" + svc::html::escape(scope);
    if (!report.note.empty()) page += " · " + svc::html::escape(report.note);
    page += "</p>\n<table>\n<tr><th>序号</th>";
    for (const auto& column : report.columns) page += "<th>" + svc::html::escape(column.label) + "</th>";
    page += "</tr>\n";
    for (std::size_t r = 0; r < report.rows.size(); ++r) {
        // r % 2 shades the second, fourth and later even-numbered rows.
        page += r % 2 ? "<tr class=\"odd\">" : "<tr>";
        page += "<td class=\"n\">" + std::to_string(r + 1) + "</td>";
        // Bounded by both the columns and the row, so a short row gets fewer cells and extra
        // values are dropped.
        for (std::size_t c = 0; c < report.columns.size() && c < report.rows[r].size(); ++c) {
            const std::string& value = report.rows[r][c];
            page += report.columns[c].number ? "<td class=\"n\">" + svc::html::escape(grouped(value)) : "<td>" + svc::html::escape(value);
            page += "</td>";
        }
        page += "</tr>\n";
    }
    // The message spans the number column and every report column. The totals row appears only
    // when there are rows and at least one column has a sum.
    if (report.rows.empty()) {
        page += "<tr><td colspan=\"" + std::to_string(report.columns.size() + 1) + "\">没有符合条件的记录</td></tr>\n";
    } else if (std::any_of(report.columns.begin(), report.columns.end(), [](const auto& c) { return !c.sum.empty(); })) {
        page += "<tr class=\"sum\"><td>合计</td>";
        for (const auto& column : report.columns)
            page += column.sum.empty() ? "<td></td>" : "<td class=\"n\">" + svc::html::escape(grouped(column.sum)) + "</td>";
        page += "</tr>\n";
    }
    return page + "</table>\n</body>\n</html>\n";
}

}  // namespace

// Throws when accounts.json is missing, does not parse, or has no "members" object, so a server is
// never built on an unusable folder.
DemoData::DemoData(std::string dataDir)
    : dir_(std::move(dataDir)), store_(std::make_shared<RecordStore>(dir_)) {
    auto text = readData("accounts.json");
    if (!text) throw std::runtime_error("no accounts.json in " + dir_);
    accounts_ = base::parseJson(*text);
    if (base::isDiscarded(accounts_) || !base::dictAt(accounts_, "members"))
        throw std::runtime_error(dir_ + "/accounts.json is not a member list");
}

std::vector<std::string> DemoData::keyMembers(const std::string& opt) {
    auto it = commandKeys().find(opt);
    // An unknown command gets no key members, so only its <opt>.json can answer it.
    return it == commandKeys().end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> DemoData::candidateKeys(const std::vector<std::string>& parts) {
    std::vector<std::string> usable;
    for (const auto& part : parts) {
        // Parts are used up to the first empty one or the first that is not a plain file name;
        // later parts are ignored.
        if (part.empty() || !base::Files::isPlainFileName(part)) break;
        usable.push_back(part);
    }
    std::vector<std::string> keys;
    // Keys run from longest to shortest: parts {"d","l","2"} give "d.l.2", "d.l" and "d".
    for (std::size_t n = usable.size(); n > 0; --n) {
        std::string key = usable[0];
        for (std::size_t i = 1; i < n; ++i) key += "." + usable[i];
        if (base::Files::isPlainFileName(key + ".json")) keys.push_back(key);
    }
    return keys;
}

std::optional<std::string> DemoData::readData(const std::string& relativePath) const {
    return base::Files::readFile(dir_ + "/" + relativePath);
}

// A password changed in this run, held in state_, takes precedence over accounts.json. Both tables
// are keyed by member and user joined with a newline.
std::optional<std::string> DemoData::password(const std::string& member, const std::string& user) const {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto it = state_->passwords.find(member + "\n" + user);
        if (it != state_->passwords.end()) return it->second;
    }
    const base::Value* members = base::dictAt(accounts_, "members");
    const base::Value* entry = members ? base::dictAt(*members, member) : nullptr;
    const base::Value* users = entry ? base::dictAt(*entry, "users") : nullptr;
    const base::Value* account = users ? base::dictAt(*users, user) : nullptr;
    if (!account) return std::nullopt;
    return base::textAt(*account, "pwd");
}

std::optional<std::string> DemoData::sessionToken(const RecordedRequest& request) const {
    const std::string name = std::string(kSessionCookie) + "=";
    for (const auto& [field, value] : request.headers) {
        // Only a header named exactly "Cookie", in any letter case, is read.
        if (field.size() != 6 || strncasecmp(field.c_str(), "Cookie", 6) != 0) continue;
        std::stringstream pairs(value);
        std::string pair;
        while (std::getline(pairs, pair, ';')) {
            const auto start = pair.find_first_not_of(' ');
            // Leading spaces are skipped, so "a=1; S=tok" finds the session cookie in its second
            // pair.
            if (start == std::string::npos || pair.compare(start, name.size(), name) != 0) continue;
            std::string token = pair.substr(start + name.size());
            std::lock_guard<std::mutex> lock(state_->mutex);
            // Only a token with a live session is returned; a stale cookie is passed over for a
            // later pair.
            if (state_->sessions.count(token)) return token;
        }
    }
    return std::nullopt;
}

Reply DemoData::login(const base::Value& req) {
    const std::string member = base::textAt(req, "pid");
    const std::string user = base::textAt(req, "uid");
    const auto known = password(member, user);
    // One message for an unknown account and a wrong password: the reply tells nobody which
    // member and user ids exist.
    if (!known || *known != base::textAt(req, "pwd")) return Reply::error("1", "会员、用户名或密码错误");

    const base::Value* members = base::dictAt(accounts_, "members");
    // The member exists here, because password found its account.
    const std::string code = base::textAt(*base::dictAt(*members, member), "acode");
    if (!code.empty()) {
        const std::string given = base::textAt(req, "acode");
        // An account whose member has a code gets a success with "nck" set and no session until a
        // code is sent. A wrong code is error "2".
        if (given.empty()) return Reply::success(base::Value{{"nck", "1"}});
        if (given != code) return Reply::error("2", "验证码错误");
    }

    // The reply file is looked up as login/<member>.<user>.json, then login/<member>.json, then
    // login.json.
    Reply reply = replyFile("login", {member, user});
    // Only a reply with code "0" opens a session and sets the cookie.
    if (base::textAt(base::parseJson(reply.body), "code") != "0") return reply;
    const std::string token = randomToken();
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->sessions[token] = Session{member, user};
    }
    reply.header("Set-Cookie", std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly");
    return reply;
}

Reply DemoData::modifyPassword(const Session& account, const base::Value& req) {
    const auto current = password(account.member, account.user);
    // The old password is checked against the current one, which may have been changed earlier in
    // this run.
    if (!current || *current != base::textAt(req, "opwd")) return Reply::error("1", "原密码不正确");
    const std::string next = base::textAt(req, "pwd");
    if (next.empty()) return Reply::error("1", "新密码不能为空");
    std::lock_guard<std::mutex> lock(state_->mutex);
    // The new password lives only in state_; accounts.json is left as it is.
    state_->passwords[account.member + "\n" + account.user] = next;
    return Reply::envelope("0", "密码修改成功");
}

Reply DemoData::replyFile(const std::string& opt, const std::vector<std::string>& parts) const {
    for (const auto& key : candidateKeys(parts))
        if (auto text = readData(opt + "/" + key + ".json")) return Reply::text(withToday(*text), kJson);
    if (auto text = readData(opt + ".json")) return Reply::text(withToday(*text), kJson);
    std::string asked;
    for (const auto& part : parts) asked += " " + part;
    // When no file answers, the reply is error "99", naming the command and the parts asked for.
    return Reply::error("99", "演示数据中没有此项答复: " + opt + asked);
}

Reply DemoData::command(const std::string& opt, const base::Value& req, const RecordedRequest& request) {
    // login is the only command answered without a session.
    if (opt == "login") return login(req);
    const auto token = sessionToken(request);
    Session account;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto it = token ? state_->sessions.find(*token) : state_->sessions.end();
        // A missing or unknown token is error "4", asking to log in again.
        if (it == state_->sessions.end()) return Reply::error("4", "登录已失效，请重新登录");
        account = it->second;
        if (opt == "logout") {
            // The session is erased under the same lock it was found under.
            state_->sessions.erase(it);
            return Reply::success(nullptr);
        }
    }
    if (opt == "modifyPassword") return modifyPassword(account, req);
    // The record store answers before any reply file, so its commands never reach the files.
    if (store_->serves(opt, req)) {
        StoreReply answer = store_->answer(opt, req);
        return Reply::envelope(answer.code, answer.msg, answer.res);
    }
    std::vector<std::string> parts;
    if (perAccount(opt)) {
        parts = {account.member, account.user};
    } else {
        for (const auto& member : keyMembers(opt)) {
            const base::Value* value = base::member(req, member);
            // The key ends at the first member that is absent or not a plain value, as
            // candidateKeys ends at the first unusable part.
            if (!value || value->is_null() || value->is_object() || value->is_array()) break;
            parts.push_back(base::description(*value));
        }
    }
    return replyFile(opt, parts);
}

// Maps "/<path under pages>" to the file on disk. The map is empty when there is no pages folder,
// and it stops at the first filesystem error.
std::map<std::string, std::string> DemoData::pages() const {
    std::map<std::string, std::string> found;
    const std::filesystem::path root = std::filesystem::path(dir_) / "pages";
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return found;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        found["/" + std::filesystem::relative(it->path(), root, ec).generic_string()] = it->path().string();
    }
    return found;
}

// Always returns an object with an "img" array, which is empty when ads/ads.json is missing, does
// not parse, or has no "img" array.
base::Value DemoData::advertisements(const std::string& baseUrl) const {
    base::Value list = base::Value::object();
    list["img"] = base::Value::array();
    auto text = readData("ads/ads.json");
    base::Value read = text ? base::parseJson(*text) : base::Value();
    const base::Value* entries = base::isDiscarded(read) ? nullptr : base::arrayAt(read, "img");
    if (!entries) return list;
    for (const auto& entry : *entries) {
        // Entries that are not objects are skipped; the fields of the others are kept, with their
        // addresses made absolute.
        if (!entry.is_object()) continue;
        base::Value made = entry;
        if (auto image = base::stringAt(entry, "img")) made["img"] = absolute(*image, baseUrl, "/demo/ads/");
        if (auto link = base::stringAt(entry, "url")) made["url"] = absolute(*link, baseUrl, "/");
        list["img"].push_back(std::move(made));
    }
    return list;
}

void DemoData::install(testing::FakeServer& server) {
    for (const auto& [opt, members] : commandKeys()) {
        (void)members;
        // opt is copied into each handler, so every command reaches command() with its own name.
        server.on(opt, [this, opt = opt](const base::Value& req, const RecordedRequest& request) {
            return command(opt, req, request);
        });
    }
    // These three are not in commandKeys, so they are registered here.
    for (const char* opt : {"login", "logout", "modifyPassword"}) {
        server.on(opt, [this, opt = std::string(opt)](const base::Value& req, const RecordedRequest& request) {
            return command(opt, req, request);
        });
    }
    // No fixture folder: an unknown command gets the server's "unknown command" reply and never
    // a file of the data folder (accounts.json among them).

    for (const auto& [path, handler] : pathHandlers()) server.route(path, handler);
    // Where the data set is: the client in a window takes it for its location stand-in.
    server.route(kLocationPath, [this](const RecordedRequest&) {
        auto place = readData("location.json");
        return place ? Reply::text(*place, kJson) : notFound();
    });

    // Files for downloads: files/<name> answers the location <name>.
    std::error_code ec;
    // A missing files folder only sets ec and ends the loop without throwing.
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/files", ec)) {
        const std::string name = entry.path().filename().string();
        // Only regular files with plain names are offered, under their own names.
        if (!entry.is_regular_file() || !base::Files::isPlainFileName(name)) continue;
        if (auto bytes = readData("files/" + name)) server.addFile(name, std::move(*bytes));
    }
    // A preview is a page the server renders of a file: previews/<name>/<page>.png, by the last
    // component of the file's name (an archive's entries have folders), with "Content-Page".
    server.onFileAction("preview", [dir = dir_](const RecordedRequest& request) {
        auto field = [&](const char* key) {
            auto it = request.fileAction.find(key);
            return it == request.fileAction.end() ? std::string() : it->second;
        };
        const std::string fileName = field("fileName");
        // Takes the last component after '/' or '\': "docs/a/c.docx" gives "c.docx".
        const auto slash = fileName.find_last_of("/\\");
        const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
        if (!base::Files::isPlainFileName(name)) return testing::FakeServer::Reply::withStatus(404, "no such file");
        const std::string folder = dir + "/previews/" + name;
        // Counts consecutive pages from 1.png up; a gap ends the count.
        int count = 0;
        while (base::Files::exists(folder + "/" + std::to_string(count + 1) + ".png")) ++count;
        const std::string pageText = field("page");
        // A missing page means the first. A text atoi cannot read gives 0 and so a 404.
        const int page = pageText.empty() ? 1 : std::atoi(pageText.c_str());
        if (count == 0 || page < 1 || page > count) return testing::FakeServer::Reply::withStatus(404, "no such page");
        auto bytes = base::Files::readFile(folder + "/" + std::to_string(page) + ".png");
        if (!bytes) return testing::FakeServer::Reply::withStatus(404, "no such page");
        testing::FakeServer::Reply reply;
        reply.body = std::move(*bytes);
        reply.contentType = "image/png";
        // Page and page count, as "2/5".
        reply.header("Content-Page", std::to_string(page) + "/" + std::to_string(count));
        return reply;
    });
}

std::map<std::string, testing::FakeServer::PathHandler> DemoData::pathHandlers() const {
    std::map<std::string, testing::FakeServer::PathHandler> handlers;

    // The picture code of a member: captcha/<member>.png.
    handlers["/tolva/tpcode"] = [this](const RecordedRequest& request) {
        const auto items = request.queryItems();
        auto pid = items.find("pid");
        // The member id must be a plain file name before it becomes part of a data path.
        if (pid == items.end() || !base::Files::isPlainFileName(pid->second)) return notFound();
        auto image = readData("captcha/" + pid->second + ".png");
        return image ? Reply::text(*image, "image/png") : notFound();
    };

    // The skin package of each member: skins/<member>/skins.zip, else the shared skins/skins.zip.
    if (const base::Value* members = base::dictAt(accounts_, "members")) {
        for (const auto& [member, entry] : members->items()) {
            (void)entry;
            if (!base::Files::isPlainFileName(member)) continue;
            handlers["/common/mobile/iphone/" + member + "/skins.zip"] = [this, member = member](const RecordedRequest&) {
                auto package = readData("skins/" + member + "/skins.zip");
                if (!package) package = readData("skins/skins.zip");
                return package ? Reply::text(*package, "application/zip") : notFound();
            };
        }
    }

    // Advertisement images: ads/<name>.
    if (auto names = base::Files::listDirectory(dir_ + "/ads")) {
        for (const auto& name : *names) {
            // ads.json is the list itself, not an image.
            if (base::Files::pathExtension(name) == "json") continue;
            handlers["/demo/ads/" + name] = [this, name = name](const RecordedRequest&) {
                auto image = readData("ads/" + name);
                return image ? Reply::text(*image, contentTypeFor(name)) : notFound();
            };
        }
    }

    // Report pages: "/tolva/AppPageServlet?__action=forward_report&__report_def_id=<id>" serves
    // the report <id> of the records, its other parameters the conditions, else the page
    // pages/tolva/report/<id>.html.
    handlers["/tolva/AppPageServlet"] = [this](const RecordedRequest& request) {
        const auto items = request.queryItems();
        auto action = items.find("__action");
        auto id = items.find("__report_def_id");
        if (action == items.end() || action->second != "forward_report" || id == items.end()) return notFound();
        if (auto report = store_->report(id->second, items)) return Reply::text(reportPage(*report), "text/html;charset=UTF-8");
        if (!base::Files::isPlainFileName(id->second)) return notFound();
        auto page = readData("pages/tolva/report/" + id->second + ".html");
        return page ? Reply::text(*page, "text/html;charset=UTF-8") : notFound();
    };

    // Added last: a file under pages with the same path replaces any route set above.
    for (const auto& [path, file] : pages()) {
        handlers[path] = [file = file](const RecordedRequest&) {
            auto body = base::Files::readFile(file);
            return body ? Reply::text(*body, contentTypeFor(file)) : notFound();
        };
    }
    return handlers;
}

void DemoData::installOperator(testing::FakeServer& proxy, const testing::FakeServer& server) {
    // A forward proxy receives absolute addresses on its request line; the server reads them as
    // paths, so every address the client may fetch through the proxy is routed by its whole text.
    const testing::FakeServer* demo = &server;
    // The port and path are appended to each host's address to give the whole address the proxy
    // receives.
    const std::string service = ":" + std::to_string(kOperatorServicePort) + kAdListPath;
    for (const char* host : {"http://127.0.0.1", "http://localhost"}) {
        proxy.route(host + service, [this, demo](const RecordedRequest&) {
            // The list is built on each request, with addresses on the demo server.
            return Reply::text(base::toJson(advertisements(demo->baseUrl())), kJson);
        });
    }

    // What the client fetches from the demo server through the proxy (web screens, the picture
    // code, advertisement images) is answered as the demo server answers it.
    for (const auto& [path, handler] : pathHandlers()) proxy.route(demo->baseUrl() + path, handler);
}

}  // namespace demo
