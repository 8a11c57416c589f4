#pragma once
// DKUserDefaults: everything the client keeps that does not come from the server.
//
// - The build's constants, read once from the bundle's "DravikConstant.plist" when the object is
//   created (at launch). Creation also applies the launch rules: "isGridMenu", "isSavePassword",
//   "isAutoLogin" and "isSetupFirst" take the constants' values, the run's traffic counters start
//   at 0 and the guest user id is forgotten.
// - The user's settings and current account, read from and written to the standard user-defaults
//   store at every call (nothing is cached here, so a setting is on disk once its setter returns).
// - Saved accounts: "serverList" maps a server address to its accounts ("<member>||<user>") as
//   {"password": ""}. The passwords themselves live in a credentials file of their own beside the
//   settings file, readable by the owner only (mode 0600); the settings file never holds one.
// - Traffic counters of the server requests: this run, today, this month and in total. Today's and
//   this month's counters carry their date and start again from 0 when the date moves on.
// - Skins: the skins list (the platform folder's "images/skins.plist" once a package was installed,
//   else the bundle's "skins.plist"), each skin's colours with built-in values for the skins the
//   build ships, and skin images (the platform folder's "skins/" first, then the bundle).
// - Classes found by name (class_), for the screens and grids that are chosen by name.
//
// Guest mode (constants "GuestDefaultLogin" with "isValid" true) pins the account and server to the
// constants; a build-fixed member (constants "LoginWithHidePartyId" with "isValid" true) pins the
// member id and hides its field.
//
// One object per process, created on the first instance() call. Tests start a fresh one (after
// pointing the data root and the bundle at folders of their own) with resetInstanceForTesting().
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Classes/Core/DKClassRegistry.h"
#include "Platform/Base/Value.h"
#include "Platform/Geometry/Color.h"
#include "Platform/UI/Image.h"

class DKUserDefaults {
public:
    static DKUserDefaults& instance();
    // Drops the process-wide object; the next instance() reads the constants again and applies the
    // launch rules, as a new launch would. Tests only.
    static void resetInstanceForTesting();

    // Where current_ServerUrl turns when no server is stored: the application's default server
    // (the constants' "serverUrl", else the built-in default). Start-up may install its own.
    static void setDefaultServerUrlProvider(std::function<std::string()> provider);
    // The built-in default server address, used when the constants name none.
    static const char* const kBuiltInServerUrl;

    DKUserDefaults();
    DKUserDefaults(const DKUserDefaults&) = delete;
    DKUserDefaults& operator=(const DKUserDefaults&) = delete;

    // ---- constants (as read at creation) ----
    bool isDemoApplication() const { return isDemoApplication_; }
    bool needScreenVHChange() const { return needScreenVHChange_; }
    bool needModifyPassword() const { return needModifyPassword_; }
    bool needServerEditor() const { return needServerEditor_; }
    bool useShrinkTreeView() const { return useShrinkTreeView_; }
    bool dragListLastAndMore() const { return dragListLastAndMore_; }
    bool remoteNotification() const { return remoteNotification_; }
    bool useLastMenuAsShortKey() const { return useLastMenuAsShortKey_; }
    bool contactSync() const { return contactSync_; }
    int packegeSkinNumber() const { return packegeSkinNumber_; }
    // The guest account {"isValid", "PartyId", "UserId", "PWord"}; null outside guest mode.
    const base::Value& guestDefaultLogin() const { return guestDefaultLogin_; }
    // The "needLogoHeader" dictionary as stored (null when absent), its "isValid" and its
    // "hideNavigationBar".
    const base::Value& logoHeader() const { return logoHeader_; }
    bool needLogoHeader() const;
    bool hideNavigationBar() const;
    // True for a build-fixed member.
    bool needHidePartyId() const { return !loginWithHidePartyId_.is_null(); }

    // ---- switches ----
    bool isHidePartyId() const;  // always true for a build-fixed member
    void setIsHidePartyId(bool value);
    bool isSavePassword() const;  // always true in guest mode
    void setIsSavePassword(bool value);
    bool isAutoLogin() const;  // always true in guest mode
    void setIsAutoLogin(bool value);
    // Stored as "isHelpHidden", where true means that screens show their help button.
    bool isShowHelp() const;
    void setIsShowHelp(bool value);
    bool isGridMenu() const;
    void setIsGridMenu(bool value);
    bool isShowOpenOffice() const;
    void setIsShowOpenOffice(bool value);
    bool isSetupFirst() const;
    void setIsSetupFirst(bool value);

    // ---- installation ----
    std::optional<std::string> bundlePath() const;
    void setBundlePath(std::string_view path);
    // True when this installation runs for the first time: the stored bundle path differs from
    // the running bundle's. When none is stored, the running path is stored and the answer is true
    // (later calls answer false).
    bool isFirstUse();

    // ---- current account ----
    std::string current_ServerUrl() const;
    void setCurrent_ServerUrl(std::string_view url);
    std::string current_PartyId() const;
    void setCurrent_PartyId(std::string_view partyId);
    std::string current_UserId() const;
    void setCurrent_UserId(std::string_view userId);
    // The saved password of the current account on the current server ("" when none).
    std::string current_Password() const;
    // Saves the password of the current account on the current server, recording the account in
    // "serverList"; other accounts and servers keep theirs.
    void setCurrent_Password(std::string_view password);
    // {server: {"<member>||<user>": {"password": ""}}}; null when none is stored.
    base::Value serverList() const;
    // Stores the list as it is given, without password texts (any found go to the credentials
    // file); saved passwords of accounts no longer in the list are forgotten.
    void setServerList(const base::Value& list);
    std::string current_GuestUserId() const;
    void setCurrent_GuestUserId(std::string_view userId);

    // ---- other settings ----
    std::string ctime() const;
    void setCtime(std::string_view value);
    int msgTime() const;  // 300 when never set
    void setMsgTime(int value);
    int skin_index() const;
    void setSkin_index(int index);
    std::optional<std::string> deviceToken() const;
    void setDeviceToken(std::string_view token);

    // ---- traffic counters (characters of JSON text, bytes of file transfers) ----
    long long currentReq() const;
    void setCurrentReq(long long value);
    long long currentRes() const;
    void setCurrentRes(long long value);
    long long totalReq() const;
    void setTotalReq(long long value);
    long long totalRes() const;
    void setTotalRes(long long value);
    // Today's and this month's counts. A count stored for another day (month), or in another form,
    // is stored again as 0 for today and read as 0. The setters store the count with today's date.
    long long currentDayReq();
    void setCurrentDayReq(long long value);
    long long currentDayRes();
    void setCurrentDayRes(long long value);
    long long currentMonthReq();
    void setCurrentMonthReq(long long value);
    long long currentMonthRes();
    void setCurrentMonthRes(long long value);
    // Adds to the four counters of what went to (came from) the server: this run, total, today and
    // this month. Nothing is written for 0.
    void addRequestTraffic(long long amount);
    void addReplyTraffic(long long amount);

    // ---- skins ----
    // {"skin_number", "skin_lists": [{"skin_name", colour texts...}]}; null when none can be read.
    // Once read it is kept for the rest of the run.
    const base::Value& skinsPlist();
    // How many skins the user may choose from; puts a stored skin index beyond the list back to 0.
    int skin_number();
    std::string skinName(int index);

    ui::Color navigationBarColor(int index);
    ui::Color skin_navigationBarColor();
    ui::Color skin_tabBarColor();
    ui::Color skin_bgListLabelSpaceColor();
    ui::Color skin_bgTableEvenColor();
    ui::Color skin_bgTableOddColor();
    ui::Color skin_segmentedControlColor();
    ui::Color skin_withFormButtonFontColor();
    ui::Color skin_menuFontColor();
    ui::Color listViewCellRectColor_Odd();
    ui::Color listViewCellRectColor_Even();
    ui::Color listViewCellLineColor();
    ui::Color listViewCellLineLowColor();
    ui::Color viewCellTitleBackgroundColor() const { return ui::Color::clear(); }

    // A skin image: the platform folder's "skins/<prefix><name>_no<index + 1>.png" when a skins
    // list is held, the file exists and this is not a first use; else the bundle's
    // "<name>_no<index>.png", else "<name>_default.png"; null when the bundle has neither.
    std::shared_ptr<ui::Image> getImage_withIndex_additonText(const std::string& name, int index,
                                                              const std::string& prefix);
    std::shared_ptr<ui::Image> bgViewImage(int index);
    std::shared_ptr<ui::Image> skin_bgViewImg();
    std::shared_ptr<ui::Image> skin_bgMenuCellImg();
    std::shared_ptr<ui::Image> skin_bgAListEvenBg();
    std::shared_ptr<ui::Image> skin_bgAListOddBg();
    std::shared_ptr<ui::Image> skin_bgListLabelImg();
    std::shared_ptr<ui::Image> skin_bgSectionImg();
    std::shared_ptr<ui::Image> skin_bgLoginImg();
    std::shared_ptr<ui::Image> skin_logintitleImg();
    std::shared_ptr<ui::Image> skin_loginlogoImg();
    std::shared_ptr<ui::Image> skin_logoTitle();
    std::shared_ptr<ui::Image> skin_withFormButtonBg();
    std::shared_ptr<ui::Image> skin_btnLoginImg();
    std::shared_ptr<ui::Image> skin_btnAboutImg();
    std::shared_ptr<ui::Image> skin_btnAccountImg();
    std::shared_ptr<ui::Image> skin_btnConfigImg();
    std::shared_ptr<ui::Image> skin_btnDemoImg();

    // ---- classes by name ----
    // The class registered under `name`; null when no class bears it.
    const DKClass* class_(const std::string& name) const;

    // The credentials file kept beside the settings file.
    static std::string credentialsPath();

private:
    // Colour table row: the skins-list key and the built-in texts for skin 1, skin 2 and the rest.
    struct SkinColor;
    ui::Color skinColor(const SkinColor& color, int index);
    std::shared_ptr<ui::Image> skinImage(const std::string& name);
    std::string imagePrefix() const;
    const base::Value* skinEntry(int index);

    long long datedCounter(const char* key, bool daily);
    void setDatedCounter(const char* key, bool daily, long long value);

    bool guestMode() const { return !guestDefaultLogin_.is_null(); }
    std::string accountKey() const;
    void moveStoredPasswords();

    bool isDemoApplication_ = false;
    bool needScreenVHChange_ = false;
    bool needModifyPassword_ = false;
    bool needServerEditor_ = false;
    base::Value logoHeader_;
    base::Value guestDefaultLogin_;
    base::Value loginWithHidePartyId_;
    std::optional<std::string> defaultServerUrl_;
    base::Value skinsPlist_;
    bool skinsPlistRead_ = false;
    int packegeSkinNumber_ = 0;
    bool useShrinkTreeView_ = false;
    bool dragListLastAndMore_ = false;
    bool remoteNotification_ = false;
    bool useLastMenuAsShortKey_ = false;
    bool contactSync_ = false;
};
