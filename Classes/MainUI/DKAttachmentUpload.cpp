#include "Classes/MainUI/DKAttachmentUpload.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUrlProcess.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Paths.h"
#include "Platform/UI/NavigationController.h"

namespace {

const char* const kUploadAction = "upload";
const char* const kConfirmTitle = "确定";
const char* const kNoticeTitle = "提示";

// Writes `bytes` into the (empty, private) file at `path`.
void fill(const std::string& path, std::string_view bytes) {
    std::string error;
    auto out = base::FileHandle::openForWriting(path, &error);
    if (!out || !out->write(bytes, &error) || !out->close(&error))
        throw base::Exception("NSFileHandleOperationException", error);
}

// Copies the file at `from` into the (empty, private) file at `to` a block at a time, so a movie
// never sits in memory whole.
void copyInto(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw base::Exception("NSInvalidArgumentException", "the movie cannot be read");
    std::string error;
    auto out = base::FileHandle::openForWriting(to, &error);
    bool ok = static_cast<bool>(out);
    std::string buffer(1 << 16, '\0');
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            error = std::strerror(errno);
            break;
        }
        if (n == 0) break;
        ok = out->write(std::string_view(buffer.data(), static_cast<std::size_t>(n)), &error);
    }
    ::close(in);
    if (!ok || !out->close(&error)) throw base::Exception("NSFileHandleOperationException", error);
}

// Uploaded files kept for the screens they were given to, until those screens go. A screen's
// going is heard as its "viewControllerDealloc"; the files of any owner gone by then go as well.
class KeptFiles {
public:
    static KeptFiles& instance() {
        static KeptFiles* kept = new KeptFiles();  // lives to the end of the process
        return *kept;
    }

    void keep(std::weak_ptr<const void> owner, std::vector<base::TempFile> files) {
        prune();
        for (auto& file : files) files_.emplace_back(owner, std::move(file));
        // Observed afresh each time: the notification centre may have been reset meanwhile.
        auto& center = base::NotificationCenter::defaultCenter();
        center.removeObserver(this);
        center.addObserver(this, DKViewController::kViewControllerDeallocNotification, nullptr,
                           [this](const base::Notification&) { prune(); });
    }

    void prune() {
        std::erase_if(files_, [](const auto& kept) { return kept.first.expired(); });
    }

private:
    std::vector<std::pair<std::weak_ptr<const void>, base::TempFile>> files_;
};

}  // namespace

// The handler of one request of the chain: the request holds it weakly, the chain owns it.
class DKAttachmentUpload::Request : public DKServer2ViewDelegate {
public:
    Request(std::weak_ptr<DKAttachmentUpload> upload, Step step) : upload_(std::move(upload)), step_(step) {}

    bool getDataFromServerSuccess(const base::Value& result) override {
        done = true;
        auto upload = upload_.lock();
        if (upload) upload->succeeded(step_, result);
        return static_cast<bool>(upload);
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        done = true;
        auto upload = upload_.lock();
        if (!upload) return false;
        upload->failed();
        auto host = upload->host_.lock();
        return host && host->attachmentUploadFailed(code, message);
    }

    bool done = false;

private:
    std::weak_ptr<DKAttachmentUpload> upload_;
    Step step_;
};

// ---- the chain ----

bool DKAttachmentUpload::getUploadFileName() {
    if (running_) {
        takesHandIn_ = false;
        return false;
    }
    running_ = true;
    takesHandIn_ = true;
    cacheFile_.clear();
    fileData_.clear();
    tempLocation_.clear();
    pending_.reset();
    operateFlag_ = kGetUploadFileNameFlag;
    std::erase_if(requests_, [](const auto& r) { return r->done; });
    auto request = std::make_shared<Request>(weak_from_this(), Step::Location);
    requests_.push_back(request);
    DravikServerDAO::sharedInstance().getUploadFileNameAsync(request);
    return true;
}

void DKAttachmentUpload::setCacheFile(const std::string& name) {
    if (takesHandIn_) cacheFile_ = name;
}

void DKAttachmentUpload::setFileData(const std::string& path) {
    if (!takesHandIn_) return;
    fileData_ = path;
    // A file of the private folder is the capture's (a photo, a movie, a signature): it goes with
    // the upload. Any other (a document of the user's) is only read.
    pending_ = base::TempFile::adopt(path).value_or(base::TempFile());
}

void DKAttachmentUpload::keepFilesWith(std::weak_ptr<const void> owner) {
    KeptFiles::instance().keep(std::move(owner), std::move(uploaded_));
    uploaded_.clear();
}

void DKAttachmentUpload::succeeded(Step step, const base::Value& result) {
    if (step == Step::Location) {
        takesHandIn_ = false;
        // Nothing was handed in (a sender that gave up): there is nothing to send.
        if (fileData_.empty() || cacheFile_.empty()) {
            failed();
            return;
        }
        // The location is the server's own text and travels back in the transfer's description:
        // anything but such a text (null, a number, "x;action=delete", a line break) would splice
        // other fields into it.
        if (!result.is_string() || !DravikServerStreamDAO::isTransferLocation(result.get<std::string>())) {
            failed();
            if (auto host = host_.lock()) host->attachmentUploadFailed("99", kBadLocationMessage);
            return;
        }
        tempLocation_ = result.get<std::string>();
        operateFlag_ = kUploadFileFlag;
        auto request = std::make_shared<Request>(weak_from_this(), Step::Upload);
        requests_.push_back(request);
        DravikServerDAO::sharedInstance().uploadFileAsync_location_data_delegate(kUploadAction, tempLocation_,
                                                                                fileData_, request);
        return;
    }
    running_ = false;
    if (pending_) uploaded_.push_back(std::move(pending_));
    if (auto host = host_.lock()) host->attachmentUploaded(*this);
}

void DKAttachmentUpload::failed() {
    running_ = false;
    takesHandIn_ = false;
    pending_.reset();  // nothing records the file: it goes
}

// ---- capture ----

bool DKAttachmentUpload::mayCapture(DKViewController& screen) {
    if (!running_) return true;
    screen.messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kNoticeTitle, kUploadRunningMessage, {},
                                                                          std::nullopt, kConfirmTitle);
    return false;
}

bool DKAttachmentUpload::capture(DKViewController& screen, Capture capture,
                                 std::weak_ptr<svc::ImagePickerDelegate> delegate) {
    using svc::ImagePicker;
    using Source = svc::ImagePickerSourceType;
    const bool camera = capture == Capture::Photo || capture == Capture::Movie;
    if (camera && !ImagePicker::isSourceTypeAvailable(Source::Camera)) return false;
    if (!mayCapture(screen)) return false;
    std::vector<std::string> types;
    switch (capture) {
        case Capture::Photo: types = {svc::kMediaTypeImage}; break;
        case Capture::Movie: {
            auto offered = ImagePicker::availableMediaTypesForSourceType(Source::Camera);
            if (std::find(offered.begin(), offered.end(), svc::kMediaTypeMovie) == offered.end()) {
                screen.messageBox_message_delegate_cancelButtonTitle_otherButtonTitles(kNoticeTitle, kNoMovieMessage, {},
                                                                                      std::nullopt, kConfirmTitle);
                return false;
            }
            types = {svc::kMediaTypeMovie};
            break;
        }
        case Capture::Library: types = {svc::kMediaTypeImage}; break;
        case Capture::LibraryWithMovies:
            types = ImagePicker::availableMediaTypesForSourceType(Source::SavedPhotosAlbum);
            break;
    }
    auto picker = ImagePicker::create();
    picker->setDelegate(std::move(delegate));
    picker->setSourceType(camera ? Source::Camera : Source::PhotoLibrary);
    picker->setMediaTypes(std::move(types));
    screen.presentViewController(picker, true);
    return true;
}

void DKAttachmentUpload::takePickedMedia(svc::ImagePicker& picker, const base::Value& info, double jpegQuality,
                                         DKAttachmentReceiver& receiver) {
    // Goes in every case, a failure included.
    picker.dismissViewController(true);
    try {
        const std::string type = base::textAt(info, svc::kImagePickerMediaType);
        // Anything else than a picture or a movie is not taken.
        if (type != svc::kMediaTypeImage && type != svc::kMediaTypeMovie) return;
        const bool image = type == svc::kMediaTypeImage;
        std::string jpeg;
        if (image) {
            auto picked = svc::ImagePicker::image(info);
            if (!picked) throw base::Exception("NSInvalidArgumentException", "no picture picked");
            auto bytes = picked->jpegData(jpegQuality);
            jpeg.assign(bytes.begin(), bytes.end());
        }
        // The name is taken exclusively and privately; the bytes go into its empty file.
        auto file = base::TempFile::create(image ? "jpeg" : "mov");
        if (!file) throw base::Exception("NSFileHandleOperationException", "no temporary file");
        if (image)
            fill(file->path(), jpeg);
        else
            copyInto(base::textAt(info, svc::kImagePickerMediaURL), file->path());
        // A receiver that refuses leaves the file here, which removes it.
        if (!receiver.getUploadFileName()) return;
        receiver.setCacheFile(file->name());
        receiver.setFileData(file->path());
        file->release();  // the receiver's now
    } catch (const base::Exception& e) {
        DKErrorManagement::instance().doError_returnMessage("99", "main: Caught " + e.name() + ": " + e.reason());
    } catch (const std::exception& e) {
        DKErrorManagement::instance().doError_returnMessage("99", std::string("main: Caught exception: ") + e.what());
    }
}

// ---- showing a file of the device ----

std::shared_ptr<ui::ViewController> DKAttachmentUpload::laterScreen(const std::string& name) {
    std::shared_ptr<ui::ViewController> screen;
    if (const DKClass* cls = DKUserDefaults::instance().class_(name)) {
        screen = cls->create<DKViewController>(0);
        if (!screen) screen = cls->create<ui::ViewController>();
    }
    if (!screen) DKUrlProcess::showMissingScreen(name);
    return screen;
}

void DKAttachmentUpload::showLocalFile(DKViewController& screen, const std::string& name,
                                       const std::string& htmlEncoding) {
    DKFieldEditorContext context;
    context.kind = DKFieldEditorKind::LocalFileViewer;
    context.nav = screen.navigationController();
    context.textEncoding = htmlEncoding;
    // A name that is not a plain file name is no file of ours.
    if (base::Files::isPlainFileName(name)) {
        for (const auto& dir : {base::Paths::documentsDir(), base::Paths::tmpDir()}) {
            std::string candidate = base::Files::appendPathComponent(dir, name);
            if (base::Files::exists(candidate) && !base::Files::isDirectory(candidate)) {
                context.localPath = candidate;
                break;
            }
        }
    }
    DKFieldEditors::open(context);
}

void DKAttachmentUpload::playLocalMovie(DKViewController& screen, const std::string& name) {
    DKFieldEditorContext context;
    context.kind = DKFieldEditorKind::LocalMoviePlayer;
    context.form = screen.shared_from_this();
    context.localPath = base::Files::isPlainFileName(name) ? DKFunction::tempFilePath(name) : std::string();
    DKFieldEditors::open(context);
}
