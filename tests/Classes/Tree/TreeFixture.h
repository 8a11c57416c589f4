#pragma once
// A client for the tree tests: the repository's bundle (for the tree images), the settings pointed
// at a FakeServer, the application delegate with its activity label, and a root navigation stack
// in the key window with a plain first screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"
#include "testing/FakeServer.h"

namespace tree_test {

using base::Value;

inline Value json(const char* text) { return base::parseJson(text); }

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        client_ = std::make_unique<testing::ClientApp>(testing::ClientApp::Options{.repositoryResources = true});
        server_.start();
        DKUserDefaults::instance().setCurrent_ServerUrl(server_.baseUrl());
        DravikServerJsonDAO::create()->initServerUrl();
        nav_ = DKNavigationController::create();
        client_->installLabelledDelegate(nav_);
        nav_->setViewControllers({DKViewController::create()}, false);
        client_->window().setRootViewController(nav_);
        client_->window().makeKeyAndVisible();
        robot().advance(1);
    }

    void TearDown() override {
        ui::AlertView::removeAll();
        nav_.reset();
        server_.stop();
        client_.reset();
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

    testing::Robot& robot() { return client_->robot(); }

    std::unique_ptr<testing::ClientApp> client_;
    std::shared_ptr<DKNavigationController> nav_;
    testing::FakeServer server_;
};

}  // namespace tree_test
