/*
 * Builds and drives the paging band: the constructor makes its two labels, arrow and spinner, and
 * the factories add them as subviews and, given a page count, may put the band straight into kEnd.
 * From then on setState switches text, arrow and spinner between pull, release and loading, and
 * refreshPage rewrites the page line.
 */
#include "Classes/MainUI/UIController/List/Card/VornRefreshTableHeaderView.h"

#include <numbers>

#include "Classes/Core/DKClassRegistry.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"

namespace {

// The band the grids and card lists make by name.
const DKClassRegistrar<VornRefreshTableHeaderView> registeredVornRefreshTableHeaderView(
    "VornRefreshTableHeaderView", [](ui::Rect frame, int page, int totalPage, bool flag) -> std::shared_ptr<ui::View> {
        // The registry's factory under this name takes frame, page, page count and direction, so a
        // lookup by name gets the band that knows the page count.
        return VornRefreshTableHeaderView::initWithFrame_withPage_withTotlePage_withFlag(frame, page, totalPage, flag);
    });

std::string pageLine(int page) { return "当前为第" + std::to_string(page) + "页"; }
std::string pageLine(int page, int total) {
    return "当前为第" + std::to_string(page) + "页,共" + std::to_string(total) + "页";
}

// Every band text shares this look: it stretches with the band's width, centred on a clear
// background, with a light shadow one point below.
std::shared_ptr<ui::Label> bandLabel(ui::Rect frame, const ui::Font& font) {
    auto label = ui::Label::create(frame);
    label->setAutoresizingMask(ui::FlexibleWidth);
    label->setFont(font);
    label->setTextColor(ui::Color::rgba(87.0 / 255, 108.0 / 255, 137.0 / 255));
    label->setShadowColor(ui::Color::white(1, 0.9));
    label->setShadowOffset(ui::Size{0, 1});
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

}  // namespace

// The parts are placed against the band's bottom edge (h - 30, h - 48, h - 60), so a taller frame
// leaves its extra space above them. The arrow points down for the next-page band and up for the
// previous one. setState(kPull) runs last, once every part it touches exists.
VornRefreshTableHeaderView::VornRefreshTableHeaderView(ui::Rect frame, int page, bool flag)
    : ui::View(frame), flag_(flag) {
    const double w = frame.width(), h = frame.height();
    setAutoresizingMask(ui::FlexibleWidth);

    lastUpdatedLabel_ = bandLabel(ui::Rect{0, h - 30, w, 20}, ui::Font::system(12));
    lastUpdatedLabel_->setText(pageLine(page));

    statusLabel_ = bandLabel(ui::Rect{0, h - 48, w, 20}, ui::Font::boldSystem(13));

    arrowImage_ = ui::ImageView::create(ui::Rect{25, h - 60, 30, 60});
    arrowImage_->setContentMode(ui::ContentMode::ScaleAspectFit);
    arrowImage_->setImage(ui::Image::named(flag ? kNextArrow : kPreviousArrow));

    activityView_ = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::Gray);
    activityView_->setFrame(ui::Rect{25, h - 38, 20, 20});
    activityView_->setHidesWhenStopped(true);

    setState(kPull);
}

std::shared_ptr<VornRefreshTableHeaderView> VornRefreshTableHeaderView::initWithFrame_withPage_withFlag(ui::Rect frame,
                                                                                                        int page,
                                                                                                        bool flag) {
    auto band = std::make_shared<VornRefreshTableHeaderView>(frame, page, flag);
    // Added once the band is owned, so that its parts know their superview.
    band->addSubview(band->lastUpdatedLabel_);
    band->addSubview(band->statusLabel_);
    band->addSubview(band->arrowImage_);
    band->addSubview(band->activityView_);
    return band;
}

std::shared_ptr<VornRefreshTableHeaderView> VornRefreshTableHeaderView::initWithFrame_withPage_withTotlePage_withFlag(
    ui::Rect frame, int page, int totalPage, bool flag) {
    auto band = initWithFrame_withPage_withFlag(frame, page, flag);
    // kEnd is stored directly rather than through setState, so the end text set here is not
    // replaced by the pull prompt. For example, a next band on page 5 of 5 says it is the last
    // page and shows 5 of 5.
    if (flag && page == totalPage) {
        band->statusLabel_->setText("已经是最后一页");
        band->lastUpdatedLabel_->setText(pageLine(totalPage, totalPage));
        band->state_ = kEnd;
    } else if (!flag && page == 1) {
        // Only page 1 is the end for the previous-page band: on the last page it still pages back.
        band->statusLabel_->setText("已经是第一页");
        band->lastUpdatedLabel_->setText(pageLine(1, totalPage));
        band->state_ = kEnd;
    } else {
        band->lastUpdatedLabel_->setText(pageLine(page, totalPage));
    }
    return band;
}

void VornRefreshTableHeaderView::describeState(std::map<std::string, std::string>& out) const {
    ui::View::describeState(out);
    out["state"] = std::to_string(state_);
}

// kRelease turns the arrow half a turn. kPull undoes the turn, stops the spinner, shows the arrow
// and picks its prompt by direction. kLoading hides the arrow behind the spinner. kEnd and any
// other value change no part, only the stored state.
void VornRefreshTableHeaderView::setState(int state) {
    switch (state) {
    case kRelease:
        statusLabel_->setText("松开即可刷新...");
        ui::animate(kFlipDuration, [this] { arrowImage_->setTransform(ui::AffineTransform::rotation(std::numbers::pi)); });
        break;
    case kPull:
        if (state_ == kRelease)
            ui::animate(kFlipDuration, [this] { arrowImage_->setTransform(ui::AffineTransform::identity()); });
        statusLabel_->setText(flag_ ? "上拉可以取下一页..." : "下拉可以取上一页...");
        activityView_->stopAnimating();
        arrowImage_->setHidden(false);
        arrowImage_->setTransform(ui::AffineTransform::identity());
        break;
    case kLoading:
        statusLabel_->setText("加载中...");
        activityView_->startAnimating();
        arrowImage_->setHidden(true);
        break;
    default:
        break;
    }
    state_ = state;
}

void VornRefreshTableHeaderView::refreshPage(int page) { lastUpdatedLabel_->setText(pageLine(page)); }
