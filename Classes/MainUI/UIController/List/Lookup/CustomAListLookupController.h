#pragma once
// CustomAListLookupController: the card form of the custom lookup. It pages through a custom list
// ("getCustomList" with the field's "lplyt"; each reply carries the layout and the page's rows
// together) by the page bar, and shows the rows as cards with check marks. A single-select tap
// commits the card at once, filling the form's other fields back from the card's record and
// running the form's formula; a multi-select field ticks cards across pages and "确定" writes the
// field alone (no back-fill, no formula).
//
// Set up as the custom lookup (setLayoutName, setQueryFilter, setPage(1), setFieldData,
// setValueField, setField, setDatas, setFieldName, setLookupBackFills), optionally also with
// setListLayout (its "lbl" is the title, its query fields give the page bar a search item) and
// setDataObjectName (kept, not sent).
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Lookup/AListLookupController.h"

class CustomAListLookupController : public AListLookupController {
public:
    explicit CustomAListLookupController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<CustomAListLookupController> initWithStyle(int style);
    std::string className() const override { return "CustomAListLookupController"; }

    // The layout a creator knows (the title and the search item); replies replace it.
    void setListLayout(const base::Value& layout) override;

protected:
    void setUpPageBar() override;
    void requestPage(const ListRequest& request) override;
    void showReply(base::Value&& reply) override;
    double rowHeightFor(double h) const override;
    bool gathersBackFills() const override { return false; }
};
