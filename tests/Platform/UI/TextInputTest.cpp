// Editing text fields and text views through the keyboard, and the keyboard's notifications.
#include <gtest/gtest.h>

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

using namespace ui;

namespace {

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The notification center, keyboard and device are shared across tests, so they are reset
        // before any view is made. Otherwise a keyboard left up or an observer added by an earlier
        // test would be seen here.
        base::NotificationCenter::defaultCenter().reset();
        Keyboard::shared().reset();
        Device::current().reset();
        // The 320 by 568 root fixes the keyboard's place in later tests: its 216-point-high frame
        // sits at y 352, which is 568 minus 216.
        root = View::create(Rect{0, 0, 320, 568});
        field = TextField::create(Rect{10, 10, 200, 30});
        other = TextField::create(Rect{10, 50, 200, 30});
        root->addSubview(field);
        root->addSubview(other);
    }
    void TearDown() override {
        // Focus is ended first, while the keyboard and notification center still hold this test's
        // state; only then are both reset for the next test.
        root->endEditing();
        base::NotificationCenter::defaultCenter().reset();
        Keyboard::shared().reset();
    }
    std::shared_ptr<View> root;
    std::shared_ptr<TextField> field, other;
};

// Allows only digits, and records what it was asked.
class DigitsOnly : public TextFieldDelegate {
public:
    // Each delegate call in the order it came: "begin", "end", or a change as
    // "location,length:replacement" with UTF-16 units.
    std::vector<std::string> calls;
    // Builds the text the change would produce and allows it only if every byte of it is an ASCII
    // digit. An empty candidate also passes, since find_first_not_of on an empty string returns
    // npos.
    bool shouldChangeCharactersInRange(TextField& f, TextRange range, const std::string& replacement) override {
        calls.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + ":" + replacement);
        std::string candidate = replaceUtf16Range(f.rawText(), range, replacement);
        return candidate.find_first_not_of("0123456789") == std::string::npos;
    }
    void didBeginEditing(TextField&) override { calls.push_back("begin"); }
    void didEndEditing(TextField&) override { calls.push_back("end"); }
};

TEST_F(TextInputTest, DelegateVetoesAChangeAndSeesUtf16Ranges) {
    auto d = std::make_shared<DigitsOnly>();
    field->setDelegate(d);
    int changed = 0;
    // Only accepted changes send EditingChanged: three inserts below, one vetoed, give a count of
    // 2.
    field->addAction(ControlEvent::EditingChanged, [&](Control&) { ++changed; });
    // Tapping focuses the field and calls didBeginEditing, which is why "begin" heads the recorded
    // calls.
    field->tap();
    ASSERT_TRUE(field->isFirstResponder());
    field->insertText("12");
    field->insertText("a");  // refused
    field->insertText("3");
    EXPECT_EQ(field->rawText(), "123");
    EXPECT_EQ(changed, 2);
    // Range {1,1} selects the "2" of "123", so typing "9" replaces it and gives "193"; the
    // delegate sees "1,1:9".
    field->setSelectedRange(TextRange{1, 1});
    field->insertText("9");  // replaces the selection
    EXPECT_EQ(field->rawText(), "193");
    EXPECT_EQ(d->calls, (std::vector<std::string>{"begin", "0,0:12", "2,0:a", "2,0:3", "1,1:9"}));

    // Ranges are in UTF-16 units: an emoji counts two.
    field->setDelegate(std::weak_ptr<TextFieldDelegate>{});
    // Set with no delegate, so nothing is recorded. 😀 is one code point but two UTF-16 units,
    // which puts the caret at 2 and makes the next change "2,0:1".
    field->setText("😀");
    d = std::make_shared<DigitsOnly>();
    field->setDelegate(d);
    field->insertText("1");
    EXPECT_EQ(d->calls.back(), "2,0:1");
    EXPECT_EQ(field->rawText(), "😀");  // refused: the candidate is not all digits
}

TEST_F(TextInputTest, DeleteBackwardRemovesOneCharacterAsAPersonSeesIt) {
    // Concatenates n copies of s, to build long runs such as 100 regional-indicator letters.
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        const char* name;
        std::string before, after;
    };
    const Case cases[] = {
        {"Chinese", "中文输入", "中文输"},
        {"ASCII", "abc", "ab"},
        {"emoji (surrogate pair)", "ok😀", "ok"},
        {"emoji with skin tone", "a👍🏽", "a"},
        {"family joined with ZWJ", "x👨‍👩‍👧", "x"},
        {"flag pair after a flag pair", "🇨🇳🇯🇵", "🇨🇳"},
        {"heart with variation selector", "我❤️", "我"},
        {"combining accent", "cafe\u0301", "caf"},
        {"a letter after a joiner", "备注A\u200De", "备注A\u200D"},
        {"a Latin letter ended by a joiner", "备注A\u200D", "备注"},
        {"profession with skin tone", "x👩🏽‍🔬", "x"},
        {"flag of tag letters", "x🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", "x"},
        {"line break CR LF", "a\r\n", "a"},
        {"keycap", "a1\uFE0F\u20E3", "a"},
        {"precomposed Hangul syllable", "한각", "한"},
        // Scripts edited a code point at a time.
        {"Malayalam conjunct", "ന്‍ക", "ന്‍"},
        {"Devanagari conjunct", "क्‍ष", "क्‍"},
        {"Devanagari half form", "क्‍", "क्"},
        {"Thai vowel and tone mark", "ที่", "ที"},
        {"Hangul jamo", "\u1100\u1161\u11A8", "\u1100\u1161"},
        {"a stray byte", "ab\xff", "ab"},
        {"a NUL", std::string("ab\0", 3), "ab"},
        {"empty", "", ""},
        // Long texts: the character is found from the text's end, however far back it reaches.
        {"after a long text", std::string(100000, 'a') + "中文", std::string(100000, 'a') + "中"},
        {"a long even run of flag letters", "x" + repeat("🇨", 100), "x" + repeat("🇨", 98)},
        {"a long odd run of flag letters", "x" + repeat("🇨", 101), "x" + repeat("🇨", 100)},
        // Runs longer than the part of the text before the caret that is looked at first.
        {"an odd run of flag letters past 1 KB", "x" + repeat("🇨", 257), "x" + repeat("🇨", 256)},
        {"an even run of flag letters past 1 KB", "x" + repeat("🇨", 258), "x" + repeat("🇨", 256)},
        {"an odd run of flag letters past 4 KB", repeat("🇨", 1025), repeat("🇨", 1024)},
        {"a letter with many combining marks", "x" + repeat("a", 1) + repeat("\u0301", 200), "x"},
    };
    // A text field and a text view alike.
    auto view = TextView::create(Rect{10, 100, 200, 100});
    root->addSubview(view);
    // Each case runs on the text field and then on the text view. Each input resigns before the
    // other takes focus, so only one holds the keyboard at a time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText(c.before);
        // After setText the caret lies at the end, as every expected result shows, so
        // deleteBackward removes the last character.
        ASSERT_TRUE(field->becomeFirstResponder());
        field->deleteBackward();
        EXPECT_EQ(field->rawText(), c.after) << "in a text field";
        field->resignFirstResponder();
        view->setText(c.before);
        ASSERT_TRUE(view->becomeFirstResponder());
        view->deleteBackward();
        // On failure the message reports the byte counts. For "ok😀" the expected deletion is 4
        // bytes, the emoji's UTF-8 length.
        EXPECT_TRUE(view->text() == c.after)
            << "in a text view: " << c.before.size() - view->text().size() << " bytes deleted, not "
            << c.before.size() - c.after.size();
        view->resignFirstResponder();
    }
}

TEST_F(TextInputTest, ReturnKeySendsEditingDidEndOnExitAndClosesTheKeyboard) {
    std::vector<std::string> events;
    field->addAction(ControlEvent::EditingDidBegin, [&](Control&) { events.push_back("didBegin"); });
    field->addAction(ControlEvent::EditingDidEnd, [&](Control&) { events.push_back("didEnd"); });
    field->addAction(ControlEvent::EditingDidEndOnExit, [&](Control&) { events.push_back("onExit"); });
    field->tap();
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_TRUE(Keyboard::shared().pressReturn());
    // The order is fixed: EditingDidEndOnExit is sent before EditingDidEnd, and both come after
    // EditingDidBegin from the tap.
    EXPECT_EQ(events, (std::vector<std::string>{"didBegin", "onExit", "didEnd"}));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

// The drawn keyboard's keys, pressed where they lie: they type, shift, turn the page, delete and
// return; a press anywhere on the keyboard stays there.
TEST_F(TextInputTest, PressesOnTheDrawnKeysTypeIntoTheField) {
    Keyboard& kb = Keyboard::shared();
    field->setReturnKeyType(ReturnKeyType::Done);
    field->tap();
    // The frame is captured once while the keyboard is up. keys() and pressAt() take it as an
    // argument, so later presses reuse it even after the keyboard hides.
    const Rect frame = kb.frame();
    ASSERT_FALSE(frame.isEmpty());
    // Finds the key with that title among the keys laid out in the frame and presses its centre.
    // If no key matches, it records a failure and returns false.
    auto press = [&](const std::string& title) {
        for (const KeyboardKey& key : kb.keys(frame))
            if (key.title == title) return kb.pressAt(Point{key.rect.midX(), key.rect.midY()}, frame);
        ADD_FAILURE() << "no key " << title;
        return false;
    };
    // Traced: D and E type "de"; ⇧ then M gives "M"; shift lapses, so O gives "o"; 空格 adds a
    // space; 123 turns to digits for "12"; ABC returns to letters, where X types "x" and ← deletes
    // it, leaving "deMo 12".
    for (const char* title : {"D", "E", "⇧", "M", "O", "空格", "123", "1", "2", "ABC", "X", "←"}) EXPECT_TRUE(press(title)) << title;
    EXPECT_EQ(field->rawText(), "deMo 12");
    EXPECT_FALSE(kb.isShifted()) << "shift holds for one letter";

    // Between the keys: taken, nothing typed; above the keyboard: not the keyboard's.
    EXPECT_TRUE(kb.pressAt(Point{frame.x() + 1, frame.y() + 1}, frame));
    // Five points above the frame is outside the keyboard, so pressAt returns false.
    EXPECT_FALSE(kb.pressAt(Point{160, frame.y() - 5}, frame));
    EXPECT_EQ(field->rawText(), "deMo 12");

    bool done = false;
    field->addAction(ControlEvent::EditingDidEndOnExit, [&](Control&) { done = true; });
    // With ReturnKeyType::Done the return key is titled 完成; pressing it sends EditingDidEndOnExit
    // and hides the keyboard.
    EXPECT_TRUE(press("完成"));
    EXPECT_TRUE(done);
    EXPECT_FALSE(kb.isVisible());
    EXPECT_FALSE(kb.pressAt(Point{frame.midX(), frame.midY()}, frame)) << "a hidden keyboard takes nothing";

    // The number pad: digits, delete, and its accessory key in the blank place.
    other->setKeyboardType(KeyboardType::NumberPad);
    other->tap();
    int accessory = 0;
    // The accessory key is added after the tap, with the number pad already up, and is found by
    // title like any drawn key.
    kb.addAccessoryKey("Done", [&] { ++accessory; });
    // 4 and 2 are typed, ← deletes the 2, and 7 follows, giving "47"; Done runs the accessory
    // action once.
    for (const char* title : {"4", "2", "←", "7", "Done"}) EXPECT_TRUE(press(title)) << title;
    EXPECT_EQ(other->rawText(), "47");
    EXPECT_EQ(accessory, 1);
}

TEST_F(TextInputTest, SecureEntryShowsDotsAndADisabledFieldDoesNotEdit) {
    // "密码ab" is four characters, so text() shows four dots, while rawText() keeps what was typed.
    field->setText("密码ab");
    field->setSecureTextEntry(true);
    EXPECT_EQ(field->text(), "••••");
    field->setEnabled(false);
    field->tap();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

// Each input opens the drawn keyboard on its type's first page: a field for numbers and
// punctuation (the forms' number fields) on the digits and signs, any other on the letters, also
// when the focus moves from one field to the next with the keyboard up.
TEST_F(TextInputTest, KeyboardOpensOnThePageOfTheFocusedInputsType) {
    const struct {
        KeyboardType first;
        KeyboardType second;
        bool firstShowsNumbers;
        bool secondShowsNumbers;
    } cases[] = {
        {KeyboardType::NumbersAndPunctuation, KeyboardType::Default, true, false},
        {KeyboardType::Default, KeyboardType::NumbersAndPunctuation, false, true},
        {KeyboardType::EmailAddress, KeyboardType::Default, false, false},
    };
    // Each case ends by resigning other, so the keyboard is hidden before the next case taps
    // field.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        field->setKeyboardType(c.first);
        other->setKeyboardType(c.second);
        field->tap();
        EXPECT_EQ(Keyboard::shared().showsNumbers(), c.firstShowsNumbers);
        // Moving focus with the keyboard up must still switch to the page of the new input's type.
        other->tap();
        EXPECT_EQ(Keyboard::shared().showsNumbers(), c.secondShowsNumbers);
        other->resignFirstResponder();
        EXPECT_FALSE(Keyboard::shared().isVisible());
    }
}

TEST_F(TextInputTest, KeyboardPostsShowAndHideWithItsBoundsAndStaysUpBetweenFields) {
    std::vector<std::string> names;
    base::Value lastInfo;
    auto& nc = base::NotificationCenter::defaultCenter();
    int token = 0;
    // The handler keeps only names beginning with UIKeyboard (rfind at position 0 is a prefix
    // test) and remembers the last userInfo for the bounds checks.
    nc.addObserver(&token, "", nullptr, [&](const base::Notification& n) {
        if (n.name.rfind("UIKeyboard", 0) != 0) return;
        names.push_back(n.name);
        lastInfo = n.userInfo;
    });
    field->setKeyboardType(KeyboardType::NumberPad);
    field->tap();
    EXPECT_EQ(names, (std::vector<std::string>{"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification"}));
    const auto& bounds = lastInfo["UIKeyboardBoundsUserInfoKey"];
    EXPECT_EQ(bounds["width"], 320);
    EXPECT_EQ(bounds["height"], 216);
    // The number pad is 216 high on a 568-high screen, so its frame starts at y 352.
    EXPECT_EQ(Keyboard::shared().frame(), (Rect{0, 352, 320, 216}));
    EXPECT_EQ(Keyboard::shared().keyboardType(), KeyboardType::NumberPad);

    names.clear();
    // Moving focus posts only WillShow and DidShow, never a hide in between, and the keyboard type
    // follows the new field.
    other->tap();  // moving to another input: shown again, never hidden between
    EXPECT_EQ(names, (std::vector<std::string>{"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification"}));
    EXPECT_EQ(Keyboard::shared().keyboardType(), KeyboardType::Default);

    names.clear();
    // Rotating posts another notification, seen through lastInfo: the landscape keyboard is 568
    // wide and 162 high.
    Device::current().setOrientation(DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(lastInfo["UIKeyboardBoundsUserInfoKey"]["height"], 162);
    EXPECT_EQ(lastInfo["UIKeyboardBoundsUserInfoKey"]["width"], 568);

    names.clear();
    other->removeFromSuperview();  // the input goes away: the keyboard goes too
    EXPECT_EQ(names, (std::vector<std::string>{"UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification"}));
    EXPECT_FALSE(Keyboard::shared().isVisible());
    // With no input focused, type() has nowhere to put text and returns false.
    EXPECT_FALSE(Keyboard::shared().type("x"));
}

TEST_F(TextInputTest, AccessoryKeysRunUntilRemoved) {
    int done = 0;
    field->setKeyboardType(KeyboardType::NumberPad);
    field->tap();
    // The action resigns the field, so a single press also hides the keyboard.
    Keyboard::shared().addAccessoryKey("Done", [&] {
        ++done;
        field->resignFirstResponder();
    });
    EXPECT_EQ(Keyboard::shared().accessoryKeyTitles(), (std::vector<std::string>{"Done"}));
    EXPECT_TRUE(Keyboard::shared().pressAccessoryKey("Done"));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(Keyboard::shared().isVisible());
    // The field is focused again before removal, so the failed press below is caused by
    // removeAccessoryKeys and not by a hidden keyboard.
    field->tap();
    Keyboard::shared().removeAccessoryKeys();
    EXPECT_FALSE(Keyboard::shared().pressAccessoryKey("Done"));
    EXPECT_EQ(done, 1);
}

// Refuses any change whose replacement is exactly "\n" and counts each didChange it is told of.
class NoNewLines : public TextViewDelegate {
public:
    int changes = 0;
    bool shouldChangeTextInRange(TextView&, TextRange, const std::string& replacement) override {
        return replacement != "\n";
    }
    void didChange(TextView&) override { ++changes; }
};

TEST_F(TextInputTest, TextViewEditsThroughItsDelegateAndScrollsToTheCaret) {
    auto tv = TextView::create(Rect{0, 100, 200, 60});
    root->addSubview(tv);
    auto d = std::make_shared<NoNewLines>();
    tv->setDelegate(d);
    ASSERT_TRUE(tv->becomeFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    tv->insertText("第一行");
    // Return offers "\n" to the delegate, which refuses it, so the text stays "第一行".
    tv->pressReturn();  // refused by the delegate
    EXPECT_EQ(tv->text(), "第一行");
    // Once detached, the delegate hears nothing more, so changes stays at 1 from the first insert.
    tv->setDelegate(std::weak_ptr<TextViewDelegate>{});
    // Ten more lines make the content taller than the 60-point frame, and the view scrolls so the
    // caret's last line shows.
    for (int i = 0; i < 10; ++i) tv->insertText("\nline");
    EXPECT_GT(tv->contentSize().height, 60);
    EXPECT_GT(tv->contentOffset().y, 0);  // the caret's line is in view
    // Deleting removes the final "e" of "\nline", leaving "\nlin" at the end.
    tv->deleteBackward();
    EXPECT_EQ(tv->text().substr(tv->text().size() - 4), "\nlin");
    EXPECT_EQ(d->changes, 1);

    // Making the view non-editable ends its editing and hides the keyboard.
    tv->setEditable(false);
    EXPECT_FALSE(tv->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

}  // namespace
