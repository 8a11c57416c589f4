/*
 * Pages a list through its ListState: the state decides whether a page move needs a fetch, and
 * requestListPage sends the request's fields to the server DAO.
 */
#include "Classes/MainUI/UIController/List/ListPageBar.h"

#include "Classes/Server/DravikServerDAO.h"

std::shared_ptr<ui::TextField> ListPageBarDelegate::pageField() const {
    const auto bar = pageBar();
    return bar ? DKPageBarDelegate::pageFieldOf(*bar) : nullptr;
}

void ListPageBarDelegate::gotoPage(ui::BarButtonItem&) {
    const auto field = pageField();
    // Without a page field, empty text goes to the state, which decides whether any page is due.
    fetchWhenDue(pagedState().gotoPage(field ? field->rawText() : std::string()));
}

void ListPageBarDelegate::requestListPage(const ListRequest& request,
                                          const std::weak_ptr<DKServer2ViewDelegate>& delegate) {
    // The answer arrives later at the weakly held delegate.
    DravikServerDAO::sharedInstance().getListDataAsync_layoutName_queryFilter_page_delegate(
        base::Value(request.dataObjectName), base::Value(request.layoutName), request.queryFilter, request.page,
        delegate);
}
