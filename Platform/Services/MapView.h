#pragma once
// A map: a view that shows a region (centre and span), the user's own position when asked to,
// and annotations (pins) with a title and subtitle that can be selected and dragged.
//
// No tiles are drawn; the map keeps the model and places the annotation views (its subviews) at
// the points their coordinates fall on in the shown region. Annotation views are made the first
// time the map needs them (on the next turn of the run loop after an annotation is added, or
// when asked for one): the delegate may supply a view, else the map makes a pin. Views of
// removed annotations go to a reuse pool that dequeueReusableAnnotationView() draws from.
//
// dragAnnotation() is how a test (or the window) drags a pin: the view passes through the
// drag states Starting, Dragging, Ending and None, reporting each to the delegate, and the
// annotation takes the new coordinate. A finger on a draggable, enabled view does the same where
// it lifts.
//
// Drawn as a stand-in: a plain ground with a grid that moves with the region, pins, the user's
// position as a dot, and the callout (title and subtitle) of a selected view that shows one.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Gfx/Renderer.h"
#include "Platform/Services/Location.h"
#include "Platform/UI/View.h"

namespace svc {

struct CoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const CoordinateSpan&) const = default;
};

struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;
    bool operator==(const CoordinateRegion&) const = default;
};

class Annotation {
public:
    explicit Annotation(Coordinate coordinate = {}, std::string title = {}, std::string subtitle = {})
        : coordinate_(coordinate), title_(std::move(title)), subtitle_(std::move(subtitle)) {}
    virtual ~Annotation() = default;

    Coordinate coordinate() const { return coordinate_; }
    virtual void setCoordinate(Coordinate c) { coordinate_ = c; }
    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::string& subtitle() const { return subtitle_; }
    void setSubtitle(std::string s) { subtitle_ = std::move(s); }
    // Whether the map's own pin for this annotation can be dragged.
    bool isDraggable() const { return draggable_; }
    void setDraggable(bool on) { draggable_ = on; }
    virtual bool isUserLocation() const { return false; }

private:
    Coordinate coordinate_;
    std::string title_;
    std::string subtitle_;
    bool draggable_ = false;
};

// The annotation standing for the user's own position.
class UserLocationAnnotation : public Annotation {
public:
    UserLocationAnnotation() : Annotation({}, "Current Location") {}
    bool isUserLocation() const override { return true; }
    const std::optional<Location>& location() const { return location_; }
    void setLocation(const Location& l) { location_ = l; setCoordinate(l.coordinate); }

private:
    std::optional<Location> location_;
};

enum class AnnotationDragState { None, Starting, Dragging, Canceling, Ending };

class MapView;

class AnnotationView : public ui::View, public gfx::Drawing {
public:
    AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "AnnotationView"; }
    std::string text() const override;
    void describeState(std::map<std::string, std::string>& out) const override;
    // The user's position as a dot, and the callout when shown.
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;
    void touchesBegan(const std::vector<ui::Touch>& touches) override;
    void touchesMoved(const std::vector<ui::Touch>& touches) override;
    void touchesEnded(const std::vector<ui::Touch>& touches) override;
    void touchesCancelled(const std::vector<ui::Touch>& touches) override;

    const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
    void setAnnotation(std::shared_ptr<Annotation> a) { annotation_ = std::move(a); }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    bool isDraggable() const { return draggable_; }
    void setDraggable(bool on) { draggable_ = on; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool on) { canShowCallout_ = on; }
    bool isSelected() const { return selected_; }
    AnnotationDragState dragState() const { return dragState_; }
    // The map this view belongs to (weak); set by the map when it shows the view, or by its maker.
    std::shared_ptr<MapView> mapView() const { return mapView_.lock(); }
    void setMapView(const std::shared_ptr<MapView>& map) { mapView_ = map; }

protected:
    void drawCallout(cairo_t* cr, const ui::Rect& bounds) const;

private:
    friend class MapView;
    bool canBeDragged() const;
    std::shared_ptr<Annotation> annotation_;
    std::string reuseIdentifier_;
    bool draggable_ = false;
    bool enabled_ = true;
    bool canShowCallout_ = false;
    bool selected_ = false;
    AnnotationDragState dragState_ = AnnotationDragState::None;
    std::weak_ptr<MapView> mapView_;
    // A finger's drag: where it went down (window) and where the view's centre was then.
    std::optional<ui::Point> dragStart_;
    ui::Point dragCentre_;
};

enum class PinColor { Red, Green, Purple };

class PinAnnotationView : public AnnotationView {
public:
    using AnnotationView::AnnotationView;
    std::string className() const override { return "PinAnnotationView"; }
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;
    PinColor pinColor() const { return pinColor_; }
    void setPinColor(PinColor c) { pinColor_ = c; }
    bool animatesDrop() const { return animatesDrop_; }
    void setAnimatesDrop(bool on) { animatesDrop_ = on; }

private:
    PinColor pinColor_ = PinColor::Red;
    bool animatesDrop_ = false;
};

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // A view for `annotation`, or null for the map's own (a pin; the user's position has its own).
    virtual std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map, const std::shared_ptr<Annotation>& annotation) {
        (void)map; (void)annotation;
        return nullptr;
    }
    virtual void didAddAnnotationViews(MapView& map, const std::vector<std::shared_ptr<AnnotationView>>& views) {
        (void)map; (void)views;
    }
    virtual void didSelectAnnotationView(MapView& map, AnnotationView& view) { (void)map; (void)view; }
    virtual void didDeselectAnnotationView(MapView& map, AnnotationView& view) { (void)map; (void)view; }
    virtual void annotationViewDidChangeDragState(MapView& map, AnnotationView& view, AnnotationDragState newState,
                                                  AnnotationDragState oldState) {
        (void)map; (void)view; (void)newState; (void)oldState;
    }
    virtual void regionWillChange(MapView& map, bool animated) { (void)map; (void)animated; }
    virtual void regionDidChange(MapView& map, bool animated) { (void)map; (void)animated; }
    virtual void didUpdateUserLocation(MapView& map, const UserLocationAnnotation& userLocation) {
        (void)map; (void)userLocation;
    }
    virtual void didFailToLocateUser(MapView& map, const Error& error) { (void)map; (void)error; }
};

enum class MapType { Standard, Satellite, Hybrid };

class MapView : public ui::View, public gfx::Drawing {
public:
    explicit MapView(ui::Rect frame = {});
    ~MapView() override;
    static std::shared_ptr<MapView> create(ui::Rect frame = {}) { return std::make_shared<MapView>(frame); }

    std::string className() const override { return "MapView"; }
    void describeState(std::map<std::string, std::string>& out) const override;
    void draw(cairo_t* cr, const ui::Rect& bounds) const override;
    void layoutSubviews() override;

    void setDelegate(std::weak_ptr<MapViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }

    // ---- region ----
    const CoordinateRegion& region() const { return region_; }
    // Shows `region` (latitude kept within ±90, spans not negative). The delegate hears
    // regionWillChange now and regionDidChange on the run loop.
    void setRegion(const CoordinateRegion& region, bool animated);
    Coordinate centerCoordinate() const { return region_.center; }
    void setCenterCoordinate(Coordinate c, bool animated);
    // Where `c` falls in this view's bounds for the shown region.
    ui::Point convertCoordinateToPoint(Coordinate c) const;
    Coordinate convertPointToCoordinate(ui::Point p) const;

    MapType mapType() const { return mapType_; }
    void setMapType(MapType t) { mapType_ = t; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool on) { zoomEnabled_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on) { scrollEnabled_ = on; }

    // ---- the user's position ----
    bool showsUserLocation() const { return showsUserLocation_; }
    // Starts (or stops) following the location source; fixes move the user-location annotation,
    // which is among annotations() once a fix has come.
    void setShowsUserLocation(bool on);
    const std::shared_ptr<UserLocationAnnotation>& userLocation() const { return userLocation_; }
    bool isUserLocationVisible() const;

    // ---- annotations ----
    void addAnnotation(const std::shared_ptr<Annotation>& a);
    void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& list);
    void removeAnnotation(const std::shared_ptr<Annotation>& a);
    void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& list);
    const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
    // The view shown for `a` (made now if it is due), or null when `a` is not on this map.
    std::shared_ptr<AnnotationView> viewForAnnotation(const std::shared_ptr<Annotation>& a);
    std::shared_ptr<AnnotationView> dequeueReusableAnnotationView(const std::string& identifier);

    void selectAnnotation(const std::shared_ptr<Annotation>& a, bool animated);
    void deselectAnnotation(const std::shared_ptr<Annotation>& a, bool animated);
    std::vector<std::shared_ptr<Annotation>> selectedAnnotations() const;

    // Drags the view of `a` to `to` as the user would. False (nothing happens) when `a` has no
    // view on this map or its view is not draggable or not enabled.
    bool dragAnnotation(const std::shared_ptr<Annotation>& a, Coordinate to);
    // Makes every view that is due now.
    void realizeAnnotationViews();

private:
    struct Entry {
        std::shared_ptr<Annotation> annotation;
        std::shared_ptr<AnnotationView> view;
    };
    class LocationBridge;
    Entry* find(const Annotation* a);
    void scheduleRealize();
    void placeView(const Entry& e);
    void userLocationChanged(const Location& l);
    void userLocationFailed(const Error& e);
    void setDragState(AnnotationView& view, AnnotationDragState state);

    std::weak_ptr<MapViewDelegate> delegate_;
    CoordinateRegion region_{{0, 0}, {180, 360}};
    MapType mapType_ = MapType::Standard;
    bool zoomEnabled_ = true;
    bool scrollEnabled_ = true;
    bool showsUserLocation_ = false;
    std::shared_ptr<UserLocationAnnotation> userLocation_ = std::make_shared<UserLocationAnnotation>();
    std::shared_ptr<LocationManager> locationManager_;
    std::shared_ptr<LocationBridge> bridge_;
    std::vector<std::shared_ptr<Annotation>> annotations_;
    std::vector<Entry> entries_;
    std::vector<std::shared_ptr<AnnotationView>> reusePool_;
    bool realizeScheduled_ = false;
};

}  // namespace svc
