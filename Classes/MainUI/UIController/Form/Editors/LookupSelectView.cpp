/*
 * Runs the slide-up wheel from which a lookup field is chosen, and the wheel itself. open binds
 * the field's context to the one current panel and asks the server for the list. The reply, with
 * rows that have no key removed, becomes the process-wide list the wheel reads its rows from. The
 * panel then slides up over the form's client view, and the form's title bars stop answering.
 * DKSelectPicker keeps the value, label, record and row of the wheel's selection; "确定" starts the
 * closing slide and writes that choice, its display entry and any back-fills to the form. The
 * slide ends in return2Parent, which restores the title bars and lets go of the current panel.
 */
#include "Classes/MainUI/UIController/Form/Editors/LookupSelectView.h"

#include <mutex>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"

namespace {

using base::Value;

// Registers open for the SlideUpLookup kind when this file's statics are initialized, so
// DKFieldEditors can dispatch to the panel.
const DKFieldEditorRegistrar registeredSlideUpLookup(DKFieldEditorKind::SlideUpLookup, &LookupSelectView::open);

// What outlives the panels: the current panel, the last list reply (the wheel's rows) and the
// wheel row last committed or matched.
struct ProcessState {
    // Guards current. instance, current, resetProcessState and return2Parent take this lock.
    std::mutex mutex;
    std::shared_ptr<LookupSelectView> current;
    Value reply;
    // Starts at 0. It is set when show matches the field's value to a row, and when a choice from
    // a known row is written.
    int rememberedRow = 0;
};

ProcessState& state() {
    // A function-local static is made once, on the first call, so every panel shares one state.
    static ProcessState s;
    return s;
}

// The rows of the kept reply; an empty array when it has none.
const Value& rows() {
    static const Value none = Value::array();
    const Value* rl = base::arrayAt(state().reply, "rl");
    // With no "rl" array in the reply (no reply yet, or a reply without one) the wheel has zero
    // rows.
    return rl ? *rl : none;
}

int rowCount() { return static_cast<int>(rows().size()); }

const Value* rowAt(int index) {
    // Example: with 3 rows, indices 0 to 2 give a record, while -1 and 3 give null, which callers
    // treat as no row.
    if (index < 0 || index >= rowCount()) return nullptr;
    return &rows()[static_cast<std::size_t>(index)];
}

// Every margin and the width are flexible, so the panel, the wheel and the toolbar stretch with
// the client view.
constexpr unsigned kPanelResizing = ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleWidth |
                                    ui::FlexibleTopMargin | ui::FlexibleBottomMargin;

}  // namespace

// ======================================================================== DKSelectPicker

DKSelectPicker::DKSelectPicker(ui::Rect frame) : ui::View(frame) {}

std::shared_ptr<DKSelectPicker> DKSelectPicker::initWithFrame(ui::Rect frame) {
    auto picker = std::make_shared<DKSelectPicker>(frame);
    // setUp uses shared_from_this, which works only once a shared_ptr owns the picker, so it runs
    // after make_shared and not in the constructor.
    picker->setUp();
    return picker;
}

void DKSelectPicker::setUp() {
    picker_ = ui::PickerView::create(bounds());
    picker_->setShowsSelectionIndicator(true);
    auto self = std::static_pointer_cast<DKSelectPicker>(shared_from_this());
    // The picker is its own data source and delegate. Its rows are read live from the shared
    // reply, so a new reply plus a reload changes what it shows.
    picker_->setDataSource(std::static_pointer_cast<ui::PickerViewDataSource>(self));
    picker_->setDelegate(std::static_pointer_cast<ui::PickerViewDelegate>(self));
    addSubview(picker_);
}

void DKSelectPicker::layoutSubviews() {
    ui::View::layoutSubviews();
    if (picker_) picker_->setFrame(bounds());
}

int DKSelectPicker::numberOfComponentsInPickerView(ui::PickerView&) { return 1; }

int DKSelectPicker::pickerView_numberOfRowsInComponent(ui::PickerView&, int) { return rowCount(); }

std::shared_ptr<ui::View> DKSelectPicker::pickerView_viewForRow_forComponent_reusingView(ui::PickerView&, int row, int,
                                                                                       std::shared_ptr<ui::View>) {
    // Each row gets a new label, and the reusing view is not used. A row out of range shows empty
    // text.
    auto label = ui::Label::create(ui::Rect{20, 0, 280, 50});
    label->setBackgroundColor(ui::Color::clear());
    const Value* record = rowAt(row);
    label->setText(record ? base::textAt(*record, "desc") : std::string());
    label->setFont(ui::Font::boldSystem(18));
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

void DKSelectPicker::pickerView_didSelectRow_inComponent(ui::PickerView&, int row, int) {
    const Value* record = rowAt(row);
    if (!record) return;
    // The selection is kept on the picker, and writeChoice reads it from there. A row out of range
    // leaves the last selection as it was.
    record_ = *record;
    value_ = base::textAt(*record, "key");
    label_ = base::textAt(*record, "desc");
    row_ = row;
}

// ======================================================================== LookupSelectView

LookupSelectView::LookupSelectView(std::shared_ptr<ui::View> valueControl)
    : ui::View(ui::Rect{}), textFieldView_(valueControl) {}

LookupSelectView::~LookupSelectView() = default;

std::shared_ptr<LookupSelectView> LookupSelectView::initWithView(std::shared_ptr<ui::View> valueControl) {
    auto panel = std::make_shared<LookupSelectView>(std::move(valueControl));
    // As with the picker, setUp needs shared_from_this, so it follows make_shared.
    panel->setUp();
    return panel;
}

void LookupSelectView::setUp() {
    selectPicker_ = DKSelectPicker::initWithFrame();
    addSubview(selectPicker_);
    toolBar_ = ui::Toolbar::create();
    toolBar_->setBarStyle(ui::BarStyle::Default);
    // The toolbar's height is first the height it says it needs; layoutFrame later sets it to
    // kToolbarHeight.
    toolBar_->setFrame(ui::Rect{0, 0, 0, toolBar_->sizeThatFits(ui::Size{}).height});
    toolBar_->setTintColor(DKUserDefaults::instance().skin_navigationBarColor());
    addSubview(toolBar_);

    // The buttons hold the panel weakly, so the toolbar the panel owns does not keep it alive. A
    // press after the panel is gone does nothing.
    std::weak_ptr<LookupSelectView> weak = std::static_pointer_cast<LookupSelectView>(shared_from_this());
    auto cancel = ui::BarButtonItem::withTitle(kCancelTitle, ui::BarButtonItemStyle::Bordered, [weak](auto&) {
        if (auto panel = weak.lock()) panel->selectCancelAction();
    });
    // The title is a plain item with no action; show replaces its text with the list layout's
    // label.
    titleBtn_ = ui::BarButtonItem::withTitle(kDefaultTitle, ui::BarButtonItemStyle::Plain);
    auto done = ui::BarButtonItem::withTitle(kDoneTitle, ui::BarButtonItemStyle::Bordered, [weak](auto&) {
        if (auto panel = weak.lock()) panel->selectAction();
    });
    toolBar_->setItems({cancel, ui::BarButtonItem::flexibleSpace(), titleBtn_, ui::BarButtonItem::flexibleSpace(), done},
                       false);
}

std::shared_ptr<LookupSelectView> LookupSelectView::instance() {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto& current = state().current;
    // A panel whose form has gone (closed under it) is of no further use.
    if (current && current->parentViewController_.expired() && current->isShown_) current.reset();
    // The new panel has no control yet; open sets one.
    if (!current) current = initWithView(nullptr);
    return current;
}

std::shared_ptr<LookupSelectView> LookupSelectView::current() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().current;
}

void LookupSelectView::cancelShown() {
    // Cancels without writing, so the field keeps its value and text.
    if (auto panel = current(); panel && panel->isShown()) panel->selectCancelAction();
}

bool LookupSelectView::open(const DKFieldEditorContext& context) {
    auto form = context.form.lock();
    if (!form) return false;
    auto panel = instance();
    panel->setTextFieldView(context.valueField);
    panel->setFieldData(context.fieldData);
    panel->setDataObjectName(context.dataObjectName);
    panel->setListLayout(context.listLayout);
    panel->setQueryFilter(context.queryFilter);
    panel->setDatas(context.datas);
    panel->setFieldName(context.fieldName);
    panel->setLookupBackFills(context.lookupBackFills);
    panel->setParentViewController(form);
    // The panel shows only when the list arrives. open returns true as soon as the request is
    // sent, and a server error gives a box instead of the panel.
    panel->getDataFromServer();
    return true;
}

const Value& LookupSelectView::listReply() { return state().reply; }

int LookupSelectView::rememberedRow() { return state().rememberedRow; }

void LookupSelectView::resetProcessState() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().current.reset();
    state().reply = Value();
    state().rememberedRow = 0;
}

// ---- the list ----

void LookupSelectView::getDataFromServer() {
    // The panel is the delegate, so the answer comes back to getDataFromServerSuccess or to
    // getServerError_returnMessage.
    DravikServerDAO::sharedInstance().getListDataAsync_layoutName_queryFilter_page_delegate(
        Value(dataObjectName_), Value(base::textAt(listLayout_, "layout")), queryFilter_, -1,
        std::static_pointer_cast<LookupSelectView>(shared_from_this()));
}

// The reply is copied so that takeDataFromServer can clean it and keep it.
bool LookupSelectView::getDataFromServerSuccess(const Value& result) { return takeDataFromServer(Value(result)); }

bool LookupSelectView::takeDataFromServer(Value&& result) {
    // The form was closed while the list was on its way: nothing to show it in.
    if (!parentViewController()) return true;
    // A row that is no record with a key would show blank, and choosing it would write "" and
    // empty back-fills over what the form holds: such rows are left out.
    if (Value* rl = base::member(result, "rl"); rl && rl->is_array()) {
        // Example: the rows "x" (not an object), {desc:"B"} (no key) and {key:null} are all
        // removed.
        std::erase_if(rl->get_ref<Value::array_t&>(), [](const Value& row) {
            const Value* key = base::member(row, "key");
            return !row.is_object() || !key || key->is_null() || base::description(*key).empty();
        });
    }
    // Replacing the reply changes the rows every wheel reads. The wheel is reloaded next so that
    // it shows the new rows.
    state().reply = std::move(result);
    setTitleBarLive(false);
    selectPicker_->_picker()->reloadAllComponents();
    show();
    return true;
}

bool LookupSelectView::getServerError_returnMessage(const std::string& code, const std::string& message) {
    DKErrorManagement::instance().doError_returnMessage(code, message);
    return true;
}

// ---- showing and closing ----

void LookupSelectView::show() {
    auto form = parentViewController();
    if (!form) return;
    auto& picker = *selectPicker_;
    // The wheel's selection is taken from the field before the panel shows, so "确定" without a turn
    // writes what the field held, or the first row.
    const std::string value = base::textAt(fieldData_, "value");
    if (value.empty()) {
        // An empty field starts on the first row, which "确定" takes as it stands.
        if (const Value* first = rowAt(0)) {
            // Example: an empty field and rows A and B select A's key and desc at row 0.
            picker.set_value(base::textAt(*first, "key"));
            picker.set_label(base::textAt(*first, "desc"));
            picker.set_record(*first);
        } else {
            picker.set_value("");
            picker.set_label("");
            picker.set_record(Value());
        }
        picker.set_row(0);
        picker._picker()->selectRow(0, 0, false);
    } else {
        // Example: field value "K2" with rows K1, K2 and K3 finds index 1; the wheel goes to row 1
        // and rememberedRow becomes 1.
        int found = -1;
        for (int i = 0; i < rowCount(); ++i) {
            if (base::textAt(*rowAt(i), "key") == value) {
                found = i;
                break;
            }
        }
        picker.set_value(value);
        picker.set_label(base::textAt(fieldData_, "lbl"));
        if (found >= 0) {
            state().rememberedRow = found;
            picker.set_record(*rowAt(found));
        } else {
            // A value the list does not hold: kept as it is until the wheel is turned.
            picker.set_record(Value());
        }
        // A value not in the list leaves row -1. The wheel shows row 0 while the field's own value
        // and label stay selected; with no record, "确定" writes no back-fills and keeps
        // rememberedRow.
        picker.set_row(found);
        picker._picker()->selectRow(found >= 0 ? found : 0, 0, false);
    }
    const std::string title = base::textAt(listLayout_, "lbl");
    titleBtn_->setTitle(title.empty() ? std::string(kDefaultTitle) : title);

    // When the panel already shows, the new value and title are taken where it stands, with no
    // second slide.
    if (isShown_) return;
    auto client = clientViewOf(*form);
    if (!client) return;
    closing_ = false;
    // The panel is placed just below the client view and then slid up by its own height. Example:
    // bounds of 320×416 put it at y 416 with width 320, and the slide ends at 416 minus the panel
    // height.
    layoutFrame(client->bounds());
    client->addSubview(shared_from_this());
    setTitleBarLive(false);
    ui::Rect up = frame();
    up.origin.y -= up.size.height;
    ui::animate(kSlideSeconds, [this, up] { setFrame(up); });
    // Set at once rather than at the end of the slide, so a second show during the slide takes the
    // early return above.
    isShown_ = true;
}

void LookupSelectView::selectCancelAction() {
    // A second close while the first slides down changes nothing.
    if (closing_) return;
    closing_ = true;
    auto self = std::static_pointer_cast<LookupSelectView>(shared_from_this());
    ui::Rect down = frame();
    down.origin.y += down.size.height;
    // The completion holds the panel strongly, so the panel lives to the end of the slide even
    // after current lets go of it.
    ui::animate(kSlideSeconds, [this, down] { setFrame(down); }, [self](bool) { self->return2Parent(); });
}

void LookupSelectView::return2Parent() {
    // The form may be gone by now; setTitleBarLive then does nothing.
    setTitleBarLive(true);
    removeFromSuperview();
    isShown_ = false;
    closing_ = false;
    std::lock_guard<std::mutex> lock(state().mutex);
    // Only this panel is cleared, so a newer current panel made in the meantime stays.
    if (state().current.get() == this) state().current.reset();
}

void LookupSelectView::selectAction() {
    // The guard comes first because selectCancelAction sets closing_, so a second "确定" during the
    // slide writes nothing.
    if (closing_) return;
    // The slide starts before the write, and the write does not wait for it to end.
    selectCancelAction();
    auto control = textFieldView();
    // With the control gone nothing is written, although the panel still closes.
    if (!control) return;
    writeChoice(control);
    // The control is forgotten so that the next opening binds its own.
    textFieldView_.reset();
}

void LookupSelectView::writeChoice(const std::shared_ptr<ui::View>& control) {
    const auto& picker = *selectPicker_;
    DKLookupScreen::showText(control, picker._label());
    fieldData_["value"] = picker._value();
    fieldData_["lbl"] = picker._label();
    // Row -1 (a value not in the list) leaves the remembered row as it was.
    if (picker._row() >= 0) state().rememberedRow = picker._row();
    const Value displayEntry{{"value", picker._label()}};
    // Example: field "region" and row {key:"K1", desc:"North"} put the entry with value "K1" and
    // lbl "North" under "region", and {value:"North"} under "__region".
    datas_[fieldName_] = fieldData_;
    datas_["__" + fieldName_] = displayEntry;

    auto form = parentViewController();
    auto* target = dynamic_cast<DKFieldWriteTarget*>(form.get());
    // A form that is gone, or that takes no writes, gets nothing beyond the control's text and
    // datas_.
    if (!target) return;
    target->writeField(DKFieldWrite{fieldName_, fieldData_, displayEntry, {}});
    // Back-fills go only to a form that takes them (not the query form), and only from a row.
    auto* backFillForm = dynamic_cast<DKLookupBackFillTarget*>(form.get());
    // Back-fills need three things: a form that takes them, a record from a real row (not the kept
    // value of an unmatched field) and at least one back-fill rule.
    if (!backFillForm || !picker._record().is_object() || lookupBackFills_.empty()) return;
    DKLookupBackFills backFills;
    backFills.entries = DKLookupScreen::backFillEntries(lookupBackFills_, picker._record());
    backFillForm->setLookupBackFills(backFills);
}

void LookupSelectView::layoutFrame(const ui::Rect& bounds) {
    // The width is bounds.maxX and the top is bounds.maxY, so the panel starts just out of sight
    // below the client view, with the wheel under the toolbar.
    setFrame(ui::Rect{0, bounds.maxY(), bounds.maxX(), kPanelHeight});
    setAutoresizingMask(kPanelResizing);
    selectPicker_->setFrame(ui::Rect{0, kToolbarHeight, bounds.maxX(), kWheelHeight});
    selectPicker_->setAutoresizingMask(kPanelResizing);
    toolBar_->setFrame(ui::Rect{0, 0, bounds.maxX(), kToolbarHeight});
    toolBar_->setAutoresizingMask(kPanelResizing);
}

void LookupSelectView::setTitleBarLive(bool live) {
    auto form = parentViewController();
    if (!form) return;
    // Both the navigation controller's bar and the screen's own bar are switched, so no title
    // button can act while the panel shows.
    if (auto nav = form->navigationController(); nav && nav->navigationBar())
        nav->navigationBar()->setUserInteractionEnabled(live);
    // The client's own title bar is the one a person presses.
    if (auto screen = std::dynamic_pointer_cast<DKViewController>(form); screen && screen->navigationBar())
        screen->navigationBar()->setUserInteractionEnabled(live);
}
