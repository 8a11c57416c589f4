#pragma once
// AccountTableCell: one saved account — "会员:" with the member id and "用户:" with the user id.
// Registered as "AccountTableCell" with the cell factory (style, reuse identifier); the style asked
// for is ignored and the default one used.
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableCell.h"
#include "Platform/UI/Label.h"

class AccountTableCell : public DKTableCell {
public:
    AccountTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<AccountTableCell> initWithStyle_reuseIdentifier(ui::TableViewCellStyle style,
                                                                           const std::string& reuseIdentifier);
    std::string className() const override { return "AccountTableCell"; }

    // The member id's label and the user id's label.
    const std::shared_ptr<ui::Label>& lbValue1() const { return lbValue1_; }
    void setLbValue1(std::shared_ptr<ui::Label> label) { lbValue1_ = std::move(label); }
    const std::shared_ptr<ui::Label>& lbValue2() const { return lbValue2_; }
    void setLbValue2(std::shared_ptr<ui::Label> label) { lbValue2_ = std::move(label); }

private:
    std::shared_ptr<ui::Label> lbValue1_;
    std::shared_ptr<ui::Label> lbValue2_;
};
