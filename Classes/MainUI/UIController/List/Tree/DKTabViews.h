#pragma once
// The tab views of the collapsible tree: a grid of titled tabs (DKTabGrid) and the breadcrumb
// strip (DKTabStrip). Both take a list of titles, show one tab per title in that order, and tell
// their delegate when a tab is tapped whose index differs from the current selection; setting
// the titles clears the selection.
//
// The grid draws its tabs itself (three columns of 40-point tabs) instead of holding a view per
// tab, so a level of many thousand nodes costs no more than its titles. The strip holds one
// button per title, all drawn in the selected style; its selection is kept one below "none"
// (2147483646) so that a tap on any of its tabs is reported.
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/View.h"

class DKTabBarDelegate {
public:
    virtual ~DKTabBarDelegate() = default;
    virtual void tabBar_tabSelected(ui::View& bar, std::size_t index) = 0;
};

class DKTabGrid : public ui::View, public gfx::Drawing {
public:
    static constexpr std::size_t kNoSelection = std::numeric_limits<std::int32_t>::max();
    static constexpr int kColumns = 3;
    static constexpr double kTabHeight = 40;
    static constexpr double kSpacing = 10;

    explicit DKTabGrid(ui::Rect frame = {});
    static std::shared_ptr<DKTabGrid> create(ui::Rect frame = {}) { return std::make_shared<DKTabGrid>(frame); }
    std::string className() const override { return "DKTabGrid"; }
    // Every title, one per line (what a view dump shows).
    std::string text() const override;
    // One per tab: its title and rectForTab.
    std::vector<ui::AccessibilityElement> accessibilityElements() const override;

    void setTabItems(std::vector<std::string> titles);
    const std::vector<std::string>& tabItems() const { return titles_; }
    std::size_t selectedTabIndex() const { return selected_; }
    void setDelegate(std::weak_ptr<DKTabBarDelegate> delegate) { delegate_ = std::move(delegate); }

    // The frame of tab `index` in the grid's own coordinates.
    ui::Rect rectForTab(std::size_t index) const;
    // The tab under `point`, or kNoSelection.
    std::size_t tabAt(ui::Point point) const;
    // The height that shows every tab at the given width.
    ui::Size sizeThatFits(ui::Size size) const override;

    void touchesEnded(const std::vector<ui::Touch>& touches) override;
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;

private:
    double tabWidth(double width) const;
    std::vector<std::string> titles_;
    std::size_t selected_ = kNoSelection;
    std::weak_ptr<DKTabBarDelegate> delegate_;
};

class DKTabStrip : public ui::View {
public:
    static constexpr std::size_t kStripSelection = std::numeric_limits<std::int32_t>::max() - 1;

    explicit DKTabStrip(ui::Rect frame = {});
    static std::shared_ptr<DKTabStrip> create(ui::Rect frame = {}) { return std::make_shared<DKTabStrip>(frame); }
    std::string className() const override { return "DKTabStrip"; }

    void setTabItems(std::vector<std::string> titles);
    const std::vector<std::string>& tabItems() const { return titles_; }
    std::size_t selectedTabIndex() const { return selected_; }
    void setDelegate(std::weak_ptr<DKTabBarDelegate> delegate) { delegate_ = std::move(delegate); }
    void layoutSubviews() override;

private:
    void tabTapped(std::size_t index);
    std::vector<std::string> titles_;
    std::size_t selected_ = kStripSelection;
    std::weak_ptr<DKTabBarDelegate> delegate_;
};
