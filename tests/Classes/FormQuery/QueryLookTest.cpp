// The query form's rows and its "查询" bar as they look: a to row keeps its caption unless it
// follows its from row, a typed value shows where to type, and "查询" stays on screen however many
// rows the layout asks for.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Query/QueryController.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/Window.h"
#include "testing/ClientScreenTest.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::json;

// Opens query screens on the client's navigation stack and finds the views inside their rows.
class QueryLookTest : public testing::ClientScreenTest {
protected:
    // Gives the controller its layout and an empty query filter before pushing it, then returns it
    // for the checks.
    std::shared_ptr<QueryController> open(const Value& layout) {
        auto query = QueryController::initWithStyle(0);
        query->setListLayout(layout);
        query->setQueryFilter(Value::array());
        push(query);
        return query;
    }

    // Scrolls the row to the middle without animation first, so the table has a cell for it;
    // returns null when there is still no cell or no view with that tag.
    static std::shared_ptr<ui::View> tagged(QueryController& query, int row, int tag) {
        query.tableview()->scrollToRowAtIndexPath(ui::IndexPath{0, row}, ui::TableViewScrollPosition::Middle, false);
        auto cell = query.tableview()->cellForRowAtIndexPath(ui::IndexPath{0, row});
        return cell ? cell->contentView()->viewWithTag(tag) : nullptr;
    }
};

TEST_F(QueryLookTest, CaptionsModesAndWhereToType) {
    auto query = open(json(R"({"item": [
        {"qmode": "3", "fld": {"name": "amount", "type": "E", "lbl": "金额"}},
        {"qmode": "4", "fld": {"name": "due", "type": "C", "lbl": "截止日期"}},
        {"qmode": "4", "fld": {"name": "qty", "type": "6", "lbl": "数量"}},
        {"qmode": "2", "fld": {"name": "name", "type": "A", "lbl": "名称"}}]})"));
    // Four items give five rows: the qmode 3 item fills rows 0 ("从") and 1 ("到", no caption), and
    // items 1 to 3 fill rows 2 to 4.
    struct Row {
        const char* caption;
        const char* mode;
        bool typed;
    } rows[] = {{"金额", "从", true}, {"", "到", true}, {"截止日期", "到", false}, {"数量", "到", true}, {"名称", "包含", true}};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        auto caption = tagged(*query, r, DKFormCells::kCaptionTag);
        auto mode = tagged(*query, r, DKFormCells::kExtraTag);
        auto value = std::dynamic_pointer_cast<DKControl>(tagged(*query, r, DKFormCells::kValueTag));
        ASSERT_TRUE(caption && mode && value);
        EXPECT_EQ(caption->text(), rows[r].caption);
        EXPECT_EQ(mode->text(), rows[r].mode);
        // A value counts as typed only when it has a text field whose border style is not None.
        EXPECT_EQ(value->textField() && value->textField()->borderStyle() != ui::TextBorderStyle::None, rows[r].typed)
            << "a field typed into shows its border";
    }
}

TEST_F(QueryLookTest, SearchStaysOnScreenWhateverTheRowCount) {
    struct Case {
        int rows;
        bool footer;  // the bar right under the rows, as the table's footer
    } cases[] = {{3, true}, {40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Value items = Value::array();
        for (int i = 0; i < c.rows; ++i)
            items.push_back(Value{{"qmode", "1"}, {"fld", {{"name", "f" + std::to_string(i)}, {"type", "A"}, {"lbl", "字段"}}}});
        auto query = open(Value{{"item", items}});
        auto bar = query->buttonBar();
        ASSERT_TRUE(bar);
        EXPECT_EQ(query->tableview()->tableFooterView() == bar, c.footer);
        // Converting to a null view gives window coordinates, checked against the 568-point screen
        // height.
        const ui::Rect onScreen = bar->convertRectTo(bar->bounds(), nullptr);
        EXPECT_GE(onScreen.y(), 0);
        EXPECT_LE(onScreen.maxY(), 568) << "查询 within the screen";
        if (!c.footer) {
            EXPECT_LE(query->tableview()->frame().maxY(), onScreen.y()) << "the rows end above it";
        }
        // Pops the screen and lets a tick pass so the next case opens on the first screen again.
        nav_->popViewController(false);
        robot().advance(1);
    }
}

}  // namespace
