/*
 * Keeps one process-wide scripted location source and lets managers register with it. The source
 * holds an optional current fix and raw pointers to the managers now updating. Start and stop add
 * and remove a manager, and the destructor stops it, so the list never keeps a destroyed manager.
 * Every report or failure is posted to the main run loop and dropped if by then the manager is
 * gone or no longer updating.
 */
#include "Platform/Services/Location.h"

#include <algorithm>

#include "Platform/Base/RunLoop.h"

namespace svc {
namespace {

struct Source {
    std::optional<Location> current;
    std::vector<LocationManager*> updating;
};

Source& source() {
    static Source s;
    return s;
}

}  // namespace

bool isValidCoordinate(Coordinate c) {
    return c.latitude >= -90 && c.latitude <= 90 && c.longitude >= -180 && c.longitude <= 180;
}

Error locationUnknownError() {
    return Error{kLocationErrorDomain, LocationErrorUnknown, "The location is unknown."};
}

std::shared_ptr<LocationManager> LocationManager::create() {
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() { stopUpdatingLocation(); }

void LocationManager::startUpdatingLocation() {
    // Starting twice registers the manager once but still posts a fresh report.
    if (!updating_) {
        updating_ = true;
        source().updating.push_back(this);
    }
    std::weak_ptr<LocationManager> weak = weak_from_this();
    // The fix is captured now, so changing the current fix before the loop runs does not change
    // what this start reports.
    std::optional<Location> fix = source().current;
    base::RunLoop::main().post([weak, fix] {
        auto self = weak.lock();
        if (!self || !self->updating_) return;
        if (fix)
            self->report(*fix);
        else
            self->fail(locationUnknownError());
    });
}

void LocationManager::stopUpdatingLocation() {
    if (!updating_) return;
    updating_ = false;
    auto& list = source().updating;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LocationManager::report(const Location& location) {
    // The previous fix is read before it is overwritten, so the delegate sees both; the first
    // report passes an empty old fix.
    std::optional<Location> old = last_;
    last_ = location;
    if (auto d = delegate_.lock()) d->didUpdateToLocation(*this, location, old);
}

void LocationManager::fail(const Error& error) {
    if (auto d = delegate_.lock()) d->didFailWithError(*this, error);
}

void LocationManager::setCurrentLocation(std::optional<Location> location) { source().current = std::move(location); }

const std::optional<Location>& LocationManager::currentLocation() { return source().current; }

void LocationManager::deliverLocation(const Location& location) {
    // The fix is stored even with no manager updating, so a later start reports it.
    source().current = location;
    for (LocationManager* m : source().updating) {
        std::weak_ptr<LocationManager> weak = m->weak_from_this();
        base::RunLoop::main().post([weak, location] {
            if (auto self = weak.lock(); self && self->updating_) self->report(location);
        });
    }
}

void LocationManager::deliverError(const Error& error) {
    for (LocationManager* m : source().updating) {
        std::weak_ptr<LocationManager> weak = m->weak_from_this();
        base::RunLoop::main().post([weak, error] {
            if (auto self = weak.lock(); self && self->updating_) self->fail(error);
        });
    }
}

std::size_t LocationManager::activeCount() { return source().updating.size(); }

void LocationManager::resetSource() {
    source().current.reset();
    // Clearing each flag makes deliveries already posted for these managers return without
    // reporting.
    for (LocationManager* m : source().updating) m->updating_ = false;
    source().updating.clear();
}

}  // namespace svc
