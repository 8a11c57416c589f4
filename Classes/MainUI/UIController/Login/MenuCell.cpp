/*
 * Draws one menu row: an icon scaled to 32 by 32, a title, the item's "desc" as detail text, and
 * an optional count badge. The MenuBadge helpers check whether an item asks for a badge, read a
 * count it already carries, request one from the server otherwise, and pick the badge picture.
 * showCell_withIcon_menu stores the item and its list reference. A fetched count arrives in
 * getDataFromServerSuccess, which shows it and writes it back into the list. showBadge records
 * where the badge goes, and layoutSubviews later shifts it to fit the cell's content width.
 */
#include "Classes/MainUI/UIController/Login/MenuCell.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"

namespace {

// The factory lets a table build this cell by the name "MenuCell" with a style and a reuse
// identifier.
const DKClassRegistrar<MenuCell> registeredMenuCell(
    "MenuCell", [](ui::TableViewCellStyle style, std::string identifier) -> std::shared_ptr<ui::TableViewCell> {
        return MenuCell::initWithStyle_reuseIdentifier(style, identifier);
    });

}  // namespace

// ---- MenuBadge ----

bool MenuBadge::wantsBadge(const base::Value& item) { return base::boolAt(item, "showc"); }

// A "listCount" that is present but null counts as absent, so such an item still goes to the
// server for its count.
const base::Value* MenuBadge::listCount(const base::Value& item) {
    const base::Value* count = base::member(item, "listCount");
    return count && !count->is_null() ? count : nullptr;
}

std::shared_ptr<DravikServerJsonDAO> MenuBadge::requestCount(const base::Value& item,
                                                             std::weak_ptr<DKServer2ViewDelegate> delegate) {
    const base::Value* url = base::dictAt(item, "url");
    // A missing "url" dictionary, or a missing or null key in it, gives the fallback: "" for "dto"
    // and "lytn", an empty array for "qflt".
    auto valueOr = [url](const char* key, base::Value fallback) -> base::Value {
        const base::Value* v = url ? base::member(*url, key) : nullptr;
        return v && !v->is_null() ? *v : fallback;
    };
    auto request = DravikServerJsonDAO::create();
    request->getListSizeAsync_layoutName_queryFilter_delegate(valueOr("dto", ""), valueOr("lytn", ""),
                                                              valueOr("qflt", base::Value::array()),
                                                              std::move(delegate));
    // Badges load quietly: the request's activity label goes back at once.
    if (auto* app = DravikAppDelegate::current()) app->stopActivityIndicatorView();
    return request;
}

// The picture depends on the number of digits: 7 gives badgeValue1, 42 gives badgeValue2, 150
// gives badgeValue3; zero and negative counts also get badgeValue1.
std::string MenuBadge::imageName(int count) {
    if (count <= 9) return "badgeValue1.png";
    if (count <= 99) return "badgeValue2.png";
    return "badgeValue3.png";
}

// Writes the count into the cell's copy and into the shared list entry at ref.index, so the next
// time this item is shown it carries listCount and no request is made. An expired list, an index
// out of range or an entry that is not an object is passed over silently.
void MenuBadge::writeBack(base::Value& item, const DKMenuItemRef& ref, const base::Value& count) {
    if (item.is_object()) item["listCount"] = count;
    if (auto list = ref.list.lock()) {
        if (list->is_array() && ref.index < list->size() && (*list)[ref.index].is_object())
            (*list)[ref.index]["listCount"] = count;
    }
}

// ---- MenuCell ----

MenuCell::MenuCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : DKTableCell(style, std::move(reuseIdentifier)) {
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    textLabel()->setBackgroundColor(ui::Color::clear());
    if (auto detail = detailTextLabel()) detail->setFont(ui::Font::system(10));

    badgeLabel_ = ui::Label::create(ui::Rect{272, 11, 30, 18});
    badgeLabel_->setTextColor(ui::Color::whiteColor());
    badgeLabel_->setTextAlignment(ui::TextAlignment::Center);
    badgeLabel_->setBackgroundColor(ui::Color::clear());
    badgeLabel_->setFont(ui::Font::boldSystem(12));
    badgeLabel_->setNumberOfLines(1);
    badgeLabel_->setTag(kBadgeLabelTag);
    contentView()->addSubview(badgeLabel_);
}

// Posts the controller dealloc notification with this cell's address as the sender.
MenuCell::~MenuCell() {
    base::NotificationCenter::defaultCenter().post(DKViewController::kViewControllerDeallocNotification,
                                                   static_cast<const void*>(this));
}

std::shared_ptr<MenuCell> MenuCell::initWithStyle_reuseIdentifier(ui::TableViewCellStyle style,
                                                                  const std::string& reuseIdentifier) {
    return std::make_shared<MenuCell>(style, reuseIdentifier);
}

std::shared_ptr<ui::ImageView> MenuCell::badgeImage() const { return badgeImage_; }

void MenuCell::layoutSubviews() {
    DKTableCell::layoutSubviews();
    imageView()->setFrame(ui::Rect{15, 7, 32, 32});
    textLabel()->setFrame(ui::Rect{60, 4, 210, 32});
    // The badge's places are those of a full-width row; in a narrower content view (a grouped
    // table, beside the disclosure chevron) the badge moves left until it clears the chevron.
    if (!badgeShown_) return;
    const double pictureWidth = badgeImage_ && badgeImage_->image() ? badgeImage_->image()->size().width : 0;
    // The badge's right edge is the picture's end when the picture has a width, else the label's
    // end (its x plus 30).
    const double right = pictureWidth > 0 ? badgeImageX_ + pictureWidth : badgeLabelX_ + 30;
    const double limit = contentView()->bounds().width() - kBadgeMargin;
    // The shift is never positive: with imageX 274, a picture 30 wide (right edge 304) and a limit
    // of 290, the shift is -14, so the label moves from 268 to 254.
    const double shift = std::min(0.0, limit - right);
    badgeLabel_->setFrame(ui::Rect{badgeLabelX_ + shift, 11, 30, 18});
    if (badgeImage_) {
        ui::Rect f = badgeImage_->frame();
        badgeImage_->setFrame(ui::Rect{badgeImageX_ + shift, f.y(), f.width(), f.height()});
    }
}

void MenuCell::showCell_withIcon_menu(const std::string& title, const std::string& iconName,
                                      const base::Value* menu, DKMenuItemRef ref) {
    textLabel()->setTextColor(DKUserDefaults::instance().skin_menuFontColor());
    textLabel()->setText(title);
    ui::ImagePtr icon = ui::Image::named(iconName);
    imageView()->setImage(icon ? DKFunction::scaleAndRotateImage_width_height(*icon, 32, 32) : nullptr);
    if (auto detail = detailTextLabel()) {
        detail->setText(menu ? base::textAt(*menu, "desc") : std::string());
        detail->setBackgroundColor(ui::Color::clear());
    }
    textLabel()->setBackgroundColor(ui::Color::clear());
    imageView()->setBackgroundColor(ui::Color::clear());
    // Keeps a copy of the item so writeBack can also store a fetched count in it.
    menu_ = menu ? *menu : base::Value();
    ref_ = std::move(ref);
    if (!menu || !MenuBadge::wantsBadge(*menu)) return;

    if (const base::Value* count = MenuBadge::listCount(*menu)) {
        // A count the item brings is drawn like a fetched one: the number on its red picture.
        showBadge(*count);
        return;
    }
    // A reused cell releases the request it started for an earlier item before it starts a new
    // one.
    countRequest_.reset();
    // The cell is passed as a weak delegate, so the pending request does not keep the cell alive.
    countRequest_ = MenuBadge::requestCount(
        *menu, std::weak_ptr<DKServer2ViewDelegate>(std::static_pointer_cast<MenuCell>(shared_from_this())));
}

bool MenuCell::getDataFromServerSuccess(const base::Value& result) {
    showBadge(result);
    MenuBadge::writeBack(menu_, ref_, result);
    return true;
}

void MenuCell::showBadge(const base::Value& result) {
    const int n = base::intValue(result);
    // The place depends on the number of digits: 5 puts the label at 268 and the picture at 274,
    // 42 at 265 and 269, and 150 at 262 and 261.
    double labelX = 268, imageX = 274;
    if (n >= 100) {
        labelX = 262;
        imageX = 261;
    } else if (n >= 10) {
        labelX = 265;
        imageX = 269;
    }
    ui::ImagePtr image = ui::Image::named(MenuBadge::imageName(n));
    ui::Size size = image ? image->size() : ui::Size{};
    auto parent = badgeLabel_->superview();
    // The picture view is made once, on the label's superview, and is only moved and given a new
    // image afterwards.
    if (!badgeImage_) {
        badgeImage_ = ui::ImageView::create(ui::Rect{imageX, 11, size.width, size.height});
        badgeImage_->setTag(kBadgeImageTag);
        if (parent) parent->addSubview(badgeImage_);
    } else {
        ui::Rect f = badgeImage_->frame();
        badgeImage_->setFrame(ui::Rect{imageX, 11, f.width(), f.height()});
    }
    badgeImage_->setImage(image);
    badgeLabel_->setFrame(ui::Rect{labelX, 11, 30, 18});
    // A count of zero or less hides both views; badgeShown_ becomes false, so layoutSubviews does
    // not shift them.
    const bool shown = n > 0;
    badgeImage_->setHidden(!shown);
    badgeLabel_->setHidden(!shown);
    badgeLabel_->setText(base::description(result));
    // The label goes in front of the picture so the number is drawn over it.
    if (parent) parent->bringSubviewToFront(badgeLabel_.get());
    badgeLabelX_ = labelX;
    badgeImageX_ = imageX;
    badgeShown_ = shown;
    // A layout is requested so that layoutSubviews applies the shift for a narrower content view.
    setNeedsLayout();
}
