/*
 * Builds one grid button, which shows an icon, a title of up to two lines and a count badge. The
 * factory attaches the parts and the tap target once the cell is shared-owned. setMenuData keeps
 * the item and either shows a known count at once or starts a count request with the cell as its
 * delegate. The reply positions and shows the badge, then writes the count back into the menu data
 * through the item reference.
 */
#include "Classes/MainUI/UIController/Login/DKGridMenuCell.h"

#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"

DKGridMenuCell::DKGridMenuCell(ui::Rect frame) : ui::Button(ui::ButtonType::Custom, frame) {
    setBackgroundColor(ui::Color::whiteColor());
    const double w = frame.width();
    // The 32-point icon is centred: in a 106-wide cell it sits at x 37.
    icon_ = ui::ImageView::create(ui::Rect{(w - 32) / 2, 12, 32, 32});

    btnLabel_ = ui::Label::create(ui::Rect{0, 52, w, 15});
    btnLabel_->setFont(ui::Font::named("Helvetica", 14));
    btnLabel_->setTextColor(ui::Color::black());
    btnLabel_->setBackgroundColor(ui::Color::clear());
    btnLabel_->setTextAlignment(ui::TextAlignment::Center);
    btnLabel_->setNumberOfLines(2);

    badgeValue_ = ui::Label::create(ui::Rect{50, 0, 30, 18});
    badgeValue_->setFont(ui::Font::named("Helvetica", 12));
    badgeValue_->setTextColor(ui::Color::whiteColor());
    badgeValue_->setBackgroundColor(ui::Color::clear());
    badgeValue_->setTextAlignment(ui::TextAlignment::Center);

    setShowsTouchWhenHighlighted(true);
}

DKGridMenuCell::~DKGridMenuCell() {
    // The object posted is only the address of a cell being destroyed, so observers can compare it
    // but must not use it.
    base::NotificationCenter::defaultCenter().post(DKViewController::kViewControllerDeallocNotification,
                                                   static_cast<const void*>(this));
}

std::shared_ptr<DKGridMenuCell> DKGridMenuCell::initWithFrame_withTarget_withSelector(ui::Rect frame,
                                                                                     std::weak_ptr<void> target,
                                                                                     ui::Control::Action action) {
    auto cell = std::make_shared<DKGridMenuCell>(frame);
    // Added once the button is owned, so that its parts know their superview.
    cell->addSubview(cell->icon_);
    cell->addSubview(cell->btnLabel_);
    cell->addSubview(cell->badgeValue_);
    cell->addTarget(target, ui::ControlEvent::TouchUpInside, std::move(action));
    return cell;
}

void DKGridMenuCell::setIconName(const std::string& name) { icon_->setImage(ui::Image::named(name)); }

std::string DKGridMenuCell::menuText() const { return btnLabel_->text(); }

void DKGridMenuCell::setMenuText(const std::string& text) { btnLabel_->setText(text); }

void DKGridMenuCell::setMenuData(const base::Value& item, DKMenuItemRef ref) {
    menuData_ = item;
    ref_ = std::move(ref);
    // Items that want no badge leave the badge labels as they are.
    if (!MenuBadge::wantsBadge(item)) return;
    if (const base::Value* count = MenuBadge::listCount(item)) {
        badgeValue_->setText(base::description(*count));
        bringSubviewToFront(badgeValue_.get());
        return;
    }
    // Any earlier request is dropped before a new one starts, so a reused cell holds only one.
    // shared_from_this requires the cell to be owned by a shared_ptr here.
    countRequest_.reset();
    countRequest_ = MenuBadge::requestCount(
        item, std::weak_ptr<DKServer2ViewDelegate>(std::static_pointer_cast<DKGridMenuCell>(shared_from_this())));
}

bool DKGridMenuCell::getDataFromServerSuccess(const base::Value& result) {
    const int n = base::intValue(result);
    double labelX = 48;
    // The thresholds order the checks from the largest down. Examples: 7 gives 48, 42 gives 51,
    // 250 gives 55, and 1500 gives 54.
    if (n >= 1000)
        labelX = 54;
    else if (n >= 100)
        labelX = 55;
    else if (n >= 10)
        labelX = 51;
    badgeValue_->setFrame(ui::Rect{labelX, 0, 30, 18});
    ui::ImagePtr image = ui::Image::named(MenuBadge::imageName(n));
    ui::Size size = image ? image->size() : ui::Size{};
    // The badge image takes its size from the first reply's image; later replies keep that size
    // and only reset the origin.
    if (!badgeImage_) {
        badgeImage_ = ui::ImageView::create(ui::Rect{54, 0, size.width, size.height});
        badgeImage_->setTag(kBadgeImageTag);
        addSubview(badgeImage_);
    } else {
        ui::Rect f = badgeImage_->frame();
        badgeImage_->setFrame(ui::Rect{54, 0, f.width(), f.height()});
    }
    badgeImage_->setImage(image);
    // A count of zero or below hides the image and the label, but the text is still updated and
    // written back.
    const bool shown = n > 0;
    badgeImage_->setHidden(!shown);
    badgeValue_->setHidden(!shown);
    badgeValue_->setText(base::description(result));
    bringSubviewToFront(badgeValue_.get());
    MenuBadge::writeBack(menuData_, ref_, result);
    return true;
}
