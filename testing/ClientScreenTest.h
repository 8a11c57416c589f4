#pragma once
// A client for screen tests that talk to a server: a ClientApp (by default over the repository's
// bundle), the servlet pointed at a FakeServer on 127.0.0.1, the application delegate with its
// activity label, and a root navigation stack in the key window whose first screen is a plain one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"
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
        client_ = std::make_unique<ClientApp>(options);
        if (!server_.isRunning()) server_.start();
        DKUserDefaults::instance().setCurrent_ServerUrl(server_.baseUrl());
        DravikServerJsonDAO::create()->initServerUrl();
        nav_ = DKNavigationController::create();
        client_->installLabelledDelegate(nav_);
        nav_->setViewControllers({DKViewController::create()}, false);
        client_->window().setRootViewController(nav_);
        client_->window().makeKeyAndVisible();
        robot().advance(1);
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
