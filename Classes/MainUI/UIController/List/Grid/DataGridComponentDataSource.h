#pragma once
// The column and cell model of one grid page: one entry per column in each array, and the rows as
// arrays of cell texts in column order. A title or cell may end in ":-:" and an RRGGBB colour; an
// icon cell of an option-list column is "text::a.png,b.png". The grid rewrites the widths it
// spreads as "%f".
//
// The cells are either given as texts (setData) or read from the records on demand
// (setRecords): a page of 100,000 rows then costs the grid only the rows it shows, never a
// second copy of every text. buildListGridModel fills it the way the grid list (and the custom
// grid list) does from a list layout and its records.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

class DataGridComponentDataSource {
public:
    static std::shared_ptr<DataGridComponentDataSource> create() {
        return std::make_shared<DataGridComponentDataSource>();
    }

    std::vector<std::string>& titles() { return titles_; }
    const std::vector<std::string>& titles() const { return titles_; }
    void setTitles(std::vector<std::string> v) { titles_ = std::move(v); }
    std::vector<std::vector<std::string>>& data() { return data_; }
    const std::vector<std::vector<std::string>>& data() const { return data_; }
    void setData(std::vector<std::vector<std::string>> v) { data_ = std::move(v); }
    std::vector<std::string>& fieldTypes() { return fieldTypes_; }
    const std::vector<std::string>& fieldTypes() const { return fieldTypes_; }
    void setFieldTypes(std::vector<std::string> v) { fieldTypes_ = std::move(v); }
    std::vector<std::string>& columnWidth() { return columnWidth_; }
    const std::vector<std::string>& columnWidth() const { return columnWidth_; }
    void setColumnWidth(std::vector<std::string> v) { columnWidth_ = std::move(v); }

    // Cells read from `records` (an array, shared with the list that holds it) under `items` (the
    // layout's visible items), with an empty check column first when `checkColumn`. The row count
    // is the array's size now; rows the array loses later show empty cells.
    void setRecords(std::shared_ptr<const base::Value> records, std::vector<base::Value> items, bool checkColumn);

    std::size_t rowCount() const { return records_ ? recordCount_ : data_.size(); }
    // The cell text, "" past the end of a short row.
    std::string cell(std::size_t row, std::size_t column) const;
    // The column's type, "" when there is none.
    const std::string& fieldType(std::size_t column) const;

private:
    std::vector<std::string> titles_;
    std::vector<std::vector<std::string>> data_;
    std::vector<std::string> fieldTypes_;
    std::vector<std::string> columnWidth_;
    std::shared_ptr<const base::Value> records_;
    std::size_t recordCount_ = 0;
    std::vector<base::Value> items_;
    bool checkColumn_ = false;
};

// One column per layout item whose "v" is true: the title (":-:" and the first record's
// "label_color" when it has one), the width (the first record's "width" percent of `screenWidth`,
// else the larger of 8 points per character of the field and the widest text of the sampled rows)
// and the type; every record's display texts (":-:" and its "font_color" when it has one), read
// when a row is shown. With a check column first ("48", no title, no type) in multi-select mode.
// The records are read only, and shared, not copied.
//
// The widths are measured over a bounded sample of the page: the rows the grid shows first (it
// opens at the top) and rows spread evenly over the rest, every row of a page of up to
// kWidthSampleRows rows.
inline constexpr std::size_t kWidthSampleRows = 256;
inline constexpr std::size_t kWidthVisibleRows = 32;
std::shared_ptr<DataGridComponentDataSource> buildListGridModel(const base::Value& listLayout,
                                                                std::shared_ptr<const base::Value> records,
                                                                bool withCheckColumn, double screenWidth);
// The same, filling `model` (a subclass's page).
void fillListGridModel(DataGridComponentDataSource& model, const base::Value& listLayout,
                       std::shared_ptr<const base::Value> records, bool withCheckColumn, double screenWidth);
// The rows whose texts decide the column widths of a page of `rowCount` rows, in ascending order.
std::vector<std::size_t> widthSampleRows(std::size_t rowCount);
