#pragma once
// The dispatcher's world for a test: a bundle of its own (constants per test), the settings store,
// a FakeServer that the servlet points at, a root navigation stack in the key window, and
// recording screens registered under the names of the screens the dispatcher opens. Each
// recording screen notes its initialiser and every set-up call, in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/DKFormScreen.h"
#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKMenuScreen.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "testing/ClientApp.h"
#include "testing/ClientStartup.h"
#include "testing/FakeServer.h"

namespace dispatcher_test {

using base::Value;

// What one screen heard: its class name, then its initialiser and set-up calls in order.
struct Heard {
    std::string name;
    std::vector<std::string> calls;
};

// Every recording screen made in the current test, oldest first.
inline std::vector<std::shared_ptr<Heard>>& heard() {
    static std::vector<std::shared_ptr<Heard>> all;
    return all;
}

// A screen that answers every set-up interface the dispatcher may look for and notes each call.
// "getDataFromServer" notes whether the screen was on a navigation stack by then.
class RecordingScreen : public DKViewController,
                        public DKCustomListScreen,
                        public DKQueryScreen,
                        public DKTreeScreen,
                        public DKReportScreen,
                        public DKWebScreen,
                        public DKFormScreen,
                        public DKFormulaScreen,
                        public DKMenuScreen {
public:
    RecordingScreen(std::string name, std::string init) : heard_(std::make_shared<Heard>()) {
        heard_->name = std::move(name);
        heard_->calls.push_back(std::move(init));
        heard().push_back(heard_);
    }
    const std::string& name() const { return heard_->name; }
    const std::vector<std::string>& calls() const { return heard_->calls; }

    // A set-up call whose name starts with this text raises an exception.
    static inline std::string failingCall;

    void setDataObjectName(const std::string& v) override { note("setDataObjectName " + v); }
    void setLayoutName(const std::string& v) override { note("setLayoutName " + v); }
    void setListLayout(const Value& v) override { note("setListLayout " + base::toJson(v)); }
    void setQueryFilter(const Value& v) override { note("setQueryFilter " + base::toJson(v)); }
    void setPage(int page) override { note("setPage " + std::to_string(page)); }
    void setDataRefresh(bool on) override { note(std::string("setDataRefresh ") + (on ? "1" : "0")); }
    void getDataFromServer() override {
        note(std::string("getDataFromServer ") + (navigationController() ? "pushed" : "unpushed"));
    }
    void setOtherParams(const Value& v) override { note("setOtherParams " + base::toJson(v)); }
    void setQueryFirst(bool on) override { note(std::string("setQueryFirst ") + (on ? "1" : "0")); }
    void setReportDefId(const std::string& v) override { note("setReportDefId " + v); }
    void setTreeData(const Value& v) override { note("setTreeData " + base::toJson(v)); }
    void setInitialValues(const Value& v) override { note("setInitialValues " + base::toJson(v)); }
    void setStrLinkEnableFlag(const std::string& v) override { note("setStrLinkEnableFlag " + v); }
    void loadHTMLfromURL(const std::string& v) override {
        note("loadHTMLfromURL " + v + (navigationController() ? " pushed" : " unpushed"));
    }
    void setKeyValue(const std::string& v) override { note("setKeyValue " + v); }
    void setFormLayout(Value v) override { note("setFormLayout " + base::toJson(v)); }
    void setCustomId(const std::string& v) override { note("setCustomId " + v); }
    void setFormulaData(const Value& v) override { note("setFormulaData " + base::toJson(v)); }
    void setMenus(const Value& v) override { note("setMenus " + base::toJson(v)); }
    void setIsApp(bool on) override { note(std::string("setIsApp ") + (on ? "1" : "0")); }
    void setTitle(const std::string& v) override {
        DKViewController::setTitle(v);
        note("setTitle " + v);
    }

private:
    void note(std::string call) {
        if (!failingCall.empty() && call.starts_with(failingCall))
            throw base::Exception("BadLayout", "cannot show " + failingCall);
        heard_->calls.push_back(std::move(call));
    }
    std::shared_ptr<Heard> heard_;
};

// One C++ class per registered name, so that "exactly this class" can be told apart.
template <int I>
class Screen final : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
};

inline constexpr const char* kScreenNames[] = {
    "ListController",       "AListController",          "ListSortController",   "CustomAListController",
    "QueryController",      "TreeViewController",       "ShrinkTreeViewController", "ReportViewController",
    "DKWebViewController",  "EditFormController",       "ViewFormController",   "CustomFormController",
    "MenuController",       "PopUpSelectFieldViewController",
};
inline constexpr int kScreenCount = sizeof(kScreenNames) / sizeof(kScreenNames[0]);

// Registers the recording screens under the real names for one test, and puts the client's own
// classes of those names back afterwards.
class ScreenRegistrations {
public:
    ScreenRegistrations() {
        for (const char* name : kScreenNames)
            if (auto real = DKClassRegistry::shared().takeClass(name)) real_.push_back(std::move(real));
        [this]<int... I>(std::integer_sequence<int, I...>) { (add<I>(), ...); }
        (std::make_integer_sequence<int, kScreenCount>{});
    }
    ~ScreenRegistrations() {
        for (const char* name : kScreenNames) DKClassRegistry::shared().unregisterClass(name);
        for (auto& real : real_) DKClassRegistry::shared().putClass(std::move(real));
    }
    ScreenRegistrations(const ScreenRegistrations&) = delete;
    ScreenRegistrations& operator=(const ScreenRegistrations&) = delete;

private:
    std::vector<std::unique_ptr<DKClass>> real_;

    template <int I>
    void add() {
        DKClassRegistrar<Screen<I>>(
            kScreenNames[I],
            []() -> std::shared_ptr<ui::ViewController> { return std::make_shared<Screen<I>>(kScreenNames[I], "init"); },
            [](int style) -> std::shared_ptr<DKViewController> {
                return std::make_shared<Screen<I>>(kScreenNames[I], "style " + std::to_string(style));
            });
    }
};

// A screen made directly (not by the dispatcher) under a registered name.
template <int I>
std::shared_ptr<RecordingScreen> makeNamed() {
    return std::make_shared<Screen<I>>(kScreenNames[I], "made");
}
inline std::shared_ptr<RecordingScreen> makeNamed(const std::string& name) {
    std::shared_ptr<RecordingScreen> made;
    [&]<int... I>(std::integer_sequence<int, I...>) {
        ((name == kScreenNames[I] ? (void)(made = makeNamed<I>()) : (void)0), ...);
    }(std::make_integer_sequence<int, kScreenCount>{});
    if (!made) throw std::invalid_argument("no recording screen named " + name);
    return made;
}

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        heard().clear();
        RecordingScreen::failingCall.clear();
        server_.start();
        useConstants(Value::object());
    }

    void TearDown() override {
        testing::ClientApp::resetClient();  // the waiting actions first, while their screens live
        nav_.reset();
        registrations_.reset();
        server_.stop();
        app_.reset();
        heard().clear();
    }

    // Starts the application again with these constants.
    void useConstants(const Value& constants) {
        testing::ClientApp::resetClient();
        nav_.reset();
        registrations_.reset();
        app_.reset();
        app_ = testing::startClientOn(server_, testing::ClientApp::Options{.constants = constants});
        registrations_ = std::make_unique<ScreenRegistrations>();
        nav_ = showStack({DKViewController::create()});
    }

    // A navigation stack in the window holding `screens`, bottom first.
    std::shared_ptr<DKNavigationController> showStack(std::vector<ui::ViewControllerPtr> screens) {
        return testing::showStack(*app_, std::move(screens));
    }

    static void dispatch(const Value& url, const Value& parameters,
                         const std::shared_ptr<ui::NavigationController>& nav,
                         std::optional<std::string> confirm = std::nullopt) {
        DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(url, parameters, confirm, nav);
    }

    // Runs the loop until every action has its reply (real network, virtual clock).
    static bool settle() {
        bool done = base::RunLoop::main().runUntil(
            [] { return DKUrlProcess::sharedInstance().pendingActionCount() == 0; }, testing::Robot::kWaitBackstop);
        base::RunLoop::main().drain();
        return done;
    }

    // The recording screen on top of `nav`, or null.
    static RecordingScreen* topOf(const std::shared_ptr<ui::NavigationController>& nav) {
        return dynamic_cast<RecordingScreen*>(nav->topViewController().get());
    }
    // The names of the screens of `nav`, bottom first ("-" for a screen that does not record).
    static std::vector<std::string> stackNames(const std::shared_ptr<ui::NavigationController>& nav) {
        std::vector<std::string> names;
        for (const auto& vc : nav->viewControllers()) {
            auto* r = dynamic_cast<RecordingScreen*>(vc.get());
            names.push_back(r ? r->name() : "-");
        }
        return names;
    }

    static std::vector<std::pair<std::string, std::string>> alerts() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& a : ui::AlertView::visibleAlerts()) out.emplace_back(a->title(), a->message());
        return out;
    }

    testing::FakeServer server_;
    std::unique_ptr<testing::ClientApp> app_;
    std::shared_ptr<DKNavigationController> nav_;
    std::unique_ptr<ScreenRegistrations> registrations_;
};

}  // namespace dispatcher_test
