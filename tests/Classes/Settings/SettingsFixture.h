#pragma once
// A fresh client for the set-up, settings, account, password, demo and contact screens: a bundle
// of its own (Info.plist, constants, the repository's skins list, and whatever a test adds), the
// settings store started again, a FakeServer that the servlet points at, the address book in the
// test's data root, and a root navigation stack in the key window.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DravikServerConfigCache.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Classes/Tools/DKActivityLabel.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Net/CookieJar.h"
#include "Platform/Services/Contacts.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "testing/BuildPaths.h"
#include "testing/ClientApp.h"
#include "testing/ClientStartup.h"
#include "testing/FakeServer.h"

namespace settings_test {

namespace fs = std::filesystem;

struct ZipEntry {
    std::string name;
    std::string content;
};

// A zip archive of `entries`, as bytes.
inline std::string zipBytes(const std::vector<ZipEntry>& entries) {
    fs::path path = fs::temp_directory_path() / ("dravik-settings-zip-" + std::to_string(::getpid()) + ".zip");
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& e : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zf, e.content.data(), static_cast<unsigned>(e.content.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::remove(path);
    return bytes;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class SettingsScreenTest : public ::testing::Test {
protected:
    using BundleFiller = std::function<void(const fs::path& bundle)>;

    static base::Value defaultConstants() {
        return base::Value{{"needServerEditor", true}, {"packegeSkinNumber", 3}, {"isNeedInit", true}};
    }

    void SetUp() override { start(defaultConstants()); }

    void TearDown() override { stop(); }

    // Starts the client again with these constants, on a device of that kind; `fill` adds files to
    // the bundle.
    void start(const base::Value& constants, const BundleFiller& fill = {},
               ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Phone) {
        stop();
        testing::ClientApp::Options options;
        options.constants = constants;
        options.idiom = idiom;
        options.info = base::Value{{"CFBundleDisplayName", "松溪工坊"}, {"CFBundleVersion", "2.1.7"}};
        options.fillBundle = [&](const fs::path& bundle) {
            fs::copy_file(fs::path(testing::sourceDir()) / "Resources" / "skins.plist", bundle / "skins.plist");
            if (fill) fill(bundle);
        };
        server_ = std::make_unique<testing::FakeServer>();
        app_ = testing::startClientOn(*server_, options);
        bundle_ = app_->bundle();
        svc::ContactsStore::setSharedPath(app_->dataRoot() / "contacts.json");
    }

    void stop() {
        nav_.reset();
        if (server_) server_->stop();
        server_.reset();
        app_.reset();
        bundle_.clear();
    }

    // A root stack in the window holding `screens`, bottom first, shown.
    std::shared_ptr<DKNavigationController> show(std::vector<ui::ViewControllerPtr> screens) {
        nav_ = testing::showStack(*app_, std::move(screens));
        return nav_;
    }

    // A screen made by its registered name.
    static std::shared_ptr<ui::ViewController> screenNamed(const std::string& name) {
        const DKClass* cls = DKUserDefaults::instance().class_(name);
        return cls ? cls->create<ui::ViewController>() : nullptr;
    }

    // The control of class `T` in the row labelled `label`.
    template <class T>
    std::shared_ptr<T> controlInRow(const std::string& label) {
        auto text = robot().findText(label);
        auto row = text->superview();
        for (const auto& view : row->subviews())
            if (auto control = std::dynamic_pointer_cast<T>(view)) return control;
        ADD_FAILURE() << "no control in the row " << label;
        return nullptr;
    }

    // Replaces the text of the field in the row labelled `label` as a person would.
    void typeInRow(const std::string& label, const std::string& text) {
        auto field = controlInRow<ui::TextField>(label);
        robot().tap(field);
        field->setSelectedRange(ui::TextRange{0, ui::utf16Length(field->rawText())});
        robot().type(text);
    }

    // Runs the loop until `done` (real network time, virtual clock).
    static bool runUntil(const std::function<bool()>& done) {
        return base::RunLoop::main().runUntil(done, testing::Robot::kWaitBackstop);
    }

    static std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& a : ui::AlertView::visibleAlerts()) titles.push_back(a->title());
        return titles;
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        for (const auto& a : ui::AlertView::visibleAlerts()) messages.push_back(a->message());
        return messages;
    }

    automation::Robot& robot() { return app_->robot(); }
    DKUserDefaults& defaults() { return DKUserDefaults::instance(); }

    fs::path bundle_;
    std::unique_ptr<testing::ClientApp> app_;
    std::unique_ptr<testing::FakeServer> server_;
    std::shared_ptr<DKNavigationController> nav_;
};

}  // namespace settings_test
