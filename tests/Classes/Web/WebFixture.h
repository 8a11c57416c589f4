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
#include "testing/ClientApp.h"
#include "testing/ClientStartup.h"
#include "testing/FakeServer.h"

namespace web_test {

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
        server_.start();
        server_.startProxy();
        startOn(ui::UserInterfaceIdiom::Phone);
    }

    // Starts the client (again) on a device of that kind, without a stack yet.
    void startOn(ui::UserInterfaceIdiom idiom) {
        nav_.reset();
        app_.reset();
        testing::ClientApp::Options options;
        options.idiom = idiom;
        app_ = std::make_unique<testing::ClientApp>(options);
        DKProxyHttpClient::setOperatorForTesting("127.0.0.1", server_.proxyPort(), server_.port());
        DKWebPartners::setForTesting(testPartners());
    }

    void TearDown() override {
        nav_.reset();
        app_.reset();
        server_.stop();
    }

    // A root stack showing a plain base screen with `web` pushed on it.
    std::shared_ptr<DKWebViewController> push(std::shared_ptr<DKWebViewController> web) {
        if (!nav_) nav_ = testing::showStack(*app_, {DKViewController::create()});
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
    void waitForPage(const DKWebViewController& web, double seconds = testing::Robot::kWaitBackstop) {
        robot().waitFor([&] { return !web.webViewCtrl()->isLoading(); }, "the page to load", seconds);
        robot().advance(1);
    }

    std::size_t proxiedCount() const { return server_.proxyRequests().size(); }

    automation::Robot& robot() { return app_->robot(); }

    std::unique_ptr<testing::ClientApp> app_;
    testing::FakeServer server_;
    std::shared_ptr<DKNavigationController> nav_;
};

}  // namespace web_test
