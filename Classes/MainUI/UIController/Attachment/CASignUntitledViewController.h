#pragma once
// CASignUntitledViewController: the signature screen ("手写签名"), opened by a single-file field's
// "手写签名". The user writes on the pad (SignedView); "签名设置" opens the settings, "清除屏幕"
// clears the pad, and "上传" hands the signature to the form below as a PNG whose white is
// transparent, then closes the screen.
//
// The hand-over goes through the form's DKAttachmentReceiver: getUploadFileName first (a form
// still busy with an upload refuses, and nothing is written), then the PNG is written into the
// private temporary folder under the signature's name — replacing an older signature of that name
// through a new file renamed over it, so no link planted there is followed — and the form gets the
// name and the path. A name that cannot be a plain file name of ours is never used: the
// time-stamped one is taken instead.
#include <memory>
#include <string>

#include "Classes/MainUI/DKViewController.h"
#include "Platform/Base/Date.h"
#include "Platform/Gfx/Bitmap.h"

class SignedView;

class CASignUntitledViewController : public DKViewController {
public:
    static constexpr const char* kTitle = "手写签名";
    static constexpr const char* kUploadTitle = "上传";
    static constexpr const char* kSettingTitle = "签名设置";
    static constexpr const char* kCleanTitle = "清除屏幕";
    // Said when the signature cannot be written (a full disk): nothing is handed over.
    static constexpr const char* kSaveFailedMessage = "签名文件保存失败!";
    static constexpr double kToolbarHeight = 36;
    static constexpr int kToolbarTag = -1;

    CASignUntitledViewController();
    static std::shared_ptr<CASignUntitledViewController> create() {
        return std::make_shared<CASignUntitledViewController>();
    }
    std::string className() const override { return "CASignUntitledViewController"; }
    int identiferId() const override { return 0; }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;

    // Set by openers; nothing reads it.
    bool isMultiFile() const { return isMultiFile_; }
    void setIsMultiFile(bool on) { isMultiFile_ = on; }

    const std::shared_ptr<SignedView>& signedView() const { return signedView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // "上传", "签名设置", "清除屏幕".
    void sendAction();
    void signedSetting();
    void cleanScreen();
    // Renders `pad`, hands the PNG to the form below, and closes the screen.
    void saveScreen(SignedView& pad);

    // A copy of `image` in which pure white is transparent and every other pixel opaque.
    static gfx::Bitmap imageBlackToTransparent(const gfx::Bitmap& image);
    // The stored signature name when it may become the attachment's name (DravikServerStreamDAO::
    // isAttachmentFileName), else "signedFileYYYYMMDDhhmmss.png" of `now`.
    static std::string signatureFileName(base::TimePoint now);

private:
    void layoutPadAndToolbar();

    std::shared_ptr<SignedView> signedView_;
    bool isMultiFile_ = false;
};
