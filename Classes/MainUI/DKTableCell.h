#pragma once
// DKTableCell: the base of the client's table rows (menus, accounts, form rows). When it lays out,
// the form's value controls, image attachments and web views in its content view keep their x, y
// and width and reach down to 10 points above the cell's bottom edge.
#include <memory>
#include <string>

#include "Platform/UI/TableViewCell.h"

class DKTableCell : public ui::TableViewCell {
public:
    explicit DKTableCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});
    static std::shared_ptr<DKTableCell> initWithStyle_reuseIdentifier(ui::TableViewCellStyle style,
                                                                      const std::string& reuseIdentifier) {
        return std::make_shared<DKTableCell>(style, reuseIdentifier);
    }
    std::string className() const override { return "DKTableCell"; }

    void layoutSubviews() override;

    // The views that take the cell's height: the form value control "DKControl", the attachment
    // image "DKImageView" and web views.
    static bool fillsCellHeight(const ui::View& view);
};
