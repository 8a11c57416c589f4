#pragma once
// Buttons: a control with a title and an image per state (normal, highlighted, disabled,
// selected), title colours and shadow colours per state, background images (often stretchable),
// edge insets for the content, title and image, and a type. A state without its own value shows
// the normal state's. The title label and image view are real subviews, laid out on layout.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Control.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace ui {

enum class ButtonType {
    Custom = 0,
    RoundedRect = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5,
};

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom, Rect frame = {});
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, Rect frame = {}) {
        return std::make_shared<Button>(type, frame);
    }

    std::string className() const override { return "Button"; }
    // The current title (what a person reads on the button).
    std::string text() const override { return currentTitle(); }
    void describeState(std::map<std::string, std::string>& out) const override;

    ButtonType buttonType() const { return type_; }

    // ---- per-state values (state: a ControlState mask; Normal = 0) ----
    void setTitle(std::optional<std::string> title, unsigned state = ControlState::Normal);
    // The state's own title, else the normal one; null when neither is set.
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state = ControlState::Normal);
    std::optional<Color> titleColorForState(unsigned state) const;
    void setTitleShadowColor(std::optional<Color> color, unsigned state = ControlState::Normal);
    std::optional<Color> titleShadowColorForState(unsigned state) const;
    void setImage(ImagePtr image, unsigned state = ControlState::Normal);
    ImagePtr imageForState(unsigned state) const;
    void setBackgroundImage(ImagePtr image, unsigned state = ControlState::Normal);
    ImagePtr backgroundImageForState(unsigned state) const;

    // ---- values for the current state ----
    std::string currentTitle() const;  // empty when none
    Color currentTitleColor() const;
    std::optional<Color> currentTitleShadowColor() const;
    ImagePtr currentImage() const;
    ImagePtr currentBackgroundImage() const;

    // ---- parts ----
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();
    // The title's font (the title label's font).
    Font font() const;
    void setFont(const Font& font);

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets insets);

    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool on) { adjustsImageWhenHighlighted_ = on; }
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool on) { adjustsImageWhenDisabled_ = on; }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool on) { showsTouchWhenHighlighted_ = on; }
    bool reversesTitleShadowWhenHighlighted() const { return reversesShadow_; }
    void setReversesTitleShadowWhenHighlighted(bool on) { reversesShadow_ = on; }

    // ---- geometry ----
    Rect backgroundRectForBounds(const Rect& bounds) const;
    Rect contentRectForBounds(const Rect& bounds) const;
    Rect titleRectForContentRect(const Rect& contentRect) const;
    Rect imageRectForContentRect(const Rect& contentRect) const;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    void setEnabled(bool on) override;
    void setSelected(bool on) override;
    void setHighlighted(bool on) override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);
    void refreshParts();

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, Color> titleShadowColors_;
    std::map<unsigned, ImagePtr> images_;
    std::map<unsigned, ImagePtr> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    bool showsTouchWhenHighlighted_ = false;
    bool reversesShadow_ = false;
};

}  // namespace ui
