#pragma once
// A fresh client for the card list tests (testing::ClientScreenTest: the servlet pointed at a
// FakeServer, the application delegate with its activity label, a root navigation stack in the
// key window) over a bundle with the test's constants. Screens are opened as the dispatcher opens
// them: set up, pushed above a first screen, then asked for their data.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/UIController/List/Card/AListController.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"
#include "testing/ClientScreenTest.h"
#include "testing/FakeServer.h"

namespace card_test {

using base::Value;
using testing::FakeServer;

using testing::json;

inline std::shared_ptr<ui::AlertView> newestAlert() {
    auto alerts = ui::AlertView::visibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}
inline std::shared_ptr<ui::ActionSheet> newestSheet() {
    auto sheets = ui::ActionSheet::visibleSheets();
    return sheets.empty() ? nullptr : sheets.back();
}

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

class CardListTest : public testing::ClientScreenTest {
protected:
    void SetUp() override { useConstants(Value::object()); }

    // Starts the client again with `constants` in its bundle.
    void useConstants(const Value& constants) { startClient(testing::ClientApp::Options{.constants = constants}); }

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

    void waitFor(const std::function<bool()>& done, const std::string& what) { robot().waitFor(done, what); }

    std::vector<double> rowHeights(AListController& screen) {
        std::vector<double> heights;
        auto& table = *screen.tableview();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
            heights.push_back(table.rectForRowAtIndexPath(ui::IndexPath{0, r}).height());
        return heights;
    }

    ui::ViewControllerPtr top() const { return nav_->topViewController(); }
};

}  // namespace card_test
