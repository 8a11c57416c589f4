/*
 * Fills in the parts of a form row that the edit, custom and view forms share: a synchronous fetch
 * of related records for lookups, the section header label, a value control's colour, font and
 * alignment, option text turned into pictures, and an image row's size, frame and download
 * request. The functions keep no state of their own. Each one reads a layout item or a record
 * entry and writes into the view it is given. optionShown is the only parser of option text, and
 * textShown and showOptionIcons both call it, so the text a row is measured with matches the text
 * it draws.
 */
#include "Classes/MainUI/UIController/Form/Screens/FormRowViews.h"

#include <algorithm>
#include <vector>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKServerNumbers.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKImageView.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace formrows {

using base::Value;

namespace {

// Each icon is this size, and each icon starts kIconStep points after the one before it, which
// leaves an 8-point gap.
constexpr double kIconSize = 24;
constexpr double kIconStep = 32;
// Pictures past the widest row (an iPad's) are never seen: their names are not even looked up.
constexpr std::size_t kMaxOptionIcons = 1024 / 32;
// Pictures and their rows stay within this many points whatever the server says.
constexpr int kMaxPictureSize = 4096;

}  // namespace

FormLookupFetch syncFormLookup() {
    // The key is passed through unchanged, the layout name is empty and the last argument is "1".
    // The call blocks until the server replies.
    return [](const std::string& relationObject, const std::string& key) -> Value {
        Value reply = DravikServerDAO::sharedInstance().getFormData_layoutName_key_isEditable(relationObject, "", key, "1");
        // A reply that is an array, a string or null comes back as an empty Value, so callers only
        // ever see a dictionary or nothing.
        return reply.is_object() ? reply : Value();
    };
}

std::shared_ptr<ui::View> makeSectionHeader(const std::string& title, double width) {
    auto label = ui::Label::create(ui::Rect{0, 0, width, kSectionHeaderHeight});
    label->setText(title);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystem(20));
    label->setTextColor(ui::Color::whiteColor());
    // Without a skin section image the label keeps its default background.
    if (auto img = DKUserDefaults::instance().skin_bgSectionImg())
        label->setBackgroundColor(ui::Color::patternImage(img));
    return label;
}

void applyValueStyle(DKControl& control, const Value* style, bool alignment) {
    if (!style || !style->is_object()) return;
    // The code appends its fixed suffix to the colour string before DKFunction::hexColor parses
    // it. If the colour does not parse, the control keeps its current colour.
    if (auto colour = base::stringAt(*style, "font_color"))
        if (auto c = DKFunction::hexColor(*colour + "64")) control.setTextColor(*c);
    const Value* fontSize = base::member(*style, "font_size");
    // A "font_size" that is present but null does not count. A string "font_style" alone is enough
    // to switch the font.
    if ((fontSize && !fontSize->is_null()) || base::stringAt(*style, "font_style"))
        control.setFont(DKFormCells::valueFont(style));
    if (!alignment) return;
    // Any value other than "L", "R" or "M" leaves the control's alignment unchanged.
    if (auto align = base::stringAt(*style, "font_align")) {
        if (*align == "L") control.setTextAlignment(ui::TextAlignment::Left);
        else if (*align == "R") control.setTextAlignment(ui::TextAlignment::Right);
        else if (*align == "M") control.setTextAlignment(ui::TextAlignment::Center);
    }
}

OptionShown optionShown(const std::string& text) {
    const std::size_t mark = text.find("::");
    if (mark == std::string::npos) return {text, {}};
    OptionShown shown;
    // Failed pictures still take a slot in `pictures` as null, so the icons keep their positions.
    // For "Yes::a.png,b.png" where only b.png loads, the result is [null, b] and the icons sit at
    // x 0 and 32.
    bool anyLoads = false;
    std::string_view names = std::string_view(text).substr(mark + 2);
    // The loop stops after kMaxOptionIcons (32) names, even if the text lists more.
    while (shown.pictures.size() < kMaxOptionIcons) {
        const std::size_t comma = names.find(',');
        shown.pictures.push_back(ui::Image::named(std::string(names.substr(0, comma))));
        anyLoads = anyLoads || shown.pictures.back();
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    // When none of the names loads, the row falls back to the labels before "::". For "Yes::x.png"
    // with no x.png, the row shows "Yes".
    if (!anyLoads) return {text.substr(0, mark), {}};
    return shown;
}

std::string textShown(const Value& item, const std::string& text) {
    if (!fieldtype::ofItem(item).isOption()) return text;
    // When pictures show, text is nullopt, so this returns "" and the row is measured as if it had
    // no text.
    return optionShown(text).text.value_or(std::string());
}

std::optional<std::string> showOptionIcons(DKControl& control, const std::string& text) {
    // A row reused for labels, or whose pictures all fail to load, shows the labels again.
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(control.subviews()))
        if (sub->tag() == kOptionIconTag) sub->removeFromSuperview();
    // The inner control is shown again first, so a reused row that showed pictures last time can
    // show labels now.
    if (auto inner = control.control()) inner->setHidden(false);
    OptionShown shown = optionShown(text);
    if (shown.text) return shown.text;
    const auto& pictures = shown.pictures;
    // The labels are hidden under the pictures. For a null picture the ImageView is still added
    // and left empty, which keeps the next icon's x at index times 32.
    if (auto inner = control.control()) inner->setHidden(true);
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        auto icon = ui::ImageView::create(ui::Rect{kIconStep * static_cast<double>(index), 0, kIconSize, kIconSize});
        if (pictures[index])
            icon->setImage(DKFunction::scaleAndRotateImage_width_height(*pictures[index], kIconSize, kIconSize));
        icon->setBackgroundColor(ui::Color::clear());
        icon->setTag(kOptionIconTag);
        control.addSubview(icon);
    }
    return std::nullopt;
}

// ---- image rows ----

const Value* firstFile(const Value* entry) {
    // Returns null when there is no entry, no "fi" array, an empty array, or a first element that
    // is not a dictionary.
    if (!entry) return nullptr;
    const Value* files = base::arrayAt(*entry, "fi");
    const Value* file = files ? base::element(*files, 0) : nullptr;
    return file && file->is_object() ? file : nullptr;
}

std::optional<std::string> firstFileName(const Value* entry) {
    const Value* file = firstFile(entry);
    if (!file) return std::nullopt;
    std::string name = base::textAt(*file, "fname");
    if (name.empty()) return std::nullopt;
    return name;
}

// For example, 5000 becomes 4096 and -3 becomes 0.
int clampedSize(int size) { return std::clamp(size, 0, kMaxPictureSize); }

void placeShownImage(DKImageView& image, int lbls, const ShownImagePlace& place) {
    const auto picture = image.image();
    if (!picture) return;
    const double w = picture->size().width;
    // With lbls 0 and the default place, a 150-wide picture goes to {110, 10, 150, 35}. A 250-wide
    // one matches neither branch, so its frame is left unchanged.
    if (lbls < 1 && w < place.narrowerThan) image.setFrame(ui::Rect{place.left, 10, w, 35});
    else if (lbls >= 1 && w < 300) image.setFrame(ui::Rect{10, lbls == 1 ? 40.0 : 10.0, w, 35});
}

void fillImageRow(DKImageView& image, const Value& item, const Value* entry, const ui::IndexPath& indexPath,
                  const ShownImagePlace& place) {
    const Value* file = firstFile(entry);
    if (!file || base::textAt(*file, "fname").empty()) return;
    const Value field = fieldtype::getField(item);
    // Both sizes must be present. If only one of them is given, the view keeps its earlier size.
    if (base::member(field, "imgw") && base::member(field, "imgh")) {
        image.setImgw(clampedSize(base::intAt(field, "imgw")));
        image.setImgh(clampedSize(base::intAt(field, "imgh")));
    }
    if (image.hasImage()) {
        placeShownImage(image, fieldtype::lblsOf(item), place);
        return;
    }
    // The section and row go along as strings. They are the same parts the view form uses to build
    // the size key it reads row heights back with.
    image.setFileAttribute(Value{{"fileName", base::textAt(*file, "fname")},
                                 {"fileLocation", base::textAt(*file, "lcn")},
                                 {"actionType", "download"},
                                 {"dataFrom", base::textAt(*entry, "df")},
                                 {"indexPath_section", std::to_string(indexPath.section)},
                                 {"indexPath_row", std::to_string(indexPath.row)}});
}

}  // namespace formrows
