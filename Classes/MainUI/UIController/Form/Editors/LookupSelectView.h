#pragma once
// LookupSelectView: the slide-up picker of a lookup field (types "3" and "4" whose item has
// "lpst" "3"). It asks the server for every row of the looked-up list in one reply ("getListData",
// page -1), slides up inside the form's client view with "取消", the list's title and "确定" over
// one wheel of the rows' descriptions (DKSelectPicker), and on "确定" writes the chosen row's key
// and description into the field and back-fills the form from the row's "data" ("lpbf"). No
// formula follows the back-fill.
//
// The current panel belongs to the process (instance()); it is dropped when it has closed, so the
// next tap makes a new one. The last list reply and the remembered wheel row belong to the process
// as well. The form and the value control are held weakly: a reply that finds its form gone shows
// nothing.
//
// Where the panel's own rules would lose data it keeps it: "确定" before the wheel was turned
// back-fills from the row shown (the one that holds the field's value, or the first row of an
// empty field), and a value that no row holds keeps the field's value and label and back-fills
// nothing; the wheel never shows a row outside the list; a server error is reported.
#include <memory>
#include <string>

#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/View.h"

namespace ui {
class ViewController;
}
struct DKFieldEditorContext;

// The wheel of the slide-up lookup: one component over the rows ("rl") of the kept list reply.
class DKSelectPicker : public ui::View, public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    explicit DKSelectPicker(ui::Rect frame = {});
    static std::shared_ptr<DKSelectPicker> initWithFrame(ui::Rect frame = {});
    std::string className() const override { return "DKSelectPicker"; }

    const std::shared_ptr<ui::PickerView>& _picker() const { return picker_; }
    const std::string& _value() const { return value_; }
    void set_value(const std::string& value) { value_ = value; }
    const std::string& _label() const { return label_; }
    void set_label(const std::string& label) { label_ = label; }
    int _row() const { return row_; }
    void set_row(int row) { row_ = row; }
    // The row dictionary the wheel stands on; null when it stands on none.
    const base::Value& _record() const { return record_; }
    void set_record(const base::Value& record) { record_ = record; }

    void layoutSubviews() override;

    int numberOfComponentsInPickerView(ui::PickerView& picker) override;
    int pickerView_numberOfRowsInComponent(ui::PickerView& picker, int component) override;
    std::shared_ptr<ui::View> pickerView_viewForRow_forComponent_reusingView(ui::PickerView& picker, int row,
                                                                           int component,
                                                                           std::shared_ptr<ui::View> reusing) override;
    void pickerView_didSelectRow_inComponent(ui::PickerView& picker, int row, int component) override;

private:
    void setUp();

    std::shared_ptr<ui::PickerView> picker_;
    std::string value_;
    std::string label_;
    int row_ = 0;
    base::Value record_;
};

class LookupSelectView : public ui::View, public DKServer2ViewDelegate {
public:
    static constexpr double kPanelHeight = 244;
    static constexpr double kToolbarHeight = 28;
    static constexpr double kWheelHeight = 216;
    static constexpr double kSlideSeconds = 0.3;
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDoneTitle = "确定";
    static constexpr const char* kDefaultTitle = "选择";

    explicit LookupSelectView(std::shared_ptr<ui::View> valueControl = nullptr);
    ~LookupSelectView() override;
    static std::shared_ptr<LookupSelectView> initWithView(std::shared_ptr<ui::View> valueControl);
    std::string className() const override { return "LookupSelectView"; }

    // The current panel, made when there is none (or when the form of the last one has gone).
    static std::shared_ptr<LookupSelectView> instance();
    // The current panel without making one; null when there is none.
    static std::shared_ptr<LookupSelectView> current();
    // The current panel's selectCancelAction when it is shown: what a form does before it acts on
    // a button, a row tap or the keyboard.
    static void cancelShown();
    // Opens the panel for a tapped field (the field-tap dispatch's set-up, then the request).
    static bool open(const DKFieldEditorContext& context);

    // The last list reply (null before the first) and the wheel row last committed or matched.
    static const base::Value& listReply();
    static int rememberedRow();
    // Forgets both (a new session, a test).
    static void resetProcessState();

    // ---- set-up ----
    std::shared_ptr<ui::View> textFieldView() const { return textFieldView_.lock(); }
    void setTextFieldView(const std::shared_ptr<ui::View>& control) { textFieldView_ = control; }
    std::shared_ptr<ui::ViewController> parentViewController() const { return parentViewController_.lock(); }
    void setParentViewController(const std::shared_ptr<ui::ViewController>& form) { parentViewController_ = form; }
    bool isShown() const { return isShown_; }
    void setIsShown(bool on) { isShown_ = on; }
    const base::Value& fieldData() const { return fieldData_; }
    void setFieldData(const base::Value& entry) { fieldData_ = entry.is_object() ? entry : base::Value::object(); }
    const std::string& dataObjectName() const { return dataObjectName_; }
    void setDataObjectName(const std::string& name) { dataObjectName_ = name; }
    const base::Value& listLayout() const { return listLayout_; }
    void setListLayout(const base::Value& layout) { listLayout_ = layout; }
    const base::Value& queryFilter() const { return queryFilter_; }
    void setQueryFilter(const base::Value& filter) { queryFilter_ = filter; }
    const base::Value& datas() const { return datas_; }
    void setDatas(const base::Value& datas) { datas_ = datas.is_object() ? datas : base::Value::object(); }
    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(const std::string& name) { fieldName_ = name; }
    const base::Value& lookupBackFills() const { return lookupBackFills_; }
    void setLookupBackFills(const base::Value& pairs) {
        lookupBackFills_ = pairs.is_array() ? pairs : base::Value::array();
    }

    const std::shared_ptr<DKSelectPicker>& selectPicker() const { return selectPicker_; }
    const std::shared_ptr<ui::Toolbar>& toolBar() const { return toolBar_; }
    const ui::BarButtonItemPtr& titleBtn() const { return titleBtn_; }

    // ---- the list ----
    // "getListData" for every row (page -1) of the looked-up list, this panel hearing the reply.
    void getDataFromServer();
    // The reply is kept for the wheel without the rows that are no record with a key.
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool takeDataFromServer(base::Value&& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

    // ---- showing and closing ----
    void show();
    // "确定": closes, then writes the row into the field and back-fills the form.
    void selectAction();
    // "取消" (and forms acting elsewhere): slides down and leaves the field as it is.
    void selectCancelAction();
    // The end of the closing slide: off the form, the form's title bar live again, dropped.
    void return2Parent();
    // Places the panel, the toolbar and the wheel for the bounds of the form's client view, the
    // panel just below them.
    void layoutFrame(const ui::Rect& bounds);

private:
    void setUp();
    void setTitleBarLive(bool live);
    void writeChoice(const std::shared_ptr<ui::View>& control);

    std::shared_ptr<DKSelectPicker> selectPicker_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    std::weak_ptr<ui::View> textFieldView_;
    std::weak_ptr<ui::ViewController> parentViewController_;
    bool isShown_ = false;
    bool closing_ = false;
    ui::BarButtonItemPtr titleBtn_;
    base::Value fieldData_ = base::Value::object();
    std::string dataObjectName_;
    base::Value listLayout_ = base::Value::object();
    base::Value queryFilter_ = base::Value::array();
    base::Value datas_ = base::Value::object();
    std::string fieldName_;
    base::Value lookupBackFills_ = base::Value::array();
};
