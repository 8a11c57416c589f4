#pragma once
// DKFieldEditors: the one way the field-tap dispatch opens an editor, picker or viewer of a form
// field. Each kind of editor registers an opener under its kind (DKFieldEditorRegistrar, in the
// editor's own source file); the dispatch fills a DKFieldEditorContext and calls open(). A kind
// that no class has registered yet shows the box of a screen this build does not carry
// (DKUrlProcess::showMissingScreen: code "99", "在手机应用不支持此项操作!").
//
// An editor never holds the form's record: it is given copies of the field's entry and of the
// record's "data", and writes its choice back through the form below it (DKFieldWriteTarget for
// its own field and "__" entry, DKLookupBackFillTarget for back-fills and the formula), so a form
// that is gone by then simply receives nothing.
#include <functional>
#include <memory>
#include <string>

#include "Platform/Base/Value.h"

namespace ui {
class View;
class ViewController;
class NavigationController;
}  // namespace ui

enum class DKFieldEditorKind {
    DateTime,        // "C" (mode 1, date) and "D" (mode 2, date and time): the shared slide-up panel
    Options,         // "H", "I", "K", "L": the option picker over `itemList`
    SlideUpLookup,   // lookups "3"/"4" with "lpst" "3": the slide-up list picker
    Text,            // "8", "G" (text in the value widget) and "0" (rich text in the row's web view)
    Location,        // "T"
    FileList,        // "Y": the attachment list
    FileViewer,      // one server file, shown or downloaded (`fileAttribute`)
    PageImageViewer, // a server document shown as page images (`fileAttribute`, "preview")
    ArchiveViewer,   // the entry list of a server "rar"/"zip" archive (`fileParam`)
    LocalFileViewer, // a file of the device in the file viewer, pushed on `nav` (`localPath`, `textEncoding`)
    LocalMoviePlayer,// a movie file of the device, played over the screen `form` (`localPath`)
};

// What an editor is given; each kind reads the members its comment names.
struct DKFieldEditorContext {
    DKFieldEditorKind kind = DKFieldEditorKind::Text;
    // The form screen (the slide-up panels show in it) and the stack screens are pushed on.
    std::weak_ptr<ui::ViewController> form;
    std::weak_ptr<ui::NavigationController> nav;
    // The row's value widget (tag -2): a control, or the web view of a rich-text field.
    std::shared_ptr<ui::View> valueField;
    // The layout item, its field definition ("rfld" when present, else "fld"), the field's name
    // (the key in "data").
    base::Value item;
    base::Value field;
    std::string fieldName;
    // Copies of the field's record entry ({"value", "lbl", "fi", "df"}) and of the record's "data".
    base::Value fieldData = base::Value::object();
    base::Value datas = base::Value::object();
    // Shown for reading only (view mode of "Y"/"T", read-only text).
    bool readOnly = false;
    // DateTime: 1 date, 2 date and time.
    int mode = 0;
    // Options: the option list (an array, empty when the record has none).
    base::Value itemList = base::Value::array();
    // SlideUpLookup: the relation object, its list layout, the prepared filter and "lpbf".
    std::string dataObjectName;
    base::Value listLayout = base::Value::object();
    base::Value queryFilter = base::Value::array();
    base::Value lookupBackFills = base::Value::array();
    // FileViewer, PageImageViewer: {"fileName", "fileLocation", "actionType", "dataFrom"}.
    base::Value fileAttribute = base::Value::object();
    // ArchiveViewer: the data source and {"fname", "lcn"}.
    std::string dataFrom;
    base::Value fileParam = base::Value::object();
    // LocalFileViewer, LocalMoviePlayer: the file's path ("" when there is none: the viewer stays
    // empty, the player closes at once); the encoding the viewer reads HTML in.
    std::string localPath;
    std::string textEncoding;
    // The title of a pushed viewer.
    std::string title;
};

class DKFieldEditors {
public:
    // Opens the editor; true when it took the context. Refusing is the editor's own business (it
    // shows its own message); the registry adds nothing then.
    using Opener = std::function<bool(const DKFieldEditorContext&)>;

    DKFieldEditors() = delete;

    // The editor of `context.kind`: true when one opened; otherwise false, after the missing-screen
    // box when no editor of that kind is registered.
    static bool open(const DKFieldEditorContext& context);

    static bool has(DKFieldEditorKind kind);
    // Sets the opener of `kind` (an empty one removes it) and returns the one it replaces, so a
    // test can stand in for an editor and put the real one back.
    static Opener setOpener(DKFieldEditorKind kind, Opener opener);

    // The kind's name, for the log.
    static const char* nameOf(DKFieldEditorKind kind);

    // Pushes a screen that edits the context's field (its value widget, entry, definition, name,
    // mode and form set from the context) on the context's stack, else the form's; false when
    // there is none.
    template <class Screen>
    static bool pushFieldScreen(const DKFieldEditorContext& context, const std::shared_ptr<Screen>& screen) {
        screen->setValueField(context.valueField);
        screen->setFieldData(context.fieldData);
        screen->setField(context.field);
        screen->setIsViewMode(context.readOnly);
        screen->setFieldName(context.fieldName);
        screen->setForm(context.form);
        return push(context, screen);
    }

private:
    static bool push(const DKFieldEditorContext& context, const std::shared_ptr<ui::ViewController>& screen);
};

// Registers an editor at static initialisation, in the editor's own source file:
//     const DKFieldEditorRegistrar registeredDateTime(DKFieldEditorKind::DateTime,
//         [](const DKFieldEditorContext& c) { return DateTimeSelectView::instance().open(c); });
class DKFieldEditorRegistrar {
public:
    DKFieldEditorRegistrar(DKFieldEditorKind kind, DKFieldEditors::Opener opener) {
        DKFieldEditors::setOpener(kind, std::move(opener));
    }
};
