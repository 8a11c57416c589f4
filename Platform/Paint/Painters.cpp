/*
 * Paints the stock look of the platform's views with cairo. drawContent picks a painter by the
 * view's dynamic type and draws that view's own content; drawOverlay adds a second layer for table
 * cells, alerts, action sheets and pickers. drawKeyboard paints the shared keyboard's keys into a
 * frame. fillRect, strokeRect and drawImage are exported and also used by the painters. Painters
 * may leave a current point or changed line settings in the context, which is why both entry
 * points clear the path first and the activity indicator puts the line cap back.
 */
#include "Platform/Paint/Painters.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gfx/Renderer.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/PageControl.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/View.h"

namespace paint {
namespace {

using gfx::FontSpec;
using gfx::Renderer;
using gfx::TextLayout;
using gfx::TextMetrics;
using gfx::TextSize;
using gfx::Truncation;
using gfx::Wrap;
using ui::Color;
using ui::Rect;

// ---- the system's own colours ----
const Color kTint = Color::rgba(0, 0.478, 1);
// kSeparator rules cell rows and the buttons of alerts and sheets; kHairline edges default bars,
// rounded buttons, rounded text fields and the keyboard's top.
const Color kSeparator = Color::rgba(0.78, 0.78, 0.8);
const Color kHairline = Color::rgba(0.7, 0.7, 0.72);
const Color kBarFill = Color::rgba(0.97, 0.97, 0.97);
const Color kBlackBarFill = Color::rgba(0.1, 0.1, 0.1);
const Color kPlaceholder = Color::white(0.7);
const Color kSelectedBlue = Color::rgba(0.0, 0.45, 0.9);
const Color kSelectedGray = Color::white(0.85);
const Color kSwitchOn = Color::rgba(0.3, 0.85, 0.39);
const Color kKeyboardFill = Color::rgba(0.82, 0.84, 0.86);

}  // namespace

// Builds the path with Renderer::roundedRect at the given corner radius; cairo_fill then consumes
// it, so no path is left behind.
void fillRect(cairo_t* cr, const Rect& r, const Color& c, double radius) {
    Renderer::setSource(cr, c);
    Renderer::roundedRect(cr, r, radius);
    cairo_fill(cr);
}

// cairo strokes centred on the path, so the path is inset by half the width to keep the whole
// stroke inside r, and the radius shrinks by the same amount so the stroke's outer edge keeps the
// curve `radius`. Example: width 1, radius 8 gives a path inset 0.5 with radius 7.5; the radius is
// clamped at 0.
void strokeRect(cairo_t* cr, const Rect& r, const Color& c, double width, double radius) {
    Renderer::setSource(cr, c);
    Renderer::roundedRect(cr, r.insetBy(width / 2, width / 2), std::max(0.0, radius - width / 2));
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

namespace {

// A line one device pixel thick along y (user space), from x0 to x1.
void hairline(cairo_t* cr, double x0, double x1, double y, const Color& c) {
    // One device pixel in user units: at a 2x scale uy becomes 0.5, so the bar is half a point
    // tall. abs() keeps it positive under a flipped transform.
    double ux = 1, uy = 1;
    cairo_device_to_user_distance(cr, &ux, &uy);
    Renderer::setSource(cr, c);
    cairo_rectangle(cr, x0, y, x1 - x0, std::abs(uy));
    cairo_fill(cr);
}

// The vertical counterpart of hairline: one device pixel wide along x, from y0 to y1.
void vline(cairo_t* cr, double x, double y0, double y1, const Color& c) {
    double ux = 1, uy = 1;
    cairo_device_to_user_distance(cr, &ux, &uy);
    Renderer::setSource(cr, c);
    cairo_rectangle(cr, x, y0, std::abs(ux), y1 - y0);
    cairo_fill(cr);
}

// Scales the alpha the colour already has: a colour at 0.3 dimmed by 0.45 ends at 0.135.
Color withAlpha(Color c, double a) {
    c.a *= a;
    return c;
}

// Empty text draws nothing, not even the shadow. The height given to drawLayout is at least one
// line, so a single line still shows when the text rect is shorter than that.
void drawLabel(cairo_t* cr, const ui::Label& label) {
    if (label.text().empty()) return;
    Rect b = label.bounds();
    Rect tr = label.textRectForBounds(b, 0);
    TextLayout layout = label.layoutText(b.width());
    FontSpec font = label.effectiveFont().spec();
    double maxHeight = std::max(tr.height(), layout.lineHeight);
    // The shadow uses the same layout, shifted by the offset and drawn first so the text covers
    // it; save/restore undoes the shift.
    if (auto shadow = label.shadowColor(); shadow && !shadow->isClear()) {
        ui::Size o = label.shadowOffset();
        cairo_save(cr);
        cairo_translate(cr, o.width, o.height);
        Renderer::drawLayout(cr, layout, font, *shadow, b, tr.y(), maxHeight, label.textAlignment());
        cairo_restore(cr);
    }
    Color color = label.currentTextColor();
    if (!label.isEnabled()) color = withAlpha(color, 0.45);
    Renderer::drawLayout(cr, layout, font, color, b, tr.y(), maxHeight, label.textAlignment());
}

// A view with no current image draws nothing.
void drawImageView(cairo_t* cr, const ui::ImageView& view) {
    auto image = view.currentImage();
    if (!image) return;
    drawImage(cr, *image, view.bounds(), view.contentMode());
}

// A background image takes precedence over every type's own drawing; Custom buttons without one
// draw nothing here, apart from the highlight glow.
void drawButton(cairo_t* cr, const ui::Button& button) {
    Rect b = button.bounds();
    unsigned state = button.state();
    if (auto bg = button.currentBackgroundImage()) {
        drawImage(cr, *bg, button.backgroundRectForBounds(b), ui::ContentMode::ScaleToFill);
    } else if (button.buttonType() == ui::ButtonType::RoundedRect) {
        fillRect(cr, b, (state & ui::ControlState::Highlighted) ? Color::white(0.85) : Color::whiteColor(), 8);
        strokeRect(cr, b, kHairline, 1, 8);
    } else if (button.buttonType() != ui::ButtonType::Custom) {
        // Info, disclosure and add buttons: a ringed glyph in the middle.
        double d = std::min({22.0, b.width(), b.height()});
        // The glyph fits a 22-point square, smaller when the bounds are: a 44×30 button gives d =
        // 22, a ring of radius 10, plus arms of 5.5 or an "i" with its dot at cy - 5.5.
        double cx = b.midX(), cy = b.midY();
        // InfoLight is drawn white; every other glyph type takes the tint.
        Color ink = button.buttonType() == ui::ButtonType::InfoLight ? Color::whiteColor() : kTint;
        Renderer::setSource(cr, ink);
        cairo_set_line_width(cr, 1.5);
        cairo_arc(cr, cx, cy, d / 2 - 1, 0, 2 * M_PI);
        cairo_stroke(cr);
        if (button.buttonType() == ui::ButtonType::ContactAdd) {
            cairo_move_to(cr, cx - d / 4, cy);
            cairo_line_to(cr, cx + d / 4, cy);
            cairo_move_to(cr, cx, cy - d / 4);
            cairo_line_to(cr, cx, cy + d / 4);
            cairo_stroke(cr);
        } else {
            cairo_rectangle(cr, cx - 1, cy - d / 8, 2, d / 3);
            cairo_arc(cr, cx, cy - d / 4, 1.3, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    // The glow applies to any type, background image or not: a radial fade from 0.8 white at the
    // centre to clear at 20 points.
    if ((state & ui::ControlState::Highlighted) && button.showsTouchWhenHighlighted()) {
        // cairo_arc joins from any current point with a straight line, so whatever path or point
        // the drawing above left is dropped first.
        cairo_new_path(cr);
        cairo_pattern_t* glow = cairo_pattern_create_radial(b.midX(), b.midY(), 0, b.midX(), b.midY(), 20);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.8);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, b.midX(), b.midY(), 20, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
}

void drawTextField(cairo_t* cr, const ui::TextField& field) {
    Rect b = field.bounds();
    // Enabled fields use background(); disabled ones use disabledBackground() when set, otherwise
    // fall back to background().
    ui::ImagePtr bg = field.isEnabled() ? field.background() : (field.disabledBackground() ? field.disabledBackground() : field.background());
    if (bg) {
        drawImage(cr, *bg, b, ui::ContentMode::ScaleToFill);
    } else {
        switch (field.borderStyle()) {
            case ui::TextBorderStyle::Line: strokeRect(cr, b, Color::black(), 1); break;
            case ui::TextBorderStyle::Bezel:
                fillRect(cr, b, Color::whiteColor());
                strokeRect(cr, b, Color::white(0.55), 1);
                break;
            case ui::TextBorderStyle::RoundedRect:
                fillRect(cr, b, Color::whiteColor(), 6);
                strokeRect(cr, b, kHairline, 1, 6);
                break;
            case ui::TextBorderStyle::None: break;
        }
    }
    bool editing = field.isEditing();
    // The editing rect and the text rect come from the field, so text and caret follow whichever
    // layout applies right now.
    Rect tr = editing ? field.editingRectForBounds(b) : field.textRectForBounds(b);
    FontSpec font = field.font().spec();
    std::string shown = field.text();
    cairo_save(cr);
    // Clips horizontally to the text rect but keeps the full height, so glyphs reaching above or
    // below the line are not cut.
    cairo_rectangle(cr, tr.x(), b.y(), tr.width(), b.height());
    cairo_clip(cr);
    double textWidth = 0;
    if (!shown.empty()) {
        // When not editing, the text is cut at the tail to fit; while editing, the whole text is
        // kept and may run past the left edge, hidden by the clip.
        std::string line = editing ? shown : TextMetrics::truncate(shown, font, tr.width(), Truncation::Tail);
        textWidth = TextMetrics::measure(line, font).width;
        double x = Renderer::alignedX(tr, std::min(textWidth, tr.width()), field.textAlignment());
        // While editing, the end of a long text stays in sight, as the caret is there.
        if (editing && textWidth > tr.width()) x = tr.maxX() - textWidth;
        Color color = field.textColor();
        if (!field.isEnabled()) color = withAlpha(color, 0.45);
        Renderer::setSource(cr, color);
        Renderer::drawLine(cr, line, font, x, tr.y());
        // textWidth becomes the right edge of the drawn text, measured from tr.x(). Example: tr
        // 100 wide, text 150 wide while editing: x = tr.maxX() - 150, 50 left of tr.x(), so
        // textWidth = -50 + 150 = 100.
        textWidth = x - tr.x() + textWidth;
    } else if (!field.placeholder().empty()) {
        Rect pr = field.placeholderRectForBounds(b);
        std::string line = TextMetrics::truncate(field.placeholder(), font, pr.width(), Truncation::Tail);
        double w = TextMetrics::measure(line, font).width;
        Renderer::setSource(cr, kPlaceholder);
        Renderer::drawLine(cr, line, font, Renderer::alignedX(pr, std::min(w, pr.width()), field.textAlignment()),
                           pr.y());
        // With only a placeholder shown, the caret goes where empty text would start.
        textWidth = 0;
    }
    if (editing) {
        double x;
        if (shown.empty()) {
            x = Renderer::alignedX(tr, 0, field.textAlignment());
        } else {
            // The caret sits at the end of the selection.
            std::size_t units = field.selectedRange().location + field.selectedRange().length;
            // units and total count UTF-16 code units, the unit of the field's selected range.
            std::size_t total = ui::utf16Length(shown);
            if (units >= total) {
                x = tr.x() + textWidth;
            } else {
                // Removing everything from the caret to the end leaves the text before the caret.
                // The caret is the text's left edge plus that prefix's width: with the left edge
                // at tr.x() - 50 and a 60-point prefix it lands at tr.x() + 10.
                std::string prefix = ui::replaceUtf16Range(shown, ui::TextRange{units, total - units}, "");
                double full = TextMetrics::measure(shown, font).width;
                x = tr.x() + textWidth - full + TextMetrics::measure(prefix, font).width;
            }
        }
        Renderer::setSource(cr, kTint);
        // The 2-point caret is held inside the clip at the right edge and is at least 1 point
        // tall.
        cairo_rectangle(cr, std::min(x, tr.maxX() - 2), tr.y() + 1, 2, std::max(1.0, tr.height() - 2));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // Drawn after the restore, so the clear button is not bound by the text clip: a gray disc one
    // point inside its rect, with a white cross whose arms reach 0.4 of its radius.
    if (field.isShowingClearButton()) {
        cairo_new_path(cr);
        Rect c = field.clearButtonRectForBounds(b);
        double r = c.width() / 2 - 1;
        Renderer::setSource(cr, Color::white(0.7));
        cairo_arc(cr, c.midX(), c.midY(), r, 0, 2 * M_PI);
        cairo_fill(cr);
        Renderer::setSource(cr, Color::whiteColor());
        cairo_set_line_width(cr, 1.5);
        double k = r * 0.4;
        cairo_move_to(cr, c.midX() - k, c.midY() - k);
        cairo_line_to(cr, c.midX() + k, c.midY() + k);
        cairo_move_to(cr, c.midX() + k, c.midY() - k);
        cairo_line_to(cr, c.midX() - k, c.midY() + k);
        cairo_stroke(cr);
    }
}

// A view with no text that is not being edited draws nothing; one being edited still shows its
// caret.
void drawTextView(cairo_t* cr, const ui::TextView& view) {
    if (!view.hasText() && !view.isEditing()) return;
    Rect b = view.bounds();
    FontSpec font = view.font().spec();
    // The text lies 8 points in from every edge, as the view lays it out for its content size and
    // scrolling.
    const double inset = b.width() > 16 ? 8 : 0;
    // Bounds of 16 points or less get no inset, so the area's width never goes negative.
    const Rect area{b.x() + inset, b.y(), b.width() - 2 * inset, b.height()};
    // top is where the first line sits in view coordinates: 8 points below the view's top, moved
    // up by the scroll offset. At offset 100 it is y - 92.
    double top = b.y() + 8 - view.contentOffset().y;
    cairo_save(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_clip(cr);
    const double lineHeight = TextMetrics::lineHeight(font);
    if (view.hasText()) {
        // Only the lines in sight (and one more at either end, for ink that reaches past its line).
        const ui::TextView::ShownLines shown = view.linesBetween(b.y() - top - lineHeight, b.maxY() - top + lineHeight);
        // The range handed to linesBetween is relative to top. shown.top is where the first
        // returned line starts relative to top, so the layout is drawn at top + shown.top.
        if (!shown.layout.lines.empty())
            Renderer::drawLayout(cr, shown.layout, font, view.textColor(), area, top + shown.top, -1,
                                 view.textAlignment());
    }
    if (view.isEditing()) {
        // The caret at the end of the selection.
        const ui::TextView::CaretPlace caret = view.caretPlace();
        const double x = Renderer::alignedX(area, std::min(caret.lineWidth, area.width()), view.textAlignment()) +
                         std::min(caret.before, area.width());
        Renderer::setSource(cr, kTint);
        cairo_rectangle(cr, std::min(x, area.maxX() - 2), top + caret.lineTop + 1, 2, std::max(1.0, lineHeight - 2));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void drawSwitch(cairo_t* cr, const ui::Switch& sw) {
    Rect b = sw.bounds();
    // The track sits at the top-left of the bounds and is at most 51×31; half its height as the
    // radius makes it a pill.
    Rect track{b.x(), b.y(), std::min(51.0, b.width()), std::min(31.0, b.height())};
    double r = track.height() / 2;
    // A disabled switch draws every part at half alpha.
    double alpha = sw.isEnabled() ? 1 : 0.5;
    if (sw.isOn()) {
        // On: filled with onTintColor, or the stock green. Off: white, ringed with light gray.
        fillRect(cr, track, withAlpha(sw.onTintColor().value_or(kSwitchOn), alpha), r);
    } else {
        fillRect(cr, track, withAlpha(Color::whiteColor(), alpha), r);
        strokeRect(cr, track, withAlpha(Color::white(0.88), alpha), 1.5, r);
    }
    // With a 31-point track the knob is 28 across, 1.5 in from the track's edge, at the right end
    // when on and the left end when off.
    double knob = track.height() - 3;
    double kx = sw.isOn() ? track.maxX() - 1.5 - knob : track.x() + 1.5;
    Rect k{kx, track.y() + 1.5, knob, knob};
    // The shadow is the same disc moved 1 point down at 12% black; drawn first, only its lower
    // edge shows below the knob.
    fillRect(cr, k.offsetBy(0, 1), withAlpha(Color::black(), 0.12 * alpha), knob / 2);
    fillRect(cr, k, withAlpha(Color::whiteColor(), alpha), knob / 2);
    strokeRect(cr, k, withAlpha(Color::white(0.85), alpha), 0.5, knob / 2);
}

void drawSegmented(cairo_t* cr, const ui::SegmentedControl& seg) {
    Rect b = seg.bounds();
    // A disabled control dims the tint to 45%, so fills, dividers, outline and titles all dim.
    Color tint = seg.tintColor().value_or(kTint);
    if (!seg.isEnabled()) tint = withAlpha(tint, 0.45);
    const double radius = 4;
    FontSpec font = ui::Font::boldSystem(13).spec();
    std::size_t n = seg.numberOfSegments();
    for (std::size_t i = 0; i < n; ++i) {
        Rect r = seg.rectForSegment(i);
        bool selected = static_cast<int>(i) == seg.selectedSegmentIndex();
        // The selected segment's fill is clipped to the control's rounded outline, so the end
        // segments get rounded outer corners.
        if (selected) {
            cairo_save(cr);
            Renderer::roundedRect(cr, b.insetBy(0.5, 0.5), radius);
            cairo_clip(cr);
            fillRect(cr, r, tint);
            cairo_restore(cr);
        }
        Color ink = selected ? Color::whiteColor() : tint;
        // ink colours only titles; images are drawn as they are, centred at their natural size.
        if (!seg.isEnabledForSegment(i)) ink = withAlpha(ink, 0.4);
        if (auto image = seg.imageForSegment(i)) {
            ui::Size s = image->size();
            drawImage(cr, *image, Rect{r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height},
                                ui::ContentMode::ScaleToFill);
        } else {
            // Titles are bold 13-point, cut to the segment's width less 8, centred; the vertical
            // offset is floored to whole points.
            std::string title = TextMetrics::truncate(seg.titleForSegment(i), font, std::max(0.0, r.width() - 8), Truncation::Tail);
            TextSize ts = TextMetrics::measure(title, font);
            Renderer::setSource(cr, ink);
            Renderer::drawLine(cr, title, font, r.midX() - ts.width / 2,
                               r.y() + std::floor((r.height() - ts.height) / 2));
        }
        // Each segment after the first gets a divider along its left edge, the control's full
        // height.
        if (i > 0) vline(cr, r.x(), b.y(), b.maxY(), tint);
    }
    // The outline goes last, over the fills and dividers.
    strokeRect(cr, b, tint, 1, radius);
}

void drawPageControl(cairo_t* cr, const ui::PageControl& pc) {
    // Hidden dots or no pages: nothing drawn.
    if (pc.isShowingNoDots() || pc.numberOfPages() <= 0) return;
    Rect b = pc.bounds();
    // Dots are 7 across, 16 apart centre to centre. The row spans 7 + 16(n - 1): three pages give
    // 39 points, centred in the bounds.
    const double dot = 7, pitch = 16;
    int n = pc.numberOfPages();
    double width = dot + pitch * (n - 1);
    double x0 = b.midX() - width / 2, cy = b.midY();
    for (int i = 0; i < n; ++i) {
        bool current = i == pc.currentPage();
        Color c = current ? pc.currentPageIndicatorTintColor().value_or(Color::whiteColor())
                          : pc.pageIndicatorTintColor().value_or(Color::white(1, 0.3));
        Renderer::setSource(cr, c);
        cairo_arc(cr, x0 + dot / 2 + pitch * i, cy, dot / 2, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void drawActivityIndicator(cairo_t* cr, const ui::ActivityIndicator& ai) {
    // Stopped and set to hide when stopped: nothing. A stopped indicator that does not hide still
    // draws its spokes.
    if (!ai.isAnimating() && ai.hidesWhenStopped()) return;
    Rect b = ai.bounds();
    // A colour of its own wins; otherwise the Gray style draws mid-gray and any other style draws
    // white.
    Color c = ai.color().value_or(ai.style() == ui::ActivityIndicatorStyle::Gray ? Color::white(0.5) : Color::whiteColor());
    double r = std::min(b.width(), b.height()) / 2;
    double cx = b.midX(), cy = b.midY();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, std::max(1.5, r / 5));
    // Twelve spokes, 30 degrees apart, starting straight up and running clockwise in y-down space.
    // Alpha rises from 0.25 on the first to 1 on the last, and each spoke runs from half the
    // radius to one point inside it.
    for (int i = 0; i < 12; ++i) {
        double angle = i * M_PI / 6 - M_PI / 2;
        Renderer::setSource(cr, withAlpha(c, 0.25 + 0.75 * (i / 11.0)));
        cairo_move_to(cr, cx + std::cos(angle) * r * 0.5, cy + std::sin(angle) * r * 0.5);
        cairo_line_to(cr, cx + std::cos(angle) * (r - 1), cy + std::sin(angle) * (r - 1));
        cairo_stroke(cr);
    }
    // Puts back cairo's default butt cap, so later strokes are not rounded.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void drawCellBackground(cairo_t* cr, const ui::TableViewCell& cell) {
    Rect b = cell.bounds();
    bool lit = cell.isSelected() || cell.isHighlighted();
    // Only a lit cell with no selectedBackgroundView and a selection style other than None gets a
    // fill: blue for Blue, light gray otherwise.
    if (!lit || cell.selectedBackgroundView() || cell.selectionStyle() == ui::TableViewCellSelectionStyle::None) return;
    fillRect(cr, b, cell.selectionStyle() == ui::TableViewCellSelectionStyle::Blue ? kSelectedBlue : kSelectedGray);
}

void drawCellOverlay(cairo_t* cr, const ui::TableViewCell& cell) {
    Rect b = cell.bounds();
    // Stock accessory glyphs are drawn only when the cell has no accessory view of its own.
    if (!cell.accessoryView() && cell.accessoryType() != ui::TableViewCellAccessoryType::None) {
        Rect a = cell.accessoryRect();
        double cx = a.midX(), cy = a.midY();
        // Glyphs turn white only on a lit cell with the Blue selection style. The detail
        // disclosure button keeps the tint either way.
        bool lit = (cell.isSelected() || cell.isHighlighted()) &&
                   cell.selectionStyle() == ui::TableViewCellSelectionStyle::Blue;
        switch (cell.accessoryType()) {
            case ui::TableViewCellAccessoryType::DisclosureIndicator:
                Renderer::setSource(cr, lit ? Color::whiteColor() : Color::white(0.7));
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, cx - 2.5, cy - 6);
                cairo_line_to(cr, cx + 3, cy);
                cairo_line_to(cr, cx - 2.5, cy + 6);
                cairo_stroke(cr);
                break;
            case ui::TableViewCellAccessoryType::Checkmark:
                Renderer::setSource(cr, lit ? Color::whiteColor() : kTint);
                cairo_set_line_width(cr, 2);
                cairo_move_to(cr, cx - 6, cy);
                cairo_line_to(cr, cx - 2, cy + 4);
                cairo_line_to(cr, cx + 6, cy - 5);
                cairo_stroke(cr);
                break;
            case ui::TableViewCellAccessoryType::DetailDisclosureButton:
                Renderer::setSource(cr, kTint);
                cairo_set_line_width(cr, 1.5);
                cairo_arc(cr, cx, cy, 10, 0, 2 * M_PI);
                cairo_stroke(cr);
                cairo_rectangle(cr, cx - 1, cy - 2, 2, 7);
                cairo_arc(cr, cx, cy - 5, 1.3, 0, 2 * M_PI);
                cairo_fill(cr);
                break;
            case ui::TableViewCellAccessoryType::None: break;
        }
    }
    // The separator lies inside the bounds along the bottom. Plain cells inset it by kMargin from
    // the left; cells in a group run it edge to edge.
    if (cell.separatorStyle() != ui::TableViewCellSeparatorStyle::None) {
        double ux = 1, uy = 1;
        cairo_device_to_user_distance(cr, &ux, &uy);
        Color c = cell.separatorColor().value_or(kSeparator);
        double inset = cell.groupPosition() == ui::TableViewCellGroupPosition::None ? ui::TableViewCell::kMargin : 0;
        hairline(cr, b.x() + inset, b.maxX(), b.maxY() - std::abs(uy), c);
    }
}

// The band the picked rows rest in: faintly shaded, ruled above and below, over the wheels.
void drawSelectionBand(cairo_t* cr, const ui::PickerView& picker) {
    // The band's rect comes from the picker; both rules are one device pixel thick.
    const Rect band = picker.selectionIndicatorRect();
    fillRect(cr, band, Color::rgba(0, 0, 0, 0.05));
    hairline(cr, band.x(), band.maxX(), band.y(), Color::white(0.7));
    hairline(cr, band.x(), band.maxX(), band.maxY(), Color::white(0.7));
}

// A background image fills the bar and nothing else is drawn, not even the edge line.
void drawBar(cairo_t* cr, const ui::View& bar, ui::BarStyle style, const std::shared_ptr<ui::Image>& image,
             bool lineAtBottom, const std::optional<Color>& barTint = std::nullopt) {
    Rect b = bar.bounds();
    if (image) {
        drawImage(cr, *image, b, ui::ContentMode::ScaleToFill);
        return;
    }
    // A bar with a background colour of its own shows that; a tinted bar its tint, opaque, lighter
    // at the top (the skins give their bar colours with a small alpha meant for the bar's own
    // shading); otherwise the style's.
    if (!bar.backgroundColor() || bar.backgroundColor()->isClear()) {
        // The tint's top stop is brightened 30% of the way to white: r = 0.2 becomes 0.2 + 0.8 ×
        // 0.3 = 0.44. rgb stops ignore the tint's alpha, so the bar is opaque.
        if (barTint && !barTint->isClear()) {
            const Color& t = *barTint;
            cairo_pattern_t* fill = cairo_pattern_create_linear(0, b.y(), 0, b.maxY());
            cairo_pattern_add_color_stop_rgb(fill, 0, t.r + (1 - t.r) * 0.3, t.g + (1 - t.g) * 0.3, t.b + (1 - t.b) * 0.3);
            cairo_pattern_add_color_stop_rgb(fill, 1, t.r, t.g, t.b);
            // save/restore keeps the gradient from staying the context's source for later drawing.
            cairo_save(cr);
            cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
            cairo_set_source(cr, fill);
            cairo_fill(cr);
            cairo_restore(cr);
            cairo_pattern_destroy(fill);
        } else {
            fillRect(cr, b, style == ui::BarStyle::Default ? kBarFill : kBlackBarFill);
        }
    }
    // The edge line sits inside the bounds, at the bottom for navigation bars and at the top for
    // toolbars; black bars get a black line.
    double ux = 1, uy = 1;
    cairo_device_to_user_distance(cr, &ux, &uy);
    Color line = style == ui::BarStyle::Default ? kHairline : Color::black();
    hairline(cr, b.x(), b.maxX(), lineAtBottom ? b.maxY() - std::abs(uy) : b.y(), line);
}

// Alerts pass radius 7 and action sheets 0; the fill is near-white at 0.98 alpha.
void drawPanel(cairo_t* cr, const ui::View& v, double radius) {
    // The panel itself (unless the view has a background of its own, drawn already).
    if (!v.backgroundColor() || v.backgroundColor()->isClear()) fillRect(cr, v.bounds(), Color::white(0.97, 0.98), radius);
}

// Lines between an alert's or a sheet's buttons: above each, and between neighbours on one row.
void drawButtonRules(cairo_t* cr, const std::vector<std::shared_ptr<ui::Button>>& buttons) {
    // Missing or hidden buttons get no rules. Each shown button gets a rule along the top of its
    // frame.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& bt = buttons[i];
        if (!bt || bt->isHidden()) continue;
        Rect f = bt->frame();
        hairline(cr, f.x(), f.maxX(), f.y(), kSeparator);
        // A vertical rule goes at a button's left edge only when the previous button is on the
        // same row (tops within half a point) and lies to its left.
        if (i > 0 && buttons[i - 1] && std::abs(buttons[i - 1]->frame().y() - f.y()) < 0.5 && buttons[i - 1]->frame().x() < f.x())
            vline(cr, f.x(), f.y(), f.maxY(), kSeparator);
    }
}

// A gray copy one point lower shows under the key's bottom edge as a shadow. The title is black,
// centred, at fontSize points.
void drawKey(cairo_t* cr, const Rect& r, const std::string& title, const Color& fill, double fontSize = 18) {
    fillRect(cr, r.offsetBy(0, 1), Color::white(0.53), 5);
    fillRect(cr, r, fill, 5);
    if (title.empty()) return;
    FontSpec font{fontSize, false, false};
    TextSize ts = TextMetrics::measure(title, font);
    Renderer::setSource(cr, Color::black());
    Renderer::drawLine(cr, title, font, r.midX() - ts.width / 2, r.y() + std::floor((r.height() - ts.height) / 2));
}

}  // namespace

// The key rects come from Keyboard::shared().keys(frame), so they are laid out for this frame.
void drawKeyboard(cairo_t* cr, const Rect& frame) {
    auto& kb = ui::Keyboard::shared();
    fillRect(cr, frame, kKeyboardFill);
    hairline(cr, frame.x(), frame.maxX(), frame.y(), kHairline);
    const ui::KeyboardType type = kb.keyboardType();
    const bool pad = type == ui::KeyboardType::NumberPad || type == ui::KeyboardType::DecimalPad ||
                     type == ui::KeyboardType::PhonePad;
    const Color special = Color::rgba(0.67, 0.7, 0.74);
    for (const ui::KeyboardKey& key : kb.keys(frame)) {
        // Number, decimal and phone pads get flat, square keys inset half a point, with a
        // one-point gap of the keyboard's fill between neighbours and no shadow; other keyboards
        // get rounded keys with shadows.
        if (!pad) {
            drawKey(cr, key.rect, key.title, key.special ? special : Color::whiteColor(), key.fontSize);
            continue;
        }
        fillRect(cr, key.rect.insetBy(0.5, 0.5), key.special ? special : Color::whiteColor());
        if (key.title.empty()) continue;
        FontSpec font{key.fontSize, false, false};
        TextSize ts = TextMetrics::measure(key.title, font);
        Renderer::setSource(cr, Color::black());
        Renderer::drawLine(cr, key.title, font, key.rect.midX() - ts.width / 2,
                           key.rect.y() + std::floor((key.rect.height() - ts.height) / 2));
    }
}

void drawContent(cairo_t* cr, const ui::View& v) {
    // Text drawing leaves a current point behind; no shape may start from it.
    cairo_new_path(cr);
    // A view that draws itself knows best, over what its class would draw.
    if (auto* d = dynamic_cast<const gfx::Drawing*>(&v)) {
        // save/restore keeps a self-drawing view's changes to the context from reaching the views
        // drawn after it.
        cairo_save(cr);
        d->draw(cr, v.bounds());
        cairo_restore(cr);
    } else if (auto* button = dynamic_cast<const ui::Button*>(&v)) {
        drawButton(cr, *button);
    } else if (auto* label = dynamic_cast<const ui::Label*>(&v)) {
        drawLabel(cr, *label);
    } else if (auto* iv = dynamic_cast<const ui::ImageView*>(&v)) {
        drawImageView(cr, *iv);
    } else if (auto* tf = dynamic_cast<const ui::TextField*>(&v)) {
        drawTextField(cr, *tf);
    } else if (auto* tv = dynamic_cast<const ui::TextView*>(&v)) {
        drawTextView(cr, *tv);
    } else if (auto* sw = dynamic_cast<const ui::Switch*>(&v)) {
        drawSwitch(cr, *sw);
    } else if (auto* seg = dynamic_cast<const ui::SegmentedControl*>(&v)) {
        drawSegmented(cr, *seg);
    } else if (auto* pc = dynamic_cast<const ui::PageControl*>(&v)) {
        drawPageControl(cr, *pc);
    } else if (auto* ai = dynamic_cast<const ui::ActivityIndicator*>(&v)) {
        drawActivityIndicator(cr, *ai);
    } else if (auto* cell = dynamic_cast<const ui::TableViewCell*>(&v)) {
        // Cells paint only their selection fill here; the accessory glyphs and separator come from
        // drawOverlay.
        drawCellBackground(cr, *cell);
    } else if (auto* tb = dynamic_cast<const ui::Toolbar*>(&v)) {
        // Only toolbars pass a tint; navigation bars get the style's fill unless they have a
        // background colour or image.
        drawBar(cr, *tb, tb->barStyle(), tb->backgroundImage(), false, tb->tintColor());
    } else if (auto* nb = dynamic_cast<const ui::NavigationBar*>(&v)) {
        drawBar(cr, *nb, nb->barStyle(), nb->backgroundImage(), true);
    } else if (dynamic_cast<const ui::AlertView*>(&v)) {
        drawPanel(cr, v, 7);
    } else if (dynamic_cast<const ui::ActionSheet*>(&v)) {
        drawPanel(cr, v, 0);
    }
}

void drawOverlay(cairo_t* cr, const ui::View& v) {
    cairo_new_path(cr);
    if (auto* cell = dynamic_cast<const ui::TableViewCell*>(&v)) {
        drawCellOverlay(cr, *cell);
    } else if (auto* alert = dynamic_cast<const ui::AlertView*>(&v)) {
        drawButtonRules(cr, alert->buttonViews());
    } else if (auto* sheet = dynamic_cast<const ui::ActionSheet*>(&v)) {
        drawButtonRules(cr, sheet->buttonViews());
    } else if (auto* picker = dynamic_cast<const ui::PickerView*>(&v); picker && picker->showsSelectionIndicator()) {
        drawSelectionBand(cr, *picker);
    }
}

void drawImage(cairo_t* cr, const ui::Image& image, const Rect& rect, ui::ContentMode mode) {
    // A rect with a non-finite value draws nothing.
    if (!ui::isFinite(rect)) return;
    // Stretchable images under ScaleToFill or Redraw are stretched around their cap insets to fill
    // rect. In every other case the image is placed at the rect that rectForContentMode gives for
    // its size and the mode.
    if (image.isStretchable() && (mode == ui::ContentMode::ScaleToFill || mode == ui::ContentMode::Redraw))
        Renderer::drawStretchedPicture(cr, image, image.capInsets(), rect);
    else
        Renderer::drawPicture(cr, image, ui::Image::rectForContentMode(image.size(), rect, mode));
}

}  // namespace paint
