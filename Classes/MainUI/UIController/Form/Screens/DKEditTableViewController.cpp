#include "Classes/MainUI/UIController/Form/Screens/DKEditTableViewController.h"

class DKEditTableViewController::FileRequest {};

DKEditTableViewController::DKEditTableViewController() : DKTableViewController() {}
DKEditTableViewController::DKEditTableViewController(ui::TableViewStyle style) : DKTableViewController(style) {}
DKEditTableViewController::~DKEditTableViewController() = default;

base::Value* DKEditTableViewController::fileAttach() { return nullptr; }
void DKEditTableViewController::showActionSheetOfFile(const base::Value&) {}
std::vector<std::string> DKEditTableViewController::captureButtonTitles(const base::Value&) { return {}; }
void DKEditTableViewController::addOtherShowMenu(ui::ActionSheet&) {}
void DKEditTableViewController::selectFilePathActionSheetEvent(int, ui::ActionSheet&) {}
void DKEditTableViewController::clickedButtonAtIndex(ui::ActionSheet&, int) {}
void DKEditTableViewController::didFinishPickingMediaWithInfo(svc::ImagePicker&, const base::Value&) {}
void DKEditTableViewController::didCancel(svc::ImagePicker&) {}
bool DKEditTableViewController::getUploadFileName() { return false; }
void DKEditTableViewController::setCacheFile(const std::string&) {}
void DKEditTableViewController::setFileData(const std::string&) {}
void DKEditTableViewController::getUploadFileNameSuccess(const base::Value&) {}
void DKEditTableViewController::uploadFileSuccess() {}
void DKEditTableViewController::viewFileContent() {}
void DKEditTableViewController::downloadFile() {}
void DKEditTableViewController::downloadFileSuccess() {}
std::optional<std::string> DKEditTableViewController::downloadFileName(const std::string&) { return std::nullopt; }
void DKEditTableViewController::clickedButtonAtIndex(ui::AlertView&, int) {}
bool DKEditTableViewController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    return DKTableViewController::getServerError_returnMessage(code, message);
}
void DKEditTableViewController::textFieldDone(ui::TextField&) {}
bool DKEditTableViewController::shouldChangeCharactersInRange(ui::TextField&, ui::TextRange, const std::string&) {
    return true;
}
bool DKEditTableViewController::acceptsDecimalEdit(const std::string&, ui::TextRange, const std::string&) {
    return true;
}
void DKEditTableViewController::keyboardDidShown(const base::Notification& n) { DKTableViewController::keyboardDidShown(n); }
void DKEditTableViewController::keyboardDidHidden(const base::Notification& n) { DKTableViewController::keyboardDidHidden(n); }
