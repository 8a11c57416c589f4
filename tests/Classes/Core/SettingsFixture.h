#pragma once
// A fresh installation for each test: its own data root (settings store, Documents) and its own
// bundle folder, with the constants a test writes, and a fixed "today".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKImageObject.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Date.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/UI/Image.h"
#include "testing/BuildPaths.h"

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = "/tmp/dravik-settings-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        bundle_ = root_ + "/bundle";
        ASSERT_TRUE(base::Files::createDirectory(bundle_, true));
        base::Paths::setDataRoot(root_ + "/data");
        base::UserDefaults::resetStandard();
        base::Bundle::main().setResourcePath(bundle_);
        ui::Image::clearNamedCache();
        DKUserDefaults::resetInstanceForTesting();
        DKUserDefaults::setDefaultServerUrlProvider(nullptr);
        DKImageObject::resetInstanceForTesting();
        setToday(2024, 2, 29);
    }

    void TearDown() override {
        DKUserDefaults::resetInstanceForTesting();
        DKImageObject::resetInstanceForTesting();
        base::UserDefaults::resetStandard();
        base::Clock::resetNow();
        ui::Image::clearNamedCache();
        base::Bundle::main().setResourcePath(std::string(testing::sourceDir()) + "/Resources");
        base::Files::removeItem(root_);
    }

    // Noon of that day in the local time zone.
    static void setToday(int year, int month, int day) {
        base::DateComponents c;
        c.year = year;
        c.month = month;
        c.day = day;
        c.hour = 12;
        base::Clock::setNowForTesting(*base::dateFromComponents(c));
    }

    void writeConstants(const base::Value& constants) {
        ASSERT_TRUE(base::PropertyList::writeXmlFile(constants, bundle_ + "/DravikConstant.plist"));
    }

    // A launch: the settings object is made again, reading the constants and applying the launch
    // rules. With `reopenStore` the settings file is read back from disk as after a restart.
    DKUserDefaults& launch(bool reopenStore = true) {
        DKUserDefaults::resetInstanceForTesting();
        if (reopenStore) base::UserDefaults::resetStandard();
        return DKUserDefaults::instance();
    }

    static base::UserDefaults& store() { return base::UserDefaults::standard(); }

    static std::string fileText(const std::string& path) { return base::Files::readFile(path).value_or(""); }

    // A PNG of `width` pixels square: tests tell images apart by their size.
    static void writePng(const std::string& path, int width) {
        base::Files::createDirectory(base::Files::deletingLastPathComponent(path), true);
        auto image = ui::Image::fromBitmap(gfx::Bitmap(width, width, {10, 20, 30, 255}));
        auto png = image->pngData();
        ASSERT_TRUE(base::Files::writeFileAtomically(path, std::string(png.begin(), png.end())));
    }

    void copyFixture(const std::string& name, const std::string& destination) {
        auto bytes = base::Files::readFile(std::string(testing::sourceDir()) + "/tests/Classes/fixtures/" + name);
        ASSERT_TRUE(bytes.has_value()) << name;
        base::Files::createDirectory(base::Files::deletingLastPathComponent(destination), true);
        ASSERT_TRUE(base::Files::writeFileAtomically(destination, *bytes));
    }

    static std::string platformFolder() { return DKFunction::documentPath(); }

    std::string root_;
    std::string bundle_;
};
