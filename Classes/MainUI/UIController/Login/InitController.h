#pragma once
// InitController: the first-run set-up ("初始化设置"), shown by start-up on top of the login screen
// when the build asks for a set-up and one is due.
//
// It edits the server address (when the build offers it), the member id, remember password,
// hiding the member field, the skin and the grid menu. OK stores them, then downloads the
// member's skin package (a plain GET of "<server>/common/mobile/iphone/<member>/skins.zip", the
// member id encoded as one path segment) into "skins.dat" of the platform folder and unpacks it
// into the folder "skins" there; the package's own skins list ("skins.plist", at its top or under
// "images/") is put at "images/skins.plist" of the platform folder, where the settings store reads
// it at the next start. A package that is not a sound archive leaves the skins and their list in
// place.
// Once the package has arrived, the set-up is recorded as done (bundle path and set-up flag) and
// the screen goes back to the login screen; a failed download (no connection, time-out, a status
// outside 2xx, see DravikServerStreamDAO) goes back too, without a message and without recording
// it. The settings chosen are stored either way.
//
// Registered as "InitController" with the factory `[]() -> std::shared_ptr<ui::ViewController>`.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/Login/DKSettingTableController.h"
#include "Classes/Server/DravikServerStreamDAO.h"

class InitController : public DKSettingTableController {
public:
    static constexpr const char* kTitle = "初始化设置";
    static constexpr const char* kPackageFile = "skins.dat";
    static constexpr const char* kSkinsFolder = "skins";
    static constexpr const char* kSkinsListFile = "images/skins.plist";

    InitController();
    static std::shared_ptr<InitController> create() { return std::make_shared<InitController>(); }
    std::string className() const override { return "InitController"; }

    void viewDidLoad() override;

    // The package address for a server base address and a member id; empty when the member id
    // cannot stand as a path segment ("." or "..").
    static std::string skinPackageUrl(const std::string& serverUrl, const std::string& partyId);
    // True when the set-up shows the server address: the bundle has no "Settings.bundle", or its
    // "Root.plist" lists "current_ServerUrl" among its "PreferenceSpecifiers".
    static bool needServerEditorFromBundle();

    bool showsServerSection() const override { return needServerEditor_; }
    const std::string& partyId() const { return partyId_; }
    bool isHidePartyId() const { return isHidePartyId_; }
    // The downloader of the skin package, made when the view loads.
    const std::shared_ptr<DravikServerStreamDAO>& streamDao() const { return streamDao_; }

    void didBeginEditing(ui::TextField& field) override;
    void switchValue(ui::Switch& sender) override;
    void selectOk() override;

    // The download's answers.
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

protected:
    int loginRowCount() const override;
    int displayRowsWithSkins() const override { return 2; }
    void buildRow(ui::TableViewCell& cell, int code) override;

private:
    bool needServerEditor_ = true;
    std::string partyId_;
    bool isHidePartyId_ = false;
    std::weak_ptr<ui::TextField> serverUrlField_;
    std::weak_ptr<ui::TextField> partyIdField_;
    std::shared_ptr<DravikServerStreamDAO> streamDao_;
};
