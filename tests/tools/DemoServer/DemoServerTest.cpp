// The demo server's data set as the client meets it over HTTP: logins with passwords and picture
// codes, sessions, replies chosen by request members, and the images, skin package and
// advertisement list served beside the commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Tools/DKZipArchive.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Value.h"
#include "Platform/Services/Geocoder.h"
#include "tests/tools/DemoServer/DemoServerFixture.h"

namespace demo_test {

// Members, users, passwords and picture codes: what each login attempt is answered.
TEST_F(DemoServerTest, LoginChecksTheAccountAndThePictureCode) {
    struct Row {
        const char* name;
        const char* pid;
        const char* uid;
        const char* pwd;
        const char* acode;
        const char* code;
        bool asksForCode;  // "nck" in the reply
        bool hasShortcuts;  // a non-empty "sct"
        bool opensSession;
    };
    const std::vector<Row> rows = {
        {"plain user", "demo", "demo", "demo123", "", "0", false, false, true},
        {"user with shortcut menus", "demo", "boss", "boss123", "", "0", false, true, true},
        {"account of the demo screen (shared reply)", "demo_crm", "demo", "480235", "", "0", false, false, true},
        {"wrong password", "demo", "demo", "demo124", "", "1", false, false, false},
        {"unknown member", "nobody", "demo", "demo123", "", "1", false, false, false},
        {"unknown user", "demo", "nobody", "demo123", "", "1", false, false, false},
        {"picture code asked first", "songxi", "admin", "songxi888", "", "0", true, false, false},
        {"wrong picture code", "songxi", "admin", "songxi888", "1111", "2", false, false, false},
        {"right picture code", "songxi", "admin", "songxi888", "3507", "0", false, false, true},
        {"right code, wrong password", "songxi", "admin", "x", "3507", "1", false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answer a = send("login", loginReq(row.pid, row.uid, row.pwd, row.acode));
        EXPECT_EQ(a.code(), row.code);
        EXPECT_EQ(base::member(a.res(), "nck") != nullptr, row.asksForCode);
        const Value* sct = base::arrayAt(a.res(), "sct");
        EXPECT_EQ(sct && !sct->empty(), row.hasShortcuts);
        EXPECT_EQ(a.setCookie.has_value(), row.opensSession);
        if (row.opensSession) {
            const Value* app = base::arrayAt(a.res(), "app");
            ASSERT_TRUE(app);
            EXPECT_FALSE(app->empty());
            EXPECT_FALSE(base::textAt(a.res(), "ldt").empty());
        }
        if (std::string(row.code) != "0") {
            EXPECT_FALSE(base::textAt(a.envelope, "msg").empty());
        }
    }
    // Wrong password and unknown account read the same, so the reply does not tell which exists.
    EXPECT_EQ(send("login", loginReq("demo", "demo", "x")).envelope, send("login", loginReq("nobody", "x", "x")).envelope);
}

// Each command's reply file is chosen by its request members, from the whole key down to the
// first member, then the command's own fallback.
TEST_F(DemoServerTest, RepliesAreChosenByRequestMembers) {
    const std::string cookie = loginAs("demo", "demo", "demo123");
    auto labels = [](const Value& items) {
        std::vector<std::string> out;
        if (items.is_array())
            for (const auto& item : items) out.push_back(base::textAt(item, "label"));
        return out;
    };
    using Labels = std::vector<std::string>;

    EXPECT_EQ(labels(send("getMenuOfApp", Value{{"id", "crm"}}, cookie).res()),
              (Labels{"客户", "订单", "拜访计划", "---", "统计报表"}));
    EXPECT_EQ(labels(send("getMenuOfApp", Value{{"id", "office"}}, cookie).res()),
              (Labels{"待办事项", "工作日志", "公告", "---", "部门通讯录"}));
    EXPECT_EQ(labels(send("getSubMenu", Value{{"id", "reports"}}, cookie).res()),
              (Labels{"月度销售", "---", "城市分布", "销售报表", "历史报表", "组织机构"}));
    EXPECT_EQ(labels(send("getApps", Value::object(), cookie).res()),
              (Labels{"客户管理", "移动办公", "---", "使用帮助"}));

    // Without a reply file of its own, a list's size is the command's fallback.
    Answer size = send("getListSize", Value{{"dto", "Nothing"}, {"layout", "list"}, {"ft", Value::array()}}, cookie);
    EXPECT_EQ(size.code(), "0");
    EXPECT_EQ(base::intValue(size.res()), 0);

    Answer form = send("getFormData", Value{{"dto", "Customer"}, {"layout", "edit"}, {"key", "C003"}, {"e", "1"}}, cookie);
    EXPECT_EQ(base::textAt(form.res(), "key"), "C003");
    Answer contacts = send("downloadContact", Value{{"id", "staff"}, {"p", "-1"}}, cookie);
    ASSERT_TRUE(base::arrayAt(contacts.res(), "rl"));
    EXPECT_EQ(base::arrayAt(contacts.res(), "rl")->size(), 3u);

    // A value that is no plain file name never reaches outside the command's folder.
    for (const char* id : {"../accounts", "../login/demo.demo", "/etc/passwd", ".."}) {
        SCOPED_TRACE(id);
        Answer a = send("getMenuOfApp", Value{{"id", id}}, cookie);
        EXPECT_EQ(a.code(), "99");
        EXPECT_TRUE(a.res().is_null());
    }
    EXPECT_EQ(send("getMenuOfApp", Value{{"id", "missing"}}, cookie).code(), "99");
    // Nor does a command name: only the servlet's commands are answered.
    Answer unknown = send("accounts", Value::object(), cookie);
    EXPECT_EQ(unknown.code(), "99");
    EXPECT_TRUE(unknown.res().is_null());
}

// Without the login's session every command asks for a new login; logout ends the session.
TEST_F(DemoServerTest, CommandsNeedTheSessionOfALogin) {
    const Value crm{{"id", "crm"}};
    EXPECT_EQ(send("getMenuOfApp", crm).code(), "4");
    EXPECT_EQ(send("getMenuOfApp", crm, "DKSESSION=made-up").code(), "4");

    const std::string cookie = loginAs("demo", "demo", "demo123");
    EXPECT_EQ(send("getMenuOfApp", crm, "other=1; " + cookie).code(), "0");
    EXPECT_EQ(send("logout", Value::object(), cookie).code(), "0");
    EXPECT_EQ(send("getMenuOfApp", crm, cookie).code(), "4");
}

TEST_F(DemoServerTest, ChangedPasswordHoldsForLaterLogins) {
    const std::string cookie = loginAs("demo", "demo", "demo123");
    EXPECT_EQ(send("modifyPassword", Value{{"opwd", "wrong"}, {"pwd", "n3w"}}, cookie).code(), "1");
    EXPECT_EQ(send("modifyPassword", Value{{"opwd", "demo123"}, {"pwd", ""}}, cookie).code(), "1");
    EXPECT_EQ(send("modifyPassword", Value{{"opwd", "demo123"}, {"pwd", "n3w"}}, cookie).code(), "0");
    EXPECT_EQ(send("login", loginReq("demo", "demo", "demo123")).code(), "1");
    EXPECT_EQ(send("login", loginReq("demo", "demo", "n3w")).code(), "0");
}

// The picture code image per member, and the skin package in a form the client can unpack.
TEST_F(DemoServerTest, ServesPictureCodesAndTheSkinPackage) {
    auto image = get(server_.baseUrl() + "/tolva/tpcode?pid=songxi");
    EXPECT_EQ(image.response.status, 200);
    EXPECT_TRUE(isPng(image.body));
    for (const char* pid : {"demo", "..%2Faccounts.json", ""}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(get(server_.baseUrl() + "/tolva/tpcode?pid=" + pid).response.status, 404);
    }

    auto package = get(server_.baseUrl() + "/common/mobile/iphone/demo/skins.zip");
    ASSERT_EQ(package.response.status, 200);
    EXPECT_EQ(get(server_.baseUrl() + "/common/mobile/iphone/nobody/skins.zip").response.status, 404);
    const auto dir = std::filesystem::temp_directory_path() / ("demo-skins-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string archive = (dir / "skins.zip").string();
    ASSERT_TRUE(base::Files::writeFileAtomically(archive, package.body));
    std::string error;
    ASSERT_TRUE(DKZipArchive::unzipFile(archive, (dir / "skins").string(), &error)) << error;
    for (int skin = 1; skin <= 3; ++skin) {
        for (const char* name : {"login_bg", "title", "logo", "btn_login", "btn_config", "menu_bg", "content_bg"}) {
            const auto file = dir / "skins" / ("app_" + std::string(name) + "_no" + std::to_string(skin) + ".png");
            auto bytes = base::Files::readFile(file.string());
            EXPECT_TRUE(bytes && isPng(*bytes)) << file;
        }
    }
    std::filesystem::remove_all(dir);
}

// Through the operator's proxy stand-in: the advertisement list of the operator service, with
// image addresses that load (directly and through the proxy).
TEST_F(DemoServerTest, OperatorProxyServesTheAdvertisements) {
    FakeServer proxy;
    data_.installOperator(proxy, server_);
    proxy.start();
    const std::string via = "127.0.0.1:" + std::to_string(proxy.port());

    auto list = get("http://127.0.0.1:8088/qvnl/servlet/qvnlImg?method=getImg", via);
    ASSERT_EQ(list.response.status, 200);
    Value ads = base::parseJson(list.body);
    const Value* img = base::arrayAt(ads, "img");
    ASSERT_TRUE(img);
    ASSERT_EQ(img->size(), 3u);
    for (const auto& entry : *img) {
        const std::string address = base::textAt(entry, "img");
        SCOPED_TRACE(address);
        EXPECT_EQ(address.rfind(server_.baseUrl() + "/demo/ads/", 0), 0u);
        EXPECT_TRUE(isPng(get(address).body));
        EXPECT_TRUE(isPng(get(address, via).body));
        EXPECT_EQ(base::textAt(entry, "url").rfind(server_.baseUrl() + "/", 0), 0u);
    }
    auto page = get(server_.baseUrl() + "/iphone/help/chapter03.html", via);
    EXPECT_EQ(page.response.status, 200);
    EXPECT_NE(page.body.find("<title>"), std::string::npos);
}

// The first order's attachment list: its files download as they are, the text in GBK; a preview
// is a rendered page with "Content-Page", the paged document's pages one by one; names that are
// no plain file name and pages beyond the count find nothing.
TEST_F(DemoServerTest, OrderAttachmentsDownloadAndPreviewPageByPage) {
    const std::string cookie = loginAs("demo", "demo", "demo123");
    Answer order = send("getFormData", Value{{"dto", "SalesOrder"}, {"key", "SO0001"}, {"layout", "edit"}, {"e", "1"}}, cookie);
    const Value* files = base::arrayAt(order.res()["data"]["files"], "fi");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 5u);
    for (const Value& file : *files) {
        SCOPED_TRACE(base::textAt(file, "fname"));
        auto download = transfer("action=download;location=" + base::textAt(file, "lcn") + ";fileName=" +
                                     base::textAt(file, "fname") + ";dataFrom=order-files;page=1",
                                 "", cookie);
        EXPECT_EQ(download.response.status, 200);
        EXPECT_FALSE(download.body.empty());
    }
    auto text = transfer("action=download;location=delivery-note.txt;fileName=发货说明.txt;dataFrom=order-files", "", cookie);
    EXPECT_NE(text.body.find("\xB7\xA2\xBB\xF5"), std::string::npos) << "发货 in GBK";

    struct Case {
        const char* fileName;
        const char* page;
        int status;
        const char* contentPage;
    };
    const Case cases[] = {
        {"产品手册.doc", "1", 200, "1/4"},
        {"产品手册.doc", "4", 200, "4/4"},
        {"产品手册.doc", "5", 404, nullptr},
        {"产品手册.doc", "0", 404, nullptr},
        {"说明/包装要求.txt", "1", 200, "1/1"},
        {"..", "1", 404, nullptr},
        {"无此文件.doc", "1", 404, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " page " + c.page);
        auto page = transfer(std::string("action=preview;location=catalogue.doc;fileName=") + c.fileName +
                                 ";dataFrom=order-files;page=" + c.page,
                             "", cookie);
        EXPECT_EQ(page.response.status, c.status);
        if (c.contentPage) {
            EXPECT_EQ(page.response.header("Content-Page"), std::optional<std::string>(c.contentPage));
            EXPECT_TRUE(isPng(page.body));
        }
    }
    Answer entries = send("getFileList", Value{{"at", "download"}, {"df", "order-files"},
                                               {"fp", {{"fname", "样品资料.zip"}, {"lcn", "samples.zip"}}}}, cookie);
    ASSERT_EQ(entries.code(), "0");
    EXPECT_EQ(entries.res().size(), 3u);
}

// The place the data set is about, which the client in a window gives its location stand-in.
TEST_F(DemoServerTest, TellsThePlaceItsDataSetIsAbout) {
    net::Result r = get(server_.baseUrl() + demo::DemoData::kLocationPath);
    ASSERT_EQ(r.response.status, 200);
    EXPECT_TRUE(svc::Geocoder::useStandInPlace(base::parseJson(r.body)));
    ASSERT_TRUE(svc::LocationManager::currentLocation());
    EXPECT_EQ(svc::LocationManager::currentLocation()->coordinate, (svc::Coordinate{27.7564, 118.0355}));
    svc::LocationManager::resetSource();
    svc::Geocoder::resetScript();
}

}  // namespace demo_test
