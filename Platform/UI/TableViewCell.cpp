/*
 * Builds the view of one table row. The content view, the labels and the image view are made on
 * first access, and the cell keeps the other parts in a fixed back-to-front order: background,
 * selected background, content view, accessory. attachParts and placeBackgrounds restore that
 * order each time the cell gains an owner, changes a part or lays out. Selection and highlight
 * both drive the labels' highlighted colours and whether the selected background shows.
 * layoutSubviews takes the cell's bounds, removes the section index inset, the editing inset and
 * the accessory width, and places the image and labels according to the cell style.
 */
#include "Platform/UI/TableViewCell.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace ui {
namespace {

// Width kept free at the right for an accessory type; accessoryWidth uses these when no custom
// accessory view is set.
constexpr double kStandardAccessoryWidth = 33;   // disclosure indicator, checkmark
constexpr double kDetailButtonAccessoryWidth = 48;
constexpr double kEditingControlWidth = 38;
// Fixed width of the Value2 title column; layoutSubviews clamps it to the room there is.
constexpr double kValue2TitleWidth = 67;

// True only when `v` is non-null and its superview is exactly `parent`. Callers use it so a part
// is never inserted twice and is removed only while it is attached.
bool isDirectSubview(const std::shared_ptr<View>& v, const View* parent) { return v && v->superview().get() == parent; }

// Line heights by font, remembered: every realised subtitle row needs two, and asking the text
// engine each time costs more than the rest of the row's layout.
double lineHeightOf(const Font& font) {
    // One cache shared by every cell and never cleared. Fonts that agree in point size, boldness
    // and italics share one entry.
    static std::map<std::tuple<double, bool, bool>, double> known;
    auto key = std::make_tuple(font.pointSize(), font.isBold(), font.isItalic());
    auto it = known.find(key);
    // The text engine is asked only on a miss, so each key is measured once.
    if (it == known.end()) it = known.emplace(key, font.lineHeight()).first;
    return it->second;
}

const char* accessoryName(TableViewCellAccessoryType t) {
    switch (t) {
        case TableViewCellAccessoryType::None: return "none";
        case TableViewCellAccessoryType::DisclosureIndicator: return "disclosure";
        case TableViewCellAccessoryType::DetailDisclosureButton: return "detailButton";
        case TableViewCellAccessoryType::Checkmark: return "checkmark";
    }
    // Reached only for values outside the listed enumerators.
    return "none";
}

const char* positionName(TableViewCellGroupPosition p) {
    switch (p) {
        case TableViewCellGroupPosition::None: return "";
        case TableViewCellGroupPosition::Single: return "single";
        case TableViewCellGroupPosition::Top: return "top";
        case TableViewCellGroupPosition::Middle: return "middle";
        case TableViewCellGroupPosition::Bottom: return "bottom";
    }
    return "";
}

}  // namespace

// The frame is provisional, because layoutSubviews derives every part's frame from the current
// bounds.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, kDefaultHeight}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::whiteColor());
}

void TableViewCell::describeState(std::map<std::string, std::string>& out) const {
    View::describeState(out);
    // Only non-default state is written, so an idle cell's description matches a plain view's
    // apart from these keys.
    if (!reuseIdentifier_.empty()) out["reuseIdentifier"] = reuseIdentifier_;
    if (accessoryType_ != TableViewCellAccessoryType::None) out["accessory"] = accessoryName(accessoryType_);
    if (selected_) out["selected"] = "YES";
    if (highlighted_) out["highlighted"] = "YES";
    if (editing_) out["editing"] = "YES";
    if (groupPosition_ != TableViewCellGroupPosition::None) out["group"] = positionName(groupPosition_);
}

// ---- parts ----

std::shared_ptr<View> TableViewCell::contentView() {
    // Made once, sized to the bounds at that moment. attachParts runs on every call, so a content
    // view made before the cell had a shared owner still gets attached later.
    if (!contentView_) {
        Rect b = bounds();
        contentView_ = View::create(Rect{0, 0, b.width(), b.height()});
        contentView_->setBackgroundColor(Color::clear());
        contentView_->setOpaque(false);
    }
    attachParts();
    return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!textLabel_) {
        auto label = Label::create();
        label->setBackgroundColor(Color::clear());
        switch (style_) {
            case TableViewCellStyle::Default:
            case TableViewCellStyle::Subtitle: label->setFont(Font::system(18)); break;
            case TableViewCellStyle::Value1: label->setFont(Font::system(17)); break;
            case TableViewCellStyle::Value2:
                label->setFont(Font::boldSystem(12));
                label->setTextColor(Color::rgba(0.32, 0.4, 0.57));
                label->setTextAlignment(TextAlignment::Right);
                break;
        }
        label->setHighlightedTextColor(Color::whiteColor());
        textLabel_ = label;
        // Calling contentView() here also creates and attaches the content view if needed.
        contentView()->addSubview(label);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    // The Default style has no detail label, so callers must handle null.
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        auto label = Label::create();
        label->setBackgroundColor(Color::clear());
        switch (style_) {
            case TableViewCellStyle::Subtitle: label->setFont(Font::system(12)); break;
            case TableViewCellStyle::Value1:
                label->setFont(Font::system(17));
                label->setTextColor(Color::rgba(0.56, 0.56, 0.58));
                label->setTextAlignment(TextAlignment::Right);
                break;
            // Only Value2 gets here: Default returned above, and Subtitle and Value1 have their
            // own cases.
            default: label->setFont(Font::boldSystem(15)); break;
        }
        label->setHighlightedTextColor(Color::whiteColor());
        detailTextLabel_ = label;
        contentView()->addSubview(label);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = ImageView::create();
        // Index 0 puts the image behind the labels inside the content view.
        contentView()->insertSubview(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::didMoveToSuperview() { attachParts(); }

void TableViewCell::attachParts() {
    // Without a shared owner the cell cannot insert subviews. This also runs from
    // didMoveToSuperview, contentView and layoutSubviews, so it is simply retried.
    if (weak_from_this().expired()) return;  // still being constructed: attached later
    if (contentView_ && !isDirectSubview(contentView_, this)) {
        // Counts the attached backgrounds so the content view lands just above them. With both
        // backgrounds present it goes to index 2.
        std::size_t i = 0;
        if (isDirectSubview(backgroundView_, this)) ++i;
        if (isDirectSubview(selectedBackgroundView_, this)) ++i;
        insertSubview(contentView_, i);
    }
    // addSubview puts the accessory in front of every other part.
    if (accessoryView_ && !isDirectSubview(accessoryView_, this)) addSubview(accessoryView_);
    placeBackgrounds();
}

// Background at the back, the selected background above it while selected or highlighted.
void TableViewCell::placeBackgrounds() {
    if (weak_from_this().expired()) return;
    if (backgroundView_) {
        if (!isDirectSubview(backgroundView_, this)) insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(Rect{0, 0, bounds().width(), bounds().height()});
    }
    // A selection style of None keeps the selected background hidden whatever the state.
    bool showSelected = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    // The default selected background is made only when it is first needed, light grey for Gray
    // and blue otherwise, and it is kept afterwards.
    if (showSelected && !selectedBackgroundView_) {
        auto v = View::create();
        v->setBackgroundColor(selectionStyle_ == TableViewCellSelectionStyle::Gray ? Color::white(0.85)
                                                                                  : Color::rgba(0.02, 0.55, 0.96));
        selectedBackgroundView_ = v;
    }
    if (selectedBackgroundView_) {
        if (showSelected) {
            if (!isDirectSubview(selectedBackgroundView_, this))
                insertSubview(selectedBackgroundView_, isDirectSubview(backgroundView_, this) ? 1 : 0);
            selectedBackgroundView_->setFrame(Rect{0, 0, bounds().width(), bounds().height()});
        } else if (isDirectSubview(selectedBackgroundView_, this)) {
            // Only detached; the view is kept so it can return on the next selection.
            selectedBackgroundView_->removeFromSuperview();
        }
    }
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
    // Setting the same view again changes nothing, so an attached view is not removed and
    // reinserted.
    if (backgroundView_ == view) return;
    if (isDirectSubview(backgroundView_, this)) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    placeBackgrounds();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_ == view) return;
    if (isDirectSubview(selectedBackgroundView_, this)) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    placeBackgrounds();
}

// ---- accessory ----

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    if (accessoryView_ == view) return;
    if (isDirectSubview(accessoryView_, this)) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    attachParts();
    setNeedsLayout();
}

double TableViewCell::accessoryWidth() const {
    // A custom view takes its own width plus 20 and overrides the accessory type. A 24-wide view
    // reserves 44.
    if (accessoryView_) return accessoryView_->frame().width() + 20;
    switch (accessoryType_) {
        case TableViewCellAccessoryType::None: return 0;
        case TableViewCellAccessoryType::DetailDisclosureButton: return kDetailButtonAccessoryWidth;
        default: return kStandardAccessoryWidth;
    }
}

Rect TableViewCell::accessoryRect() const {
    double w = accessoryWidth();
    if (w <= 0) return Rect{};
    Rect b = bounds();
    // Flush against the right edge, less the section index inset. An empty rect means there is no
    // accessory.
    return Rect{b.width() - sectionIndexInset_ - w, 0, w, b.height()};
}

double TableViewCell::editingInset() const {
    // Room for the editing control is reserved only while editing with a style other than None.
    return editing_ && editingStyle_ != TableViewCellEditingStyle::None ? kEditingControlWidth : 0;
}

// ---- state ----

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s) {
    selectionStyle_ = s;
    placeBackgrounds();
    touch();
}

void TableViewCell::setSelected(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
    // setSelected and setHighlighted compute this identically, so either state alone lights the
    // labels and image, unless the selection style is None.
    bool lit = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (textLabel_) textLabel_->setHighlighted(lit);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
    if (imageView_) imageView_->setHighlighted(lit);
    placeBackgrounds();
    touch();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    (void)animated;
    highlighted_ = highlighted;
    bool lit = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (textLabel_) textLabel_->setHighlighted(lit);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(lit);
    if (imageView_) imageView_->setHighlighted(lit);
    placeBackgrounds();
    touch();
}

void TableViewCell::setEditing(bool editing, bool animated) {
    (void)animated;
    // Skips the relayout when the state does not change.
    if (editing_ == editing) return;
    editing_ = editing;
    setNeedsLayout();
}

void TableViewCell::setEditingStyle(TableViewCellEditingStyle s) {
    editingStyle_ = s;
    setNeedsLayout();
}

void TableViewCell::setIndentationLevel(int level) {
    // Negative levels are treated as 0.
    indentationLevel_ = std::max(0, level);
    setNeedsLayout();
}

void TableViewCell::setIndentationWidth(double width) {
    indentationWidth_ = width;
    setNeedsLayout();
}

void TableViewCell::setSeparator(TableViewCellSeparatorStyle style, std::optional<Color> color) {
    separatorStyle_ = style;
    separatorColor_ = std::move(color);
    touch();
}

void TableViewCell::setGroupPosition(TableViewCellGroupPosition position) {
    groupPosition_ = position;
    bool rounded = position == TableViewCellGroupPosition::Single || position == TableViewCellGroupPosition::Top ||
                   position == TableViewCellGroupPosition::Bottom;
    // Single, Top and Bottom positions get radius 8; Middle and None stay square.
    layer().cornerRadius = rounded ? 8 : 0;
}

void TableViewCell::setSectionIndexInset(double inset) {
    // Negative insets become 0, and an unchanged inset does not request a layout.
    inset = std::max(0.0, inset);
    if (inset == sectionIndexInset_) return;
    sectionIndexInset_ = inset;
    setNeedsLayout();
}

// Only highlight, selection and editing are reset. Text, image and accessory keep whatever the
// previous row configured.
void TableViewCell::prepareForReuse() {
    setHighlighted(false);
    setSelected(false);
    setEditing(false);
}

// ---- layout ----

void TableViewCell::layoutSubviews() {
    attachParts();
    Rect b = bounds();
    // W is the width left after the section index inset, never negative.
    double W = std::max(0.0, b.width() - sectionIndexInset_), H = b.height();
    double inset = editingInset();
    double accW = accessoryWidth();
    auto content = contentView();
    // Example: W 320, editing inset 38, accessory width 33 gives a content frame at x 38 with
    // width 249.
    content->setFrame(Rect{inset, 0, std::max(0.0, W - inset - accW), H});
    if (accessoryView_) {
        Rect f = accessoryView_->frame();
        // Placed 10 from the usable right edge and centred vertically. The remaining 10 of the 20
        // reserved is the gap on the content side.
        accessoryView_->setFrame(Rect{W - 10 - f.width(), std::round((H - f.height()) / 2), f.width(), f.height()});
    }

    double cw = content->bounds().width();
    // Text and image start after the margin plus the indentation, for example level 2 at width 10
    // adds 20.
    double x = kMargin + indentationLevel_ * indentationWidth_;
    if (imageView_) {
        if (auto img = imageView_->image()) {
            Size s = img->size();
            // An image taller than the row is scaled down to the row height, keeping its aspect
            // ratio: 80×120 in a 44 row becomes about 29.3×44.
            if (s.height > H && s.height > 0) s = Size{s.width * H / s.height, H};
            imageView_->setFrame(Rect{x, std::round((H - s.height) / 2), s.width, s.height});
            x += s.width + kMargin;
        } else {
            // Without an image the view takes no room and x does not advance.
            imageView_->setFrame(Rect{x, 0, 0, 0});
        }
    }
    // `right` never falls left of x, so the label width w is never negative.
    double right = std::max(x, cw - kMargin);
    double w = right - x;
    // A detail label with empty text is laid out as if it were absent.
    bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
    switch (style_) {
        case TableViewCellStyle::Default:
            if (textLabel_) textLabel_->setFrame(Rect{x, 0, w, H});
            break;
        case TableViewCellStyle::Subtitle: {
            // The title then fills the whole height, and the detail collapses to zero height at
            // the bottom.
            if (!hasDetail) {
                if (textLabel_) textLabel_->setFrame(Rect{x, 0, w, H});
                if (detailTextLabel_) detailTextLabel_->setFrame(Rect{x, H, w, 0});
                break;
            }
            double th = textLabel_ ? lineHeightOf(textLabel_->font()) : 0;
            double dh = lineHeightOf(detailTextLabel_->font());
            // The two lines are centred as one block. With H 44, title 22 and detail 15, top is
            // round(3.5) = 4.
            double top = std::round((H - th - dh) / 2);
            if (textLabel_) textLabel_->setFrame(Rect{x, top, w, th});
            detailTextLabel_->setFrame(Rect{x, top + th, w, dh});
            break;
        }
        case TableViewCellStyle::Value1: {
            // The title is as wide as its measured text, up to w. The detail is right-aligned at
            // `right` within what is left, less a 10-point gap when the title has width.
            double tw = textLabel_ ? std::min(w, std::ceil(textLabel_->font().sizeOfText(textLabel_->text()).width)) : 0;
            if (textLabel_) textLabel_->setFrame(Rect{x, 0, tw, H});
            if (detailTextLabel_) {
                double room = std::max(0.0, w - tw - (tw > 0 ? 10 : 0));
                double dw = std::min(room, std::ceil(detailTextLabel_->font().sizeOfText(detailTextLabel_->text()).width));
                detailTextLabel_->setFrame(Rect{right - dw, 0, dw, H});
            }
            break;
        }
        case TableViewCellStyle::Value2: {
            // The title column is min(w, 67), and the detail starts 6 points after it.
            double tw = std::min(w, kValue2TitleWidth);
            if (textLabel_) textLabel_->setFrame(Rect{x, 0, tw, H});
            if (detailTextLabel_) detailTextLabel_->setFrame(Rect{x + tw + 6, 0, std::max(0.0, w - tw - 6), H});
            break;
        }
    }
    // Runs last so both backgrounds match the bounds just laid out.
    placeBackgrounds();
}

}  // namespace ui
