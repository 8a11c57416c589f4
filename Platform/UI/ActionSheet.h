#pragma once
// Action sheets: a title over a column of buttons, rising from the bottom of the window. Buttons
// are numbered in the order they were given — the destructive button first, the other buttons,
// the cancel button, then those added later; the cancel and destructive indexes can also be set
// (the cancel button is always drawn last, apart from the others). A person presses a button
// (clickButton): the delegate hears clickedButtonAtIndex, then willDismissWithButtonIndex, the
// sheet goes, then didDismissWithButtonIndex.
//
// The title is laid out bounded (see ModalPanel) and scrolls inside its own area when it is taller
// than the screen leaves room for, so the buttons stay on screen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/View.h"

namespace ui {

class ActionSheet;
class Button;
class Label;
class ModalTextArea;
class TabBar;
class Toolbar;

enum class ActionSheetStyle { Automatic = -1, Default = 0, BlackTranslucent = 2, BlackOpaque = 1 };

// Every operation has a default, so a delegate answers only what it cares about.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet& sheet, int index) { (void)sheet, (void)index; }
    // The system cancels the sheet. False (not handled): the sheet dismisses itself with its
    // cancel button's index.
    virtual bool actionSheetCancel(ActionSheet& sheet) {
        (void)sheet;
        return false;
    }
    virtual void willPresentActionSheet(ActionSheet& sheet) { (void)sheet; }
    virtual void didPresentActionSheet(ActionSheet& sheet) { (void)sheet; }
    virtual void willDismissWithButtonIndex(ActionSheet& sheet, int index) { (void)sheet, (void)index; }
    virtual void didDismissWithButtonIndex(ActionSheet& sheet, int index) { (void)sheet, (void)index; }
};

class ActionSheet : public View {
public:
    static constexpr double kButtonHeight = 44;
    static constexpr double kCancelGap = 8;

    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);
    ActionSheet() : ActionSheet({}, {}, std::nullopt, std::nullopt, {}) {}
    ~ActionSheet() override;
    static std::shared_ptr<ActionSheet> create(std::string title = {}, std::weak_ptr<ActionSheetDelegate> delegate = {},
                                               std::optional<std::string> cancelButtonTitle = std::nullopt,
                                               std::optional<std::string> destructiveButtonTitle = std::nullopt,
                                               std::vector<std::string> otherButtonTitles = {}) {
        return std::make_shared<ActionSheet>(std::move(title), std::move(delegate), std::move(cancelButtonTitle),
                                             std::move(destructiveButtonTitle), std::move(otherButtonTitles));
    }
    std::string className() const override { return "ActionSheet"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
    ActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(ActionSheetStyle style);

    // ---- buttons ----
    int addButtonWithTitle(const std::string& title);
    std::string buttonTitleAtIndex(int index) const;  // empty when out of range
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    // An index out of range (such as the number of buttons before the cancel button is added)
    // is kept and takes effect once a button has that index.
    void setCancelButtonIndex(int index);
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index);
    // The first button that is neither cancel nor destructive; -1 when none.
    int firstOtherButtonIndex() const;
    int indexOfButtonWithTitle(const std::string& title) const;

    // ---- showing ----
    // Shows the sheet at the bottom of the window holding `view` (the key window when that view
    // is in none). Recorded in visibleSheets() even without a window.
    void showInView(const std::shared_ptr<View>& view);
    void showFromToolbar(const std::shared_ptr<Toolbar>& toolbar);
    void showFromTabBar(const std::shared_ptr<TabBar>& tabBar);
    bool isVisible() const { return visible_; }
    void dismissWithClickedButtonIndex(int index, bool animated);
    // A person presses button `index`; false when not shown or out of range.
    bool clickButton(int index);
    void cancel();

    // Sheets on screen, oldest first.
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();
    // Removes every sheet without telling delegates (test isolation).
    static void removeAll();

    void layoutSubviews() override;
    const std::vector<std::shared_ptr<Button>>& buttonViews() const { return buttonViews_; }
    // The area holding the title (null while there is none).
    std::shared_ptr<ModalTextArea> textArea() const { return textArea_; }

private:
    bool isCancel(int index) const { return index == cancelIndex_ && index >= 0 && index < numberOfButtons(); }
    void rebuildParts();
    void layoutSheet();

    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    ActionSheetStyle style_ = ActionSheetStyle::Automatic;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    bool visible_ = false;
    std::shared_ptr<ModalTextArea> textArea_;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<Button>> buttonViews_;
};

using ActionSheetPtr = std::shared_ptr<ActionSheet>;

}  // namespace ui
