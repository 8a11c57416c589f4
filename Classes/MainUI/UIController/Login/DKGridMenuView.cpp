#include "Classes/MainUI/UIController/Login/DKGridMenuView.h"

#include "Classes/MainUI/UIController/Login/DKGridMenuCell.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"

namespace {

// Draws the home icon grid from a fixed ten-slot table. Each slot maps an item index to a frame.
// The thin lines and the two section headers are added once. Each menu update reuses the buttons
// found by tag, or creates them, and removes those whose item is missing. The content height is
// fixed and follows the frame width in layoutSubviews.
const ui::Color kLineColor = ui::Color::rgba(230 / 255.0, 230 / 255.0, 230 / 255.0, 1);

std::shared_ptr<ui::View> line(double x, double y, double w, double h) {
    auto v = ui::View::create(ui::Rect{x, y, w, h});
    v->setBackgroundColor(kLineColor);
    return v;
}

}  // namespace

// Items 2, 9, 10 and any beyond 12 have no slot and are never shown. The first six slots form a
// 3×2 block of 106×80 cells; the others are 160×80, in rows at y 190 and 300.
const std::array<DKGridMenuView::Slot, 10>& DKGridMenuView::slots() {
    static const std::array<Slot, 10> table = {{
        {0, ui::Rect{0, 0, 106, 80}},
        {1, ui::Rect{106, 0, 106, 80}},
        {8, ui::Rect{212, 0, 106, 80}},
        {3, ui::Rect{0, 80, 106, 80}},
        {4, ui::Rect{106, 80, 106, 80}},
        {6, ui::Rect{212, 80, 106, 80}},
        {5, ui::Rect{0, 190, 160, 80}},
        {7, ui::Rect{160, 190, 160, 80}},
        {11, ui::Rect{0, 300, 160, 80}},
        {12, ui::Rect{160, 300, 160, 80}},
    }};
    return table;
}

DKGridMenuView::DKGridMenuView(ui::Rect frame) : ui::ScrollView(frame) { setBackgroundColor(ui::Color::clear()); }

std::shared_ptr<DKGridMenuView> DKGridMenuView::initWithFrame(ui::Rect frame) {
    return std::make_shared<DKGridMenuView>(frame);
}

void DKGridMenuView::buildDecorations() {
    // The flag keeps repeated setMenuData calls from stacking duplicate lines and headers.
    if (decorated_) return;
    decorated_ = true;
    // Block one: three columns, two rows.
    for (double y : {0.0, 80.0, 160.0}) addSubview(line(0, y, 320, 0.5));
    for (double x : {106.0, 212.0}) addSubview(line(x, 0, 0.5, 160));
    // Blocks two and three: a header, then two columns.
    struct Block {
        const char* header;
        double headerY, top;
    };
    for (const Block& b : {Block{kHelpHeader, 161, 190}, Block{kJobsHeader, 272, 300}}) {
        auto header = ui::Label::create(ui::Rect{10, b.headerY, 50, 30});
        header->setText(b.header);
        header->setBackgroundColor(ui::Color::clear());
        header->setFont(ui::Font::system(14));
        addSubview(header);
        addSubview(line(0, b.top, 320, 0.5));
        addSubview(line(0, b.top + 80, 320, 0.5));
        addSubview(line(160, b.top, 0.5, 80));
    }
}

void DKGridMenuView::setMenuData(const base::Value& items) { setMenuData(std::make_shared<base::Value>(items)); }

void DKGridMenuView::setMenuData(std::shared_ptr<base::Value> items) {
    // A null list becomes an empty array, so every slot is cleared and any existing buttons are
    // removed.
    menuData_ = items ? std::move(items) : std::make_shared<base::Value>(base::Value::array());
    buildDecorations();
    const base::Value& list = *menuData_;
    for (const Slot& slot : slots()) {
        const int tag = kButtonTagBase + static_cast<int>(slot.item);
        auto existing = buttonForItem(slot.item);
        const base::Value* item = base::element(list, slot.item);
        if (!item) {
            // The menu is shorter than the layout: the slot stays empty.
            if (existing) existing->removeFromSuperview();
            continue;
        }
        auto button = existing;
        if (!button) {
            // A new button binds menuDelegate_ and menuSelector_ as they are now; later changes to
            // them do not reach buttons that already exist.
            button = DKGridMenuCell::initWithFrame_withTarget_withSelector(slot.frame, menuDelegate_, menuSelector_);
            button->setTag(tag);
            addSubview(button);
        }
        std::string icon = base::textAt(*item, "icon");
        button->setIconName(icon.empty() ? "0.png" : icon);
        button->setMenuText(base::textAt(*item, "label"));
        // The reference shares menuData_, so a fetched badge count is written into the list this
        // view currently holds.
        button->setMenuData(*item, DKMenuItemRef{menuData_, slot.item});
    }
    setNeedsLayout();
}

std::shared_ptr<DKGridMenuCell> DKGridMenuView::buttonForItem(std::size_t index) const {
    const int tag = kButtonTagBase + static_cast<int>(index);
    for (const auto& sub : subviews()) {
        // The first direct subview with the tag is returned; a match that is not a DKGridMenuCell
        // yields null.
        if (sub->tag() == tag) return std::dynamic_pointer_cast<DKGridMenuCell>(sub);
    }
    return nullptr;
}

void DKGridMenuView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    // Below 80 points of width the content size is left unchanged.
    if (frame().width() >= 80) setContentSize(ui::Size{frame().width(), kContentHeight});
}
