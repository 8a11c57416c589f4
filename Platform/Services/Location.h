#pragma once
// Coordinates, location fixes and the location manager.
//
// There is no positioning hardware here: fixes come from a scripted source shared by every
// manager. By default the source has no fix, and a manager that starts updating is told
// "location unknown". A test sets a current fix (delivered to managers when they start) and can
// deliver new fixes or errors to every manager that is updating. All delegate calls arrive on
// the main run loop.
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Services/Error.h"

namespace svc {

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

// Valid when latitude is within ±90 and longitude within ±180.
bool isValidCoordinate(Coordinate c);

struct Location {
    Coordinate coordinate;
    double altitude = 0;
    double horizontalAccuracy = 0;  // metres; negative: invalid
    double verticalAccuracy = -1;
    double timestamp = 0;           // run-loop clock seconds
    bool operator==(const Location&) const = default;
};

inline constexpr const char* kLocationErrorDomain = "LocationErrorDomain";
enum LocationErrorCode {
    LocationErrorUnknown = 0,        // no fix can be had now
    LocationErrorDenied = 1,
    LocationErrorNetwork = 2,
    LocationErrorGeocodeFoundNoResult = 8,
    LocationErrorGeocodeCanceled = 10,
};

// Accuracy requests, in metres as the platform expresses them.
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyNearestTenMeters = 10;
inline constexpr double kLocationAccuracyHundredMeters = 100;
inline constexpr double kLocationAccuracyKilometer = 1000;

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // `oldLocation` is the previous fix this manager reported, if any.
    virtual void didUpdateToLocation(LocationManager& manager, const Location& newLocation,
                                     const std::optional<Location>& oldLocation) {
        (void)manager; (void)newLocation; (void)oldLocation;
    }
    virtual void didFailWithError(LocationManager& manager, const Error& error) { (void)manager; (void)error; }
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    void setDelegate(std::weak_ptr<LocationManagerDelegate> d) { delegate_ = std::move(d); }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }

    // Starts updates: the current fix (or the "location unknown" error) is delivered on the run
    // loop, and later fixes as the source delivers them.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }
    // The last fix this manager reported.
    const std::optional<Location>& location() const { return last_; }

    // ---- the scripted source (process-wide) ----
    // The fix a manager gets when it starts; nothing = none available.
    static void setCurrentLocation(std::optional<Location> location);
    static const std::optional<Location>& currentLocation();
    // Makes `location` the current fix and delivers it to every updating manager.
    static void deliverLocation(const Location& location);
    // Delivers `error` to every updating manager.
    static void deliverError(const Error& error);
    // Number of managers updating now.
    static std::size_t activeCount();
    static void resetSource();

private:
    LocationManager() = default;
    void report(const Location& location);
    void fail(const Error& error);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = kLocationAccuracyBest;
    double distanceFilter_ = -1;
    bool updating_ = false;
    std::optional<Location> last_;
};

// The error a manager reports when no fix is available.
Error locationUnknownError();

}  // namespace svc
