#pragma once
// A client for the list screen tests (testing::ClientScreenTest: the servlet pointed at a
// FakeServer, the application delegate with its activity label, a root stack in the key window)
// over a bundle of the repository's constants and images, a server that serves one list layout
// with its pages, and the list opened through the dispatcher, as a menu item does.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKImageObject.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/Grid/ListController.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Window.h"
#include "testing/BuildPaths.h"
#include "testing/ClientScreenTest.h"
#include "testing/FakeServer.h"

namespace list_test {

using base::Value;
using testing::FakeServer;


// A layout item of a text field.
inline Value item(const std::string& name, const std::string& label, const std::string& type = "A", int length = 6) {
    return Value{{"v", true}, {"fld", {{"name", name}, {"type", type}, {"lbl", label}, {"lng", length}}}};
}

// A record whose fields show the given texts.
inline Value record(const std::string& key, const std::vector<std::pair<std::string, std::string>>& fields,
                    Value buttons = Value::array()) {
    Value data = Value::object();
    for (const auto& [name, text] : fields) data[name] = Value{{"value", text}, {"lbl", text}};
    return Value{{"key", key}, {"data", data}, {"btn", buttons}};
}

// The customers' layout: a name and an amount column.
inline Value customerLayout(Value csty = Value::object()) {
    return Value{{"lbl", "客户"}, {"csty", csty}, {"item", {item("name", "名称"), item("amount", "金额", "E", 8)}}};
}

class ListTest : public testing::ClientScreenTest {
protected:
    void SetUp() override { useConstants(Value::object()); }

    void TearDown() override {
        // Requests still on their way (a refresh after a service) end here, not in the next test.
        if (client_) robot().waitUntil([] { return false; }, 0.3);
        ui::ActionSheet::removeAll();
        ClientScreenTest::TearDown();
    }

    // Starts the client again over the repository's bundle, its constants changed by `changes`.
    void useConstants(const Value& changes) { startClient(testing::repositoryLookOptions(changes)); }

    // Serves `layout` for "getListConfig" and `pages` pages of `rowsPerPage` records for
    // "getListData": record i of page p has the key "p<p>-<i>" and shows "名<p>-<i>" and the
    // amount "<p>.<i>"; every record carries `rowButtons`. The reply's "btn" is `listButtons`.
    void serveList(Value layout, int pages, int rowsPerPage, Value rowButtons = Value::array(),
                   Value listButtons = Value::array()) {
        server_.reply("getListConfig", FakeServer::Reply::success(layout));
        server_.on("getListData", [pages, rowsPerPage, rowButtons, listButtons](const Value& req,
                                                                               const FakeServer::RecordedRequest&) {
            const int p = base::intValue(req.value("p", Value("1")));
            Value rl = Value::array();
            for (int i = 0; i < rowsPerPage && p >= 1 && p <= pages; ++i) {
                const std::string id = std::to_string(p) + "-" + std::to_string(i);
                rl.push_back(record("p" + id, {{"name", "名" + id}, {"amount", std::to_string(p) + "." + std::to_string(i)}},
                                    rowButtons));
            }
            return FakeServer::Reply::success(Value{{"rl", rl}, {"tp", pages}, {"btn", listButtons}});
        });
    }

    // Opens the list as a menu item's "forward_list" does, on `stack` (the root stack when none), and
    // waits for its first page.
    std::shared_ptr<ListController> openList(std::shared_ptr<ui::NavigationController> stack = nullptr) {
        if (!stack) stack = nav_;
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            Value{{"actionType", "forward_list"}, {"dto", "Customer"}, {"lytn", "customerList"}}, nullptr,
            std::nullopt, stack);
        std::shared_ptr<ListController> list;
        robot().waitFor(
            [&] {
                list = std::dynamic_pointer_cast<ListController>(stack->topViewController());
                return list && list->state()->loadedPage() > 0;
            },
            "the list's first page");
        robot().advance(1);
        return list;
    }

    // Waits for the `count`-th "getListData" and its reply.
    void waitForPage(const std::shared_ptr<ListController>& list, std::size_t count) {
        robot().waitForRequests(server_, "getListData", count);
        robot().waitFor([&] { return !list->state()->isLoading(); }, "the page's reply");
        robot().advance(1);
    }

    Value lastListRequest() const { return server_.requestsFor("getListData").back().req; }
    std::size_t listRequests() const { return server_.requestsFor("getListData").size(); }

};

}  // namespace list_test
