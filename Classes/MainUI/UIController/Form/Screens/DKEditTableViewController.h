#pragma once
// DKEditTableViewController: the base of the editable form screens (the edit form, the custom form
// and the query form). Beyond its table it gives them:
// - the action sheet of a single-file attachment field ("J" file, "S" image or signature): take a
//   photo, record a movie, pick from the library, sign, view or delete the attached file;
// - the upload of a captured file: an upload location from the server ("getUploadFileName"), the
//   bytes streamed there, and the result recorded in the field's attachment entry ("opt" "A");
//   a deletion records "opt" "D";
// - viewing and downloading the attached file;
// - the decimal filter of "E" fields, the return key of text fields, and the keyboard handling
//   that keeps the edited row visible above the drawn keyboard (with a "Done" key on the number
//   pad).
//
// The attachment entry is the record's own: the subclass hands the base its record (record) and
// the tapped field's name (setFileAttachField); every change made here is made through that
// record, in data[field]["fi"][0] (FormRecord::singleFile).
//
// Capture and the upload chain are DKAttachmentUpload's, shared with the attachment list: one
// upload runs at a time; while it runs, the capture choices of the sheet only say so, and a file
// handed in through DKAttachmentReceiver is not taken. Each file request (upload location,
// upload, download) reports to its own handler, which routes the reply to the step it belongs to,
// so a subclass need not route file replies by operateFlag; operateFlag still names the file
// request started last, as subclasses and their tests read it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/DKAttachmentUpload.h"
#include "Classes/MainUI/UIController/Form/FormRecord.h"
#include "Platform/Base/Value.h"
#include "Platform/Services/ImagePicker.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TextField.h"

class DKEditTableViewController : public DKTableViewController,
                                  public DKAttachmentReceiver,
                                  public DKAttachmentUpload::Host,
                                  public ui::ActionSheetDelegate,
                                  public ui::AlertViewDelegate,
                                  public ui::TextFieldDelegate,
                                  public svc::ImagePickerDelegate {
public:
    // ---- the file sheet ----
    static constexpr int kFileSheetTag = 1;
    static constexpr const char* kFileSheetTitle = "选择操作";
    static constexpr const char* kTakePhotoTitle = "拍摄照片";
    static constexpr const char* kRecordMovieTitle = "录制视频";
    static constexpr const char* kPhotoLibraryTitle = "从图片库选择";
    static constexpr const char* kSignatureTitle = "手写签名";
    static constexpr const char* kFileLibraryTitle = "从文件库选择";
    static constexpr const char* kViewFileTitle = "查阅文件";
    static constexpr const char* kDownloadFileTitle = "下载文件";
    static constexpr const char* kDeleteFileTitle = "删除文件";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDeleteConfirmTitle = "确定删除?";

    // ---- operateFlag values of the file requests ----
    static constexpr const char* kGetUploadFileNameFlag = DKAttachmentUpload::kGetUploadFileNameFlag;
    static constexpr const char* kUploadFileFlag = DKAttachmentUpload::kUploadFileFlag;
    static constexpr const char* kDownloadFileFlag = "downloadFile";

    // The origin given to a local HTML attachment: none a page could act as.
    static constexpr const char* kLocalPageBaseUrl = "http://attachment.invalid/";

    DKEditTableViewController();
    explicit DKEditTableViewController(ui::TableViewStyle style);
    ~DKEditTableViewController() override;
    std::string className() const override { return "DKEditTableViewController"; }

    // ---- the record (from the subclass) ----
    // The form's record, whose single-file entries the file sheet works on.
    virtual FormRecord& record() = 0;
    virtual const FormRecord& record() const = 0;

    // ---- the tapped attachment field (set by the subclass before showActionSheetOfFile) ----
    const std::string& fileAttachField() const { return fileAttachField_; }
    void setFileAttachField(const std::string& fieldName) { fileAttachField_ = fieldName; }
    // The field's attachment entry (FormRecord::singleFile): {} while it has none; nothing without
    // a field name, or when the record holds something else than a dictionary or a list where the
    // entry lies (then nothing is changed there).
    std::optional<base::Value> fileAttach() const;
    // The tapped field's "df" (the data source of its files), or "".
    const std::string& dataFrom() const { return dataFrom_; }
    void setDataFrom(const std::string& value) { dataFrom_ = value; }
    // The text the field's cell showed (its file name): viewing and deleting are offered when set.
    const std::string& fileField() const { return fileField_; }
    void setFileField(const std::string& value) { fileField_ = value; }

    // ---- the file request ----
    const std::string& operateFlag() const { return upload_->operateFlag(); }
    void setOperateFlag(const std::string& flag) { upload_->setOperateFlag(flag); }
    // The path of the file to upload.
    const std::string& fileData() const { return upload_->fileData(); }
    const std::string& tempLocation() const { return upload_->tempLocation(); }
    const std::string& cacheFile() const { return upload_->cacheFile(); }
    // True from the upload location request until the upload has succeeded or failed.
    bool isUploadRunning() const { return upload_->isRunning(); }

    // ---- set and read by the edit form only ----
    bool isTabStyle() const { return isTabStyle_; }
    void setIsTabStyle(bool on) { isTabStyle_ = on; }
    bool isNeedShortcutsToolBar() const { return isNeedShortcutsToolBar_; }
    void setIsNeedShortcutsToolBar(bool on) { isNeedShortcutsToolBar_ = on; }

    // ---- the file sheet ----
    // Shows the sheet for the field definition (the layout item's "rfld" when present, else its
    // "fld"): the capture buttons its "fun" switches on, then view and delete (addOtherShowMenu),
    // then "取消". Tag kFileSheetTag, this form as delegate, shown over the navigation stack.
    virtual void showActionSheetOfFile(const base::Value& field);
    // The capture buttons for a field definition, in the sheet's fixed order.
    static std::vector<std::string> captureButtonTitles(const base::Value& field);
    // Adds "查阅文件" and "删除文件" when fileField is not empty.
    void addOtherShowMenu(ui::ActionSheet& sheet);
    // Carries out the sheet button `index`, chosen by its title.
    virtual void selectFilePathActionSheetEvent(int index, ui::ActionSheet& sheet);
    // The sheet of tag kFileSheetTag goes to selectFilePathActionSheetEvent. A subclass with
    // sheets of its own overrides this and passes tag kFileSheetTag on (and, to keep the alert
    // handler visible, adds `using DKEditTableViewController::clickedButtonAtIndex;`).
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    // ---- the picker ----
    void didFinishPickingMediaWithInfo(svc::ImagePicker& picker, const base::Value& info) override;
    void didCancel(svc::ImagePicker& picker) override;

    // ---- the upload chain (DKAttachmentReceiver) ----
    bool getUploadFileName() override;
    void setCacheFile(const std::string& name) override;
    void setFileData(const std::string& path) override;
    // The upload is in: the entry gets "fname", "lcn" and "opt" "A"; "上传成功!".
    void attachmentUploaded(DKAttachmentUpload& upload) override;
    // Shown by the error presenter; the entry unchanged.
    bool attachmentUploadFailed(const std::string& code, const std::string& message) override;

    // ---- view, download, delete ----
    virtual void viewFileContent();
    virtual void downloadFile();
    virtual void downloadFileSuccess();
    // The plain name a server file is saved under in Documents: the last path component of
    // `serverName`; nothing for "", "." or ".." or a name with control characters.
    static std::optional<std::string> downloadFileName(const std::string& serverName);
    // The delete confirmation: index 1 ("确定") deletes. Every alert this form shows with itself as
    // delegate has its only or cancel button at index 0.
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // ---- text fields ----
    // The return key of a form cell's field: closes the keyboard.
    virtual void textFieldDone(ui::TextField& field);
    // Closes the slide-up date panel and lookup picker when one shows: the keyboard, a button or
    // a tap elsewhere comes first.
    static void cancelSlideUpPanels();
    // Before a row tap: closes them too, but a panel for the tapped row's own kind (a date row, a
    // slide-up lookup row) stays, since the tap fills it in place.
    static void cancelSlideUpPanelsForRow(char typeLetter, const base::Value* item);
    // The decimal filter, for fields of field type "E"; every other field takes any text.
    bool shouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range,
                                       const std::string& replacement) override;
    // Whether `text` with `range` (UTF-16 units) replaced by `replacement` stays a well-formed
    // decimal in the making: digits with at most one point, not starting with "." or "00". A
    // deletion and a line feed are always taken.
    static bool acceptsDecimalEdit(const std::string& text, ui::TextRange range, const std::string& replacement);

    // ---- keyboard ----
    // The table ends above the keyboard and the focused row (its field's tagEx, section * 100 +
    // row, above 0) scrolls to the bottom of it; the number pad gets its "Done" key.
    void keyboardDidShown(const base::Notification& notification) override;
    // The table fills the screen again.
    void keyboardDidHidden(const base::Notification& notification) override;

private:
    class DownloadRequest;
    void capture(DKAttachmentUpload::Capture what);

    std::string fileAttachField_;
    std::string dataFrom_;
    std::string fileField_;
    bool isTabStyle_ = false;
    bool isNeedShortcutsToolBar_ = false;

    std::shared_ptr<DKAttachmentUpload> upload_ = DKAttachmentUpload::create();
    // The field of the running upload, fixed when it starts.
    std::string uploadField_;
    // The handlers of the downloads in flight (the requests hold them weakly).
    std::vector<std::shared_ptr<DownloadRequest>> downloads_;
};
