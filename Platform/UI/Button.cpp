/*
 * Implements a control that shows a title and an image chosen per control state, through a label
 * and an image view created on demand. Setters store values in per-state maps, and lookup resolves
 * the current state against them: exact match, then its highlighted, selected or disabled bit,
 * then Normal. refreshParts copies the resolved values into the subviews and requests layout, and
 * layoutSubviews places image and title as one aligned block inside the content rect. Subviews are
 * added only once the button is owned by a shared_ptr, which weak_from_this is checked for.
 */
#include "Platform/UI/Button.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
const char* typeName(ButtonType t) {
    switch (t) {
        case ButtonType::Custom: return "custom";
        case ButtonType::RoundedRect: return "roundedRect";
        case ButtonType::DetailDisclosure: return "detailDisclosure";
        case ButtonType::InfoLight: return "infoLight";
        case ButtonType::InfoDark: return "infoDark";
        case ButtonType::ContactAdd: return "contactAdd";
    }
    // Reached only for a value outside the listed types.
    return "custom";
}

bool isIconType(ButtonType t) { return t != ButtonType::Custom && t != ButtonType::RoundedRect; }
}  // namespace

Button::Button(ButtonType type, Rect frame) : Control(frame), type_(type) {
    setOpaque(false);
    // Icon types given a zero size take the 22 by 22 that sizeThatFits returns for them.
    if (isIconType(type) && frame.size == Size{}) {
        Size s = sizeThatFits({});
        View::setFrame(Rect{frame.origin, s});
    }
}

void Button::describeState(std::map<std::string, std::string>& out) const {
    Control::describeState(out);
    if (type_ != ButtonType::Custom) out["type"] = typeName(type_);
    if (auto img = currentImage(); img && !img->name().empty()) out["image"] = img->name();
    if (auto bg = currentBackgroundImage(); bg && !bg->name().empty()) out["background"] = bg->name();
}

template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    auto find = [&](unsigned s) -> const T* {
        auto it = m.find(s);
        return it == m.end() ? nullptr : &it->second;
    };
    // Example: for state Highlighted|Selected with only a Selected entry, the exact and
    // Highlighted lookups miss and Selected is returned. Highlighted outranks Selected, which
    // outranks Disabled; s != state skips a bit already tried as the exact key.
    if (auto v = find(state)) return *v;
    for (unsigned s : {unsigned(ControlState::Highlighted), unsigned(ControlState::Selected), unsigned(ControlState::Disabled)})
        if ((state & s) && s != state)
            if (auto v = find(s)) return *v;
    if (auto v = find(ControlState::Normal)) return *v;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    // A null title removes the entry, so lookup falls back to other states rather than showing an
    // empty string.
    if (title)
        titles_[state] = *title;
    else
        titles_.erase(state);
    refreshParts();
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    refreshParts();
}

std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

void Button::setTitleShadowColor(std::optional<Color> color, unsigned state) {
    if (color)
        titleShadowColors_[state] = *color;
    else
        titleShadowColors_.erase(state);
    refreshParts();
}

std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
    return lookup(titleShadowColors_, state);
}

void Button::setImage(ImagePtr image, unsigned state) {
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    refreshParts();
    // The image changes the content's size and position, so layout is requested as well.
    setNeedsLayout();
}

ImagePtr Button::imageForState(unsigned state) const { return lookup(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    if (image)
        backgroundImages_[state] = std::move(image);
    else
        backgroundImages_.erase(state);
    // Unlike the other setters it refreshes neither subview nor layout.
    touch();
}

ImagePtr Button::backgroundImageForState(unsigned state) const {
    return lookup(backgroundImages_, state).value_or(nullptr);
}

std::string Button::currentTitle() const { return titleForState(state()).value_or(std::string{}); }

Color Button::currentTitleColor() const {
    if (auto c = titleColorForState(state())) return *c;
    // With no title colour for any matching state, RoundedRect falls back to a fixed dark blue and
    // the rest to white.
    if (type_ == ButtonType::RoundedRect) return Color::rgba(0.196, 0.310, 0.522);
    return Color::whiteColor();
}

std::optional<Color> Button::currentTitleShadowColor() const { return titleShadowColorForState(state()); }

ImagePtr Button::currentImage() const { return imageForState(state()); }

ImagePtr Button::currentBackgroundImage() const { return backgroundImageForState(state()); }

std::shared_ptr<Label> Button::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = Label::create();
        titleLabel_->setFont(Font::boldSystem(type_ == ButtonType::RoundedRect ? 15 : 18));
        titleLabel_->setBackgroundColor(Color::clear());
        titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
    }
    // Before the button is owned by a shared_ptr the label is created but not added; a later call
    // adds it.
    if (!titleLabel_->superview() && !weak_from_this().expired()) {
        addSubview(titleLabel_);
        setNeedsLayout();
    }
    // refreshParts may call back here; the recursion ends because titleLabel_ now exists.
    refreshParts();
    return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
    if (!imageView_) imageView_ = ImageView::create();
    if (!imageView_->superview() && !weak_from_this().expired()) {
        // Index 0 keeps the image view behind the title label.
        insertSubview(imageView_, 0);
        setNeedsLayout();
    }
    refreshParts();
    return imageView_;
}

Font Button::font() const { return titleLabel_ ? titleLabel_->font() : Font::boldSystem(18); }

void Button::setFont(const Font& font) {
    // Goes through titleLabel(), so setting a font creates the label even on a button without a
    // title.
    titleLabel()->setFont(font);
    setNeedsLayout();
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
    contentInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

void Button::setEnabled(bool on) {
    Control::setEnabled(on);
    refreshParts();
}

void Button::setSelected(bool on) {
    Control::setSelected(on);
    refreshParts();
}

void Button::setHighlighted(bool on) {
    Control::setHighlighted(on);
    refreshParts();
}

// Keeps the title label and image view showing the current state's values.
void Button::refreshParts() {
    touch();
    std::string title = currentTitle();
    // The first non-empty title creates the label; titleLabel() adds it and calls refreshParts
    // again, so this pass returns instead of repeating the work. The image view below follows the
    // same pattern.
    if (!titleLabel_ && !title.empty() && !weak_from_this().expired()) {
        titleLabel();  // creates and adds it; calls back here
        return;
    }
    if (titleLabel_) {
        titleLabel_->setText(title);
        titleLabel_->setTextColor(currentTitleColor());
        titleLabel_->setShadowColor(currentTitleShadowColor());
        titleLabel_->setHidden(title.empty());
    }
    ImagePtr img = currentImage();
    if (!imageView_ && img && !weak_from_this().expired()) {
        imageView();
        return;
    }
    if (imageView_) {
        imageView_->setImage(img);
        imageView_->setHidden(!img);
    }
    setNeedsLayout();
}

Rect Button::backgroundRectForBounds(const Rect& b) const { return b; }

Rect Button::contentRectForBounds(const Rect& b) const {
    // Insets are subtracted without clamping.
    return Rect{b.x() + contentInsets_.left, b.y() + contentInsets_.top,
                b.width() - contentInsets_.left - contentInsets_.right,
                b.height() - contentInsets_.top - contentInsets_.bottom};
}

namespace {
Size titleSize(const Label* label, const std::string& title) {
    if (!label || title.empty()) return {};
    return label->font().sizeOfText(title);
}

// Places a block of `size` in `area` per the control's alignments.
double alignX(ContentHorizontalAlignment a, const Rect& area, double w) {
    switch (a) {
        case ContentHorizontalAlignment::Left:
        // Fill aligns to the start; titleRectForContentRect widens the title itself. Centring
        // floors: a 33-wide block in width 100 starts at 33.
        case ContentHorizontalAlignment::Fill: return area.x();
        case ContentHorizontalAlignment::Right: return area.maxX() - w;
        default: return area.x() + std::floor((area.width() - w) / 2);
    }
}
double alignY(ContentVerticalAlignment a, const Rect& area, double h) {
    switch (a) {
        case ContentVerticalAlignment::Top:
        case ContentVerticalAlignment::Fill: return area.y();
        case ContentVerticalAlignment::Bottom: return area.maxY() - h;
        default: return area.y() + std::floor((area.height() - h) / 2);
    }
}
}  // namespace

Rect Button::imageRectForContentRect(const Rect& c) const {
    ImagePtr img = currentImage();
    // No image gives a zero-size rect at the content centre.
    if (!img) return Rect{c.midX(), c.midY(), 0, 0};
    Size is = img->size();
    Size ts = titleSize(titleLabel_.get(), currentTitle());
    double w = std::min(is.width, c.width()), h = std::min(is.height, c.height());
    double total = w + ts.width;
    // Image and title align as one block, image first. Example: content 100 wide, image 20, title
    // 40, centred: the block is 60 wide and the image starts at 20.
    double x = alignX(contentHorizontalAlignment(), c, std::min(total, c.width()));
    double y = alignY(contentVerticalAlignment(), c, h);
    // Right and bottom insets shift the image back rather than shrink it.
    return Rect{x + imageInsets_.left - imageInsets_.right, y + imageInsets_.top - imageInsets_.bottom, w, h};
}

Rect Button::titleRectForContentRect(const Rect& c) const {
    std::string title = currentTitle();
    if (title.empty()) return Rect{c.midX(), c.midY(), 0, 0};
    Size ts = titleSize(titleLabel_.get(), title);
    ImagePtr img = currentImage();
    double iw = img ? std::min(img->size().width, c.width()) : 0;
    // Room left for the title after the image and title insets, never negative.
    double avail = std::max(0.0, c.width() - iw - titleInsets_.left - titleInsets_.right);
    double w = std::min(ts.width, avail), h = std::min(ts.height, c.height());
    double x;
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill) {
        x = c.x() + iw;
        w = avail;
    } else {
        // Continuing the example: the block starts at 20, so the title starts at 40, just after
        // the image.
        x = alignX(contentHorizontalAlignment(), c, std::min(iw + w, c.width())) + iw;
    }
    double y = alignY(contentVerticalAlignment(), c, h);
    return Rect{x + titleInsets_.left, y + titleInsets_.top - titleInsets_.bottom, w, h};
}

Size Button::sizeThatFits(Size) const {
    switch (type_) {
        case ButtonType::DetailDisclosure:
        case ButtonType::InfoLight:
        case ButtonType::InfoDark:
        case ButtonType::ContactAdd: return Size{22, 22};
        default: break;
    }
    Size ts = titleSize(titleLabel_.get(), currentTitle());
    // Before the label exists the title is measured in bold 18, the label's default font outside
    // RoundedRect.
    if (!titleLabel_ && !currentTitle().empty()) ts = Font::boldSystem(18).sizeOfText(currentTitle());
    Size is = currentImage() ? currentImage()->size() : Size{};
    double w = ts.width + is.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(ts.height, is.height) + contentInsets_.top + contentInsets_.bottom;
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    // Example: a 50 by 20 title on a RoundedRect with no image or insets gives 74 by max(32, 37) =
    // 37.
    if (type_ == ButtonType::RoundedRect) {
        w += 24;
        h = std::max(h + 12, 37.0);
    }
    return Size{w, h};
}

void Button::layoutSubviews() {
    Rect c = contentRectForBounds(bounds());
    if (imageView_) imageView_->setFrame(imageRectForContentRect(c));
    if (titleLabel_) {
        titleLabel_->setFrame(titleRectForContentRect(c));
        // Fill and Center both centre the text.
        if (contentHorizontalAlignment() == ContentHorizontalAlignment::Left)
            titleLabel_->setTextAlignment(TextAlignment::Left);
        else if (contentHorizontalAlignment() == ContentHorizontalAlignment::Right)
            titleLabel_->setTextAlignment(TextAlignment::Right);
        else
            titleLabel_->setTextAlignment(TextAlignment::Center);
    }
}

}  // namespace ui
