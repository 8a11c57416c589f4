#pragma once
// A client for the view form tests (testing::ClientScreenTest: the servlet pointed at a FakeServer,
// a root stack in the key window) over the repository's constants and images, a server that
// serves one form layout and answers "getFormData" through a handler, and the form opened as a
// "forward_view" action opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/DKTableCell.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Screens/AViewFormController.h"
#include "Classes/MainUI/UIController/Form/Screens/ViewFormController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "testing/BuildPaths.h"
#include "testing/ClientScreenTest.h"
#include "testing/FakeServer.h"

namespace formview_test {

using base::Value;
using testing::FakeServer;

// A layout item of a field; `extra` is merged into the item, `field` into its "fld".
inline Value item(const std::string& name, const std::string& label, const std::string& type = "A",
                  Value extra = Value::object(), Value field = Value::object()) {
    Value fld{{"name", name}, {"type", type}, {"lbl", label}, {"lng", 6}};
    for (auto it = field.begin(); it != field.end(); ++it) fld[it.key()] = it.value();
    Value result{{"v", true}, {"fld", fld}};
    for (auto it = extra.begin(); it != extra.end(); ++it) result[it.key()] = it.value();
    return result;
}

// The items as a list of values: a braced list of one item stays a list of one (a `Value` parameter
// would make `{item}` a copy of the item under one compiler and an array under another).
inline Value section(const std::string& label, std::vector<Value> items) {
    return Value{{"lbl", label}, {"item", Value(std::move(items))}};
}

// A button as a layout configures it {"id", "lbl"}, with its "style" when given.
inline Value button(const std::string& id, const std::string& label, Value style = nullptr) {
    Value b{{"id", id}, {"lbl", label}};
    if (!style.is_null()) b["style"] = std::move(style);
    return b;
}

// A button as a reply enables it {"id", "url"}.
inline Value enabled(const std::string& id, Value url) { return Value{{"id", id}, {"url", std::move(url)}}; }

// The action of a service button.
inline Value service(const std::string& sid) { return Value{{"actionType", "biz_service"}, {"sid", sid}}; }

// A sub-list record {"key", "data", "btn"}.
inline Value subRecord(const std::string& key, const std::vector<std::pair<std::string, std::string>>& fields,
                       Value buttons = Value::array()) {
    Value data = Value::object();
    for (const auto& [name, text] : fields) data[name] = Value{{"value", text}};
    return Value{{"key", key}, {"data", data}, {"btn", std::move(buttons)}};
}

// A field entry showing `text`.
inline Value text(const std::string& value) { return Value{{"value", value}}; }

// A reply {"data": {name: entry, ...}}.
inline Value dataReply(const std::vector<std::pair<std::string, Value>>& entries) {
    Value data = Value::object();
    for (const auto& [name, entry] : entries) data[name] = entry;
    return Value{{"data", data}};
}

// The PNG bytes of a picture `w` x `h`.
inline std::string pngOf(int w, int h) {
    const gfx::Bytes png = gfx::encodePng(gfx::Bitmap(w, h, gfx::Rgba{40, 120, 200, 255}));
    return std::string(png.begin(), png.end());
}

class FormViewTest : public testing::ClientScreenTest {
protected:
    void SetUp() override { startClient(testing::repositoryLookOptions()); }

    void TearDown() override {
        // Requests still on their way (a refresh after a service) end here, not in the next test.
        if (client_) robot().waitUntil([] { return false; }, 0.3);
        ui::ActionSheet::removeAll();
        ClientScreenTest::TearDown();
    }

    // Serves `layout` for "getFormConfig" and `reply` for every "getFormData".
    void serveForm(const Value& layout, const Value& reply) {
        server_.reply("getFormConfig", FakeServer::Reply::success(layout));
        server_.reply("getFormData", FakeServer::Reply::success(reply));
    }

    // Opens the view form as a "forward_view" action does and waits for its record.
    std::shared_ptr<ViewFormController> openView() {
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
            Value{{"actionType", "forward_view"}, {"dto", "Order"}, {"lytn", "orderView"}, {"pkey", "K1"}}, nullptr,
            std::nullopt, nav_);
        waitForReplies("getFormData");
        auto form = std::dynamic_pointer_cast<ViewFormController>(nav_->topViewController());
        EXPECT_TRUE(form) << "the view form is on top";
        return form;
    }

    // The tabbed view form set up as the dispatcher sets up a view form, pushed, with its record.
    std::shared_ptr<AViewFormController> openTabbed(const Value& layout, const Value& reply) {
        server_.reply("getFormData", FakeServer::Reply::success(reply));
        auto form = AViewFormController::initWithStyle(0);
        form->setDataObjectName("Order");
        form->setLayoutName("orderView");
        form->setKeyValue("K1");
        form->setInitialValues(Value::array());
        form->setFormLayout(layout);
        push(form);
        form->getDataFromServer();
        waitForReplies("getFormData");
        return form;
    }

    // The rows of the form's table: caption and value text of each, "|"-joined, section by section.
    static std::vector<std::string> rowTexts(ui::TableView& table) {
        std::vector<std::string> rows;
        for (int s = 0; s < table.numberOfSections(); ++s)
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r) rows.push_back(rowText(table, {s, r}));
        return rows;
    }

    static std::string rowText(ui::TableView& table, const ui::IndexPath& path) {
        auto cell = table.cellForRowAtIndexPath(path);
        if (!cell) cell = table.dataSource()->tableView_cellForRowAtIndexPath(table, path);
        auto content = cell->contentView();
        auto caption = content->viewWithTag(DKFormCells::kCaptionTag);
        auto value = content->viewWithTag(DKFormCells::kValueTag);
        return (caption ? caption->text() : std::string("-")) + "|" + (value ? value->text() : std::string("-"));
    }

    static double rowHeight(ui::TableView& table, const ui::IndexPath& path) {
        return table.delegate()->tableView_heightForRowAtIndexPath(table, path).value_or(-1);
    }

    // The server's "getFormData" requests.
    std::size_t dataRequests() const { return server_.requestsFor("getFormData").size(); }

    // The newest sheet's title and button titles.
    static std::shared_ptr<ui::ActionSheet> newestSheet() {
        auto sheets = ui::ActionSheet::visibleSheets();
        return sheets.empty() ? nullptr : sheets.back();
    }
};

}  // namespace formview_test
