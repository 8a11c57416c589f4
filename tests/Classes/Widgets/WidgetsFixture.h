#pragma once
// A fresh application for each widget test: its own data root, a key window with a Robot on the
// virtual clock, and a fresh settings store.
#include <gtest/gtest.h>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/ZrProgressHUD.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Window.h"
#include "testing/TestApp.h"

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<testing::TestApp>();
        DKUserDefaults::resetInstanceForTesting();
        ui::AlertView::removeAll();
    }
    void TearDown() override {
        ui::AlertView::removeAll();
        DKUserDefaults::resetInstanceForTesting();
        app_.reset();
    }

    testing::TestApp& app() { return *app_; }
    automation::Robot& robot() { return app_->robot(); }

    std::unique_ptr<testing::TestApp> app_;
};
