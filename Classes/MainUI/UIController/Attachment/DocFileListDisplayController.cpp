/*
 * Lists document files from the Documents folder, grouped by extension, and passes the chosen one
 * to the screen beneath it on the navigation stack. loadFileList fills keys_ (the section order)
 * and fileList_ (the names per extension). The table callbacks and chooseFile read both through
 * fileAt, which turns an out-of-range index into null. A choice is checked against the
 * attachment-name rule before anything is handed over, and the picker then pops whether or not a
 * receiver took the file.
 */
#include "Classes/MainUI/UIController/Attachment/DocFileListDisplayController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

// The registry builds this screen by name with no arguments; the list screen's document item asks
// for a screen under this name.
const DKClassRegistrar<DocFileListDisplayController> registeredDocFileListDisplayController(
    "DocFileListDisplayController",
    []() -> std::shared_ptr<ui::ViewController> { return DocFileListDisplayController::create(); });

// Said when a listed name cannot be sent as the upload's name.
const char* const kUnsafeNameMessage = "文件名不能包含“;”或“=”，请改名后再上传。";

}  // namespace

DocFileListDisplayController::DocFileListDisplayController() : DKTableViewController(ui::TableViewStyle::Plain) {}

std::string DocFileListDisplayController::dataFilePath() { return base::Paths::documentsDir(); }

std::optional<std::string> DocFileListDisplayController::listedExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    // A dot at index 0 leaves no base name (as in ".pdf"), so the name is not listed; a name
    // ending in "." has an empty extension, which matches nothing.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    const std::string ext = name.substr(dot + 1);
    for (const char* known : kExtensions) {
        const std::string lower = known;
        std::string capital = lower;
        // Only the first letter is raised, by ASCII arithmetic; every known extension starts with
        // a small letter, so "pdf" yields "Pdf".
        capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
        // For example, "Report.PDF" gives "PDF", which equals the upper-case form of "pdf", so the
        // file is listed under "pdf"; "a.pDf" matches none of the three forms.
        if (ext == lower || ext == capital || ext == base::toUpperAscii(lower)) return lower;
    }
    return std::nullopt;
}

void DocFileListDisplayController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    if (tableview()) tableview()->setBackgroundColor(ui::Color::clear());
    loadFileList();
}

void DocFileListDisplayController::loadFileList() {
    // Both containers are rebuilt together, because sections index keys_ and rows index the vector
    // stored under that key.
    keys_.clear();
    fileList_.clear();
    const std::string dir = dataFilePath();
    // A folder that cannot be read lists nothing instead of failing.
    for (const auto& name : base::Files::listDirectory(dir).value_or(std::vector<std::string>{})) {
        const auto ext = listedExtension(name);
        // Directories named like documents, such as a folder called "old.zip", are skipped.
        if (!ext || base::Files::isDirectory(base::Files::appendPathComponent(dir, name))) continue;
        // keys_ keeps the extensions in the order the directory listing first meets them; the map
        // alone would sort them.
        auto [it, added] = fileList_.try_emplace(*ext);
        if (added) keys_.push_back(*ext);
        it->second.push_back(name);
    }
    reloadData();
}

const std::string* DocFileListDisplayController::fileAt(int section, int row) const {
    if (section < 0 || section >= static_cast<int>(keys_.size())) return nullptr;
    // at() finds its key here, because every key in keys_ was inserted into fileList_ in the same
    // pass.
    const auto& files = fileList_.at(keys_[static_cast<std::size_t>(section)]);
    if (row < 0 || row >= static_cast<int>(files.size())) return nullptr;
    return &files[static_cast<std::size_t>(row)];
}

int DocFileListDisplayController::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(keys_.size()); }

int DocFileListDisplayController::tableView_numberOfRowsInSection(ui::TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(keys_.size())) return 0;
    return static_cast<int>(fileList_.at(keys_[static_cast<std::size_t>(section)]).size());
}

std::shared_ptr<ui::TableViewCell> DocFileListDisplayController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Reused cells have their font, colour and text set again each time, so nothing from an
    // earlier row remains.
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
    const std::string* name = fileAt(indexPath.section, indexPath.row);
    auto label = cell->textLabel();
    label->setFont(ui::Font::system(16));
    label->setBackgroundColor(ui::Color::clear());
    label->setText(name ? *name : std::string());
    // The icon name comes from the section's lower-case extension, for example "file-pdf.png".
    cell->imageView()->setImage(ui::Image::named("file-" + keys_[static_cast<std::size_t>(indexPath.section)] + ".png"));
    return cell;
}

void DocFileListDisplayController::tableView_didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    chooseFile(indexPath.section, indexPath.row);
}

void DocFileListDisplayController::chooseFile(int section, int row) {
    const std::string* name = fileAt(section, row);
    auto nav = navigationController();
    // With no file at that index or no stack, nothing happens and the picker stays open.
    if (!name || !nav) return;
    // The name becomes the attachment's name in the record, which later downloads send in their
    // "key=value;..." description.
    if (!DravikServerStreamDAO::isAttachmentFileName(*name)) {
        // The message goes through the shared error path with code "99"; the picker stays open so
        // another file can be chosen.
        DKErrorManagement::instance().doError_returnMessage("99", kUnsafeNameMessage);
        return;
    }
    const auto stack = nav->viewControllers();
    std::shared_ptr<ui::ViewController> below;
    // The receiver is the screen directly under this one; starting the loop at 1 means a picker at
    // the bottom of the stack has no receiver.
    for (std::size_t i = 1; i < stack.size(); ++i)
        if (stack[i].get() == this) below = stack[i - 1];
    const std::string file = *name;  // the list may be read again before the pop
    // Keeps this screen alive until the method returns, even after the pop drops the stack's
    // reference.
    auto self = shared_from_this();
    // The file is handed over only when the receiver accepts an upload through getUploadFileName;
    // otherwise the picker just pops.
    if (auto receiver = std::dynamic_pointer_cast<DKAttachmentReceiver>(below); receiver && receiver->getUploadFileName()) {
        receiver->setCacheFile(file);
        // The cache file gets the bare name, and the file data gets the full path in the Documents
        // folder.
        receiver->setFileData(base::Files::appendPathComponent(dataFilePath(), file));
    }
    nav->popViewController(true);
}
