#pragma once
// AboutController: the about screen ("关于") — the application's name and version, and the traffic
// counters of the server requests for this run and in total, with "清空流量统计" on the title bar
// to set them back to 0.
//
// Registered as "AboutController" with the factory `[]() -> std::shared_ptr<ui::ViewController>`
// (a grouped table).
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableViewController.h"

class AboutController : public DKTableViewController {
public:
    static constexpr const char* kTitle = "关于";
    static constexpr const char* kHelpPage = "/iphone/help/chapter02-03.html";
    static constexpr const char* kResetTitle = "清空流量统计";
    static constexpr const char* kCellIdentifier = "AboutTableCell";

    explicit AboutController(ui::TableViewStyle style = ui::TableViewStyle::Grouped);
    static std::shared_ptr<AboutController> initWithStyle(int style);
    std::string className() const override { return "AboutController"; }
    int identiferId() const override { return 0; }

    void viewDidLoad() override;

    // A byte count as the screen shows it: "<n>B" below 1024, "<n/1024>K" and "<n/1048576>M" with
    // two decimals below 1024 K and 1024 M, and "数据过大，请清空！" from 1 G on.
    static std::string getValueText(long long n);
    // Sets the four counters to 0 and shows them again.
    void selectOk();

    int numberOfSectionsInTableView(ui::TableView& tableView) override { (void)tableView; return 2; }
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
};
