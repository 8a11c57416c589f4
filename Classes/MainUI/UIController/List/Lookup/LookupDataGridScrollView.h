#pragma once
// LookupDataGridScrollView: a pane of the lookup grid. A single tap on a row flashes the row; it
// chooses nothing (only the row's check button does).
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Grid/DataGridBase.h"

class LookupCell;

class LookupDataGridScrollView : public DataGridScrollView {
public:
    explicit LookupDataGridScrollView(ui::Rect frame = {}) : DataGridScrollView(frame) {}
    std::string className() const override { return "LookupDataGridScrollView"; }

    // The grid the pane belongs to (not kept alive by the pane).
    std::shared_ptr<LookupCell> lookupCell() const;
};
