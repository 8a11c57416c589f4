#pragma once
// MenuCell: a row of the menu screen — icon, title, the item's description as second line, and a
// record-count badge for items with "showc".
//
// A badge shows the item's "listCount" when it has one (on the same picture as a fetched count);
// otherwise the row asks the server ("getListSize" with the url's "dto", "lytn" and "qflt")
// without showing the activity label, and shows the answer: "badgeValue1.png" up to 9, "badgeValue2.png" up to 99, "badgeValue3.png"
// from 100, nothing at 0 or below. The count is written back into the item the row shows (and
// into the screen's working copy while that copy is current). A failed count request leaves the
// badge as it was.
//
// The badge keeps clear of the disclosure chevron: in a content view narrower than a full row it
// moves left. The badge logic is shared with the grid buttons (MenuBadge).
#include <memory>
#include <optional>
#include <string>

#include "Classes/MainUI/DKTableCell.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

class DravikServerJsonDAO;

// Where a shown item lives: element `index` of a menu list that its screen may replace. Once the
// list is gone (a fresh copy was made), write-backs go nowhere.
struct DKMenuItemRef {
    std::weak_ptr<base::Value> list;
    std::size_t index = 0;
};

// The count badge rules shared by the menu rows and the grid buttons.
struct MenuBadge {
    // True when the item asks for a badge ("showc" true).
    static bool wantsBadge(const base::Value& item);
    // The item's "listCount", when it has one.
    static const base::Value* listCount(const base::Value& item);
    // Sends "getListSize" for the item's url on a new request, with `delegate` hearing the answer,
    // and sends the shared activity label back at once.
    static std::shared_ptr<DravikServerJsonDAO> requestCount(const base::Value& item,
                                                             std::weak_ptr<DKServer2ViewDelegate> delegate);
    // The bundle image for a count: 1, 2 or 3 for up to 9, up to 99, and above.
    static std::string imageName(int count);
    // Writes `count` as "listCount" into `item` and into the list entry `ref` points at.
    static void writeBack(base::Value& item, const DKMenuItemRef& ref, const base::Value& count);
};

class MenuCell : public DKTableCell, public DKServer2ViewDelegate {
public:
    static constexpr int kBadgeLabelTag = -100;
    static constexpr int kBadgeImageTag = -99;

    MenuCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    ~MenuCell() override;
    static std::shared_ptr<MenuCell> initWithStyle_reuseIdentifier(ui::TableViewCellStyle style,
                                                                   const std::string& reuseIdentifier);
    std::string className() const override { return "MenuCell"; }

    void layoutSubviews() override;

    // Fills the row and starts its badge. `menu` null: a row without an item (no second line, no
    // badge). `ref` names where the item lives, for the fetched count.
    void showCell_withIcon_menu(const std::string& title, const std::string& iconName, const base::Value* menu,
                                DKMenuItemRef ref = {});
    // The count reply: draws the badge and writes the count back.
    bool getDataFromServerSuccess(const base::Value& result) override;
    // Draws the badge for `count` (the item's own "listCount" or a fetched one).
    void showBadge(const base::Value& count);
    // Room kept between the badge and the content view's right edge.
    static constexpr double kBadgeMargin = 4;

    const base::Value& menu() const { return menu_; }
    void set_menu(const base::Value& menu) { menu_ = menu; }
    const std::shared_ptr<ui::Label>& badgeLabel() const { return badgeLabel_; }
    // Null until the first count reply.
    std::shared_ptr<ui::ImageView> badgeImage() const;
    const std::shared_ptr<DravikServerJsonDAO>& countRequest() const { return countRequest_; }

private:
    base::Value menu_;
    DKMenuItemRef ref_;
    std::shared_ptr<ui::Label> badgeLabel_;
    std::shared_ptr<ui::ImageView> badgeImage_;
    std::shared_ptr<DravikServerJsonDAO> countRequest_;
    double badgeLabelX_ = 0, badgeImageX_ = 0;
    bool badgeShown_ = false;
};
