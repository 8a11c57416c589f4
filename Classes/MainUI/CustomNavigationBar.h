#pragma once
// CustomNavigationBar: the coloured title bar at the top of every screen, in place of the
// platform's navigation bar. It holds a background, a title, a left and a right button, a text
// beside the left edge and an icon at each side. Its parts keep fixed frames laid out for a
// 320-point phone (64 points high from system version 7 on, else 44). On a wider bar (a tablet)
// the background spans the bar, the right image and button keep their distance from its right
// edge and the title stays in its middle. The bar follows its superview's width (a turned phone).
//
// The right button keeps its 60-point width; a longer title is drawn in a smaller font, whole.
//
// The buttons report to the delegate (held weakly): the left one with leftButtonClick, the right
// one with rightButtonClick. Without a delegate a click does nothing.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

// What a title bar's owner hears of its buttons. Both operations do nothing unless overridden.
class CustomNavigationBarDelegate {
public:
    virtual ~CustomNavigationBarDelegate() = default;
    virtual void leftButtonClick() {}
    virtual void rightButtonClick() {}
};

class CustomNavigationBar : public ui::View {
public:
    // The smallest size the right button's title shrinks to so that it fits the button.
    static constexpr double kMinimumButtonFontSize = 9;
    // The background's colour: red 0, green 187, blue 248, opaque.
    static ui::Color backgroundColorOfBar();

    // An empty bar; create() makes a complete one.
    explicit CustomNavigationBar(ui::Rect frame);
    // `leftImageName` / `rightImageName` name bundle images; an empty name gives no image.
    static std::shared_ptr<CustomNavigationBar> create(ui::Rect frame, const std::string& title,
                                                       const std::string& leftImageName = {},
                                                       const std::string& rightImageName = {});

    std::string className() const override { return "CustomNavigationBar"; }

    // The text beside the left edge, on one line of at most 100 points; none empties it.
    void setLeftTitle(const std::optional<std::string>& title);

    // The buttons' actions: each tells the delegate.
    void leftBtnClick();
    void rigthBtnClick();

    std::shared_ptr<CustomNavigationBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CustomNavigationBarDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<ui::View>& backgroundView() const { return background_; }
    const std::shared_ptr<ui::Button>& leftBtn() const { return leftBtn_; }
    void setLeftBtn(std::shared_ptr<ui::Button> button) { leftBtn_ = std::move(button); }
    const std::shared_ptr<ui::Button>& rigthBtn() const { return rigthBtn_; }
    void setRigthBtn(std::shared_ptr<ui::Button> button) { rigthBtn_ = std::move(button); }
    const std::shared_ptr<ui::Label>& tilteLabel() const { return tilteLabel_; }
    void setTilteLabel(std::shared_ptr<ui::Label> label) { tilteLabel_ = std::move(label); }
    const std::shared_ptr<ui::Label>& leftLabel() const { return leftLabel_; }
    void setLeftLabel(std::shared_ptr<ui::Label> label) { leftLabel_ = std::move(label); }
    const std::shared_ptr<ui::ImageView>& leftImageView() const { return leftImageView_; }
    void setLeftImageView(std::shared_ptr<ui::ImageView> view) { leftImageView_ = std::move(view); }
    const std::shared_ptr<ui::ImageView>& rightImageView() const { return rightImageView_; }
    void setRightImageView(std::shared_ptr<ui::ImageView> view) { rightImageView_ = std::move(view); }

    // The y at which the parts' 44-point row starts: 20 from system version 7 on, else 0.
    static double contentTop();

private:
    void build(const std::string& title, const std::string& leftImageName, const std::string& rightImageName);

    std::weak_ptr<CustomNavigationBarDelegate> delegate_;
    std::shared_ptr<ui::View> background_;
    std::shared_ptr<ui::Button> leftBtn_;
    std::shared_ptr<ui::Button> rigthBtn_;
    std::shared_ptr<ui::Label> tilteLabel_;
    std::shared_ptr<ui::Label> leftLabel_;
    std::shared_ptr<ui::ImageView> leftImageView_;
    std::shared_ptr<ui::ImageView> rightImageView_;
};
