#include "Classes/MainUI/UIController/List/ListPageBar.h"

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
