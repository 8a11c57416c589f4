#pragma once
// DKLookupOpener: what the form-cell factory does when the user taps a lookup field of a form
// (field types "3", "4" and "U", not read-only). By the item's lookup type "lptype" (default "1"):
//   "2"   the tree lookup ("TreeLookupController") over the tree "lplyt";
//   "3"   the custom lookup ("CustomLookupController") over the custom list "lplyt";
//   else  the list layout of the field's relation object ("fld"."robj") and "lplyt", read at once
//         ("getListConfig", from the layout cache when it holds it): none, nothing opens; types
//         "3" and "4" with "lpst" "3" go to the caller's inline picker (none given: nothing
//         opens); a layout
//         with "style" "3" opens the card lookup ("AListLookupController"), any other the grid
//         lookup ("LookupController").
// The lookup is made by name, set up in the order its kind takes (DKLookupScreen.h) with the
// field's filter ("lpft", each "rfld" condition taking that field's value from the form's data),
// pushed (animated) on the form's navigation stack and asked for its data.
#include <functional>
#include <memory>
#include <string>

#include "Platform/Base/Value.h"

namespace ui {
class View;
class NavigationController;
}  // namespace ui

class DKLookupOpener {
public:
    DKLookupOpener() = delete;

    // What the inline picker of a type "3"/"4" field with "lpst" "3" is given.
    struct InlinePickerSetup {
        std::string dataObjectName;  // the relation object
        base::Value listLayout;
        base::Value queryFilter;     // prepared as for the lookup screens
        base::Value backFills;       // "lpbf" or an empty array
    };
    // Opens the inline picker; true when it opened.
    using InlinePicker = std::function<bool(const InlinePickerSetup&)>;

    // `item`: the field's layout item ("fld"/"rfld", "rdy", "lptype", "lplyt", "lpft", "lpbf",
    // "lpst"); `datas`: the form record's "data"; `valueField`: the field's display control.
    // True when a lookup was pushed (or the inline picker opened).
    static bool open(const base::Value& item, const base::Value& datas, std::shared_ptr<ui::View> valueField,
                     ui::NavigationController& nav, const InlinePicker& inlinePicker = {});
};
