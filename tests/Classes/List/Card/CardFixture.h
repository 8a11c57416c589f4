#pragma once
// A fresh client for the card list tests: a bundle of its own (constants per test), the settings
// store started again, a FakeServer for the servlet, and the application delegate with a root
// navigation stack in the key window. Screens are opened as the dispatcher opens them: set up,
// pushed above a first screen, then asked for their data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/UIController/List/Card/AListController.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Window.h"
#include "testing/FakeServer.h"
#include "testing/TestApp.h"

namespace card_test {

using base::Value;
using testing::FakeServer;

inline Value json(const char* text) { return base::parseJson(text); }

inline std::shared_ptr<ui::AlertView> newestAlert() {
    auto alerts = ui::AlertView::visibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}
inline std::shared_ptr<ui::ActionSheet> newestSheet() {
    auto sheets = ui::ActionSheet::visibleSheets();
    return sheets.empty() ? nullptr : sheets.back();
}

inline std::filesystem::path makeBundle(const Value& constants) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dravik-cards-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a bundle folder");
    std::filesystem::path dir(buf.data());
    base::PropertyList::writeXmlFile(Value{{"CFBundleDisplayName", "松溪工坊"}}, (dir / "Info.plist").string());
    base::PropertyList::writeXmlFile(constants, (dir / "DravikConstant.plist").string());
    return dir;
}

class CardAppDelegate : public DravikAppDelegate {
public:
    CardAppDelegate(ui::Window& window, std::shared_ptr<ui::NavigationController> root) {
        activityLabel_ = DKActivityLabel::create();
        window.addSubview(activityLabel_);
        navController_ = std::move(root);
    }
};

// A record whose one text field "name" takes `fontSize` (the layout's 0.75-point units) on `rows`
// lines, with row buttons `buttons` (none when null).
inline Value record(const std::string& key, const std::string& name, Value buttons = nullptr,
                    double fontSize = 12, int rows = 1) {
    Value r{{"key", key},
            {"data", {{"name", {{"value", name}, {"style", {{"font_size", fontSize}, {"row", rows}}}}}}}};
    if (!buttons.is_null()) r["btn"] = std::move(buttons);
    return r;
}

// A list layout showing "name" (and the picture field "photo" when asked), configured row
// buttons `dbtn`, list buttons `btn`.
inline Value layout(int scroll2page = 0, bool picture = false) {
    Value items = Value::array();
    items.push_back({{"fld", {{"name", "name"}, {"type", "A"}, {"lbl", "名称"}}}, {"v", true}});
    if (picture) items.push_back({{"fld", {{"name", "photo"}, {"type", "S"}, {"lbl", "照片"}}}, {"v", true}});
    return Value{{"lbl", "拜访计划"},
                 {"style", "3"},
                 {"csty", {{"scroll2page", scroll2page}}},
                 {"item", items},
                 {"btn", Value::array()},
                 {"dbtn", Value::array()}};
}

class CardListTest : public ::testing::Test {
protected:
    void SetUp() override { useConstants(Value::object()); }

    void TearDown() override {
        nav_.reset();
        server_.stop();
        ui::AlertView::removeAll();
        ui::ActionSheet::removeAll();
        DKUrlProcess::sharedInstance().resetForTesting();
        DravikServerJsonDAO::resetForTesting();
        DravikServerConfigCache::resetSharedInstanceForTesting();
        net::CookieJar::shared().clear();
        app_.reset();
        DKUserDefaults::resetInstanceForTesting();
        ui::Image::clearNamedCache();
        std::error_code ec;
        if (!bundle_.empty()) std::filesystem::remove_all(bundle_, ec);
    }

    void useConstants(const Value& constants) {
        nav_.reset();
        app_.reset();
        std::error_code ec;
        if (!bundle_.empty()) std::filesystem::remove_all(bundle_, ec);
        bundle_ = makeBundle(constants);
        ui::Image::clearNamedCache();
        testing::TestApp::Options options;
        options.resources = bundle_.string();
        app_ = std::make_unique<testing::TestApp>(options);
        DKUserDefaults::resetInstanceForTesting();
        DravikServerConfigCache::resetSharedInstanceForTesting();
        DravikServerJsonDAO::resetForTesting();
        net::CookieJar::shared().clear();
        if (!server_.isRunning()) server_.start();
        DKUserDefaults::instance().setCurrent_ServerUrl(server_.baseUrl());
        DravikServerJsonDAO::create()->initServerUrl();
        nav_ = DKNavigationController::create();
        ui::Application::shared().setDelegate(std::make_shared<CardAppDelegate>(app_->window(), nav_));
        nav_->setViewControllers({DKViewController::create()}, false);
        app_->window().setRootViewController(nav_);
        app_->window().makeKeyAndVisible();
    }

    // Sets `screen` up as the dispatcher does, pushes it and waits until `shown` (by default: it
    // shows rows).
    template <class Screen>
    std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen, const Value& listLayout,
                                 std::function<bool()> shown = nullptr) {
        screen->setDataObjectName("Visit");
        screen->setLayoutName("list");
        screen->setListLayout(listLayout);
        screen->setQueryFilter(Value::array());
        screen->setPage(1);
        nav_->pushViewController(screen, false);
        robot().advance(1);
        screen->getDataFromServer();
        if (!shown) shown = [screen] { return !screen->listData().empty(); };
        waitFor(shown, "the first page");
        return screen;
    }

    void waitFor(const std::function<bool()>& done, const std::string& what) { robot().waitFor(done, what, 10); }

    std::vector<double> rowHeights(AListController& screen) {
        std::vector<double> heights;
        auto& table = *screen.tableview();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
            heights.push_back(table.rectForRowAtIndexPath(ui::IndexPath{0, r}).height());
        return heights;
    }

    testing::Robot& robot() { return app_->robot(); }
    ui::ViewControllerPtr top() const { return nav_->topViewController(); }

    std::filesystem::path bundle_;
    std::unique_ptr<testing::TestApp> app_;
    std::shared_ptr<DKNavigationController> nav_;
    FakeServer server_;
};

}  // namespace card_test
