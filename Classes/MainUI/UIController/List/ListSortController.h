#pragma once
// ListSortController: the card list of a layout that asks for sorting ("csty"."sortlist"): the
// records in the order of the pinyin initials of their first visible field, with an index of the
// letters A to Z at the table's right edge. Paging, buttons and search are the card list's; pages
// that are appended are sorted into the rows already shown.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/List/Card/AListController.h"

class ListSortController : public AListController {
public:
    explicit ListSortController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<ListSortController> initWithStyle(int style);
    std::string className() const override { return "ListSortController"; }

    // For every record in the sorted order, the display text of the layout's first visible item.
    const std::vector<std::string>& labelArray() const { return labelArray_; }
    void setLabelArray(std::vector<std::string> labels) { labelArray_ = std::move(labels); }

    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    // Scrolls the first record whose initials start with the letter to the top; the table itself
    // scrolls nowhere (-1).
    int tableView_sectionForSectionIndexTitle_atIndex(ui::TableView& tableView, const std::string& title,
                                                     int index) override;

    // Turned, the cards are laid out anew at the table's new width.
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

protected:
    void arrangeRows() override;
    double rowHeightFor(double h) const override;
    void styleCell(ui::TableViewCell& cell, int row) override;

private:
    std::vector<std::string> labelArray_;
    // The pinyin initials the rows are sorted by, in the same order.
    std::vector<std::string> sortKeys_;
};
