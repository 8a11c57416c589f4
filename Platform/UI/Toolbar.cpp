/*
 * Realises a list of bar items as subviews and places them in one row. setItems drops null items,
 * unhooks the bar from the old items, and makes it host of each new one. realise then rebuilds one
 * view per item, and layoutItems places them. A tint change or a change reported by an item
 * rebuilds every view; a change of size only places them again. itemViews_ is kept index-aligned
 * with items_, and viewForItem and layoutItems rely on that.
 */
#include "Platform/UI/Toolbar.h"

#include <algorithm>

#include "Platform/UI/Image.h"

namespace ui {

Toolbar::Toolbar(Rect frame) : View(frame) {}

// The items can outlive the bar, so each one is told to drop it as a host before it goes.
Toolbar::~Toolbar() {
    for (auto& item : items_) item->removeHost(this);
}

void Toolbar::describeState(std::map<std::string, std::string>& out) const {
    out["items"] = std::to_string(items_.size());
}

void Toolbar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    touch();
}

void Toolbar::setTintColor(std::optional<Color> color) {
    tintColor_ = std::move(color);
    realise();
}

void Toolbar::setTranslucent(bool on) {
    translucent_ = on;
    touch();
}

void Toolbar::setBackgroundImage(std::shared_ptr<Image> image) {
    backgroundImage_ = std::move(image);
    touch();
}

void Toolbar::setItems(std::vector<BarButtonItemPtr> items, bool animated) {
    (void)animated;
    // Nulls go before hosting, so every entry below and in layoutItems can be dereferenced.
    std::erase(items, nullptr);
    for (auto& old : items_) old->removeHost(this);
    items_ = std::move(items);
    // This needs the bar to be owned by a shared_ptr already, as create makes it.
    auto self = std::static_pointer_cast<Toolbar>(shared_from_this());
    // The aliasing constructor shares ownership of the whole Toolbar but points at its BarItemHost
    // base; held weakly, an item never keeps the bar alive.
    for (auto& item : items_) item->addHost(std::weak_ptr<BarItemHost>(std::shared_ptr<BarItemHost>(self, this)));
    realise();
}

std::shared_ptr<View> Toolbar::viewForItem(const BarButtonItem* item) const {
    // This is a linear search by position: null for a space, and for an item that is not on this
    // bar.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return itemViews_[i];
    return nullptr;
}

void Toolbar::barItemDidChange(const BarButtonItem& item) {
    (void)item;
    realise();
}

// Realises every item again: the old views leave, new ones come in item order.
void Toolbar::realise() {
    // Only views still in this bar are removed; a custom view that was moved into another view is
    // left there.
    for (auto& v : itemViews_)
        if (v && v->superview().get() == this) v->removeFromSuperview();
    itemViews_.clear();
    // A tinted bar is drawn in its tint and its items are white on it; on an untinted bar they
    // take the bar's default: white on a dark bar, the system blue on a light one.
    const Color tint = tintColor_ || barStyle_ != BarStyle::Default ? Color::whiteColor()
                                                                     : Color::rgba(0, 122 / 255.0, 1);
    for (auto& item : items_) {
        auto v = makeBarItemView(item, bounds().height(), tint);
        if (v) addSubview(v);
        // Null views (spaces) are pushed too, so index i stays item i's view.
        itemViews_.push_back(v);
    }
    layoutItems();
}

// Worked example: width 320, with an item 60 wide, a flexible space, then an item 40 wide. Fixed
// is 100 (no spacing, since the space breaks the pair), free is 320 − 24 − 100 = 196, and that
// whole share goes to the flexible space. The first item sits at x 12, the second at 12 + 60 + 196
// = 268, and it ends at 308, the right margin.
void Toolbar::layoutItems() {
    double width = bounds().width();
    double fixed = 0;
    int flexible = 0;
    bool previousIsItem = false;
    for (auto& item : items_) {
        if (item->isFlexibleSpace()) {
            ++flexible;
            previousIsItem = false;
            continue;
        }
        // Spacing is added only between two neighbouring non-space items; any space in between
        // resets previousIsItem.
        if (!item->isSpace() && previousIsItem) fixed += kItemSpacing;
        fixed += barItemWidth(*item);
        previousIsItem = !item->isSpace();
    }
    double free = width - 2 * kEdgeMargin - fixed;
    // When the fixed widths exceed the bar, flexible spaces get zero rather than a negative width,
    // and the items run past the right edge.
    double share = flexible > 0 ? std::max(0.0, free / flexible) : 0;

    double x = kEdgeMargin;
    previousIsItem = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto& item = items_[i];
        if (item->isFlexibleSpace()) {
            x += share;
            previousIsItem = false;
            continue;
        }
        if (!item->isSpace() && previousIsItem) x += kItemSpacing;
        double w = barItemWidth(*item);
        if (auto& v = itemViews_[i]) {
            // Each view keeps its own height and is centred vertically in the bar.
            double h = v->frame().height();
            v->setFrame(Rect{x, (bounds().height() - h) / 2, w, h});
        }
        x += w;
        previousIsItem = !item->isSpace();
    }
}

void Toolbar::setFrame(const Rect& frame) {
    Size old = bounds().size;
    View::setFrame(frame);
    // Items are placed again only when the size changed; a pure move leaves them as they are.
    if (!(old == bounds().size)) layoutItems();
}

void Toolbar::setBounds(const Rect& b) {
    Size old = bounds().size;
    View::setBounds(b);
    if (!(old == bounds().size)) layoutItems();
}

void Toolbar::layoutSubviews() { layoutItems(); }

// The width asked for, or the current width when none is given; the height is always kHeight.
Size Toolbar::sizeThatFits(Size size) const { return Size{size.width > 0 ? size.width : bounds().width(), kHeight}; }

}  // namespace ui
