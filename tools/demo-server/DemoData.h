#pragma once
// The demo server's sample data set: the replies it gives, chosen by what each request asks for.
//
// A DemoData reads a data folder (see data/README) and installs handlers on a FakeServer:
// - "login" checks the member, user and password of accounts.json and, for a member with a
//   picture code, asks for the code first ("nck") and then checks "acode"; a successful login
//   answers the reply file chosen by member and user (below) and opens a session (cookie
//   "DKSESSION");
// - every other command needs that session (else code "4"); "logout" ends it, "modifyPassword"
//   checks "opwd" and changes the password for as long as the server runs;
// - the records of records/ (customers, orders) are kept in memory by a RecordStore, which
//   answers their list pages, forms, saves, deletes and formulas, issues upload locations and
//   makes the report pages of their "reports" ("/tolva/AppPageServlet", else a page of
//   pages/tolva/report/);
// - the other commands answer a file chosen by request members: the key members of the command
//   (table in DemoData.cpp, e.g. "id" for "getMenuOfApp", "dto" and "layout" for
//   "getListSize") are joined with "." and <opt>/<key>.json is tried from the whole key down
//   to its first member, then <opt>.json ("{today}" in it is today's date). "getApps" and
//   "getContacts" use the session's member and user as their key members;
// - the picture code image of a member ("/tolva/tpcode?pid=.."), the member's skin package
//   ("/common/mobile/iphone/<member>/skins.zip"), the advertisement images ("/demo/ads/..") and
//   the static pages under pages/ are served by path, and "/_dravik/location" answers the place
//   the data set is about (location.json).
// A second FakeServer can stand in for the operator's proxy (installOperator): it answers the
// operator service's advertisement list and mirrors the pages and images above, which the
// client fetches through that proxy.
//
// Handlers run on the servers' threads; the sessions and changed passwords are guarded here. A
// DemoData must outlive the servers it is installed on.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"
#include "testing/FakeServer.h"
#include "tools/demo-server/DemoStore.h"

namespace demo {

class DemoData {
public:
    static constexpr const char* kSessionCookie = "DKSESSION";
    // The operator service's advertisement list, as the client addresses it through the proxy.
    static constexpr const char* kAdListPath = "/qvnl/servlet/qvnlImg";
    static constexpr int kOperatorServicePort = 8088;
    // The place the data set is about (location.json), asked for by the client in a window.
    static constexpr const char* kLocationPath = "/_dravik/location";

    // Reads accounts.json of `dataDir`; throws std::runtime_error when it is missing or broken.
    explicit DemoData(std::string dataDir);

    // Installs the commands and paths on `server`. Reply files and images are read at each
    // request, so edits show without a restart (accounts.json is read once).
    void install(testing::FakeServer& server);
    // Installs the operator's proxy stand-in on `proxy`: the requests it gets carry absolute
    // addresses; `server` is the demo server installed above, already started (its address is
    // part of the routes).
    void installOperator(testing::FakeServer& proxy, const testing::FakeServer& server);

    // The request members whose values choose a command's reply file, in order.
    static std::vector<std::string> keyMembers(const std::string& opt);
    // The candidate keys for `parts`: the whole key first, then shorter ones, each part a plain
    // file name; parts after one that is empty or not such a name are not used.
    static std::vector<std::string> candidateKeys(const std::vector<std::string>& parts);

    // The advertisement list with its image and link addresses made absolute on `baseUrl`.
    base::Value advertisements(const std::string& baseUrl) const;

    // The customers and orders of this run (records/ of the data folder).
    RecordStore& store() { return *store_; }

private:
    struct Session {
        std::string member;
        std::string user;
    };
    struct State {
        std::mutex mutex;
        std::map<std::string, Session> sessions;             // token -> account
        std::map<std::string, std::string> passwords;        // "member\nuser" -> changed password
    };

    testing::FakeServer::Reply login(const base::Value& req);
    testing::FakeServer::Reply command(const std::string& opt, const base::Value& req,
                                       const testing::FakeServer::RecordedRequest& request);
    testing::FakeServer::Reply modifyPassword(const Session& session, const base::Value& req);
    testing::FakeServer::Reply replyFile(const std::string& opt, const std::vector<std::string>& parts) const;
    // The token of a live session that the request's cookies name.
    std::optional<std::string> sessionToken(const testing::FakeServer::RecordedRequest& request) const;
    // The handlers of the plain paths (picture codes, skin packages, images, pages).
    std::map<std::string, testing::FakeServer::PathHandler> pathHandlers() const;
    std::optional<std::string> password(const std::string& member, const std::string& user) const;
    std::optional<std::string> readData(const std::string& relativePath) const;
    // Every file under pages/, as "/path" -> file path.
    std::map<std::string, std::string> pages() const;

    std::string dir_;
    base::Value accounts_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_ptr<RecordStore> store_;
};

}  // namespace demo
