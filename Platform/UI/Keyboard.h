#pragma once
// A model of the on-screen keyboard. It shows when a text input becomes first responder and
// hides when none is; both post the platform's notifications ("UIKeyboardWillShowNotification",
// "UIKeyboardDidShowNotification", "UIKeyboardWillHideNotification",
// "UIKeyboardDidHideNotification") with the keyboard's bounds under
// "UIKeyboardBoundsUserInfoKey" ({"x","y","width","height"}) and its frame on the screen under
// "UIKeyboardFrameEndUserInfoKey". Moving from one input to another shows it again without
// hiding it between. Accessory keys (a "Done" key on the number pad) can be added and pressed.
// The keys are laid out here (keys) for the renderer that draws them and for a window that lets
// a person press them (pressAt).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Geometry/Geometry.h"

namespace ui {

class View;

enum class KeyboardType {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
};

enum class ReturnKeyType {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Yahoo = 8,
    Done = 9,
    EmergencyCall = 10,
};

// What the keyboard types into (text fields and text views).
class TextInput {
public:
    virtual ~TextInput() = default;
    virtual KeyboardType keyboardType() const = 0;
    virtual ReturnKeyType returnKeyType() const = 0;
    virtual bool hasText() const = 0;
    // Typing: offered to the delegate first; applied when it agrees.
    virtual void insertText(const std::string& text) = 0;
    // Deletes one character as a person sees it (an emoji with its modifiers, a CJK character).
    virtual void deleteBackward() = 0;
    // The return key.
    virtual void pressReturn() = 0;
};

// One key of the drawn keyboard, where it lies (window coordinates) and what it does.
struct KeyboardKey {
    enum class Kind { Character, Shift, Delete, Space, Return, Numbers, Letters, Accessory, Blank };
    Kind kind = Kind::Character;
    std::string title;  // what the key shows
    std::string text;   // what a character key types
    Rect rect;
    bool special = false;  // drawn in the darker grey of the function keys
    double fontSize = 18;
};

class Keyboard {
public:
    static Keyboard& shared();

    bool isVisible() const { return visible_; }
    // On the screen (bottom edge), in window coordinates; empty while hidden.
    Rect frame() const;
    // The size for the device and orientation now: phone 216 high in portrait, 162 in landscape;
    // tablet 264 and 352; as wide as the screen.
    Size size() const;
    // The input the keyboard types into (null while hidden or when it is gone).
    TextInput* currentInput() const;
    std::shared_ptr<View> currentInputView() const { return view_.lock(); }
    KeyboardType keyboardType() const;

    // ---- accessory keys ----
    void addAccessoryKey(const std::string& title, std::function<void()> action);
    void removeAccessoryKeys();
    std::vector<std::string> accessoryKeyTitles() const;
    // Runs the key's action; false when there is no such key.
    bool pressAccessoryKey(const std::string& title);

    // ---- the drawn keys ----
    // The keys for the current input's keyboard type laid out in `frame`: a number pad for the
    // numeric types (its blank key is the first accessory key, if any), else letters (or the
    // digits and signs page after "123"), shift, delete, "123"/"ABC", the space bar and the
    // return key titled for the input's return key type.
    std::vector<KeyboardKey> keys(const Rect& frame) const;
    // A press at `point` (window coordinates) on the keyboard laid out in `frame`: runs the key
    // there (types, deletes, returns, shifts or turns the page). True when the point is on the
    // keyboard at all, so that the press goes no further.
    bool pressAt(Point point, const Rect& frame);
    bool isShifted() const { return shifted_; }
    bool showsNumbers() const { return numbersPage_; }

    // ---- typing into the current input (the window and the Robot) ----
    bool type(const std::string& text);
    bool pressDelete();
    bool pressReturn();

    // ---- called by text inputs ----
    // Marks a change of first responder in progress, so that the old input resigning does not
    // hide the keyboard when a new one takes over. Nested uses are fine.
    class Handover {
    public:
        Handover();
        ~Handover();
        Handover(const Handover&) = delete;
        Handover& operator=(const Handover&) = delete;
    };
    // `view` must also be a TextInput.
    void inputDidBecomeFirstResponder(View& view);
    void inputDidResignFirstResponder(View& view);
    // Device rotation: a visible keyboard posts the show notifications again with its new size.
    void orientationDidChange();

    // Hides without notifications and forgets accessory keys (test isolation).
    void reset();

private:
    Keyboard() = default;
    void show(bool again);
    void hide();
    void post(const char* name) const;
    void settle();

    struct Key {
        std::string title;
        std::function<void()> action;
    };
    bool visible_ = false;
    std::weak_ptr<View> view_;
    int handover_ = 0;
    std::vector<Key> keys_;
    bool shifted_ = false;
    bool numbersPage_ = false;
};

}  // namespace ui
