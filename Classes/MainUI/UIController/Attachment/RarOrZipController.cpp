/*
 * Shows an archive's entries as the server lists them. open pushes the screen and asks for the
 * list. getDataFromServerSuccess stores the reply and reloads the table, and each row shows an
 * entry's name and its formatted size. A tap builds a file info from the entry's "lcn" and the
 * archive's own "lcn", and passes it with dataFrom_ to DKFunction::filePreview_dataFrom_fileInfo.
 * dataFrom_ and lcn_ are set by getDataFromServer_fileParam, so a tap relies on that request
 * having been made.
 */
#include "Classes/MainUI/UIController/Attachment/RarOrZipController.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

// Built during static initialisation, it binds the ArchiveViewer kind to open before any editor is
// asked for.
const DKFieldEditorRegistrar registeredArchiveViewer(DKFieldEditorKind::ArchiveViewer, &RarOrZipController::open);

}  // namespace

RarOrZipController::RarOrZipController() : DKTableViewController(ui::TableViewStyle::Plain) {}

bool RarOrZipController::open(const DKFieldEditorContext& context) {
    auto nav = context.nav.lock();
    // The opener's navigation stack is held weakly; once it is gone nothing is pushed and false
    // tells the caller.
    if (!nav) return false;
    auto screen = create();
    nav->pushViewController(screen, true);
    screen->setTitle(context.title);
    if (screen->navigationBar() && screen->navigationBar()->tilteLabel())
        screen->navigationBar()->tilteLabel()->setText(context.title);
    screen->getDataFromServer_fileParam(context.dataFrom, context.fileParam);
    return true;
}

void RarOrZipController::getDataFromServer_fileParam(const std::string& dataFrom, const base::Value& fileParam) {
    dataFrom_ = dataFrom;
    lcn_ = base::textAt(fileParam, "lcn");
    // shared_from_this needs the screen to be owned by a shared_ptr, which create and open ensure.
    // The DAO gets only a weak_ptr, so the request does not keep the screen alive.
    auto self = std::static_pointer_cast<RarOrZipController>(shared_from_this());
    DravikServerDAO::sharedInstance().getFileList_fileParam_delegate(dataFrom, fileParam,
                                                                     std::weak_ptr<DKServer2ViewDelegate>(self));
}

bool RarOrZipController::getDataFromServerSuccess(const base::Value& result) {
    // A reply that is not an array gives an empty list, so the table shows no rows.
    fileInfos_ = result.is_array() ? result : base::Value::array();
    reloadData();
    return true;
}

std::string RarOrZipController::shownText(const base::Value& entry, const char* key) {
    const base::Value* v = base::member(entry, key);
    // Booleans, nulls, arrays and objects show as empty.
    if (!v || !(v->is_string() || v->is_number())) return {};
    return base::description(*v);
}

std::string RarOrZipController::sizeText(const base::Value& entry) {
    const std::string text = shownText(entry, "size");
    // " 2048 " trims to "2048" and goes on to the units. "1.5MB" or a 20-digit text is not plain
    // digits and is shown as given. At most 19 digits keeps std::stoull within unsigned long long,
    // so it cannot throw.
    const std::string digits = base::trim(text);
    // Past 19 digits it is no byte count a file has.
    if (digits.empty() || digits.size() > 19 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    const unsigned long long bytes = std::stoull(digits);
    // 1023 gives "1023 B".
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // 3400 bytes give 3.32, shown as "3.3 KB". 1258291 bytes give 1228.8, which is at least
    // 1023.95, so they are divided again to 1.2 and shown as "1.2 MB". Above EB the loop stops and
    // the value stays in EB.
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 1023.96 KB reads as 1.0 MB, not as 1024.0 KB.
    while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char out[32];
    // At most about 16 EB fits in unsigned long long, so 32 bytes hold any result.
    std::snprintf(out, sizeof out, "%.1f %s", value, kUnits[unit]);
    return out;
}

void RarOrZipController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    // The table fills the screen's full bounds.
    if (tableview()) tableview()->setFrame(ui::Rect{0, 0, width(), height()});
}

int RarOrZipController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    // A list longer than an int can count shows only the first INT_MAX rows.
    return static_cast<int>(std::min<std::size_t>(fileInfos_.size(), std::numeric_limits<int>::max()));
}

std::shared_ptr<ui::TableViewCell> RarOrZipController::tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                     const ui::IndexPath& indexPath) {
    char identifier[64];
    // Each row has its own identifier, so a dequeued cell is always one that showed this same row
    // before.
    std::snprintf(identifier, sizeof identifier, "RarOrZipTableCell-%d-%d", indexPath.section, indexPath.row);
    auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    // A row past the list reads an empty object and shows empty texts.
    const base::Value& entry = static_cast<std::size_t>(indexPath.row) < fileInfos_.size()
                                   ? fileInfos_[static_cast<std::size_t>(indexPath.row)]
                                   : base::Value::object();
    auto content = cell->contentView();
    auto label = [&](int tag, ui::Rect frame, ui::Font font) {
        // The labels are found by tag, so a reused cell keeps its labels, and only their text is
        // set again.
        auto l = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(tag));
        if (!l) {
            // The frame is set only when the label is created, so the size label keeps the
            // position that width() gave at that time.
            l = ui::Label::create(frame);
            l->setTag(tag);
            l->setFont(font);
            l->setBackgroundColor(ui::Color::clear());
            content->addSubview(l);
        }
        return l;
    };
    label(kNameTag, ui::Rect{15, 6, 200, 32}, ui::Font::boldSystem(18))->setText(shownText(entry, "fname"));
    label(kSizeTag, ui::Rect{width() - 90, 6, 80, 32}, ui::Font::system(16))->setText(sizeText(entry));
    return cell;
}

void RarOrZipController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // An index outside the list is ignored.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= fileInfos_.size()) return;
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath))
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    const base::Value& entry = fileInfos_[static_cast<std::size_t>(indexPath.row)];
    // The entry's place inside the archive names it; the archive's location says where it is.
    const base::Value fileInfo{{"fname", shownText(entry, "lcn")}, {"lcn", lcn_}};
    // The preview decides what opens: another archive list or the document viewer.
    DKFunction::filePreview_dataFrom_fileInfo(shared_from_this(), dataFrom_, fileInfo);
}
