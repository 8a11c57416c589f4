#pragma once
// Reverse geocoding: a coordinate becomes placemarks, dictionaries with the platform's address
// keys ("FormattedAddressLines" (array of texts), "Name", "Thoroughfare", "SubLocality",
// "Locality", "AdministrativeArea", "PostalCode", "Country", "CountryCode").
//
// There is no geocoding service here: answers come from a scripted table keyed by coordinate
// (process-wide). A coordinate without an entry fails with "found no result". Answers arrive
// on the main run loop after the scripted latency (default: the next turn of the loop). A
// geocoder runs one look-up at a time; cancelling ends it with a "cancelled" error.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Value.h"
#include "Platform/Net/Http.h"
#include "Platform/Services/Location.h"

namespace svc {

class Geocoder : public std::enable_shared_from_this<Geocoder> {
public:
    using Completion = std::function<void(const std::vector<base::Value>& placemarks, const std::optional<Error>& error)>;

    static std::shared_ptr<Geocoder> create();
    ~Geocoder();
    Geocoder(const Geocoder&) = delete;
    Geocoder& operator=(const Geocoder&) = delete;

    // Starts a look-up. While another is running, the new one fails at once (on the run loop)
    // and the running one goes on.
    void reverseGeocodeLocation(const Location& location, Completion done);
    void reverseGeocodeCoordinate(Coordinate coordinate, Completion done);
    bool isGeocoding() const { return pending_ != nullptr; }
    // Ends the running look-up: its completion gets a "cancelled" error on the run loop.
    void cancelGeocode();

    // ---- the scripted table (process-wide) ----
    // Answers for `coordinate` (matched within 1e-6 degrees): one placemark dictionary or an
    // array of them.
    static void script(Coordinate coordinate, base::Value placemarks);
    static void scriptFailure(Coordinate coordinate, Error error);
    static void setLatency(double seconds);
    // Every coordinate asked for, in order.
    static const std::vector<Coordinate>& requests();
    static void resetScript();

    // "FormattedAddressLines" of a placemark joined with `separator` ("" when absent).
    static std::string formattedAddress(const base::Value& placemark, const std::string& separator = ", ");

    // The place of a run that no script places (a person in the window): {"latitude",
    // "longitude", "address": [lines]} becomes the location service's current fix, and its
    // address what a look-up of it answers. False, and nothing changed, when it names no place
    // on earth.
    static bool useStandInPlace(const base::Value& place);
    // The same with the description a GET of `url` answers, when it answers one; the exchange
    // goes on while the returned connection lives.
    static std::unique_ptr<net::Connection> useStandInPlaceFrom(const std::string& url);

private:
    Geocoder() = default;
    void finish(std::vector<base::Value> placemarks, std::optional<Error> error);

    struct Pending;
    std::shared_ptr<Pending> pending_;
};

}  // namespace svc
