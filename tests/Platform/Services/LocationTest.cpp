/*
 * Tests location services through process-wide test controls. LocationManager takes a current
 * location, and deliverLocation pushes fixes to every manager that is updating. Geocoder answers
 * reverse look-ups from a scripted table after a set latency on the main run loop. MapView places
 * annotation views through a delegate. Delegate calls are queued, so each test drains or advances
 * the run loop before checking what Fixes, Lookup or PinMaker recorded. useStandInPlace and
 * useStandInPlaceFrom set a place that becomes both the current location and a geocoder answer.
 */
#include <gtest/gtest.h>

#include "Platform/Services/Geocoder.h"
#include "Platform/Services/Location.h"
#include "Platform/Services/MapView.h"
#include "ServicesFixture.h"
#include "testing/FakeServer.h"

using svc::Coordinate;
using svc::Geocoder;
using svc::LocationManager;

namespace {

// Records each fix as its latitude with six decimals, adding the previous fix's latitude when one
// is passed. Each error is recorded by its code.
struct Fixes : svc::LocationManagerDelegate {
    std::vector<std::string> events;
    void didUpdateToLocation(LocationManager&, const svc::Location& l, const std::optional<svc::Location>& old) override {
        events.push_back("fix " + std::to_string(l.coordinate.latitude) + (old ? " after " + std::to_string(old->coordinate.latitude) : ""));
    }
    void didFailWithError(LocationManager&, const svc::Error& e) override { events.push_back("error " + std::to_string(e.code)); }
};

using LocationTest = svctest::ServicesTest;

TEST_F(LocationTest, WithoutAFixTheManagerReportsLocationUnknown) {
    auto m = LocationManager::create();
    auto d = std::make_shared<Fixes>();
    m->setDelegate(d);
    // The failure is queued, not reported inside startUpdatingLocation. With no current location
    // set, the drain delivers one error with code 0.
    m->startUpdatingLocation();
    EXPECT_TRUE(d->events.empty());
    drain();
    EXPECT_EQ(d->events, (std::vector<std::string>{"error 0"}));
}

TEST_F(LocationTest, FixesGoToUpdatingManagersOnly) {
    // Set before the manager starts, so starting gives it this place as its first fix, with no
    // previous one.
    LocationManager::setCurrentLocation(svc::Location{{39.9, 116.4}});
    auto m = LocationManager::create();
    auto d = std::make_shared<Fixes>();
    m->setDelegate(d);
    m->startUpdatingLocation();
    drain();
    LocationManager::deliverLocation(svc::Location{{31.2, 121.5}});
    drain();
    m->stopUpdatingLocation();
    // Sent after stopUpdatingLocation, so this fix never reaches the delegate. The list ends with
    // the 31.2 fix, which names 39.9 as its predecessor.
    LocationManager::deliverLocation(svc::Location{{22.5, 114.1}});
    drain();
    EXPECT_EQ(d->events, (std::vector<std::string>{"fix 39.900000", "fix 31.200000 after 39.900000"}));
    // Stopping the only manager leaves none active.
    EXPECT_EQ(LocationManager::activeCount(), 0u);
}

struct Lookup {
    int calls = 0;
    std::vector<base::Value> placemarks;
    std::optional<svc::Error> error;
    // The completion writes into this Lookup, so a Lookup must outlive the look-up it was given
    // to.
    Geocoder::Completion completion() {
        return [this](const std::vector<base::Value>& p, const std::optional<svc::Error>& e) {
            ++calls;
            placemarks = p;
            error = e;
        };
    }
};

TEST_F(LocationTest, ReverseGeocodingAnswersOnTheRunLoopFromTheTable) {
    Coordinate tiananmen{39.9087, 116.3975};
    // The table maps one coordinate to a placemark. formattedAddress joins FormattedAddressLines
    // with ", " by default, which gives the address expected in the known case.
    Geocoder::script(tiananmen, base::Value{{"FormattedAddressLines", {"中国", "北京市", "东城区"}}, {"Locality", "北京市"}});
    Geocoder::setLatency(0.5);
    auto geocoder = Geocoder::create();

    struct Case {
        const char* name;
        Coordinate at;
        std::string address;
        int errorCode;  // -1: none
    };
    // The known case differs from the scripted coordinate by 1e-10 degrees and must still match.
    // The unknown one must end with GeocodeFoundNoResult.
    const Case cases[] = {
        {"known", {39.9087000001, 116.3975}, "中国, 北京市, 东城区", -1},
        {"unknown", {10, 10}, "", svc::LocationErrorGeocodeFoundNoResult},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lookup lookup;
        geocoder->reverseGeocodeCoordinate(c.at, lookup.completion());
        EXPECT_TRUE(geocoder->isGeocoding());
        // With latency 0.5, advancing 0.4 leaves the answer pending. Another 0.1 reaches exactly
        // 0.5, so the completion runs once and isGeocoding turns false.
        base::RunLoop::main().advance(0.4);
        EXPECT_EQ(lookup.calls, 0);
        base::RunLoop::main().advance(0.1);
        EXPECT_EQ(lookup.calls, 1);
        EXPECT_FALSE(geocoder->isGeocoding());
        EXPECT_EQ(lookup.placemarks.empty() ? "" : Geocoder::formattedAddress(lookup.placemarks[0]), c.address);
        EXPECT_EQ(lookup.error ? lookup.error->code : -1, c.errorCode);
    }
}

// A place given to the stand-in (the window's, where no script gives one): a manager that
// starts gets it as its fix, and a look-up of it answers its address. A description that names
// no place changes nothing.
TEST_F(LocationTest, AStandInPlaceIsTheFixAndItsAddressTheLookUpsAnswer) {
    // Each of these is refused: an empty object, a latitude given as a string, and a latitude of
    // 127.7564, which is beyond 90 degrees.
    const base::Value bad[] = {
        base::Value::object(),
        base::Value{{"latitude", "27.7564"}, {"longitude", 118.0355}},
        base::Value{{"latitude", 127.7564}, {"longitude", 118.0355}},
    };
    for (const auto& place : bad) EXPECT_FALSE(Geocoder::useStandInPlace(place)) << place;
    // The refused descriptions leave no current location behind.
    EXPECT_FALSE(LocationManager::currentLocation());

    ASSERT_TRUE(Geocoder::useStandInPlace(
        base::Value{{"latitude", 27.7564}, {"longitude", 118.0355}, {"address", {"福建省南平市武夷山市", "人民路14号"}}}));
    auto m = LocationManager::create();
    auto d = std::make_shared<Fixes>();
    m->setDelegate(d);
    m->startUpdatingLocation();
    drain();
    EXPECT_EQ(d->events, (std::vector<std::string>{"fix 27.756400"}));
    ASSERT_TRUE(m->location());
    Lookup lookup;
    auto geocoder = Geocoder::create();
    geocoder->reverseGeocodeLocation(*m->location(), lookup.completion());
    base::RunLoop::main().advance(0.1);
    ASSERT_EQ(lookup.placemarks.size(), 1u);
    // With an empty separator the two address lines are joined with nothing between them.
    EXPECT_EQ(Geocoder::formattedAddress(lookup.placemarks[0], ""), "福建省南平市武夷山市人民路14号");
}

// The place may come from a page (the demo server's): what it answers is used, a page that is
// not there changes nothing.
TEST_F(LocationTest, AStandInPlaceComesFromAPageThatDescribesIt) {
    testing::FakeServer server;
    server.route("/place", [](const testing::FakeServer::RecordedRequest&) {
        return testing::FakeServer::Reply::text(R"({"latitude": 27.7564, "longitude": 118.0355, "address": ["人民路14号"]})",
                                                "application/json");
    });
    server.start();
    // A missing page must finish without setting a location. runUntil waits because the fetch goes
    // over the network.
    auto missing = Geocoder::useStandInPlaceFrom(server.baseUrl() + "/nowhere");
    ASSERT_TRUE(runUntil([&] { return missing->isDone(); }));
    EXPECT_FALSE(LocationManager::currentLocation());
    auto found = Geocoder::useStandInPlaceFrom(server.baseUrl() + "/place");
    ASSERT_TRUE(runUntil([&] { return found->isDone(); }));
    ASSERT_TRUE(LocationManager::currentLocation());
    EXPECT_EQ(LocationManager::currentLocation()->coordinate, (Coordinate{27.7564, 118.0355}));
}

TEST_F(LocationTest, ACancelledLookUpEndsWithTheCancelledErrorOnly) {
    Coordinate here{30, 120};
    Geocoder::script(here, base::Value{{"FormattedAddressLines", {"杭州"}}});
    Geocoder::setLatency(1);
    auto geocoder = Geocoder::create();
    Lookup first, second;
    geocoder->reverseGeocodeCoordinate(here, first.completion());
    // The geocoder is busy with the first look-up, so this one is refused at once with
    // LocationErrorNetwork and is not recorded in requests().
    geocoder->reverseGeocodeCoordinate(here, second.completion());  // busy: refused
    geocoder->cancelGeocode();
    EXPECT_EQ(first.calls, 0);
    // Cancelling does not call the first completion right away. After advancing past the latency,
    // it runs once with the cancelled error and no placemarks.
    base::RunLoop::main().advance(2);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.error->code, svc::LocationErrorGeocodeCanceled);
    EXPECT_TRUE(first.placemarks.empty());
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.error->code, svc::LocationErrorNetwork);
    EXPECT_EQ(Geocoder::requests().size(), 1u);
}

// A delegate that gives draggable "Pin" views, reusing them, and records what the map tells it.
struct PinMaker : svc::MapViewDelegate {
    std::vector<std::string> events;
    // Returns nullptr for the user's location so the map uses its own view. Other annotations get
    // a draggable "Pin" view, reused from the map's queue when one is free.
    std::shared_ptr<svc::AnnotationView> viewForAnnotation(svc::MapView& map, const std::shared_ptr<svc::Annotation>& a) override {
        if (a->isUserLocation()) return nullptr;
        auto v = map.dequeueReusableAnnotationView("Pin");
        events.push_back(v ? "reused" : "made");
        if (!v) v = std::make_shared<svc::PinAnnotationView>(a, "Pin");
        v->setDraggable(true);
        return v;
    }
    void annotationViewDidChangeDragState(svc::MapView&, svc::AnnotationView&, svc::AnnotationDragState s,
                                          svc::AnnotationDragState) override {
        events.push_back("drag " + std::to_string(static_cast<int>(s)));
    }
    void didSelectAnnotationView(svc::MapView&, svc::AnnotationView& v) override { events.push_back("select " + v.text()); }
    void regionDidChange(svc::MapView&, bool animated) override { events.push_back(animated ? "region animated" : "region"); }
    void didUpdateUserLocation(svc::MapView&, const svc::UserLocationAnnotation&) override { events.push_back("user"); }
};

TEST_F(LocationTest, APinIsDraggedThroughTheDragStatesToItsNewCoordinate) {
    auto map = svc::MapView::create({0, 0, 320, 480});
    auto d = std::make_shared<PinMaker>();
    map->setDelegate(d);
    // The span is 0.005 degrees over a 320 by 480 frame, so the region's center maps to (160,
    // 240).
    map->setRegion({{39.9, 116.4}, {0.005, 0.005}}, true);
    auto pin = std::make_shared<svc::Annotation>(Coordinate{39.9, 116.4}, "拖移以移动大头针");
    map->addAnnotation(pin);
    EXPECT_TRUE(d->events.empty()) << "the delegate hears of the region and the view later";
    drain();
    EXPECT_EQ(d->events, (std::vector<std::string>{"region animated", "made"}));
    auto view = map->viewForAnnotation(pin);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->center().x, 160);
    EXPECT_EQ(view->center().y, 240);

    d->events.clear();
    // The drag reports four state changes, in the order 1, 2, 4, 0, and moves the pin. Longitude
    // rises by 0.001, so x grows by 0.001 / 0.005 * 320 = 64, from 160 to 224.
    ASSERT_TRUE(map->dragAnnotation(pin, {39.901, 116.401}));
    EXPECT_EQ(d->events, (std::vector<std::string>{"drag 1", "drag 2", "drag 4", "drag 0"}));
    EXPECT_EQ(pin->coordinate(), (Coordinate{39.901, 116.401}));
    EXPECT_NEAR(view->center().x, 160 + 0.001 / 0.005 * 320, 1e-6);

    // A disabled view refuses the drag: the call returns false and the coordinate stays where the
    // last drag left it.
    view->setEnabled(false);
    EXPECT_FALSE(map->dragAnnotation(pin, {0, 0}));
    EXPECT_EQ(pin->coordinate(), (Coordinate{39.901, 116.401}));

    // Removed views are reused for the next annotation.
    map->removeAnnotation(pin);
    auto other = std::make_shared<svc::Annotation>(Coordinate{39.9, 116.4}, "定位地址");
    // The pin's removed view went back to the reuse queue, so the new annotation gets that same
    // view object.
    map->addAnnotation(other);
    map->selectAnnotation(other, false);
    EXPECT_EQ(map->viewForAnnotation(other), view);
    EXPECT_EQ(d->events.back(), "select 定位地址");
    EXPECT_EQ(map->selectedAnnotations().size(), 1u);
}

TEST_F(LocationTest, TheUsersPositionAppearsOnceAFixComes) {
    auto map = svc::MapView::create({0, 0, 320, 480});
    auto d = std::make_shared<PinMaker>();
    map->setDelegate(d);
    // Showing the user's location starts the map's own updates, but nothing is visible until a fix
    // arrives.
    map->setShowsUserLocation(true);
    drain();
    EXPECT_FALSE(map->isUserLocationVisible());
    LocationManager::deliverLocation(svc::Location{{31.2, 121.5}});
    drain();
    EXPECT_TRUE(map->isUserLocationVisible());
    EXPECT_EQ(map->userLocation()->coordinate(), (Coordinate{31.2, 121.5}));
    // PinMaker returns nullptr for the user location, so it records no "made" or "reused" and the
    // only event is "user".
    EXPECT_EQ(d->events, (std::vector<std::string>{"user"})) << "the map's own view stands for the user";
    map->setShowsUserLocation(false);
    // Hiding the user's location removes its annotation and stops the map's updates, leaving no
    // active manager.
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_EQ(LocationManager::activeCount(), 0u);
}

}  // namespace
