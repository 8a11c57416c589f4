#pragma once
// LocationValue: the text a location field ("T") stores, longitude first:
// "116.3974000E,39.9093000N". Each part is the absolute value with 7 decimals and its hemisphere
// letter; 0 is written as west and south.
//
// Reading is stricter than the letter rule alone: a part ending in E/W/N/S (either case) is read
// with that hemisphere, a part ending in a digit as a signed decimal; an empty part, a number that
// does not parse, a letter of the wrong axis or a coordinate out of range is refused, so a damaged
// value is never shown as some other place.
#include <optional>
#include <string>

#include "Platform/Services/Location.h"

class LocationValue {
public:
    enum class Status {
        Empty,       // no position: the empty text, or fewer than two parts
        Valid,
        Malformed,   // a part that is not a number with a hemisphere
        OutOfRange,  // latitude beyond ±90 or longitude beyond ±180
    };
    struct Reading {
        Status status = Status::Empty;
        svc::Coordinate coordinate;  // set when Valid
    };

    LocationValue() = delete;

    static Reading read(const std::string& value);
    // The stored form of `c` (expected within range).
    static std::string format(svc::Coordinate c);
    // What a pin shows until its address is known: "%lf, %lf" of latitude and longitude.
    static std::string coordinateText(svc::Coordinate c);
};
