#include "Classes/MainUI/UIController/List/ListPageBar.h"

#include "Classes/Server/DravikServerDAO.h"

std::shared_ptr<ui::TextField> ListPageBarDelegate::pageField() const {
    const auto bar = pageBar();
    if (!bar || bar->items().size() <= DKUIToolkit::kPageFieldItemIndex) return nullptr;
    const auto& custom = bar->items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    return custom ? std::dynamic_pointer_cast<ui::TextField>(custom->viewWithTag(DKUIToolkit::kPageFieldTag)) : nullptr;
}

bool ListPageBarDelegate::fetchNextPage() {
    if (!pagedState().goNext()) return false;
    fetchCurrentPage();
    return true;
}

bool ListPageBarDelegate::fetchPreviousPage() {
    if (!pagedState().goPrevious()) return false;
    fetchCurrentPage();
    return true;
}

void ListPageBarDelegate::requestListPage(const ListRequest& request,
                                          const std::weak_ptr<DKServer2ViewDelegate>& delegate) {
    DravikServerDAO::sharedInstance().getListDataAsync_layoutName_queryFilter_page_delegate(
        base::Value(request.dataObjectName), base::Value(request.layoutName), request.queryFilter, request.page,
        delegate);
}
