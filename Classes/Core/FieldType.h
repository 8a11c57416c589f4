#pragma once
// FieldType: what a field's type letter means, in one table. A layout item names its field in "fld"
// or, through a relation, in "rfld"; that field's "type" is a text whose first character is the
// letter every screen goes by ("H3" is an option list like "H"). The cell of a form row, the editor
// a tap opens, how a grid or card shows the value and how a form commits it are all read here.
// A letter the table does not know, a type starting with any other byte and no type at all are a
// plain field: shown as its "lbl" or "value", never edited.
//
// The field accessors that every reader of a layout item needs live here too: they read outside
// data through base::Value's safe accessors, so a missing or mistyped key counts as absent.
#include <string>
#include <string_view>

#include "Platform/Base/Value.h"
#include "Platform/UI/Keyboard.h"

namespace fieldtype {

// The group of a letter as a form row shows it.
enum class Kind : unsigned char {
    Plain,      // shown as its text and not editable (1, 2, M, P, R, V, W, X, unknown, none)
    Typed,      // typed into the row: 5 6 7 9 A E F O Q
    Chosen,     // filled by a date panel, an option list or a lookup: 3 4 C D H I K L U
    Opened,     // shown as a label and edited in a screen of its own: 8 G J T Y
    Image,      // an image or signature file: S
    RichText,   // HTML shown in a web view: 0
    Switch,     // yes or no: B
    CheckCode,  // typed, beside the server's picture of the code: N
};

// What a tap on an editable row (edit, custom and query forms) opens.
enum class Editor : unsigned char {
    None,         // the keyboard in the row, or nothing
    Text,         // the long-text editor: 8 G
    RichText,     // the long-text editor on HTML: 0
    Date,         // the date panel: C
    DateTime,     // the date-and-time panel: D
    Options,      // the option list: H I K L
    Lookup,       // a lookup into another list or tree: 3 4 U
    Location,     // the map: T
    FileList,     // the attachment list: Y
    FileActions,  // the form's own file action sheet: J S
};

// What a tap on a row of the read-only view form does.
enum class Tap : unsigned char {
    None,
    WebPage,      // shows the value as a page: 0
    Url,          // opens the address: 5
    Phone,        // offers a call: 9
    PhoneAndSms,  // offers a call and a message: Q
    Mail,         // offers a mail: A
    File,         // shows the one attached file: J
    Location,     // shows the map: T
    FileList,     // lists the attached files: Y
};

enum class Attachment : unsigned char {
    None,
    File,   // one file: J
    Image,  // one image or signature: S
    Files,  // a list of files: Y
};

struct Info {
    Kind kind = Kind::Plain;
    Editor editor = Editor::None;
    Tap tap = Tap::None;
    Attachment attachment = Attachment::None;
    ui::KeyboardType keyboard = ui::KeyboardType::Default;
    bool multiple = false;    // holds several values: the option lists I, L and the lookup U
    bool numeric = false;     // right-aligned in grids and cards: 1 6 7 E
    bool decimal = false;     // typed text goes through the decimal filter: E
    bool secure = false;      // typed text is hidden: O
    bool queryTyped = false;  // typed into a query row: the typed letters and 1, 2
    int columnLength = 0;     // a grid column's length in characters; 0: the field's own "lng"

    bool isOption() const { return editor == Editor::Options; }
    bool isLookup() const { return editor == Editor::Lookup; }
    bool isAttachment() const { return attachment != Attachment::None; }
    // The value is shown converted rather than as its "lbl" or "value": option labels,
    // attachment names, the switch's tick.
    bool convertsForDisplay() const { return isOption() || isAttachment() || kind == Kind::Switch; }
};

// The row of a letter (a plain field for any letter not in the table, and for 0).
const Info& ofLetter(char letter);
// The letter of a type text: its first character, 0 for an empty text.
inline char letterOf(std::string_view type) { return type.empty() ? '\0' : type.front(); }
inline const Info& of(std::string_view type) { return ofLetter(letterOf(type)); }

// ---- the field of a layout item ----
// "rfld" when present, else "fld"; an empty dictionary when the item has neither.
const base::Value& getField(const base::Value& item);
// "fld"."name", or "<fld name>:<rfld name>" when the item has "rfld": the record's data key.
std::string getFieldName(const base::Value& item);
// The "type" of getField; empty when absent.
std::string getFieldType(const base::Value& item);
inline char letterOfItem(const base::Value& item) { return letterOf(getFieldType(item)); }
inline const Info& ofItem(const base::Value& item) { return of(getFieldType(item)); }

// The row flags every reader of an item goes by: the cell a form makes for it, what a tap on it
// opens and what its file sheet offers. (A row's reuse identifier spells them too, but after a
// type of any length: it is a key, not something to read a flag back from.)
//
// "rdy": the field is read-only (the edit form merges the reply's "r" into it). The query form has
// no read-only rows; its callers leave the flag aside.
inline bool isReadOnly(const base::Value& item) { return base::boolAt(item, "rdy"); }
// "lbls", where the caption sits: 1 above the value, 2 no caption, 0 left of it (also when the
// key is missing, not a number or a numeric text, or any other number).
int lblsOf(const base::Value& item);

}  // namespace fieldtype
