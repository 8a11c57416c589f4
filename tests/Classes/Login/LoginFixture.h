#pragma once
// A launched client against a FakeServer: a bundle of its own (the server and the statistics
// service both point at the fake), the client's singletons started again, and the real start-up
// making the login screen at the bottom of the root stack, in the test's window.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/UIController/Login/DKLoginView.h"
#include "Classes/MainUI/UIController/Login/LoginController.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"
#include "testing/FakeServer.h"

namespace login_test {

// The start-up without the version check (it would ask a service these tests do not run).
class QuietDelegate : public DravikAppDelegate {
protected:
    void startVersionCheck() override {}
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override { server_.start(); }

    void TearDown() override { tearDownApp(); }

    // Launches the client with `constants` added to the server addresses; `seed` runs on the fresh
    // settings before the start-up reads them.
    void launch(const base::Value& constants = base::Value::object(),
                const std::function<void(DKUserDefaults&)>& seed = {}) {
        tearDownApp();
        base::Value all = {{"serverUrl", server_.baseUrl()}, {"statisticsUrl", server_.baseUrl()}};
        for (const auto& [key, value] : constants.items()) all[key] = value;
        testing::ClientApp::Options options;
        options.constants = all;
        options.info = base::Value{{"CFBundleDisplayName", "松溪工坊"}, {"CFBundleVersion", "2.1"}};
        app_ = std::make_unique<testing::ClientApp>(options);
        if (seed) seed(DKUserDefaults::instance());

        delegate_ = std::make_shared<QuietDelegate>();
        delegate_->setWindow(app_->windowPtr());
        ui::Application::shared().setDelegate(delegate_);
        ui::Application::shared().launch(base::Value::object());
        robot().advance(1);
    }

    void tearDownApp() {
        if (app_) {
            for (auto& v : std::vector<std::shared_ptr<ui::View>>(app_->window().subviews())) v->removeFromSuperview();
        }
        ui::Application::shared().reset();
        delegate_.reset();
        app_.reset();
    }

    automation::Robot& robot() { return app_->robot(); }
    DKUserDefaults& settings() { return DKUserDefaults::instance(); }

    std::shared_ptr<ui::NavigationController> nav() const { return delegate_->navController(); }
    std::shared_ptr<LoginController> loginScreen() const {
        return std::dynamic_pointer_cast<LoginController>(nav()->viewControllers().front());
    }
    std::shared_ptr<DKLoginView> box() const { return loginScreen()->loginView(); }

    // The class names of the root stack, bottom first.
    std::vector<std::string> stack() const {
        std::vector<std::string> names;
        for (const auto& vc : nav()->viewControllers()) names.push_back(vc->className());
        return names;
    }

    // Taps the field and types into it, as a person would.
    void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
        ASSERT_TRUE(field);
        robot().tap(field);
        robot().type(text);
    }

    void waitForTop(const std::string& className) {
        robot().waitFor([&] { return nav()->topViewController()->className() == className; },
                        "the top screen to be " + className);
        robot().advance(1);
    }

    bool alertShows(const std::string& message) const {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            if (alert->message() == message || alert->title() == message) return true;
        return false;
    }

    std::vector<testing::FakeServer::RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<testing::FakeServer::RecordedRequest> found;
        for (const auto& r : server_.requests())
            if (r.path == path) found.push_back(r);
        return found;
    }

    void waitForRequestsTo(const std::string& path, std::size_t count) {
        robot().waitForRequests([&] { return requestsTo(path).size(); }, count, "requests to " + path);
    }

    testing::FakeServer server_;
    std::unique_ptr<testing::ClientApp> app_;
    std::shared_ptr<QuietDelegate> delegate_;
};

}  // namespace login_test
