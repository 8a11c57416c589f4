/*
 * Holds one form's layout and record and turns them into what the form screens draw and send.
 * setFormLayout builds the shown sections from the layout's "stn" list. applyReply or
 * constructFormData then replace the record and rebuild the rows, merging field entries, initial
 * values and reply flags, so they must come after the layout is set. Rows point either into the
 * layout or into madeItems_, which holds copies made for flagged items and per-file rows; both are
 * rebuilt together. Editing calls write into the record's "data" dictionary, and pressButton
 * converts a copy for sending, checks required fields and builds the request parameters.
 */
#include "Classes/MainUI/UIController/Form/FormRecord.h"

#include <algorithm>
#include <exception>
#include <set>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/AttachmentMarks.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Platform/Base/Text.h"

using base::Value;

// Helpers of this file, in a namespace of their own (sources are compiled in batches).
namespace formrec {

// A shared empty array, so subListRows can return a reference when a sub-list has no rows.
const Value kEmptyArray = Value::array();

// A member that is there and not null.
const Value* present(const Value& dict, std::string_view key) {
    const Value* v = base::member(dict, key);
    // A member present with a null value is treated the same as a missing one.
    return v && !v->is_null() ? v : nullptr;
}

// A reply flag ("v", "r", "m"): its truth when it is a boolean, a number or a text; nothing for
// anything else.
std::optional<bool> flagOf(const Value& entry, std::string_view key) {
    const Value* v = base::member(entry, key);
    // Arrays, objects, null and a missing key all give nullopt, so a test like flagOf(...) ==
    // false holds only for a flag that is present and false.
    if (!v || !(v->is_boolean() || v->is_number() || v->is_string())) return std::nullopt;
    return base::boolValue(*v);
}

// data[name] of a record, or null.
const Value* entryIn(const Value& record, const std::string& fieldName) {
    const Value* data = base::dictAt(record, "data");
    // Null when the record has no "data" dictionary or the field has no entry.
    return data ? base::member(*data, fieldName) : nullptr;
}

// `slot` as a container of the wanted kind: made when missing (null); null when it holds another
// kind, which is left as it is.
Value* containerIn(Value& slot, bool array) {
    // For example, a null "fi" becomes [], while a string "fi" makes this return null and stays a
    // string.
    if (slot.is_null()) slot = array ? Value::array() : Value::object();
    if (array ? !slot.is_array() : !slot.is_object()) return nullptr;
    return &slot;
}

bool hasLabel(const Value& entry) { return present(entry, "lbl") != nullptr; }
// Unlike hasLabel, which only asks that "lbl" be present and not null, this looks at the label's
// text.
bool hasEmptyLabel(const Value& entry) { return base::textAt(entry, "lbl").empty(); }

// A file of an attachment field that is there: named and not marked deleted.
bool isLiveFile(const Value& file) {
    if (!file.is_object() || base::textAt(file, "fname").empty()) return false;
    // An unnamed file, or one that is not a dictionary, is never live.
    return !attachment_marks::isDeleted(file);
}

// The states the attachment list leaves on a "Y" field's files, turned into operation codes.
void convertMultiFileStates(Value& fieldEntry) {
    Value* files = base::member(fieldEntry, "fi");
    if (!files || !files->is_array()) return;
    // The list is rebuilt into a new array instead of being edited in place, so files can be
    // dropped as the loop goes.
    Value kept = Value::array();
    for (Value& file : *files) {
        // A file with no state passes through unchanged.
        if (!file.is_object() || !present(file, "state")) {
            kept.push_back(std::move(file));
            continue;
        }
        const std::string state = base::textAt(file, "state");
        // A file added and then deleted never reaches the server, so it is dropped entirely.
        if (state == attachment_marks::kAddDel) continue;
        if (state == attachment_marks::kAdd) {
            file["opt"] = attachment_marks::kAddedCode;
        } else if (state == attachment_marks::kDel) {
            // A deleted file is sent with an empty name and the deletion code.
            file["fname"] = "";
            file["opt"] = attachment_marks::kDeletedCode;
        } else if (state != attachment_marks::kNormal) {
            kept.push_back(std::move(file));  // a state of no known meaning stays as it came
            continue;
        }
        // Each file that was converted loses its state entry.
        file.erase("state");
        kept.push_back(std::move(file));
    }
    // If no files remain, the whole "fi" key is removed, not left as an empty list.
    if (kept.empty()) fieldEntry.erase("fi");
    else *files = std::move(kept);
}

// A single-file field's lone entry that names no uploaded or stored file is not sent.
void dropEmptySingleFile(Value& fieldEntry) {
    const Value* files = base::arrayAt(fieldEntry, "fi");
    // Only a list of exactly one file is considered.
    if (!files || files->size() != 1) return;
    const Value& only = (*files)[0];
    // Both the name and the location must be present for the entry to be kept.
    if (!present(only, "fname") || !present(only, "lcn")) fieldEntry.erase("fi");
}

}  // namespace formrec

// The record starts as {"data": {}} until a reply or constructFormData replaces it.
FormRecord::FormRecord(Kind kind) : kind_(kind) { formData_ = Value{{"data", Value::object()}}; }

// ======================================================================== set-up

void FormRecord::setCustomId(const std::string& customId) {
    // One id names both the data object and the layout.
    dataObjectName_ = customId;
    layoutName_ = customId;
}

void FormRecord::setInitialValues(const Value& values) {
    // Anything that is not an array becomes an empty list.
    initialValues_ = values.is_array() ? values : Value::array();
}

void FormRecord::setFormLayout(Value layout) {
    // Worked out from the layout before it is moved in: edit and custom forms count as readable
    // only with an "stn" array, and every other kind always does.
    layoutReadable_ = (kind_ != Kind::Edit && kind_ != Kind::Custom) || base::arrayAt(layout, "stn");
    formLayout_ = layout.is_object() ? std::move(layout) : Value::object();
    // A new layout rebuilds the rows at once.
    startFromLayout();
}

void FormRecord::startFromLayout() {
    // The rows point into the layout, which is never changed while they do; only the sections
    // that are dictionaries count, and a section without a list of items has no rows.
    shown_.clear();
    // Copied items go along with the rows that pointed at them.
    madeItems_.clear();
    sectionTitles_ = Value::array();
    if (const Value* stn = base::arrayAt(formLayout_, "stn")) {
        for (const Value& section : *stn) {
            if (!section.is_object()) continue;
            Section shown{base::textAt(section, "lbl"), {}};
            if (const Value* items = base::arrayAt(section, "item")) {
                shown.rows.reserve(items->size());
                // item and source both start as the layout item; -1 marks a row that is not one
                // file of a list.
                for (const Value& it : *items) shown.rows.push_back(Row{&it, &it, -1});
            }
            // sectionTitles_ gets one entry per kept section, in the same order as shown_.
            sectionTitles_.push_back(Value{{"lbl", shown.title}});
            shown_.push_back(std::move(shown));
        }
    }
    // Defaults to 1; for example, a button_col of 5 gives 3 and a value of 0 gives 1.
    buttonCol_ = 1;
    if (const Value* csty = base::dictAt(formLayout_, "csty"))
        if (const Value* col = formrec::present(*csty, "button_col")) buttonCol_ = std::clamp(base::intValue(*col), 1, 3);
}

Value FormRecord::dataRequest() const {
    // "e" is "1" only for an edit form.
    return Value{{"dto", dataObjectName_},
                 {"layout", layoutName_},
                 {"key", keyValue_},
                 {"e", kind_ == Kind::Edit ? "1" : "0"}};
}

// ======================================================================== the layout

std::string FormRecord::title() const { return replyTitle_ ? *replyTitle_ : base::textAt(formLayout_, "lbl"); }

bool FormRecord::isTabStyle() const {
    // Custom and tabbed view forms are never tabbed, and neither is a view form with sub-lists;
    // otherwise it takes layout style "1" and at least two sections.
    if (kind_ == Kind::Custom || kind_ == Kind::TabbedView) return false;
    if (kind_ == Kind::View && subListCount() > 0) return false;
    return base::textAt(formLayout_, "style") == "1" && sectionCount() > 1;
}

bool FormRecord::noSeparatorLine() const {
    const Value* csty = base::dictAt(formLayout_, "csty");
    // A missing or zero flag means separators are drawn.
    return csty && base::intAt(*csty, "noseparatorline") != 0;
}

std::string FormRecord::sectionTitle(std::size_t section) const {
    // Out-of-range sections read an empty title, and below they read zero rows or a null row.
    return section < shown_.size() ? shown_[section].title : std::string();
}

std::size_t FormRecord::rowCount(std::size_t section) const {
    return section < shown_.size() ? shown_[section].rows.size() : 0;
}

const FormRecord::Row* FormRecord::row(std::size_t section, std::size_t row) const {
    if (section >= shown_.size() || row >= shown_[section].rows.size()) return nullptr;
    return &shown_[section].rows[row];
}

const Value* FormRecord::item(std::size_t section, std::size_t r) const {
    const Row* found = row(section, r);
    // A row whose item is not a dictionary gives null.
    return found && found->item->is_object() ? found->item : nullptr;
}

// ======================================================================== the record

Value& FormRecord::dataDict() {
    // Both formData_ and its "data" member are repaired to dictionaries, so callers can always
    // index into the result.
    if (!formData_.is_object()) formData_ = Value::object();
    Value& data = formData_["data"];
    if (!data.is_object()) data = Value::object();
    return data;
}

void FormRecord::applyReply(Value reply) {
    const Value* data = base::member(reply, "data");
    // An edit form is readable only when the reply carries a "data" dictionary; every other kind
    // always is.
    replyReadable_ = kind_ != Kind::Edit || (data && data->is_object());
    formData_ = reply.is_object() ? std::move(reply) : Value::object();
    // Called only to make sure the new record has a "data" dictionary.
    dataDict();
    // The reply's csty label, when it is a string, overrides the layout title until the next
    // reply.
    replyTitle_.reset();
    if (const Value* csty = base::dictAt(formData_, "csty"))
        if (auto label = base::stringAt(*csty, "label")) replyTitle_ = *label;

    // The tabbed view form skips the row rebuild and the merge; it only takes its buttons.
    if (kind_ == Kind::TabbedView) {
        // The tabbed view form shows the record as it comes.
        takeButtons(base::arrayAt(formData_, "btn"));
        return;
    }
    // Rows are rebuilt from the layout first, so flags and per-file rows from an earlier reply do
    // not carry over.
    startFromLayout();
    mergeItems(kind_ == Kind::View);
    if (kind_ == Kind::Edit) takeMarkedOptions();
    if (kind_ == Kind::View) applyDisplayEdits();
    takeButtons(base::arrayAt(formData_, "btn"));
}

void FormRecord::constructFormData() {
    // A fresh record naming the data object and layout, with no reply; takeButtons(nullptr) then
    // works from an empty list of enabled buttons.
    formData_ = Value{{"dto", dataObjectName_}, {"layout", layoutName_}, {"data", Value::object()}};
    replyTitle_.reset();
    startFromLayout();
    mergeItems(false);
    takeButtons(nullptr);
}

void FormRecord::mergeItems(bool viewForm) {
    // Initial values are flagged as they are taken: a copy, as the action's own are not changed.
    Value initials = initialValues_;
    for (Section& section : shown_) {
        std::vector<Row> kept;
        kept.reserve(section.rows.size());
        for (const Row& shown : section.rows) {
            const Value& it = *shown.item;
            // Items that are not dictionaries are dropped from the rows.
            if (!it.is_object()) continue;
            const std::string name = fieldtype::getFieldName(it);
            Value& data = dataDict();
            if (kind_ == Kind::Custom) {
                // An entry back-filled by an earlier field stays; else the item's default.
                if (!data.contains(name)) {
                    const Value* fd = base::dictAt(it, "fd");
                    // A custom form takes the item's "fd" dictionary as the default, or {"value":
                    // ""} without one.
                    data[name] = fd ? *fd : Value{{"value", ""}};
                }
            } else if (!data.contains(name) || data[name].is_null()) {
                // Other kinds fill only a missing or null entry; an existing entry is kept as it
                // is.
                data[name] = Value{{"value", ""}};
            }
            if (!data[name].is_object()) {
                // An entry that is a bare value is taken as that value.
                const Value bare = data[name].is_null() ? Value("") : data[name];
                data[name] = Value{{"value", bare}};
            }
            // The lookup label is filled in first, and then an initial value may replace both the
            // value and the label.
            fillLookupLabel(it, data[name]);
            mergeInitialValue(it, name, initials);

            const Value& fieldEntry = dataDict()[name];
            if (kind_ == Kind::Custom) {
                // A custom form keeps a row only when the item's own "v" is true; reply flags are
                // ignored.
                if (base::boolAt(it, "v")) kept.push_back(shown);
                continue;
            }
            // A row is hidden only by an explicit false "v"; a missing flag keeps it.
            if (formrec::flagOf(fieldEntry, "v") == false) continue;
            const bool readOnly = !viewForm && formrec::flagOf(fieldEntry, "r") == true;
            // Read-only wins over required: an entry with both "r" and "m" true is marked
            // read-only only.
            const bool required = !viewForm && !readOnly && formrec::flagOf(fieldEntry, "m") == true;
            if (!readOnly && !required) {
                kept.push_back(shown);
                continue;
            }
            // Only an item the reply flags is copied, to carry its flags.
            Value& flagged = madeItems_.emplace_back(it);
            if (readOnly) flagged["rdy"] = fieldEntry["r"];
            // The flags are copied as the reply gave them, not turned into booleans.
            if (required) flagged["rqd"] = fieldEntry["m"];
            kept.push_back(Row{&flagged, shown.source, -1});
        }
        section.rows = std::move(kept);
    }
    // Runs after every section has been merged, so it knows which initial values were taken.
    addUnflaggedInitialValues(initials);
}

void FormRecord::fillLookupLabel(const Value& item, Value& fieldEntry, bool emptyWithoutDesc) {
    // Only lookup items whose entry has an empty label are filled, and only when a fetch callback
    // is set.
    if (!fetch_ || !fieldtype::ofItem(item).isLookup() || !formrec::hasEmptyLabel(fieldEntry)) return;
    const std::string robj = DKUIToolkit::getRelationObject(item);
    const std::string key = base::textAt(fieldEntry, "value");
    if (robj.empty() || key.empty()) return;
    // A null reply leaves the entry as it is.
    const Value reply = fetch_(robj, key);
    if (reply.is_null()) return;
    if (const Value* desc = formrec::present(reply, "desc")) fieldEntry["lbl"] = *desc;
    else if (emptyWithoutDesc) fieldEntry["lbl"] = "";
}

void FormRecord::mergeInitialValue(const Value& item, const std::string& name, Value& initials) {
    Value* initial = nullptr;
    // The first initial value whose "fld" matches the name is used.
    for (Value& candidate : initials) {
        if (candidate.is_object() && base::member(candidate, "fld") && base::textAt(candidate, "fld") == name) {
            initial = &candidate;
            break;
        }
    }
    if (!initial) return;
    (*initial)["flag"] = "init";
    const Value* value = formrec::present(*initial, "value");
    if (!value) return;
    const Value initialValue = *value;
    {
        Value& fieldEntry = dataDict()[name];
        // A label that described the value replaced no longer does: the lookup below fetches the
        // new one.
        if (fieldtype::ofItem(item).isLookup() && base::textAt(fieldEntry, "value") != base::description(initialValue))
            fieldEntry.erase("lbl");
        fieldEntry["value"] = initialValue;
    }
    if (!fieldtype::ofItem(item).isLookup() || !fetch_) return;
    const std::string robj = DKUIToolkit::getRelationObject(item);
    const std::string key = base::description(initialValue);
    const Value* lpbf = base::arrayAt(item, "lpbf");
    // No fetch is made when the entry already has a label and the item has no back-fill list.
    if (robj.empty() || key.empty() || (formrec::hasLabel(dataDict()[name]) && !lpbf)) return;
    const Value reply = fetch_(robj, key);
    if (reply.is_null()) return;
    {
        Value& fieldEntry = dataDict()[name];
        const Value* desc = formrec::present(reply, "desc");
        // An existing label is kept, and a related record without a description leaves "".
        if (!formrec::hasLabel(fieldEntry)) fieldEntry["lbl"] = desc ? *desc : Value("");
    }
    if (!lpbf) return;
    const Value* row = base::dictAt(reply, "data");
    // Each back-fill pair {fld, bf} takes reply data[bf], or {} when it is missing, and replaces
    // field fld's whole entry.
    for (const Value& backFill : *lpbf) {
        const std::string fld = base::textAt(backFill, "fld");
        if (fld.empty()) continue;
        const Value* source = row ? base::member(*row, base::textAt(backFill, "bf")) : nullptr;
        setLookupBackFill(fld, source ? *source : Value::object());
    }
}

void FormRecord::addUnflaggedInitialValues(const Value& initials) {
    // A field of the form takes its first initial value only; a later one for the same field (a
    // range of two conditions, say) does not overwrite what the first set.
    std::set<std::string> taken;
    for (const Value& initial : initials)
        if (initial.is_object() && formrec::present(initial, "flag")) taken.insert(base::textAt(initial, "fld"));
    for (const Value& initial : initials) {
        if (!initial.is_object() || formrec::present(initial, "flag")) continue;
        const std::string fld = base::textAt(initial, "fld");
        if (fld.empty() || taken.count(fld)) continue;
        const Value* value = formrec::present(initial, "value");
        // The whole entry is replaced with {"value": v}, or {"value": ""} when there is no value.
        dataDict()[fld] = Value{{"value", value ? *value : Value("")}};
    }
}

void FormRecord::applyDisplayEdits() {
    for (Section& section : shown_) {
        std::vector<Row> rows;
        rows.reserve(section.rows.size());
        for (const Row& shown : section.rows) {
            const Value& it = *shown.item;
            const std::string name = fieldtype::getFieldName(it);
            const Value* fieldEntry = entry(name);
            const Value* files = fieldEntry ? base::arrayAt(*fieldEntry, "fi") : nullptr;
            // Only a multi-file field with at least one file is split into one row per file.
            if (fieldtype::ofItem(it).attachment == fieldtype::Attachment::Files && files && !files->empty()) {
                // One row per file, each showing only its file: two items serve all the rows (the
                // first carries the label), and each row reads its file where it is.
                Value row = it;
                Value& fld = row["fld"];
                if (!fld.is_object()) fld = Value::object();
                fld["type"] = "J";
                // The ":copy:" prefix keeps the copy's name apart from the real field's entry.
                fld["name"] = ":copy:" + name;
                fld["lbl"] = DKUIToolkit::getFieldLabel(it);
                // A related field would name the row by itself; the copy is a field of its own.
                row.erase("rfld");
                const Value& first = madeItems_.emplace_back(row);
                // The second copy is made after the label is cleared, so only the first row shows
                // the label.
                fld["lbl"] = "";
                const Value& later = madeItems_.emplace_back(std::move(row));
                for (std::size_t j = 0; j < files->size(); ++j)
                    rows.push_back(Row{j == 0 ? &first : &later, shown.source, static_cast<long>(j)});
                continue;
            }
            // A row whose item has lbls 2 is hidden when its text is empty.
            if (fieldtype::lblsOf(it) == 2 && displayText(it).empty()) continue;
            rows.push_back(shown);
        }
        section.rows = std::move(rows);
    }
}

std::string FormRecord::rowText(std::size_t section, std::size_t r) const {
    const Row* shown = row(section, r);
    if (!shown || !shown->item->is_object()) return {};
    // Ordinary rows draw the field's text; a per-file row converts its single-file entry without
    // record options.
    if (shown->file < 0) return displayText(*shown->item);
    Value fileEntry = rowEntry(section, r);
    return DKUIToolkit::convertValue_fieldData_selectOption(*shown->item, fileEntry, nullptr);
}

Value FormRecord::rowEntry(std::size_t section, std::size_t r) const {
    const Row* shown = row(section, r);
    if (!shown || !shown->item->is_object()) return Value{{"value", ""}};
    if (shown->file < 0) return viewEntry(*shown->item);
    // A per-file row's item names the copy, so the real entry is found through the source item.
    const Value* fieldEntry = entry(fieldtype::getFieldName(*shown->source));
    const Value* files = fieldEntry ? base::arrayAt(*fieldEntry, "fi") : nullptr;
    Value fileEntry = Value::object();
    for (auto it = fieldEntry->begin(); it != fieldEntry->end(); ++it)
        if (it.key() != "fi") fileEntry[it.key()] = it.value();
    const Value* file = files ? base::element(*files, static_cast<std::size_t>(shown->file)) : nullptr;
    // For example, row file 1 of 3 gets "fi": [files[1]], or [{}] when that file is missing.
    fileEntry["fi"] = Value::array({file ? *file : Value::object()});
    return fileEntry;
}


const Value* FormRecord::entry(const std::string& fieldName) const { return formrec::entryIn(formData_, fieldName); }

std::string FormRecord::displayText(const Value& item) const {
    const Value& record = formData_;
    const Value* options = base::member(record, "so");
    // Without record options, or for an item without options, the toolkit reads the text directly.
    if (!options || options->is_null() || !fieldtype::ofItem(item).isOption())
        return DKUIToolkit::getFieldTextValue_appItem(record, item);
    // With the record's own options the conversion writes the marked choice into the entry it
    // is given: it is given a copy, as drawing a row changes nothing the form sends.
    const Value* fieldEntry = formrec::entryIn(record, fieldtype::getFieldName(item));
    // An option field without an entry shows nothing.
    if (!fieldEntry || fieldEntry->is_null()) return {};
    Value shown = *fieldEntry;
    return DKUIToolkit::convertValue_fieldData_selectOption(item, shown, options);
}

Value FormRecord::viewEntry(const Value& item) const {
    const Value* fieldEntry = entry(fieldtype::getFieldName(item));
    if (fieldEntry && fieldEntry->is_object()) return *fieldEntry;
    // A missing entry reads as an empty attachment or as an empty value, depending on the item.
    return fieldtype::ofItem(item).isAttachment() ? Value{{"fi", Value::array()}, {"df", ""}} : Value{{"value", ""}};
}

// ======================================================================== editing

void FormRecord::setFieldValue(const std::string& fieldName, const Value& value) {
    Value& fieldEntry = dataDict()[fieldName];
    // An entry that is not a dictionary is replaced with an empty one, losing any label it had.
    if (!fieldEntry.is_object()) fieldEntry = Value::object();
    // A null value is stored as "".
    fieldEntry["value"] = value.is_null() ? Value("") : value;
}

bool FormRecord::autoBackFill(const std::string& fieldName, const std::string& value) {
    Value& data = dataDict();
    // Only a field that already has an entry is written; the return says whether it was.
    if (!data.contains(fieldName)) return false;
    setFieldValue(fieldName, value);
    return true;
}

void FormRecord::setLookupBackFill(const std::string& fieldName, const Value& given) {
    // A given value that is not a dictionary starts the entry as {}.
    Value fieldEntry = given.is_object() ? given : Value::object();
    forEachItem([&](const Value& it) {
        // A related record without a description leaves no label of the entry given.
        if (fieldtype::getFieldName(it) == fieldName) fillLookupLabel(it, fieldEntry, true);
    });
    // The whole entry is replaced, not merged with the old one.
    dataDict()[fieldName] = std::move(fieldEntry);
}

void FormRecord::writeField(const DKFieldWrite& write) {
    Value& data = dataDict();
    // A non-dictionary entry is stored as {}.
    data[write.fieldName] = write.entry.is_object() ? write.entry : Value::object();
    // The display entry is written under its own name, and only when one is given.
    if (!write.displayEntry.is_null()) data[displayEntryName(write.fieldName)] = write.displayEntry;
    // Gathered entries are stored exactly as given, replacing any existing ones.
    for (const auto& [name, gathered] : write.gathered) data[name] = gathered;
    // Marks come last so they match the value just written.
    markRecordOptions(write.fieldName);
}

void FormRecord::takeMarkedOptions() {
    const Value* options = base::dictAt(formData_, "so");
    if (!options) return;
    forEachItem([&](const Value& it) {
        if (!fieldtype::ofItem(it).isOption()) return;
        const std::string name = fieldtype::getFieldName(it);
        const Value* fieldOptions = base::dictAt(*options, name);
        const Value* list = fieldOptions ? base::arrayAt(*fieldOptions, "list") : nullptr;
        if (!list) return;
        std::string values, labels;
        bool first = true;
        for (const Value& option : *list) {
            // Only dictionary options with "s" true count.
            if (!option.is_object() || !base::boolAt(option, "s")) continue;
            // For example, options {v 1, t Red, s} and {v 3, t Blue, s} give value "1,3" and label
            // "Red,Blue".
            if (!first) values += ',', labels += ',';
            values += base::textAt(option, "v");
            labels += base::textAt(option, "t");
            first = false;
        }
        // Nothing marked: the entry's own value stands.
        if (values.empty()) return;
        Value& fieldEntry = dataDict()[name];
        if (!fieldEntry.is_object()) fieldEntry = Value::object();
        fieldEntry["value"] = std::move(values);
        fieldEntry["lbl"] = std::move(labels);
    });
}

void FormRecord::forEachItem(const std::function<void(const Value& item)>& visit) const {
    // Per-file rows are skipped, so a copy made for one file is never visited.
    for (const Section& section : shown_)
        for (const Row& shown : section.rows)
            if (shown.file < 0 && shown.item->is_object()) visit(*shown.item);
}

void FormRecord::markRecordOptions(const std::string& fieldName) {
    // Every draw takes the value of a field with options of its own from the options marked "s",
    // so the marks follow the value just written (an option editor's choice would be undone else).
    Value* options = formData_.is_object() ? base::member(formData_, "so") : nullptr;
    Value* fieldOptions = options && options->is_object() ? base::member(*options, fieldName) : nullptr;
    Value* list = fieldOptions && fieldOptions->is_object() ? base::member(*fieldOptions, "list") : nullptr;
    if (!list || !list->is_array()) return;
    const Value* written = entry(fieldName);
    // A missing entry gives an empty key list, which clears every mark.
    const std::vector<std::string> keys = base::split(written ? base::textAt(*written, "value") : "", ",");
    for (Value& option : *list) {
        if (!option.is_object()) continue;
        const std::string key = base::textAt(option, "v");
        // An option with an empty "v" is never marked.
        option["s"] = !key.empty() && std::find(keys.begin(), keys.end(), key) != keys.end();
    }
}

void FormRecord::setDisplayEntry(const std::string& fieldName, const std::string& text) {
    // The display entry is always a fresh {"value": text}.
    dataDict()[displayEntryName(fieldName)] = Value{{"value", text}};
}

// ======================================================================== formulas

Value FormRecord::formulaParameters(const Value& formulaStyle) const {
    const Value* lookup = formrec::present(formulaStyle, "lookup");
    // Without "lookup" the style has no formula, and the result is null.
    if (!lookup) return Value();
    // The lookup is sent as its text form, together with the whole current record.
    return Value{{"sid", base::textAt(formulaStyle, "action")},
                 {"lookupBack", base::description(*lookup)},
                 {"dataObjectName", dataObjectName_},
                 {"formData", formData_}};
}

Value FormRecord::formulaAction() { return Value{{"actionType", "calc"}}; }

bool FormRecord::setFormulaData(const Value& reply) {
    const auto names = base::stringAt(reply, "name");
    const auto values = base::stringAt(reply, "value");
    // Both "name" and "value" must be strings, or nothing is written.
    if (!names || !values) return false;
    const std::vector<std::string> nameList = base::split(*names, ";");
    const std::vector<std::string> valueList = base::split(*values, ";");
    bool replaced = false;
    // Pairs beyond the shorter list are ignored: "a;b;c" with "1;2" writes a = 1 and b = 2.
    for (std::size_t i = 0; i < nameList.size() && i < valueList.size(); ++i) {
        // An empty name is skipped.
        if (nameList[i].empty()) continue;
        dataDict()[nameList[i]] = Value{{"value", valueList[i]}};
        replaced = true;
    }
    return replaced;
}

// ======================================================================== attachments

Value* FormRecord::singleFileSlot(const std::string& fieldName) {
    if (fieldName.empty()) return nullptr;
    // A null entry is made into {}; an entry of another kind stops the call.
    Value* fieldEntry = formrec::containerIn(dataDict()[fieldName], false);
    Value* files = fieldEntry ? formrec::containerIn((*fieldEntry)["fi"], true) : nullptr;
    if (!files) return nullptr;
    // An empty list gets one {} so that there is a slot to write into.
    if (files->empty()) files->push_back(Value::object());
    // The first file must be a dictionary or null; anything else gives null.
    return formrec::containerIn((*files)[0], false);
}

std::optional<Value> FormRecord::singleFile(const std::string& fieldName) const {
    if (fieldName.empty()) return std::nullopt;
    const Value* fieldEntry = entry(fieldName);
    // A missing entry, "fi" list or first file reads as {}; a member of the wrong kind gives
    // nullopt.
    if (!fieldEntry || fieldEntry->is_null()) return Value::object();
    if (!fieldEntry->is_object()) return std::nullopt;
    const Value* files = base::member(*fieldEntry, "fi");
    if (!files || files->is_null()) return Value::object();
    if (!files->is_array()) return std::nullopt;
    if (files->empty() || (*files)[0].is_null()) return Value::object();
    if (!(*files)[0].is_object()) return std::nullopt;
    return (*files)[0];
}

bool FormRecord::setUploadedFile(const std::string& fieldName, const std::string& fileName,
                                 const std::string& location) {
    Value* file = singleFileSlot(fieldName);
    if (!file) return false;
    (*file)["fname"] = fileName;
    (*file)["lcn"] = location;
    (*file)["opt"] = "A";
    return true;
}

bool FormRecord::setFileDeleted(const std::string& fieldName) {
    Value* file = singleFileSlot(fieldName);
    if (!file) return false;
    (*file)["fname"] = "";
    (*file)["opt"] = "D";
    return true;
}

std::string FormRecord::dataFrom(const std::string& fieldName) const {
    const Value* fieldEntry = entry(fieldName);
    // Empty when the field has no entry or no "df".
    return fieldEntry ? base::textAt(*fieldEntry, "df") : std::string();
}

Value FormRecord::dataBeforeCommit(std::string* error) const {
    try {
        // Works on a copy, so the record keeps its file states.
        Value sent = formData_.is_object() ? formData_ : Value::object();
        Value& data = sent["data"];
        if (!data.is_object()) data = Value::object();
        forEachItem([&](const Value& it) {
            Value* fieldEntry = base::member(data, fieldtype::getFieldName(it));
            if (!fieldEntry || !fieldEntry->is_object()) return;
            const fieldtype::Attachment attachment = fieldtype::ofItem(it).attachment;
            // Multi-file fields turn their states into codes; other attachment fields lose a lone
            // empty file.
            if (attachment == fieldtype::Attachment::Files) formrec::convertMultiFileStates(*fieldEntry);
            else if (attachment != fieldtype::Attachment::None) formrec::dropEmptySingleFile(*fieldEntry);
        });
        return sent;
    } catch (const std::exception&) {
        // The message is written only when a slot is given; the null result tells pressButton the
        // conversion failed.
        if (error) *error = "附件数据有误，未能提交";
        return Value();
    }
}

// ======================================================================== required check

std::vector<std::string> FormRecord::missingRequiredLabels() const {
    std::vector<std::string> missing;
    forEachItem([&](const Value& it) {
        // Only items flagged "rqd", which mergeItems copies, are checked.
        if (!base::boolAt(it, "rqd")) return;
        const Value* fieldEntry = entry(fieldtype::getFieldName(it));
        bool empty;
        if (fieldtype::ofItem(it).isAttachment()) {
            const Value* files = fieldEntry ? base::arrayAt(*fieldEntry, "fi") : nullptr;
            // An attachment counts as empty when none of its files is live.
            empty = !files || std::none_of(files->begin(), files->end(), formrec::isLiveFile);
        } else {
            empty = !fieldEntry || base::textAt(*fieldEntry, "value").empty();
        }
        // Labels come in row order.
        if (empty) missing.push_back(DKUIToolkit::getFieldLabel(it));
    });
    return missing;
}

std::string FormRecord::requiredMessage(const std::vector<std::string>& labels) {
    std::string joined;
    for (const std::string& label : labels) {
        if (!joined.empty()) joined += ',';
        joined += label;
    }
    // For example, {"A", "B"} gives the fixed heading, a newline, then "A,B".
    return "下列域必须输入:\n" + joined;
}

// ======================================================================== buttons

void FormRecord::takeButtons(const Value* enabled) {
    Value buttons;
    const Value* configured = base::member(formLayout_, "btn");
    if (kind_ == Kind::Custom) {
        // A custom form takes the layout's buttons as they are, not merged with any enabled list.
        buttons = configured && configured->is_array() ? *configured : Value::array();
        // Only dictionaries are buttons.
        Value kept = Value::array();
        for (Value& b : buttons)
            if (b.is_object()) kept.push_back(std::move(b));
        buttons = std::move(kept);
    } else {
        Value enabledCopy = enabled ? *enabled : Value::array();
        // Other kinds merge the reply's enabled list with the layout's configured buttons.
        buttons = DKUIToolkit::getButtons_cfgButtons(enabledCopy, configured ? *configured : Value());
        if (!buttons.is_array()) buttons = Value::array();
    }
    if (kind_ == Kind::TabbedView) {
        // The tabbed view form keeps every button and takes no with-form buttons.
        buttons_ = std::move(buttons);
        return;
    }
    // A form that could not be read sends nothing: it would send every field empty.
    if (!isReadable()) buttons = Value::array();
    // The with-form buttons are taken before buttons is moved into buttons_.
    Value moved = DKUIToolkit::getWithFormButtons(buttons);
    buttons_ = std::move(buttons);
    // A view form's bar keeps the buttons of its first reply.
    if (kind_ == Kind::View && withFormButtonsTaken_) return;
    withFormButtons_ = moved.is_array() ? std::move(moved) : Value::array();
    withFormButtonsTaken_ = true;
}

int FormRecord::withFormButtonsBarHeight() const {
    // The height depends on the with-form buttons and the clamped column count.
    return DKUIToolkit::getWithFormButtonsBarHeight_buttonCol(withFormButtons_, buttonCol_);
}

std::optional<std::string> FormRecord::rightButtonTitle() const {
    if (buttons_.empty()) return std::nullopt;
    // One button shows its own label; two or more share a fixed title.
    if (buttons_.size() == 1) return base::textAt(buttons_[0], "lbl");
    return std::string("操作");
}

Value FormRecord::buttonParameters(const Value& button, Value formData) const {
    // A tabbed view form sends the view-form button type.
    const bool view = kind_ == Kind::View || kind_ == Kind::TabbedView;
    return Value{{"buttonId", base::textAt(button, "id")},
                 {"buttonType", view ? "view_form" : "edit_form"},
                 {"dataObjectName", dataObjectName_},
                 {"formData", std::move(formData)}};
}

std::optional<std::string> FormRecord::confirmText(const Value& button) { return ListState::confirmText(button); }

FormButtonPress FormRecord::pressButton(const Value& button) const {
    FormButtonPress press;
    // The url is copied whenever the button has one, whatever happens later.
    if (const Value* url = base::member(button, "url")) press.url = *url;
    // Forms other than edit and custom send the record as it is, with no conversion and no
    // required check.
    if (kind_ != Kind::Edit && kind_ != Kind::Custom) {
        press.parameters = buttonParameters(button, formData_);
        press.confirmText = confirmText(button);
        return press;
    }
    // The press sends a converted copy and the record keeps its marks: after a refusal, or a
    // request that fails, the files are as the user left them (a file added and then deleted is
    // never sent as a deletion). A successful save closes or replaces the form.
    Value sent = dataBeforeCommit(&press.error);
    if (sent.is_null()) {
        press.outcome = FormButtonPress::Outcome::CommitFailed;
        return press;
    }
    // Required fields are checked only for buttons flagged "pck".
    if (base::boolAt(button, "pck")) {
        press.missingLabels = missingRequiredLabels();
        if (!press.missingLabels.empty()) {
            press.outcome = FormButtonPress::Outcome::FieldsMissing;
            return press;
        }
    }
    press.parameters = buttonParameters(button, std::move(sent));
    press.confirmText = confirmText(button);
    return press;
}

// ======================================================================== sub-lists

std::size_t FormRecord::subListCount() const {
    const Value* slc = base::arrayAt(formLayout_, "slc");
    // Zero when the layout has no "slc" array.
    return slc ? slc->size() : 0;
}

const Value* FormRecord::subList(std::size_t index) const {
    const Value* slc = base::arrayAt(formLayout_, "slc");
    const Value* s = slc ? base::element(*slc, index) : nullptr;
    // A sub-list that is not a dictionary reads as null.
    return s && s->is_object() ? s : nullptr;
}

const Value* FormRecord::subListData(std::size_t index) const {
    const Value* s = subList(index);
    const Value* sdata = base::dictAt(formData_, "sdata");
    if (!s || !sdata) return nullptr;
    // A sub-list's data is looked up in the record's "sdata" under the sub-list's "dto".
    const Value* d = base::member(*sdata, base::textAt(*s, "dto"));
    return d && d->is_object() ? d : nullptr;
}

const Value& FormRecord::subListRows(std::size_t index) const {
    const Value* d = subListData(index);
    const Value* rl = d ? base::arrayAt(*d, "rl") : nullptr;
    // A missing list returns the shared empty array, so the reference stays valid.
    return rl ? *rl : formrec::kEmptyArray;
}

Value FormRecord::subListButtons(std::size_t index) const {
    const Value* s = subList(index);
    const Value* d = subListData(index);
    const Value* enabled = d ? base::arrayAt(*d, "btn") : nullptr;
    const Value* configured = s ? base::member(*s, "btn") : nullptr;
    Value enabledCopy = enabled ? *enabled : Value::array();
    // The sub-list's data supplies the enabled buttons, and its layout entry supplies the
    // configured ones.
    Value buttons = DKUIToolkit::getButtons_cfgButtons(enabledCopy, configured ? *configured : Value());
    return buttons.is_array() ? buttons : Value::array();
}

Value FormRecord::subListColumns(std::size_t index) const {
    Value columns = Value::array();
    const Value* s = subList(index);
    const Value* items = s ? base::arrayAt(*s, "item") : nullptr;
    if (!items) return columns;
    for (const Value& it : *items)
        if (it.is_object() && base::boolAt(it, "v")) columns.push_back(it);
    return columns;
}

Value FormRecord::subListButtonParameters(std::size_t index, const Value& button) const {
    const Value* s = subList(index);
    const Value* d = subListData(index);
    // The sub-list's whole data dictionary is sent, or null when it has none.
    return Value{{"buttonId", base::textAt(button, "id")},
                 {"buttonType", "list_form"},
                 {"dataObjectName", s ? base::textAt(*s, "dto") : std::string()},
                 {"formData", d ? *d : Value()}};
}

Value FormRecord::rowButtons(std::size_t index, const Value& record) const {
    const Value* s = subList(index);
    const Value* configured = s ? base::member(*s, "dbtn") : nullptr;
    const Value* enabled = base::arrayAt(record, "btn");
    Value enabledCopy = enabled ? *enabled : Value::array();
    // A row's buttons come from the sub-list's "dbtn" merged with the record's own "btn".
    Value buttons = DKUIToolkit::getButtons_cfgButtons(enabledCopy, configured ? *configured : Value());
    return buttons.is_array() ? buttons : Value::array();
}

std::optional<std::string> FormRecord::subListConfirmText(const Value& button) {
    // A confirmation is shown only when the flag is true and its text is not empty.
    if (!base::boolAt(button, "comfirm")) return std::nullopt;
    std::string text = base::textAt(button, "comfirmString");
    if (text.empty()) return std::nullopt;
    return text;
}
