/*
 * Free helpers that place list content relative to a screen's title bar and help button, and show
 * or remove the empty-list label in a host view.
 */
#include "Classes/MainUI/UIController/List/ListScreenViews.h"

#include <algorithm>

#include "Platform/UI/Label.h"

double titleBarBottomOf(const DKViewController& screen) {
    auto bar = screen.navigationBar();
    // A hidden or absent bar takes no room, so content then starts at 0.
    return bar && !bar->isHidden() ? bar->frame().maxY() : 0;
}

void addUnderTitleBar(const DKViewController& screen, const std::shared_ptr<ui::View>& content) {
    const auto& client = screen.clientView();
    client->addSubview(content);
    // Raised after the add, so the new content never covers the bar or the help button.
    if (auto bar = screen.navigationBar()) client->bringSubviewToFront(bar.get());
    if (auto help = screen.helpButton()) client->bringSubviewToFront(help.get());
}

void keepBelowTitleBar(const DKViewController& screen, ui::View* grid) {
    if (!grid) return;
    const ui::Rect f = grid->frame();
    const double top = titleBarBottomOf(screen);
    // Only a grid starting above the bar moves: x becomes 0 and the height shrinks by the bar's
    // foot, floored at 0. For a frame at y 0 of height 500 and a bar foot at 64, the grid becomes
    // y 64, height 436, with its foot still at 500.
    if (f.origin.y < top) grid->setFrame(ui::Rect{0, top, f.width(), std::max(0.0, f.height() - top)});
}

void showEmptyListLabel(ui::View& host, const ui::Rect& frame, bool empty, bool followsHost) {
    constexpr int kEmptyLabelTag = -963;
    // Removes every earlier label with the tag. viewWithTag can answer the host itself, and
    // removing the host would not end the loop, so the loop stops there.
    while (auto old = host.viewWithTag(kEmptyLabelTag)) {
        if (old.get() == &host) break;
        old->removeFromSuperview();
    }
    if (!empty) return;
    auto label = ui::Label::create(frame);
    label->setText("当前无数据！");
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTag(kEmptyLabelTag);
    if (followsHost) label->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    host.addSubview(label);
}
