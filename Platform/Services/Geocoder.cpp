/*
 * Answers reverse-geocoding requests from a process-wide script table. script() and
 * scriptFailure() register answers per coordinate, and reverseGeocodeCoordinate() looks the
 * coordinate up, records it in requests(), and delivers the match after the scripted latency
 * through a main-run-loop timer. Each Geocoder holds at most one pending request; a second is
 * refused, and cancelGeocode() or destruction stops the timer. useStandInPlace() and
 * useStandInPlaceFrom() take a place as JSON, set it as the current location and script its
 * address lines.
 */
#include "Platform/Services/Geocoder.h"

#include <cmath>
#include <memory>

namespace svc {
namespace {

// A place's description is a few lines; a longer answer is not one.
constexpr std::size_t kMaxPlaceBytes = 4096;

// A scripted answer for one coordinate: its placemarks, or an error.
struct Entry {
    Coordinate coordinate;
    std::vector<base::Value> placemarks;
    std::optional<Error> error;
};

// Shared by every Geocoder: the scripted entries, every coordinate asked for in order, and the
// delay before answers.
struct Script {
    std::vector<Entry> entries;
    std::vector<Coordinate> requests;
    double latency = 0;
};

Script& table() {
    static Script s;
    return s;
}

// Coordinates within a millionth of a degree on both axes count as the same place, both for lookup
// and for replacing a scripted entry.
bool near(Coordinate a, Coordinate b) {
    return std::fabs(a.latitude - b.latitude) < 1e-6 && std::fabs(a.longitude - b.longitude) < 1e-6;
}

Error geocodeError(int code, const char* text) { return Error{kLocationErrorDomain, code, text}; }

}  // namespace

struct Geocoder::Pending {
    Completion done;
    std::shared_ptr<base::Timer> timer;
};

std::shared_ptr<Geocoder> Geocoder::create() { return std::shared_ptr<Geocoder>(new Geocoder()); }

Geocoder::~Geocoder() {
    if (pending_ && pending_->timer) pending_->timer->invalidate();
}

void Geocoder::reverseGeocodeLocation(const Location& location, Completion done) {
    reverseGeocodeCoordinate(location.coordinate, std::move(done));
}

// A request made while one is pending is answered later with a network error and is not recorded
// in requests(). Otherwise the coordinate is recorded and the first matching entry is used; with
// no match the answer is no placemarks and a no-result error.
void Geocoder::reverseGeocodeCoordinate(Coordinate coordinate, Completion done) {
    if (pending_) {
        if (done)
            base::RunLoop::main().post([done = std::move(done)] {
                done({}, geocodeError(LocationErrorNetwork, "A geocoding request is already running."));
            });
        return;
    }
    table().requests.push_back(coordinate);
    std::vector<base::Value> placemarks;
    std::optional<Error> error = geocodeError(LocationErrorGeocodeFoundNoResult, "No address was found.");
    for (const auto& e : table().entries) {
        if (near(e.coordinate, coordinate)) {
            placemarks = e.placemarks;
            error = e.error;
            break;
        }
    }
    // The timer captures only a weak pointer, so a Geocoder destroyed before it fires is not
    // touched.
    pending_ = std::make_shared<Pending>();
    pending_->done = std::move(done);
    std::weak_ptr<Geocoder> weak = weak_from_this();
    pending_->timer = base::RunLoop::main().callLater(table().latency, [weak, placemarks, error] {
        if (auto self = weak.lock()) self->finish(placemarks, error);
    });
}

// pending_ is cleared before the completion runs, so the completion may start a new request on the
// same Geocoder.
void Geocoder::finish(std::vector<base::Value> placemarks, std::optional<Error> error) {
    auto pending = std::move(pending_);
    pending_.reset();
    if (pending && pending->done) pending->done(placemarks, error);
}

// Does nothing when idle. Otherwise it stops the timer and posts a cancelled error, so the
// completion runs with that error instead of the scripted answer.
void Geocoder::cancelGeocode() {
    if (!pending_) return;
    auto pending = std::move(pending_);
    pending_.reset();
    if (pending->timer) pending->timer->invalidate();
    if (pending->done)
        base::RunLoop::main().post([done = std::move(pending->done)] {
            done({}, geocodeError(LocationErrorGeocodeCanceled, "The geocoding request was cancelled."));
        });
}

// An array becomes one placemark per element, and any other value a single placemark. An earlier
// entry near the same coordinate, success or failure, is replaced.
void Geocoder::script(Coordinate coordinate, base::Value placemarks) {
    Entry e{coordinate, {}, std::nullopt};
    if (placemarks.is_array()) {
        for (auto& p : placemarks) e.placemarks.push_back(p);
    } else {
        e.placemarks.push_back(std::move(placemarks));
    }
    std::erase_if(table().entries, [&](const Entry& old) { return near(old.coordinate, coordinate); });
    table().entries.push_back(std::move(e));
}

void Geocoder::scriptFailure(Coordinate coordinate, Error error) {
    std::erase_if(table().entries, [&](const Entry& old) { return near(old.coordinate, coordinate); });
    table().entries.push_back({coordinate, {}, std::move(error)});
}

// Needs numeric latitude and longitude forming a valid coordinate, or it returns false and changes
// nothing. The fix gets an accuracy of 10, and an "address" array, when present, is scripted as
// that place's FormattedAddressLines.
bool Geocoder::useStandInPlace(const base::Value& place) {
    const base::Value* latitude = base::member(place, "latitude");
    const base::Value* longitude = base::member(place, "longitude");
    if (!latitude || !longitude || !latitude->is_number() || !longitude->is_number()) return false;
    const Coordinate at{latitude->get<double>(), longitude->get<double>()};
    if (!isValidCoordinate(at)) return false;
    Location fix;
    fix.coordinate = at;
    fix.horizontalAccuracy = 10;
    LocationManager::setCurrentLocation(fix);
    if (const base::Value* lines = base::arrayAt(place, "address"))
        script(at, base::Value{{"FormattedAddressLines", *lines}});
    return true;
}

// The place is applied only when the status is 200. Chunks are appended only while the body is
// below kMaxPlaceBytes, so the body can pass the cap by at most one chunk.
std::unique_ptr<net::Connection> Geocoder::useStandInPlaceFrom(const std::string& url) {
    net::Request request;
    request.url = url;
    request.timeout = 5;
    request.handleCookies = false;
    auto body = std::make_shared<std::string>();
    auto status = std::make_shared<int>(0);
    net::ConnectionHandlers handlers;
    handlers.didReceiveResponse = [status](const net::Response& response) { *status = response.status; };
    handlers.didReceiveData = [body](std::string_view chunk) {
        if (body->size() < kMaxPlaceBytes) body->append(chunk);
    };
    handlers.didFinishLoading = [body, status] {
        if (*status == 200) useStandInPlace(base::parseJson(*body));
    };
    return net::Connection::start(std::move(request), std::move(handlers));
}

// Negative delays are clamped to 0.
void Geocoder::setLatency(double seconds) { table().latency = seconds < 0 ? 0 : seconds; }

const std::vector<Coordinate>& Geocoder::requests() { return table().requests; }

// Clears the entries, the recorded requests and the latency together.
void Geocoder::resetScript() { table() = Script{}; }

// Joins the string lines of FormattedAddressLines with `separator`, skipping non-strings. ["1 Main
// St", 5, "Springfield"] with ", " gives "1 Main St, Springfield"; without the array the result is
// empty.
std::string Geocoder::formattedAddress(const base::Value& placemark, const std::string& separator) {
    std::string out;
    const base::Value* lines = base::arrayAt(placemark, "FormattedAddressLines");
    if (!lines) return out;
    bool first = true;
    for (const auto& line : *lines) {
        if (!line.is_string()) continue;
        if (!first) out += separator;
        out += line.get<std::string>();
        first = false;
    }
    return out;
}

}  // namespace svc
