#pragma once
// DKGridMenuView: the icon grid of the menu screen's grid mode, a vertically scrolling view with a
// fixed home layout of three blocks:
//
//   block one    items 0, 1, 8 / 3, 4, 6   six buttons 106 x 80 from y 0
//   block two    "帮助", items 5, 7         two buttons 160 x 80 at y 190
//   block three  "招聘", items 11, 12       two buttons 160 x 80 at y 300
//
// separated by lines 0.5 thick. Other items never show in the grid. A slot whose item the menu
// does not have stays empty. Buttons (DKGridMenuCell) carry the tag 1000 + item index and are
// found again by it: a new set of items refreshes the same buttons, which fetch their badges
// again. A tap runs the menu action (menuSelector) while the menu delegate lives.
#include <array>
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Login/MenuCell.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/ScrollView.h"

class DKGridMenuCell;

class DKGridMenuView : public ui::ScrollView {
public:
    static constexpr int kButtonTagBase = 1000;
    static constexpr double kContentHeight = 390;
    static constexpr const char* kHelpHeader = "帮助";
    static constexpr const char* kJobsHeader = "招聘";

    // A slot of the layout: the item index it shows and the button's frame.
    struct Slot {
        std::size_t item;
        ui::Rect frame;
    };
    static const std::array<Slot, 10>& slots();

    explicit DKGridMenuView(ui::Rect frame = {});
    static std::shared_ptr<DKGridMenuView> initWithFrame(ui::Rect frame);
    std::string className() const override { return "DKGridMenuView"; }

    // ---- the owner ----
    void setMenuDelegate(std::weak_ptr<void> delegate) { menuDelegate_ = std::move(delegate); }
    void setMenuSelector(ui::Control::Action selector) { menuSelector_ = std::move(selector); }
    bool isApp() const { return isApp_; }
    void setIsApp(bool isApp) { isApp_ = isApp; }
    int selected() const { return selected_; }
    void setSelected(int selected) { selected_ = selected; }

    // ---- the items ----
    const base::Value& menuData() const { return *menuData_; }
    // Keeps the list (the buttons write fetched counts into it) and lays the grid out.
    void setMenuData(std::shared_ptr<base::Value> items);
    // The same with a list of the grid's own.
    void setMenuData(const base::Value& items);
    // The button showing item `index`; null when it has none.
    std::shared_ptr<DKGridMenuCell> buttonForItem(std::size_t index) const;

    void layoutSubviews() override;

private:
    void buildDecorations();

    std::weak_ptr<void> menuDelegate_;
    ui::Control::Action menuSelector_;
    std::shared_ptr<base::Value> menuData_ = std::make_shared<base::Value>(base::Value::array());
    bool isApp_ = false;
    int selected_ = 0;
    bool decorated_ = false;
};
