#pragma once
// ListCell: the data grid of the grid list (grid type "L") and of a view form's sub-list tab
// ("S"). On top of the shared grid it has the fixed first column or, in multi-select mode, the
// check column whose ticks live in the owner's ListState, the row buttons filtered by the layout's
// "dbtn", and paging by dragging (DataGridBase's).
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Grid/DataGridBase.h"
#include "Platform/UI/Button.h"

class ListState;

class ListCell : public DataGridBase {
public:
    explicit ListCell(ui::Rect frame) : DataGridBase(frame) {}
    std::string className() const override { return "ListCell"; }

    // The grid laid out and filled. Spread column widths are written back into `data` as "%f".
    static std::shared_ptr<ListCell> initWithFrame_data_gridType_totalPage_currentPage_isFirstColumnFixed_isMsel(
        ui::Rect frame, const std::shared_ptr<DataGridComponentDataSource>& data, const std::string& gridType,
        int totalPage, int currentPage, bool isFirstColumnFixed, bool isMsel);

    // The records of the rows: the owner's list state (grid list; its ticks are the check
    // column's), or records given as they are (a form's sub-list).
    void setListState(const std::shared_ptr<ListState>& state);
    void setListData(const base::Value& records);
    const base::Value& listData() const;

    bool isFirstColumnFixed() const { return isFirstColumnFixed_; }
    bool isMsel() const { return isMsel_; }

    // A check box was tapped: the header's (tag -1) or a row's (tag row + 100).
    void selectCell(ui::Button& sender);

protected:
    std::vector<std::shared_ptr<ui::View>> makeRow(std::size_t row) override;
    void makeTitle(std::size_t column) override;
    const base::Value* recordAt(std::size_t row) const override;
    base::Value rowButtons(const base::Value& record) const override;

private:
    std::shared_ptr<ui::Button> makeCheck(const ui::Rect& frame, int tag, bool selected);
    void showChecks();

    bool isFirstColumnFixed_ = false;
    bool isMsel_ = false;
    std::weak_ptr<ListState> state_;
    base::Value listData_ = base::Value::array();
    std::shared_ptr<ui::Button> headerCheck_;
};
