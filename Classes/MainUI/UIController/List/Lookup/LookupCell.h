#pragma once
// LookupCell: the grid of one lookup page. The data columns scroll both ways under their titles;
// the check column stays at the right edge and scrolls only with the rows. A row's check button
// (tag: the row) ticks or unticks the record:
// - multi select: the record's key is added to the choice, or taken out when it is there;
// - single select: the record becomes the only choice, or, when it was the choice, nothing is
//   chosen any more; either way it becomes the remembered record (aRecord).
// The choice (keys and labels) belongs to the lookup screen, which hands the same one to every
// grid it builds, so ticks outlive the grid; a record without "key" or "desc" counts them as
// empty texts. Rows are drawn only while they are near the visible part of the grid.
//
// Paging by dragging is DataGridBase's; the screen builds a new grid for the page it receives.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Grid/DataGridBase.h"
#include "Classes/MainUI/UIController/List/Grid/ListCell.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupDataGridComponentDataSource.h"
#include "Platform/UI/Button.h"

class LookupCell : public DataGridBase {
public:

    explicit LookupCell(ui::Rect frame) : DataGridBase(frame) {}
    std::string className() const override { return "LookupCell"; }

    // The grid laid out and filled: `data` the page's columns and cells (spread widths are written
    // back as "%f"), `choice` the screen's choice, `listData` the page's records, `record` the
    // remembered record at start (null: none), and the page count and page for paging by dragging
    // (0 and 0: none).
    static std::shared_ptr<LookupCell> initWithFrame_data_choice_listData_isMultiSelect_record_totalPage_currentPage(
        ui::Rect frame, const std::shared_ptr<LookupDataGridComponentDataSource>& data,
        const std::weak_ptr<DKLookupChoice>& choice, const std::shared_ptr<const base::Value>& listData,
        bool isMultiSelect, const base::Value& record, int totalPage, int currentPage);

    // The page's records.
    const base::Value& listData() const;
    void setListData(const std::shared_ptr<const base::Value>& records);
    bool isMultiSelect() const { return isMultiSelect_; }
    void setIsMultiSelect(bool on) { isMultiSelect_ = on; }
    const std::shared_ptr<LookupDataGridComponentDataSource>& lookupDataSource() const { return lookupData_; }
    // The record whose check was tapped last in single select (null: none).
    const base::Value& aRecord() const { return aRecord_; }

    // Whether the record of row `row` is ticked now.
    bool isRowTicked(std::size_t row) const;
    // The check button of row `row` while the row is drawn (null otherwise).
    std::shared_ptr<ui::Button> checkButton(std::size_t row) const;

    // A check button was tapped (its tag is its row); a row past the end does nothing.
    void doAction(ui::Button& sender);
    using DataGridBase::doAction;


protected:
    std::shared_ptr<DataGridScrollView> newPane(const ui::Rect& frame) override;
    // The sideways pane starts at the left edge (the check column is at the right); its titles
    // rest as wide as the pane.
    double sidewaysPaneX() const override { return 0; }
    double restingHeaderWidth() const override { return bounds().width() - cellWidth(); }
    std::vector<std::shared_ptr<ui::View>> makeRow(std::size_t row) override;
    void makeTitle(std::size_t column) override;
    const base::Value* recordAt(std::size_t row) const override;
    // Rows of a lookup run no buttons.
    base::Value rowButtons(const base::Value&) const override { return base::Value::array(); }

private:
    bool isKeyTicked(const std::string& key) const;
    void showCheck(ui::Button& button, bool ticked);

    std::shared_ptr<LookupDataGridComponentDataSource> lookupData_;
    std::weak_ptr<DKLookupChoice> choice_;
    std::shared_ptr<const base::Value> listData_;
    bool isMultiSelect_ = false;
    base::Value aRecord_;
};
