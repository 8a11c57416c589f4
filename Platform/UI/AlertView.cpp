/*
 * Implements modal alerts: a title and message over optional text fields and buttons, centred in
 * the key window. Shown alerts sit in a static list that keeps them alive. clickButton tells the
 * delegate, then dismissWithClickedButtonIndex sends will and did, removes the overlay and runs
 * callbacks queued by afterVisibleAlerts whose alerts are all gone. The style decides which fields
 * buildFields makes, and outside the default style the delegate may disable the first other
 * button. Texts, buttons and style set while hidden become views only when show calls
 * rebuildParts.
 */
#include "Platform/UI/AlertView.h"

#include <algorithm>

#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ModalPanel.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

namespace ui {
namespace {

// Labels and fields are kWidth−32 wide.
constexpr double kMargin = 16;
// Each field takes 35 points with its 6-point gap below.
constexpr double kFieldHeight = 29;
const Color kButtonColour = Color::rgba(0, 122 / 255.0, 1);

std::vector<std::shared_ptr<AlertView>>& shown() {
    static std::vector<std::shared_ptr<AlertView>> list;
    return list;
}

// What waits for alerts to go (afterVisibleAlerts), in the order it was asked.
struct Waiting {
    std::vector<std::weak_ptr<AlertView>> alerts;
    std::function<void()> then;
};

std::vector<Waiting>& waiting() {
    static std::vector<Waiting> list;
    return list;
}

// Runs, in order, what no longer waits for an alert on screen.
void runWhatNoLongerWaits() {
    // The list is replaced before any callback runs, so a callback that queues more or dismisses
    // another alert works on the updated list.
    std::vector<std::function<void()>> ready;
    std::vector<Waiting> still;
    for (Waiting& w : waiting()) {
        // A callback keeps waiting while any of its alerts is alive and visible.
        const bool up = std::any_of(w.alerts.begin(), w.alerts.end(), [](const std::weak_ptr<AlertView>& a) {
            auto alert = a.lock();
            return alert && alert->isVisible();
        });
        if (up)
            still.push_back(std::move(w));
        else
            ready.push_back(std::move(w.then));
    }
    waiting() = std::move(still);
    for (auto& then : ready) then();
}

}  // namespace

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : View(Rect{0, 0, kWidth, 0}), title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // The cancel button takes index 0 and the others follow. Cancel "No" with {"Yes"} gives No=0,
    // Yes=1.
    if (cancelButtonTitle) {
        buttons_.push_back(*cancelButtonTitle);
        cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(t);
    setBackgroundColor(Color::white(0.97));
    // Clipping keeps the button backgrounds inside the rounded corners.
    layer().cornerRadius = 7;
    setClipsToBounds(true);
}

AlertView::~AlertView() = default;

void AlertView::describeState(std::map<std::string, std::string>& out) const {
    // The title is always reported, even when empty.
    out["title"] = title_;
    if (!message_.empty()) out["message"] = message_;
}

void AlertView::setTitle(const std::string& title) {
    title_ = title;
    if (visible_) rebuildParts();
}

void AlertView::setMessage(const std::string& message) {
    message_ = message;
    if (visible_) rebuildParts();
}

int AlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    if (visible_) rebuildParts();
    return static_cast<int>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

void AlertView::setCancelButtonIndex(int index) {
    // Unlike the action sheet, an out-of-range index becomes -1, so the button must exist first.
    cancelIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    if (visible_) rebuildParts();
}

int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

int AlertView::indexOfButtonWithTitle(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttons_[static_cast<std::size_t>(i)] == title) return i;
    return -1;
}

// ---- text input ----

void AlertView::setAlertViewStyle(AlertViewStyle style) {
    // Setting the same style keeps the existing fields and their text.
    if (style == style_) return;
    style_ = style;
    buildFields();
    if (visible_) rebuildParts();
}

// The old fields, and what was typed in them, are discarded. New fields are not added here,
// because rebuildParts inserts them.
void AlertView::buildFields() {
    for (auto& f : fields_) f->removeFromSuperview();
    fields_.clear();
    auto make = [this](const std::string& placeholder, bool secure) {
        auto field = TextField::create(Rect{0, 0, kWidth - 2 * kMargin, kFieldHeight});
        field->setPlaceholder(placeholder);
        field->setSecureTextEntry(secure);
        field->setBorderStyle(TextBorderStyle::Line);
        field->setBackgroundColor(Color::whiteColor());
        fields_.push_back(field);
    };
    switch (style_) {
        case AlertViewStyle::Default: break;
        case AlertViewStyle::SecureTextInput: make("", true); break;
        case AlertViewStyle::PlainTextInput: make("", false); break;
        case AlertViewStyle::LoginAndPasswordInput:
            make("Login", false);
            make("Password", true);
            break;
    }
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
    return fields_[static_cast<std::size_t>(index)];
}

bool AlertView::isFirstOtherButtonEnabled() {
    // The default style is always enabled. Otherwise the delegate's answer decides, and no answer
    // means enabled.
    if (style_ == AlertViewStyle::Default) return true;
    if (auto d = delegate())
        if (auto answer = d->alertViewShouldEnableFirstOtherButton(*this)) return *answer;
    return true;
}

// ---- showing ----

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return shown(); }

// With no alert shown the callback runs at once. Otherwise it waits only for the alerts visible
// now, not those shown later.
void AlertView::afterVisibleAlerts(std::function<void()> then) {
    if (!then) return;
    if (shown().empty()) {
        then();
        return;
    }
    std::vector<std::weak_ptr<AlertView>> up(shown().begin(), shown().end());
    waiting().push_back(Waiting{std::move(up), std::move(then)});
}

void AlertView::removeAll() {
    // Queued callbacks are dropped without running.
    waiting().clear();
    auto list = shown();
    shown().clear();
    for (auto& a : list) {
        a->visible_ = false;
        if (Window* w = a->window()) w->removeOverlay(a.get());
        a->removeFromSuperview();
    }
}

void AlertView::show() {
    if (visible_) return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate()) d->willPresentAlertView(*this);
    visible_ = true;
    shown().push_back(self);
    // Only the key window is used. Without one, the alert is recorded but placed nowhere, and no
    // field is focused.
    if (auto window = Window::keyWindow()) window->addOverlay(self);
    rebuildParts();
    if (!fields_.empty() && window()) fields_.front()->becomeFirstResponder();
    if (auto d = delegate()) d->didPresentAlertView(*this);
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    (void)animated;
    if (!visible_) return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    auto d = delegate();
    if (d) d->willDismissWithButtonIndex(*this, index);
    visible_ = false;
    // Editing ends before removal, so a field resigns while still in the alert.
    endEditing();
    auto& list = shown();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (Window* w = window())
        w->removeOverlay(this);
    else
        removeFromSuperview();
    if (d) d->didDismissWithButtonIndex(*this, index);
    // Callbacks run after didDismiss, so they see what the delegate did.
    runWhatNoLongerWaits();
}

bool AlertView::clickButton(int index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    // A disabled first other button refuses the click with no delegate call.
    if (index == firstOtherButtonIndex() && !isFirstOtherButtonEnabled()) return false;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
    return true;
}

void AlertView::cancel() {
    if (!visible_) return;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    // True means the delegate handled the cancel and the alert stays. Otherwise it dismisses with
    // cancelIndex_, which may be -1.
    if (auto d = delegate(); d && d->alertViewCancel(*this)) return;
    dismissWithClickedButtonIndex(cancelIndex_, false);
}

// ---- layout ----

void AlertView::layoutSubviews() {
    if (visible_) layoutAlert();
}

// Makes the alert's own parts again after a change of its texts, buttons or style. They go
// behind anything a subclass added.
void AlertView::rebuildParts() {
    if (textArea_) textArea_->removeFromSuperview();
    for (auto& b : buttonViews_) b->removeFromSuperview();
    buttonViews_.clear();
    buttonOrder_.clear();
    // back counts insert positions from the bottom, so the alert's parts stay under views a
    // subclass added. A field already in the alert keeps its place, and the count moves past it.
    std::size_t back = 0;
    auto addBehind = [&](const std::shared_ptr<View>& v) { insertSubview(v, back++); };

    // The title and the message share one area that scrolls when they are too tall for the screen.
    if (!textArea_) textArea_ = ModalTextArea::create();
    // The labels are detached and re-added only when their text is non-empty, so an emptied title
    // or message drops out.
    if (titleLabel_) titleLabel_->removeFromSuperview();
    if (messageLabel_) messageLabel_->removeFromSuperview();
    if (!title_.empty()) {
        if (!titleLabel_) titleLabel_ = ModalPanel::makeTextLabel(Font::boldSystem(17));
        titleLabel_->setText(ModalPanel::boundedText(title_));
        textArea_->addSubview(titleLabel_);
    }
    if (!message_.empty()) {
        if (!messageLabel_) messageLabel_ = ModalPanel::makeTextLabel(Font::system(14));
        messageLabel_->setText(ModalPanel::boundedText(message_));
        textArea_->addSubview(messageLabel_);
    }
    // The area is added even when both texts are empty, and layoutAlert then gives it a text
    // height of 0.
    addBehind(textArea_);
    for (auto& f : fields_) {
        if (f->superview().get() != this) addBehind(f);
        else ++back;
    }

    // Two buttons sit side by side (the cancel button on the left); more are stacked with the
    // cancel button last.
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) buttonOrder_.push_back(i);
    // Cancel 0 with two buttons gives [0,1], side by side with cancel on the left. With three
    // buttons it gives [1,2,0].
    if (cancelIndex_ >= 0) {
        if (numberOfButtons() == 2)
            buttonOrder_.insert(buttonOrder_.begin(), cancelIndex_);
        else
            buttonOrder_.push_back(cancelIndex_);
    }
    // A weak capture, so a button does not keep its alert alive.
    std::weak_ptr<View> weakSelf = weak_from_this();
    for (int index : buttonOrder_) {
        auto b = ModalPanel::makeButton(buttons_[static_cast<std::size_t>(index)],
                                        index == cancelIndex_ ? Font::boldSystem(17) : Font::system(17), kButtonColour,
                                        [weakSelf, index] {
                                            if (auto self = weakSelf.lock())
                                                static_cast<AlertView*>(self.get())->clickButton(index);
                                        });
        addBehind(b);
        buttonViews_.push_back(b);
    }
    layoutAlert();
}

void AlertView::layoutAlert() {
    double inner = kWidth - 2 * kMargin;
    // The text, measured as laid out (bounded), in the area's own coordinates.
    double textHeight = 0;
    // A label is measured only while it is in the text area. The title is followed by a 4-point
    // gap.
    if (titleLabel_ && titleLabel_->superview() == textArea_) {
        double h = titleLabel_->font().sizeOfText(titleLabel_->text(), Size{inner, 0}).height;
        titleLabel_->setFrame(Rect{kMargin, textHeight, inner, h});
        textHeight += h + 4;
    }
    if (messageLabel_ && messageLabel_->superview() == textArea_) {
        double h = messageLabel_->font().sizeOfText(messageLabel_->text(), Size{inner, 0}).height;
        messageLabel_->setFrame(Rect{kMargin, textHeight, inner, h});
        textHeight += h;
    }
    // What goes below the text: the fields and the buttons.
    bool sideBySide = buttonViews_.size() == 2;
    // Space below the text: a 16-point gap, 35 per field, and the buttons, where two share one 44
    // row. Login and password with two buttons needs 16+70+44=130.
    double below = 16 + static_cast<double>(fields_.size()) * (kFieldHeight + 6);
    if (!buttonViews_.empty())
        below += sideBySide ? kButtonHeight : static_cast<double>(buttonViews_.size()) * kButtonHeight;

    Rect area = superview() ? superview()->bounds() : Rect{0, 0, kWidth, 0};
    if (Window* w = window()) {
        Rect kb = w->keyboardFrame();
        // A showing keyboard cuts the area to the part above the keyboard's top, so the alert
        // centres in what stays visible.
        if (!kb.isEmpty()) area.size.height = std::min(area.height(), std::max(0.0, kb.y() - area.y()));
    }
    // Without a superview the whole text height is allowed.
    double room = superview() ? area.height() - 2 * ModalPanel::kScreenMargin - 20 - below : textHeight;
    double y = 20;
    // The area spans the full width, and the labels inside it are inset by kMargin.
    if (textArea_ && textArea_->superview().get() == this) y += textArea_->place(0, y, kWidth, textHeight, room);
    y += 16;
    for (auto& f : fields_) {
        f->setFrame(Rect{kMargin, y, inner, kFieldHeight});
        y += kFieldHeight + 6;
    }
    bool firstOtherEnabled = isFirstOtherButtonEnabled();
    for (std::size_t k = 0; k < buttonViews_.size(); ++k) {
        auto& b = buttonViews_[k];
        // buttonOrder_ maps each view to its button index, so only the first other button follows
        // the delegate's answer.
        if (buttonOrder_[k] == firstOtherButtonIndex()) b->setEnabled(firstOtherEnabled);
        if (sideBySide)
            b->setFrame(Rect{static_cast<double>(k) * kWidth / 2, y, kWidth / 2, kButtonHeight});
        else
            b->setFrame(Rect{0, y + static_cast<double>(k) * kButtonHeight, kWidth, kButtonHeight});
    }
    if (!buttonViews_.empty())
        y += sideBySide ? kButtonHeight : static_cast<double>(buttonViews_.size()) * kButtonHeight;

    // The alert is centred both ways. A 200-tall alert in a 480-tall area starting at 0 has its
    // top at 140.
    View::setFrame(Rect{area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - y) / 2, kWidth, y});
}

}  // namespace ui
