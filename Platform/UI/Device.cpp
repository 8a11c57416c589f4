/*
 * Implements the shared device profile: one function-local static instance whose setters change
 * the model, screen size and orientation. An orientation change posts a notification and then
 * informs the shared keyboard. reset assigns a freshly constructed Device, so nothing is posted.
 */
#include "Platform/UI/Device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Keyboard.h"

namespace ui {

bool isLandscape(DeviceOrientation o) {
    return o == DeviceOrientation::LandscapeLeft || o == DeviceOrientation::LandscapeRight;
}
bool isPortrait(DeviceOrientation o) {
    return o == DeviceOrientation::Portrait || o == DeviceOrientation::PortraitUpsideDown;
}

Device::Device() = default;

Device& Device::current() {
    static Device device;
    return device;
}

// strtod reads the leading number: "7.0.4" stops at the second dot, giving 7.0; text with no
// leading number gives 0.
double Device::systemVersionNumber() const { return std::strtod(systemVersion_.c_str(), nullptr); }

// Overwrites any size set earlier through setPortraitScreenSize.
void Device::setIdiom(UserInterfaceIdiom idiom) {
    idiom_ = idiom;
    if (idiom == UserInterfaceIdiom::Pad) {
        model_ = "iPad";
        portrait_ = Size{768, 1024};
    } else {
        model_ = "iPhone";
        portrait_ = Size{320, 568};
    }
}

Size Device::screenSize() const {
    // A phone in landscape reports 568 x 320.
    if (isLandscape(interfaceOrientation_)) return Size{portrait_.height, portrait_.width};
    return portrait_;
}

void Device::setOrientation(DeviceOrientation o) {
    if (o == orientation_) return;
    orientation_ = o;
    // Face up, face down and unknown change orientation_ only, so the interface orientation and
    // screen size stay as they were.
    if (isLandscape(o) || isPortrait(o)) interfaceOrientation_ = o;
    base::NotificationCenter::defaultCenter().post("UIDeviceOrientationDidChangeNotification", this);
    Keyboard::shared().orientationDidChange();
}

std::string Device::machine() const {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return u.machine;
}

std::uint64_t Device::freeMemoryBytes() const {
    long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure; then 0 is reported.
    if (pages <= 0 || size <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

void Device::reset() { *this = Device(); }

}  // namespace ui
