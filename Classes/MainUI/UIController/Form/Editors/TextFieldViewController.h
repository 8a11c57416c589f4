#pragma once
// TextFieldViewController: the full-screen editor of long text fields ("8", "G") and rich-text
// fields ("0"), titled with the field's label, "取消" on the left and "确定" on the right.
//
// Rich text is HTML. For editing it is made plain: line breaks from "<br>", script and style
// blocks and every other tag removed, character references decoded, blank lines dropped and the
// paragraphs kept one empty line apart. What the user typed is stored escaped ("&", "<", ">")
// with "<br>" for each line break, so a "<" typed stays a "<" and never becomes markup; the row's
// web view (which runs no page scripts) shows the result. A text the user left as it was writes
// nothing back, so the stored HTML keeps its markup; text that is not valid UTF-8 or holds broken
// references is shown as best it can be (replacement characters) and likewise stays as stored.
//
// Long text is edited as it stands. The value goes back through the form that opened the editor
// (DKFieldWriteTarget), the field's entry with its new "value"; no label and no "__" entry.
// Read only, the text is only shown, on the whole screen (no keyboard opens), and "确定" only
// closes.
#include <memory>
#include <string>

#include "Classes/MainUI/DKViewController.h"
#include "Platform/Base/Value.h"

namespace ui {
class TextView;
}
namespace svc {
class WebView;
}
struct DKFieldEditorContext;

class TextFieldViewController : public DKViewController {
public:
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDoneTitle = "确定";
    static constexpr double kPortraitKeyboardRoom = 216;
    static constexpr double kLandscapeKeyboardRoom = 140;

    TextFieldViewController();
    static std::shared_ptr<TextFieldViewController> create() { return std::make_shared<TextFieldViewController>(); }
    std::string className() const override { return "TextFieldViewController"; }
    int identiferId() const override { return 0; }

    // Made for a tapped field and pushed (animated) on the form's navigation stack.
    static bool open(const DKFieldEditorContext& context);

    // ---- set-up ----
    const std::shared_ptr<ui::View>& valueField() const { return valueField_; }
    void setValueField(std::shared_ptr<ui::View> control) { valueField_ = std::move(control); }
    const base::Value& fieldData() const { return fieldData_; }
    void setFieldData(const base::Value& entry) { fieldData_ = entry.is_object() ? entry : base::Value::object(); }
    const base::Value& field() const { return field_; }
    void setField(const base::Value& field) { field_ = field; }
    bool isReadOnly() const { return isReadOnly_; }
    void setIsReadOnly(bool on) { isReadOnly_ = on; }
    const std::shared_ptr<svc::WebView>& webView() const { return webView_; }
    void setWebView(std::shared_ptr<svc::WebView> view) { webView_ = std::move(view); }
    // Where the value goes: the form and the field's name there.
    void setForm(const std::shared_ptr<ui::ViewController>& form) { form_ = form; }
    void setFieldName(const std::string& name) { fieldName_ = name; }

    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }

    void viewDidLoad() override;
    // "确定": the edited text into the field (unless unchanged or read-only), then off the stack.
    void selectAction();
    // "取消": off the stack, nothing written.
    void selectCancelAction();
    void keyboardDidShown(const base::Notification& notification) override;
    void keyboardDidHidden(const base::Notification& notification) override;

    // ---- rich text ----
    // The HTML value as the text the user edits.
    static std::string plainTextForEditing(const std::string& html);
    // The user's text as the HTML value stored.
    static std::string htmlForStoring(const std::string& text);

private:
    bool isRichText() const;
    std::string textOfValueField() const;

    std::shared_ptr<ui::View> valueField_;
    base::Value fieldData_ = base::Value::object();
    base::Value field_ = base::Value::object();
    std::shared_ptr<ui::TextView> textView_;
    bool isReadOnly_ = false;
    std::shared_ptr<svc::WebView> webView_;
    std::weak_ptr<ui::ViewController> form_;
    std::string fieldName_;
    // The text as it was shown, to tell an edit from none.
    std::string shownText_;
};
