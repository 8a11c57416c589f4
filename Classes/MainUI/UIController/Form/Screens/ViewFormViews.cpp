/*
 * Helpers shared by the read-only record screens. They build the back image button and the section
 * bar, reorder subviews so the title bar, the help button and given buttons stay in front, strip
 * "&nbsp;" from text, and turn "ImageSize" notifications into row heights. They also run form and
 * sub-list buttons behind the authority check and build the data grid model of a sub-list from its
 * columns and rows. Each function reads only its arguments and keeps no state between calls.
 */
#include "Classes/MainUI/UIController/Form/Screens/ViewFormViews.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/UIController/Form/Screens/FormRowViews.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Image.h"

namespace viewforms {

using base::Value;
using formrows::clampedSize;

std::shared_ptr<ui::Button> makeBackImageButton(DKViewController& screen, const std::string& imageName) {
    const bool modern = ui::Device::current().systemVersionNumber() >= 7;
    // On system version 7 or later the button sits 20 points lower; otherwise it starts at the top
    // edge.
    auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{5, modern ? 20.0 : 0.0, 37.5, 44});
    button->setImage(ui::Image::named(imageName), ui::ControlState::Normal);
    screen.clientView()->addSubview(button);
    return button;
}

// The order matters: the given views go to the front first, then the title bar over them, then the
// buttons among those views over the bar, and the help button last on top of everything. Views
// that are not direct children of the client view are left where they are.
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

// ---- values ----

std::string withoutNbsp(std::string text) {
    static const std::string nbsp = "&nbsp;";
    // The next search starts at the erase position, because erasing shifts the following text
    // there; for example "a&nbsp;&nbsp;b" becomes "ab".
    for (auto at = text.find(nbsp); at != std::string::npos; at = text.find(nbsp, at)) text.erase(at, nbsp.size());
    return text;
}

// ---- image rows ----

std::optional<std::pair<std::string, ui::Size>> imageSizeOf(const base::Notification& notification) {
    const Value& info = notification.userInfo;
    auto name = base::stringAt(info, "filename");
    // Without a "filename" the notification yields no key, so no row size is recorded from it.
    if (!name) return std::nullopt;
    return std::make_pair(*name, ui::Size{static_cast<double>(clampedSize(base::intAt(info, "width"))),
                                          static_cast<double>(clampedSize(base::intAt(info, "height")))});
}

// A worked example: with lbls 0, a 400×300 picture gives 300*200/400+20 = 170, and a 150×90
// picture gives 90+20 = 110. With lbls 1 the same 150×90 picture gives 140, and with lbls 2 it
// gives 110. Fractions are dropped before the arithmetic.
double imageRowHeight(int lbls, const ui::Size& size) {
    const double w = std::floor(size.width), h = std::floor(size.height);
    if (lbls == 1) return h + 50;
    if (lbls >= 2) return h + 20;
    if (w < 200) return h + 20;
    return h * 200 / w + 20;
}

// ---- buttons ----

void runViewFormButton(FormRecord& record, const Value& button, const std::shared_ptr<ui::NavigationController>& nav) {
    // A refused button returns before pressButton, so the record is not touched.
    if (DKErrorManagement::showAuthMessage(button)) return;
    FormButtonPress press = record.pressButton(button);
    // Only the Run outcome navigates; any other outcome ends here without a push.
    if (press.outcome != FormButtonPress::Outcome::Run) return;
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(press.url, press.parameters, press.confirmText,
                                                                       nav);
}

void runSubListButton(const FormRecord& record, std::size_t index, const Value& button,
                      const std::shared_ptr<ui::NavigationController>& nav) {
    // Every sub-list button passes the authority check, also one picked from a sheet.
    if (DKErrorManagement::showAuthMessage(button)) return;
    // A button without "url" passes an empty Value on.
    const Value* url = base::member(button, "url");
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        url ? *url : Value(), record.subListButtonParameters(index, button), FormRecord::subListConfirmText(button),
        nav);
}

// ---- sub-lists ----

std::shared_ptr<DataGridComponentDataSource> buildSubListGridModel(const Value& columns, const Value& rows) {
    auto model = DataGridComponentDataSource::create();
    static const Value kNone = Value::array();
    // Rows that are not an array give a grid with titles and no data rows.
    const Value& records = rows.is_array() ? rows : kNone;
    std::vector<const Value*> items;
    // Non-object columns are skipped, so titles, types, widths and every data row are indexed by
    // the same list of items.
    if (columns.is_array())
        for (const Value& item : columns)
            if (item.is_object()) items.push_back(&item);
    for (const Value* item : items) {
        const double byLength = 8.0 * DKUIToolkit::getFieldLength(*item);
        const double widest = DKUIToolkit::getMaxWidth_withAppItems(records, *item);
        char width[32];
        // The width is passed as a decimal string. For example, a field length of 10 gives 80, and
        // if the widest row text is 95 the width is "95".
        std::snprintf(width, sizeof width, "%d", static_cast<int>(byLength > widest ? byLength : widest));
        model->titles().push_back(DKUIToolkit::getFieldLabel(*item));
        model->fieldTypes().push_back(fieldtype::getFieldType(*item));
        model->columnWidth().push_back(width);
    }
    for (const Value& record : records) {
        std::vector<std::string> cells;
        // Each row holds one cell per kept column, in column order.
        for (const Value* item : items) cells.push_back(DKUIToolkit::getFieldTextValue_appItem(record, *item));
        model->data().push_back(std::move(cells));
    }
    return model;
}

}  // namespace viewforms
