#include "Classes/MainUI/UIController/Form/Screens/ViewFormViews.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKImageView.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

using base::Value;

namespace {

constexpr double kIconSize = 24;
// Pictures and their rows stay within this many points whatever the server says.
constexpr int kMaxPictureSize = 4096;

}  // namespace

FormLookupFetch syncFormLookup() {
    return [](const std::string& relationObject, const std::string& key) -> Value {
        Value reply = DravikServerDAO::sharedInstance().getFormData_layoutName_key_isEditable(relationObject, "", key, "1");
        return reply.is_object() ? reply : Value();
    };
}

std::shared_ptr<ui::Button> makeBackImageButton(DKViewController& screen, const std::string& imageName) {
    const bool modern = ui::Device::current().systemVersionNumber() >= 7;
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{5, modern ? 20.0 : 0.0, 37.5, 44});
    button->setImage(ui::Image::named(imageName), ui::ControlState::Normal);
    screen.clientView()->addSubview(button);
    return button;
}

void keepOverContent(const DKViewController& screen, std::initializer_list<std::shared_ptr<ui::View>> views) {
    const auto& client = screen.clientView();
    if (!client) return;
    for (const auto& v : views)
        if (v && v->superview().get() == client.get()) client->bringSubviewToFront(v.get());
    if (auto bar = screen.navigationBar()) client->bringSubviewToFront(bar.get());
    for (const auto& v : views)
        if (v && v->superview().get() == client.get() && dynamic_cast<ui::Button*>(v.get()))
            client->bringSubviewToFront(v.get());
    if (auto help = screen.helpButton()) client->bringSubviewToFront(help.get());
}

std::shared_ptr<DKSectionBar> makeSectionBar(double width) {
    auto bar = DKSectionBar::initWithFrame(ui::Rect{0, 0, width, DKSectionBar::kHeight});
    bar->setAutoresizingMask(47);
    bar->setTag(DKSectionBar::kTag);
    return bar;
}

std::shared_ptr<ui::View> makeSectionHeader(const std::string& title, double width) {
    auto label = ui::Label::create(ui::Rect{0, 0, width, 30});
    label->setText(title);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystem(20));
    label->setTextColor(ui::Color::whiteColor());
    if (auto img = DKUserDefaults::instance().skin_bgSectionImg())
        label->setBackgroundColor(ui::Color::patternImage(img));
    return label;
}

// ---- values ----

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string withoutNbsp(std::string text) {
    static const std::string nbsp = "&nbsp;";
    for (auto at = text.find(nbsp); at != std::string::npos; at = text.find(nbsp, at)) text.erase(at, nbsp.size());
    return text;
}

void applyValueStyle(DKControl& control, const Value* style) {
    if (!style || !style->is_object()) return;
    if (auto colour = base::stringAt(*style, "font_color"))
        if (auto c = DKFunction::hexColor(*colour + "64")) control.setTextColor(*c);
    double size = 16;
    if (const Value* fontSize = base::member(*style, "font_size"); fontSize && !fontSize->is_null()) {
        size = std::clamp(base::doubleValue(*fontSize) / 0.75, 1.0, 200.0);
        control.setFont(ui::Font::boldSystem(size));
    }
    if (auto fontStyle = base::stringAt(*style, "font_style"))
        control.setFont(*fontStyle == "I" ? ui::Font::italicSystem(size) : ui::Font::boldSystem(size));
    if (auto align = base::stringAt(*style, "font_align")) {
        if (*align == "L") control.setTextAlignment(ui::TextAlignment::Left);
        else if (*align == "R") control.setTextAlignment(ui::TextAlignment::Right);
        else if (*align == "M") control.setTextAlignment(ui::TextAlignment::Center);
    }
}

bool showOptionIcons(DKControl& control, const std::string& text) {
    const auto mark = text.find("::");
    if (mark == std::string::npos) return false;
    for (auto& old : std::vector<std::shared_ptr<ui::View>>(control.subviews()))
        if (dynamic_cast<ui::ImageView*>(old.get())) old->removeFromSuperview();
    const std::string names = text.substr(mark + 2);
    double x = 0;
    for (std::size_t start = 0; start <= names.size();) {
        auto comma = names.find(',', start);
        if (comma == std::string::npos) comma = names.size();
        const std::string name = names.substr(start, comma - start);
        start = comma + 1;
        auto icon = ui::ImageView::create(ui::Rect{x, 0, kIconSize, kIconSize});
        x += 32;
        icon->setBackgroundColor(ui::Color::clear());
        if (auto picture = ui::Image::named(name))
            icon->setImage(DKFunction::scaleAndRotateImage_width_height(*picture, kIconSize, kIconSize));
        control.addSubview(icon);
    }
    return true;
}

// ---- attachments ----

const Value* firstFile(const Value* entry) {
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

int clampedSize(int size) { return std::clamp(size, 0, kMaxPictureSize); }

std::optional<std::pair<std::string, ui::Size>> imageSizeOf(const base::Notification& notification) {
    const Value& info = notification.userInfo;
    auto name = base::stringAt(info, "filename");
    if (!name) return std::nullopt;
    return std::make_pair(*name, ui::Size{static_cast<double>(clampedSize(base::intAt(info, "width"))),
                                          static_cast<double>(clampedSize(base::intAt(info, "height")))});
}

double imageRowHeight(int lbls, const ui::Size& size) {
    const double w = std::floor(size.width), h = std::floor(size.height);
    if (lbls == 1) return h + 50;
    if (lbls >= 2) return h + 20;
    if (w < 200) return h + 20;
    return h * 200 / w + 20;
}

void placeShownImage(DKImageView& image, int lbls) {
    const auto picture = image.image();
    if (!picture) return;
    const double w = picture->size().width;
    if (lbls < 1 && w < 200) image.setFrame(ui::Rect{110, 10, w, 35});
    else if (lbls >= 1 && w < 300) image.setFrame(ui::Rect{10, lbls == 1 ? 40.0 : 10.0, w, 35});
}

// ---- buttons ----

void runViewFormButton(FormRecord& record, const Value& button, const std::shared_ptr<ui::NavigationController>& nav) {
    if (DKErrorManagement::showAuthMessage(button)) return;
    FormButtonPress press = record.pressButton(button);
    if (press.outcome != FormButtonPress::Outcome::Run) return;
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(press.url, press.parameters, press.confirmText,
                                                                       nav);
}

void runSubListButton(const FormRecord& record, std::size_t index, const Value& button,
                      const std::shared_ptr<ui::NavigationController>& nav) {
    // Every sub-list button passes the authority check, also one picked from a sheet.
    if (DKErrorManagement::showAuthMessage(button)) return;
    const Value* url = base::member(button, "url");
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        url ? *url : Value(), record.subListButtonParameters(index, button), FormRecord::subListConfirmText(button),
        nav);
}

// ---- sub-lists ----

std::shared_ptr<DataGridComponentDataSource> buildSubListGridModel(const Value& columns, const Value& rows) {
    auto model = DataGridComponentDataSource::create();
    static const Value kNone = Value::array();
    const Value& records = rows.is_array() ? rows : kNone;
    std::vector<const Value*> items;
    if (columns.is_array())
        for (const Value& item : columns)
            if (item.is_object()) items.push_back(&item);
    for (const Value* item : items) {
        const double byLength = 8.0 * DKUIToolkit::getFieldLength(*item);
        const double widest = DKUIToolkit::getMaxWidth_withAppItems(records, *item);
        char width[32];
        std::snprintf(width, sizeof width, "%d", static_cast<int>(byLength > widest ? byLength : widest));
        model->titles().push_back(DKUIToolkit::getFieldLabel(*item));
        model->fieldTypes().push_back(DKUIToolkit::getFieldType(*item));
        model->columnWidth().push_back(width);
    }
    for (const Value& record : records) {
        std::vector<std::string> cells;
        for (const Value* item : items) cells.push_back(DKUIToolkit::getFieldTextValue_appItem(record, *item));
        model->data().push_back(std::move(cells));
    }
    return model;
}
