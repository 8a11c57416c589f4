// The view forms show a field whose type has several characters as their cells were made for its
// first letter: the picture of an image field, the icons of an option field, the button of an
// address.
#include <gtest/gtest.h>

#include "Classes/MainUI/DKImageView.h"
#include "Platform/UI/ImageView.h"
#include "tests/Classes/Form/View/FormViewFixture.h"

using namespace formview_test;

namespace {

// The number of icons a row's value draws.
int iconsOf(ui::TableView& table, int row) {
    auto cell = table.cellForRowAtIndexPath({0, row});
    auto value = cell ? cell->contentView()->viewWithTag(DKFormCells::kValueTag) : nullptr;
    int icons = 0;
    if (value)
        for (const auto& sub : value->subviews())
            if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(sub); icon && icon->image()) ++icons;
    return icons;
}

TEST_F(FormViewTest, RowsOfATypeOfSeveralCharactersShowAsTheirFirstLetter) {
    const Value options = base::parseJson(R"({"so": {"list": [{"v": "1", "t": "待发货", "icon": "7.png"}]}})");
    const Value layout{{"lbl", "订单"},
                       {"stn",
                        {section("基本", {item("state", "状态", "K2", Value::object(), options),
                                          item("site", "网址", "51"), item("pic", "照片", "S1")})}}};
    server_.addFile("loc/p.png", pngOf(150, 300));
    const Value reply = dataReply({{"state", text("1")},
                                   {"site", text("http://127.0.0.1/a")},
                                   {"pic", Value{{"fi", {{{"fname", "p.png"}, {"lcn", "loc/p.png"}}}}, {"df", "d1"}}}});
    serveForm(layout, reply);
    auto form = openView();
    ASSERT_TRUE(form);
    ui::TableView& table = *form->tableview();
    EXPECT_EQ(iconsOf(table, 0), 1) << "the option's icon";
    auto site = table.cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(site);
    EXPECT_EQ(site->accessoryType(), ui::TableViewCellAccessoryType::DetailDisclosureButton) << "an address opens";
    const std::string key = DKImageView::sizeKey("0", "2", "p.png");
    robot().waitFor([&] { return form->imageSizeMap().count(key) == 1; }, "the picture shown");
    EXPECT_EQ(rowHeight(table, {0, 2}), 320) << "the row takes the picture's height";
    nav_->popViewController(false);
    robot().advance(1);

    auto tabbed = openTabbed(layout, reply);
    ASSERT_TRUE(tabbed);
    EXPECT_EQ(iconsOf(*tabbed->tableview(), 0), 1);
}

}  // namespace
