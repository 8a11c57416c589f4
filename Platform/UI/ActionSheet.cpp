// unity: alone (it names its helpers as the alert does)
#include "Platform/UI/ActionSheet.h"

#include <algorithm>

#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ModalPanel.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/Window.h"

namespace ui {
namespace {

// Inset on both sides of every part and below the last button, so parts are the area's width minus
// 16.
constexpr double kMargin = 8;
const Color kButtonColour = Color::rgba(0, 122 / 255.0, 1);
const Color kDestructiveColour = Color::rgba(1, 59 / 255.0, 48 / 255.0);

// Sheets now shown, oldest first. Each shared_ptr here keeps its sheet alive after the caller
// drops its own pointer, until dismissal or removeAll erases it.
std::vector<std::shared_ptr<ActionSheet>>& shown() {
    static std::vector<std::shared_ptr<ActionSheet>> list;
    return list;
}

}  // namespace

// Indexes follow the order of the arguments. For example, destructive "Delete", others
// {"Copy","Move"} and cancel "Cancel" give Delete=0, Copy=1, Move=2 and Cancel=3, so
// destructiveIndex_ is 0 and cancelIndex_ is 3.
ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        buttons_.push_back(*destructiveButtonTitle);
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(t);
    if (cancelButtonTitle) {
        cancelIndex_ = static_cast<int>(buttons_.size());
        buttons_.push_back(*cancelButtonTitle);
    }
    // Only the parts, each with its own face colour, are drawn.
    setBackgroundColor(Color::clear());
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::describeState(std::map<std::string, std::string>& out) const {
    if (!title_.empty()) out["title"] = title_;
}

void ActionSheet::setTitle(const std::string& title) {
    title_ = title;
    // While hidden, changes are only stored, because showInView builds the parts. The same holds
    // for the other setters.
    if (visible_) rebuildParts();
}

void ActionSheet::setActionSheetStyle(ActionSheetStyle style) {
    style_ = style;
    if (visible_) rebuildParts();
}

int ActionSheet::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    if (visible_) rebuildParts();
    // The new button is last, so it comes after an existing cancel button. With four buttons it
    // gets index 4, yet rebuildParts still draws the cancel button last.
    return static_cast<int>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

void ActionSheet::setCancelButtonIndex(int index) {
    // Negative values become -1 (none). Larger values are kept, and isCancel ignores them until a
    // button has that index.
    cancelIndex_ = std::max(-1, index);
    if (visible_) rebuildParts();
}

void ActionSheet::setDestructiveButtonIndex(int index) {
    destructiveIndex_ = std::max(-1, index);
    if (visible_) rebuildParts();
}

// With destructive 0 and cancel 3, the loop skips 0 and returns 1.
int ActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_ && i != destructiveIndex_) return i;
    return -1;
}

int ActionSheet::indexOfButtonWithTitle(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttons_[static_cast<std::size_t>(i)] == title) return i;
    return -1;
}

// ---- showing ----

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() { return shown(); }

void ActionSheet::removeAll() {
    // Copies the list, then clears it. The copy keeps each sheet alive while it is taken down, and
    // the shared list is already empty meanwhile.
    auto list = shown();
    shown().clear();
    for (auto& s : list) {
        s->visible_ = false;
        if (Window* w = s->window()) w->removeOverlay(s.get());
        s->removeFromSuperview();
    }
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    // A second show adds no duplicate entry to the list and repeats no delegate calls.
    if (visible_) return;
    // shared_from_this needs the sheet to be owned by a shared_ptr (as create does). self keeps
    // the sheet alive through the delegate calls.
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    // willPresent is called before visible_ is set, so the delegate still sees the sheet hidden.
    // didPresent is called after the parts are built.
    if (auto d = delegate()) d->willPresentActionSheet(*this);
    visible_ = true;
    shown().push_back(self);
    std::shared_ptr<Window> window;
    // Without the view's window or a key window, the sheet is only recorded in the list.
    // layoutSheet then uses a width of 320 and a height of 0.
    if (view)
        if (Window* w = view->window()) window = std::static_pointer_cast<Window>(w->shared_from_this());
    if (!window) window = Window::keyWindow();
    if (window) window->addOverlay(self);
    // Built after addOverlay, so layoutSheet measures against the window's bounds.
    rebuildParts();
    if (auto d = delegate()) d->didPresentActionSheet(*this);
}

void ActionSheet::showFromToolbar(const std::shared_ptr<Toolbar>& toolbar) { showInView(toolbar); }

void ActionSheet::showFromTabBar(const std::shared_ptr<TabBar>& tabBar) { showInView(tabBar); }

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    (void)animated;
    if (!visible_) return;
    // self keeps the sheet alive after the erase below drops the list's pointer, which may be the
    // last owner.
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    // Locked once, so the same delegate hears both will and did.
    auto d = delegate();
    if (d) d->willDismissWithButtonIndex(*this, index);
    // Cleared before removal, so a layoutSubviews during removal does nothing.
    visible_ = false;
    auto& list = shown();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (Window* w = window())
        w->removeOverlay(this);
    else
        removeFromSuperview();
    if (d) d->didDismissWithButtonIndex(*this, index);
}

bool ActionSheet::clickButton(int index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    // The delegate hears the click while the sheet is still visible and listed.
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
    return true;
}

void ActionSheet::cancel() {
    if (!visible_) return;
    auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    // True means the delegate handled the cancel and the sheet stays. Otherwise the index passed
    // on is cancelIndex_, which is -1 or out of range when there is no cancel button.
    if (auto d = delegate(); d && d->actionSheetCancel(*this)) return;
    dismissWithClickedButtonIndex(cancelIndex_, false);
}

// ---- layout ----

void ActionSheet::layoutSubviews() {
    if (visible_) layoutSheet();
}

// Makes the title and the buttons again after a change: the buttons in index order, the cancel
// button last.
void ActionSheet::rebuildParts() {
    // Old views are detached. The text area and title label are reused, while the buttons are made
    // anew.
    if (textArea_) textArea_->removeFromSuperview();
    for (auto& b : buttonViews_) b->removeFromSuperview();
    buttonViews_.clear();
    // Both black styles use a 0.15 white face, at 0.9 alpha when translucent. Default and
    // Automatic use 0.97 white.
    bool dark = style_ == ActionSheetStyle::BlackTranslucent || style_ == ActionSheetStyle::BlackOpaque;
    Color face = dark ? Color::white(0.15, style_ == ActionSheetStyle::BlackTranslucent ? 0.9 : 1) : Color::white(0.97);
    // With an empty title the text area stays detached, so layoutSheet's superview check skips it.
    if (!title_.empty()) {
        // The title scrolls inside its own area when it is too tall for the screen.
        if (!textArea_) textArea_ = ModalTextArea::create();
        if (!titleLabel_) {
            titleLabel_ = ModalPanel::makeTextLabel(Font::system(13));
            textArea_->addSubview(titleLabel_);
        }
        titleLabel_->setText(ModalPanel::boundedText(title_));
        titleLabel_->setTextColor(dark ? Color::white(0.8) : Color::white(0.55));
        textArea_->setBackgroundColor(face);
        addSubview(textArea_);
    }
    // A weak capture, so a button's action does not keep its sheet alive through the sheet, button
    // and closure.
    std::weak_ptr<View> weakSelf = weak_from_this();
    auto addButton = [&](int index) {
        auto b = ModalPanel::makeButton(buttons_[static_cast<std::size_t>(index)],
                                        isCancel(index) ? Font::boldSystem(20) : Font::system(20),
                                        index == destructiveIndex_ ? kDestructiveColour : kButtonColour, [weakSelf, index] {
                                            if (auto self = weakSelf.lock())
                                                static_cast<ActionSheet*>(self.get())->clickButton(index);
                                        });
        b->setBackgroundColor(face);
        addSubview(b);
        buttonViews_.push_back(b);
    };
    // For example, cancel 0 with three buttons draws 1, 2, then 0 last.
    for (int i = 0; i < numberOfButtons(); ++i)
        if (!isCancel(i)) addButton(i);
    if (isCancel(cancelIndex_)) addButton(cancelIndex_);
    layoutSheet();
}

void ActionSheet::layoutSheet() {
    // Without a superview the sheet is laid out in a 320-wide, zero-height area.
    Rect area = superview() ? superview()->bounds() : Rect{0, 0, 320, 0};
    double width = area.width() - 2 * kMargin;
    bool hasCancel = isCancel(cancelIndex_);
    // Height kept for the buttons. Three buttons with a cancel need 3×44+8+8=148.
    double buttons = static_cast<double>(buttonViews_.size()) * kButtonHeight + (hasCancel ? kCancelGap : 0) + kMargin;
    double y = 0;
    if (textArea_ && textArea_->superview().get() == this) {
        // The label's height is the text measured at width−32 plus 28. room is what remains after
        // the screen margin and the buttons, and y advances by what place returns.
        double h = Font::system(13).sizeOfText(titleLabel_->text(), Size{width - 32, 0}).height + 28;
        titleLabel_->setFrame(Rect{0, 0, width, h});
        double room = superview() ? area.height() - ModalPanel::kScreenMargin - buttons : h;
        y += textArea_->place(kMargin, y, width, h, room);
    }
    for (std::size_t k = 0; k < buttonViews_.size(); ++k) {
        // Only the last view gets the gap, because the cancel button is built last.
        if (hasCancel && k + 1 == buttonViews_.size()) y += kCancelGap;
        buttonViews_[k]->setFrame(Rect{kMargin, y, width, kButtonHeight});
        y += kButtonHeight;
    }
    y += kMargin;
    // The sheet spans the whole width with its bottom on the area's bottom. Two buttons with a
    // cancel and no title give 2×44+8+8=104, so in a 480-tall area the top is at 376.
    View::setFrame(Rect{area.x(), area.maxY() - y, area.width(), y});
}

}  // namespace ui
