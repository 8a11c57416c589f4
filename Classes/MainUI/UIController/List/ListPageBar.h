#pragma once
// ListPageBarDelegate: the page bar's side of a list screen whose pages are kept in a ListState.
// The bar's operations are DKPageBarDelegate's own; the paging hooks they go through read and move
// the state's page and clear its refresh flag, so a screen only says which state it pages, how it
// asks for the current page (fetchCurrentPage), which bar it shows (pageBar) and how it searches.
#include <memory>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Platform/UI/TextField.h"

class DKServer2ViewDelegate;

class ListPageBarDelegate : public DKPageBarDelegate {
protected:
    // The state the bar pages.
    virtual ListState& pagedState() = 0;

    int currentPage() const override { return stateOfPages().page(); }
    void setCurrentPage(int page) override { pagedState().setPage(page); }
    int totalPageCount() const override { return stateOfPages().totalPage(); }
    void clearRefreshFlag() override { pagedState().setDataRefresh(false); }

    // The bar's page field; null without a page bar.
    std::shared_ptr<ui::TextField> pageField() const;
    // Paging by dragging: one page on (back) and asks for it; false when there is no page that way.
    bool fetchNextPage();
    bool fetchPreviousPage();

    // Asks the server for the page of `request` ("getListData"); the answer goes to `delegate`.
    static void requestListPage(const ListRequest& request, const std::weak_ptr<DKServer2ViewDelegate>& delegate);

private:
    const ListState& stateOfPages() const { return const_cast<ListPageBarDelegate*>(this)->pagedState(); }
};
