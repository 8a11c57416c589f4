// The stored text of a location field: what each stored value reads as, and what each position
// is written as.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Form/Editors/LocationValue.h"

namespace {

using Status = LocationValue::Status;

struct ReadCase {
    const char* value;
    Status status;
    double latitude = 0, longitude = 0;
};

TEST(LocationValue, ReadsEachStoredForm) {
    const ReadCase cases[] = {
        {"116.3974000E,39.9093000N", Status::Valid, 39.9093, 116.3974},
        {"70.5000000W,33.2500000S", Status::Valid, -33.25, -70.5},
        {"0.0000000W,0.0000000S", Status::Valid, 0, 0},
        {"180.0000000E,90.0000000N", Status::Valid, 90, 180},
        // Either case of letter; blanks around a part.
        {"116.39e, 39.9n", Status::Valid, 39.9, 116.39},
        // A part ending in a digit is a signed decimal (not a lost digit and a flipped sign).
        {"116.39,39.9", Status::Valid, 39.9, 116.39},
        {"-116.5,-39.25", Status::Valid, -39.25, -116.5},
        // Parts after the second are not read.
        {"116.3974000E,39.9093000N,extra", Status::Valid, 39.9093, 116.3974},
        // No position.
        {"", Status::Empty},
        {"116.3974000E", Status::Empty},
        // Damaged.
        {",", Status::Malformed},
        {"116E,", Status::Malformed},
        {"E,N", Status::Malformed},
        {"abc,def", Status::Malformed},
        {"116.39N,39.9E", Status::Malformed},  // letters of the wrong axis
        {"-116.39E,39.9N", Status::Malformed}, // a sign and a hemisphere
        {"1e2E,39.9N", Status::Malformed},
        {"infE,39.9N", Status::Malformed},
        {"nan,39.9", Status::Malformed},
        {"0x10E,39.9N", Status::Malformed},
        {"116.3.9E,39.9N", Status::Malformed},
        // Out of range.
        {"180.0000001E,39.9N", Status::OutOfRange},
        {"200.0000000W,39.9N", Status::OutOfRange},
        {"116.39E,90.5000000N", Status::OutOfRange},
        {"116.39,-91", Status::OutOfRange},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.value);
        const LocationValue::Reading r = LocationValue::read(c.value);
        EXPECT_EQ(r.status, c.status);
        if (c.status != Status::Valid) continue;
        EXPECT_NEAR(r.coordinate.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(r.coordinate.longitude, c.longitude, 1e-9);
    }
}

TEST(LocationValue, WritesSevenDecimalsWithHemispheres) {
    struct Case {
        double latitude, longitude;
        const char* stored;
    };
    const Case cases[] = {
        {39.9093, 116.3974, "116.3974000E,39.9093000N"},
        {-33.25, -70.5, "70.5000000W,33.2500000S"},
        // Exactly 0 is west and south (the minus zero too).
        {0, 0, "0.0000000W,0.0000000S"},
        {-0.0, 12.5, "12.5000000E,0.0000000S"},
        {45, -0.0, "0.0000000W,45.0000000N"},
        {0.00000004, 0.00000004, "0.0000000E,0.0000000N"},
        {-90, 180, "180.0000000E,90.0000000S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(LocationValue::format({c.latitude, c.longitude}), c.stored);
        // What is written reads back as the same place, to the 7 decimals kept.
        const LocationValue::Reading back = LocationValue::read(c.stored);
        ASSERT_EQ(back.status, Status::Valid);
        EXPECT_NEAR(back.coordinate.latitude, c.latitude, 1e-7);
        EXPECT_NEAR(back.coordinate.longitude, c.longitude, 1e-7);
    }
    EXPECT_EQ(LocationValue::coordinateText({39.9093, 116.3974}), "39.909300, 116.397400");
}

}  // namespace
