#include "Platform/UI/Keyboard.h"

#include <algorithm>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/View.h"

namespace ui {

Keyboard& Keyboard::shared() {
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
    return Size{d.screenSize().width, h};
}

Rect Keyboard::frame() const {
    if (!visible_) return Rect{};
    Size s = size();
    return Rect{0, Device::current().screenSize().height - s.height, s.width, s.height};
}

TextInput* Keyboard::currentInput() const {
    auto v = view_.lock();
    return v ? dynamic_cast<TextInput*>(v.get()) : nullptr;
}

KeyboardType Keyboard::keyboardType() const {
    if (auto* in = currentInput()) return in->keyboardType();
    return KeyboardType::Default;
}

void Keyboard::addAccessoryKey(const std::string& title, std::function<void()> action) {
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
    auto action = it->action;  // the action may remove the keys
    if (action) action();
    return true;
}

bool Keyboard::type(const std::string& text) {
    auto v = view_.lock();
    auto* in = v ? dynamic_cast<TextInput*>(v.get()) : nullptr;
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

Keyboard::Handover::Handover() { ++Keyboard::shared().handover_; }

Keyboard::Handover::~Handover() {
    Keyboard& k = Keyboard::shared();
    if (--k.handover_ == 0) k.settle();
}

void Keyboard::inputDidBecomeFirstResponder(View& view) {
    view_ = view.weak_from_this();
    show(visible_);
}

void Keyboard::inputDidResignFirstResponder(View& view) {
    auto cur = view_.lock();
    if (cur.get() != &view && cur) return;  // some other input has the keyboard
    view_.reset();
    if (handover_ == 0) settle();
}

// Hides the keyboard when no input holds it any more.
void Keyboard::settle() {
    if (!visible_) return;
    auto cur = view_.lock();
    if (cur && cur->isFirstResponder()) return;
    view_.reset();
    hide();
}

void Keyboard::orientationDidChange() {
    if (visible_) show(true);
}

void Keyboard::post(const char* name) const {
    Size s = size();
    Rect f{0, Device::current().screenSize().height - s.height, s.width, s.height};
    base::Value info = base::Value::object();
    info["UIKeyboardBoundsUserInfoKey"] = {{"x", 0}, {"y", 0}, {"width", s.width}, {"height", s.height}};
    info["UIKeyboardFrameEndUserInfoKey"] = {{"x", f.x()}, {"y", f.y()}, {"width", f.width()}, {"height", f.height()}};
    base::NotificationCenter::defaultCenter().post(name, nullptr, info);
}

void Keyboard::show(bool) {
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
    handover_ = 0;
    keys_.clear();
}

}  // namespace ui
