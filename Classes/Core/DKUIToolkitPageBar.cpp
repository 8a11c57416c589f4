// The page bar of the list screens.
#include "Classes/Core/DKUIToolkit.h"

#include "Classes/Core/DKUserDefaults.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"

using base::Value;

// ======================================================================== page bar delegate

std::shared_ptr<ui::TextField> DKPageBarDelegate::pageFieldOf(const ui::Toolbar& pageBar) {
    // The page field is found by position first, then by tag inside that item's custom view. The
    // result is null when the bar has too few items, when the item has no custom view, or when the
    // tagged view is not a text field.
    if (pageBar.items().size() <= DKUIToolkit::kPageFieldItemIndex) return nullptr;
    const auto& custom = pageBar.items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    return custom ? std::dynamic_pointer_cast<ui::TextField>(custom->viewWithTag(DKUIToolkit::kPageFieldTag)) : nullptr;
}

// The same position and tag lookups as pageFieldOf apply here. Both views are optional: a bar
// without the field still gets its label updated, and the reverse also holds.
void DKPageBarDelegate::showPage(ui::Toolbar& pageBar, int page, int totalPages) {
    if (pageBar.items().size() <= DKUIToolkit::kPageFieldItemIndex) return;
    const auto& custom = pageBar.items()[DKUIToolkit::kPageFieldItemIndex]->customView();
    if (!custom) return;
    // The typed text is cleared and the page number becomes the placeholder, so entering a new
    // page starts from an empty field. For example, page 3 of 7 shows the placeholder "3" and the
    // label "/7".
    if (auto field = pageFieldOf(pageBar)) {
        field->setText("");
        field->setPlaceholder(std::to_string(page));
    }
    if (auto label = std::dynamic_pointer_cast<ui::Label>(custom->viewWithTag(DKUIToolkit::kPageLabelTag)))
        label->setText("/" + std::to_string(totalPages));
}

// ======================================================================== page bar

std::shared_ptr<ui::Toolbar> DKUIToolkit::getPageBar_delegate(bool withSearch,
                                                              const std::shared_ptr<DKPageBarDelegate>& delegate) {
    auto bar = ui::Toolbar::create(ui::Rect{0, 380, 320, 36});
    bar->setTag(kPageBarTag);
    bar->setBarStyle(ui::BarStyle::Default);
    bar->setTintColor(DKUserDefaults::instance().skin_navigationBarColor());

    // Buttons hold the delegate only weakly, both as their target and inside their actions. The
    // bar never keeps the delegate alive, and a tap after the delegate is gone does nothing.
    const std::weak_ptr<void> target = delegate;
    const std::weak_ptr<DKPageBarDelegate> weak = delegate;
    using Op = void (DKPageBarDelegate::*)(ui::BarButtonItem&);
    auto action = [weak](Op op) {
        return [weak, op](ui::BarButtonItem& sender) {
            if (auto d = weak.lock()) ((*d).*op)(sender);
        };
    };
    auto titled = [&](const char* title, Op op) {
        return ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered, target, action(op));
    };
    auto pictured = [&](const char* name, Op op) {
        auto image = ui::Image::named(name);
        if (!image) image = ui::Image::placeholder(name, ui::Size{20, 20});
        return ui::BarButtonItem::withImage(image, ui::BarButtonItemStyle::Bordered, target, action(op));
    };

    // The 65-point page view holds the number field at x 0–36 and the "/total" label at x 38–65.
    // Both are found again later by kPageFieldTag and kPageLabelTag.
    auto pageView = ui::View::create(ui::Rect{0, 10, 65, 25});
    auto field = ui::TextField::create(ui::Rect{0, 0, 36, 25});
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setTextAlignment(ui::TextAlignment::Right);
    field->setText("-");
    field->setKeyboardType(ui::KeyboardType::NumberPad);
    field->setTag(kPageFieldTag);
    pageView->addSubview(field);
    auto label = ui::Label::create(ui::Rect{38, 0, 27, 25});
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setText("/-");
    label->setTag(kPageLabelTag);
    pageView->addSubview(label);
    auto pageItem = ui::BarButtonItem::withCustomView(pageView);
    pageItem->setStyle(ui::BarButtonItemStyle::Bordered);

    // pageFieldOf and showPage reach the page view through kPageFieldItemIndex. Adding or removing
    // an item before pageItem (position 4 in this list) must move that index with it.
    std::vector<ui::BarButtonItemPtr> items{
        titled("上页", &DKPageBarDelegate::goPrevious),
        ui::BarButtonItem::flexibleSpace(),
        titled("下页", &DKPageBarDelegate::goNext),
        ui::BarButtonItem::flexibleSpace(),
        pageItem,
        ui::BarButtonItem::flexibleSpace(),
        titled("跳转", &DKPageBarDelegate::gotoPage),
        ui::BarButtonItem::flexibleSpace(),
        pictured("btn_page_reload.png", &DKPageBarDelegate::reload),
    };
    // The search button goes after the reload button, at the end, so the positions of the earlier
    // items stay the same with or without search.
    if (withSearch) {
        items.push_back(ui::BarButtonItem::flexibleSpace());
        items.push_back(pictured("btn_page_search.png", &DKPageBarDelegate::search));
    }
    // Flexible spaces are given the bordered style too, like every other item on the bar.
    for (auto& item : items)
        if (item->isSpace()) item->setStyle(ui::BarButtonItemStyle::Bordered);
    bar->setItems(std::move(items));
    return bar;
}

// True as soon as any layout item's "qmode" has non-empty text and a non-zero integer value. For
// example, a missing, null, "" or "0" qmode is skipped, while "2" returns true.
bool DKUIToolkit::hasQueryField(const Value& layout) {
    const Value* items = base::arrayAt(layout, "item");
    if (!items) return false;
    for (const Value& item : *items) {
        const Value* qmode = base::member(item, "qmode");
        if (!qmode || qmode->is_null()) continue;
        if (!base::description(*qmode).empty() && base::intValue(*qmode) != 0) return true;
    }
    return false;
}
