#pragma once
// A fresh application for the base-screen tests: a bundle of its own (constants written per test),
// the settings store started again, and a root navigation stack in the key window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Window.h"
#include "testing/TestApp.h"

namespace basescreens_test {

inline std::filesystem::path makeBundle(const base::Value& constants) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dravik-basescreens-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a bundle folder");
    std::filesystem::path dir(buf.data());
    base::PropertyList::writeXmlFile(base::Value{{"CFBundleDisplayName", "松溪工坊"}}, (dir / "Info.plist").string());
    base::PropertyList::writeXmlFile(constants, (dir / "DravikConstant.plist").string());
    return dir;
}

class BaseScreenTest : public ::testing::Test {
protected:
    void SetUp() override { useConstants(base::Value::object()); }

    void TearDown() override {
        nav_.reset();
        app_.reset();
        DKUserDefaults::resetInstanceForTesting();
        std::error_code ec;
        if (!bundle_.empty()) std::filesystem::remove_all(bundle_, ec);
    }

    void useConstants(const base::Value& constants) {
        nav_.reset();
        app_.reset();
        std::error_code ec;
        if (!bundle_.empty()) std::filesystem::remove_all(bundle_, ec);
        bundle_ = makeBundle(constants);
        testing::TestApp::Options options;
        options.resources = bundle_.string();
        app_ = std::make_unique<testing::TestApp>(options);
        DKUserDefaults::resetInstanceForTesting();
    }

    // A root stack in the window holding `screens`, bottom first, shown.
    std::shared_ptr<DKNavigationController> showStack(std::vector<ui::ViewControllerPtr> screens) {
        nav_ = DKNavigationController::create();
        nav_->setViewControllers(std::move(screens), false);
        app_->window().setRootViewController(nav_);
        app_->window().makeKeyAndVisible();
        app_->robot().advance(1);
        return nav_;
    }

    automation::Robot& robot() { return app_->robot(); }

    std::filesystem::path bundle_;
    std::unique_ptr<testing::TestApp> app_;
    std::shared_ptr<DKNavigationController> nav_;
};

}  // namespace basescreens_test
