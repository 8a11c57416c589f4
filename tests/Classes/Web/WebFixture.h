#pragma once
// The web screen's world in a test: a bundle of its own, a FakeServer on 127.0.0.1 with its
// forward proxy standing in for the operator's server (proxy and web service), partner words of
// the test, and a root navigation stack in the key window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/Server/DKProxyHttpClient.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Net/Http.h"
#include "Platform/UI/Window.h"
#include "testing/FakeServer.h"
#include "testing/TestApp.h"

namespace web_test {

inline std::filesystem::path makeBundle() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dravik-web-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a bundle folder");
    std::filesystem::path dir(buf.data());
    base::PropertyList::writeXmlFile(base::Value{{"CFBundleDisplayName", "松溪工坊"}}, (dir / "Info.plist").string());
    base::PropertyList::writeXmlFile(base::Value::object(), (dir / "DravikConstant.plist").string());
    return dir;
}

inline DKWebPartners testPartners() {
    DKWebPartners p;
    p.videoWord = "vid.test";
    p.newsWord = "news.test";
    p.forumWord = "forum.test";
    p.readingWord = "read.test";
    p.videoApiHost = "api.vid.test";
    p.footerTabClass = "tab-foot";
    return p;
}

class WebTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundle_ = makeBundle();
        testing::TestApp::Options options;
        options.resources = bundle_.string();
        app_ = std::make_unique<testing::TestApp>(options);
        DKUserDefaults::resetInstanceForTesting();
        net::CookieJar::shared().clear();
        server_.start();
        server_.startProxy();
        DKProxyHttpClient::setOperatorForTesting("127.0.0.1", server_.proxyPort(), server_.port());
        DKWebPartners::setForTesting(testPartners());
    }

    void TearDown() override {
        nav_.reset();
        app_.reset();
        server_.stop();
        DKProxyHttpClient::setOperatorForTesting("", 0, 0);
        DKWebPartners::setForTesting(std::nullopt);
        net::setExtraCaBundle("");
        net::CookieJar::shared().clear();
        DKUserDefaults::resetInstanceForTesting();
        std::error_code ec;
        std::filesystem::remove_all(bundle_, ec);
    }

    // A root stack showing a plain base screen with `web` pushed on it.
    std::shared_ptr<DKWebViewController> push(std::shared_ptr<DKWebViewController> web) {
        if (!nav_) {
            nav_ = DKNavigationController::create(DKViewController::create());
            app_->window().setRootViewController(nav_);
            app_->window().makeKeyAndVisible();
            robot().advance(1);
        }
        nav_->pushViewController(web, false);
        robot().advance(1);
        return web;
    }

    std::shared_ptr<DKWebViewController> pushPage(const std::string& url) {
        auto web = DKWebViewController::create();
        web->setUrlstring(url);
        return push(web);
    }

    // Waits (real time) until the web view has finished its load, then lets the progress
    // overlay fade out.
    void waitForPage(const DKWebViewController& web, double seconds = 5) {
        robot().waitFor([&] { return !web.webViewCtrl()->isLoading(); }, "the page to load", seconds);
        robot().advance(1);
    }

    std::size_t proxiedCount() const { return server_.proxyRequests().size(); }

    automation::Robot& robot() { return app_->robot(); }

    std::filesystem::path bundle_;
    std::unique_ptr<testing::TestApp> app_;
    testing::FakeServer server_;
    std::shared_ptr<DKNavigationController> nav_;
};

}  // namespace web_test
