// The location picker over a small stand-in form: stored values to the pin and its text, one fix
// and the address look-up to the written value and label, the failures, view mode, the tabs and
// rotation. Fixes and addresses come from the platform's scripted services.
#include <gtest/gtest.h>

#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/LocationView.h"
#include "Classes/MainUI/UIController/Form/Fields/DKControl.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/UI/Device.h"
#include "testing/ClientScreenTest.h"
#include "testing/StandInForm.h"
#include "testing/Json.h"

namespace {

using base::Value;
using testing::json;

constexpr svc::Coordinate kTiananmen{39.9093, 116.3974};
const char* const kTiananmenValue = "116.3974000E,39.9093000N";
const char* const kTiananmenAddress = "北京市东城区, 天安门广场";

using testing::StandInForm;

svc::Location at(svc::Coordinate c) { return svc::Location{c, 0, 5}; }

void scriptAddress(svc::Coordinate c, std::vector<std::string> lines) {
    Value list = Value::array();
    for (auto& line : lines) list.push_back(line);
    svc::Geocoder::script(c, Value{{"FormattedAddressLines", list}});
}

class LocationViewTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        scriptAddress(kTiananmen, {"北京市东城区", "天安门广场"});
        form_ = std::make_shared<StandInForm>();
        form_->setData(json(R"({"loc": {"value": ""}, "other": {"value": "x"}})"));
        push(form_);
        control_ = DKControl::initWithFrame_withStyle(ui::Rect{100, 5, 200, 34}, DKControl::kReadOnly);
        control_->setText("旧地址");
    }

    // Opens the picker through the editor registry, as a tap on the row does.
    std::shared_ptr<LocationView> open(const std::string& stored, bool readOnly = false) {
        form_->record().setFieldValue("loc", stored);
        DKFieldEditorContext context;
        context.kind = DKFieldEditorKind::Location;
        context.form = form_;
        context.nav = nav_;
        context.valueField = control_;
        context.item = json(R"({"fld": {"n": "loc", "t": "T"}})");
        context.field = json(R"({"n": "loc", "t": "T"})");
        context.fieldName = "loc";
        context.fieldData = form_->data()["loc"];
        context.datas = form_->data();
        context.readOnly = readOnly;
        before_ = form_->data();
        form_->writes.clear();
        EXPECT_TRUE(DKFieldEditors::open(context));
        robot().advance(1);
        auto screen = std::dynamic_pointer_cast<LocationView>(nav_->topViewController());
        EXPECT_TRUE(screen) << "the picker is not on top";
        return screen;
    }

    bool pickerShown() const { return std::dynamic_pointer_cast<LocationView>(nav_->topViewController()) != nullptr; }

    void expectNothingWritten() {
        EXPECT_TRUE(form_->writes.empty());
        EXPECT_EQ(form_->data(), before_);
        EXPECT_EQ(control_->text(), "旧地址");
    }

    std::shared_ptr<StandInForm> form_;
    std::shared_ptr<DKControl> control_;
    Value before_;
};

TEST_F(LocationViewTest, StoredValuesGiveThePinAndItsText) {
    struct Case {
        const char* stored;
        bool pin;
        svc::Coordinate at;
        const char* shown;    // the pin's subtitle once its look-up is over
        const char* message;  // the box, "" for none
    } cases[] = {
        {kTiananmenValue, true, kTiananmen, kTiananmenAddress, ""},
        // South and west: negative coordinates; no address known, so the coordinates show.
        {"70.5000000W,33.2500000S", true, {-33.25, -70.5}, "-33.250000, -70.500000", LocationView::kNoAddressMessage},
        {"116.39,39.9", true, {39.9, 116.39}, "39.900000, 116.390000", LocationView::kNoAddressMessage},
        // No position: no pin, and the location service is asked.
        {"", false, {}, "", ""},
        {"116.3974000E", false, {}, "", ""},
        // Damaged or impossible: no pin, and the user is told.
        {"abc,def", false, {}, "", LocationView::kUnreadableValueMessage},
        {"116E,", false, {}, "", LocationView::kUnreadableValueMessage},
        {"200.0000000E,39.9000000N", false, {}, "", LocationView::kOutOfRangeValueMessage},
        {"116.39E,95N", false, {}, "", LocationView::kOutOfRangeValueMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto screen = open(c.stored);
        ASSERT_TRUE(screen);
        const std::string message = alertMessage();
        // Without a position the picker looks for the device (which has no fix here).
        EXPECT_EQ(screen->locationManager()->isUpdating(), !c.pin);
        if (c.pin) {
            ASSERT_TRUE(screen->annotation());
            EXPECT_NEAR(screen->annotation()->coordinate().latitude, c.at.latitude, 1e-9);
            EXPECT_NEAR(screen->annotation()->coordinate().longitude, c.at.longitude, 1e-9);
            EXPECT_EQ(screen->annotation()->subtitle(), c.shown);
            EXPECT_EQ(screen->annotation()->title(), LocationView::kEditPinTitle);
            EXPECT_NEAR(screen->mapView()->centerCoordinate().latitude, c.at.latitude, 1e-9);
            EXPECT_NEAR(screen->mapView()->centerCoordinate().longitude, c.at.longitude, 1e-9);
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_FALSE(screen->annotation());
            // A damaged value is told first; the missing fix after it.
            const auto alerts = ui::AlertView::visibleAlerts();
            if (*c.message) {
                ASSERT_GE(alerts.size(), 1u);
                EXPECT_EQ(alerts.front()->message(), c.message);
            }
            EXPECT_EQ(message, LocationView::kNoFixMessage);
        }
        ui::AlertView::removeAll();
        robot().tap(LocationView::kCancelTitle);
        robot().advance(1);
        EXPECT_FALSE(pickerShown());
        expectNothingWritten();
    }
}

TEST_F(LocationViewTest, TheFirstFixAndItsAddressAreWrittenAsValueAndLabel) {
    svc::LocationManager::setCurrentLocation(at(kTiananmen));
    auto screen = open("");
    ASSERT_TRUE(screen && screen->annotation());
    EXPECT_FALSE(screen->locationManager()->isUpdating()) << "one fix is enough";
    EXPECT_EQ(screen->annotation()->subtitle(), kTiananmenAddress);
    EXPECT_EQ(alertMessage(), "");
    // The callout shows the pin's title and the address that "确定" stores.
    auto pinView = screen->mapView()->viewForAnnotation(screen->annotation());
    ASSERT_TRUE(pinView);
    EXPECT_TRUE(pinView->isSelected());
    EXPECT_TRUE(pinView->isDraggable() && pinView->isEnabled());
    EXPECT_EQ(pinView->reuseIdentifier(), LocationView::kPinReuseIdentifier);

    robot().tap(LocationView::kDoneTitle);
    robot().advance(1);
    EXPECT_FALSE(pickerShown());
    EXPECT_EQ(form_->written(), (std::vector<std::string>{"loc", "__loc"}));
    EXPECT_EQ(form_->data()["loc"], json(R"({"value": "116.3974000E,39.9093000N", "lbl": "北京市东城区, 天安门广场"})"));
    EXPECT_EQ(form_->data()["__loc"], json(R"({"value": "北京市东城区, 天安门广场"})"));
    EXPECT_EQ(form_->data()["other"], json(R"({"value": "x"})"));
    EXPECT_EQ(control_->text(), kTiananmenAddress);
    // Leaving the screen ends it and every location update it started (the map's own too).
    std::weak_ptr<LocationView> gone = screen;
    screen.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(svc::LocationManager::activeCount(), 0u);
}

TEST_F(LocationViewTest, ADraggedPinIsLookedUpAgainAndItsPlaceWritten) {
    const svc::Coordinate moved{31.2304, 121.4737};
    scriptAddress(moved, {"上海市黄浦区", "人民广场"});
    auto screen = open(kTiananmenValue);
    ASSERT_TRUE(screen && screen->annotation());
    ASSERT_TRUE(screen->mapView()->dragAnnotation(screen->annotation(), moved));
    EXPECT_EQ(screen->annotation()->subtitle(), "31.230400, 121.473700") << "the old address goes at once";
    robot().advance(0.5);
    EXPECT_EQ(screen->annotation()->subtitle(), "上海市黄浦区, 人民广场");
    robot().tap(LocationView::kDoneTitle);
    robot().advance(1);
    EXPECT_EQ(form_->data()["loc"], json(R"({"value": "121.4737000E,31.2304000N", "lbl": "上海市黄浦区, 人民广场"})"));
    EXPECT_EQ(control_->text(), "上海市黄浦区, 人民广场");
}

TEST_F(LocationViewTest, AFingerDragsThePinWhereItLifts) {
    auto screen = open(kTiananmenValue);
    ASSERT_TRUE(screen && screen->annotation());
    robot().drag(robot().findPath("PinAnnotationView"), 40, -60);
    const svc::Coordinate c = screen->annotation()->coordinate();
    // The map shows 0.005 degrees across its width and its height.
    const ui::Rect map = screen->mapView()->bounds();
    EXPECT_NEAR(c.longitude, kTiananmen.longitude + 40 / map.width() * LocationView::kSpan, 1e-9);
    EXPECT_NEAR(c.latitude, kTiananmen.latitude + 60 / map.height() * LocationView::kSpan, 1e-9);
}

TEST_F(LocationViewTest, CancelAfterMovingThePinLeavesTheField) {
    auto screen = open(kTiananmenValue);
    ASSERT_TRUE(screen && screen->annotation());
    scriptAddress({30, 120}, {"某地"});
    ASSERT_TRUE(screen->mapView()->dragAnnotation(screen->annotation(), {30, 120}));
    robot().advance(0.5);
    robot().tap(LocationView::kCancelTitle);
    robot().advance(1);
    EXPECT_FALSE(pickerShown());
    expectNothingWritten();
}

TEST_F(LocationViewTest, FailuresAreToldAndWriteNothing) {
    // No fix: the user is told once, and "确定" leaves without a value to store.
    {
        auto screen = open("");
        ASSERT_TRUE(screen);
        EXPECT_EQ(alertMessage(), LocationView::kNoFixMessage);
        svc::LocationManager::deliverError(svc::locationUnknownError());
        robot().advance(0.5);
        EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
        ui::AlertView::removeAll();
        robot().tap(LocationView::kDoneTitle);
        robot().advance(1);
        EXPECT_FALSE(pickerShown());
        expectNothingWritten();
    }
    // A fix that is no place on earth counts as none.
    {
        svc::LocationManager::setCurrentLocation(at({95, 200}));
        auto screen = open("");
        EXPECT_FALSE(screen->annotation());
        EXPECT_TRUE(screen->locationManager()->isUpdating());
        EXPECT_EQ(alertMessage(), LocationView::kNoFixMessage);
        ui::AlertView::removeAll();
        robot().tap(LocationView::kCancelTitle);
        robot().advance(1);
    }
    // The address cannot be found: the user is told; the pin shows its coordinates, which is what
    // "确定" then stores as the label.
    {
        svc::Geocoder::scriptFailure(kTiananmen, svc::Error{svc::kLocationErrorDomain, svc::LocationErrorNetwork, "down"});
        auto screen = open(kTiananmenValue);
        ASSERT_TRUE(screen && screen->annotation());
        EXPECT_EQ(alertMessage(), LocationView::kNoAddressMessage);
        EXPECT_EQ(screen->annotation()->subtitle(), "39.909300, 116.397400");
        expectNothingWritten();
        ui::AlertView::removeAll();
        robot().tap(LocationView::kDoneTitle);
        robot().advance(1);
        EXPECT_EQ(form_->data()["loc"], json(R"({"value": "116.3974000E,39.9093000N", "lbl": "39.909300, 116.397400"})"));
        form_->writes.clear();
        control_->setText("旧地址");
    }
    // A pin moved off the map's range is refused: the picker stays and nothing is written.
    {
        auto screen = open("");
        ui::AlertView::removeAll();
        svc::LocationManager::deliverLocation(at({10, 179.999}));
        robot().advance(0.5);
        ASSERT_TRUE(screen->annotation());
        ASSERT_TRUE(screen->mapView()->dragAnnotation(screen->annotation(), {10, 180.5}));
        robot().advance(0.5);
        ui::AlertView::removeAll();
        robot().tap(LocationView::kDoneTitle);
        robot().advance(1);
        EXPECT_EQ(alertMessage(), LocationView::kOutOfRangePinMessage);
        EXPECT_TRUE(pickerShown());
        expectNothingWritten();
    }
}

TEST_F(LocationViewTest, ViewModeOnlyShowsTheStoredPlace) {
    svc::Geocoder::scriptFailure(kTiananmen, svc::Error{svc::kLocationErrorDomain, svc::LocationErrorNetwork, "down"});
    auto screen = open(kTiananmenValue, true);
    ASSERT_TRUE(screen && screen->annotation());
    EXPECT_EQ(screen->annotation()->title(), LocationView::kViewPinTitle);
    EXPECT_FALSE(screen->rightBarButtonItem());
    ASSERT_TRUE(screen->tabBar());
    ASSERT_EQ(screen->tabBar()->items().size(), 2u);
    EXPECT_EQ(screen->tabBar()->items()[0]->title(), LocationView::kRelocateTitle);
    EXPECT_EQ(screen->tabBar()->items()[1]->title(), LocationView::kShowPinTitle);
    EXPECT_FALSE(screen->mapView()->dragAnnotation(screen->annotation(), {30, 120}));
    // Only a user placing a pin hears that its address is unknown.
    EXPECT_EQ(alertMessage(), "");
    robot().tap(LocationView::kCancelTitle);
    robot().advance(1);
    expectNothingWritten();
}

TEST_F(LocationViewTest, TabsRelocateShowThePinAndTakeTheCurrentPlace) {
    const svc::Coordinate here{22.5431, 114.0579};
    svc::LocationManager::setCurrentLocation(at(here));
    scriptAddress(here, {"深圳市福田区"});
    auto screen = open(kTiananmenValue);
    ASSERT_TRUE(screen && screen->annotation());
    auto bar = screen->tabBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->tag(), LocationView::kTabBarTag);
    ASSERT_EQ(bar->items().size(), 3u);
    EXPECT_EQ(bar->items()[2]->title(), LocationView::kUseCurrentTitle);

    // "重新定位": the map goes to the device; the pin stays.
    robot().tap(LocationView::kRelocateTitle);
    robot().advance(0.5);
    EXPECT_NEAR(screen->mapView()->centerCoordinate().latitude, here.latitude, 1e-9);
    EXPECT_NEAR(screen->annotation()->coordinate().latitude, kTiananmen.latitude, 1e-9);
    EXPECT_FALSE(screen->locationManager()->isUpdating());
    // "移到选定位置": back to the pin.
    robot().tap(LocationView::kShowPinTitle);
    robot().advance(0.5);
    EXPECT_NEAR(screen->mapView()->centerCoordinate().latitude, kTiananmen.latitude, 1e-9);
    // "选择当前位置": the pin goes to the device's place.
    robot().tap(LocationView::kUseCurrentTitle);
    robot().advance(0.5);
    ASSERT_TRUE(screen->annotation());
    EXPECT_NEAR(screen->annotation()->coordinate().latitude, here.latitude, 1e-9);
    EXPECT_EQ(screen->mapView()->annotations().size(), 2u) << "the new pin and the device's own dot";
    robot().tap(LocationView::kDoneTitle);
    robot().advance(1);
    EXPECT_EQ(base::textAt(form_->data()["loc"], "value"), "114.0579000E,22.5431000N");
}

TEST_F(LocationViewTest, WithoutAPinTheTabsPlaceNoneAndTheStoredValueStays) {
    // "选择当前位置" takes the pin away; before any fix comes, "移到选定位置" only moves the map
    // and "确定" stores nothing over the good value.
    svc::LocationManager::setCurrentLocation(std::nullopt);
    auto screen = open(kTiananmenValue);
    ASSERT_TRUE(screen && screen->annotation());
    robot().tap(LocationView::kUseCurrentTitle);
    robot().advance(0.5);
    ui::AlertView::removeAll();
    EXPECT_FALSE(screen->annotation());
    robot().tap(LocationView::kShowPinTitle);
    robot().advance(0.5);
    EXPECT_FALSE(screen->annotation()) << "no pin at a place nobody chose";
    for (const auto& annotation : screen->mapView()->annotations())
        EXPECT_TRUE(annotation->isUserLocation()) << "the map shows no pin";
    ui::AlertView::removeAll();
    robot().tap(LocationView::kDoneTitle);
    robot().advance(1);
    EXPECT_FALSE(pickerShown());
    expectNothingWritten();
}

TEST_F(LocationViewTest, TheMapAndTabBarFollowTheScreenWhenItTurns) {
    auto screen = open(kTiananmenValue);
    ASSERT_TRUE(screen);
    auto frames = [&] {
        const double w = screen->width(), h = screen->height();
        EXPECT_EQ(screen->mapView()->frame(), (ui::Rect{0, 0, w, h - 49}));
        EXPECT_EQ(screen->tabBar()->frame(), (ui::Rect{0, h - 49, w, 49}));
    };
    frames();
    robot().rotate(ui::DeviceOrientation::LandscapeLeft);
    robot().advance(1);
    EXPECT_GT(screen->width(), screen->height());
    frames();
}

}  // namespace
