/*
 * Builds the demonstration login box and registers its factory under a name. The factory runs when
 * the shared library's static objects are set up. Layout follows the rows table: a full-width
 * login button, then a row of four square buttons. Refreshing the skin redraws the three buttons
 * that only this class has, after the base class refresh.
 */
#include "Classes/MainUI/UIController/Login/DKDemoLoginView.h"

#include <cmath>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUserDefaults.h"

namespace {
// This static registrar object adds the factory before main runs; the lambda only forwards to
// initWithPoint_withDelegate.
const DKClassRegistrar<DKDemoLoginView> registeredDKDemoLoginView(
    "DKDemoLoginView", [](ui::Point point, std::weak_ptr<DKLoginViewDelegate> delegate) -> std::shared_ptr<DKLoginView> {
        return DKDemoLoginView::initWithPoint_withDelegate(point, std::move(delegate));
    });
}  // namespace

std::shared_ptr<DKDemoLoginView> DKDemoLoginView::initWithPoint_withDelegate(ui::Point point, DelegateRef delegate) {
    auto box = std::make_shared<DKDemoLoginView>(point);
    box->initWithPoint(point);
    box->setDelegate(std::move(delegate));
    box->build();
    return box;
}

void DKDemoLoginView::build() {
    DKUserDefaults& d = defaults();
    bool hidden = d.isHidePartyId();
    // With the party id hidden, the table moves down 30 and is 100 high (maxY 130); otherwise it
    // is 145 high. The login button then sits at y1 = 145 or 160.
    tableView()->setFrame(ui::Rect{-5, hidden ? 30.0 : 0.0, kWidth + 10, hidden ? 100.0 : 145.0});
    tableView()->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                     ui::FlexibleBottomMargin);
    addSubview(tableView());

    double y1 = std::trunc(tableView()->frame().maxY() + 15);
    loginButton_ = addButton_withImage_withSelector(ui::Rect{0, y1, kWidth, 40}, d.skin_btnLoginImg(),
                                                    &DKLoginViewDelegate::doLogin);
    // Example: with y1 = 145, y2 = 200. The four 64-wide buttons step by 72, leaving 8-point gaps
    // across a 280 width.
    double y2 = std::trunc(y1 + 40 + 15);
    accountButton_ = addButton_withImage_withSelector(ui::Rect{0, y2, 64, 69}, d.skin_btnAccountImg(),
                                                      &DKLoginViewDelegate::showAccount);
    settingButton_ = addButton_withImage_withSelector(ui::Rect{72, y2, 64, 69}, d.skin_btnConfigImg(),
                                                      &DKLoginViewDelegate::showPreferences);
    demoButton_ = addButton_withImage_withSelector(ui::Rect{144, y2, 64, 69}, d.skin_btnDemoImg(),
                                                   &DKLoginViewDelegate::showDemo);
    aboutButton_ = addButton_withImage_withSelector(ui::Rect{216, y2, 64, 69}, d.skin_btnAboutImg(),
                                                    &DKLoginViewDelegate::showHelp);
}

void DKDemoLoginView::refreshImages() {
    DKLoginView::refreshImages();
    DKUserDefaults& d = defaults();
    accountButton_->setBackgroundImage(d.skin_btnAccountImg());
    demoButton_->setBackgroundImage(d.skin_btnDemoImg());
    aboutButton_->setBackgroundImage(d.skin_btnAboutImg());
}
