#pragma once
// A fresh client for each widget test: its own data root, a key window with a Robot on the
// virtual clock, and a fresh settings store over the repository's resources.
#include <gtest/gtest.h>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/ZrProgressHUD.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<testing::ClientApp>(testing::ClientApp::Options{.repositoryResources = true});
    }
    void TearDown() override { app_.reset(); }

    testing::ClientApp& app() { return *app_; }
    automation::Robot& robot() { return app_->robot(); }

    std::unique_ptr<testing::ClientApp> app_;
};
