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
#include "testing/ClientApp.h"
#include "testing/ClientStartup.h"

namespace basescreens_test {

class BaseScreenTest : public ::testing::Test {
protected:
    void SetUp() override { useConstants(base::Value::object()); }

    void TearDown() override {
        nav_.reset();
        app_.reset();
    }

    void useConstants(const base::Value& constants) {
        nav_.reset();
        app_.reset();
        app_ = std::make_unique<testing::ClientApp>(testing::ClientApp::Options{.constants = constants});
    }

    // A root stack in the window holding `screens`, bottom first, shown.
    std::shared_ptr<DKNavigationController> showStack(std::vector<ui::ViewControllerPtr> screens) {
        nav_ = testing::showStack(*app_, std::move(screens));
        return nav_;
    }

    automation::Robot& robot() { return app_->robot(); }

    std::unique_ptr<testing::ClientApp> app_;
    std::shared_ptr<DKNavigationController> nav_;
};

}  // namespace basescreens_test
