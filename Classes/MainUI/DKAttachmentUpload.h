#pragma once
// DKAttachmentUpload: what the screens that take files into an attachment field share — the
// edit-form base for its single-file fields and the attachment list for a multi-file field.
//
// - Capture: the picker for a photo, a movie or the library, presented over the screen; not
//   while an upload of that screen runs (a notice says so), and no movie from a camera that
//   records none (the "提示" alert).
// - The picked photo or movie stored under a fresh numbered name in the private temporary folder
//   (the photo as JPEG at the screen's quality, the movie copied a block at a time) and handed to
//   the screen's DKAttachmentReceiver.
// - The files handed in from the private temporary folder (photos, movies, signatures) belong to
//   the upload: one whose upload failed goes at once, the uploaded ones stay as long as the upload
//   (the form that records them) or the screen they are given to (keepFilesWith), so that the
//   form can still show them until its save carries them and it closes.
// - The upload chain: an upload location asked of the server ("getUploadFileName"), the file
//   streamed there, and the outcome told to the host. One upload at a time: getUploadFileName is
//   refused while one runs, and the file handed in after a refusal is not taken, so a running
//   upload keeps its file and its location. Each request reports to a handler of its own, so a
//   late reply always reaches the step it belongs to.
// - A file on the device shown in a pushed file viewer, a movie in the movie player.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/Base/TempFile.h"
#include "Platform/Base/Value.h"
#include "Platform/Services/ImagePicker.h"

class DKViewController;
class DKWebViewController;
namespace ui {
class ViewController;
}

class DKAttachmentUpload : public std::enable_shared_from_this<DKAttachmentUpload> {
public:
    // ---- operateFlag values ----
    static constexpr const char* kGetUploadFileNameFlag = "getUploadFileName";
    static constexpr const char* kUploadFileFlag = "uploadFile";
    // Said instead of opening the camera or the library while a file is still on its way up.
    static constexpr const char* kUploadRunningMessage = "文件正在上传，请稍候!";
    static constexpr const char* kNoMovieMessage = "您的手机硬件不支持视频录制功能!";
    // Said when the server's upload location cannot be used; nothing is sent.
    static constexpr const char* kBadLocationMessage = "服务器给出的上传位置无效，文件未上传。";

    // Who hears how the chain ended.
    class Host {
    public:
        virtual ~Host() = default;
        // The file (cacheFile) is on the server at tempLocation.
        virtual void attachmentUploaded(DKAttachmentUpload& upload) = 0;
        // A request of the chain failed; the host shows it (the base screen's error handling).
        virtual bool attachmentUploadFailed(const std::string& code, const std::string& message) = 0;
    };

    static std::shared_ptr<DKAttachmentUpload> create() { return std::make_shared<DKAttachmentUpload>(); }
    void setHost(std::weak_ptr<Host> host) { host_ = std::move(host); }

    // ---- the chain (the DKAttachmentReceiver steps of the screen) ----
    bool getUploadFileName();
    void setCacheFile(const std::string& name);
    // A file directly in the private temporary folder becomes the upload's own.
    void setFileData(const std::string& path);
    // True from an accepted getUploadFileName until the upload has succeeded or failed.
    bool isRunning() const { return running_; }

    const std::string& operateFlag() const { return operateFlag_; }
    void setOperateFlag(const std::string& flag) { operateFlag_ = flag; }
    const std::string& cacheFile() const { return cacheFile_; }
    const std::string& fileData() const { return fileData_; }
    const std::string& tempLocation() const { return tempLocation_; }
    // Gives the uploaded files held so far to `owner`: they go when it goes (checked as screens go).
    void keepFilesWith(std::weak_ptr<const void> owner);

    // ---- capture ----
    enum class Capture {
        Photo,              // the camera, still images
        Movie,              // the camera, movies
        Library,            // the photo library, still images
        LibraryWithMovies,  // the photo library, every type of the saved-photos album
    };
    // Presents the picker for `capture` over `screen`, reporting to `delegate`; false when it
    // is not presented (no camera, a camera without movies, an upload running).
    bool capture(DKViewController& screen, Capture capture, std::weak_ptr<svc::ImagePickerDelegate> delegate);
    // False, after the notice, while an upload runs.
    bool mayCapture(DKViewController& screen);

    // The picker's outcome: dismisses it, stores the photo (JPEG at `jpegQuality`, 0 to 1) or the
    // movie under a new temporary name and hands it to `receiver`. A file the receiver does not
    // take is removed again; a failure is shown ("99", "main: Caught ...").
    static void takePickedMedia(svc::ImagePicker& picker, const base::Value& info, double jpegQuality,
                                DKAttachmentReceiver& receiver);

    // ---- showing a file of the device ----
    // The screen registered as `name`, or null after the missing-screen box.
    static std::shared_ptr<ui::ViewController> laterScreen(const std::string& name);
    // Pushes the file viewer (the editor of kind LocalFileViewer) over `screen` and shows the file
    // `name` in it, HTML read in `htmlEncoding`, looked for in Documents and then in the temporary
    // folder; not found, or not a plain file name: the viewer stays empty.
    static void showLocalFile(DKViewController& screen, const std::string& name, const std::string& htmlEncoding);
    // Plays the movie `name` of the temporary folder in the movie player (LocalMoviePlayer),
    // presented over `screen` (a name that is not a plain file name finds nothing, and the player
    // closes at once).
    static void playLocalMovie(DKViewController& screen, const std::string& name);

private:
    class Request;
    enum class Step { Location, Upload };
    void succeeded(Step step, const base::Value& result);
    void failed();

    std::weak_ptr<Host> host_;
    std::string operateFlag_;
    std::string cacheFile_;
    std::string fileData_;
    std::string tempLocation_;
    // The file handed in, while it is this upload's own, and the files uploaded.
    base::TempFile pending_;
    std::vector<base::TempFile> uploaded_;
    bool running_ = false;
    // A file may be handed in: between an accepted getUploadFileName and the location reply.
    bool takesHandIn_ = false;
    // The handlers of the requests in flight (the requests hold them weakly).
    std::vector<std::shared_ptr<Request>> requests_;
};
