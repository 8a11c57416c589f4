#pragma once
// ListPageBarDelegate: the paging side of a list screen whose pages are kept in a ListState. The
// page bar's taps and the pulls of paging by dragging go the same way: the state's paging
// operation moves the page (and clears the refresh flag), and when a page is due the screen asks
// for it. A screen only says which state it pages, how it asks for the current page
// (fetchCurrentPage), which bar it shows (pageBar) and how it searches.
#include <memory>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Platform/UI/TextField.h"

class DKServer2ViewDelegate;

class ListPageBarDelegate : public DKPageBarDelegate {
public:
    // ---- the page bar's items ----
    void goPrevious(ui::BarButtonItem&) override { fetchPreviousPage(); }
    void goNext(ui::BarButtonItem&) override { fetchNextPage(); }
    void gotoPage(ui::BarButtonItem& sender) override;
    void reload(ui::BarButtonItem&) override { fetchWhenDue(pagedState().reload()); }
    void goFirst(ui::BarButtonItem&) override { fetchWhenDue(pagedState().goFirst()); }
    void goLast(ui::BarButtonItem&) override { fetchWhenDue(pagedState().goLast()); }

protected:
    // The state the bar pages.
    virtual ListState& pagedState() = 0;
    // Asks the server for the state's current page.
    virtual void fetchCurrentPage() = 0;
    // The screen's page bar (the one made by DKUIToolkit::getPageBar_delegate); null when none.
    virtual std::shared_ptr<ui::Toolbar> pageBar() const = 0;

    // The bar's page field; null without a page bar.
    std::shared_ptr<ui::TextField> pageField() const;
    // One page on (back) and asks for it; false when there is no page that way.
    bool fetchNextPage() { return fetchWhenDue(pagedState().goNext()); }
    bool fetchPreviousPage() { return fetchWhenDue(pagedState().goPrevious()); }

    // Asks the server for the page of `request` ("getListData"); the answer goes to `delegate`.
    static void requestListPage(const ListRequest& request, const std::weak_ptr<DKServer2ViewDelegate>& delegate);

private:
    bool fetchWhenDue(bool due) {
        if (due) fetchCurrentPage();
        return due;
    }
};
