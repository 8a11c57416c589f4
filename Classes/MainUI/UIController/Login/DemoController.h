#pragma once
// DemoController: the demonstration systems ("应用演示") on the demo server. Its rows come from the
// bundle's "DemoMenus.plist": "serverUrl" (the demo server's address) and "menus", rows of five
// texts — icon, title, member id, user id, password. Without the file the screen has no rows.
//
// Choosing a row points the whole client's servlet at the demo server and logs in there; a
// successful login reports the statistics, loads the layout cache for the demo servlet and
// account, and opens the tab bar (when the reply has shortcut items) or the menu screen titled
// with the row's title. The current member, user and server settings stay untouched.
//
// Registered as "DemoController" with the factory `[]() -> std::shared_ptr<ui::ViewController>`
// (a grouped table).
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableViewController.h"

class loginStat;

class DemoController : public DKTableViewController {
public:
    static constexpr const char* kTitle = "应用演示";
    static constexpr const char* kCellIdentifier = "MenuTableCell";
    static constexpr const char* kResourceName = "DemoMenus";
    static constexpr double kDeselectDelay = 0.5;

    explicit DemoController(ui::TableViewStyle style = ui::TableViewStyle::Grouped);
    ~DemoController() override;
    static std::shared_ptr<DemoController> initWithStyle(int style);
    std::string className() const override { return "DemoController"; }
    int identiferId() const override { return 0; }

    void viewDidLoad() override;
    // Reads the demo server and the rows from the bundle's resource file.
    void initDemoMenus();
    void deselect();
    void doLogin();
    bool getDataFromServerSuccess(const base::Value& result) override;

    // ---- properties ----
    const base::Value& demoMenus() const { return demoMenus_; }
    void setDemoMenus(base::Value menus) { demoMenus_ = std::move(menus); }
    const std::string& partyId() const { return partyId_; }
    void setPartyId(std::string value) { partyId_ = std::move(value); }
    const std::string& userId() const { return userId_; }
    void setUserId(std::string value) { userId_ = std::move(value); }
    const std::string& password() const { return password_; }
    void setPassword(std::string value) { password_ = std::move(value); }
    // The demo server's servlet.
    const std::string& serverUrl() const { return serverUrl_; }
    void setServerUrl(std::string value) { serverUrl_ = std::move(value); }
    const std::string& demoTitle() const { return demoTitle_; }
    void setDemoTitle(std::string value) { demoTitle_ = std::move(value); }
    const std::shared_ptr<loginStat>& statJsonDao() const { return statJsonDao_; }

    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    // The text at `index` of row `row`; "" when absent.
    std::string rowText(std::size_t row, std::size_t index) const;

    base::Value demoMenus_ = base::Value::array();
    std::string partyId_, userId_, password_, serverUrl_, demoTitle_;
    // The demo server's address without the servlet path.
    std::string demoServer_;
    std::shared_ptr<loginStat> statJsonDao_;
};
