#pragma once
// What the edit, custom and view forms share in filling their rows: the lookup label a record
// completes, the section header, a value control's style and option icons, and an image row's
// file, size, place and download.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/IndexPath.h"
#include "Platform/UI/View.h"

namespace ui {
class Image;
}

class DKControl;
class DKImageView;

namespace formrows {

// The related record a form completes a lookup label from: the server's synchronous
// "getFormData" (robj, "", key, "1"); anything but a dictionary reads as none.
FormLookupFetch syncFormLookup();

// A section's header: its title centred in bold 20-point white on the skin's section image.
constexpr double kSectionHeaderHeight = 30;
std::shared_ptr<ui::View> makeSectionHeader(const std::string& title, double width);

// The value style of a layout item ("font_color", "font_size", "font_style" and, with
// `alignment`, "font_align"); a key of the wrong type counts as absent. The font is the one the
// row's height is measured in (DKFormCells::valueFont).
void applyValueStyle(DKControl& control, const base::Value* style, bool alignment = true);

// The option icons a row draws in its value control.
constexpr int kOptionIconTag = -2401;
// An option field's "labels::a.png,b.png" as its row shows it: the text as it is without "::",
// else its pictures, 24 points square side by side (at most as many as the widest row has room
// for), with no text, or only its labels when none of the pictures loads.
struct OptionShown {
    std::optional<std::string> text;  // none while pictures show
    std::vector<std::shared_ptr<ui::Image>> pictures;
};
OptionShown optionShown(const std::string& text);
// The text a row of `item` draws for its display text `text`: an option's labels or nothing
// beside its pictures.
std::string textShown(const base::Value& item, const std::string& text);
// Shows `text` of an option field in `control` (see optionShown); the text the control is then
// to show, none while pictures show. Icons of an earlier fill of the control go first.
std::optional<std::string> showOptionIcons(DKControl& control, const std::string& text);

// ---- image rows ----
// The entry's first file ("fi"[0]) when it is a dictionary, and its "fname".
const base::Value* firstFile(const base::Value* entry);
std::optional<std::string> firstFileName(const base::Value* entry);
// A picture size from the server, clamped to what a screen can show.
int clampedSize(int size);

// Where a picture already shown goes by its width: beside the caption (at `left`) when narrower
// than `narrowerThan` and the caption is beside it, below the caption when narrower than 300.
struct ShownImagePlace {
    double narrowerThan = 200;
    double left = 110;
};
void placeShownImage(DKImageView& image, int lbls, const ShownImagePlace& place = {});

// Fills the image row of `item` from `entry`: the picture size the field asks for ("imgw",
// "imgh"), then a picture already shown placed, or else the entry's first file to download.
void fillImageRow(DKImageView& image, const base::Value& item, const base::Value* entry,
                  const ui::IndexPath& indexPath, const ShownImagePlace& place = {});

}  // namespace formrows
