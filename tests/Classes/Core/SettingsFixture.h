#pragma once
// A fresh installation for each test: the client over an empty bundle of its own (the test writes
// the constants it needs) and its own data root (settings store, Documents), and a fixed "today".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Date.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/UI/Image.h"
#include "testing/BuildPaths.h"
#include "testing/ClientApp.h"

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty bundle: each test writes the constants it needs.
        client_ = std::make_unique<testing::ClientApp>(testing::ClientApp::Options{.constants = {}, .info = {}});
        bundle_ = client_->bundle().string();
        dataRoot_ = client_->dataRoot().string();
        setToday(2024, 2, 29);
    }

    void TearDown() override { client_.reset(); }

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
        testing::ClientApp::relaunchSettings(reopenStore);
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

    std::unique_ptr<testing::ClientApp> client_;
    std::string bundle_;
    std::string dataRoot_;  // the installation's data (settings store, Documents)
};
