/*
 * Maps one-character field type codes to Info records (kind, editor, tap action, keyboard, column
 * length and flags) through a 256-entry table built at compile time, and reads the field
 * dictionaries of an item. kRows lists the letters that have their own meaning; kByByte spreads
 * them over every byte value, so ofLetter is a single index. getField prefers an item's "rfld"
 * over its "fld", and getFieldName joins both names.
 */
#include "Classes/Core/FieldType.h"

#include <array>

namespace fieldtype {

namespace {

using base::Value;
using K = Kind;
using E = Editor;
using T = Tap;
using A = Attachment;
using KB = ui::KeyboardType;

// Pairs a letter with its Info; it is used only to build kByByte.
struct Row {
    char letter;
    Info info;
};

// Every letter with a meaning of its own; any other is a plain field.
constexpr Row kRows[] = {
    {'0', {.kind = K::RichText, .editor = E::RichText, .tap = T::WebPage}},
    {'1', {.numeric = true, .queryTyped = true}},
    {'2', {.queryTyped = true}},
    {'3', {.kind = K::Chosen, .editor = E::Lookup, .columnLength = 14}},
    {'4', {.kind = K::Chosen, .editor = E::Lookup, .columnLength = 14}},
    {'5', {.kind = K::Typed, .tap = T::Url, .keyboard = KB::URL, .queryTyped = true}},
    {'6', {.kind = K::Typed, .keyboard = KB::NumbersAndPunctuation, .numeric = true, .queryTyped = true}},
    {'7', {.kind = K::Typed, .keyboard = KB::NumbersAndPunctuation, .numeric = true, .queryTyped = true}},
    {'8', {.kind = K::Opened, .editor = E::Text}},
    {'9', {.kind = K::Typed, .tap = T::Phone, .keyboard = KB::PhonePad, .queryTyped = true}},
    {'A', {.kind = K::Typed, .tap = T::Mail, .keyboard = KB::EmailAddress, .queryTyped = true}},
    {'B', {.kind = K::Switch}},
    {'C', {.kind = K::Chosen, .editor = E::Date, .columnLength = 14}},
    {'D', {.kind = K::Chosen, .editor = E::DateTime, .columnLength = 20}},
    {'E', {.kind = K::Typed, .keyboard = KB::NumbersAndPunctuation, .numeric = true, .decimal = true, .queryTyped = true}},
    {'F', {.kind = K::Typed, .queryTyped = true}},
    {'G', {.kind = K::Opened, .editor = E::Text}},
    {'H', {.kind = K::Chosen, .editor = E::Options, .columnLength = 10}},
    {'I', {.kind = K::Chosen, .editor = E::Options, .multiple = true, .columnLength = 18}},
    {'J', {.kind = K::Opened, .editor = E::FileActions, .tap = T::File, .attachment = A::File, .columnLength = 20}},
    {'K', {.kind = K::Chosen, .editor = E::Options, .columnLength = 10}},
    {'L', {.kind = K::Chosen, .editor = E::Options, .multiple = true, .columnLength = 18}},
    {'N', {.kind = K::CheckCode}},
    {'O', {.kind = K::Typed, .secure = true, .queryTyped = true}},
    {'Q', {.kind = K::Typed, .tap = T::PhoneAndSms, .keyboard = KB::PhonePad, .queryTyped = true, .columnLength = 14}},
    {'S', {.kind = K::Image, .editor = E::FileActions, .attachment = A::Image, .columnLength = 20}},
    {'T', {.kind = K::Opened, .editor = E::Location, .tap = T::Location}},
    {'U', {.kind = K::Chosen, .editor = E::Lookup, .multiple = true}},
    {'Y', {.kind = K::Opened, .editor = E::FileList, .tap = T::FileList, .attachment = A::Files, .columnLength = 20}},
};

// The rows by byte, so that a grid asking for every cell pays one index.
constexpr std::array<Info, 256> kByByte = [] {
    // The table is value-initialized, so a byte with no row keeps Info's defaults, the plain
    // field. If a letter appeared twice, the later row would win.
    std::array<Info, 256> byByte{};
    // The cast to unsigned char sends bytes above 127 to slots 128–255 rather than to a negative
    // index.
    for (const Row& row : kRows) byByte[static_cast<unsigned char>(row.letter)] = row.info;
    return byByte;
}();

}  // namespace

// The lookup is case-sensitive: 'a' finds no row and gets the plain field, while 'A' does not.
const Info& ofLetter(char letter) { return kByByte[static_cast<unsigned char>(letter)]; }

const Value& getField(const Value& item) {
    // A present, non-null "rfld" wins; otherwise a non-null "fld" is used.
    if (const Value* rfld = base::member(item, "rfld"); rfld && !rfld->is_null()) return *rfld;
    if (const Value* fld = base::member(item, "fld"); fld && !fld->is_null()) return *fld;
    // The empty object is static, so the returned reference stays valid; all callers share it.
    static const Value noField = Value::object();
    return noField;
}

std::string getFieldName(const Value& item) {
    const Value* fld = base::member(item, "fld");
    // With fld named "city" and rfld named "code", the result is "city:code"; with only rfld
    // present it is ":code".
    const std::string name = fld ? base::textAt(*fld, "name") : std::string();
    const Value* rfld = base::member(item, "rfld");
    if (rfld && !rfld->is_null()) return name + ":" + base::textAt(*rfld, "name");
    return name;
}

std::string getFieldType(const Value& item) { return base::textAt(getField(item), "type"); }

int lblsOf(const Value& item) {
    const Value* lbls = base::member(item, "lbls");
    // Numbers and strings are converted; other kinds count as 0. Only 1 and 2 pass, so "2" gives 2
    // while 3 gives 0.
    const int n = lbls && (lbls->is_number() || lbls->is_string()) ? base::intValue(*lbls) : 0;
    return n == 1 || n == 2 ? n : 0;
}

}  // namespace fieldtype
