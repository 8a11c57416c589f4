/*
 * Runs the location field's map screen and its pin. LocationView::open builds the screen and
 * pushes it on the form's stack. viewDidLoad lays out the map and a tab bar, then either places
 * the pin on the stored position or starts the location service, whose first valid fix places it.
 * LocationPin looks its address up again each time it is made or moved, keeps only the newest
 * answer, and reports a failed look-up to the screen through its handler. selectAction reads the
 * pin's coordinate and subtitle and hands them to the form's DKFieldWriteTarget before popping the
 * screen.
 */
#include "Classes/MainUI/UIController/Form/Editors/LocationView.h"

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/MainUI/UIController/Form/Editors/LocationValue.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/NavigationController.h"

namespace {

// Registers open for the Location kind when this file's statics are initialized, so DKFieldEditors
// can reach this screen with no direct reference to it.
const DKFieldEditorRegistrar registeredLocation(DKFieldEditorKind::Location, &LocationView::open);

}  // namespace

// ======================================================================== the pin

std::shared_ptr<LocationPin> LocationPin::create(svc::Coordinate coordinate, std::string title,
                                                 FailureHandler onFailure) {
    // The first look-up runs after make_shared and not in the constructor: lookUp takes
    // weak_from_this, which stays empty until a shared_ptr owns the pin, so its callback could
    // never find the pin.
    auto pin = std::make_shared<LocationPin>(coordinate, std::move(title), std::move(onFailure));
    pin->lookUp();
    return pin;
}

LocationPin::LocationPin(svc::Coordinate coordinate, std::string title, FailureHandler onFailure)
    : svc::Annotation(coordinate, std::move(title)), onFailure_(std::move(onFailure)) {}

void LocationPin::setCoordinate(svc::Coordinate c) {
    svc::Annotation::setCoordinate(c);
    lookUp();
}

void LocationPin::lookUp() {
    // Only the newest position's address counts: the one being looked up is dropped.
    geocoder_->cancelGeocode();
    // Each look-up takes a new number, and the callback compares it with lookup_. Example: a drag
    // from A to B makes look-ups 1 and 2; the answer for A arrives while lookup_ is 2 and is
    // dropped.
    const unsigned lookup = ++lookup_;
    hasAddress_ = false;
    // Until an address comes back, the subtitle is the coordinate text, so the callout and a quick
    // "确定" always have text to show and store.
    setSubtitle(LocationValue::coordinateText(coordinate()));
    std::weak_ptr<LocationPin> weak = weak_from_this();
    geocoder_->reverseGeocodeCoordinate(coordinate(), [weak, lookup](const std::vector<base::Value>& placemarks,
                                                                     const std::optional<svc::Error>& error) {
        // The callback holds the pin weakly, so a pin that went with its screen gets no subtitle
        // and raises no failure.
        auto self = weak.lock();
        if (!self || lookup != self->lookup_) return;
        // An error and an empty placemark list both end as an empty address, as does a placemark
        // that formats to empty text. Each of them counts as a failed look-up and leaves the
        // coordinates as the subtitle.
        const std::string address = error || placemarks.empty() ? std::string()
                                                                 : svc::Geocoder::formattedAddress(placemarks.front());
        if (address.empty()) {
            if (self->onFailure_) self->onFailure_();
            return;
        }
        self->setSubtitle(address);
        self->hasAddress_ = true;
    });
}

// ======================================================================== the screen

LocationView::LocationView() { setHidesBottomBarWhenPushed(true); }

// Stops the location service this screen started, so it does not keep updating after the screen is
// gone.
LocationView::~LocationView() {
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

bool LocationView::open(const DKFieldEditorContext& context) {
    return DKFieldEditors::pushFieldScreen(context, create());
}

std::shared_ptr<ui::TabBar> LocationView::tabBar() const {
    auto client = clientView();
    // The bar is found by its tag in the client view. The result is null when there is no client
    // view or when the tagged view is not a tab bar.
    return client ? std::dynamic_pointer_cast<ui::TabBar>(client->viewWithTag(kTabBarTag)) : nullptr;
}

void LocationView::viewDidLoad() {
    DKViewController::viewDidLoad();
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    setTitle(kTitle);
    leftBarButton_withStyle_selector(kCancelTitle, 0, &LocationView::selectCancelAction);
    // View mode gets no "确定", so there only "取消" leaves the screen.
    if (!isViewMode_) rightBarButton_withStyle_selector(kDoneTitle, 2, &LocationView::selectAction);

    auto self = std::static_pointer_cast<LocationView>(shared_from_this());
    mapView_ = svc::MapView::create();
    mapView_->setDelegate(std::static_pointer_cast<svc::MapViewDelegate>(self));
    mapView_->setZoomEnabled(true);
    mapView_->setScrollEnabled(true);
    mapView_->setMultipleTouchEnabled(true);
    mapView_->setUserInteractionEnabled(true);
    mapView_->setShowsUserLocation(true);
    mapView_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin | ui::FlexibleTopMargin |
                                  ui::FlexibleBottomMargin | ui::FlexibleWidth);
    clientView()->addSubview(mapView_);

    auto bar = ui::TabBar::create();
    bar->setTag(kTabBarTag);
    bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    bar->setDelegate(std::static_pointer_cast<ui::TabBarDelegate>(self));
    // didSelectItem switches on tags 1, 2 and 3. Tag 3, "选择当前位置", exists only in edit mode, so the
    // default branch that removes the pin is never reached in view mode.
    std::vector<ui::TabBarItemPtr> items{ui::TabBarItem::create(kRelocateTitle, ui::Image::named("location.png"), 1),
                                         ui::TabBarItem::create(kShowPinTitle, ui::Image::named("pin.png"), 2)};
    if (!isViewMode_) items.push_back(ui::TabBarItem::create(kUseCurrentTitle, ui::Image::named("getlocation.png"), 3));
    bar->setItems(std::move(items));
    clientView()->addSubview(bar);
    layoutMapAndTabBar();
    // The map lies under the title bar, whose buttons stay in front.
    if (auto title = navigationBar()) clientView()->bringSubviewToFront(title.get());

    // Keeps the current centre and sets a span of kSpan each way. initMap reuses that span, so its
    // first centring comes in at this zoom.
    mapView_->setRegion({mapView_->centerCoordinate(), {kSpan, kSpan}}, true);
    locationManager_ = svc::LocationManager::create();
    locationManager_->setDelegate(std::static_pointer_cast<svc::LocationManagerDelegate>(self));

    // A Valid stored position places the pin and returns before startUpdating, so the device's
    // place never replaces it. In the other cases the service starts and the first valid fix
    // places the pin, after a box for a damaged or out-of-range value.
    const LocationValue::Reading stored = LocationValue::read(base::textAt(fieldData_, "value"));
    switch (stored.status) {
        case LocationValue::Status::Valid: initMap(svc::Location{stored.coordinate}); return;
        case LocationValue::Status::Malformed: showMessage(kUnreadableValueMessage); break;
        case LocationValue::Status::OutOfRange: showMessage(kOutOfRangeValueMessage); break;
        case LocationValue::Status::Empty: break;
    }
    startUpdating();
}

void LocationView::viewDidUnload() {
    DKViewController::viewDidUnload();
    mapView_.reset();
}

void LocationView::layoutMapAndTabBar() {
    const double w = width(), h = height();
    // Example: a 320×460 screen gives the map 0,0,320,411 and the tab bar 0,411,320,49.
    if (mapView_) mapView_->setFrame(ui::Rect{0, 0, w, h - kTabBarHeight});
    if (auto bar = tabBar()) bar->setFrame(ui::Rect{0, h - kTabBarHeight, w, kTabBarHeight});
}

void LocationView::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKViewController::didRotateFromInterfaceOrientation(from);
    layoutMapAndTabBar();
}

void LocationView::initMap(const svc::Location& location) {
    if (!mapView_) return;
    // Only the centre changes; the span the user zoomed to is kept.
    mapView_->setRegion({location.coordinate, mapView_->region().span}, true);
    // An existing pin is never moved here. A new fix after "重新定位" recentres the map but leaves the
    // pin where it was.
    if (annotation_) return;
    std::weak_ptr<LocationView> weak = std::static_pointer_cast<LocationView>(shared_from_this());
    // The failure handler holds the screen weakly, so the pin the screen owns does not keep the
    // screen alive.
    annotation_ = LocationPin::create(location.coordinate, isViewMode_ ? kViewPinTitle : kEditPinTitle, [weak] {
        if (auto self = weak.lock()) self->pinFailedLookUp();
    });
    // Only a pin on an edit form is draggable.
    annotation_->setDraggable(!isViewMode_);
    mapView_->addAnnotation(annotation_);
    // The callout shows the pin's title and the address "确定" will store.
    mapView_->selectAnnotation(annotation_, false);
}

void LocationView::centreOnDevice() {
    // Without a pin (taken away and its fix not come yet) no place is chosen: a pin made here
    // would stand at 0°, 0° and "确定" would store it over the field's value.
    if (!mapView_ || !mapView_->userLocation()) return;
    // userLocation may exist before it has a fix; in that case the map stays where it is.
    if (const auto& here = mapView_->userLocation()->location())
        mapView_->setRegion({here->coordinate, mapView_->region().span}, true);
}

void LocationView::startUpdating() {
    // A new run of updates may report a failure again.
    failureShown_ = false;
    if (locationManager_) locationManager_->startUpdatingLocation();
}

void LocationView::showMessage(const std::string& message) { DKErrorManagement::instance().doError_returnMessage("99", message); }

void LocationView::pinFailedLookUp() {
    // Only the user placing a pin can act on it; the view form shows the coordinates as they are.
    if (!isViewMode_) showMessage(kNoAddressMessage);
}

void LocationView::selectAction() {
    // In view mode, or with no pin, nothing is written and the screen just pops.
    if (annotation_ && !isViewMode_) {
        const svc::Coordinate c = annotation_->coordinate();
        // The coordinate is checked again when it is stored. An invalid one is refused with a box,
        // and the screen stays open for another choice.
        if (!svc::isValidCoordinate(c)) {
            showMessage(kOutOfRangePinMessage);
            return;
        }
        // The subtitle is the address when the look-up succeeded. While the look-up is pending, or
        // after it failed, it is still the coordinate text.
        const std::string label = annotation_->subtitle();
        fieldData_["value"] = LocationValue::format(c);
        fieldData_["lbl"] = label;
        // writeField receives the whole entry (value and lbl) and a display entry that holds only
        // the label.
        DKLookupScreen::showText(valueField_, label);
        // The form is held while it takes the write.
        if (auto form = form_.lock())
            if (auto* target = dynamic_cast<DKFieldWriteTarget*>(form.get()))
                target->writeField(DKFieldWrite{fieldName_, fieldData_, base::Value{{"value", label}}, {}});
    }
    // Reached on success and in view mode; only an invalid coordinate returns before this.
    if (auto nav = navigationController()) nav->popViewController(true);
}

void LocationView::selectCancelAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void LocationView::didSelectItem(ui::TabBar&, ui::TabBarItem& item) {
    switch (item.tag()) {
        case 1: startUpdating(); break;
        case 2:
            if (annotation_) initMap(svc::Location{annotation_->coordinate()});
            else centreOnDevice();
            break;
        default:
            // Tag 3: the pin is removed and updates restart, so the next valid fix places a new
            // pin at the device's place through initMap.
            if (annotation_ && mapView_) mapView_->removeAnnotation(annotation_);
            annotation_.reset();
            startUpdating();
            break;
    }
}

void LocationView::didUpdateToLocation(svc::LocationManager& manager, const svc::Location& newLocation,
                                       const std::optional<svc::Location>&) {
    // A fix that is no place on earth counts as none.
    if (!svc::isValidCoordinate(newLocation.coordinate)) return noFix();
    // Updates stop after the first valid fix, so later movement of the device does not recentre
    // the map.
    manager.stopUpdatingLocation();
    initMap(newLocation);
}

void LocationView::didFailWithError(svc::LocationManager&, const svc::Error&) { noFix(); }

void LocationView::noFix() {
    // Updates go on (a later fix still places the pin); the user hears of it once.
    if (failureShown_) return;
    failureShown_ = true;
    showMessage(kNoFixMessage);
}

std::shared_ptr<svc::AnnotationView> LocationView::viewForAnnotation(svc::MapView& map,
                                                                     const std::shared_ptr<svc::Annotation>& annotation) {
    // The device's own location gets no pin view here and is left to the map.
    if (!annotation || annotation->isUserLocation()) return nullptr;
    // A queued pin view with the reuse identifier is pointed at this annotation when there is one;
    // otherwise a new view is made.
    auto view = map.dequeueReusableAnnotationView(kPinReuseIdentifier);
    if (view) view->setAnnotation(annotation);
    else view = std::make_shared<svc::PinAnnotationView>(annotation, kPinReuseIdentifier);
    view->setDraggable(true);
    view->setEnabled(!isViewMode_);
    view->setCanShowCallout(true);
    view->setMapView(std::static_pointer_cast<svc::MapView>(map.shared_from_this()));
    return view;
}
