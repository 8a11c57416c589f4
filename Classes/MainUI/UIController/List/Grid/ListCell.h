#pragma once
// ListCell: the data grid of the grid list (grid type "L") and of a view form's sub-list tab
// ("S"). On top of the shared grid it has the fixed first column or, in multi-select mode, the
// check column whose ticks live in the owner's ListState, the row buttons filtered by the layout's
// "dbtn", and paging by dragging: a pull 65 points past the end (or, with the drag setting, past
// the top) asks the owner (DKGridPagingDelegate) for the next (previous) page.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Grid/DataGridBase.h"
#include "Platform/UI/Button.h"

class ListState;

// The owner's side of paging by dragging. Each answers NO when there is no page that way;
// otherwise the owner moves its page, asks the server for it and answers YES.
class DKGridPagingDelegate {
public:
    virtual ~DKGridPagingDelegate() = default;
    virtual bool getNextData() = 0;
    virtual bool getPreviousData() = 0;
};

class ListCell : public DataGridBase {
public:
    static constexpr double kPullDistance = 65;
    static constexpr double kLoadingInset = 60;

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
    int page() const { return page_; }
    int totalPage() const { return totalPage_; }
    bool isReloading() const { return reloading_; }
    bool isReloadingUp() const { return reloadingUp_; }
    const std::shared_ptr<ui::View>& refreshHeaderView() const { return refreshHeaderView_; }
    const std::shared_ptr<ui::View>& refreshHeaderViewUp() const { return refreshHeaderViewUp_; }

    // A check box was tapped: the header's (tag -1) or a row's (tag row + 100).
    void selectCell(ui::Button& sender);
    // Ends a page load: flags off, insets back, switchers to normal.
    void refreshFinished();

    void scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

protected:
    std::vector<std::shared_ptr<ui::View>> makeRow(std::size_t row) override;
    void makeTitle(std::size_t column) override;
    const base::Value* recordAt(std::size_t row) const override;
    base::Value rowButtons(const base::Value& record) const override;

private:
    std::shared_ptr<ui::Button> makeCheck(const ui::Rect& frame, int tag, bool selected);
    void showChecks();
    DKGridPagingDelegate* pagingOwner() const;

    bool isFirstColumnFixed_ = false;
    bool isMsel_ = false;
    int page_ = 0;
    int totalPage_ = 0;
    std::weak_ptr<ListState> state_;
    base::Value listData_ = base::Value::array();
    std::shared_ptr<ui::Button> headerCheck_;
    std::shared_ptr<ui::View> refreshHeaderView_, refreshHeaderViewUp_;
    bool reloading_ = false;
    bool reloadingUp_ = false;
};
