/*
 * Edits the client's setup (server address, member id, switches and skin) and fetches the member's
 * skin package. viewDidLoad copies the stored settings into fields, so buildRow, switchValue and
 * didBeginEditing change only the copies until selectOk. selectOk saves them to the user defaults,
 * then downloads the package with this controller as delegate. getDataFromServerSuccess unpacks
 * it, installs its skins list, clears the first-setup flag and closes the screen; on failure
 * getServerError_returnMessage re-enables the left button and closes it too.
 */
#include "Classes/MainUI/UIController/Login/InitController.h"

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/Url.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/NavigationItem.h"

namespace {

// Lets the screen be created by name.
const DKClassRegistrar<InitController> registeredInitController("InitController", []() -> std::shared_ptr<ui::ViewController> {
    return InitController::create();
});

// Puts the skins list of the package just unpacked into `skins` ("skins.plist" at the package's
// top, or under "images/") at `target`, where the settings store reads it, atomically. A package
// without a readable list takes away the list of an earlier one, so the bundle's applies again.
void installSkinsList(const std::string& skins, const std::string& target) {
    // "images/skins.plist" is tried before the top-level one; a file that is missing or does not
    // parse as a dictionary moves on to the next name.
    for (const char* name : {"images/skins.plist", "skins.plist"}) {
        const std::string path = base::Files::appendPathComponent(skins, name);
        if (!base::Files::exists(path)) continue;
        auto bytes = base::Files::readFile(path);
        if (!bytes || !base::PropertyList::readDictionary(*bytes)) continue;
        std::string error;
        if (base::Files::createDirectory(base::Files::deletingLastPathComponent(target), true, &error) &&
            base::Files::writeFileAtomically(target, *bytes, &error))
            return;
        // A failed directory creation or write stops the search and falls through to the removal
        // below.
        base::log("InitController: cannot install the package's skins list: " + error);
        break;
    }
    base::Files::removeItem(target);
}

}  // namespace

InitController::InitController() = default;


// "." and ".." give an empty address, which selectOk treats as a failed download. Other ids are
// percent-encoded; for member "abc" the server address gets "/common/mobile/iphone/abc/skins.zip"
// appended.
std::string InitController::skinPackageUrl(const std::string& serverUrl, const std::string& partyId) {
    if (partyId == "." || partyId == "..") return {};
    return serverUrl + "/common/mobile/iphone/" + base::percentEncode(partyId) + "/skins.zip";
}

// No Settings bundle gives true and an unreadable Root.plist gives false; otherwise the result is
// true only when a specifier has the key "current_ServerUrl".
bool InitController::needServerEditorFromBundle() {
    const std::string bundle = base::Bundle::main().pathForResource("Settings", "bundle");
    if (bundle.empty()) return true;
    auto root = base::PropertyList::readDictionaryFile(base::Files::appendPathComponent(bundle, "Root.plist"));
    if (!root) return false;
    if (const base::Value* specifiers = base::arrayAt(*root, "PreferenceSpecifiers")) {
        for (const auto& item : *specifiers)
            if (base::stringAt(item, "Key") == std::optional<std::string>("current_ServerUrl")) return true;
    }
    return false;
}

void InitController::viewDidLoad() {
    DKSettingTableController::viewDidLoad();
    DKUserDefaults& defaults = userDefaults();
    serverUrl_ = defaults.current_ServerUrl();
    partyId_ = defaults.current_PartyId();
    isHidePartyId_ = defaults.isHidePartyId();
    isSavePassword_ = defaults.isSavePassword();
    isGridMenu_ = defaults.isGridMenu();
    // A negative index is taken as no skin chosen, and selectOk then keeps the stored one.
    nPickerSelRow_ = defaults.skin_index();

    // The "确定" button runs selectOk.
    rightBarButton_withStyle_selector("确定", 2, &InitController::selectOk);
    navigationItem()->setHidesBackButton(true);
    setTitle(kTitle);
    tableview()->setBackgroundColor(ui::Color::clear());

    loadSkins();
    // Made here so that selectOk can see whether a download is already running.
    streamDao_ = DravikServerStreamDAO::create();
    needServerEditor_ = needServerEditorFromBundle();
}

// Two rows when the member id is hidden, three otherwise.
int InitController::loginRowCount() const { return userDefaults().needHidePartyId() ? 2 : 3; }

// Each control's tag equals its row code (0 server, 10 member, 11, 12 and 21 switches), which
// didBeginEditing and switchValue use to tell them apart.
void InitController::buildRow(ui::TableViewCell& cell, int code) {
    const ui::Rect fieldFrame{100, 10, 170, 25};
    const ui::Rect controlFrame{190, 10, 200, 25};
    switch (code) {
        case 0: {
            addRowLabel(cell, "服务器地址");
            addTextField(cell, fieldFrame, 0, serverUrl_)->setTextAlignment(ui::TextAlignment::Right);
            break;
        }
        case 10: {
            addRowLabel(cell, "会员名");
            auto field = addTextField(cell, fieldFrame, 10, userDefaults().current_PartyId());
            field->setTextAlignment(ui::TextAlignment::Right);
            field->setPlaceholder("输入会员名");
            break;
        }
        case 11:
            addRowLabel(cell, "保存密码");
            addSwitch(cell, controlFrame, 11, isSavePassword_);
            break;
        case 12:
            addRowLabel(cell, "隐藏会员名");
            addSwitch(cell, controlFrame, 12, isHidePartyId_);
            break;
        case 20:
            addRowLabel(cell, "皮肤设置");
            addSkinLabel(cell, controlFrame);
            break;
        case 21:
            addRowLabel(cell, "九宫格菜单");
            addSwitch(cell, controlFrame, 21, isGridMenu_);
            break;
        default: break;
    }
}

// The fields are held weakly once editing starts; selectOk reads only fields that were edited and
// otherwise keeps the loaded values.
void InitController::didBeginEditing(ui::TextField& field) {
    auto shared = std::static_pointer_cast<ui::TextField>(field.shared_from_this());
    if (field.tag() == 0) serverUrlField_ = shared;
    else if (field.tag() == 10) partyIdField_ = shared;
}

void InitController::switchValue(ui::Switch& sender) {
    switch (sender.tag()) {
        case 21: isGridMenu_ = sender.isOn(); break;
        case 12: isHidePartyId_ = sender.isOn(); break;
        case 11: isSavePassword_ = sender.isOn(); break;
        default: break;
    }
}

void InitController::selectOk() {
    // A second tap while the package downloads is ignored.
    if (streamDao_ && streamDao_->isRunning()) return;  // the package is on its way
    if (auto field = serverUrlField_.lock()) serverUrl_ = field->rawText();
    if (auto field = partyIdField_.lock()) partyId_ = field->rawText();

    // The settings are saved before the download, so they stay even when it fails.
    DKUserDefaults& defaults = userDefaults();
    defaults.setIsHidePartyId(isHidePartyId_);
    defaults.setIsSavePassword(isSavePassword_);
    defaults.setIsGridMenu(isGridMenu_);
    defaults.setCurrent_ServerUrl(serverUrl_);
    defaults.setCurrent_PartyId(partyId_);
    if (nPickerSelRow_ >= 0) defaults.setSkin_index(nPickerSelRow_);

    // The left button stays disabled while the download runs; only the error path enables it
    // again.
    if (auto left = leftBarButtonItem()) left->setEnabled(false);

    // The old package file is removed and an empty one written in its place before the download
    // starts.
    const std::string path = DKFunction::documentPath() + kPackageFile;
    base::Files::removeItem(path);
    base::Files::writeFileAtomically(path, "");

    const std::string url = skinPackageUrl(serverUrl_, partyId_);
    // An unusable member id goes through the same error path as a failed download, which
    // re-enables the button and closes the screen.
    if (url.empty()) {
        base::log("InitController: the member id cannot name a skin package");
        getServerError_returnMessage("99", DravikServerStreamDAO::kDownloadFailedMessage);
        return;
    }
    if (!streamDao_) streamDao_ = DravikServerStreamDAO::create();
    streamDao_->downloadFileWithUrlAsync_saveLocation_delegate(
        url, path, std::static_pointer_cast<DKServer2ViewDelegate>(std::static_pointer_cast<InitController>(shared_from_this())));
}

bool InitController::getDataFromServerSuccess(const base::Value&) {
    DKUserDefaults& defaults = userDefaults();
    // A package that does not unpack whole leaves the skins there are.
    if (DKFunction::unzipFile_withPath(kPackageFile, kSkinsFolder))
        installSkinsList(DKFunction::documentPath() + kSkinsFolder, DKFunction::documentPath() + kSkinsListFile);
    else
        base::log("InitController: the skin package was not installed; the skins stay as they were");
    // The bundle path is recorded and the first-setup flag cleared only after a successful
    // download.
    defaults.setBundlePath(base::Bundle::main().bundlePath());
    defaults.setIsSetupFirst(false);
    if (auto nav = navigationController()) nav->popViewController(true);
    return true;
}

// The code and message are ignored; the screen closes just as it does after success.
bool InitController::getServerError_returnMessage(const std::string&, const std::string&) {
    if (auto left = leftBarButtonItem()) left->setEnabled(true);
    if (auto nav = navigationController()) nav->popViewController(true);
    return true;
}
