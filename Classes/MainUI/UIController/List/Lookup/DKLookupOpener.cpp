/*
 * Builds and pushes the lookup screen for a tapped lookup field. `open` reads the item's lookup
 * settings and prepares the filter and back-fills once. By "lptype" it makes a tree, custom or
 * list-layout lookup through `makeLookup`, calls the setters that kind needs, pushes the screen
 * and asks it for its data. For the list-layout kind it reads the layout first, and a single
 * lookup with "lpst" "3" goes to the caller's inline picker instead of a screen. A failed read,
 * make or cast returns false before anything is pushed.
 */
#include "Classes/MainUI/UIController/List/Lookup/DKLookupOpener.h"

#include <string>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/UI/NavigationController.h"

namespace {

using base::Value;

// The screen registered as `name`: made by the table-style factory with style 0 (`tableStyle`),
// else by the plain one; each falls back to the other.
ui::ViewControllerPtr makeLookup(const std::string& name, bool tableStyle) {
    // An unregistered name gives null, and `open` then returns false at its cast.
    const DKClass* cls = DKUserDefaults::instance().class_(name);
    if (!cls) return nullptr;
    ui::ViewControllerPtr screen;
    if (tableStyle) {
        // If the preferred factory yields nothing, the other is tried, so a class made by only one
        // of them still opens.
        screen = cls->create<DKViewController>(0);
        if (!screen) screen = cls->create<ui::ViewController>();
    } else {
        screen = cls->create<ui::ViewController>();
        if (!screen) screen = cls->create<DKViewController>(0);
    }
    return screen;
}

}  // namespace

bool DKLookupOpener::open(const Value& item, const Value& datas, std::shared_ptr<ui::View> valueField,
                          ui::NavigationController& nav, const InlinePicker& inlinePicker) {
    const fieldtype::Info& type = fieldtype::ofItem(item);
    if (!type.isLookup()) return false;
    // A read-only item ("rdy" true) never opens a lookup.
    if (base::boolAt(item, "rdy")) return false;

    const Value field = fieldtype::getField(item);
    const std::string fieldName = fieldtype::getFieldName(item);
    const Value* entry = base::member(datas, fieldName);
    // A missing or non-object entry becomes an empty dictionary, so every lookup gets an object as
    // its field data.
    const Value fieldData = entry && entry->is_object() ? *entry : Value::object();
    const Value* lpft = base::member(item, "lpft");
    // The filter is built before branching, so all three kinds and the inline picker get the same
    // prepared filter. A missing "lpft" gives an empty filter.
    const Value filter = DKLookupScreen::lookupQueryFilter(lpft ? *lpft : Value::array(), datas);
    const Value* lpbf = base::arrayAt(item, "lpbf");
    const Value backFills = lpbf ? *lpbf : Value::array();
    const std::string lplyt = base::textAt(item, "lplyt");
    const std::string givenType = base::textAt(item, "lptype");
    // A missing or empty "lptype" counts as "1", which takes the list-layout branch below.
    const std::string lptype = givenType.empty() ? std::string("1") : givenType;

    ui::ViewControllerPtr screen;
    DKLookupScreen* lookup = nullptr;
    if (lptype == "2") {
        screen = makeLookup("TreeLookupController", true);
        // The made screen must also be a `DKLookupScreen`; any other class opens nothing.
        lookup = dynamic_cast<DKLookupScreen*>(screen.get());
        if (!lookup) return false;
        lookup->setFieldData(fieldData);
        lookup->setValueField(valueField);
        lookup->setField(field);
        lookup->setLayoutId(lplyt);
        lookup->setQueryFilter(filter);
        lookup->setDatas(datas);
        lookup->setFieldName(fieldName);
    } else if (lptype == "3") {
        screen = makeLookup("CustomLookupController", false);
        lookup = dynamic_cast<DKLookupScreen*>(screen.get());
        if (!lookup) return false;
        lookup->setLayoutName(lplyt);
        lookup->setQueryFilter(filter);
        lookup->setPage(1);
        lookup->setFieldData(fieldData);
        lookup->setValueField(valueField);
        lookup->setField(field);
        lookup->setDatas(datas);
        lookup->setFieldName(fieldName);
        lookup->setLookupBackFills(backFills);
    } else {
        const std::string relationObject = DKUIToolkit::getRelationObject(item);
        // A failed read has been reported by the error presenter already.
        const Value layout =
            DravikServerDAO::sharedInstance().getListConfig_layoutName(Value(relationObject), Value(lplyt));
        // An empty or non-object layout opens nothing, and the inline picker is not tried either.
        if (!layout.is_object() || layout.empty()) return false;
        // Single lookups ("3", "4") edited in the slide-up inline picker, which belongs to the forms.
        if (!type.multiple && base::textAt(item, "lpst") == "3")
            return inlinePicker && inlinePicker(InlinePickerSetup{relationObject, layout, filter, backFills});
        const bool cards = base::textAt(layout, "style") == "3";
        // Layout style "3" takes the card lookup with the table-style factory; any other style
        // takes the grid lookup with the plain one.
        screen = cards ? makeLookup("AListLookupController", true) : makeLookup("LookupController", false);
        lookup = dynamic_cast<DKLookupScreen*>(screen.get());
        if (!lookup) return false;
        lookup->setFieldData(fieldData);
        lookup->setValueField(valueField);
        lookup->setField(field);
        lookup->setDataObjectName(relationObject);
        lookup->setListLayout(layout);
        lookup->setQueryFilter(filter);
        lookup->setPage(1);
        lookup->setDatas(datas);
        lookup->setFieldName(fieldName);
        lookup->setLookupBackFills(backFills);
    }
    // The screen is set up fully before the push, and data is fetched only after it. `lookup`
    // points into `screen`, which the navigation controller now also holds.
    nav.pushViewController(screen, true);
    lookup->getDataFromServer();
    return true;
}
