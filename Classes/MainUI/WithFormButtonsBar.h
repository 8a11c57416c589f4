#pragma once
// WithFormButtonsBar: the buttons that the server places at the foot of a list or form (layout
// buttons whose "style" has "button_location" "W"), in a grid of equal columns. Forms and card
// lists make it their table's footer view, the grid lists put it at the foot of their client view.
// The screens decide frame and tag (kTag) and make a new bar instead of refilling one.
//
// The layout is a pure function (layoutButtons) of the buttons, the column count and the bar's
// size; the bar only applies it. A press goes to the delegate (held weakly) with the button,
// whose tag is its index in the array the screen gave.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"
#include "Platform/Geometry/Color.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/View.h"

// The owner of a bar: hears which button was pressed.
class DKWithFormButtonsDelegate {
public:
    virtual ~DKWithFormButtonsDelegate() = default;
    // `sender`'s tag is the index of its entry in the buttons given to the bar.
    virtual void withFormButtonsAction(ui::Button& sender) = 0;
};

class WithFormButtonsBar : public ui::View {
public:
    static constexpr int kTag = -8888;
    static constexpr int kRowHeight = 44;
    static constexpr double kButtonHeight = 34;
    static constexpr double kMargin = 20;
    static constexpr double kDefaultFontSize = 16;

    // Where one button goes and how its title looks.
    struct Place {
        ui::Rect frame;
        std::string title;
        // Bold system font of this size.
        double fontSize = kDefaultFontSize;
        // None: the skin's with-form button colour.
        std::optional<ui::Color> titleColor;
        bool operator==(const Place&) const = default;
    };

    // The grid for `buttons` in `buttonCol` columns (at least 1) on a bar `width` wide and
    // `height` high: height / 44 rows with equal gaps around 34-point buttons, 20 points between
    // and beside them; a button spans its "style"."colspan" columns (1 to buttonCol), starts a new
    // row when it would pass the right edge, and is centred when it is the only one. Titles in
    // bold "font_size" / 0.75 points (16 without one), coloured "font_color" (six hex digits).
    static std::vector<Place> layoutButtons(const base::Value& buttons, int buttonCol, double width, int height);

    explicit WithFormButtonsBar(ui::Rect frame);
    // The bar height is the frame's in whole points; flexible width and margins.
    static std::shared_ptr<WithFormButtonsBar> initWithFrame(ui::Rect frame);
    std::string className() const override { return "WithFormButtonsBar"; }

    // The bar of a screen in one step: made with `frame`, tagged kTag and filled.
    static std::shared_ptr<WithFormButtonsBar> makeFilled(ui::Rect frame, const base::Value& buttons, int buttonCol,
                                                          std::weak_ptr<DKWithFormButtonsDelegate> delegate);

    int withFormButtonsBarHeight() const { return withFormButtonsBarHeight_; }
    void setWithFormButtonsBarHeight(int height) { withFormButtonsBarHeight_ = height; }

    // One button per entry, tagged with its index, laid out by layoutButtons with the bar's width
    // and height; a tap tells `delegate` while it lives.
    void addWithFormButtons_buttonCol_delegate(const base::Value& buttons, int buttonCol,
                                               std::weak_ptr<DKWithFormButtonsDelegate> delegate);

private:
    int withFormButtonsBarHeight_ = 0;
};
