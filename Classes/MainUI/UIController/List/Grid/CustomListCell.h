#pragma once
// CustomListCell: the grid of a custom list page. It has no fixed or check column and does not
// page by dragging; the spare width is shared evenly over all columns; a text cell has one 7-point
// pad (after the text for numbers, before it otherwise); a tapped row runs the record's own
// buttons as the server gave them.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Grid/DataGridBase.h"

// The model of a custom grid page has one entry per shown column, as the list grid's has.
using CustomDataGridComponentDataSource = DataGridComponentDataSource;

class CustomListCell : public DataGridBase {
public:
    explicit CustomListCell(ui::Rect frame) : DataGridBase(frame) {}
    std::string className() const override { return "CustomListCell"; }

    // The grid laid out and filled. Spread column widths are written back into `data` as "%f".
    static std::shared_ptr<CustomListCell> initWithFrame_data_gridType(
        ui::Rect frame, const std::shared_ptr<CustomDataGridComponentDataSource>& data, const std::string& gridType);

    // The whole list reply: its "rl" are the rows.
    const base::Value& listData() const { return listData_; }
    void setListData(const base::Value& reply) { listData_ = reply; }
    // The rows the grid shows, shared with the list that holds them (instead of "rl" above).
    void setRecords(std::shared_ptr<const base::Value> rows) { records_ = std::move(rows); }

protected:
    const base::Value* recordAt(std::size_t row) const override;
    base::Value rowButtons(const base::Value& record) const override;

private:
    base::Value listData_ = base::Value::object();
    std::shared_ptr<const base::Value> records_;
};
