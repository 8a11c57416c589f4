#pragma once
// FormRecord: what a form screen knows apart from its views — the rows of the form layout as the
// screen shows them (with the per-record flags merged in), the record it edits or shows, the
// buttons the record enables, and every rule by which replies, editors, lookups, formulas and
// buttons change the record. The edit, custom, view and tabbed view forms and the query form keep
// one each and wire it to their cells; nothing here touches a view or the network, and nothing
// else writes the record.
//
// Copies: the layout and the initial values handed over are never changed. The rows point into
// the layout; only an item a reply flags, and the view form's rows of single files, are items of
// their own. Each reply (and the custom form's construction) starts from the layout's own rows and
// flags a fresh copy of the initial values, so a refreshed form meets neither items removed by an
// earlier reply nor initial values already taken. Replies and layouts are taken by move.
//
// Lookup descriptions: lookup fields ("3", "4", "U") whose entry has no label get the "desc" of the
// related record through the fetch the screen injects (robj, key) -> reply or null; the screens
// pass the server's synchronous "getFormData" (robj, "", key, "1"). Without a fetch no label is
// completed.
//
// Outside data of any shape is taken: a wrong JSON type reads as absent, entries that are not
// dictionaries are skipped, and nothing here throws on a reply.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/Base/Value.h"

// The related record with key `key` of data object `relationObject`, or null when there is none
// (or the request failed; the fetch shows its own error).
using FormLookupFetch = std::function<base::Value(const std::string& relationObject, const std::string& key)>;

// What pressing a form button comes to.
struct FormButtonPress {
    enum class Outcome {
        Run,            // run `url` with `parameters`, asking `confirmText` first when there is one
        CommitFailed,   // the attachments could not be prepared (`error`); nothing runs
        FieldsMissing,  // the button checks the form and `missingLabels` are empty; nothing runs
    };
    Outcome outcome = Outcome::Run;
    base::Value url;         // the button's "url"
    base::Value parameters;  // {"buttonId", "buttonType", "dataObjectName", "formData"}
    std::optional<std::string> confirmText;
    std::vector<std::string> missingLabels;
    std::string error;
};

class FormRecord {
public:
    enum class Kind {
        Edit,        // EditFormController: reply merged with "v", "r", "m"; attachments; formulas
        Custom,      // CustomFormController: data built from the layout's "fd"; items shown by "v"
        View,        // ViewFormController: reply merged with "v" only; per-file rows; sub-lists
        TabbedView,  // AViewFormController: the reply as it comes, no merge; sub-lists
        Query,       // QueryController: the values of its rows, without a layout
    };

    explicit FormRecord(Kind kind = Kind::Edit);
    // The rows point into the record's own layout: it moves, and is never copied.
    FormRecord(const FormRecord&) = delete;
    FormRecord& operator=(const FormRecord&) = delete;
    FormRecord(FormRecord&&) = default;
    FormRecord& operator=(FormRecord&&) = default;
    Kind kind() const { return kind_; }

    // ---- set-up (DKFormScreen) ----
    void setDataObjectName(std::string name) { dataObjectName_ = std::move(name); }
    const std::string& dataObjectName() const { return dataObjectName_; }
    void setLayoutName(std::string name) { layoutName_ = std::move(name); }
    const std::string& layoutName() const { return layoutName_; }
    void setKeyValue(std::string key) { keyValue_ = std::move(key); }
    const std::string& keyValue() const { return keyValue_; }
    // The custom form's id: its data object and its layout name at once.
    void setCustomId(const std::string& customId);
    // Kept as given; anything but an array counts as none.
    void setInitialValues(const base::Value& values);
    const base::Value& initialValues() const { return initialValues_; }
    // Kept as given (anything but a dictionary counts as an empty layout); until the first reply
    // the form shows all of its rows.
    void setFormLayout(base::Value layout);
    const base::Value& formLayout() const { return formLayout_; }
    void setLookupFetch(FormLookupFetch fetch) { fetch_ = std::move(fetch); }

    // The "getFormData" request: {"dto", "layout", "key", "e"} with "e" "1" for the edit form, "0"
    // for the view forms.
    base::Value dataRequest() const;

    // ---- what the layout asks for ----
    // The layout's "lbl", or the last reply's "csty"."label" when it had one.
    std::string title() const;
    // Edit and view forms: "style" "1" with more than one section (one section at a time under
    // the section bar). A view form with sub-lists never is.
    bool isTabStyle() const;
    // Columns of the button bar: 1 unless "csty"."button_col" says more, at most 3.
    int buttonCol() const { return buttonCol_; }
    // "csty"."noseparatorline" non-zero.
    bool noSeparatorLine() const;

    // ---- the layout as shown ----
    // The layout as given (its sub-lists, buttons, styles).
    const base::Value& layout() const { return formLayout_; }
    // The shown sections (those of "stn" that are dictionaries) as {"lbl": title}, the items of a
    // section bar.
    const base::Value& sections() const { return sectionTitles_; }
    std::size_t sectionCount() const { return shown_.size(); }
    std::string sectionTitle(std::size_t section) const;
    // The rows of a section: its items less those removed by the reply; a view form's multi-file
    // field gives one row per file.
    std::size_t rowCount(std::size_t section) const;
    // The item of a row ("rdy"/"rqd" merged), or nullptr past the end (or for an item that is not
    // a dictionary).
    const base::Value* item(std::size_t section, std::size_t row) const;
    // The text a row shows and the entry a tap on it opens: the field's, or on a view form's row
    // of one file {..., "fi": [that file]}.
    std::string rowText(std::size_t section, std::size_t row) const;
    base::Value rowEntry(std::size_t section, std::size_t row) const;

    // ---- the record ----
    // Edit and view forms: merges the "getFormData" reply (Kind::Edit: flags "v", "r", "m"; view
    // forms: "v", the per-file rows, empty "lbls" 2 rows), fills lookup labels and initial values,
    // takes the marked choices of the record's own options (edit form) and the record's buttons.
    // A reply that is not a dictionary counts as an empty one.
    void applyReply(base::Value reply);
    // The custom form: {"dto": id, "layout": id, "data"} built from the items' "fd" and the initial
    // values; items without "v" true leave the form but keep their entries in the data.
    void constructFormData();

    // False when the edit or custom form cannot be read as one: its layout is not a dictionary
    // with a list of sections ("stn"), or the edit form's reply has no dictionary "data". Such a
    // form shows the layout's rows without data and has no button.
    bool isReadable() const { return layoutReadable_ && replyReadable_; }

    // The form data ({"data": {field name: entry}, ...}) the buttons send. Only this record's
    // operations change it: the screens, editors and lookups go through them.
    const base::Value& formData() const { return formData_; }
    // data[name], or nullptr.
    const base::Value* entry(const std::string& fieldName) const;
    // The text the item's field shows (DKUIToolkit, with the record's "so"). Drawing writes
    // nothing: an option field's entry keeps the labels it was given, never the pictures' names.
    std::string displayText(const base::Value& item) const;
    // The view form's entry of a tapped field, or what it stands for when missing ({"fi": [],
    // "df": ""} for "J", "S", "Y", else {"value": ""}).
    base::Value viewEntry(const base::Value& item) const;

    // ---- editing ----
    // A switch: "1" on, "0" off. A text field left: its text.
    void setFieldValue(const std::string& fieldName, const base::Value& value);
    void setSwitchValue(const std::string& fieldName, bool on) { setFieldValue(fieldName, on ? "1" : "0"); }
    // autoBackFill: sets the entry's "value" when the field has an entry; answers whether it had.
    bool autoBackFill(const std::string& fieldName, const std::string& value);
    // setLookupBackFillByFieldName: completes an empty label of a lookup field through the fetch,
    // then stores the entry (anything but a dictionary counts as an empty one).
    void setLookupBackFill(const std::string& fieldName, const base::Value& entry);
    // An editor's or lookup's write of its field (DKFieldWriteTarget): its own entry, the "__"
    // display entry, the gathered values.
    void writeField(const DKFieldWrite& write);
    // An option editor's display text, kept as {"value": text} under "__" + field name.
    void setDisplayEntry(const std::string& fieldName, const std::string& text);
    static std::string displayEntryName(const std::string& fieldName) { return "__" + fieldName; }

    // ---- formulas (edit form) ----
    // The "calc" parameters for a control's formula style: {"sid": "action", "lookupBack":
    // "lookup", "dataObjectName", "formData"}; null when the style has no "lookup".
    base::Value formulaParameters(const base::Value& formulaStyle) const;
    // The action the parameters go with: {"actionType": "calc"}.
    static base::Value formulaAction();
    // The calc reply: "name" and "value" split at ";"; the entry of the i-th name becomes
    // {"value": i-th value}. Names beyond the last value keep their entries; a reply without two
    // texts changes nothing. Answers whether any entry was replaced.
    bool setFormulaData(const base::Value& reply);

    // ---- attachments ----
    // A single-file field's file ("J", "S"), which the edit-form base works on: the first entry of
    // its "fi" ({} while it has none). Nothing when the record holds something else than a
    // dictionary or a list on the way to it; the form then leaves the field alone.
    std::optional<base::Value> singleFile(const std::string& fieldName) const;
    // An upload's file: the entry (made where missing) gets "fname", "lcn" and "opt" "A"; its other
    // keys stay. False, and nothing changed, where singleFile is nothing.
    bool setUploadedFile(const std::string& fieldName, const std::string& fileName, const std::string& location);
    // The file deleted: "fname" "" and "opt" "D", "lcn" kept. False as above.
    bool setFileDeleted(const std::string& fieldName);
    // The entry's "df", or "".
    std::string dataFrom(const std::string& fieldName) const;
    // The form data a button sends: a copy of the record whose attachment states are turned into
    // operation codes ("Y": "add" → "opt" "A", "normal" → plain, "del" → "fname" "" and "opt"
    // "D", "addDel" → dropped; an empty "fi" dropped; "J"/"S": a lone entry without "fname" or
    // "lcn" dropped). The record keeps its states. Null, with the reason in Chinese in `error`,
    // when they could not be turned.
    base::Value dataBeforeCommit(std::string* error = nullptr) const;

    // ---- required check ----
    // The labels of the required ("rqd") fields left empty, in layout order. An attachment field is
    // empty when it has no file that is not deleted; any other field when its "value" is empty.
    std::vector<std::string> missingRequiredLabels() const;
    bool isFormVaild() const { return missingRequiredLabels().empty(); }
    // "下列域必须输入:\n" and the labels joined by ",".
    static std::string requiredMessage(const std::vector<std::string>& labels);

    // ---- buttons ----
    // The record's buttons for the navigation bar (edit: the reply's enabled ones the layout
    // configures; custom: the layout's), without the button bar's.
    const base::Value& buttons() const { return buttons_; }
    // The buttons of the bar ("style"."button_location" "W"). A view form keeps those of its first
    // reply; the tabbed view form has none.
    const base::Value& withFormButtons() const { return withFormButtons_; }
    int withFormButtonsBarHeight() const;
    // The right navigation button's title: none without buttons, the "lbl" of a single one, else
    // "操作".
    std::optional<std::string> rightButtonTitle() const;
    // A form button pressed (after the screen's authority check): edit and custom forms prepare
    // the attachments, check the form when the button's "pck" says so and send "edit_form"; view
    // forms send "view_form" with the record as it is. The confirm text is a non-empty "cfmi".
    // The record itself is not changed.
    FormButtonPress pressButton(const base::Value& button) const;
    // {"buttonId", "buttonType", "dataObjectName", "formData"} of a form button sending `formData`.
    base::Value buttonParameters(const base::Value& button, base::Value formData) const;
    static std::optional<std::string> confirmText(const base::Value& button);

    // ---- sub-lists (view forms; `index` 0 is the first "slc" entry, the screen's tab 1) ----
    std::size_t subListCount() const;
    const base::Value* subList(std::size_t index) const;
    // The record's "sdata" entry of the sub-list's data object (null when none), and its rows.
    const base::Value* subListData(std::size_t index) const;
    const base::Value& subListRows(std::size_t index) const;
    // The sub-list's enabled buttons its "btn" configures.
    base::Value subListButtons(std::size_t index) const;
    // Its columns: the items of its "item" whose "v" is true.
    base::Value subListColumns(std::size_t index) const;
    // {"buttonId", "buttonType": "list_form", "dataObjectName": its "dto", "formData": its "sdata"
    // entry}.
    base::Value subListButtonParameters(std::size_t index, const base::Value& button) const;
    // The buttons of a sub-list record ("btn") its "dbtn" configures.
    base::Value rowButtons(std::size_t index, const base::Value& record) const;
    // A sub-list or sheet button's confirm text: "comfirmString" when "comfirm" is true.
    static std::optional<std::string> subListConfirmText(const base::Value& button);

private:
    void startFromLayout();
    void mergeItems(bool viewFlags);
    void mergeInitialValue(const base::Value& item, const std::string& name, base::Value& initials);
    void addUnflaggedInitialValues(const base::Value& initials);
    // An empty label of a lookup field's entry becomes the related record's "desc"; without one
    // it stays as it is, or becomes "" when `emptyWithoutDesc`.
    void fillLookupLabel(const base::Value& item, base::Value& fieldEntry, bool emptyWithoutDesc = false);
    void applyDisplayEdits();
    // The edit form's option fields with options of the record's own take the options marked "s"
    // as their value ("v" joined by ",") and label ("t" joined by ","), as the reply comes.
    void takeMarkedOptions();
    // The "s" marks of the record's own options of `fieldName` (its "so" entry) set on the options
    // whose "v" is among the field's ","-separated values.
    void markRecordOptions(const std::string& fieldName);
    void takeButtons(const base::Value* enabled);
    // Every item shown (a multi-file field's once), in layout order.
    void forEachItem(const std::function<void(const base::Value& item)>& visit) const;
    base::Value& dataDict();
    // The first "fi" entry of a single-file field, made where missing; null as singleFile.
    base::Value* singleFileSlot(const std::string& fieldName);

    Kind kind_;
    std::string dataObjectName_;
    std::string layoutName_;
    std::string keyValue_;
    base::Value initialValues_ = base::Value::array();
    base::Value formLayout_ = base::Value::object();
    FormLookupFetch fetch_;

    // A row: the item it shows, the layout's item it comes from, and for the row of one file of a
    // view form's multi-file field, that file's index (-1 otherwise).
    struct Row {
        const base::Value* item;
        const base::Value* source;
        long file;
    };
    struct Section {
        std::string title;
        std::vector<Row> rows;
    };
    const Row* row(std::size_t section, std::size_t row) const;
    std::vector<Section> shown_;
    // Items of the form's own (flagged ones, rows of files); a deque keeps them where they are.
    std::deque<base::Value> madeItems_;
    base::Value sectionTitles_ = base::Value::array();
    base::Value formData_ = base::Value::object();
    int buttonCol_ = 1;
    std::optional<std::string> replyTitle_;
    base::Value buttons_ = base::Value::array();
    base::Value withFormButtons_ = base::Value::array();
    bool withFormButtonsTaken_ = false;
    bool layoutReadable_ = true;
    bool replyReadable_ = true;
};
