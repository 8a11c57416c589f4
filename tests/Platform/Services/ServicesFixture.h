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

inline void resetServices() {
    svc::ShareService::instance().reset();
    svc::CarrierInfo::instance().reset();
    svc::SystemSound::instance().reset();
    svc::URLOpener::instance().reset();
    svc::LocationManager::resetSource();
    svc::Geocoder::resetScript();
    svc::ImagePicker::resetDevice();
    svc::MailComposer::reset();
    svc::MessageComposer::reset();
    svc::ContactsStore::setSharedPath({});
}

struct ServicesTest : ::testing::Test {
    explicit ServicesTest(bool virtualClock = true) : app(makeOptions(virtualClock)) { resetServices(); }
    ~ServicesTest() override { resetServices(); }

    // Runs the main loop (real time for I/O) until `done`.
    static bool runUntil(const std::function<bool()>& done, double seconds = 5) {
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
