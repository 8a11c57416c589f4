/*
 * Drives the date or date-and-time panel that edits DateTime form fields. One shared instance is
 * registered as that editor; open takes the field's control, data and form, and show turns the
 * wheels to the field's value. show then slides the panel up from below the form's client view,
 * disables the title bars and raises the field's row above the panel by adding bottom inset to the
 * form's table. Confirm, clear and cancel each slide the panel down, and return2Parent then
 * removes it. isShown_, closing_ and the opening_ counter keep a late slide-down from removing a
 * newer showing. commit writes the text to the control, to fieldData_ and to the form's model.
 */
#include "Classes/MainUI/UIController/Form/Editors/DateTimeSelectView.h"

#include <algorithm>
#include <mutex>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/DKDatePicker.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/ViewController.h"

namespace {

// Every margin and size flexible, so the panel and its parts follow the client view's resizing.
constexpr unsigned kFlexibleAll = ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleRightMargin |
                                  ui::FlexibleTopMargin | ui::FlexibleHeight | ui::FlexibleBottomMargin;

// Opening a DateTime field always goes through the single shared panel.
const DKFieldEditorRegistrar registeredDateTime(DKFieldEditorKind::DateTime, [](const DKFieldEditorContext& c) {
    return DateTimeSelectView::instance().open(c);
});

// Guards only the creation, reset and reading of the shared pointer; the panel's own members are
// not locked.
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<DateTimeSelectView>& sharedPanel() {
    static std::shared_ptr<DateTimeSelectView> panel;
    return panel;
}

// The value widgets a form row may have: the form's own control, or a plain label or field.
void setTextOf(ui::View& control, const std::string& text) {
    // Any other kind of view is left unchanged.
    if (auto* c = dynamic_cast<DKControl*>(&control)) c->setText(text);
    else if (auto* l = dynamic_cast<ui::Label*>(&control)) l->setText(text);
    else if (auto* f = dynamic_cast<ui::TextField*>(&control)) f->setText(text);
}

}  // namespace

DateTimeSelectView& DateTimeSelectView::instance() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    auto& panel = sharedPanel();
    // Made with no control and in date-and-time mode; each show sets the mode and control it
    // needs.
    if (!panel) panel = initWithView_withMode(nullptr, kDateTimeMode);
    return *panel;
}

void DateTimeSelectView::resetInstanceForTesting() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    auto& panel = sharedPanel();
    if (panel) {
        // Undoes what a showing did, before the panel is dropped: table inset, disabled title
        // bars, place in the view tree.
        panel->dropRow();
        setTitleBarEnabled(panel->parentViewController(), true);
        panel->removeFromSuperview();
    }
    panel.reset();
}

// mode is not used here: build needs shared_from_this, which works only once make_shared has
// finished, so initWithView_withMode calls it afterwards.
DateTimeSelectView::DateTimeSelectView(std::shared_ptr<ui::View> control, int mode) : ui::View(ui::Rect{}) {
    textFieldView_ = control;
    (void)mode;
}

std::shared_ptr<DateTimeSelectView> DateTimeSelectView::initWithView_withMode(std::shared_ptr<ui::View> control,
                                                                              int mode) {
    auto self = std::make_shared<DateTimeSelectView>(std::move(control), mode);
    self->build(mode);
    return self;
}

void DateTimeSelectView::build(int mode) {
    setBackgroundColor(ui::Color::whiteColor());
    // The 320 widths are provisional; layoutFrame sizes every part to the client view before each
    // showing.
    datePicker_ = DKDatePicker::initWithFrame(ui::Rect{0, kToolbarHeight, 320, kPickerHeight});
    toolBar_ = ui::Toolbar::create(ui::Rect{0, 0, 320, kToolbarHeight});
    addSubview(datePicker_);
    addSubview(toolBar_);

    toolBar_->setBarStyle(ui::BarStyle::Default);
    toolBar_->sizeToFit();
    toolBar_->setTintColor(DKUserDefaults::instance().skin_navigationBarColor());

    // The items act on the shared panel only while it lives.
    std::weak_ptr<void> self = shared_from_this();
    auto item = [&](const char* title, void (DateTimeSelectView::*action)()) {
        return ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, self, [this, action](auto&) {
            (this->*action)();
        });
    };
    titleBtn_ = ui::BarButtonItem::withTitle(mode == kDateTimeMode ? kDateTimeTitle : kDateTitle,
                                             ui::BarButtonItemStyle::Plain);
    // Cancel and clear on the left, the title centred between two flexible spaces, confirm on the
    // right.
    toolBar_->setItems({item(kCancelTitle, &DateTimeSelectView::selectCancelAction),
                        item(kClearTitle, &DateTimeSelectView::selectClearAction), ui::BarButtonItem::flexibleSpace(),
                        titleBtn_, ui::BarButtonItem::flexibleSpace(),
                        item(kConfirmTitle, &DateTimeSelectView::selectAction)},
                       false);
    datePicker_->setMode(mode == kDateTimeMode ? DKDatePicker::kDateAndTime : DKDatePicker::kDate);
}

// ---- the value formats ----

std::string DateTimeSelectView::textOf(const base::DateComponents& c, int mode) {
    return DKDatePicker::textOf(c, mode == kDateTimeMode);
}

std::optional<base::TimePoint> DateTimeSelectView::dateOf(const std::string& value, int mode) {
    // An empty value gives no date, so show opens the wheels at now.
    if (value.empty()) return std::nullopt;
    return DKFunction::DateFromString_format(value, mode == kDateTimeMode ? kDateTimePattern : kDatePattern);
}

// ---- showing ----

bool DateTimeSelectView::open(const DKFieldEditorContext& context) {
    auto form = context.form.lock();
    // With the form gone nothing is set or shown and the field is reported as not opened.
    if (!form) return false;
    setTextFieldView(context.valueField);
    setFieldData(context.fieldData);
    setFieldName(context.fieldName);
    target_ = form;
    show(form, context.mode);
    return true;
}

void DateTimeSelectView::setTitleFor(int mode) { titleBtn_->setTitle(mode == kDateTimeMode ? kDateTimeTitle : kDateTitle); }

void DateTimeSelectView::show(const std::shared_ptr<ui::ViewController>& form, int mode) {
    if (!form) return;
    datePicker_->setMode(mode == kDateTimeMode ? DKDatePicker::kDateAndTime : DKDatePicker::kDate);
    const std::string value = base::textAt(fieldData_, "value");
    // A date the wheels cannot show opens at now, as one that does not read: turned to the
    // wheel's first or last year, it would be stored so by "确定".
    const auto date = dateOf(value, mode);
    // A date outside the wheel's hundred years, or text that does not parse, opens at now instead.
    datePicker_->setDate(date && datePicker_->shows(*date) ? *date : base::Clock::now());
    setTitleFor(mode);

    auto client = clientViewOf(*form);
    if (!client) return;
    // Shown over this form and staying: the new value where it stands, its row lifted.
    if (isShown_ && !closing_ && parentViewController() == form && superview() == client) {
        liftRow();
        return;
    }
    // Still shown elsewhere (a form that went, or a closing slide): that showing ends here.
    if (isShown_) return2Parent();

    // Counts showings; slideDown's completion compares this counter to tell whether a newer
    // showing has started since.
    ++opening_;
    // The frame starts just below the client view's bottom, and the animation moves it up by its
    // own height so that it rests on that bottom.
    layoutFrame(client->bounds());
    parent_ = form;
    client->addSubview(shared_from_this());
    setTitleBarEnabled(form, false);
    isShown_ = true;
    closing_ = false;
    const ui::Rect f = frame();
    auto self = std::static_pointer_cast<DateTimeSelectView>(shared_from_this());
    ui::animate(kDuration, [self, f] { self->setFrame(ui::Rect{f.x(), f.y() - f.height(), f.width(), f.height()}); });
    liftRow();
}

void DateTimeSelectView::layoutFrame(const ui::Rect& bounds) {
    setFrame(ui::Rect{0, bounds.maxY(), bounds.maxX(), kHeight});
    datePicker_->setFrame(ui::Rect{0, kToolbarHeight, bounds.maxX(), kPickerHeight});
    toolBar_->setFrame(ui::Rect{0, 0, bounds.maxX(), kToolbarHeight});
    setAutoresizingMask(kFlexibleAll);
    datePicker_->setAutoresizingMask(kFlexibleAll);
    toolBar_->setAutoresizingMask(kFlexibleAll);
}

void DateTimeSelectView::setTitleBarEnabled(const std::shared_ptr<ui::ViewController>& form, bool on) {
    if (!form) return;
    // Both the navigation controller's bar and the screen's own bar are switched.
    if (auto nav = form->navigationController(); nav && nav->navigationBar())
        nav->navigationBar()->setUserInteractionEnabled(on);
    // The bar the user sees is the screen's own.
    if (auto* screen = dynamic_cast<DKViewController*>(form.get()); screen && screen->navigationBar())
        screen->navigationBar()->setUserInteractionEnabled(on);
}

void DateTimeSelectView::liftRow() {
    auto control = textFieldView();
    auto screen = std::dynamic_pointer_cast<DKTableViewController>(parentViewController());
    auto table = screen ? screen->tableview() : nullptr;
    auto client = screen ? clientViewOf(*screen) : nullptr;
    if (!control || !table || !client) return;
    std::shared_ptr<ui::TableViewCell> cell;
    // Walks up from the control to the table cell that contains it.
    for (auto v = control->superview(); v && !cell; v = v->superview())
        cell = std::dynamic_pointer_cast<ui::TableViewCell>(v);
    const auto path = cell ? table->indexPathForCell(cell.get()) : std::nullopt;
    if (!path) return;
    // The inset is added once per table; lifting another row in the same table only scrolls.
    if (liftedTable_.lock() != table) {
        dropRow();
        // What the panel covers of the table, in the client view.
        const ui::Rect t = table->superview() ? table->superview()->convertRectTo(table->frame(), client.get())
                                              : table->frame();
        // How far the table's bottom reaches below the panel's top. With a client 480 high, a
        // panel 260 high and the table ending at 460, cover = 460 − 220 = 240; a table ending
        // above the panel gives 0.
        const double cover = std::max(0.0, t.maxY() - (client->bounds().height() - kHeight));
        ui::EdgeInsets inset = table->contentInset();
        inset.bottom += cover;
        table->setContentInset(inset);
        liftedTable_ = table;
        liftedInset_ = cover;
    }
    // ScrollPosition None scrolls only as far as it takes to bring the row into view above the
    // added inset.
    table->scrollToRowAtIndexPath(*path, ui::TableViewScrollPosition::None, false);
}

void DateTimeSelectView::dropRow() {
    if (auto table = liftedTable_.lock()) {
        ui::EdgeInsets inset = table->contentInset();
        // Clamped at 0 so that the inset never goes negative when it was reduced in the meantime.
        inset.bottom = std::max(0.0, inset.bottom - liftedInset_);
        table->setContentInset(inset);
        // Scrolled to lift a row above the panel, a form shorter than its screen would stay pushed
        // up under the title bar, its first row cut, once the room the panel took is gone.
        const ui::Point within = table->clampedOffset(table->contentOffset());
        if (!(within == table->contentOffset())) table->setContentOffset(within);
    }
    liftedTable_.reset();
    liftedInset_ = 0;
}

// ---- closing ----

void DateTimeSelectView::slideDown() {
    if (!isShown_ || closing_) return;
    closing_ = true;
    const ui::Rect f = frame();
    auto self = std::static_pointer_cast<DateTimeSelectView>(shared_from_this());
    // If show runs again before the slide ends, opening_ changes or closing_ is cleared, and the
    // completion leaves the new showing alone.
    const unsigned opening = opening_;
    ui::animate(
        kDuration, [self, f] { self->setFrame(ui::Rect{f.x(), f.y() + f.height(), f.width(), f.height()}); },
        [self, opening](bool) {
            if (self->opening_ == opening && self->closing_) self->return2Parent();
        });
}

void DateTimeSelectView::selectCancelAction() {
    slideDown();
    // With control and target dropped, no later commit can write to this field.
    textFieldView_.reset();
    target_.reset();
}

void DateTimeSelectView::return2Parent() {
    setTitleBarEnabled(parentViewController(), true);
    dropRow();
    removeFromSuperview();
    parent_.reset();
    isShown_ = false;
    closing_ = false;
}

void DateTimeSelectView::cancelIfShown() {
    // The pointer is copied under the lock and the call is made after it is released; the copy
    // keeps the panel alive meanwhile.
    std::shared_ptr<DateTimeSelectView> panel;
    {
        std::lock_guard<std::mutex> lock(instanceMutex());
        panel = sharedPanel();
    }
    if (panel && panel->isShown()) panel->selectCancelAction();
}

// ---- committing ----

void DateTimeSelectView::selectAction() {
    const int mode = datePicker_->mode() == DKDatePicker::kDateAndTime ? kDateTimeMode : 1;
    // Read before slideDown sets closing_: a second press during the slide commits nothing.
    const bool wasOpen = isShown_ && !closing_;
    slideDown();
    if (wasOpen) commit(textOf(datePicker_->components(), mode));
}

void DateTimeSelectView::selectClearAction() {
    const bool wasOpen = isShown_ && !closing_;
    slideDown();
    // "" is committed only when the field had a value, so clearing an empty field writes nothing.
    if (wasOpen && !base::textAt(fieldData_, "value").empty()) commit("");
    textFieldView_.reset();
    target_.reset();
}

void DateTimeSelectView::commit(const std::string& value) {
    auto control = textFieldView();
    auto form = target_.lock();
    // Both are released before writing, so each showing commits at most once.
    textFieldView_.reset();
    target_.reset();
    if (!control && !form) return;
    if (control) setTextOf(*control, value);
    fieldData_["value"] = value;
    // A label the server sent with the old value would be shown in place of the new one.
    fieldData_.erase("lbl");
    // The form's model takes the entry, so that what shows, what is saved and what a formula
    // reads agree.
    if (auto* target = dynamic_cast<DKFieldWriteTarget*>(form.get()); target && !fieldName_.empty())
        target->writeField(DKFieldWrite{fieldName_, fieldData_, base::Value(), {}});
}
