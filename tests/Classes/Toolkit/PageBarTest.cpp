// The page bar of the paged lists and the screens' side of it.
#include <gtest/gtest.h>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "testing/ClientApp.h"

namespace {

class Pager : public DKPageBarDelegate {
public:
    int page = 1;
    int total = 5;
    int fetches = 0;
    int refreshClears = 0;
    int searches = 0;
    std::shared_ptr<ui::Toolbar> bar;

    void search(ui::BarButtonItem&) override { ++searches; }

protected:
    int currentPage() const override { return page; }
    void setCurrentPage(int p) override { page = p; }
    int totalPageCount() const override { return total; }
    void fetchCurrentPage() override { ++fetches; }
    std::shared_ptr<ui::Toolbar> pageBar() const override { return bar; }
    void clearRefreshFlag() override { ++refreshClears; }
};

class PageBar : public ::testing::Test {
protected:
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
    std::vector<std::string> kinds;
    for (const auto& item : bar.items()) {
        if (item->isFlexibleSpace()) kinds.push_back("|");
        else if (item->customView()) kinds.push_back("[page]");
        else if (item->image()) kinds.push_back(item->image()->name());
        else kinds.push_back(item->title());
    }
    return kinds;
}

}  // namespace

TEST_F(PageBar, ItemsAndLook) {
    auto pager = std::make_shared<Pager>();
    auto bar = DKUIToolkit::getPageBar_delegate(false, pager);
    EXPECT_EQ(bar->tag(), -12345);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 380, 320, 36}));
    EXPECT_EQ(bar->barStyle(), ui::BarStyle::Default);
    EXPECT_EQ(bar->tintColor(), DKUserDefaults::instance().skin_navigationBarColor());
    const std::vector<std::string> plain{"上页", "|", "下页", "|", "[page]", "|", "跳转", "|", "btn_page_reload.png"};
    EXPECT_EQ(itemKinds(*bar), plain);
    for (const auto& item : bar->items())
        if (!item->isSpace()) {
            EXPECT_EQ(item->style(), ui::BarButtonItemStyle::Bordered);
        }

    auto page = bar->items()[4]->customView();
    EXPECT_EQ(page->frame().size, (ui::Size{65, 25}));  // the bar places it
    auto field = pageField(*bar);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->frame(), (ui::Rect{0, 0, 36, 25}));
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

    auto searching = DKUIToolkit::getPageBar_delegate(true, pager);
    std::vector<std::string> withSearch = plain;
    withSearch.push_back("|");
    withSearch.push_back("btn_page_search.png");
    EXPECT_EQ(itemKinds(*searching), withSearch);
    EXPECT_TRUE(searching->items()[10]->press());
    EXPECT_EQ(pager->searches, 1);
    EXPECT_EQ(pager->refreshClears, 0);  // search leaves the refresh flag alone
}

TEST_F(PageBar, ItemsMoveThePage) {
    struct Case {
        const char* name;
        std::size_t item;  // index of the pressed item
        int page, total;
        const char* typed;  // the page field's text
        int pageAfter;
        int fetches;
    };
    const Case cases[] = {
        {"previous", 0, 3, 5, "", 2, 1},
        {"previous on the first page", 0, 1, 5, "", 1, 0},
        {"next", 2, 3, 5, "", 4, 1},
        {"next on the last page", 2, 5, 5, "", 5, 0},
        {"goto", 6, 1, 5, "4", 4, 1},
        {"goto the current page asks again", 6, 2, 5, "2", 2, 1},
        {"goto beyond the last page", 6, 1, 5, "9", 1, 0},
        {"goto zero", 6, 1, 5, "0", 1, 0},
        {"goto letters", 6, 1, 5, "abc", 1, 0},
        {"goto the untouched field", 6, 1, 5, "-", 1, 0},
        {"reload", 8, 3, 5, "", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pager = std::make_shared<Pager>();
        pager->page = c.page;
        pager->total = c.total;
        pager->bar = DKUIToolkit::getPageBar_delegate(false, pager);
        pageField(*pager->bar)->setText(c.typed);
        EXPECT_TRUE(pager->bar->items()[c.item]->press());
        EXPECT_EQ(pager->page, c.pageAfter);
        EXPECT_EQ(pager->fetches, c.fetches);
        EXPECT_EQ(pager->refreshClears, 1);
    }
}

TEST_F(PageBar, FirstLastAndTheReplyUpdate) {
    auto pager = std::make_shared<Pager>();
    pager->bar = DKUIToolkit::getPageBar_delegate(false, pager);
    auto& sender = *pager->bar->items()[0];
    pager->page = 3;
    pager->goFirst(sender);
    pager->goFirst(sender);  // already there
    EXPECT_EQ(pager->page, 1);
    pager->goLast(sender);
    pager->goLast(sender);
    EXPECT_EQ(pager->page, 5);
    EXPECT_EQ(pager->fetches, 2);

    pageField(*pager->bar)->setText("7");
    DKPageBarDelegate::showPage(*pager->bar, 3, 12);
    EXPECT_EQ(pageField(*pager->bar)->rawText(), "");
    EXPECT_EQ(pageField(*pager->bar)->placeholder(), "3");
    EXPECT_EQ(pageLabel(*pager->bar)->text(), "/12");
}

TEST_F(PageBar, TheBarDoesNotKeepItsScreen) {
    auto pager = std::make_shared<Pager>();
    auto bar = DKUIToolkit::getPageBar_delegate(true, pager);
    std::weak_ptr<Pager> gone = pager;
    pager.reset();
    EXPECT_TRUE(gone.expired());
    for (const auto& item : bar->items())
        if (!item->isSpace() && !item->customView()) {
            EXPECT_FALSE(item->press());
        }
}
