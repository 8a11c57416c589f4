#pragma once
// A fresh application for start-up tests: its own data root and bundle (constants and info
// written per test), the client's singletons started again, and a delegate whose screens are
// stand-ins named after the classes asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Services/Sharing.h"
#include "Platform/Services/Vibration.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"

namespace startup_test {

class NamedScreen : public ui::ViewController {
public:
    explicit NamedScreen(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }

private:
    std::string name_;
};

class TestDelegate : public DravikAppDelegate {
public:
    std::vector<std::string> steps;
    int saves = 0;
    std::function<void(const std::string&)> onMakeScreen;

protected:
    void startVersionCheck() override { steps.push_back("versionCheck"); }
    std::shared_ptr<ui::ViewController> makeScreen(const std::string& className) override {
        steps.push_back("screen:" + className);
        if (onMakeScreen) onMakeScreen(className);
        return std::make_shared<NamedScreen>(className);
    }
    void saveLayoutCache() override {
        ++saves;
        DravikAppDelegate::saveLayoutCache();
    }
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { useConstants(base::Value::object()); }

    // Starts over with a bundle holding `constants` (null: no constants file).
    void useConstants(const base::Value& constants) {
        tearDownApp();
        app_ = std::make_unique<testing::ClientApp>(testing::ClientApp::Options{.constants = constants});
    }

    void TearDown() override { tearDownApp(); }

    void tearDownApp() {
        if (delegate_ && delegate_->window()) {
            for (auto& v : std::vector<std::shared_ptr<ui::View>>(delegate_->window()->subviews())) v->removeFromSuperview();
        }
        ui::Application::shared().reset();
        delegate_.reset();
        app_.reset();
    }

    std::shared_ptr<TestDelegate> launch(const base::Value& options = base::Value::object()) {
        delegate_ = std::make_shared<TestDelegate>();
        ui::Application::shared().setDelegate(delegate_);
        ui::Application::shared().launch(options);
        return delegate_;
    }

    // The class names of the root stack, bottom first.
    std::vector<std::string> rootStack() const {
        std::vector<std::string> names;
        if (delegate_ && delegate_->navController())
            for (const auto& vc : delegate_->navController()->viewControllers()) names.push_back(vc->className());
        return names;
    }

    std::unique_ptr<testing::ClientApp> app_;
    std::shared_ptr<TestDelegate> delegate_;
};

}  // namespace startup_test
