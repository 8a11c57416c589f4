#pragma once
// A client for the tree tests: the repository's bundle, a fresh settings store pointed at a
// FakeServer, the application delegate with its activity label, and a root navigation stack in
// the key window with a plain first screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/Window.h"
#include "testing/FakeServer.h"
#include "testing/TestApp.h"

namespace tree_test {

using base::Value;

inline Value json(const char* text) { return base::parseJson(text); }

class TreeAppDelegate : public DravikAppDelegate {
public:
    TreeAppDelegate(ui::Window& window, std::shared_ptr<ui::NavigationController> root) {
        activityLabel_ = DKActivityLabel::create();
        window.addSubview(activityLabel_);
        navController_ = std::move(root);
    }
};

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<testing::TestApp>();
        DKUserDefaults::resetInstanceForTesting();
        DravikServerConfigCache::resetSharedInstanceForTesting();
        DravikServerJsonDAO::resetForTesting();
        net::CookieJar::shared().clear();
        server_.start();
        DKUserDefaults::instance().setCurrent_ServerUrl(server_.baseUrl());
        DravikServerJsonDAO::create()->initServerUrl();
        nav_ = DKNavigationController::create();
        ui::Application::shared().setDelegate(std::make_shared<TreeAppDelegate>(app_->window(), nav_));
        nav_->setViewControllers({DKViewController::create()}, false);
        app_->window().setRootViewController(nav_);
        app_->window().makeKeyAndVisible();
        robot().advance(1);
    }

    void TearDown() override {
        DKUrlProcess::sharedInstance().resetForTesting();
        ui::AlertView::removeAll();
        nav_.reset();
        server_.stop();
        DravikServerJsonDAO::resetForTesting();
        DravikServerConfigCache::resetSharedInstanceForTesting();
        net::CookieJar::shared().clear();
        app_.reset();
        DKUserDefaults::resetInstanceForTesting();
    }

    // Pushes `screen` and lets its appearance finish.
    void push(const ui::ViewControllerPtr& screen) {
        nav_->pushViewController(screen, false);
        robot().advance(1);
    }

    // Runs the loop until the server has `count` requests of `opt` and their replies are in.
    void waitForReplies(const std::string& opt, std::size_t count = 1) {
        robot().waitForRequests(server_, opt, count);
        robot().waitUntil([] { return false; }, 0.15);
        base::RunLoop::main().drain();
        robot().advance(0.5);
    }

    // The newest alert's message ("" when none).
    static std::string alertMessage() {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }

    testing::Robot& robot() { return app_->robot(); }

    std::unique_ptr<testing::TestApp> app_;
    std::shared_ptr<DKNavigationController> nav_;
    testing::FakeServer server_;
};

}  // namespace tree_test
