// Arbitrary bytes as a form layout and its record into a live edit form and a live custom form:
// each loads its view with the layout, takes the reply (the custom form builds its record from the
// layout), draws every row with its height, switches tabs, takes the reply again as a formula
// reply and as back-fills, is turned to landscape and drawn, and prepares every button's press;
// none of it may crash. The input is {"layout", "reply"}; any other JSON value is the reply under
// a fixed layout. Lookup descriptions are answered from the input, never from a server.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/Form/Screens/CustomFormController.h"
#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/SegmentedControl.h"
#include "fuzz/screen_fuzz.h"

namespace {

using base::Value;

const Value& fixedLayout() {
    static const Value layout = base::parseJson(R"({"lbl": "F", "style": "1", "csty": {"button_col": 2},
        "stn": [{"lbl": "A", "item": [
            {"fld": {"name": "a", "type": "A", "lbl": "A"}, "rqd": true},
            {"fld": {"name": "b", "type": "3", "lbl": "B", "robj": "R"}, "lpbf": [{"bf": "x", "fld": "c"}],
             "style": {"lookup": "L", "action": "S", "font_size": 12, "font_align": "R"}},
            {"fld": {"name": "c", "type": "H", "lbl": "C"}},
            {"fld": {"name": "d", "type": "B", "lbl": "D"}},
            {"fld": {"name": "e", "type": "J", "lbl": "E"}, "rqd": true}]},
          {"lbl": "B", "item": [
            {"fld": {"name": "f", "type": "Y", "lbl": "F"}},
            {"fld": {"name": "g", "type": "0", "lbl": "G"}, "lbls": 1},
            {"fld": {"name": "h", "type": "N", "lbl": "H"}, "v": true, "fd": {"value": "1"}}]}],
        "btn": [{"id": "s", "lbl": "S", "pck": true}, {"id": "w", "lbl": "W", "style": {"button_location": "W"}}]})");
    return layout;
}

// Draws every row of the form (heights and cells) and the whole screen.
void drawRows(EditableFormController& form) {
    auto table = form.tableview();
    if (!table) return;
    for (int s = 0; s < form.numberOfSectionsInTableView(*table) && s < 64; ++s) {
        (void)form.tableView_heightForHeaderInSection(*table, s);
        (void)form.tableView_viewForHeaderInSection(*table, s);
        for (int r = 0; r < form.tableView_numberOfRowsInSection(*table, s) && r < 256; ++r) {
            (void)form.tableView_heightForRowAtIndexPath(*table, ui::IndexPath{s, r});
            (void)form.tableView_cellForRowAtIndexPath(*table, ui::IndexPath{s, r});
        }
    }
    table->layoutIfNeeded();
    gfx::Bitmap frame = paint::render(*form.view(), 1);
    (void)frame;
}

// What editors and lookups hand the form, taken from `reply`.
void feedEditors(EditableFormController& form, const Value& reply) {
    const Value* data = base::dictAt(reply, "data");
    int n = 0;
    if (data)
        for (const auto& [name, entry] : data->items()) {
            if (++n > 32) break;
            form.setLookupBackFillByFieldName_fieldDataLookupBack(name, entry);
            form.autoBackFill_fieldValue(name, base::description(entry));
            form.writeField(DKFieldWrite{name, entry, Value{{"value", name}}, {}});
        }
    form.setLookupBackFillByFieldName_fieldDataLookupBack("b", reply);
}

// Prepares the press of every button the form offers (the dispatcher is not reached).
void pressButtons(EditableFormController& form) {
    for (const Value* list : {&form.record().buttons(), &form.record().withFormButtons()}) {
        const Value buttons = *list;
        if (!buttons.is_array()) continue;
        for (const Value& button : buttons) (void)form.record().pressButton(button);
    }
}

}  // namespace

// The font libraries keep their caches for the whole process (scripts/lsan.supp says the same).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpOnce("fuzz-edit-form");
    const Value doc = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (base::isDiscarded(doc)) return 0;
    const auto [layout, reply] = fuzzing::layoutAndReply(doc, fixedLayout());
    const Value replyCopy = *reply;
    auto lookup = [replyCopy](const std::string&, const std::string& key) -> Value {
        const Value* found = base::dictAt(replyCopy, key);
        return found ? *found : Value();
    };

    auto edit = EditFormController::initWithStyle(0);
    edit->setDataObjectName("D");
    edit->setLayoutName("L");
    edit->setKeyValue("K");
    edit->setInitialValues(base::member(*reply, "qflt") ? (*reply)["qflt"] : Value::array());
    edit->setFormLayout(*layout);
    edit->record().setLookupFetch(lookup);
    edit->view()->setFrame(ui::Rect{0, 0, 320, 568});
    drawRows(*edit);  // the layout's rows before the record
    edit->getDataFromServerSuccess(*reply);
    drawRows(*edit);
    if (auto bar = edit->sectionBar(); bar && bar->segmentedControl()) {
        auto segments = bar->segmentedControl();
        segments->setSelectedSegmentIndex(segments->numberOfSegments() - 1);
        edit->changeSection(*segments);
        drawRows(*edit);
    }
    edit->setFormulaData(*reply);
    feedEditors(*edit, *reply);
    edit->view()->setFrame(ui::Rect{0, 0, 568, 320});
    edit->didRotateFromInterfaceOrientation(ui::InterfaceOrientation::Portrait);
    drawRows(*edit);
    pressButtons(*edit);
    edit->getDataFromServerSuccess(*reply);  // a refresh starts from the layout again
    drawRows(*edit);

    auto custom = CustomFormController::initWithStyle(0);
    custom->setCustomId("C");
    custom->setKeyValue("");
    custom->setInitialValues(base::member(*reply, "qflt") ? (*reply)["qflt"] : Value::array());
    custom->setFormLayout(*layout);
    custom->record().setLookupFetch(lookup);
    custom->view()->setFrame(ui::Rect{0, 0, 320, 568});
    drawRows(*custom);
    feedEditors(*custom, *reply);
    drawRows(*custom);
    pressButtons(*custom);
    return 0;
}
