/*
 * Shows a list that rises over a dimmed picture of the screen it was opened from. The constructor
 * takes the picture. viewDidLoad stacks the picture, a black veil and a grouped table parked just
 * below the bottom edge. show pushes the controller and slides the table to tableViewLocation.
 * close slides it back down, and the animation's completion calls popoutView, which restores the
 * navigation bar, takes the controller off the stack and lets the window turn to the device. Each
 * row the table displays gets a GroupRowBackground, so the rows of a group read as one white
 * block.
 */
#include "Classes/MainUI/UIController/Form/Editors/DKPopupViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <cairo.h>

#include "Classes/Core/DKUIToolkit.h"
#include "Platform/Geometry/Color.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/GestureRecognizer.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/Window.h"

namespace {

// The white of a row, the outer corners of its group rounded. The table rounds a first or last
// row by all four of its corners, which would cut into the rows next to it.
class GroupRowBackground : public ui::View, public gfx::Drawing {
public:
    // Corner radius of a group's outer corners; each corner whose side does not end the group is
    // drawn square.
    static constexpr double kRadius = 8;

    GroupRowBackground() { setUserInteractionEnabled(false); }
    std::string className() const override { return "GroupRowBackground"; }

    // The path runs clockwise from the left edge. A Top row gets top = 8 and bottom = 0, so only
    // its two upper corners are arcs; a Single row gets all four; a Middle row is a plain
    // rectangle.
    void draw(cairo_t* cr, const ui::Rect& b) const override {
        using Position = ui::TableViewCellGroupPosition;
        // When the superview is not a table cell, the position is None and the shape is a plain
        // rectangle.
        auto* cell = dynamic_cast<const ui::TableViewCell*>(superview().get());
        const Position position = cell ? cell->groupPosition() : Position::None;
        const double top = position == Position::Single || position == Position::Top ? kRadius : 0;
        const double bottom = position == Position::Single || position == Position::Bottom ? kRadius : 0;
        cairo_new_path(cr);
        cairo_move_to(cr, b.x(), b.y() + top);
        if (top > 0) cairo_arc(cr, b.x() + top, b.y() + top, top, M_PI, 1.5 * M_PI);
        cairo_line_to(cr, b.maxX() - top, b.y());
        if (top > 0) cairo_arc(cr, b.maxX() - top, b.y() + top, top, 1.5 * M_PI, 2 * M_PI);
        cairo_line_to(cr, b.maxX(), b.maxY() - bottom);
        if (bottom > 0) cairo_arc(cr, b.maxX() - bottom, b.maxY() - bottom, bottom, 0, 0.5 * M_PI);
        cairo_line_to(cr, b.x() + bottom, b.maxY());
        if (bottom > 0) cairo_arc(cr, b.x() + bottom, b.maxY() - bottom, bottom, 0.5 * M_PI, M_PI);
        cairo_close_path(cr);
        gfx::Renderer::setSource(cr, ui::Color::whiteColor());
        cairo_fill(cr);
    }
};

}  // namespace

DKPopupViewController::DKPopupViewController() {
    setHidesBottomBarWhenPushed(true);
    // When the screen could not be copied, backView_ stays null and viewDidLoad puts the veil
    // straight on the controller's view.
    if (auto picture = DKUIToolkit::copyScreen()) backView_ = ui::ImageView::withImage(std::move(picture));
}

std::shared_ptr<DKPopupViewController> DKPopupViewController::create() {
    return std::make_shared<DKPopupViewController>();
}

// ---- geometry ----

bool DKPopupViewController::isPortrait() const {
    return !ui::isLandscape(ui::Application::shared().statusBarOrientation());
}

double DKPopupViewController::width() const {
    const double w = DKViewController::width(), h = DKViewController::height();
    // Picks the short side when upright and the long side otherwise, whichever way the view is
    // currently sized. A view 480 wide and 320 high while portrait gives width 320 and height 480.
    return isPortrait() == (w <= h) ? w : h;
}

double DKPopupViewController::height() const {
    const double w = DKViewController::width(), h = DKViewController::height();
    return isPortrait() == (w <= h) ? h : w;
}

ui::Rect DKPopupViewController::tableViewLocation() {
    // Full width and 200 high, starting 150 from the top when upright and 70 in landscape.
    return ui::Rect{0, isPortrait() ? 150.0 : 70.0, width(), 200};
}

// ---- screen ----

void DKPopupViewController::viewDidLoad() {
    DKViewController::viewDidLoad();
    // The pop-up has no title bar: the picture of the screen below shows through above the list.
    if (auto bar = navigationBar()) bar->setHidden(true);
    const double w = width(), h = height();
    auto view = this->view();
    if (backView_) {
        view->addSubview(backView_);
        view->sendSubviewToBack(backView_.get());
        // The picture is of the whole navigation view, which this view covers from its top edge.
        backView_->setFrame(ui::Rect{0, 0, w, h});
    }
    // The veil is 20 taller than the view.
    foreView_ = ui::View::create(ui::Rect{0, 0, w, h + 20});
    foreView_->setBackgroundColor(ui::Color::black());
    foreView_->setAlpha(kVeilAlpha);
    if (backView_) {
        // The veil lies inside the picture, so the picture is made to take touches so that the
        // veil's tap can be received.
        backView_->addSubview(foreView_);
        backView_->setUserInteractionEnabled(true);
    } else {
        view->addSubview(foreView_);
    }
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(this, &DKPopupViewController::veilTapped);
    foreView_->addGestureRecognizer(tap);

    // The table starts at y = h, just off the bottom edge, so the slide in show moves it up into
    // view.
    tableView_ = ui::TableView::create(ui::Rect{0, h, w, kInitialTableHeight}, ui::TableViewStyle::Grouped);
    tableView_->setBackgroundColor(ui::Color::clear());
    tableView_->setBackgroundView(nullptr);
    tableView_->setScrollEnabled(false);
    // Without a shared_ptr owning this controller, lock() yields null and the table gets no data
    // source or delegate; create() makes one with make_shared.
    auto self = std::static_pointer_cast<DKPopupViewController>(weak_from_this().lock());
    if (self) {
        tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    view->addSubview(tableView_);
}

void DKPopupViewController::viewWillAppear(bool animated) {
    DKViewController::viewWillAppear(animated);
    if (auto nav = navigationController()) {
        // Only the first appearance records the bar's state; later ones would read the bar this
        // pop-up itself hid.
        if (!barWasHidden_) barWasHidden_ = nav->isNavigationBarHidden();
        nav->setNavigationBarHidden(true, false);
    }
}

bool DKPopupViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) const { return false; }

// ---- showing and closing ----

void DKPopupViewController::show(const std::shared_ptr<ui::NavigationController>& nav) {
    if (!nav) return;
    // foreView_ and tableView_ are made in viewDidLoad, so the view has to be loaded by the time
    // the animation block runs.
    nav->pushViewController(shared_from_this(), false);
    const ui::Rect location = tableViewLocation();
    const double w = width(), h = height();
    auto foot = footView();
    ui::animate(kAnimationDuration, [&] {
        foreView_->setFrame(ui::Rect{0, 0, w, h + 20});
        tableView_->setFrame(location);
        if (foot) {
            const ui::Rect f = foot->frame();
            // The footer keeps its own size and is moved to sit directly under the list's final
            // frame.
            foot->setFrame(ui::Rect{location.x(), location.maxY(), f.width(), f.height()});
        }
    });
}

void DKPopupViewController::veilTapped() { close(); }

void DKPopupViewController::close() {
    // closing_ is never cleared here, so a second tap or selection during or after the slide does
    // nothing.
    if (closing_ || !isViewLoaded()) return;
    closing_ = true;
    const double h = height();
    auto foot = footView();
    // A weak pointer, so a pending animation does not keep the pop-up alive; if it has gone by
    // then, nothing is popped.
    std::weak_ptr<ui::ViewController> alive = weak_from_this();
    ui::animate(
        kAnimationDuration,
        [&] {
            ui::Rect veil = foreView_->frame();
            // The veil slides down by its own height, and the table and footer move to y = h, off
            // the bottom edge.
            foreView_->setFrame(ui::Rect{veil.x(), veil.y() + veil.height(), veil.width(), veil.height()});
            ui::Rect table = tableView_->frame();
            tableView_->setFrame(ui::Rect{table.x(), h, table.width(), table.height()});
            if (foot) {
                const ui::Rect f = foot->frame();
                foot->setFrame(ui::Rect{f.x(), h, f.width(), f.height()});
            }
        },
        [alive](bool) {
            if (auto self = std::static_pointer_cast<DKPopupViewController>(alive.lock())) self->popoutView();
        });
}

void DKPopupViewController::popoutView() {
    auto nav = navigationController();
    if (!nav) return;
    restoreNavigationBar();
    // Keeps the controller alive while the navigation controller drops its reference.
    auto keep = shared_from_this();
    if (nav->topViewController() == keep) {
        nav->popViewController(false);
    } else {
        // Something came on top meanwhile: the pop-up leaves the stack from where it is.
        std::vector<ui::ViewControllerPtr> stack = nav->viewControllers();
        // Removes every entry of this controller and keeps the rest of the stack in order.
        stack.erase(std::remove(stack.begin(), stack.end(), keep), stack.end());
        nav->setViewControllers(std::move(stack), false);
    }
    followTheDevice();
}

void DKPopupViewController::followTheDevice() {
    if (auto window = ui::Window::keyWindow()) window->turnToDevice();
}

void DKPopupViewController::restoreNavigationBar() {
    auto nav = navigationController();
    // When no state was recorded (there was no navigation controller at appearance), the bar is
    // left as it is.
    if (nav && barWasHidden_) nav->setNavigationBarHidden(*barWasHidden_, false);
}

// ---- table ----

int DKPopupViewController::tableView_numberOfRowsInSection(ui::TableView&, int) { return 3; }

std::shared_ptr<ui::TableViewCell> DKPopupViewController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kPlaceholderCellIdentifier);
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kPlaceholderCellIdentifier);
    char text[64];
    // snprintf truncates at 63 characters and always ends the text with a NUL.
    std::snprintf(text, sizeof text, "cell at section=%d,row=%d", indexPath.section, indexPath.row);
    cell->textLabel()->setText(text);
    return cell;
}

std::optional<double> DKPopupViewController::tableView_heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<double> DKPopupViewController::tableView_heightForHeaderInSection(ui::TableView&, int) {
    return kSectionHeaderHeight;
}

std::optional<double> DKPopupViewController::tableView_heightForFooterInSection(ui::TableView&, int) {
    return kSectionFooterHeight;
}

void DKPopupViewController::tableView_didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { close(); }

void DKPopupViewController::tableView_willDisplayCell_forRowAtIndexPath(ui::TableView&, ui::TableViewCell& cell,
                                                                      const ui::IndexPath&) {
    // A reused cell already has its background, so a new one is not stacked on each display.
    if (dynamic_cast<GroupRowBackground*>(cell.backgroundView().get())) return;
    // The cell itself is made clear so that the square corners outside the rounded shape show what
    // lies behind the table.
    cell.setBackgroundColor(ui::Color::clear());
    cell.setBackgroundView(std::make_shared<GroupRowBackground>());
}
