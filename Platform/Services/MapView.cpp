/*
 * Draws a map region and places annotation views on it, converting between coordinates and points
 * linearly from the region's centre and span. Annotations are kept twice: annotations_ in
 * insertion order, and entries_ pairing each with its view, which is made later on the main run
 * loop by asking the delegate and falling back to a pin or a dot. Showing the user location
 * creates a location manager whose bridge feeds each fix into a shared user-location annotation.
 * One view is selected at a time, and a finger drag ends by moving the annotation through
 * dragAnnotation.
 */
#include "Platform/Services/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <cairo.h>

#include "Platform/Base/RunLoop.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Font.h"

namespace svc {
namespace {

std::string fmt(double v) {
    char buf[32];
    // A fixed six decimals, so 51.5 is written as "51.500000".
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

const char* dragStateName(AnnotationDragState s) {
    switch (s) {
        case AnnotationDragState::Starting: return "starting";
        case AnnotationDragState::Dragging: return "dragging";
        case AnnotationDragState::Canceling: return "canceling";
        case AnnotationDragState::Ending: return "ending";
        default: return "none";
    }
}

}  // namespace

// ---- AnnotationView ----

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : View(ui::Rect{0, 0, 32, 39}), annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

std::string AnnotationView::text() const { return annotation_ ? annotation_->title() : std::string(); }

// Only non-default flags are written: an enabled, unselected, undraggable view that is not being
// dragged adds just its coordinate and any subtitle.
void AnnotationView::describeState(std::map<std::string, std::string>& out) const {
    if (annotation_) {
        Coordinate c = annotation_->coordinate();
        out["coordinate"] = fmt(c.latitude) + "," + fmt(c.longitude);
        if (!annotation_->subtitle().empty()) out["subtitle"] = annotation_->subtitle();
    }
    if (draggable_) out["draggable"] = "1";
    if (!enabled_) out["enabled"] = "0";
    if (selected_) out["selected"] = "1";
    if (dragState_ != AnnotationDragState::None) out["dragState"] = dragStateName(dragState_);
}

// ---- drawing (a stand-in: no tiles) ----

namespace {

void fillCircle(cairo_t* cr, double x, double y, double r, const ui::Color& fill) {
    cairo_new_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    gfx::Renderer::setSource(cr, fill);
    cairo_fill(cr);
}

// The spacing of the grid: a round number of degrees giving about four lines across `span`.
double gridStep(double span) {
    // A zero or negative span falls back to one degree, which also keeps log10 away from zero and
    // negatives.
    if (span <= 0) return 1;
    // For a span of 3: 3/4 is 0.75, its log10 floors to -1, so the step starts at 0.1; 3/0.1 is
    // 30, over 8, so 0.2; 3/0.2 is 15, still over 8, so 0.5, giving six lines.
    double step = std::pow(10.0, std::floor(std::log10(span / 4)));
    if (span / step > 8) step *= 2;
    if (span / step > 8) step *= 2.5;
    return step;
}

}  // namespace

void AnnotationView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    // The user-location dot is a white disc filling the shorter half of the bounds with a blue
    // disc 3 points smaller inside.
    if (annotation_ && annotation_->isUserLocation()) {
        const double cx = bounds.width() / 2, cy = bounds.height() / 2;
        fillCircle(cr, cx, cy, std::min(cx, cy), ui::Color::whiteColor());
        fillCircle(cr, cx, cy, std::min(cx, cy) - 3, ui::Color::rgba(0.1, 0.45, 0.95));
    }
    drawCallout(cr, bounds);
}

void AnnotationView::drawCallout(cairo_t* cr, const ui::Rect& bounds) const {
    // The callout appears only for a selected view allowed to show one, and not at all when both
    // texts are empty.
    if (!selected_ || !canShowCallout_ || !annotation_) return;
    const std::string& title = annotation_->title();
    const std::string& subtitle = annotation_->subtitle();
    if (title.empty() && subtitle.empty()) return;
    const gfx::FontSpec titleFont{15, true};
    const gfx::FontSpec subtitleFont{12};
    const double maxText = 260;
    const double subtitleWidth = gfx::TextMetrics::measure(subtitle, subtitleFont).width;
    // The text width is the wider of the two texts, capped at 260 points.
    const double textWidth = std::min(maxText, std::max(gfx::TextMetrics::measure(title, titleFont).width, subtitleWidth));
    const double titleHeight = title.empty() ? 0 : gfx::TextMetrics::lineHeight(titleFont);
    // A long address takes a second line.
    const double subtitleHeight =
        subtitle.empty() ? 0 : gfx::TextMetrics::lineHeight(subtitleFont) * (subtitleWidth > maxText ? 2 : 1);
    // The box sits above the view with 10 points of padding at each side. With a title 18 high, a
    // one-line subtitle 15 high and text 100 wide in a 32-wide view, the box is at x -44, y -51,
    // 120 by 45, ending 6 points above the view's top.
    const ui::Rect box{bounds.width() / 2 - textWidth / 2 - 10, -titleHeight - subtitleHeight - 18, textWidth + 20,
                       titleHeight + subtitleHeight + 12};
    gfx::Renderer::roundedRect(cr, box, 8);
    gfx::Renderer::setSource(cr, ui::Color::white(1, 0.96));
    // The path is kept after the fill so the same outline can be stroked.
    cairo_fill_preserve(cr);
    gfx::Renderer::setSource(cr, ui::Color::white(0.6));
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    const ui::Rect titleRect{box.x() + 10, box.y() + 6, textWidth, titleHeight};
    gfx::Renderer::drawText(cr, title, titleFont, ui::Color::black(), titleRect, ui::TextAlignment::Center, 1);
    const ui::Rect subtitleRect{box.x() + 10, titleRect.maxY(), textWidth, subtitleHeight};
    gfx::Renderer::drawText(cr, subtitle, subtitleFont, ui::Color::white(0.3), subtitleRect, ui::TextAlignment::Center, 2);
}

void PinAnnotationView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    // The needle ends at the view's centre, the point of the coordinate.
    const double cx = bounds.width() / 2, tip = bounds.height() / 2;
    // Any colour other than green or purple draws the red head.
    ui::Color head = pinColor_ == PinColor::Green    ? ui::Color::rgba(0.2, 0.7, 0.3)
                     : pinColor_ == PinColor::Purple ? ui::Color::rgba(0.55, 0.3, 0.75)
                                                     : ui::Color::rgba(0.9, 0.15, 0.15);
    cairo_new_path(cr);
    // The needle rises 12 points from the centre; the head is centred 17 points up, with a small
    // light spot offset to its upper left.
    cairo_move_to(cr, cx, tip - 12);
    cairo_line_to(cr, cx, tip);
    gfx::Renderer::setSource(cr, ui::Color::white(0.35));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    fillCircle(cr, cx, tip, 2, ui::Color::rgba(0, 0, 0, 0.25));
    fillCircle(cr, cx, tip - 17, 7, head);
    fillCircle(cr, cx - 2.5, tip - 19.5, 2, ui::Color::white(1, 0.6));
    drawCallout(cr, bounds);
}

void MapView::draw(cairo_t* cr, const ui::Rect& bounds) const {
    gfx::Renderer::setSource(cr, ui::Color::rgba(0.93, 0.92, 0.88));
    cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    cairo_fill(cr);
    // Lines of longitude and latitude at round degrees, so the ground moves with the region.
    gfx::Renderer::setSource(cr, ui::Color::rgba(0.82, 0.8, 0.74));
    cairo_set_line_width(cr, 1);
    // The visible corners are converted so the grid covers exactly the region on screen.
    const Coordinate topLeft = convertPointToCoordinate(bounds.origin);
    const Coordinate bottomRight = convertPointToCoordinate({bounds.maxX(), bounds.maxY()});
    const double lonStep = gridStep(region_.span.longitudeDelta);
    // Starts at the first multiple of the step at or right of the left edge: with the left edge at
    // -0.23 and a step of 0.1, ceil(-2.3) is -2, so the first line is at -0.2.
    for (double lon = std::ceil(topLeft.longitude / lonStep) * lonStep; lon <= bottomRight.longitude; lon += lonStep) {
        // Rounding and adding half a point puts a one-point line on a pixel's centre rather than
        // across two pixels.
        const double x = std::round(convertCoordinateToPoint({0, lon}).x) + 0.5;
        cairo_move_to(cr, x, bounds.y());
        cairo_line_to(cr, x, bounds.maxY());
    }
    const double latStep = gridStep(region_.span.latitudeDelta);
    // Latitude grows upward, so the loop runs from the bottom edge's latitude to the top edge's.
    for (double lat = std::ceil(bottomRight.latitude / latStep) * latStep; lat <= topLeft.latitude; lat += latStep) {
        const double y = std::round(convertCoordinateToPoint({lat, 0}).y) + 0.5;
        cairo_move_to(cr, bounds.x(), y);
        cairo_line_to(cr, bounds.maxX(), y);
    }
    // One stroke draws every segment queued by both loops.
    cairo_stroke(cr);
}

// ---- a finger dragging a pin ----

bool AnnotationView::canBeDragged() const { return draggable_ && enabled_ && annotation_ && mapView_.lock(); }

void AnnotationView::touchesBegan(const std::vector<ui::Touch>& touches) {
    // Touches the view cannot drag go to the ordinary view handling; a drag records the finger's
    // start and the view's centre.
    if (!canBeDragged() || touches.empty()) return View::touchesBegan(touches);
    dragStart_ = touches.front().windowLocation;
    dragCentre_ = center();
}

void AnnotationView::touchesMoved(const std::vector<ui::Touch>& touches) {
    if (!dragStart_ || touches.empty()) return View::touchesMoved(touches);
    const ui::Point p = touches.front().windowLocation;
    // The view follows the finger's offset: from a start of (100,100) with the centre at (50,60),
    // a finger at (110,95) puts the centre at (60,55).
    setCenter({dragCentre_.x + p.x - dragStart_->x, dragCentre_.y + p.y - dragStart_->y});
}

void AnnotationView::touchesEnded(const std::vector<ui::Touch>& touches) {
    if (!dragStart_ || touches.empty()) return View::touchesEnded(touches);
    const ui::Point p = touches.front().windowLocation;
    const ui::Point to{dragCentre_.x + p.x - dragStart_->x, dragCentre_.y + p.y - dragStart_->y};
    // The drag ends here, so later moves no longer move the view; the map then sets the
    // annotation's coordinate and re-places the view from it.
    dragStart_.reset();
    auto map = mapView_.lock();
    if (map && canBeDragged()) map->dragAnnotation(annotation_, map->convertPointToCoordinate(to));
}

void AnnotationView::touchesCancelled(const std::vector<ui::Touch>& touches) {
    if (!dragStart_) return View::touchesCancelled(touches);
    dragStart_.reset();
    // A cancelled drag puts the view back at the centre it had when the touch began.
    setCenter(dragCentre_);
}

// ---- the map's link to the location source ----

class MapView::LocationBridge : public LocationManagerDelegate {
public:
    // The map is held weakly while the map holds the bridge, so the bridge does not keep the map
    // alive.
    explicit LocationBridge(std::weak_ptr<MapView> map) : map_(std::move(map)) {}
    void didUpdateToLocation(LocationManager&, const Location& l, const std::optional<Location>&) override {
        if (auto m = map_.lock()) m->userLocationChanged(l);
    }
    void didFailWithError(LocationManager&, const Error& e) override {
        if (auto m = map_.lock()) m->userLocationFailed(e);
    }

private:
    std::weak_ptr<MapView> map_;
};

// ---- MapView ----

MapView::MapView(ui::Rect frame) : View(frame) {}

MapView::~MapView() {
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

void MapView::describeState(std::map<std::string, std::string>& out) const {
    out["center"] = fmt(region_.center.latitude) + "," + fmt(region_.center.longitude);
    out["span"] = fmt(region_.span.latitudeDelta) + "," + fmt(region_.span.longitudeDelta);
    if (showsUserLocation_) out["showsUserLocation"] = "1";
}

// Latitude of the centre is clamped to ±90 and spans are floored at zero; longitude is left as
// given, so a centre latitude of 95 becomes 90.
void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    CoordinateRegion r = region;
    r.center.latitude = std::clamp(r.center.latitude, -90.0, 90.0);
    r.span.latitudeDelta = std::max(0.0, r.span.latitudeDelta);
    r.span.longitudeDelta = std::max(0.0, r.span.longitudeDelta);
    // The delegate hears regionWillChange before the region changes, and regionDidChange later on
    // the run loop, which is skipped if the map is gone by then.
    if (auto d = delegate()) d->regionWillChange(*this, animated);
    region_ = r;
    // Views are re-placed so they follow the new region.
    for (const auto& e : entries_) placeView(e);
    touch();
    std::weak_ptr<View> weak = weak_from_this();
    base::RunLoop::main().post([weak, animated] {
        auto self = std::static_pointer_cast<MapView>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate()) d->regionDidChange(*self, animated);
    });
}

void MapView::setCenterCoordinate(Coordinate c, bool animated) { setRegion({c, region_.span}, animated); }

ui::Point MapView::convertCoordinateToPoint(Coordinate c) const {
    ui::Rect b = bounds();
    // A zero span is replaced by a tiny one to avoid dividing by zero, which throws any off-centre
    // coordinate far off screen.
    double lonSpan = region_.span.longitudeDelta > 0 ? region_.span.longitudeDelta : 1e-9;
    double latSpan = region_.span.latitudeDelta > 0 ? region_.span.latitudeDelta : 1e-9;
    // With bounds 320 wide, centre longitude 10 and span 2, longitude 10.5 maps to 0.25 × 320 +
    // 160 = 240.
    double x = (c.longitude - region_.center.longitude) / lonSpan * b.size.width + b.size.width / 2;
    // Latitude is subtracted from the centre because y grows downward while north is up.
    double y = (region_.center.latitude - c.latitude) / latSpan * b.size.height + b.size.height / 2;
    return {b.origin.x + x, b.origin.y + y};
}

Coordinate MapView::convertPointToCoordinate(ui::Point p) const {
    ui::Rect b = bounds();
    // A zero-sized bounds counts as one point so the division stays defined.
    double w = b.size.width > 0 ? b.size.width : 1;
    double h = b.size.height > 0 ? b.size.height : 1;
    double lon = region_.center.longitude + (p.x - b.origin.x - w / 2) / w * region_.span.longitudeDelta;
    double lat = region_.center.latitude - (p.y - b.origin.y - h / 2) / h * region_.span.latitudeDelta;
    return {lat, lon};
}

void MapView::layoutSubviews() {
    for (const auto& e : entries_) placeView(e);
}

void MapView::placeView(const Entry& e) {
    if (!e.view) return;
    // Views not made yet are skipped; a made view is centred on its annotation's point.
    e.view->setCenter(convertCoordinateToPoint(e.annotation->coordinate()));
}

// ---- user location ----

void MapView::setShowsUserLocation(bool on) {
    // Enabling twice is a no-op, so one map never runs two location managers.
    if (on == showsUserLocation_) return;
    showsUserLocation_ = on;
    touch();
    if (on) {
        // This needs the map to be owned by a shared_ptr, since it calls shared_from_this.
        auto self = std::static_pointer_cast<MapView>(shared_from_this());
        bridge_ = std::make_shared<LocationBridge>(self);
        locationManager_ = LocationManager::create();
        locationManager_->setDelegate(bridge_);
        locationManager_->startUpdatingLocation();
    } else {
        if (locationManager_) locationManager_->stopUpdatingLocation();
        locationManager_.reset();
        bridge_.reset();
        // Turning the user location off removes its annotation; after turning it on again, the
        // annotation reappears only with the next fix.
        removeAnnotation(userLocation_);
    }
}

bool MapView::isUserLocationVisible() const {
    // The user location counts as visible only once a fix has added its annotation.
    return showsUserLocation_ && std::find(annotations_.begin(), annotations_.end(), userLocation_) != annotations_.end();
}

void MapView::userLocationChanged(const Location& l) {
    if (!showsUserLocation_) return;
    userLocation_->setLocation(l);
    // The first fix adds the annotation, whose view is made on a later pass; later fixes only
    // re-place the existing view.
    if (Entry* e = find(userLocation_.get()))
        placeView(*e);
    else
        addAnnotation(userLocation_);
    if (auto d = delegate()) d->didUpdateUserLocation(*this, *userLocation_);
}

void MapView::userLocationFailed(const Error& e) {
    if (auto d = delegate()) d->didFailToLocateUser(*this, e);
}

// ---- annotations ----

MapView::Entry* MapView::find(const Annotation* a) {
    // Linear search by identity of the annotation object.
    for (auto& e : entries_)
        if (e.annotation.get() == a) return &e;
    return nullptr;
}

void MapView::addAnnotation(const std::shared_ptr<Annotation>& a) {
    // Null and already-added annotations are ignored.
    if (!a || find(a.get())) return;
    annotations_.push_back(a);
    // The view starts empty and is made on the posted pass.
    entries_.push_back({a, nullptr});
    scheduleRealize();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& list) {
    for (const auto& a : list) addAnnotation(a);
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& a) {
    if (!a) return;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.annotation == a; });
    if (it == entries_.end()) return;
    if (it->view) {
        it->view->selected_ = false;
        it->view->dragState_ = AnnotationDragState::None;
        it->view->removeFromSuperview();
        // Only views with a reuse identifier go to the pool, detached from their annotation; the
        // others are dropped with the entry.
        if (!it->view->reuseIdentifier().empty()) {
            it->view->setAnnotation(nullptr);
            reusePool_.push_back(it->view);
        }
    }
    entries_.erase(it);
    annotations_.erase(std::remove(annotations_.begin(), annotations_.end(), a), annotations_.end());
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& list) {
    for (const auto& a : list) removeAnnotation(a);
}

void MapView::scheduleRealize() {
    // Many adds in a row share one posted pass.
    if (realizeScheduled_) return;
    realizeScheduled_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    base::RunLoop::main().post([weak] {
        if (auto self = std::static_pointer_cast<MapView>(weak.lock())) self->realizeAnnotationViews();
    });
}

void MapView::realizeAnnotationViews() {
    // The flag is cleared first so annotations added by the delegate during this pass schedule
    // another pass.
    realizeScheduled_ = false;
    std::vector<std::shared_ptr<AnnotationView>> made;
    // The delegate may add or remove annotations while making views: walk by annotation.
    std::vector<std::shared_ptr<Annotation>> due;
    for (const auto& e : entries_)
        if (!e.view) due.push_back(e.annotation);
    auto self = std::static_pointer_cast<MapView>(shared_from_this());
    for (const auto& a : due) {
        // Annotations removed since the snapshot was taken are skipped.
        if (!find(a.get())) continue;
        std::shared_ptr<AnnotationView> view;
        // If the delegate returns no view, a 16 by 16 dot is made for the user location, or else a
        // pin that is draggable when its annotation is.
        if (auto d = delegate()) view = d->viewForAnnotation(*this, a);
        if (!view) {
            if (a->isUserLocation()) {
                view = std::make_shared<AnnotationView>(a, std::string());
                view->setFrame({0, 0, 16, 16});
            } else {
                auto pin = std::make_shared<PinAnnotationView>(a, std::string());
                pin->setDraggable(a->isDraggable());
                view = pin;
            }
        }
        // The entry is looked up again because the delegate may have added or removed annotations,
        // moving entries_; it is skipped if removed or if a nested call already gave it a view.
        Entry* e = find(a.get());
        if (!e || e->view) continue;
        // Setting the annotation again matters for a view the delegate took from the reuse pool.
        view->setAnnotation(a);
        view->mapView_ = self;
        e->view = view;
        addSubview(view);
        placeView(*e);
        made.push_back(view);
    }
    // The delegate hears one call per pass listing every view made in it.
    if (!made.empty())
        if (auto d = delegate()) d->didAddAnnotationViews(*this, made);
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const std::shared_ptr<Annotation>& a) {
    Entry* e = a ? find(a.get()) : nullptr;
    if (!e) return nullptr;
    // Views are made at once so the caller gets one without waiting; the posted pass then finds
    // nothing left to do.
    if (!e->view) realizeAnnotationViews();
    // The lookup is repeated because making views can add or remove entries.
    e = find(a.get());
    return e ? e->view : nullptr;
}

std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(const std::string& identifier) {
    // The first pooled view with a matching identifier is taken out and returned; with none, the
    // result is null.
    for (auto it = reusePool_.begin(); it != reusePool_.end(); ++it) {
        if ((*it)->reuseIdentifier() == identifier) {
            auto view = *it;
            reusePool_.erase(it);
            return view;
        }
    }
    return nullptr;
}

void MapView::selectAnnotation(const std::shared_ptr<Annotation>& a, bool animated) {
    (void)animated;
    auto view = viewForAnnotation(a);
    // A view is made if needed; an already selected view produces no delegate call.
    if (!view || view->selected_) return;
    // One selection at a time.
    for (auto& e : entries_)
        if (e.view && e.view->selected_ && e.view != view) deselectAnnotation(e.annotation, false);
    view->selected_ = true;
    touch();
    if (auto d = delegate()) d->didSelectAnnotationView(*this, *view);
}

void MapView::deselectAnnotation(const std::shared_ptr<Annotation>& a, bool animated) {
    (void)animated;
    Entry* e = a ? find(a.get()) : nullptr;
    // Unknown, view-less or unselected annotations produce no delegate call.
    if (!e || !e->view || !e->view->selected_) return;
    auto view = e->view;
    view->selected_ = false;
    touch();
    if (auto d = delegate()) d->didDeselectAnnotationView(*this, *view);
}

std::vector<std::shared_ptr<Annotation>> MapView::selectedAnnotations() const {
    std::vector<std::shared_ptr<Annotation>> out;
    for (const auto& e : entries_)
        if (e.view && e.view->selected_) out.push_back(e.annotation);
    return out;
}

void MapView::setDragState(AnnotationView& view, AnnotationDragState state) {
    AnnotationDragState old = view.dragState_;
    view.dragState_ = state;
    // The delegate receives both the new state and the one it replaces.
    if (auto d = delegate()) d->annotationViewDidChangeDragState(*this, view, state, old);
}

bool MapView::dragAnnotation(const std::shared_ptr<Annotation>& a, Coordinate to) {
    auto view = viewForAnnotation(a);
    // No view, a view that is not draggable, or a disabled view refuses the drag and returns
    // false.
    if (!view || !view->isDraggable() || !view->isEnabled()) return false;
    // All four states run at once: Starting, Dragging, Ending and back to None, each reported with
    // the one before it, with the coordinate changed between Dragging and Ending.
    setDragState(*view, AnnotationDragState::Starting);
    setDragState(*view, AnnotationDragState::Dragging);
    a->setCoordinate(to);
    if (Entry* e = find(a.get())) placeView(*e);
    touch();
    setDragState(*view, AnnotationDragState::Ending);
    setDragState(*view, AnnotationDragState::None);
    return true;
}

}  // namespace svc
