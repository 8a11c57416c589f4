#pragma once
// RarOrZipController: the entries of a rar or zip attachment as the server reads them from the
// archive ("getFileList"), one row each with the entry's name at the left and its size at the
// right, in the server's order. The client never fetches or unpacks the archive: a tapped entry
// is previewed by the server again (DKFieldTap::filePreview_dataFrom_fileInfo) with the entry's
// location inside the archive as the file name and the archive's location as the location, so a
// nested archive opens another list and any other entry the document page viewer.
//
// Registered as the field editors' ArchiveViewer. Entries are outside data: a value of the wrong
// type shows as empty, a reply that is not a list gives an empty list, and an entry without a
// location opens nothing.
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableViewController.h"
#include "Platform/Base/Value.h"

struct DKFieldEditorContext;

class RarOrZipController : public DKTableViewController {
public:
    static constexpr int kNameTag = 1;
    static constexpr int kSizeTag = 2;

    RarOrZipController();
    static std::shared_ptr<RarOrZipController> create() { return std::make_shared<RarOrZipController>(); }
    std::string className() const override { return "RarOrZipController"; }

    // Pushed (animated) on the opener's stack, titled with the archive's name, and asked for the
    // entries of `context.fileParam` ({"fname", "lcn"}) from `context.dataFrom`.
    static bool open(const DKFieldEditorContext& context);

    void getDataFromServer_fileParam(const std::string& dataFrom, const base::Value& fileParam);
    bool getDataFromServerSuccess(const base::Value& result) override;

    const std::string& dataFrom() const { return dataFrom_; }
    const std::string& lcn() const { return lcn_; }
    const base::Value& fileInfos() const { return fileInfos_; }

    // The text shown for an entry's "fname" or "size": a text as it is, a number in decimal,
    // anything else empty.
    static std::string shownText(const base::Value& entry, const char* key);
    // The size shown for an entry: a bare count of bytes (a whole number, or a text of digits)
    // with its unit, in the form the server writes its other sizes ("71 B", "3.3 KB", "1.2 MB");
    // any other size as shownText gives it.
    static std::string sizeText(const base::Value& entry);

    void viewDidLoad() override;
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::string dataFrom_;
    std::string lcn_;
    base::Value fileInfos_ = base::Value::array();
};
