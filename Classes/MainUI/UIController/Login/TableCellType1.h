#pragma once
// TableCellType1: a row with a title on the left and its value beside it (the about screen).
// Registered as "TableCellType1" with the cell factory (style, reuse identifier); the style asked
// for is ignored and the default one used.
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableCell.h"
#include "Platform/UI/Label.h"

class TableCellType1 : public DKTableCell {
public:
    TableCellType1(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<TableCellType1> initWithStyle_reuseIdentifier(ui::TableViewCellStyle style,
                                                                         const std::string& reuseIdentifier);
    std::string className() const override { return "TableCellType1"; }

    // Shows `title` and `content`.
    void show_withContent(const std::string& title, const std::string& content);

    const std::shared_ptr<ui::Label>& lbTitle() const { return lbTitle_; }
    const std::shared_ptr<ui::Label>& lbValue() const { return lbValue_; }

private:
    std::shared_ptr<ui::Label> lbTitle_;
    std::shared_ptr<ui::Label> lbValue_;
};
