#pragma once
// LocationView: the map screen of a location field ("T"), titled "定位". On an edit form the user
// puts the pin on the current location (one fix from the location service) or drags it, and "确定"
// stores the pin's position (LocationValue) as the field's value and its address as the field's
// label, through the form's DKFieldWriteTarget, so what the row shows, what is saved and what a
// formula reads agree. In view mode (the view form, a read-only field) the screen only shows the
// stored position.
//
// The pin (LocationPin) looks its address up again whenever it moves; until the address is known,
// or when the look-up fails, it shows its coordinates. Damaged stored values, coordinates out of
// range and a failed fix or look-up are told to the user in a box; none of them writes anything.
// Opened through DKFieldEditors (kind Location).
#include <functional>
#include <memory>
#include <string>

#include "Classes/MainUI/DKViewController.h"
#include "Platform/Base/Value.h"
#include "Platform/Services/Geocoder.h"
#include "Platform/Services/Location.h"
#include "Platform/Services/MapView.h"
#include "Platform/UI/TabBarController.h"

struct DKFieldEditorContext;

// The pin of the location screen: a draggable annotation whose subtitle is the reverse-geocoded
// address of its coordinate (the formatted address lines joined by ", "), or the coordinate text
// while no address is known.
class LocationPin : public svc::Annotation, public std::enable_shared_from_this<LocationPin> {
public:
    // Told when a look-up ends without an address (not when a newer one replaced it).
    using FailureHandler = std::function<void()>;

    static std::shared_ptr<LocationPin> create(svc::Coordinate coordinate, std::string title,
                                               FailureHandler onFailure = {});
    LocationPin(svc::Coordinate coordinate, std::string title, FailureHandler onFailure);

    // Moves the pin and looks its new address up.
    void setCoordinate(svc::Coordinate c) override;
    bool isLookingUp() const { return geocoder_->isGeocoding(); }
    bool hasAddress() const { return hasAddress_; }

private:
    void lookUp();

    std::shared_ptr<svc::Geocoder> geocoder_ = svc::Geocoder::create();
    FailureHandler onFailure_;
    unsigned lookup_ = 0;  // the look-up whose answer counts
    bool hasAddress_ = false;
};

class LocationView : public DKViewController,
                     public svc::LocationManagerDelegate,
                     public svc::MapViewDelegate,
                     public ui::TabBarDelegate {
public:
    static constexpr const char* kTitle = "定位";
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-03-04.html";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDoneTitle = "确定";
    static constexpr const char* kRelocateTitle = "重新定位";
    static constexpr const char* kShowPinTitle = "移到选定位置";
    static constexpr const char* kUseCurrentTitle = "选择当前位置";
    static constexpr const char* kViewPinTitle = "定位地址";
    static constexpr const char* kEditPinTitle = "拖移以移动大头针";
    static constexpr const char* kPinReuseIdentifier = "Pin";
    static constexpr int kTabBarTag = 100;
    static constexpr double kTabBarHeight = 49;
    static constexpr double kSpan = 0.005;
    // The boxes of what went wrong.
    static constexpr const char* kUnreadableValueMessage = "该字段保存的位置无法识别，地图上未标出位置。请重新选择位置。";
    static constexpr const char* kOutOfRangeValueMessage =
        "该字段保存的位置经纬度超出范围（经度-180至180，纬度-90至90），地图上未标出位置。请重新选择位置。";
    static constexpr const char* kNoFixMessage = "无法获取当前位置，请确认定位服务已开启后点“重新定位”。";
    static constexpr const char* kNoAddressMessage = "未能查到该位置的地址，将以经纬度作为显示内容。";
    static constexpr const char* kOutOfRangePinMessage = "所选位置的经纬度超出范围，请重新选择位置。";

    LocationView();
    ~LocationView() override;
    static std::shared_ptr<LocationView> create() { return std::make_shared<LocationView>(); }
    // The opener registered for DKFieldEditorKind::Location: sets the screen up from the context
    // and pushes it on the form's navigation stack.
    static bool open(const DKFieldEditorContext& context);

    std::string className() const override { return "LocationView"; }
    int identiferId() const override { return 0; }

    // ---- set-up (before the view loads) ----
    const base::Value& fieldData() const { return fieldData_; }
    void setFieldData(base::Value entry) { fieldData_ = entry.is_object() ? std::move(entry) : base::Value::object(); }
    const std::shared_ptr<ui::View>& valueField() const { return valueField_; }
    void setValueField(std::shared_ptr<ui::View> control) { valueField_ = std::move(control); }
    const base::Value& field() const { return field_; }
    void setField(base::Value field) { field_ = std::move(field); }
    bool isViewMode() const { return isViewMode_; }
    void setIsViewMode(bool on) { isViewMode_ = on; }
    // Where "确定" writes: the field's name in the form data and the form (held weakly).
    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(std::string name) { fieldName_ = std::move(name); }
    void setForm(std::weak_ptr<ui::ViewController> form) { form_ = std::move(form); }

    const std::shared_ptr<svc::LocationManager>& locationManager() const { return locationManager_; }
    const std::shared_ptr<svc::MapView>& mapView() const { return mapView_; }
    const std::shared_ptr<LocationPin>& annotation() const { return annotation_; }
    std::shared_ptr<ui::TabBar> tabBar() const;

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewDidUnload() override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // ---- operations ----
    // Centres the map on `location`; places the pin there when there is none.
    void initMap(const svc::Location& location);
    // "确定": stores the pin's position and address in the field, then leaves.
    void selectAction();
    // "取消": leaves, nothing written.
    void selectCancelAction();

    // ---- delegates ----
    void didSelectItem(ui::TabBar& bar, ui::TabBarItem& item) override;
    void didUpdateToLocation(svc::LocationManager& manager, const svc::Location& newLocation,
                             const std::optional<svc::Location>& oldLocation) override;
    void didFailWithError(svc::LocationManager& manager, const svc::Error& error) override;
    std::shared_ptr<svc::AnnotationView> viewForAnnotation(svc::MapView& map,
                                                           const std::shared_ptr<svc::Annotation>& annotation) override;

private:
    void layoutMapAndTabBar();
    // "移到选定位置" without a pin: the map goes to the device's place, when it is known.
    void centreOnDevice();
    void startUpdating();
    void noFix();
    void showMessage(const std::string& message);
    void pinFailedLookUp();

    base::Value fieldData_ = base::Value::object();
    std::shared_ptr<ui::View> valueField_;
    base::Value field_ = base::Value::object();
    bool isViewMode_ = false;
    std::string fieldName_;
    std::weak_ptr<ui::ViewController> form_;
    std::shared_ptr<svc::LocationManager> locationManager_;
    std::shared_ptr<svc::MapView> mapView_;
    std::shared_ptr<LocationPin> annotation_;
    // A failed fix is told once per start of the updates.
    bool failureShown_ = false;
};
