/*
 * Gives each test a client started against a FakeServer, plus helpers that run the main loop until
 * a condition holds or a backstop elapses. RecordingDelegate collects the success and error
 * callbacks that a request makes, so a test can wait on their count and then compare what arrived.
 * Tests reach the layout cache and the server facade through their shared instances, while the
 * fixture owns the client app and the server. SetUp starts the client on the server, and TearDown
 * stops the server before the client app is destroyed.
 */
#pragma once
// A fresh client for each test: its own data root and settings store, the virtual clock, an
// empty cookie jar and layout cache, and a FakeServer on 127.0.0.1 that the servlet URL points at.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "testing/ClientApp.h"
#include "testing/ClientStartup.h"
#include "testing/FakeServer.h"

// A caller that records what it hears.
class RecordingDelegate : public DKServer2ViewDelegate {
public:
    // Keeps every result in arrival order and then calls the optional onSuccess hook, so a test
    // can react inside the callback; it always reports the result as handled.
    bool getDataFromServerSuccess(const base::Value& result) override {
        successes.push_back(result);
        if (onSuccess) onSuccess(result);
        return true;
    }
    // With answersErrors off, the error is declined (false) and not recorded, so calls() does not
    // count it and waitForCalls keeps waiting.
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        if (!answersErrors) return false;
        errors.emplace_back(code, message);
        return true;
    }
    // Counts successes and errors together, which is what waitForCalls compares against.
    std::size_t calls() const { return successes.size() + errors.size(); }

    std::vector<base::Value> successes;
    std::vector<std::pair<std::string, std::string>> errors;
    bool answersErrors = true;
    std::function<void(const base::Value&)> onSuccess;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = testing::startClientOn(server_, testing::ClientApp::Options{.repositoryResources = true});
    }

    // The server is stopped before the app is reset, so no reply can arrive while the client is
    // being torn down.
    void TearDown() override {
        server_.stop();
        app_.reset();
    }

    // Runs the loop until `done` holds (real network, virtual clock).
    static bool runUntil(const std::function<bool()>& done) {
        return base::RunLoop::main().runUntil(done, testing::Robot::kWaitBackstop);
    }
    // Waits until at least n callbacks of either kind have arrived; it returns false if the
    // backstop passes first, which callers wrap in ASSERT_TRUE.
    static bool waitForCalls(const RecordingDelegate& d, std::size_t n = 1) {
        return runUntil([&] { return d.calls() >= n; });
    }

    // True while the shared activity label is shown.
    static bool activityShown() { return DravikAppDelegate::current()->activityLabel()->isAnimating(); }

    static std::shared_ptr<RecordingDelegate> recorder() { return std::make_shared<RecordingDelegate>(); }

    static std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& a : ui::AlertView::visibleAlerts()) titles.push_back(a->title());
        return titles;
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        for (const auto& a : ui::AlertView::visibleAlerts()) messages.push_back(a->message());
        return messages;
    }

    // Builds the path of a file in the client's Documents directory, where the layout cache keeps
    // its files.
    static std::string documentsFile(const std::string& name) {
        return base::Files::appendPathComponent(base::Paths::documentsDir(), name);
    }

    std::unique_ptr<testing::ClientApp> app_;
    testing::FakeServer server_;
};
