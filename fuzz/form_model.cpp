// Arbitrary JSON as a form layout, its record and what editors, lookups and formulas hand the form:
// the merge of every kind of form, the view form's per-file rows, back-fills, formula replies, the
// required check, the attachment codes and a button press must take any shape without crashing.
// The input is {"layout", "reply", "initial", "lookup", "backfill": [name, entry], "formula",
// "button"}; any other value is used for all of them at once. Lookup descriptions come from
// "lookup"[robj + ":" + key].
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Platform/Base/Value.h"

namespace {

const base::Value& part(const base::Value& doc, const char* key) {
    if (!doc.is_object()) return doc;
    const base::Value* v = base::member(doc, key);
    static const base::Value none;
    return v ? *v : none;
}

void exercise(FormRecord& form, const base::Value& doc) {
    for (std::size_t s = 0; s < form.sectionCount(); ++s) {
        (void)form.sectionTitle(s);
        for (std::size_t r = 0; r < form.rowCount(s); ++r) {
            const base::Value* item = form.item(s, r);
            if (!item) continue;
            const base::Value copy = *item;
            (void)form.displayText(copy);
            if (form.kind() == FormRecord::Kind::View) (void)form.viewEntry(copy);
            const std::string name = fieldtype::getFieldName(copy);
            if (r % 3 == 0) (void)form.setUploadedFile(name, "1.jpeg", "up/1");
            if (r % 3 == 1) (void)form.singleFile(name);
            (void)form.autoBackFill(name, "1");
        }
    }
    const base::Value& backFill = part(doc, "backfill");
    if (backFill.is_array() && !backFill.empty())
        form.setLookupBackFill(base::description(backFill[0]), backFill.size() > 1 ? backFill[1] : base::Value());
    (void)form.setFormulaData(part(doc, "formula"));
    (void)form.formulaParameters(part(doc, "formula"));
    (void)form.missingRequiredLabels();
    (void)form.dataBeforeCommit();
    const base::Value button = part(doc, "button");
    (void)form.pressButton(button);
    for (const base::Value& b : form.buttons()) (void)form.pressButton(b);
    (void)form.withFormButtonsBarHeight();
    (void)form.rightButtonTitle();
    (void)form.title();
    (void)form.isTabStyle();
    for (std::size_t k = 0; k < form.subListCount() && k < 4; ++k) {
        (void)form.subListColumns(k);
        for (const base::Value& b : form.subListButtons(k)) (void)form.subListButtonParameters(k, b);
        const base::Value rows = form.subListRows(k);
        for (std::size_t i = 0; i < rows.size() && i < 4; ++i) (void)form.rowButtons(k, rows[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const base::Value doc = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (base::isDiscarded(doc)) return 0;
    const base::Value lookups = part(doc, "lookup");
    const FormLookupFetch fetch = [&lookups](const std::string& robj, const std::string& key) {
        const base::Value* reply = base::member(lookups, robj + ":" + key);
        return reply ? *reply : base::Value();
    };
    for (FormRecord::Kind kind : {FormRecord::Kind::Edit, FormRecord::Kind::Custom, FormRecord::Kind::View,
                                  FormRecord::Kind::TabbedView}) {
        FormRecord form(kind);
        form.setLookupFetch(fetch);
        form.setCustomId("c");
        form.setInitialValues(part(doc, "initial"));
        form.setFormLayout(part(doc, "layout"));
        if (kind == FormRecord::Kind::Custom) {
            form.constructFormData();
        } else {
            form.applyReply(part(doc, "reply"));
            form.applyReply(part(doc, "reply"));  // a refresh
        }
        exercise(form, doc);
    }
    return 0;
}
