/*
 * Edits long text and rich-text fields on a pushed screen registered for the Text kind. open()
 * gives a rich-text editor the row's web view and keeps it editable; other fields get the value
 * control and the context's read-only flag. viewDidLoad shows the stored text, converting HTML to
 * plain text with the PCRE2 removers, and keeps that shown text. selectAction writes only when the
 * text differs from it, escaping rich text back to HTML. Keyboard notifications resize the text
 * view.
 */
#include "Classes/MainUI/UIController/Form/Editors/TextFieldViewController.h"

// PCRE2 needs the code unit width defined before its header is included; 8 selects the UTF-8 byte
// API.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <vector>

#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Text.h"
#include "Platform/Services/HtmlText.h"
#include "Platform/Services/WebView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TextView.h"

namespace {

using base::Value;

const DKFieldEditorRegistrar registeredText(DKFieldEditorKind::Text, &TextFieldViewController::open);

// A compiled pattern that removes every match of itself from a text.
class Remover {
public:
    explicit Remover(const char* pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // When compiling fails, code_ stays null and apply() then returns the text unchanged.
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &offset,
                              nullptr);
    }
    ~Remover() { pcre2_code_free(code_); }
    // A copy would free the same compiled pattern twice.
    Remover(const Remover&) = delete;
    Remover& operator=(const Remover&) = delete;

    // `text` (valid UTF-8) without the matches; unchanged when the pattern cannot run over it
    // (a match limit reached on a huge text), which leaves markup as text, never runs it.
    std::string apply(const std::string& text) const {
        if (!code_) return text;
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        // With OVERFLOW_LENGTH, a too-small buffer reports the length it needs in `written`, so
        // the second attempt is sized exactly.
        const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
        // One byte more than the text, for the terminating zero. Removing matches never lengthens
        // the text, so the first attempt normally fits.
        PCRE2_SIZE length = text.size() + 1;
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<PCRE2_UCHAR> out(length);
            PCRE2_SIZE written = length;
            // An empty replacement of length 0 deletes each match.
            const int rc = pcre2_substitute(code_, subject, text.size(), 0, options, nullptr, nullptr,
                                            reinterpret_cast<PCRE2_SPTR>(""), 0, out.data(), &written);
            if (rc >= 0) return std::string(reinterpret_cast<const char*>(out.data()), written);
            // Any other error, such as a match limit, goes straight to the log and returns the
            // text as given.
            if (rc != PCRE2_ERROR_NOMEMORY) break;
            length = written;
        }
        base::log("rich text: a pattern could not run over " + std::to_string(text.size()) + " bytes");
        return text;
    }

private:
    pcre2_code* code_ = nullptr;
};

// Each pattern is compiled once, on first use, as a function-local static.
const Remover& scriptBlocks() {
    // (?i) makes the tag name case-insensitive and the lazy body removes each block separately;
    // for example, "<SCRIPT>x</script>" is removed whole.
    static const Remover r(R"(<[\s]*?(?i)script[^>]*?>[\s\S]*?<[\s]*?\/[\s]*?(?i)script[\s]*?>)");
    return r;
}
const Remover& styleBlocks() {
    static const Remover r(R"(<[\s]*?(?i)style[^>]*?>[\s\S]*?<[\s]*?\/[\s]*?(?i)style[\s]*?>)");
    return r;
}
const Remover& tags() {
    // Runs after the script and style removers, so that the code inside those blocks goes with
    // them instead of staying as text.
    static const Remover r(R"(<[^>]+>)");
    return r;
}

}  // namespace

TextFieldViewController::TextFieldViewController() { setHidesBottomBarWhenPushed(true); }

bool TextFieldViewController::open(const DKFieldEditorContext& context) {
    auto nav = context.nav.lock();
    if (!nav) return false;
    auto editor = create();
    // A rich-text field's value control is its web view, and it is always opened editable whatever
    // the context's read-only flag says.
    if (fieldtype::of(base::textAt(context.field, "type")).editor == fieldtype::Editor::RichText) {
        editor->setWebView(std::dynamic_pointer_cast<svc::WebView>(context.valueField));
        editor->setIsReadOnly(false);
    } else {
        editor->setValueField(context.valueField);
        editor->setIsReadOnly(context.readOnly);
    }
    editor->setFieldData(context.fieldData);
    editor->setField(context.field);
    // Kept as a weak pointer, so the editor does not keep the form alive.
    editor->setForm(context.form.lock());
    editor->setFieldName(context.fieldName);
    nav->pushViewController(editor, true);
    return true;
}

bool TextFieldViewController::isRichText() const {
    return fieldtype::of(base::textAt(field_, "type")).editor == fieldtype::Editor::RichText;
}

std::string TextFieldViewController::textOfValueField() const {
    // Without a value control, the entry's stored "value" is used.
    if (!valueField_) return base::textAt(fieldData_, "value");
    return valueField_->text();
}

void TextFieldViewController::viewDidLoad() {
    DKViewController::viewDidLoad();
    setTitle(base::textAt(field_, "lbl"));
    if (navigationBar() && navigationBar()->tilteLabel()) navigationBar()->tilteLabel()->setText(title());
    rightBarButton_withStyle_selector(kDoneTitle, 2, &TextFieldViewController::selectAction);
    leftBarButton_withStyle_selector(kCancelTitle, 0, &TextFieldViewController::selectCancelAction);

    // Room for the keyboard until it tells its height; read only, none opens and the text takes
    // the whole screen.
    double room = 0;
    // Landscape or portrait room stands in until keyboardDidShown reports the real keyboard
    // height.
    if (!isReadOnly_) room = width() > height() ? kLandscapeKeyboardRoom : kPortraitKeyboardRoom;
    textView_ = ui::TextView::create(ui::Rect{0, 0, width(), height() - room});
    textView_->setFont(ui::Font::system(16));
    textView_->setAutoresizingMask(ui::AutoresizingAll);
    textView_->setScrollEnabled(true);
    textView_->setEditable(!isReadOnly_);
    // The text view fills the screen as tables do: the title bar stays in front and the text
    // starts below it.
    const double top = navigationBar() ? navigationBar()->frame().height() : 0;
    textView_->setContentInset(ui::EdgeInsets{top, 0, 3, 0});
    clientView()->addSubview(textView_);
    if (navigationBar()) clientView()->bringSubviewToFront(navigationBar().get());

    // Rich text is read from the entry's stored HTML, not from the web view.
    std::string stored = isRichText() ? base::textAt(fieldData_, "value") : textOfValueField();
    if (isRichText())
        shownText_ = plainTextForEditing(stored);
    else  // (a long text is copied no more often than it must be)
        shownText_ = base::isValidUtf8(stored) ? std::move(stored) : base::repairUtf8(stored);
    textView_->setText(shownText_);
    // Scrolls back by the inset so that the first line shows just below the title bar.
    textView_->setContentOffset(ui::Point{0, -textView_->contentInset().top});
    if (!isReadOnly_) textView_->becomeFirstResponder();
}

void TextFieldViewController::selectAction() {
    // Compared with shownText_, not with the stored value; unchanged rich text therefore writes
    // nothing even though its stored HTML differs from the plain text.
    std::string text = textView_ ? textView_->text() : std::string();
    // Read only, or left as it was: the stored value stays exactly as it is.
    if (!isReadOnly_ && text != shownText_) {
        if (isRichText()) {
            std::string html = htmlForStoring(text);
            if (webView_) webView_->loadHTMLString(html);
            fieldData_["value"] = std::move(html);
        } else {
            // The plain text is shown in the row's value control before the entry is written.
            DKLookupScreen::showText(valueField_, text);
            fieldData_["value"] = std::move(text);
        }
        // Written only while the form is still alive and takes field writes; otherwise only this
        // editor's copy of the entry changes.
        if (auto* form = dynamic_cast<DKFieldWriteTarget*>(form_.lock().get()))
            form->writeField(DKFieldWrite{fieldName_, fieldData_, Value(), {}});
    }
    if (auto nav = navigationController()) nav->popViewController(true);
}

void TextFieldViewController::selectCancelAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void TextFieldViewController::keyboardDidShown(const base::Notification& notification) {
    DKViewController::keyboardDidShown(notification);
    double k = 0;
    // A notification without a keyboard height counts as 0, which gives the text view the full
    // height.
    if (const Value* bounds = base::dictAt(notification.userInfo, "UIKeyboardBoundsUserInfoKey"))
        k = base::doubleValue(bounds->value("height", Value(0)));
    if (textView_) textView_->setFrame(ui::Rect{0, 0, width(), height() - k});
}

void TextFieldViewController::keyboardDidHidden(const base::Notification& notification) {
    DKViewController::keyboardDidHidden(notification);
    if (textView_) textView_->setFrame(ui::Rect{0, 0, width(), height()});
}

// ---- rich text ----

std::string TextFieldViewController::plainTextForEditing(const std::string& html) {
    // Repaired first, because the UTF-mode patterns expect valid UTF-8.
    std::string text = base::repairUtf8(html);
    // Line breaks are made before the tags go, since tags() would otherwise delete them.
    text = base::replaceAll(text, "<br>", "\n");
    text = base::replaceAll(text, "<BR>", "\n");
    text = scriptBlocks().apply(text);
    text = styleBlocks().apply(text);
    text = tags().apply(text);
    // References decoded once, after the tags went, so "&lt;b&gt;" reads as the text "<b>".
    text = base::replaceAll(svc::html::decodeEntities(text), "\u00A0", " ");
    std::string plain;
    // Each non-blank line is followed by one empty line; for example, "a\n\n b" gives "a\n\n
    // b\n\n", and "a\n \nb" gives "a\n\nb\n\n".
    for (const std::string& line : base::split(text, "\n")) {
        if (base::isBlank(line)) continue;
        plain += line;
        plain += "\n\n";
    }
    return plain;
}

std::string TextFieldViewController::htmlForStoring(const std::string& text) {
    std::string html;
    html.reserve(text.size());
    // Escapes byte by byte, which keeps UTF-8 intact because these ASCII bytes never occur inside
    // a multibyte character; for example, "a<b\nc" becomes "a&lt;b<br>c".
    for (char c : text) {
        switch (c) {
            case '&': html += "&amp;"; break;
            case '<': html += "&lt;"; break;
            case '>': html += "&gt;"; break;
            case '\n': html += "<br>"; break;
            default: html += c;
        }
    }
    return html;
}
