/*
 * Puts a required-field mark and a hidden message on a caption label, and later shows that message
 * as a timed box over the root navigation view. Every piece is found again by its tag among direct
 * subviews, so setToastMessage can be called again and again: the mark and the message holder are
 * made once, and later calls only change the text. showToast reads the holder's text, sizes a box
 * to fit it, fades the box in and schedules toastMessageStop, which removes a box by its tag.
 */
#include "Classes/MainUI/UIController/Form/Fields/DKLabelSetting.h"

#include <algorithm>

#include "Classes/Core/DKFunction.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Only direct subviews are searched, and the first one with the tag wins.
std::shared_ptr<ui::View> subviewWithTag(const ui::View& view, int tag) {
    for (const auto& sub : view.subviews())
        if (sub->tag() == tag) return sub;
    return nullptr;
}

std::shared_ptr<ui::View> rootNavigationView() {
    // Null when there is no root navigation controller, which makes both showToast and
    // toastMessageStop do nothing.
    auto nav = DKFunction::rootNavigationController();
    return nav ? nav->view() : nullptr;
}

}  // namespace

void DKLabelSetting::setToastMessage(ui::Label& label, const std::string& message) {
    // The mark is made only on the first call, so calling again never stacks a second mark.
    if (!subviewWithTag(label, kMarkTag)) {
        auto image = ui::Image::named("headerArrow.png");
        // Without the picture an empty image view still carries the tag, so hasMark stays true.
        auto mark = image ? ui::ImageView::withImage(image) : ui::ImageView::create();
        mark->setTag(kMarkTag);
        // A line of the word high: in a lower label it would stand out above the mark, whose top
        // is the row's top edge.
        const ui::Font font = ui::Font::system(8);
        auto word = ui::Label::create(ui::Rect{12, 0, 25, font.lineHeight()});
        word->setText(kMarkText);
        word->setTextColor(ui::Color::white(0.5));
        word->setBackgroundColor(ui::Color::clear());
        word->setFont(font);
        mark->addSubview(word);
        label.addSubview(mark);
    }
    auto holder = std::dynamic_pointer_cast<ui::Label>(subviewWithTag(label, kMessageTag));
    if (!holder) {
        // The holder is zero-sized and hidden; it only stores the message text for later reads.
        holder = ui::Label::create(ui::Rect{0, 0, 0, 0});
        holder->setTag(kMessageTag);
        holder->setHidden(true);
        label.addSubview(holder);
    }
    holder->setText(message);
}

bool DKLabelSetting::hasMark(const ui::Label& label) { return subviewWithTag(label, kMarkTag) != nullptr; }

std::string DKLabelSetting::toastMessage(const ui::Label& label) {
    // A message kept on a label without the mark still reads as "".
    if (!hasMark(label)) return {};
    auto holder = std::dynamic_pointer_cast<ui::Label>(subviewWithTag(label, kMessageTag));
    return holder ? holder->text() : std::string();
}

void DKLabelSetting::showToast(ui::Label& label) {
    auto holder = std::dynamic_pointer_cast<ui::Label>(subviewWithTag(label, kMessageTag));
    auto root = rootNavigationView();
    // Any missing piece (the mark, the holder or the root view) makes this a no-op, and no timer
    // is started.
    if (!hasMark(label) || !holder || !root) return;
    // The navigation view is laid out for the orientation the interface has now.
    const double W = root->bounds().width(), H = root->bounds().height();
    const gfx::FontSpec font = ui::Font::system(18).spec();
    const gfx::TextLayout layout =
        gfx::TextMetrics::layout(holder->text(), font, std::max(0.0, W - 80), 0, gfx::Wrap::Word);
    // For example, W = 320 with text measured 300 wide gives w = 240 and a box 260 wide at x = 30.
    const double w = std::min(layout.width, W - 80);
    const double h = std::min(layout.height, H - 80);

    auto background = ui::Image::named("bkToastMsg.png");
    auto box = background ? ui::ImageView::withImage(background->stretchableImage(18, 20)) : ui::ImageView::create();
    // The box is 20 wider and 10 taller than the text, which sits at (15, 5) inside it; the extra
    // 50 in the y term puts the box 20 points above the vertical centre.
    box->setFrame(ui::Rect{(W - w - 20) / 2, (H - h - 50) / 2, w + 20, h + 10});
    box->setTag(kToastTag);
    auto text = ui::Label::create(ui::Rect{15, 5, w, h});
    text->setText(holder->text());
    text->setNumberOfLines(99);
    text->setLineBreakMode(ui::LineBreakMode::WordWrap);
    text->setFont(ui::Font::system(18));
    text->setTextColor(ui::Color::whiteColor());
    text->setBackgroundColor(ui::Color::clear());
    box->addSubview(text);
    // The box starts fully transparent and fades to opaque over half a second.
    box->setAlpha(0);
    root->addSubview(box);
    root->bringSubviewToFront(box.get());
    ui::animate(0.5, [box] { box->setAlpha(1); });
    // The callback captures nothing; when it fires it removes whichever tagged box it finds first.
    base::RunLoop::main().callLater(kToastSeconds, [] { toastMessageStop(); });
}

void DKLabelSetting::toastMessageStop() {
    auto root = rootNavigationView();
    if (!root) return;
    // Only the first box with the tag is removed, even if several are on screen.
    if (auto box = subviewWithTag(*root, kToastTag)) box->removeFromSuperview();
}
