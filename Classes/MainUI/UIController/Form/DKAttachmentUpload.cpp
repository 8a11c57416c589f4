/*
 * Runs an attachment upload as a chain of two server requests: getUploadFileName asks for a
 * location, the location reply sends the handed-in file's bytes there, and the upload reply tells
 * the host. running_ blocks a second chain. takesHandIn_ keeps setCacheFile and setFileData only
 * between a started getUploadFileName and the location reply. takePickedMedia turns an
 * image-picker result into a private temporary file and hands it to a receiver in that order.
 * capture presents the picker only when no upload runs, and the last functions open a device file
 * or movie through the field editors.
 */
#include "Classes/MainUI/UIController/Form/DKAttachmentUpload.h"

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
#include "Classes/MainUI/UIController/Form/Taps/DKFieldEditors.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/UI/NavigationController.h"

namespace {

const char* const kUploadAction = "upload";
const char* const kConfirmTitle = "确定";
const char* const kNoticeTitle = "提示";

// Copies the file at `from` over the (empty, private) file at `to` a block at a time, through a
// sibling file renamed into place, so a movie never sits in memory whole and a failed copy leaves
// nothing half-written under the name.
void copyFileAtomically(const std::string& from, const std::string& to) {
    // O_CLOEXEC closes the descriptor across exec; an unreadable source throws before anything is
    // created.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw base::Exception("NSInvalidArgumentException", "the movie cannot be read");
    const std::string part = to + ".part";
    std::string error;
    // Created exclusively with mode 0600, so an existing .part file makes this fail instead of
    // being overwritten.
    auto out = base::FileHandle::createExclusive(part, 0600, &error);
    if (!out) {
        ::close(in);
        throw base::Exception("NSFileHandleOperationException", error);
    }
    bool ok = true;
    // One 64 KiB buffer (1 << 16 = 65536 bytes) is reused for every read.
    std::string buffer(1 << 16, '\0');
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        // A read interrupted by a signal is retried; any other read error ends the copy as failed,
        // with errno's text.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            error = std::strerror(errno);
            break;
        }
        // Zero bytes read is end of file.
        if (n == 0) break;
        if (!out->write(std::string_view(buffer.data(), static_cast<std::size_t>(n)), &error)) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // Sync runs before close and rename, and the short-circuit skips each step once an earlier one
    // failed.
    ok = ok && out->sync() && out->close(&error);
    // The rename puts the full copy under `to` in one step, so `to` never holds a partial copy.
    if (ok && std::rename(part.c_str(), to.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) {
        // On any failure the partial file is removed and the error text travels in the exception.
        base::Files::removeItem(part);
        throw base::Exception("NSFileHandleOperationException", error);
    }
}

}  // namespace

// The handler of one request of the chain: the request holds it weakly, the chain owns it.
class DKAttachmentUpload::Request : public DKServer2ViewDelegate {
public:
    Request(std::weak_ptr<DKAttachmentUpload> upload, Step step) : upload_(std::move(upload)), step_(step) {}

    bool getDataFromServerSuccess(const base::Value& result) override {
        // done lets getUploadFileName drop this handler later; the result is false only when the
        // upload object is gone.
        done = true;
        auto upload = upload_.lock();
        if (upload) upload->succeeded(step_, result);
        return static_cast<bool>(upload);
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        // A failed step ends the chain, and the return is false when either the upload or its host
        // is gone.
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
    // A call during a running chain turns off takesHandIn_, so the file that follows is ignored
    // and the running chain keeps its own names.
    if (running_) {
        takesHandIn_ = false;
        return false;
    }
    running_ = true;
    takesHandIn_ = true;
    // The previous file's names and location are cleared so an earlier hand-in is never sent
    // again.
    cacheFile_.clear();
    fileData_.clear();
    tempLocation_.clear();
    operateFlag_ = kGetUploadFileNameFlag;
    // Answered handlers are dropped; unanswered ones stay in requests_ so they live until their
    // reply comes.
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
    if (takesHandIn_) fileData_ = path;
}

void DKAttachmentUpload::succeeded(Step step, const base::Value& result) {
    if (step == Step::Location) {
        // The location reply closes the hand-in window: anything handed in later is ignored.
        takesHandIn_ = false;
        // Nothing was handed in (a sender that gave up): there is nothing to send.
        if (fileData_.empty() || cacheFile_.empty()) {
            running_ = false;
            return;
        }
        // A null result becomes an empty location; any other value is sent as its text.
        tempLocation_ = result.is_null() ? std::string() : base::description(result);
        operateFlag_ = kUploadFileFlag;
        auto request = std::make_shared<Request>(weak_from_this(), Step::Upload);
        requests_.push_back(request);
        DravikServerDAO::sharedInstance().uploadFileAsync_location_data_delegate(kUploadAction, tempLocation_,
                                                                                fileData_, request);
        return;
    }
    // Only the upload step's reply reaches here; the host is told only if it still exists.
    running_ = false;
    if (auto host = host_.lock()) host->attachmentUploaded(*this);
}

void DKAttachmentUpload::failed() {
    // Clearing both flags lets the next getUploadFileName start a new chain.
    running_ = false;
    takesHandIn_ = false;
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
    // Photo and Movie use the camera, the other two the photo library; a missing camera refuses
    // quietly, before any running-upload notice.
    const bool camera = capture == Capture::Photo || capture == Capture::Movie;
    if (camera && !ImagePicker::isSourceTypeAvailable(Source::Camera)) return false;
    if (!mayCapture(screen)) return false;
    std::vector<std::string> types;
    switch (capture) {
        case Capture::Photo: types = {svc::kMediaTypeImage}; break;
        case Capture::Movie: {
            auto offered = ImagePicker::availableMediaTypesForSourceType(Source::Camera);
            // A movie is offered only when the camera lists the movie type; otherwise the user
            // gets a notice.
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
            // LibraryWithMovies takes whatever types the saved-photos album lists, while the
            // source set below is the photo library.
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
    // Declared outside the try so both catch handlers can delete a file already written.
    std::string path;
    try {
        const std::string type = base::textAt(info, svc::kImagePickerMediaType);
        // Anything else than a picture or a movie is not taken.
        if (type != svc::kMediaTypeImage && type != svc::kMediaTypeMovie) return;
        const bool image = type == svc::kMediaTypeImage;
        std::string jpeg;
        if (image) {
            auto picked = svc::ImagePicker::image(info);
            if (!picked) throw base::Exception("NSInvalidArgumentException", "no picture picked");
            // jpegQuality goes to the encoder unchanged.
            auto bytes = picked->jpegData(jpegQuality);
            jpeg.assign(bytes.begin(), bytes.end());
        }
        // The name is taken exclusively and privately; the bytes replace its empty file.
        const std::string name = DKFunction::getTempFileName(image ? "jpeg" : "mov");
        if (name.empty()) throw base::Exception("NSFileHandleOperationException", "no temporary file");
        path = DKFunction::tempFilePath(name);
        if (image) {
            std::string error;
            if (!base::Files::writeFileAtomically(path, jpeg, &error))
                throw base::Exception("NSFileHandleOperationException", error);
        } else {
            copyFileAtomically(base::textAt(info, svc::kImagePickerMediaURL), path);
        }
        // A refusal (an upload still running) deletes the new file. Otherwise the name and path
        // follow right away, before returning to the run loop, as the receiver's order requires.
        if (!receiver.getUploadFileName()) {
            base::Files::removeItem(path);
            return;
        }
        receiver.setCacheFile(name);
        receiver.setFileData(path);
    } catch (const base::Exception& e) {
        // Either kind of exception deletes the file if a path was set and reports code 99; the
        // receiver gets nothing.
        if (!path.empty()) base::Files::removeItem(path);
        DKErrorManagement::instance().doError_returnMessage("99", "main: Caught " + e.name() + ": " + e.reason());
    } catch (const std::exception& e) {
        if (!path.empty()) base::Files::removeItem(path);
        DKErrorManagement::instance().doError_returnMessage("99", std::string("main: Caught exception: ") + e.what());
    }
}

// ---- showing a file of the device ----

std::shared_ptr<ui::ViewController> DKAttachmentUpload::laterScreen(const std::string& name) {
    std::shared_ptr<ui::ViewController> screen;
    // The class registered under `name` is built first as a DKViewController with argument 0, then
    // as a plain view controller. When neither yields a screen, the missing-screen notice is shown
    // and null is returned.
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
        // The documents folder is searched before the temporary folder, so a name in both opens
        // the documents copy; directories are skipped.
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
    // A movie is looked up only in the temporary folder; a name with path parts gives an empty
    // path.
    context.localPath = base::Files::isPlainFileName(name) ? DKFunction::tempFilePath(name) : std::string();
    DKFieldEditors::open(context);
}
