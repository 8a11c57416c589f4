// The page bar of the paged lists and the screens' side of it.
#include <gtest/gtest.h>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "testing/ClientApp.h"

namespace {

// Records the operations the bar's items call.
class Pager : public DKPageBarDelegate {
public:
    // The names of the operations the bar's items reached, in press order; the tests compare the
    // whole vector, so each press must add exactly one name.
    std::vector<std::string> calls;

    // Each override only records its name, so a test sees which operation an item reached and
    // nothing else happens.
    void goPrevious(ui::BarButtonItem&) override { calls.push_back("previous"); }
    void goNext(ui::BarButtonItem&) override { calls.push_back("next"); }
    void gotoPage(ui::BarButtonItem&) override { calls.push_back("goto"); }
    void reload(ui::BarButtonItem&) override { calls.push_back("reload"); }
    void goFirst(ui::BarButtonItem&) override { calls.push_back("first"); }
    void goLast(ui::BarButtonItem&) override { calls.push_back("last"); }
    void search(ui::BarButtonItem&) override { calls.push_back("search"); }
};

// Each test gets a fresh ClientApp, built before the test and dropped after it, so the toolkit
// calls run inside a started client.
class PageBar : public ::testing::Test {
protected:
    // Item 4 is the page view in both bars, after previous, a space, next and a space. Its custom
    // view holds the field under tag 1 and the label under tag 2. The cast gives null when the
    // tagged view has another type, which the tests' ASSERT_TRUE catches.
    std::shared_ptr<ui::TextField> pageField(const ui::Toolbar& bar) {
        return std::dynamic_pointer_cast<ui::TextField>(bar.items()[4]->customView()->viewWithTag(1));
    }
    std::shared_ptr<ui::Label> pageLabel(const ui::Toolbar& bar) {
        return std::dynamic_pointer_cast<ui::Label>(bar.items()[4]->customView()->viewWithTag(2));
    }

    testing::ClientApp app{{.repositoryResources = true}};
};

// What each item shows: its title, an image name, "|" for a flexible space, "[page]" for the page view.
std::vector<std::string> itemKinds(const ui::Toolbar& bar) {
    // The checks run in order, so a flexible space never reaches the custom-view test, and an item
    // with an image reports the image's name and not its title.
    std::vector<std::string> kinds;
    for (const auto& item : bar.items()) {
        if (item->isFlexibleSpace()) kinds.push_back("|");
        else if (item->customView()) kinds.push_back("[page]");
        else if (item->image()) kinds.push_back(item->image()->name());
        else kinds.push_back(item->title());
    }
    return kinds;
}

TEST_F(PageBar, ItemsAndLook) {
    auto pager = std::make_shared<Pager>();
    // Without the search item the bar has nine items.
    auto bar = DKUIToolkit::getPageBar_delegate(false, pager);
    EXPECT_EQ(bar->tag(), -12345);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 380, 320, 36}));
    EXPECT_EQ(bar->barStyle(), ui::BarStyle::Default);
    EXPECT_EQ(bar->tintColor(), DKUserDefaults::instance().skin_navigationBarColor());
    // Five items separated by four flexible spaces, which puts the page view at index 4.
    const std::vector<std::string> plain{"上页", "|", "下页", "|", "[page]", "|", "跳转", "|", "btn_page_reload.png"};
    EXPECT_EQ(itemKinds(*bar), plain);
    // Spaces are skipped, but the page view's item is still checked for the bordered style.
    for (const auto& item : bar->items())
        if (!item->isSpace()) {
            EXPECT_EQ(item->style(), ui::BarButtonItemStyle::Bordered);
        }

    auto page = bar->items()[4]->customView();
    // 65 is the field's width of 36, a gap of 2 and the label's width of 27: the field sits at x 0
    // and the label at x 38.
    EXPECT_EQ(page->frame().size, (ui::Size{65, 25}));  // the bar places it
    auto field = pageField(*bar);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->frame(), (ui::Rect{0, 0, 36, 25}));
    // Before any reply, the field holds "-" and the label "/-".
    EXPECT_EQ(field->rawText(), "-");
    EXPECT_EQ(field->borderStyle(), ui::TextBorderStyle::RoundedRect);
    EXPECT_EQ(field->textAlignment(), ui::TextAlignment::Right);
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::NumberPad);
    auto label = pageLabel(*bar);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame(), (ui::Rect{38, 0, 27, 25}));
    EXPECT_EQ(label->text(), "/-");
    EXPECT_EQ(label->textColor(), ui::Color::whiteColor());
    EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Left);

    // The search bar appends a space and the search item, so it has 11 items and item 10 is
    // search.
    auto searching = DKUIToolkit::getPageBar_delegate(true, pager);
    std::vector<std::string> withSearch = plain;
    withSearch.push_back("|");
    withSearch.push_back("btn_page_search.png");
    EXPECT_EQ(itemKinds(*searching), withSearch);
    EXPECT_TRUE(searching->items()[10]->press());
    EXPECT_EQ(pager->calls, (std::vector<std::string>{"search"}));
}

// Each item calls its operation on the screen, which does the paging.
TEST_F(PageBar, ItemsCallTheirOperations) {
    auto pager = std::make_shared<Pager>();
    auto bar = DKUIToolkit::getPageBar_delegate(true, pager);
    // 0, 2, 6, 8 and 10 are the items that are neither spaces nor the page view. No item of either
    // bar reaches goFirst or goLast.
    for (std::size_t item : {0, 2, 6, 8, 10}) EXPECT_TRUE(bar->items()[item]->press());
    EXPECT_EQ(pager->calls, (std::vector<std::string>{"previous", "next", "goto", "reload", "search"}));
}

TEST_F(PageBar, TheReplyShowsThePageInTheField) {
    auto pager = std::make_shared<Pager>();
    auto bar = DKUIToolkit::getPageBar_delegate(false, pager);
    // pageFieldOf finds the same view that pageField reaches by index and tag.
    EXPECT_EQ(DKPageBarDelegate::pageFieldOf(*bar), pageField(*bar));
    pageField(*bar)->setText("7");
    // showPage clears the typed "7", shows the current page 3 as the placeholder and writes the
    // total 12 into the label as "/12".
    DKPageBarDelegate::showPage(*bar, 3, 12);
    EXPECT_EQ(pageField(*bar)->rawText(), "");
    EXPECT_EQ(pageField(*bar)->placeholder(), "3");
    EXPECT_EQ(pageLabel(*bar)->text(), "/12");

    // Another bar has no page field and shows nothing.
    auto other = ui::Toolbar::create(ui::Rect{0, 0, 320, 36});
    // A bar built without the page view has no field, and showPage on it only has to return.
    EXPECT_EQ(DKPageBarDelegate::pageFieldOf(*other), nullptr);
    DKPageBarDelegate::showPage(*other, 3, 12);
}

TEST_F(PageBar, TheBarDoesNotKeepItsScreen) {
    auto pager = std::make_shared<Pager>();
    auto bar = DKUIToolkit::getPageBar_delegate(true, pager);
    // The weak pointer expires once the test's reference is dropped, which shows the bar holds no
    // strong reference to its delegate.
    std::weak_ptr<Pager> gone = pager;
    pager.reset();
    EXPECT_TRUE(gone.expired());
    for (const auto& item : bar->items())
        if (!item->isSpace() && !item->customView()) {
            // Once the delegate is gone, press returns false for every item that would call an
            // operation.
            EXPECT_FALSE(item->press());
        }
}

}  // namespace
