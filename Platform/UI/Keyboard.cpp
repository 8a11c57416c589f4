/*
 * Models one shared on-screen keyboard. It tracks whether it is visible, a weak pointer to the
 * focused input view, a handover counter, accessory keys, and shift and page state. Text inputs
 * report focus changes here; `Handover` guards delay the hide check until the last guard ends, so
 * switching inputs never hides the keyboard. `show` and `hide` post will/did notifications around
 * the change of `visible_`. `keys` derives a layout from the input's type and the keyboard's
 * state, and `pressAt` hit-tests that same layout and dispatches to `type`, `pressDelete` or
 * `pressReturn`, which forward to the `TextInput`.
 */
#include "Platform/UI/Keyboard.h"

#include <algorithm>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/View.h"

namespace ui {

Keyboard& Keyboard::shared() {
    // A function-local static is built on the first call. With a private constructor, this is the
    // only instance.
    static Keyboard keyboard;
    return keyboard;
}

Size Keyboard::size() const {
    const Device& d = Device::current();
    bool landscape = isLandscape(d.interfaceOrientation());
    double h;
    if (d.idiom() == UserInterfaceIdiom::Pad)
        h = landscape ? 352 : 264;
    else
        h = landscape ? 162 : 216;
    // The width always follows the screen; only the height depends on idiom and orientation.
    return Size{d.screenSize().width, h};
}

Rect Keyboard::frame() const {
    if (!visible_) return Rect{};
    Size s = size();
    // The frame is anchored to the bottom of the screen. For example, a portrait phone screen 480
    // high gives y = 264 with height 216.
    return Rect{0, Device::current().screenSize().height - s.height, s.width, s.height};
}

TextInput* Keyboard::currentInput() const {
    auto v = view_.lock();
    // `view_` holds a `View`, so `dynamic_cast` is needed. The result is null when the view is
    // gone or is not a `TextInput`.
    return v ? dynamic_cast<TextInput*>(v.get()) : nullptr;
}

KeyboardType Keyboard::keyboardType() const {
    if (auto* in = currentInput()) return in->keyboardType();
    return KeyboardType::Default;
}

void Keyboard::addAccessoryKey(const std::string& title, std::function<void()> action) {
    // Duplicate titles are kept. Lookups by title and the number pad's accessory key both use the
    // first one.
    keys_.push_back(Key{title, std::move(action)});
}

void Keyboard::removeAccessoryKeys() { keys_.clear(); }

std::vector<std::string> Keyboard::accessoryKeyTitles() const {
    std::vector<std::string> out;
    for (auto& k : keys_) out.push_back(k.title);
    return out;
}

bool Keyboard::pressAccessoryKey(const std::string& title) {
    if (!visible_) return false;
    auto it = std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return k.title == title; });
    if (it == keys_.end()) return false;
    // The action is copied because running it may clear `keys_` and invalidate `it`.
    auto action = it->action;  // the action may remove the keys
    if (action) action();
    return true;
}

bool Keyboard::type(const std::string& text) {
    auto v = view_.lock();
    auto* in = v ? dynamic_cast<TextInput*>(v.get()) : nullptr;
    // Both a visible keyboard and a live `TextInput` are required; otherwise nothing is typed and
    // the call returns false.
    if (!visible_ || !in) return false;
    in->insertText(text);
    return true;
}

bool Keyboard::pressDelete() {
    auto v = view_.lock();
    auto* in = v ? dynamic_cast<TextInput*>(v.get()) : nullptr;
    if (!visible_ || !in) return false;
    in->deleteBackward();
    return true;
}

bool Keyboard::pressReturn() {
    auto v = view_.lock();
    auto* in = v ? dynamic_cast<TextInput*>(v.get()) : nullptr;
    if (!visible_ || !in) return false;
    in->pressReturn();
    return true;
}

// ---- the drawn keys ----

namespace {

// Google, Yahoo and Search share one title. Default, and any value not listed, falls through to
// the final title.
std::string returnTitle(ReturnKeyType type) {
    switch (type) {
        case ReturnKeyType::Go: return "前往";
        case ReturnKeyType::Google:
        case ReturnKeyType::Yahoo:
        case ReturnKeyType::Search: return "搜索";
        case ReturnKeyType::Join: return "加入";
        case ReturnKeyType::Next: return "下一项";
        case ReturnKeyType::Route: return "路线";
        case ReturnKeyType::Send: return "发送";
        case ReturnKeyType::Done: return "完成";
        case ReturnKeyType::EmergencyCall: return "紧急呼叫";
        case ReturnKeyType::Default: break;
    }
    return "换行";
}

// One UTF-8 character at a time.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The byte count comes from the lead byte: below 0x80 is one byte, 110xxxxx is two,
        // 1110xxxx is three, and anything else is four.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::vector<KeyboardKey> Keyboard::keys(const Rect& frame) const {
    using Kind = KeyboardKey::Kind;
    std::vector<KeyboardKey> out;
    const KeyboardType type = keyboardType();
    if (type == KeyboardType::NumberPad || type == KeyboardType::DecimalPad || type == KeyboardType::PhonePad) {
        // These are 12 keys in a 3-column, 4-row grid: index 9 is bottom-left and index 11 is
        // bottom-right.
        const char* titles[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "←"};
        if (type == KeyboardType::DecimalPad) titles[9] = ".";
        if (type == KeyboardType::PhonePad) titles[9] = "+*#";
        const double w = frame.width() / 3, h = frame.height() / 4;
        for (int i = 0; i < 12; ++i) {
            KeyboardKey key;
            // Index i sits at column i % 3 and row i / 3. For example, i = 10 ("0") is column 1,
            // row 3.
            key.rect = Rect{frame.x() + w * (i % 3), frame.y() + h * (i / 3), w, h};
            key.title = titles[i];
            key.text = titles[i];
            key.special = i == 9 || i == 11;
            key.fontSize = key.special ? 17 : 24;
            if (i == 11) key.kind = Kind::Delete;
            // The bottom-left key becomes the first accessory key for any numeric type. Otherwise
            // it is blank for NumberPad and PhonePad, while DecimalPad keeps "." as a character
            // key.
            if (i == 9) {
                if (!keys_.empty()) {
                    key.kind = Kind::Accessory;
                    key.title = keys_.front().title;
                } else if (type == KeyboardType::NumberPad) {
                    key.kind = Kind::Blank;
                } else if (type == KeyboardType::PhonePad) {
                    key.kind = Kind::Blank;  // the sign page is not drawn
                }
            }
            out.push_back(std::move(key));
        }
        return out;
    }
    static const char* letterRows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const char* signRows[3] = {"1234567890", "-/:;()$&@", ".,?!'\"#"};
    const char* const* rows = numbersPage_ ? signRows : letterRows;
    // Key width is a tenth of the width minus the padding, so the ten-key top row spans the frame
    // and shorter rows are centred by `x0`.
    const double pad = 3, keyW = (frame.width() - pad) / 10, rowH = frame.height() / 4;
    for (int row = 0; row < 3; ++row) {
        const std::vector<std::string> chars = characters(rows[row]);
        const double n = static_cast<double>(chars.size());
        // For example, a width of 320 gives `keyW` 31.7. The nine-key row then starts (320 −
        // 285.3) / 2 ≈ 17.35 in from the left.
        const double x0 = frame.x() + (frame.width() - keyW * n) / 2;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            KeyboardKey key;
            key.rect = Rect{x0 + keyW * static_cast<double>(i) + pad, frame.y() + rowH * row + 6, keyW - 2 * pad, rowH - 12};
            const bool upper = !numbersPage_ && shifted_;
            key.text = chars[i];
            // Shift uppercases an ASCII letter by offset, and only on the letters page.
            if (upper) key.text[0] = static_cast<char>(key.text[0] - 'a' + 'A');
            // Letter keys show capitals, as the platform's do.
            key.title = numbersPage_ ? key.text : std::string(1, static_cast<char>(chars[i][0] - 'a' + 'A'));
            out.push_back(std::move(key));
        }
    }
    // Shift and delete sit at the two ends of the third row, outside the centred seven-letter row.
    const double third = frame.y() + rowH * 2 + 6;
    if (!numbersPage_)
        out.push_back(KeyboardKey{Kind::Shift, shifted_ ? "⇪" : "⇧", "", Rect{frame.x() + pad, third, keyW * 1.3, rowH - 12}, true});
    out.push_back(KeyboardKey{Kind::Delete, "←", "", Rect{frame.maxX() - pad - keyW * 1.3, third, keyW * 1.3, rowH - 12}, true});
    const double y = frame.y() + rowH * 3 + 6, h = rowH - 12;
    // The bottom row holds the page toggle (2.2 keys wide), the space bar and return (2.5 keys
    // wide). The space bar's width leaves gaps between them.
    out.push_back(KeyboardKey{numbersPage_ ? Kind::Letters : Kind::Numbers, numbersPage_ ? "ABC" : "123", "",
                              Rect{frame.x() + pad, y, keyW * 2.2, h}, true, 15});
    out.push_back(KeyboardKey{Kind::Space, "空格", " ", Rect{frame.x() + pad + keyW * 2.4, y, frame.width() - keyW * 5.1 - pad, h},
                              false, 15});
    const TextInput* input = currentInput();
    out.push_back(KeyboardKey{Kind::Return, returnTitle(input ? input->returnKeyType() : ReturnKeyType::Default), "",
                              Rect{frame.maxX() - pad - keyW * 2.5, y, keyW * 2.5, h}, true, 15});
    return out;
}

bool Keyboard::pressAt(Point point, const Rect& frame) {
    using Kind = KeyboardKey::Kind;
    // A press returns false only when the keyboard is hidden, the frame is empty or the point lies
    // outside the frame.
    if (!visible_ || frame.isEmpty() || !frame.contains(point)) return false;
    // The layout is rebuilt on every press, so the hit test matches what is drawn for the current
    // page and shift state. Only the first key containing the point runs.
    for (const KeyboardKey& key : keys(frame)) {
        if (!key.rect.contains(point)) continue;
        switch (key.kind) {
            case Kind::Character:
            case Kind::Space:
                type(key.text);
                // Shift lasts for one character: it clears after a character key, but not after a
                // space.
                if (shifted_ && key.kind == Kind::Character) shifted_ = false;
                break;
            case Kind::Shift: shifted_ = !shifted_; break;
            case Kind::Delete: pressDelete(); break;
            case Kind::Return: pressReturn(); break;
            case Kind::Numbers: numbersPage_ = true; break;
            case Kind::Letters: numbersPage_ = false; break;
            case Kind::Accessory: pressAccessoryKey(key.title); break;
            case Kind::Blank: break;
        }
        // Any key hit, a blank one included, notes a change so the keyboard is redrawn.
        View::noteChange();
        break;
    }
    return true;  // between the keys too: the keyboard covers what lies beneath it
}

// Each live guard raises the count. The keyboard is only hidden after a resign once the count is
// back at zero.
Keyboard::Handover::Handover() { ++Keyboard::shared().handover_; }

Keyboard::Handover::~Handover() {
    Keyboard& k = Keyboard::shared();
    // When the last guard ends, `settle` decides whether the keyboard should hide.
    if (--k.handover_ == 0) k.settle();
}

void Keyboard::inputDidBecomeFirstResponder(View& view) {
    // `show(visible_)` shows again without resetting state when already visible, or does a first
    // show otherwise.
    view_ = view.weak_from_this();
    // Each input starts on its type's first page, as the phone's keyboard does: a field for
    // numbers and punctuation on the digits and signs, any other on the letters.
    show(visible_);
    shifted_ = false;
    numbersPage_ = keyboardType() == KeyboardType::NumbersAndPunctuation;
}

void Keyboard::inputDidResignFirstResponder(View& view) {
    auto cur = view_.lock();
    // A resign from a view that is not the current input is ignored. If the current view is
    // already gone, the code carries on.
    if (cur.get() != &view && cur) return;  // some other input has the keyboard
    view_.reset();
    // While a handover is open, the hide check is left to the last `Handover` destructor.
    if (handover_ == 0) settle();
}

// Hides the keyboard when no input holds it any more.
void Keyboard::settle() {
    if (!visible_) return;
    auto cur = view_.lock();
    // The keyboard stays up while the remembered view is still first responder.
    if (cur && cur->isFirstResponder()) return;
    view_.reset();
    hide();
}

void Keyboard::orientationDidChange() {
    // The keyboard shows again with `again` set, so shift and page are kept and observers receive
    // the new size.
    if (visible_) show(true);
}

void Keyboard::post(const char* name) const {
    Size s = size();
    // This matches `frame` but does not depend on `visible_`, because the will-show notification
    // is posted before `visible_` is set.
    Rect f{0, Device::current().screenSize().height - s.height, s.width, s.height};
    base::Value info = base::Value::object();
    info["UIKeyboardBoundsUserInfoKey"] = {{"x", 0}, {"y", 0}, {"width", s.width}, {"height", s.height}};
    info["UIKeyboardFrameEndUserInfoKey"] = {{"x", f.x()}, {"y", f.y()}, {"width", f.width()}, {"height", f.height()}};
    base::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void Keyboard::show(bool again) {
    if (!again) {
        shifted_ = false;
        numbersPage_ = false;
    }
    // Will notifications go out before `visible_` changes and did notifications after, so
    // will-observers see the old state.
    post("UIKeyboardWillShowNotification");
    visible_ = true;
    View::noteChange();
    post("UIKeyboardDidShowNotification");
}

void Keyboard::hide() {
    post("UIKeyboardWillHideNotification");
    visible_ = false;
    View::noteChange();
    post("UIKeyboardDidHideNotification");
}

void Keyboard::reset() {
    visible_ = false;
    view_.reset();
    // Resetting posts no notifications and also clears the handover count.
    handover_ = 0;
    keys_.clear();
    shifted_ = false;
    numbersPage_ = false;
}

}  // namespace ui
