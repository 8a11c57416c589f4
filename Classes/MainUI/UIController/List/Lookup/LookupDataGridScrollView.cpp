/*
 * Finds the lookup grid a pane belongs to; null when the pane's cell is not one.
 */
#include "Classes/MainUI/UIController/List/Lookup/LookupDataGridScrollView.h"

#include "Classes/MainUI/UIController/List/Lookup/LookupCell.h"

std::shared_ptr<LookupCell> LookupDataGridScrollView::lookupCell() const {
    return std::dynamic_pointer_cast<LookupCell>(listCell());
}
