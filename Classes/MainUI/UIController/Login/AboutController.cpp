/*
 * Fills the about screen's grouped table. Section 0 shows the application's name and version, read
 * from the info dictionary. The second section shows the four traffic counters from user defaults,
 * each formatted by getValueText. The title bar button sets the counters to 0 and reloads the
 * table.
 */
#include "Classes/MainUI/UIController/Login/AboutController.h"

#include <cstdio>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/MainUI/UIController/Login/TableCellType1.h"
#include "Platform/Base/Bundle.h"

namespace {

const DKClassRegistrar<AboutController> registeredAboutController("AboutController", []() -> std::shared_ptr<ui::ViewController> {
    return AboutController::initWithStyle(1);
});

// The app delegate's info dictionary is preferred, and the bundle's is used only when that one is
// null.
std::string infoText(const char* key) {
    base::Value info = DravikAppDelegate::getInfoDictionary();
    if (info.is_null()) info = base::Bundle::main().infoDictionary();
    return base::textAt(info, key);
}

std::string formatted(const char* format, double value) {
    char buffer[64];
    // snprintf truncates any output longer than the 64-byte buffer.
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

AboutController::AboutController(ui::TableViewStyle style) : DKTableViewController(style) {}

std::shared_ptr<AboutController> AboutController::initWithStyle(int style) {
    auto screen = std::make_shared<AboutController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

void AboutController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    setTitle(kTitle);
    tableview()->setBackgroundColor(ui::Color::clear());
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    rightBarButton_withStyle_selector(kResetTitle, 2, &AboutController::selectOk);
}

std::string AboutController::getValueText(long long n) {
    // For example, 500 gives "500B", 1536 gives 1536/1024 = "1.50K", and 1048576 gives "1.00M".
    // From 1073741824 bytes on, the text asks the user to clear the counters.
    if (n < 1024) return std::to_string(n) + "B";
    if (n < 1048576) return formatted("%0.2fK", static_cast<double>(n) / 1024);
    if (n < 1073741824) return formatted("%0.2fM", static_cast<double>(n) / 1048576);
    return "数据过大，请清空！";
}

void AboutController::selectOk() {
    DKUserDefaults& defaults = userDefaults();
    // Both this run's counters and the totals are set to 0.
    defaults.setCurrentReq(0);
    defaults.setCurrentRes(0);
    defaults.setTotalReq(0);
    defaults.setTotalRes(0);
    reloadData();
}

// Section 0 has the name and version rows, and every other section has the four counter rows.
int AboutController::tableView_numberOfRowsInSection(ui::TableView&, int section) { return section == 0 ? 2 : 4; }

std::shared_ptr<ui::TableViewCell> AboutController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                    const ui::IndexPath& indexPath) {
    auto cell = tableCell_withClass_withIdentifier(tableView, "TableCellType1", kCellIdentifier);
    cell->setBackgroundColor(ui::Color::white(1, 0.7));
    auto row = std::dynamic_pointer_cast<TableCellType1>(cell);
    // A cell that is not a TableCellType1 is returned without content.
    if (!row) return cell;
    DKUserDefaults& defaults = userDefaults();
    if (indexPath.section == 0) {
        if (indexPath.row == 0) row->show_withContent("软件名称：", infoText("CFBundleDisplayName"));
        else row->show_withContent("版本号：", infoText("CFBundleVersion"));
        return cell;
    }
    switch (indexPath.row) {
        case 0: row->show_withContent("本次发送流量：", getValueText(defaults.currentReq())); break;
        case 1: row->show_withContent("本次接收流量：", getValueText(defaults.currentRes())); break;
        case 2: row->show_withContent("发送流量总计：", getValueText(defaults.totalReq())); break;
        // Row 3, and any later row, shows the received total.
        default: row->show_withContent("接收流量总计：", getValueText(defaults.totalRes())); break;
    }
    return cell;
}
