#pragma once
// A client for screen tests that talk to a server: a ClientApp (by default over the repository's
// bundle), the servlet pointed at a FakeServer on 127.0.0.1, the application delegate with its
// activity label, and a root navigation stack in the key window whose first screen is a plain one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "testing/ClientApp.h"
#include "testing/ClientStartup.h"
#include "testing/FakeServer.h"

namespace testing {

class ClientScreenTest : public ::testing::Test {
protected:
    void SetUp() override { startClient(ClientApp::Options{.repositoryResources = true}); }

    void TearDown() override {
        ui::AlertView::removeAll();
        nav_.reset();
        server_.stop();
        client_.reset();
    }

    // Starts the client (again) with `options`, and the server when it is not running.
    void startClient(const ClientApp::Options& options) {
        nav_.reset();
        client_.reset();
        nav_ = DKNavigationController::create();
        client_ = startClientOn(server_, options, nav_);
        showStack(*client_, {DKViewController::create()}, nav_);
    }

    // Pushes `screen` and lets its appearance finish.
    void push(const ui::ViewControllerPtr& screen) {
        nav_->pushViewController(screen, false);
        robot().advance(1);
    }

    // Runs the loop until the server has `count` requests of `opt` and the client has taken the
    // reply of the last request it made.
    void waitForReplies(const std::string& opt, std::size_t count = 1) {
        robot().waitForRequests(server_, opt, count);
        robot().waitFor(
            [] {
                auto latest = DravikServerDAO::latestJsonDAO();
                return !latest || !latest->isRunning();
            },
            "the reply to " + opt);
        base::RunLoop::main().drain();
        robot().advance(0.5);
    }

    // The newest alert's message ("" when none).
    static std::string alertMessage() {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }

    Robot& robot() { return client_->robot(); }

    std::unique_ptr<ClientApp> client_;
    std::shared_ptr<DKNavigationController> nav_;
    FakeServer server_;
};

}  // namespace testing
