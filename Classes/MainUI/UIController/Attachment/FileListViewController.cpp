/*
 * Screen for a multi-file field: it shows the field's attachments from its "fi" list, and in edit
 * mode lets the user add files through a capture bar and show or delete rows through an action
 * sheet. The field data lives in fieldData_. fileArrayTemp_ holds the rows shown: it is rebuilt
 * from the field after each delete and appended to after each upload, and storeField writes
 * fieldData_ back to the form after every change. Captures and uploads go through upload_, which
 * calls back getUploadFileName, attachmentUploaded or attachmentUploadFailed on this screen. View
 * mode only shows rows and never writes the field.
 */
#include "Classes/MainUI/UIController/Attachment/FileListViewController.h"

#include <algorithm>

#include "Classes/MainUI/UIController/Attachment/DKAttachmentEntry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TableViewCell.h"

namespace {

using base::Value;

// Field editors of kind FileList open this screen through open(), which pushes a plain-style table
// onto the field's stack.
const DKFieldEditorRegistrar registeredFileList(DKFieldEditorKind::FileList, &FileListViewController::open);

// Ties each bar tag to its code in the field's "fun" text, the item's title and its image.
struct CaptureItem {
    int tag;
    const char* code;
    const char* title;
    const char* image;
};
// In bar order, whatever the order of the codes.
constexpr CaptureItem kCaptureItems[] = {
    {FileListViewController::kTakePhoto, "2", "拍摄照片", "camera.png"},
    {FileListViewController::kRecordMovie, "1", "录制视频", "camera.png"},
    {FileListViewController::kPhotoLibrary, "3", "从照片库中选择", "photos.png"},
};

// Returns the lower-cased text after the last dot, for example "jpg" for "IMG.JPG"; a name without
// a dot gives an extension that matches no known icon.
std::string extensionOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : base::toLowerAscii(std::string_view(fileName).substr(dot + 1));
}

}  // namespace

FileListViewController::FileListViewController() : FileListViewController(ui::TableViewStyle::Plain) {}
FileListViewController::FileListViewController(ui::TableViewStyle style) : DKTableViewController(style) {}

// Gives the delegate registrations a pointer of this type; it needs the screen to be held by a
// shared_ptr, as open() makes it.
std::shared_ptr<FileListViewController> FileListViewController::self() {
    return std::static_pointer_cast<FileListViewController>(shared_from_this());
}

bool FileListViewController::open(const DKFieldEditorContext& context) {
    return DKFieldEditors::pushFieldScreen(context, std::make_shared<FileListViewController>(ui::TableViewStyle::Plain));
}

// ---- set-up ----

std::vector<int> FileListViewController::captureTags(const Value& field) {
    // With no "fun" member, or a null one, the bar shows all three items.
    std::vector<int> tags;
    const Value* fun = base::member(field, "fun");
    if (!fun || fun->is_null()) {
        for (const auto& item : kCaptureItems) tags.push_back(item.tag);
        return tags;
    }
    std::vector<std::string> codes;
    // Otherwise "fun" is read as text split on ";" with spaces trimmed. For example, "3; 2" gives
    // the photo item, then the library item, in bar order; codes that match no item are ignored.
    for (std::string code : base::split(base::description(*fun), ";")) codes.push_back(base::trim(code));
    for (const auto& item : kCaptureItems)
        if (std::find(codes.begin(), codes.end(), item.code) != codes.end()) tags.push_back(item.tag);
    return tags;
}

std::string FileListViewController::iconName(const std::string& fileName) {
    static const char* const kKnown[] = {"doc", "jpeg", "jpg", "pdf", "png", "ppt", "rtf",
                                         "tiff", "txt", "xls", "zip", "docx", "pptx", "xlsx"};
    const std::string ext = extensionOf(fileName);
    // Only listed extensions have their own icon, for example "file-png.png" for "a.PNG"; every
    // other name uses "file-unknow.png".
    if (std::find(std::begin(kKnown), std::end(kKnown), ext) != std::end(kKnown)) return "file-" + ext + ".png";
    return "file-unknow.png";
}

void FileListViewController::viewDidLoad() {
    DKTableViewController::viewDidLoad();
    // The toolbar state is saved so viewWillDisappear can put it back as this screen found it.
    if (auto nav = navigationController()) toolbarHidden_ = nav->isToolbarHidden();
    Value& files = DKAttachmentEntry::files(fieldData_);
    // Unmarked entries become "normal" before the rows are taken, so every row shown has a state
    // that later deletes can act on.
    DKAttachmentEntry::markOpened(files);
    fileArrayTemp_ = DKAttachmentEntry::shownRows(files);
    if (isViewMode_) {
        setTitle(kViewTitle);
        leftBarButton_withStyle_selector(kBackTitle, 0, &FileListViewController::selectCancelAction);
    } else {
        setTitle(kEditTitle);
        leftBarButton_withStyle_selector(kBackTitle, 0, &FileListViewController::selectAction);
        addCaptureBar();
        // The field now holds its list and marks, as the rows show them.
        storeField();
    }
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
    reloadData();
}

void FileListViewController::viewWillDisappear(bool animated) {
    DKTableViewController::viewWillDisappear(animated);
    // Restores the toolbar state read in viewDidLoad, with animation.
    if (auto nav = navigationController()) nav->setToolbarHidden(toolbarHidden_, true);
}

void FileListViewController::leftBarButton_withStyle_selector(const std::string& title, int style,
                                                              BarAction action) {
    DKTableViewController::leftBarButton_withStyle_selector(title, style, std::move(action));
}

void FileListViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    DKTableViewController::didRotateFromInterfaceOrientation(from);
    // The bar and table frames are set by hand, so they are recomputed for the new size.
    placeCaptureBar();
}

void FileListViewController::placeCaptureBar() {
    if (!captureBar_) return;
    const double w = width(), h = height();
    // The bar sits flush with the bottom at its fixed height, and the table takes the remaining
    // height above it; with no bar, nothing is moved.
    captureBar_->setFrame(ui::Rect{0, h - kCaptureBarHeight, w, kCaptureBarHeight});
    // The rows end where the bar begins.
    if (const auto& table = tableview()) table->setFrame(ui::Rect{0, 0, w, h - kCaptureBarHeight});
}

void FileListViewController::addCaptureBar() {
    captureBar_ = ui::TabBar::create();
    captureBar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    // The bar holds only a weak reference to this screen.
    captureBar_->setDelegate(std::weak_ptr<ui::TabBarDelegate>(self()));
    std::vector<ui::TabBarItemPtr> items;
    const bool camera = svc::ImagePicker::isSourceTypeAvailable(svc::ImagePickerSourceType::Camera);
    for (int tag : captureTags(field_)) {
        // Every tag from captureTags comes from kCaptureItems, so the search always finds its
        // item.
        const auto& c = *std::find_if(std::begin(kCaptureItems), std::end(kCaptureItems),
                                      [tag](const CaptureItem& i) { return i.tag == tag; });
        auto item = ui::TabBarItem::create(c.title, ui::Image::named(c.image), c.tag);
        // Camera items stay on the bar but are disabled when the device has no camera; the library
        // item is always enabled.
        if (tag != kPhotoLibrary) item->setEnabled(camera);
        items.push_back(std::move(item));
    }
    captureBar_->setItems(std::move(items));
    // The bar is added to the client view and then placed, which also shrinks the table above it.
    clientView()->addSubview(captureBar_);
    placeCaptureBar();
}

void FileListViewController::storeField() {
    // Nothing is written in view mode or without a field name; the form is reached through a weak
    // reference, and nothing is written unless it accepts field writes.
    if (isViewMode_ || fieldName_.empty()) return;
    auto form = form_.lock();
    if (auto* target = dynamic_cast<DKFieldWriteTarget*>(form.get()))
        target->writeField(DKFieldWrite{fieldName_, fieldData_, Value(), {}});
}

// ---- leaving ----

void FileListViewController::selectAction() {
    // The running upload ends in this screen, which records the file in the field: leaving now
    // would lose it.
    if (!upload_->mayCapture(*this)) return;
    // The field's text shows the names of the shown rows joined with ",".
    DKLookupScreen::showText(valueField_, DKAttachmentEntry::displayText(fileArrayTemp_));
    storeField();
    if (auto nav = navigationController()) nav->popViewController(true);
}

// Leaves without writing anything; in view mode nothing was changed.
void FileListViewController::selectCancelAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

// ---- capture ----

void FileListViewController::didSelectItem(ui::TabBar& bar, ui::TabBarItem& item) {
    // The bar holds commands, not a selection.
    bar.setSelectedItem(nullptr);
    // Clearing the selection first lets the same item be tapped again.
    captureWithTag(item.tag());
}

void FileListViewController::captureWithTag(int tag) {
    using Capture = DKAttachmentUpload::Capture;
    // The picker gets only a weak reference to this screen as its delegate.
    auto picked = std::weak_ptr<svc::ImagePickerDelegate>(self());
    switch (tag) {
        case kTakePhoto: upload_->capture(*this, Capture::Photo, picked); break;
        case kRecordMovie: upload_->capture(*this, Capture::Movie, picked); break;
        // The library item lets the user pick movies as well as photos.
        case kPhotoLibrary: upload_->capture(*this, Capture::LibraryWithMovies, picked); break;
        case kDocumentPicker:
        case kSignature: {
            // The document and signature screens are pushed only when upload_ allows a new
            // capture; the document screen hands its file back through getUploadFileName,
            // setCacheFile and setFileData when it pops.
            if (!upload_->mayCapture(*this)) return;
            auto screen = DKAttachmentUpload::laterScreen(tag == kSignature ? "CASignUntitledViewController"
                                                                            : "DocFileListDisplayController");
            // If no screen is registered under that name or there is no stack, nothing is pushed.
            if (auto nav = navigationController(); screen && nav) nav->pushViewController(screen, true);
            break;
        }
        default: break;
    }
}

void FileListViewController::didFinishPickingMediaWithInfo(svc::ImagePicker& picker, const Value& info) {
    // The smallest file (quality 0), as the list has always sent its photos.
    DKAttachmentUpload::takePickedMedia(picker, info, 0.0, *this);
}

// Cancelling only closes the picker; nothing is added.
void FileListViewController::didCancel(svc::ImagePicker& picker) { picker.dismissViewController(true); }

bool FileListViewController::getUploadFileName() {
    // The upload's host is set here, when a screen hands over a file, so the upload's callbacks
    // reach this screen.
    upload_->setHost(std::weak_ptr<DKAttachmentUpload::Host>(self()));
    return upload_->getUploadFileName();
}

void FileListViewController::setCacheFile(const std::string& name) { upload_->setCacheFile(name); }

void FileListViewController::setFileData(const std::string& path) { upload_->setFileData(path); }

void FileListViewController::attachmentUploaded(DKAttachmentUpload& upload) {
    // The file is the form's from now on: it stays while the form does (shown again from the
    // device when asked), and goes with it, after the save that carries it or without one.
    std::weak_ptr<const void> owner = form_.lock();
    // Without a form, the files stay with this screen instead.
    if (owner.expired()) owner = weak_from_this();
    upload.keepFilesWith(std::move(owner));
    // The new "add" entry carries the cached name and temporary location. It goes into both the
    // field's list and the shown rows, which keeps them in the same relative order.
    Value entry = DKAttachmentEntry::added(upload.cacheFile(), upload.tempLocation());
    DKAttachmentEntry::files(fieldData_).push_back(entry);
    fileArrayTemp_.push_back(std::move(entry));
    storeField();
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles("操作成功", "上传成功!", {}, std::nullopt,
                                                                   kConfirmTitle);
    reloadData();
}

bool FileListViewController::attachmentUploadFailed(const std::string& code, const std::string& message) {
    return getServerError_returnMessage(code, message);
}

// ---- rows ----

int FileListViewController::tableView_numberOfRowsInSection(ui::TableView&, int) {
    // There is a single section; its count is the number of shown rows, with deleted entries
    // excluded.
    return static_cast<int>(fileArrayTemp_.size());
}

std::shared_ptr<ui::TableViewCell> FileListViewController::tableView_cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // The label and the state image are built once per new cell and found again by tag when the
    // cell is reused.
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        auto label = ui::Label::create(ui::Rect{40, 3, 200, 30});
        label->setTag(kNameLabelTag);
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setNumberOfLines(1);
        label->setFont(ui::Font::system(18));
        label->setTextColor(ui::Color::rgba(0.239, 0.322, 0.255));
        label->setBackgroundColor(ui::Color::clear());
        cell->contentView()->addSubview(label);
        auto state = ui::ImageView::create(ui::Rect{270, 12, 16, 16});
        state->setTag(kStateImageTag);
        cell->contentView()->addSubview(state);
    }
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    // An index past the rows returns the cell with whatever it showed before.
    if (row >= fileArrayTemp_.size()) return cell;
    const Value& entry = fileArrayTemp_[row];
    const std::string name = base::textAt(entry, "fname");
    cell->imageView()->setImage(ui::Image::named(iconName(name)));
    if (auto label = std::dynamic_pointer_cast<ui::Label>(cell->contentView()->viewWithTag(kNameLabelTag)))
        label->setText(name);
    if (auto state = std::dynamic_pointer_cast<ui::ImageView>(cell->contentView()->viewWithTag(kStateImageTag))) {
        // View mode shows no state image; in edit mode a plus folder marks files uploaded in this
        // edit, and a plain folder marks the rest.
        if (isViewMode_)
            state->setImage(nullptr);
        else
            state->setImage(ui::Image::named(DKAttachmentEntry::isAdded(entry) ? "folder--plus.png" : "folder.png"));
    }
    return cell;
}

void FileListViewController::tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    if (row >= fileArrayTemp_.size()) return;
    if (isViewMode_) {
        showRow(row);
        return;
    }
    // The row index is kept for the sheet and the confirmation box, which answer later.
    actionSheetFlag_ = row;
    auto sheet = ui::ActionSheet::create(kRowSheetTitle, std::weak_ptr<ui::ActionSheetDelegate>(self()));
    sheet->addButtonWithTitle(kShowTitle);
    sheet->addButtonWithTitle(kDeleteTitle);
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(kCancelTitle));
    auto nav = navigationController();
    // The sheet is shown in the navigation view when there is one, else in this screen's view.
    sheet->showInView(nav ? nav->view() : view());
}

void FileListViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    const std::string title = sheet.buttonTitleAtIndex(index);
    // Buttons are told apart by title rather than index.
    if (title == kShowTitle) {
        showRow(actionSheetFlag_);
    } else if (title == kDeleteTitle) {
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
            kDeleteConfirmTitle, "", std::weak_ptr<ui::AlertViewDelegate>(self()), kCancelTitle, kConfirmTitle);
    }
}

void FileListViewController::clickedButtonAtIndex(ui::AlertView&, int index) {
    // Only the delete confirmation has this screen as delegate: "确定" is index 1.
    if (index == 1) deleteRow(actionSheetFlag_);
}

void FileListViewController::deleteRow(std::size_t row) {
    if (row >= fileArrayTemp_.size()) return;
    // The delete is applied to the field's list, matched by name and location, and the rows are
    // then rebuilt from it. An "add" row becomes "addDel" and a "normal" row becomes "del", so
    // both drop out of the rows.
    DKAttachmentEntry::markDeleted(DKAttachmentEntry::files(fieldData_), fileArrayTemp_[row]);
    fileArrayTemp_ = DKAttachmentEntry::shownRows(DKAttachmentEntry::files(fieldData_));
    storeField();
    reloadData();
}

void FileListViewController::showRow(std::size_t row) {
    if (row >= fileArrayTemp_.size()) return;
    const Value entry = fileArrayTemp_[row];
    const std::string name = base::textAt(entry, "fname");
    if (DKAttachmentEntry::isAdded(entry)) {
        // Played from the temporary folder, where it was captured.
        if (name.ends_with("mov")) {
            DKAttachmentUpload::playLocalMovie(*this, name);
            return;
        }
        // Other added files are shown from the device, with their text read as GBK.
        DKAttachmentUpload::showLocalFile(*this, name, "GBK");
        return;
    }
    // Files already on the server are previewed through DKFunction, using the field's "df" source
    // and the entry's name and location.
    DKFunction::filePreview_dataFrom_fileInfo(shared_from_this(), base::textAt(fieldData_, "df"),
                                              Value{{"fname", name}, {"lcn", base::textAt(entry, "lcn")}});
}
