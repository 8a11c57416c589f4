#pragma once
// What the two read-only record screens (ViewFormController, AViewFormController) share: their
// back image over the title bar, the right title-bar button of a set of buttons, the section bar,
// the value text, image rows' heights, their buttons and the data grid model of a sub-list. What
// they share with the edit forms is in FormRowViews.h.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/MainUI/DKSectionBar.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Value.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/UI/Button.h"

namespace ui {
class NavigationController;
}

namespace viewforms {

// The back image (`imageName`) over the left corner of the screen's title bar.
std::shared_ptr<ui::Button> makeBackImageButton(DKViewController& screen, const std::string& imageName);
template <class C>
std::shared_ptr<ui::Button> addBackImageButton(C& screen, const std::string& imageName, void (C::*action)()) {
    auto button = makeBackImageButton(screen, imageName);
    button->addTarget(&screen, ui::ControlEvent::TouchUpInside, action);
    return button;
}

// The right title-bar button for `buttons`: titled `title`, a single button's "lbl", none without
// buttons.
template <class C>
void showRightButton(C& screen, const base::Value& buttons, const std::string& title, void (C::*action)()) {
    if (!buttons.is_array() || buttons.empty()) {
        screen.setRightBarButtonItem(nullptr);
        return;
    }
    screen.rightBarButton_withStyle_selector(title, 2, action);
    if (buttons.size() == 1) screen.setRightBarButtonItemTitle(base::textAt(buttons[0], "lbl"));
}

// The title bar, the help button and `views` (null ones skipped) in front of the screen's content.
void keepOverContent(const DKViewController& screen, std::initializer_list<std::shared_ptr<ui::View>> views);

// A section bar across a screen `width` wide, tagged and sized as the forms place it.
std::shared_ptr<DKSectionBar> makeSectionBar(double width);

// ---- values ----
// The text without its "&nbsp;".
std::string withoutNbsp(std::string text);

// ---- image rows ----
// The size an "ImageSize" notification carries, with its row key.
std::optional<std::pair<std::string, ui::Size>> imageSizeOf(const base::Notification& notification);
// The height of an image row showing a picture of `size` with caption placement `lbls`.
double imageRowHeight(int lbls, const ui::Size& size);

// ---- buttons (each after the authority check; a refused one runs nothing) ----
// A form button: "view_form" with the record as it is.
void runViewFormButton(FormRecord& record, const base::Value& button,
                       const std::shared_ptr<ui::NavigationController>& nav);
// A button of sub-list `index` (0 for the first "slc" entry): "list_form" with its "sdata" entry.
void runSubListButton(const FormRecord& record, std::size_t index, const base::Value& button,
                      const std::shared_ptr<ui::NavigationController>& nav);

// ---- sub-lists ----
// One column per item (title, type, width: 8 points per character or the widest text of the rows,
// whichever is more), one row of display texts per record.
std::shared_ptr<DataGridComponentDataSource> buildSubListGridModel(const base::Value& columns,
                                                                   const base::Value& rows);

}  // namespace viewforms
