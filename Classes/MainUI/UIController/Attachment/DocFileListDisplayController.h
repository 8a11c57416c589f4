#pragma once
// DocFileListDisplayController: the office documents lying in the Documents folder, one section
// per extension, handed to the form below for upload when one is chosen. A name is listed when its
// extension is one of kExtensions written in small letters, with a capital first letter or all in
// capitals ("pdf", "Pdf", "PDF"; not "pDf"), and only names an attachment may have: a plain file
// name without ";" or "=" (the record's name travels in the description of later downloads).
//
// The form below is the receiver (DKAttachmentReceiver): getUploadFileName, then setCacheFile with
// the document's name and setFileData with its path; then the picker pops.
//
// Registered as "DocFileListDisplayController" (factory `[]() -> std::shared_ptr<ui::ViewController>`).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKTableViewController.h"

class DocFileListDisplayController : public DKTableViewController {
public:
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr const char* kExtensions[] = {"docx", "pptx", "xlsx", "doc", "pdf", "ppt", "rtf", "txt", "xls", "zip"};

    DocFileListDisplayController();
    static std::shared_ptr<DocFileListDisplayController> create() { return std::make_shared<DocFileListDisplayController>(); }
    std::string className() const override { return "DocFileListDisplayController"; }

    bool isMultiFile() const { return isMultiFile_; }
    void setIsMultiFile(bool on) { isMultiFile_ = on; }
    // The extensions found (lower case), in the order first met; one section each.
    const std::vector<std::string>& keys() const { return keys_; }
    const std::map<std::string, std::vector<std::string>>& fileList() const { return fileList_; }

    static std::string dataFilePath();
    // The lower-cased extension under which `name` is listed, or nothing.
    static std::optional<std::string> listedExtension(const std::string& name);

    void viewDidLoad() override;
    // Reads the Documents folder again.
    void loadFileList();
    // Hands the file of that row to the screen below and pops.
    void chooseFile(int section, int row);

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    const std::string* fileAt(int section, int row) const;

    bool isMultiFile_ = false;
    std::vector<std::string> keys_;
    std::map<std::string, std::vector<std::string>> fileList_;
};
