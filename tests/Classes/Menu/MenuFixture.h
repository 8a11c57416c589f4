#pragma once
// A fresh client for the menu tests: a bundle of its own (constants per test, and small badge,
// banner and icon pictures of known sizes), the settings store started again, a FakeServer for
// the servlet with its forward proxy standing in for the operator, and the application delegate
// with its activity label and a root navigation stack in the key window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/UIController/Login/MenuController.h"
#include "Classes/Server/DKProxyHttpClient.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/Services/Sharing.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"
#include "testing/ClientStartup.h"
#include "testing/FakeServer.h"

namespace menu_test {

// Picture sizes in the test bundle, so that a shown picture can be told by its size.
struct Picture {
    const char* name;
    int width, height;
};
inline const std::vector<Picture>& pictures() {
    static const std::vector<Picture> list = {
        {"badgeValue1.png", 21, 18}, {"badgeValue2.png", 26, 18}, {"badgeValue3.png", 33, 18},
        {"TopImage.png", 320, 106},  {"0.png", 40, 40},           {"Home.png", 50, 50},
    };
    return list;
}

inline std::string pngBytes(int width, int height) {
    gfx::Bytes bytes = gfx::encodePng(gfx::Bitmap(width, height, gfx::Rgba{200, 40, 40, 255}));
    return std::string(bytes.begin(), bytes.end());
}

// The name of the test picture of that size ("" when none matches).
inline std::string pictureOf(const ui::ImagePtr& image) {
    if (!image) return "";
    for (const Picture& p : pictures()) {
        if (image->pixelWidth() == p.width && image->pixelHeight() == p.height) return p.name;
    }
    return "?";
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override { useConstants(base::Value::object()); }

    void TearDown() override {
        nav_.reset();
        server_.stop();
        app_.reset();
    }

    // Starts the client again with `constants` in its bundle, on a device of that kind.
    void useConstants(const base::Value& constants, ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone) {
        nav_.reset();
        app_.reset();
        testing::ClientApp::Options options;
        options.constants = constants;
        options.idiom = idiom;
        options.fillBundle = [](const std::filesystem::path& bundle) {
            for (const Picture& p : pictures())
                base::Files::writeFileAtomically((bundle / p.name).string(), pngBytes(p.width, p.height));
        };
        if (!server_.isRunning()) {
            server_.start();
            server_.startProxy();
        }
        nav_ = DKNavigationController::create();
        app_ = testing::startClientOn(server_, options, nav_);
        DKProxyHttpClient::setOperatorForTesting("127.0.0.1", server_.proxyPort(), server_.port());
    }

    // A menu screen as an opener makes it: titled, given the items as they came (separators
    // included), pushed on the root stack above a first screen.
    std::shared_ptr<MenuController> openMenu(base::Value items, bool isApp, const std::string& title = "松溪工坊") {
        auto menu = MenuController::create();
        menu->setTitle(title);
        menu->setMenus(items);
        menu->setIsApp(isApp);
        testing::showStack(*app_, {DKViewController::create(), menu}, nav_, 3);  // past the toast
        return menu;
    }

    automation::Robot& robot() { return app_->robot(); }
    ui::ViewControllerPtr top() const { return nav_->topViewController(); }

    std::unique_ptr<testing::ClientApp> app_;
    std::shared_ptr<DKNavigationController> nav_;
    testing::FakeServer server_;
};

}  // namespace menu_test
