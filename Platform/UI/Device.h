#pragma once
// The device the client runs on: system version, model, screen size in points and scale,
// orientation. Defaults: version "7.0", a 320 x 568 phone at scale 2, portrait. Tests and the
// shell set other profiles (a tablet is 768 x 1024). Rotation swaps the screen's width and
// height and posts "UIDeviceOrientationDidChangeNotification".
#include <cstdint>
#include <string>

#include "Platform/Geometry/Geometry.h"

namespace ui {

enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

bool isLandscape(DeviceOrientation o);
bool isPortrait(DeviceOrientation o);

class Device {
public:
    static Device& current();

    const std::string& systemName() const { return systemName_; }
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(const std::string& v) { systemVersion_ = v; }
    // The leading number of the version text ("7.0.4" -> 7.0).
    double systemVersionNumber() const;
    const std::string& model() const { return model_; }  // "iPhone" or "iPad"
    const std::string& name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    UserInterfaceIdiom idiom() const { return idiom_; }
    // Switches the profile: phone 320 x 568 or tablet 768 x 1024 (portrait), model text to match.
    void setIdiom(UserInterfaceIdiom idiom);

    // ---- screen ----
    // Screen size in points for the orientation now (width > height in landscape).
    Size screenSize() const;
    Rect screenBounds() const { return Rect{Point{}, screenSize()}; }
    // The portrait size in points.
    Size portraitScreenSize() const { return portrait_; }
    void setPortraitScreenSize(Size s) { portrait_ = s; }
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }

    // ---- orientation ----
    DeviceOrientation orientation() const { return orientation_; }
    // Sets the orientation and, when it changed, posts "UIDeviceOrientationDidChangeNotification".
    void setOrientation(DeviceOrientation o);
    // The orientation the interface uses (face up/down and unknown keep the previous one); the
    // screen's size and the keyboard follow it.
    DeviceOrientation interfaceOrientation() const { return interfaceOrientation_; }
    // Set by the window as it turns, or stays where it is when its screens refuse a turn: the
    // screen never takes the device's side against the window.
    void setInterfaceOrientation(DeviceOrientation o) { interfaceOrientation_ = o; }

    // ---- host facts ----
    std::string machine() const;           // uname machine, e.g. "x86_64"
    std::uint64_t freeMemoryBytes() const;  // available pages x page size

    // Back to the defaults, without notifications (test isolation).
    void reset();

private:
    Device();
    std::string systemName_ = "iPhone OS";
    std::string systemVersion_ = "7.0";
    std::string model_ = "iPhone";
    std::string name_ = "Dravik";
    UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
    Size portrait_{320, 568};
    double scale_ = 2;
    DeviceOrientation orientation_ = DeviceOrientation::Portrait;
    DeviceOrientation interfaceOrientation_ = DeviceOrientation::Portrait;
};

}  // namespace ui
