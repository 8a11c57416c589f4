#include "Classes/MainUI/UIController/Form/Screens/DKEditTableViewController.h"

#include <algorithm>
#include <cstdio>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKWebViewController.h"
#include "Classes/MainUI/UIController/Attachment/CustomMoviePlayerViewController.h"
#include "Classes/MainUI/UIController/Attachment/FileViewController.h"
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

const char* const kUploadAction = "upload";
const char* const kDownloadAction = "download";
const char* const kConfirmTitle = "确定";
const char* const kNoticeTitle = "提示";
const char* const kDoneTitle = "操作成功";
// Said instead of opening the camera or the library while a file is still on its way up.
const char* const kUploadRunningMessage = "文件正在上传，请稍候!";

// `slot` as a container of the wanted kind: made when missing (null); null when it holds another
// kind, which is left as it is.
base::Value* containerIn(base::Value& slot, bool array) {
    if (slot.is_null()) slot = array ? base::Value::array() : base::Value::object();
    if (array ? !slot.is_array() : !slot.is_object()) return nullptr;
    return &slot;
}

// A screen of later work, by its registered name; null (after the missing-screen box) when this
// build does not carry it.
std::shared_ptr<ui::ViewController> laterScreen(const std::string& name) {
    std::shared_ptr<ui::ViewController> screen;
    if (const DKClass* cls = DKUserDefaults::instance().class_(name)) {
        screen = cls->create<DKViewController>(0);
        if (!screen) screen = cls->create<ui::ViewController>();
    }
    if (!screen) DKUrlProcess::showMissingScreen(name);
    return screen;
}

}  // namespace

// The handler of one file request: the request holds it weakly, the form owns it, and it routes
// the outcome to the step it belongs to, whatever request the form started since.
class DKEditTableViewController::FileRequest : public DKServer2ViewDelegate {
public:
    FileRequest(std::weak_ptr<DKEditTableViewController> form, FileStep step) : form_(std::move(form)), step_(step) {}

    bool getDataFromServerSuccess(const base::Value& result) override {
        done = true;
        auto form = form_.lock();
        if (form) form->fileRequestSucceeded(step_, result);
        return static_cast<bool>(form);
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        done = true;
        auto form = form_.lock();
        if (!form) return false;
        form->fileRequestFailed(step_);
        return form->getServerError_returnMessage(code, message);
    }

    bool done = false;

private:
    std::weak_ptr<DKEditTableViewController> form_;
    FileStep step_;
};

DKEditTableViewController::DKEditTableViewController() = default;
DKEditTableViewController::DKEditTableViewController(ui::TableViewStyle style) : DKTableViewController(style) {}
DKEditTableViewController::~DKEditTableViewController() = default;

// ---- the record ----

base::Value* DKEditTableViewController::attachEntryOf(const std::string& fieldName) {
    if (fieldName.empty()) return nullptr;
    base::Value* form = containerIn(attachmentFormData(), false);
    base::Value* data = form ? containerIn((*form)["data"], false) : nullptr;
    base::Value* entry = data ? containerIn((*data)[fieldName], false) : nullptr;
    base::Value* files = entry ? containerIn((*entry)["fi"], true) : nullptr;
    if (!files) return nullptr;
    if (files->empty()) files->push_back(base::Value::object());
    return containerIn((*files)[0], false);
}

base::Value* DKEditTableViewController::fileAttach() { return attachEntryOf(fileAttachField_); }

// ---- the file sheet ----

std::vector<std::string> DKEditTableViewController::captureButtonTitles(const base::Value& field) {
    bool photo = true, movie = true, library = true, sign = true;
    const base::Value* fun = base::member(field, "fun");
    if (fun && !fun->is_null()) {
        photo = movie = library = sign = false;
        const bool file = base::textAt(field, "type").starts_with("J");
        std::string codes = base::description(*fun);
        std::size_t start = 0;
        while (start <= codes.size()) {
            std::size_t end = std::min(codes.find(';', start), codes.size());
            std::string code = codes.substr(start, end - start);
            code.erase(0, code.find_first_not_of(' '));
            code.erase(code.find_last_not_of(' ') + 1);
            if (code == "1") (file ? movie : photo) = true;
            if (code == "2") (file ? photo : sign) = true;
            if (code == "3") library = true;
            start = end + 1;
        }
    }
    std::vector<std::string> titles;
    if (photo) titles.emplace_back(kTakePhotoTitle);
    if (movie) titles.emplace_back(kRecordMovieTitle);
    if (library) titles.emplace_back(kPhotoLibraryTitle);
    if (sign) titles.emplace_back(kSignatureTitle);
    return titles;
}

void DKEditTableViewController::showActionSheetOfFile(const base::Value& field) {
    auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
    auto sheet = ui::ActionSheet::create(kFileSheetTitle, std::weak_ptr<ui::ActionSheetDelegate>(self));
    sheet->setTag(kFileSheetTag);
    for (const auto& title : captureButtonTitles(field)) sheet->addButtonWithTitle(title);
    addOtherShowMenu(*sheet);
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(kCancelTitle));
    auto nav = navigationController();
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

bool DKEditTableViewController::mayCapture() {
    if (!uploadRunning_) return true;
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kNoticeTitle, kUploadRunningMessage, {},
                                                                   std::nullopt, kConfirmTitle);
    return false;
}

void DKEditTableViewController::selectFilePathActionSheetEvent(int index, ui::ActionSheet& sheet) {
    using svc::ImagePicker;
    using Source = svc::ImagePickerSourceType;
    const std::string title = sheet.buttonTitleAtIndex(index);
    if (title == kTakePhotoTitle) {
        if (ImagePicker::isSourceTypeAvailable(Source::Camera) && mayCapture())
            presentPicker(Source::Camera, svc::kMediaTypeImage);
    } else if (title == kRecordMovieTitle) {
        if (!ImagePicker::isSourceTypeAvailable(Source::Camera) || !mayCapture()) return;
        auto types = ImagePicker::availableMediaTypesForSourceType(Source::Camera);
        if (std::find(types.begin(), types.end(), svc::kMediaTypeMovie) == types.end()) {
            messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
                kNoticeTitle, "您的手机硬件不支持视频录制功能!", {}, std::nullopt, kConfirmTitle);
            return;
        }
        presentPicker(Source::Camera, svc::kMediaTypeMovie);
    } else if (title == kPhotoLibraryTitle) {
        if (mayCapture()) presentPicker(Source::PhotoLibrary, nullptr);
    } else if (title == kSignatureTitle || title == kFileLibraryTitle) {
        if (!mayCapture()) return;
        auto screen = laterScreen(title == kSignatureTitle ? "CASignUntitledViewController" : "DocFileListDisplayController");
        if (auto nav = navigationController(); screen && nav) nav->pushViewController(screen, true);
    } else if (title == kViewFileTitle) {
        viewFileContent();
    } else if (title == kDownloadFileTitle) {
        downloadFile();
    } else if (title == kDeleteFileTitle) {
        auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
            kDeleteConfirmTitle, "", std::weak_ptr<ui::AlertViewDelegate>(self), kCancelTitle, kConfirmTitle);
    }
}

void DKEditTableViewController::presentPicker(svc::ImagePickerSourceType source, const char* mediaType) {
    auto picker = svc::ImagePicker::create();
    auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
    picker->setDelegate(std::weak_ptr<svc::ImagePickerDelegate>(self));
    picker->setSourceType(source);
    if (mediaType) picker->setMediaTypes({mediaType});
    presentViewController(picker, true);
}

// ---- the picker ----

void DKEditTableViewController::didFinishPickingMediaWithInfo(svc::ImagePicker& picker, const base::Value& info) {
    // Goes in every case, a failure included.
    picker.dismissViewController(true);
    try {
        const std::string type = base::textAt(info, svc::kImagePickerMediaType);
        std::string name, bytes;
        if (type == svc::kMediaTypeImage) {
            auto image = svc::ImagePicker::image(info);
            if (!image) throw base::Exception("NSInvalidArgumentException", "no picture picked");
            auto jpeg = image->jpegData(1.0);
            bytes.assign(jpeg.begin(), jpeg.end());
            name = DKFunction::getTempFileName("jpeg");
        } else if (type == svc::kMediaTypeMovie) {
            auto movie = base::Files::readFile(base::textAt(info, svc::kImagePickerMediaURL));
            if (!movie) throw base::Exception("NSInvalidArgumentException", "the movie cannot be read");
            bytes = std::move(*movie);
            name = DKFunction::getTempFileName("mov");
        }
        // Anything else than a picture or a movie is not taken.
        if (type != svc::kMediaTypeImage && type != svc::kMediaTypeMovie) return;
        if (name.empty()) throw base::Exception("NSFileHandleOperationException", "no temporary file");
        // The name was taken exclusively and privately by getTempFileName; the bytes replace its
        // empty file.
        const std::string path = DKFunction::tempFilePath(name);
        std::string error;
        if (!base::Files::writeFileAtomically(path, bytes, &error)) {
            base::Files::removeItem(path);
            throw base::Exception("NSFileHandleOperationException", error);
        }
        if (!getUploadFileName()) {
            base::Files::removeItem(path);
            return;
        }
        setCacheFile(name);
        setFileData(path);
    } catch (const base::Exception& e) {
        DKErrorManagement::instance().doError_returnMessage("99", "main: Caught " + e.name() + ": " + e.reason());
    } catch (const std::exception& e) {
        DKErrorManagement::instance().doError_returnMessage("99", std::string("main: Caught exception: ") + e.what());
    }
}

void DKEditTableViewController::didCancel(svc::ImagePicker& picker) { picker.dismissViewController(true); }

// ---- the upload chain ----

std::shared_ptr<DKEditTableViewController::FileRequest> DKEditTableViewController::startFileRequest(FileStep step) {
    std::erase_if(requests_, [](const auto& r) { return r->done; });
    auto self = std::dynamic_pointer_cast<DKEditTableViewController>(shared_from_this());
    auto request = std::make_shared<FileRequest>(self, step);
    requests_.push_back(request);
    return request;
}

bool DKEditTableViewController::getUploadFileName() {
    if (uploadRunning_) {
        takesHandIn_ = false;
        return false;
    }
    uploadRunning_ = true;
    takesHandIn_ = true;
    uploadField_ = fileAttachField_;
    cacheFile_.clear();
    fileData_.clear();
    tempLocation_.clear();
    operateFlag_ = kGetUploadFileNameFlag;
    DravikServerDAO::sharedInstance().getUploadFileNameAsync(startFileRequest(FileStep::Location));
    return true;
}

void DKEditTableViewController::setCacheFile(const std::string& name) {
    if (takesHandIn_) cacheFile_ = name;
}

void DKEditTableViewController::setFileData(const std::string& path) {
    if (takesHandIn_) fileData_ = path;
}

void DKEditTableViewController::getUploadFileNameSuccess(const base::Value& reply) {
    takesHandIn_ = false;
    // Nothing was handed in (a sender that gave up): there is nothing to send.
    if (fileData_.empty() || cacheFile_.empty()) {
        uploadRunning_ = false;
        return;
    }
    tempLocation_ = reply.is_null() ? std::string() : base::description(reply);
    operateFlag_ = kUploadFileFlag;
    DravikServerDAO::sharedInstance().uploadFileAsync_location_data_delegate(kUploadAction, tempLocation_, fileData_,
                                                                            startFileRequest(FileStep::Upload));
}

void DKEditTableViewController::uploadFileSuccess() {
    uploadRunning_ = false;
    const std::string& field = uploadField_.empty() ? fileAttachField_ : uploadField_;
    if (base::Value* entry = attachEntryOf(field)) {
        (*entry)["fname"] = cacheFile_;
        (*entry)["lcn"] = tempLocation_;
        (*entry)["opt"] = "A";
    }
    if (field == fileAttachField_) fileField_ = cacheFile_;
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kDoneTitle, "上传成功!", {}, std::nullopt,
                                                                   kConfirmTitle);
    reloadData();
}

void DKEditTableViewController::fileRequestSucceeded(FileStep step, const base::Value& result) {
    switch (step) {
        case FileStep::Location: getUploadFileNameSuccess(result); break;
        case FileStep::Upload: uploadFileSuccess(); break;
        case FileStep::Download: downloadFileSuccess(); break;
    }
}

void DKEditTableViewController::fileRequestFailed(FileStep step) {
    if (step == FileStep::Download) return;
    uploadRunning_ = false;
    takesHandIn_ = false;
}

bool DKEditTableViewController::getServerError_returnMessage(const std::string& code, const std::string& message) {
    return DKTableViewController::getServerError_returnMessage(code, message);
}

// ---- delete ----

void DKEditTableViewController::clickedButtonAtIndex(ui::AlertView&, int index) {
    if (index != 1) return;
    if (base::Value* entry = fileAttach()) {
        (*entry)["fname"] = "";
        (*entry)["opt"] = "D";
    }
    reloadData();
    fileField_.clear();
}

// ---- view ----

void DKEditTableViewController::viewFileContent() {
    const base::Value* entry = fileAttach();
    if (!entry) return;
    const std::string name = base::textAt(*entry, "fname");
    if (base::textAt(*entry, "opt") == "A") {
        if (name.ends_with("mov")) {
            // Taken from the private folder; a name that is not a plain file name is no file of ours
            // (the player then finds nothing and closes at once).
            const std::string path = base::Files::isPlainFileName(name) ? DKFunction::tempFilePath(name) : std::string();
            auto player = CustomMoviePlayerViewController::initWithPath(path);
            presentViewController(player, true);
            player->readyPlayer();
            return;
        }
        showLocalFile(name);
        return;
    }
    if (name.empty()) return;
    if (name.ends_with("mov")) {
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kNoticeTitle, "视频文件暂不支持播放功能!", {},
                                                                       std::nullopt, kConfirmTitle);
        return;
    }
    // A server file is downloaded and shown by the file viewer, opened as the field taps open it.
    DKFieldTap::viewServerFile(shared_from_this(), name,
                               base::textAt(*entry, "lcn"), dataFrom_);
}

void DKEditTableViewController::showLocalFile(const std::string& name) {
    auto viewer = std::dynamic_pointer_cast<FileViewController>(laterScreen("FileViewController"));
    auto nav = navigationController();
    if (!viewer || !nav) return;
    nav->pushViewController(viewer, true);
    // Looked for in Documents, then in the temporary folder; a name that is not a plain file name
    // is no file of ours. Not found: the viewer stays empty.
    if (!base::Files::isPlainFileName(name)) return;
    for (const auto& dir : {base::Paths::documentsDir(), base::Paths::tmpDir()}) {
        std::string candidate = base::Files::appendPathComponent(dir, name);
        if (base::Files::exists(candidate) && !base::Files::isDirectory(candidate)) {
            viewer->showLocalFile(candidate, "UTF-8");
            return;
        }
    }
}

// ---- download ----

std::optional<std::string> DKEditTableViewController::downloadFileName(const std::string& serverName) {
    std::size_t slash = serverName.find_last_of("/\\");
    std::string last = slash == std::string::npos ? serverName : serverName.substr(slash + 1);
    return base::Files::plainFileName(last);
}

void DKEditTableViewController::downloadFile() {
    const base::Value* entry = fileAttach();
    if (!entry) return;
    if (base::textAt(*entry, "opt") == "A") {
        messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(
            "操作提示", "文件已在本地文件库中，无需下载！", {}, std::nullopt, kConfirmTitle);
        return;
    }
    const std::string name = base::textAt(*entry, "fname");
    if (name.empty()) return;
    auto local = downloadFileName(name);
    if (!local) {
        DKErrorManagement::instance().doError_returnMessage("99", DravikServerStreamDAO::kDownloadFailedMessage);
        return;
    }
    operateFlag_ = kDownloadFileFlag;
    DravikServerDAO::sharedInstance().downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        kDownloadAction, dataFrom_, base::textAt(*entry, "lcn"), name, 0, "",
        base::Files::appendPathComponent(base::Paths::documentsDir(), *local), startFileRequest(FileStep::Download));
}

void DKEditTableViewController::downloadFileSuccess() {
    messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kDoneTitle, "下载成功!", {}, std::nullopt,
                                                                   kConfirmTitle);
}

// ---- text fields ----

void DKEditTableViewController::textFieldDone(ui::TextField& field) { field.resignFirstResponder(); }

bool DKEditTableViewController::shouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                                              const std::string& replacement) {
    if (DKFieldType::fieldType(field) != 'E') return true;
    return acceptsDecimalEdit(field.text(), range, replacement);
}

bool DKEditTableViewController::acceptsDecimalEdit(const std::string& text, ui::TextRange range,
                                                   const std::string& replacement) {
    if (replacement.empty() || replacement == "\n") return true;
    auto decimalChar = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    if (!std::all_of(replacement.begin(), replacement.end(), decimalChar)) return false;
    const std::string candidate = ui::replaceUtf16Range(text, range, replacement);
    if (!std::all_of(candidate.begin(), candidate.end(), decimalChar)) return false;
    if (std::count(candidate.begin(), candidate.end(), '.') > 1) return false;
    return !candidate.starts_with(".") && !candidate.starts_with("00");
}

// ---- keyboard ----

void DKEditTableViewController::cancelSlideUpPanels() {
    DateTimeSelectView::cancelIfShown();
    LookupSelectView::cancelShown();
}

void DKEditTableViewController::cancelSlideUpPanelsForRow(char typeLetter, const base::Value* item) {
    const bool slideUpLookup =
        (typeLetter == '3' || typeLetter == '4') && item && base::textAt(*item, "lpst") == "3";
    if (!slideUpLookup) LookupSelectView::cancelShown();
    if (typeLetter != 'C' && typeLetter != 'D') DateTimeSelectView::cancelIfShown();
}

void DKEditTableViewController::keyboardDidShown(const base::Notification& notification) {
    // The keyboard and the slide-up panels do not share the foot of the screen.
    cancelSlideUpPanels();
    try {
        double k = 0;
        if (const base::Value* bounds = base::dictAt(notification.userInfo, "UIKeyboardBoundsUserInfoKey"))
            if (const base::Value* h = base::member(*bounds, "height"); h && h->is_number()) k = h->get<double>();
        if (const auto& table = tableview()) {
            double tabBar = 0;
            if (auto tab = tabBarController()) tabBar = tab->tabBar()->frame().height();
            const ui::Rect f = table->frame();
            const double h = std::max(0.0, height() - k - f.y() + tabBar);
            // The focused row: its field's tagEx (section * 100 + row); 0 and rows the table no
            // longer has are left alone.
            std::optional<ui::IndexPath> row;
            auto responder = findFirstResponder();
            if (auto* field = dynamic_cast<DKTextField*>(responder.get()); field && field->tagEx() > 0) {
                auto path = ui::IndexPath::forRow(field->tagEx() % 100, field->tagEx() / 100);
                if (path.section < table->numberOfSections() && path.row < table->numberOfRowsInSection(path.section))
                    row = path;
            }
            // The row is brought to where it will sit before the table gets shorter: a row off
            // the shorter table would give up its cell, and the focused field and the keyboard
            // with it.
            if (row && h < f.height()) {
                const ui::Rect r = table->rectForRowAtIndexPath(*row);
                table->setContentOffset(ui::Point{table->contentOffset().x, r.maxY() - h + table->contentInset().bottom});
            }
            table->setFrame(ui::Rect{f.x(), f.y(), f.width(), h});
            if (row) table->scrollToRowAtIndexPath(*row, ui::TableViewScrollPosition::Bottom, true);
        }
    } catch (const base::Exception& e) {
        DKErrorManagement::instance().doError_returnMessage("100", e.reason());
    } catch (const std::exception& e) {
        DKErrorManagement::instance().doError_returnMessage("100", e.what());
    }
    // The number pad's "Done" key.
    DKTableViewController::keyboardDidShown(notification);
}

void DKEditTableViewController::keyboardDidHidden(const base::Notification& notification) {
    if (const auto& table = tableview()) table->setFrame(ui::Rect{0, 0, width(), height()});
    DKTableViewController::keyboardDidHidden(notification);
}
