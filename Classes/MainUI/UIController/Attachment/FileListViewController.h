#pragma once
// FileListViewController: the editor of a multi-file field ("Y"), opened by the field taps
// (DKFieldEditorKind::FileList). It lists the field's files, and in edit mode adds a photo, a
// movie or a library item (the capture bar below the rows, its items chosen by the field's
// "fun"), uploads each at once under the location the server issues, and marks rows deleted;
// a tap on a row shows the file (from the device when it was added here, else from the server).
//
// The screen works on its own copy of the field's entry and hands the whole entry back to the
// form below (DKFieldWriteTarget) after every change, so the record always holds the marks of
// DKAttachmentEntry; nothing is sent for the field itself here, the form's commit turns the marks
// into operation codes. View mode changes nothing.
//
// One upload at a time (DKAttachmentUpload): while a file is on its way up, the capture items
// and "返回" only say so. A failed upload is shown and adds nothing; the rows and marks stay as
// they were.
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableViewController.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/DKAttachmentUpload.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/Base/Value.h"
#include "Platform/Services/ImagePicker.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TabBarController.h"

class FileListViewController : public DKTableViewController,
                               public DKAttachmentReceiver,
                               public DKAttachmentUpload::Host,
                               public ui::TabBarDelegate,
                               public ui::ActionSheetDelegate,
                               public ui::AlertViewDelegate,
                               public svc::ImagePickerDelegate {
public:
    static constexpr const char* kEditTitle = "文件处理";
    static constexpr const char* kViewTitle = "文件查阅";
    static constexpr const char* kBackTitle = "返回";
    static constexpr const char* kHelpPage = "/iphone/help/chapter05-03-03.html";
    static constexpr const char* kCellIdentifier = "imageCellIdentifier";
    static constexpr const char* kRowSheetTitle = "请选择明细操作";
    static constexpr const char* kShowTitle = "查阅";
    static constexpr const char* kDeleteTitle = "删除";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDeleteConfirmTitle = "确定删除?";
    static constexpr const char* kConfirmTitle = "确定";
    static constexpr double kCaptureBarHeight = 49;
    static constexpr int kNameLabelTag = 1;
    static constexpr int kStateImageTag = 4;
    // The capture items' tags; 4 (the document picker) and 5 (the signature) are known to the
    // capture handler but never on the bar.
    enum CaptureTag { kTakePhoto = 1, kRecordMovie = 2, kPhotoLibrary = 3, kDocumentPicker = 4, kSignature = 5 };

    FileListViewController();
    explicit FileListViewController(ui::TableViewStyle style);
    std::string className() const override { return "FileListViewController"; }
    // Opens the list for a tapped "Y" field (the registered FileList opener).
    static bool open(const DKFieldEditorContext& context);

    // ---- set-up, in this order, before the view loads ----
    void setValueField(std::shared_ptr<ui::View> control) { valueField_ = std::move(control); }
    // The field's record entry ({"value", "lbl", "fi", "df"}); the list keeps its own copy.
    void setFieldData(const base::Value& data) { fieldData_ = data; }
    void setField(const base::Value& field) { field_ = field; }
    void setIsViewMode(bool on) { isViewMode_ = on; }
    // The field's name in the form and the form that takes the entry back.
    void setFieldName(const std::string& name) { fieldName_ = name; }
    void setForm(std::weak_ptr<ui::ViewController> form) { form_ = std::move(form); }

    bool isViewMode() const { return isViewMode_; }
    const base::Value& fieldData() const { return fieldData_; }
    // The rows shown: copies of the entries not marked deleted, in list order.
    const base::Value& fileArrayTemp() const { return fileArrayTemp_; }
    const std::shared_ptr<ui::TabBar>& captureBar() const { return captureBar_; }
    const DKAttachmentUpload& upload() const { return *upload_; }

    // The capture items' tags for a field definition, in bar order: all three without "fun",
    // else those whose codes "fun" holds ("2" photo, "1" movie, "3" library; ";"-separated).
    static std::vector<int> captureTags(const base::Value& field);
    // The row icon of a file name: "file-<ext>.png" for the known extensions, else
    // "file-unknow.png".
    static std::string iconName(const std::string& fileName);

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    // The title bar's left button: an item with this screen as target.
    void leftBarButton_withStyle_selector(const std::string& title, int style, BarAction action) override;
    using DKViewController::leftBarButton_withStyle_selector;

    // ---- DKFieldEditor ----
    // Edit mode's "返回": the field's text becomes the shown rows' names, then off the stack; while
    // an upload runs, only the notice that it does.
    void selectAction();
    // View mode's "返回": off the stack.
    void selectCancelAction();

    // ---- the capture bar ----
    void didSelectItem(ui::TabBar& bar, ui::TabBarItem& item) override;
    void captureWithTag(int tag);

    // ---- the picker and the upload chain (DKAttachmentReceiver) ----
    void didFinishPickingMediaWithInfo(svc::ImagePicker& picker, const base::Value& info) override;
    void didCancel(svc::ImagePicker& picker) override;
    bool getUploadFileName() override;
    void setCacheFile(const std::string& name) override;
    void setFileData(const std::string& path) override;
    void attachmentUploaded(DKAttachmentUpload& upload) override;
    bool attachmentUploadFailed(const std::string& code, const std::string& message) override;

    // ---- rows ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    // Marks the row's files deleted and drops the row.
    void deleteRow(std::size_t row);
    // Shows the row's file: an added one from the device, any other through the file preview.
    void showRow(std::size_t row);

private:
    std::shared_ptr<FileListViewController> self();
    void addCaptureBar();
    // The capture bar across the foot, the table above it.
    void placeCaptureBar();
    // Hands the field's entry to the form below (edit mode only).
    void storeField();

    std::shared_ptr<ui::View> valueField_;
    base::Value fieldData_ = base::Value::object();
    base::Value field_ = base::Value::object();
    bool isViewMode_ = false;
    std::string fieldName_;
    std::weak_ptr<ui::ViewController> form_;

    base::Value fileArrayTemp_ = base::Value::array();
    std::size_t actionSheetFlag_ = 0;
    bool toolbarHidden_ = true;
    std::shared_ptr<ui::TabBar> captureBar_;
    std::shared_ptr<DKAttachmentUpload> upload_ = DKAttachmentUpload::create();
};
