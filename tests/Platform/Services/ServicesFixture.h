#pragma once
// A fresh application around each services test (data root, run loop, notification centre,
// application object), with every service stand-in back to its defaults before and after.
#include <gtest/gtest.h>

#include <functional>

#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Carrier.h"
#include "Platform/Services/Contacts.h"
#include "Platform/Services/Geocoder.h"
#include "Platform/Services/ImagePicker.h"
#include "Platform/Services/Location.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/Services/Sharing.h"
#include "Platform/Services/URLOpener.h"
#include "Platform/Services/Vibration.h"
#include "testing/TestApp.h"

namespace svctest {

struct ServicesTest : ::testing::Test {
    // TestApp puts every service stand-in back to its defaults when it starts and when it ends.
    explicit ServicesTest(bool virtualClock = true) : app(makeOptions(virtualClock)) {}

    // Runs the main loop (real time for I/O) until `done`, the deadline only a backstop.
    static bool runUntil(const std::function<bool()>& done, double seconds = testing::Robot::kWaitBackstop) {
        return base::RunLoop::main().runUntil(done, seconds);
    }
    static void drain() { base::RunLoop::main().drain(); }

    testing::TestApp app;

private:
    static testing::TestApp::Options makeOptions(bool virtualClock) {
        testing::TestApp::Options o;
        o.virtualClock = virtualClock;
        return o;
    }
};

}  // namespace svctest
