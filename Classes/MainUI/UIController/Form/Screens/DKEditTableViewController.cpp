/*
 * Carries out the file, text-entry and keyboard duties shared by the editable form screens. A tap
 * on an attachment field leads to showActionSheetOfFile, whose capture buttons come from the
 * field's "fun" codes. selectFilePathActionSheetEvent then acts on the chosen title: it starts a
 * capture through the shared DKAttachmentUpload, opens the signature or file-library screen, or
 * views, downloads or asks to delete the attached file. Results return through attachmentUploaded,
 * the alert handler and DownloadRequest, and each writes through record() into the entry of
 * fileAttachField_. The text-field hooks filter decimal input, and the keyboard hooks shorten the
 * table so the focused row stays above the keyboard, restoring the full frame when it hides.
 */
#include "Classes/MainUI/UIController/Form/Screens/DKEditTableViewController.h"

#include <algorithm>
#include <cstdio>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Form/Editors/DateTimeSelectView.h"
#include "Classes/MainUI/UIController/Form/Editors/LookupSelectView.h"
#include "Classes/MainUI/UIController/Form/Fields/DKTextField.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Text.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TabBarController.h"

namespace {

// The action name sent with every download request this form starts.
const char* const kDownloadAction = "download";
const char* const kConfirmTitle = "确定";
const char* const kNoticeTitle = "提示";
const char* const kDoneTitle = "操作成功";

// A screen of later work, by its registered name; null (after the missing-screen box) when this
// build does not carry it.
std::shared_ptr<ui::ViewController> laterScreen(const std::string& name) { return DKAttachmentUpload::laterScreen(name); }

}  // namespace

// The handler of one download: the request holds it weakly, the form owns it.
class DKEditTableViewController::DownloadRequest : public DKServer2ViewDelegate {
public:
    // A reply that arrives after the form is gone finds the weak pointer empty and touches
    // nothing.
    explicit DownloadRequest(std::weak_ptr<DKEditTableViewController> form) : form_(std::move(form)) {}

    // Success is reported as handled only when the form was still alive to show its notice.
    bool getDataFromServerSuccess(const base::Value&) override {
        done = true;
        auto form = form_.lock();
        if (form) form->downloadFileSuccess();
        return static_cast<bool>(form);
    }
    // The error goes to the form's own error handler; with the form gone it counts as not handled.
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        done = true;
        auto form = form_.lock();
        return form && form->getServerError_returnMessage(code, message);
    }

    // Set by either reply, so downloadFile can erase finished handlers and downloads_ keeps only
    // requests still in flight.
    bool done = false;

private:
    std::weak_ptr<DKEditTableViewController> form_;
};

DKEditTableViewController::DKEditTableViewController() = default;
DKEditTableViewController::DKEditTableViewController(ui::TableViewStyle style) : DKTableViewController(style) {}
DKEditTableViewController::~DKEditTableViewController() = default;

// ---- the record ----

std::optional<base::Value> DKEditTableViewController::fileAttach() const { return record().singleFile(fileAttachField_); }

// ---- the file sheet ----

std::vector<std::string> DKEditTableViewController::captureButtonTitles(const base::Value& field) {
    // With no "fun", or a null one, every capture button is offered; otherwise only the listed
    // codes switch buttons on.
    bool photo = true, movie = true, library = true, sign = true;
    const base::Value* fun = base::member(field, "fun");
    if (fun && !fun->is_null()) {
        photo = movie = library = sign = false;
        const bool file = fieldtype::of(base::textAt(field, "type")).attachment == fieldtype::Attachment::File;
        // "fun" is read as text and split on ';' with spaces trimmed: "1; 3" gives codes "1" and
        // "3", so a non-file field offers photo and library.
        std::string codes = base::description(*fun);
        std::size_t start = 0;
        // The test uses <= so a piece after the last ';' is still read: when no ';' is left, npos
        // is clamped to the size, and start then passes the size and ends the loop; an empty text
        // runs once with an empty code.
        while (start <= codes.size()) {
            std::size_t end = std::min(codes.find(';', start), codes.size());
            std::string code = codes.substr(start, end - start);
            code.erase(0, code.find_first_not_of(' '));
            code.erase(code.find_last_not_of(' ') + 1);
            // The same code means different buttons by field kind: for a file field 1 records a
            // movie and 2 takes a photo, for any other field 1 takes a photo and 2 signs; 3 is the
            // library for both.
            if (code == "1") (file ? movie : photo) = true;
            if (code == "2") (file ? photo : sign) = true;
            if (code == "3") library = true;
            start = end + 1;
        }
    }
    // The titles keep this fixed order whatever order the codes appear in.
    std::vector<std::string> titles;
    if (photo) titles.emplace_back(kTakePhotoTitle);
    if (movie) titles.emplace_back(kRecordMovieTitle);
    if (library) titles.emplace_back(kPhotoLibraryTitle);
    if (sign) titles.emplace_back(kSignatureTitle);
    return titles;
}

void DKEditTableViewController::showActionSheetOfFile(const base::Value& field) {
    auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
    // The sheet holds this form only weakly as its delegate.
    auto sheet = ui::ActionSheet::create(kFileSheetTitle, std::weak_ptr<ui::ActionSheetDelegate>(self));
    // The tag lets clickedButtonAtIndex tell this sheet apart from a subclass's own sheets.
    sheet->setTag(kFileSheetTag);
    for (const auto& title : captureButtonTitles(field)) sheet->addButtonWithTitle(title);
    addOtherShowMenu(*sheet);
    // Cancel is added last and its returned index marks it as the cancel button.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(kCancelTitle));
    auto nav = navigationController();
    // Shown over the navigation controller's view when there is one, so it covers the whole stack;
    // otherwise over this screen's view.
    sheet->showInView(nav ? nav->view() : view());
}

void DKEditTableViewController::addOtherShowMenu(ui::ActionSheet& sheet) {
    if (fileField_.empty()) return;
    sheet.addButtonWithTitle(kViewFileTitle);
    sheet.addButtonWithTitle(kDeleteFileTitle);
}

void DKEditTableViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (sheet.tag() == kFileSheetTag) selectFilePathActionSheetEvent(index, sheet);
}

void DKEditTableViewController::capture(DKAttachmentUpload::Capture what) {
    auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
    // The picker reports back to this form, held weakly, through didFinishPickingMediaWithInfo or
    // didCancel.
    upload_->capture(*this, what, std::weak_ptr<svc::ImagePickerDelegate>(self));
}

void DKEditTableViewController::selectFilePathActionSheetEvent(int index, ui::ActionSheet& sheet) {
    // Buttons are matched by title rather than index, because which capture buttons exist depends
    // on the field's "fun".
    const std::string title = sheet.buttonTitleAtIndex(index);
    if (title == kTakePhotoTitle) {
        capture(DKAttachmentUpload::Capture::Photo);
    } else if (title == kRecordMovieTitle) {
        capture(DKAttachmentUpload::Capture::Movie);
    } else if (title == kPhotoLibraryTitle) {
        capture(DKAttachmentUpload::Capture::Library);
    } else if (title == kSignatureTitle || title == kFileLibraryTitle) {
        // Signature and file library open other screens instead of a picker; mayCapture is asked
        // first and nothing opens when it says no.
        if (!upload_->mayCapture(*this)) return;
        auto screen = laterScreen(title == kSignatureTitle ? "CASignUntitledViewController" : "DocFileListDisplayController");
        // Pushed only when the screen exists in this build and the form sits in a navigation
        // stack.
        if (auto nav = navigationController(); screen && nav) nav->pushViewController(screen, true);
    } else if (title == kViewFileTitle) {
        viewFileContent();
    } else if (title == kDownloadFileTitle) {
        downloadFile();
    } else if (title == kDeleteFileTitle) {
        auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
        // Nothing is deleted yet: the alert's answer arrives in clickedButtonAtIndex for alerts.
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
            kDeleteConfirmTitle, "", std::weak_ptr<ui::AlertViewDelegate>(self), kCancelTitle, kConfirmTitle);
    }
}

// ---- the picker ----

void DKEditTableViewController::didFinishPickingMediaWithInfo(svc::ImagePicker& picker, const base::Value& info) {
    // The picked media goes to the shared upload helper at scale 1.0, with this form as the
    // receiver of what follows.
    DKAttachmentUpload::takePickedMedia(picker, info, 1.0, *this);
}

void DKEditTableViewController::didCancel(svc::ImagePicker& picker) { picker.dismissViewController(true); }

// ---- the upload chain ----

bool DKEditTableViewController::getUploadFileName() {
    auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
    // The upload helper reports to this form through a weak host pointer.
    upload_->setHost(std::weak_ptr<DKAttachmentUpload::Host>(self));
    if (!upload_->getUploadFileName()) return false;
    // The field is fixed only once the helper accepts the request, so tapping another field later
    // cannot move the running upload's result.
    uploadField_ = fileAttachField_;
    return true;
}

void DKEditTableViewController::setCacheFile(const std::string& name) { upload_->setCacheFile(name); }

void DKEditTableViewController::setFileData(const std::string& path) { upload_->setFileData(path); }

void DKEditTableViewController::attachmentUploaded(DKAttachmentUpload& upload) {
    // Falls back to the tapped field when no upload recorded a field.
    const std::string& field = uploadField_.empty() ? fileAttachField_ : uploadField_;
    record().setUploadedFile(field, upload.cacheFile(), upload.tempLocation());
    // The cell text changes only when the upload belongs to the field tapped now, so view and
    // delete then apply to the new file.
    if (field == fileAttachField_) fileField_ = upload.cacheFile();
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kDoneTitle, "上传成功!", {}, std::nullopt,
                                                                   kConfirmTitle);
    reloadData();
}

bool DKEditTableViewController::attachmentUploadFailed(const std::string& code, const std::string& message) {
    return getServerError_returnMessage(code, message);
}

// ---- delete ----

void DKEditTableViewController::clickedButtonAtIndex(ui::AlertView&, int index) {
    if (index != 1) return;
    // The deletion is recorded in the record and the table redrawn; clearing fileField_ then stops
    // the sheet from offering view or delete.
    record().setFileDeleted(fileAttachField_);
    reloadData();
    fileField_.clear();
}

// ---- view ----

void DKEditTableViewController::viewFileContent() {
    const std::optional<base::Value> entry = fileAttach();
    // No entry means no field name or an unusable record, so there is nothing to show.
    if (!entry) return;
    const std::string name = base::textAt(*entry, "fname");
    // "opt" "A" marks a file uploaded from this device. It opens from local storage: a name ending
    // in "mov" plays as a movie, and anything else is shown as UTF-8 text.
    if (base::textAt(*entry, "opt") == "A") {
        if (name.ends_with("mov")) {
            DKAttachmentUpload::playLocalMovie(*this, name);
            return;
        }
        DKAttachmentUpload::showLocalFile(*this, name, "UTF-8");
        return;
    }
    if (name.empty()) return;
    // A server file whose name ends in "mov" gets only a notice and no player.
    if (name.ends_with("mov")) {
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kNoticeTitle, "视频文件暂不支持播放功能!", {},
                                                                       std::nullopt, kConfirmTitle);
        return;
    }
    // A server file is downloaded and shown by the file viewer, opened as the field taps open it.
    DKFieldTap::viewServerFile(shared_from_this(), name,
                               base::textAt(*entry, "lcn"), dataFrom_);
}

// ---- download ----

std::optional<std::string> DKEditTableViewController::downloadFileName(const std::string& serverName) {
    // Both '/' and '\' count as separators: "a/b\c.txt" keeps "c.txt", which plainFileName then
    // checks.
    std::size_t slash = serverName.find_last_of("/\\");
    std::string last = slash == std::string::npos ? serverName : serverName.substr(slash + 1);
    return base::Files::plainFileName(last);
}

void DKEditTableViewController::downloadFile() {
    const std::optional<base::Value> entry = fileAttach();
    if (!entry) return;
    // A file uploaded from this device is already local, so a notice is shown and no request is
    // sent.
    if (base::textAt(*entry, "opt") == "A") {
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
            "操作提示", "文件已在本地文件库中，无需下载！", {}, std::nullopt, kConfirmTitle);
        return;
    }
    const std::string name = base::textAt(*entry, "fname");
    if (name.empty()) return;
    auto local = downloadFileName(name);
    // An unusable server name is reported as a download failure with code 99, and nothing is
    // requested.
    if (!local) {
        DKErrorManagement::instance().doError_returnMessage("99", DravikServerStreamDAO::kDownloadFailedMessage);
        return;
    }
    // operateFlag is set for subclasses that read it; the reply itself goes to the DownloadRequest
    // handler.
    setOperateFlag(kDownloadFileFlag);
    std::erase_if(downloads_, [](const auto& r) { return r->done; });
    auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
    auto request = std::make_shared<DownloadRequest>(self);
    downloads_.push_back(request);
    // The saved path uses only the plain last component inside Documents; the request asks for
    // page 0 with an empty type.
    DravikServerDAO::sharedInstance().downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        kDownloadAction, dataFrom_, base::textAt(*entry, "lcn"), name, 0, "",
        base::Files::appendPathComponent(base::Paths::documentsDir(), *local), request);
}

void DKEditTableViewController::downloadFileSuccess() {
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kDoneTitle, "下载成功!", {}, std::nullopt,
                                                                   kConfirmTitle);
}

// ---- text fields ----

void DKEditTableViewController::textFieldDone(ui::TextField& field) { field.resignFirstResponder(); }

bool DKEditTableViewController::shouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                                              const std::string& replacement) {
    // Only field types whose letter marks a decimal are filtered.
    if (!fieldtype::ofLetter(DKFieldType::fieldType(field)).decimal) return true;
    return acceptsDecimalEdit(field.text(), range, replacement);
}

bool DKEditTableViewController::acceptsDecimalEdit(const std::string& text, ui::TextRange range,
                                                   const std::string& replacement) {
    // Deletions and the return key always pass, so the user can still erase or finish.
    if (replacement.empty() || replacement == "\n") return true;
    auto decimalChar = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    // Any character other than a digit or a point is refused before the text is rebuilt.
    if (!std::all_of(replacement.begin(), replacement.end(), decimalChar)) return false;
    // The range counts UTF-16 units, as the text field reports them, so the UTF-16 helper applies
    // the replacement.
    const std::string candidate = ui::replaceUtf16Range(text, range, replacement);
    if (!std::all_of(candidate.begin(), candidate.end(), decimalChar)) return false;
    // Examples: "1.5" plus "2" gives "1.52", which is taken; "1.5" plus "." has two points; ""
    // plus "." starts with a point; "0" plus "0" gives "00". The last three are refused.
    if (std::count(candidate.begin(), candidate.end(), '.') > 1) return false;
    return !candidate.starts_with(".") && !candidate.starts_with("00");
}

// ---- keyboard ----

void DKEditTableViewController::cancelSlideUpPanels() {
    DateTimeSelectView::cancelIfShown();
    LookupSelectView::cancelShown();
}

void DKEditTableViewController::cancelSlideUpPanelsForRow(char typeLetter, const base::Value* item) {
    const fieldtype::Info& type = fieldtype::ofLetter(typeLetter);
    const bool slideUpLookup = type.isLookup() && !type.multiple && item && base::textAt(*item, "lpst") == "3";
    if (!slideUpLookup) LookupSelectView::cancelShown();
    if (type.editor != fieldtype::Editor::Date && type.editor != fieldtype::Editor::DateTime)
        DateTimeSelectView::cancelIfShown();
}

void DKEditTableViewController::keyboardDidShown(const base::Notification& notification) {
    // The keyboard and the slide-up panels do not share the foot of the screen.
    cancelSlideUpPanels();
    try {
        double k = 0;
        // The keyboard height comes from the bounds in the notification; without them k stays 0.
        if (const base::Value* bounds = base::dictAt(notification.userInfo, "UIKeyboardBoundsUserInfoKey"))
            if (const base::Value* h = base::member(*bounds, "height"); h && h->is_number()) k = h->get<double>();
        if (const auto& table = tableview()) {
            double tabBar = 0;
            if (auto tab = tabBarController()) tabBar = tab->tabBar()->frame().height();
            const ui::Rect f = table->frame();
            // A screen 480 high with a 216 keyboard, table top 0 and a 49 tab bar gives 480 - 216
            // - 0 + 49 = 313; the result never drops below 0.
            const double h = std::max(0.0, height() - k - f.y() + tabBar);
            // The focused row: its field's tagEx (section * 100 + row); 0 and rows the table no
            // longer has are left alone.
            std::optional<ui::IndexPath> row;
            auto responder = findFirstResponder();
            if (auto* field = dynamic_cast<DKTextField*>(responder.get()); field && field->tagEx() > 0) {
                // A tagEx of 203 gives section 2, row 3.
                auto path = ui::IndexPath::forRow(field->tagEx() % 100, field->tagEx() / 100);
                if (path.section < table->numberOfSections() && path.row < table->numberOfRowsInSection(path.section))
                    row = path;
            }
            // The row is brought to where it will sit before the table gets shorter: a row off
            // the shorter table would give up its cell, and the focused field and the keyboard
            // with it.
            if (row && h < f.height()) {
                const ui::Rect r = table->rectForRowAtIndexPath(*row);
                // The offset puts the row's bottom at the bottom edge of the new height, allowing
                // for the bottom inset.
                table->setContentOffset(ui::Point{table->contentOffset().x, r.maxY() - h + table->contentInset().bottom});
            }
            table->setFrame(ui::Rect{f.x(), f.y(), f.width(), h});
            // After the resize the row is scrolled again, animated, so it rests at the bottom
            // edge.
            if (row) table->scrollToRowAtIndexPath(*row, ui::TableViewScrollPosition::Bottom, true);
        }
    } catch (const base::Exception& e) {
        // A failure while resizing is reported with code 100, and the number pad's key is still
        // set up below.
        DKErrorManagement::instance().doError_returnMessage("100", e.reason());
    } catch (const std::exception& e) {
        DKErrorManagement::instance().doError_returnMessage("100", e.what());
    }
    // The number pad's "Done" key.
    DKTableViewController::keyboardDidShown(notification);
}

void DKEditTableViewController::keyboardDidHidden(const base::Notification& notification) {
    // The table is restored to the full screen from the origin, whatever frame it had before the
    // keyboard.
    if (const auto& table = tableview()) table->setFrame(ui::Rect{0, 0, width(), height()});
    DKTableViewController::keyboardDidHidden(notification);
}
