#pragma once
// DKGridMenuCell: one button of the icon grid — white, with the item's icon, its title (up to two
// lines) and a record-count badge. Its tag is 1000 + the item's index in the grid's items, which
// the owner turns back into the index when the button is tapped.
//
// Setting the item starts the badge with the menu rows' rules (MenuBadge): "listCount" at once,
// else a quiet "getListSize" request; the answer places the badge image at (54, 0) and the count
// label at x 48 (up to 9), 51 (up to 99), 55 (up to 999) or 54 (from 1000).
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Login/MenuCell.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

class DravikServerJsonDAO;

class DKGridMenuCell : public ui::Button, public DKServer2ViewDelegate {
public:
    static constexpr int kBadgeImageTag = -99;

    explicit DKGridMenuCell(ui::Rect frame);
    ~DKGridMenuCell() override;
    // A button whose touch-up-inside runs `action` while `target` lives.
    static std::shared_ptr<DKGridMenuCell> initWithFrame_withTarget_withSelector(ui::Rect frame,
                                                                                std::weak_ptr<void> target,
                                                                                ui::Control::Action action);
    std::string className() const override { return "DKGridMenuCell"; }

    // Shows the bundle image of that name.
    void setIconName(const std::string& name);
    std::string menuText() const;
    void setMenuText(const std::string& text);
    const base::Value& menuData() const { return menuData_; }
    // Keeps the item and starts its badge; `ref` names where the item lives, for the fetched count.
    void setMenuData(const base::Value& item, DKMenuItemRef ref = {});
    // The count reply: draws the badge.
    bool getDataFromServerSuccess(const base::Value& result) override;

    const std::shared_ptr<ui::ImageView>& icon() const { return icon_; }
    const std::shared_ptr<ui::Label>& btnLabel() const { return btnLabel_; }
    const std::shared_ptr<ui::Label>& badgeValue() const { return badgeValue_; }
    // Null until the first count reply.
    const std::shared_ptr<ui::ImageView>& badgeImage() const { return badgeImage_; }
    const std::shared_ptr<DravikServerJsonDAO>& countRequest() const { return countRequest_; }

private:
    std::shared_ptr<ui::ImageView> icon_;
    std::shared_ptr<ui::Label> btnLabel_;
    std::shared_ptr<ui::Label> badgeValue_;
    std::shared_ptr<ui::ImageView> badgeImage_;
    base::Value menuData_;
    DKMenuItemRef ref_;
    std::shared_ptr<DravikServerJsonDAO> countRequest_;
};
