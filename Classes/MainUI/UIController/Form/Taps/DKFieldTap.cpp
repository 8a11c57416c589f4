/*
 * Decides what a tap on a form row opens. For edit and query forms, the item is stripped of its
 * option list, "rdy" (and, on a query form, "rfld"), the editor is chosen by field type, and a
 * DKFieldEditorContext built from the row and record goes to DKFieldEditors. For the view form,
 * the field's tap kind picks a web page, a URL, a call or SMS sheet, mail, a single server file, a
 * location or a file list. viewServerFile and filePreview_dataFrom_fileInfo route server files to
 * the download, archive or page-image viewer.
 */
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"

#include <algorithm>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/OptionSelection.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/UIController/Form/Taps/FieldAction.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupOpener.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

using base::Value;

// The tag of the widget in a cell's content view that holds the row's value; editors receive it as
// valueField.
constexpr int kValueWidgetTag = -2;

// The context every editor of a tapped field starts from.
DKFieldEditorContext contextFor(DKFieldEditorKind kind, const std::shared_ptr<ui::ViewController>& form,
                                const std::shared_ptr<ui::View>& valueField, const Value& item) {
    DKFieldEditorContext context;
    context.kind = kind;
    context.form = form;
    // The navigation controller is set only when there is a form; otherwise it stays default.
    if (form) context.nav = form->navigationController();
    context.valueField = valueField;
    context.item = item;
    return context;
}

std::shared_ptr<ui::View> valueWidgetOf(const std::shared_ptr<ui::TableViewCell>& cell) {
    if (!cell) return nullptr;
    auto content = cell->contentView();
    return content ? content->viewWithTag(kValueWidgetTag) : nullptr;
}

// The lower-cased letters after the last "." of a file name; empty without one.
std::string extensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    // Examples: "Report.PDF" gives "pdf", "a.tar.gz" gives "gz", and "README" or "file." gives an
    // empty string.
    return dot == std::string::npos ? std::string() : base::toLowerAscii(std::string_view(fileName).substr(dot + 1));
}

// Pushes the in-app web screen showing `html` as a page. The platform's web view runs no page
// scripts, so rich text from the server is only shown.
void pushWebPage(const std::shared_ptr<ui::ViewController>& form, const std::string& html) {
    auto nav = form ? form->navigationController() : nullptr;
    if (!nav) return;
    // The screen class is looked up by name; if it is missing or not a DKWebViewController, a
    // missing-screen message is shown and nothing is pushed.
    const DKClass* cls = DKUserDefaults::instance().class_("DKWebViewController");
    auto screen = cls ? cls->create<ui::ViewController>() : nullptr;
    auto web = std::dynamic_pointer_cast<DKWebViewController>(screen);
    if (!web) {
        DKUrlProcess::showMissingScreen("DKWebViewController");
        return;
    }
    nav->pushViewController(web, true);
    web->loadHTMLString(html);
}

// The viewer of one server file: the file attribute its kind reads, titled as downloading.
void openFileViewer(DKFieldEditorKind kind, const std::shared_ptr<ui::ViewController>& screen,
                    const std::string& fileName, const std::string& location, const char* actionType,
                    const std::string& dataFrom) {
    // A file viewer gets no value widget and an empty item. Everything it needs is in
    // fileAttribute: the name, the location, the actionType ("download" or "preview") and
    // dataFrom.
    DKFieldEditorContext context = contextFor(kind, screen, nullptr, Value::object());
    context.title = DKFieldTap::kDownloadingTitle;
    context.dataFrom = dataFrom;
    context.fileAttribute =
        Value{{"fileName", fileName}, {"fileLocation", location}, {"actionType", actionType}, {"dataFrom", dataFrom}};
    DKFieldEditors::open(context);
}

}  // namespace

// Only a model string starting with "iPhone" counts, since rfind at position 0 tests just the
// prefix.
bool DKFieldTap::isPhone() { return ui::Device::current().model().rfind("iPhone", 0) == 0; }

void DKFieldTap::selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(
    const std::shared_ptr<ui::ViewController>& form, const std::shared_ptr<ui::TableViewCell>& cell,
    const Value& item, const Value& record, bool isQueryForm) {
    if (!form) return;
    // Read from the item, as the row's cell was made from it.
    const bool readOnly = !isQueryForm && fieldtype::isReadOnly(item);

    // The query form has no read-only rows and names its field by "fld" alone; past here the
    // read-only flag is `readOnly`, not the item's. An option list is read where it is (below):
    // the item and its field go on without it.
    const Value shownItem = item.is_object() ? OptionSelection::withoutOptionList(item) : Value::object();
    // appItem drives the editor choice, the field and the field name. shownItem still carries
    // "rdy" and "rfld" and is what editors get as their item.
    Value appItem = shownItem;
    appItem.erase("rdy");
    if (isQueryForm) appItem.erase("rfld");
    const fieldtype::Editor editor = fieldtype::ofItem(appItem).editor;
    const std::string fieldName = fieldtype::getFieldName(appItem);
    // A record without a "data" object gives empty datas. A field without an entry gets an empty
    // object as its fieldData.
    const Value* data = base::dictAt(record, "data");
    const Value datas = data ? *data : Value::object();
    const Value* entry = base::dictAt(datas, fieldName);
    const auto valueField = valueWidgetOf(cell);

    // The lambda captures locals by reference and is called only while they live. Each call gives
    // the row's field, its data and the computed read-only flag.
    auto context = [&](DKFieldEditorKind kind) {
        DKFieldEditorContext c = contextFor(kind, form, valueField, shownItem);
        c.field = fieldtype::getField(appItem);
        c.fieldName = fieldName;
        c.fieldData = entry ? *entry : Value::object();
        c.datas = datas;
        c.readOnly = readOnly;
        return c;
    };

    using E = fieldtype::Editor;
    if (editor == E::FileList) {
        DKFieldEditors::open(context(DKFieldEditorKind::FileList));
    } else if (editor == E::Location) {
        DKFieldEditors::open(context(DKFieldEditorKind::Location));
    } else if (editor == E::RichText) {
        // A read-only rich text shows its entry's "value" as a page; with no entry the page is
        // empty.
        if (readOnly)
            pushWebPage(form, entry ? base::textAt(*entry, "value") : std::string());
        else
            DKFieldEditors::open(context(DKFieldEditorKind::Text));
    } else if (editor == E::Text) {
        // A read-only text without a caption beside it is read in its row.
        if (readOnly && fieldtype::lblsOf(item) != 0) return;
        // A read-only text with lbls 0 still opens the text editor, marked read-only.
        DKFieldEditors::open(context(DKFieldEditorKind::Text));
    } else if (readOnly) {
        // Dates, options and lookups of a read-only row open nothing.
        return;
    } else if (editor == E::Date || editor == E::DateTime) {
        // The slide-up panel covers the lower part of the form: the row goes to just above it.
        // (The tapped row's own index path: in section-tab mode the table shows one section.)
        if (auto table = std::dynamic_pointer_cast<DKTableViewController>(form); table && table->tableview() && cell) {
            const auto path = table->tableview()->indexPathForCell(cell.get());
            // The first row (section 0, row 0) is not scrolled, and neither is a cell without an
            // index path; any other row, for example section 0 row 3, is scrolled to the bottom
            // before the panel opens.
            if (path && (path->section > 0 || path->row > 0))
                table->tableview()->scrollToRowAtIndexPath(*path, ui::TableViewScrollPosition::Bottom, false);
        }
        DKFieldEditorContext c = context(DKFieldEditorKind::DateTime);
        // Mode 1 picks a date only, and mode 2 picks a date and time.
        c.mode = editor == E::Date ? 1 : 2;
        DKFieldEditors::open(c);
    } else if (editor == E::Options) {
        DKFieldEditorContext c = context(DKFieldEditorKind::Options);
        // The original item is read here, not appItem, because the option list was stripped from
        // appItem. On a query form, the item's own "fld" wins when present.
        const Value* queried = isQueryForm ? base::member(item, "fld") : nullptr;
        const Value& field = queried ? *queried : fieldtype::getField(item);
        bool cut = false;
        c.itemList = OptionSelection::shownOptions(field, base::dictAt(record, "so"), fieldName,
                                                   base::textAt(c.fieldData, "value"), cut);
        // When shownOptions reports the list was cut, the message is shown and the editor still
        // opens with the shortened list.
        if (cut) DKErrorManagement::instance().doError_returnMessage("99", OptionSelection::kTooManyOptionsMessage);
        DKFieldEditors::open(c);
    } else if (editor == E::Lookup) {
        auto nav = form->navigationController();
        // Without a navigation controller, no lookup opens.
        if (!nav) return;
        // The opener calls back with its inline picker setup. The slide-up lookup then opens with
        // the row's context plus that setup's object name, layout, filter and back-fills, and the
        // callback returns what DKFieldEditors::open returns.
        DKLookupOpener::open(appItem, datas, valueField, *nav, [&](const DKLookupOpener::InlinePickerSetup& setup) {
            DKFieldEditorContext c = context(DKFieldEditorKind::SlideUpLookup);
            c.dataObjectName = setup.dataObjectName;
            c.listLayout = setup.listLayout;
            c.queryFilter = setup.queryFilter;
            c.lookupBackFills = setup.backFills;
            return DKFieldEditors::open(c);
        });
    }
    // Any other type: text fields take the keyboard in their row, files are the form's.
}

void DKFieldTap::selectDetailForQueryForm_withCell_appItem_record(const std::shared_ptr<ui::ViewController>& form,
                                                                  const std::shared_ptr<ui::TableViewCell>& cell,
                                                                  const Value& item, const Value& record) {
    selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(form, cell, item, record, true);
}

void DKFieldTap::selectDetailForViewForm_withCell_withIndexPath_appItem_data(
    const std::shared_ptr<ui::ViewController>& form, const std::shared_ptr<ui::TableViewCell>& cell,
    const ui::IndexPath& indexPath, const Value& item, const Value& data) {
    (void)indexPath;
    if (!form) return;
    // In the view form, the choice is made by the field's tap kind, and every editor opened is
    // read-only.
    const fieldtype::Tap tap = fieldtype::ofItem(item).tap;
    const std::string value = base::textAt(data, "value");
    const Value* files = base::arrayAt(data, "fi");

    auto context = [&](DKFieldEditorKind kind) {
        DKFieldEditorContext c = contextFor(kind, form, valueWidgetOf(cell), item);
        c.field = fieldtype::getField(item);
        c.fieldName = fieldtype::getFieldName(item);
        c.fieldData = data.is_object() ? data : Value::object();
        c.readOnly = true;
        return c;
    };

    using T = fieldtype::Tap;
    if (tap == T::WebPage) {
        pushWebPage(form, value);
    } else if (tap == T::Url) {
        // An empty URL does nothing; a URL that goUrl_withUrl cannot open shows the missing-screen
        // message.
        if (value.empty()) return;
        if (!DKFunction::goUrl_withUrl(form, value)) DKUrlProcess::showMissingScreen("DKWebViewController");
    } else if (tap == T::Phone || tap == T::PhoneAndSms) {
        // On devices other than an iPhone, a message matching the tap kind is shown and nothing
        // else happens.
        if (!isPhone()) {
            DKErrorManagement::instance().doError_returnMessage("99",
                                                                tap == T::Phone ? kPhoneOnlyMessage : kPhoneAndSmsOnlyMessage);
            return;
        }
        // A value that yields no phone number opens no sheet. PhoneAndSms offers a call first,
        // then an SMS to the same number.
        const auto number = FieldAction::phoneNumber(value);
        if (!number) return;
        std::vector<FieldAction::Choice> choices{{FieldAction::Kind::Call, *number}};
        if (tap == T::PhoneAndSms) choices.push_back({FieldAction::Kind::Sms, *number});
        FieldAction::show(form, std::move(choices));
    } else if (tap == T::Mail) {
        // A value that yields no mail address opens nothing.
        if (const auto address = FieldAction::mailAddress(value))
            FieldAction::show(form, {{FieldAction::Kind::Mail, *address}});
    } else if (tap == T::File) {
        // The entry must carry exactly one file; none or several open nothing here.
        if (!files || files->size() != 1) return;
        const Value& file = (*files)[0];
        const std::string fileName = base::textAt(file, "fname");
        if (fileName.empty()) return;
        // The extension is compared lower-cased, so "Clip.AVI" is refused too.
        if (extensionOf(fileName) == "avi") {
            DKErrorManagement::instance().doError_returnMessage("99", kVideoMessage);
            return;
        }
        // The location comes from the file's "lcn", and the data source from the entry's "df".
        viewServerFile(form, fileName, base::textAt(file, "lcn"), base::textAt(data, "df"));
    } else if (tap == T::Location) {
        DKFieldEditors::open(context(DKFieldEditorKind::Location));
    } else if (tap == T::FileList) {
        // A missing or empty "fi" opens nothing.
        if (files && !files->empty()) DKFieldEditors::open(context(DKFieldEditorKind::FileList));
    }
}

void DKFieldTap::viewServerFile(const std::shared_ptr<ui::ViewController>& screen, const std::string& fileName,
                                const std::string& location, const std::string& dataFrom) {
    openFileViewer(DKFieldEditorKind::FileViewer, screen, fileName, location, "download", dataFrom);
}

void DKFieldTap::filePreview_dataFrom_fileInfo(const std::shared_ptr<ui::ViewController>& screen,
                                               const std::string& dataFrom, const Value& fileInfo) {
    const std::string fileName = base::textAt(fileInfo, "fname");
    if (fileName.empty()) return;
    const std::string location = base::textAt(fileInfo, "lcn");
    const std::string extension = extensionOf(fileName);
    // When isShowOpenOffice is false, every file goes to the download viewer whatever its
    // extension. When it is true, "rar" and "zip" go to the archive viewer titled with the file
    // name, and all other files go to the page-image viewer as "preview".
    if (!DKUserDefaults::instance().isShowOpenOffice()) {
        viewServerFile(screen, fileName, location, dataFrom);
    } else if (extension == "rar" || extension == "zip") {
        DKFieldEditorContext context = contextFor(DKFieldEditorKind::ArchiveViewer, screen, nullptr, Value::object());
        context.title = fileName;
        context.dataFrom = dataFrom;
        // The archive viewer gets the file as fileParam ("fname", "lcn"), not as fileAttribute.
        context.fileParam = Value{{"fname", fileName}, {"lcn", location}};
        DKFieldEditors::open(context);
    } else {
        openFileViewer(DKFieldEditorKind::PageImageViewer, screen, fileName, location, "preview", dataFrom);
    }
}
