#pragma once
// LookupDataGridComponentDataSource: the columns and cells of one lookup page. Column 0 is the
// check column ("选择", 48 points, no type and empty cells); one column follows per visible item
// of the list layout, with the title, width, type and display texts the list grid gives it, except
// that a width the first record's style sets in percent is a share of the grid's width less the
// check column.
//
// The field types keep an empty entry for the check column, so that column j (the check column
// counted as 0) has its type at index j, as the shared grid reads them.
#include <memory>

#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"
#include "Platform/Base/Value.h"

class LookupDataGridComponentDataSource : public DataGridComponentDataSource {
public:
    static constexpr const char* kCheckTitle = "选择";
    static constexpr double kCheckWidth = 48;

    static std::shared_ptr<LookupDataGridComponentDataSource> create() {
        return std::make_shared<LookupDataGridComponentDataSource>();
    }

    // The page of `records` (a "rl" array, shared, not copied; entries that are not dictionaries
    // show empty cells) under the visible items of `listLayout`'s "item", for a grid `width`
    // points wide.
    static std::shared_ptr<LookupDataGridComponentDataSource> build(const base::Value& listLayout,
                                                                    std::shared_ptr<const base::Value> records,
                                                                    double width);
};
