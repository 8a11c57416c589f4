// The signature screen: strokes written with the pointer become a PNG whose white is transparent,
// handed to the form below and uploaded into its image field through a real edit form against the
// fake server; the file name is always a plain name of the private temporary folder; the
// settings store colour, width and name only on "确定".
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "Classes/MainUI/UIController/Attachment/CASignUntitledViewController.h"
#include "Classes/MainUI/UIController/Attachment/ColorPickerViewController.h"
#include "Classes/MainUI/UIController/Attachment/SignedSettingController.h"
#include "Classes/MainUI/UIController/Attachment/SignedView.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/Label.h"
#include "testing/TestApp.h"
#include "tests/Classes/Form/Edit/FormEditFixture.h"

namespace sign_test {

using base::Value;
using form_edit_test::FormEditTest;
using testing::FakeServer;
using testing::json;

// 5 March 2014, 09:30:07 local time.
base::TimePoint signingTime() {
    // Dereferencing assumes that dateFromComponents succeeds for this valid date.
    base::DateComponents c;
    c.year = 2014, c.month = 3, c.day = 5, c.hour = 9, c.minute = 30, c.second = 7;
    return *base::dateFromComponents(c);
}

// Bare names in the temporary folder, or an empty list when the folder cannot be listed.
std::vector<std::string> tmpFiles() { return base::Files::listDirectory(base::Paths::tmpDir()).value_or(std::vector<std::string>{}); }

// ---- pure parts ----

TEST(SignPixels, WhiteBecomesTransparentAndEverythingElseOpaque) {
    // Each case holds an input pixel and the pixel imageBlackToTransparent must produce from it.
    struct Case {
        gfx::Rgba in, out;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {255, 255, 255, 0}},  // the pad's white
        {{255, 255, 255, 0}, {255, 255, 255, 0}},
        {{254, 255, 255, 255}, {254, 255, 255, 255}},  // nearly white is ink (an antialiased edge)
        {{0, 0, 0, 255}, {0, 0, 0, 255}},
        {{10, 20, 30, 0}, {10, 20, 30, 255}},  // every other pixel opaque, colour kept
    };
    // A single row with one pixel per case, so pixel i carries case i.
    gfx::Bitmap image(static_cast<int>(std::size(cases)), 1);
    for (int i = 0; i < image.width(); ++i) image.setPixel(i, 0, cases[i].in);
    const gfx::Bitmap out = CASignUntitledViewController::imageBlackToTransparent(image);
    // Checking the width first keeps the loop below from reading outside the output image.
    ASSERT_EQ(out.width(), image.width());
    for (int i = 0; i < out.width(); ++i) EXPECT_EQ(out.pixel(i, 0), cases[i].out) << "pixel " << i;
}

// The app is created in SetUp and dropped in TearDown, so it exists for the whole test and is gone
// before the next test starts.
class SignNameTest : public ::testing::Test {
protected:
    void SetUp() override { app_ = std::make_unique<testing::TestApp>(); }
    void TearDown() override { app_.reset(); }
    std::unique_ptr<testing::TestApp> app_;
};

// Whenever the stored name is refused, the name becomes "signedFile", then the moment as year,
// month, day, hour, minute and second, then ".png". From signingTime that gives 20140305093007.
TEST_F(SignNameTest, OnlyAUsableStoredNameReplacesTheTimeStampedOne) {
    struct Case {
        const char* stored;  // null: none stored
        const char* expected;
    };
    // Across these cases only "sig.png" is kept. Separators of either kind, parent references, an
    // empty name, ';', '=' and a line break each fall back to the stamped name.
    const Case cases[] = {
        {nullptr, "signedFile20140305093007.png"},
        {"sig.png", "sig.png"},
        {"../../.profile", "signedFile20140305093007.png"},
        {"/etc/passwd", "signedFile20140305093007.png"},
        {"a/b.png", "signedFile20140305093007.png"},
        {"a\\b.png", "signedFile20140305093007.png"},
        {"..", "signedFile20140305093007.png"},
        {"", "signedFile20140305093007.png"},
        {"x;location=y.png", "signedFile20140305093007.png"},  // would break the transfer header
        {"a=b.png", "signedFile20140305093007.png"},
        {"line\nbreak.png", "signedFile20140305093007.png"},
    };
    auto& defaults = base::UserDefaults::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "<none>");
        // Each case either stores its name or removes the key, so no case inherits the value of
        // the one before it.
        if (c.stored)
            defaults.setString(SignedView::kFileNameKey, c.stored);
        else
            defaults.removeObject(SignedView::kFileNameKey);
        EXPECT_EQ(CASignUntitledViewController::signatureFileName(signingTime()), c.expected);
    }
    // A 300-character name with ".png" added is refused as well, so length also counts.
    const std::string longName(300, 'a');
    defaults.setString(SignedView::kFileNameKey, longName + ".png");
    EXPECT_EQ(CASignUntitledViewController::signatureFileName(signingTime()), "signedFile20140305093007.png");
}

// ---- the screen over a form ----

// A screen below the pad that takes files as a form does, and records the order of the calls.
class RecordingReceiver : public DKViewController, public DKAttachmentReceiver {
public:
    // Returning accepts lets a test make the form refuse the file. Every call is logged as text
    // with its argument, so that order and content can be compared in a single vector.
    bool getUploadFileName() override {
        calls.push_back("getUploadFileName");
        return accepts;
    }
    void setCacheFile(const std::string& name) override { calls.push_back("setCacheFile " + name); }
    void setFileData(const std::string& path) override { calls.push_back("setFileData " + path); }
    bool accepts = true;
    std::vector<std::string> calls;
};

// Each test fixes the clock at signingTime, so that generated names are known in advance. The
// recording receiver is pushed first, so the pad opens above it and pops back to it.
class SignScreenTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        base::Clock::setNowForTesting(signingTime());
        receiver_ = std::make_shared<RecordingReceiver>();
        push(receiver_);
    }
    void TearDown() override {
        // Clears any write fault a test injected, so that later tests write normally.
        base::Files::setWriteFaultHookForTesting({});
        base::Clock::resetNow();
        ClientScreenTest::TearDown();
    }
    // Creates the pad screen and pushes it onto the fixture's stack above the receiver.
    std::shared_ptr<CASignUntitledViewController> openPad() {
        auto pad = CASignUntitledViewController::create();
        push(pad);
        return pad;
    }
    std::shared_ptr<RecordingReceiver> receiver_;
};

TEST_F(SignScreenTest, ThePadShowsItsBarsAndStrokesFollowThePointer) {
    auto screen = openPad();
    auto pad = screen->signedView();
    ASSERT_TRUE(pad);
    EXPECT_EQ(screen->rightBarButtonItemTitle(), "上传");
    auto toolbar = screen->clientView()->viewWithTag(CASignUntitledViewController::kToolbarTag);
    ASSERT_TRUE(toolbar);
    // The toolbar is 36 high at the bottom. The pad runs from y 64 down to the toolbar, so a
    // screen 568 high gives a pad 468 high.
    EXPECT_EQ(toolbar->frame(), (ui::Rect{0, screen->height() - 36, screen->width(), 36}));
    EXPECT_EQ(pad->frame(), (ui::Rect{0, 64, screen->width(), screen->height() - 36 - 64})) << "below the title bar";
    EXPECT_TRUE(robot().query(automation::Robot::isButtonTitled("签名设置")));

    // Two drags and a tap make three strokes in pointsList, in order. The first drag moves 60 to
    // the right, so its first and last x differ by 60 to within half a point.
    robot().drag(pad, 60, 0);
    robot().drag(pad, 0, 40);
    robot().tap(pad);
    ASSERT_EQ(pad->pointsList().size(), 3u);
    const auto& first = pad->pointsList()[0];
    EXPECT_GT(first.size(), 2u) << "a drag is a stroke of many points";
    EXPECT_NEAR(first.back().x - first.front().x, 60, 0.5);
    const auto& tap = pad->pointsList()[2];
    ASSERT_EQ(tap.size(), 2u) << "a tap records two equal points";
    EXPECT_EQ(tap[0], tap[1]);

    // "清除屏幕" empties every recorded stroke.
    robot().pressBarItem("清除屏幕");
    EXPECT_TRUE(pad->pointsList().empty());
}

// Pushed from a stack inside a tab, the screen grows by the tab bar's room as it appears: the pad
// and its toolbar are framed from the height it has then, the pad from the title bar down to the
// toolbar, so every point of it takes strokes and none lies under a bar.
TEST_F(SignScreenTest, InsideATabThePadFillsTheRoomBetweenTheTitleBarAndItsToolbar) {
    // The window's root becomes a tab bar holding a navigation stack. The advances let appearance
    // and layout run before and after the push.
    auto tabs = ui::TabBarController::create();
    auto nav = DKNavigationController::create(DKViewController::create());
    tabs->setViewControllers({nav});
    client_->window().setRootViewController(tabs);
    client_->window().makeKeyAndVisible();
    robot().advance(1);
    auto screen = CASignUntitledViewController::create();
    nav->pushViewController(screen, false);
    robot().advance(1);
    const double w = screen->width(), h = screen->height();
    ASSERT_EQ(h, 568) << "the tab bar gave its room up";
    // The toolbar and pad use the same formulas as on the plain stack, applied to the 568 the
    // screen has after the push.
    EXPECT_EQ(screen->clientView()->viewWithTag(CASignUntitledViewController::kToolbarTag)->frame(),
              (ui::Rect{0, h - 36, w, 36}));
    EXPECT_EQ(screen->signedView()->frame(), (ui::Rect{0, 64, w, h - 36 - 64}));
}

// After the drag and "上传", the receiver is first asked getUploadFileName, then given the bare
// name, then the full temporary path. Only after that does the pad pop back to it.
TEST_F(SignScreenTest, UploadHandsTheFileToTheScreenBelowInOrderAndCloses) {
    auto screen = openPad();
    robot().drag(screen->signedView(), 80, 0);
    robot().tap(robot().findButton("上传"));
    robot().advance(1);
    const std::string path = base::Files::appendPathComponent(base::Paths::tmpDir(), "signedFile20140305093007.png");
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"getUploadFileName", "setCacheFile signedFile20140305093007.png",
                                                          "setFileData " + path}));
    EXPECT_EQ(nav_->topViewController(), receiver_) << "the pad closes";
    // lstat reads the entry itself rather than anything it might point to. Only the permission
    // bits are compared, and they must be 0600.
    struct stat st{};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the signature is private";
    EXPECT_EQ(tmpFiles(), (std::vector<std::string>{"signedFile20140305093007.png"})) << "nothing else is left";

    // A second signature in the same second replaces the first file, and a link planted under
    // the name is replaced, not followed.
    const std::string outside = (client_->dataRoot() / "outside.txt").string();
    // A file outside the temporary folder whose content "keep" must survive the second upload.
    ASSERT_TRUE(base::Files::writeFileAtomically(outside, "keep"));
    // With the clock still fixed, the second signature gets the same name, so a symlink to the
    // outside file now sits where it will be written.
    base::Files::removeItem(path);
    ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
    receiver_->calls.clear();
    openPad();
    robot().tap(robot().findButton("上传"));
    robot().advance(1);
    // The outside file is unchanged and the name is now a regular file, so the write replaced the
    // link instead of writing through it. The three receiver calls happen again.
    EXPECT_EQ(base::Files::readFile(outside).value_or(""), "keep");
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(receiver_->calls.size(), 3u);
}

TEST_F(SignScreenTest, NothingIsWrittenWhenTheFormRefusesOrTheDiskIsFull) {
    // When the receiver refuses, getUploadFileName is the only call, nothing is written, and the
    // receiver is back on top of the stack.
    receiver_->accepts = false;
    openPad();
    robot().tap(robot().findButton("上传"));
    robot().advance(1);
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"getUploadFileName"}));
    EXPECT_TRUE(tmpFiles().empty());
    EXPECT_EQ(nav_->topViewController(), receiver_);

    receiver_->accepts = true;
    receiver_->calls.clear();
    // A hook that returns true for every path makes every write fail. The save-failed alert then
    // shows, neither file call is made, and no partial file remains.
    base::Files::setWriteFaultHookForTesting([](const std::string&) { return true; });
    openPad();
    robot().tap(robot().findButton("上传"));
    robot().advance(1);
    EXPECT_EQ(receiver_->calls, (std::vector<std::string>{"getUploadFileName"})) << "no file is handed in";
    EXPECT_EQ(alertMessage(), CASignUntitledViewController::kSaveFailedMessage);
    EXPECT_TRUE(tmpFiles().empty()) << "no half-written file stays";
    EXPECT_EQ(nav_->topViewController(), receiver_);
}

// ---- settings ----

TEST_F(SignScreenTest, SettingsAreStoredOnlyOnConfirmAndDriveThePad) {
    auto& defaults = base::UserDefaults::standard();
    auto settings = SignedSettingController::create();
    push(settings);
    // These are the values shown when nothing has been stored: the label "3.5像素宽" and a black
    // swatch.
    EXPECT_EQ(settings->widthLabel()->text(), "3.5像素宽");
    EXPECT_EQ(settings->swatch()->backgroundColor(), ui::Color::black());

    // The wheel opens on its first row when no width is stored; row 5 is 3.0.
    robot().selectRow(0, 1, settings->tableview());
    robot().advance(0.5);
    EXPECT_TRUE(settings->isWidthPickerShown());
    EXPECT_EQ(settings->lineWidthPicker()->selectedRowInComponent(0), 0);
    // Picking a row updates the width label at once and hides the wheel again.
    robot().pickRow(0, 5, settings->lineWidthPicker());
    robot().advance(0.5);
    EXPECT_EQ(settings->widthLabel()->text(), "3.0像素宽");
    EXPECT_FALSE(settings->isWidthPickerShown());

    // The colour picker sets the swatch only.
    robot().selectRow(0, 0, settings->tableview());
    robot().advance(1);
    // The colour picker may be presented by the settings screen or by the navigation controller,
    // so both are checked.
    auto presented = [&] { return settings->presentedViewController() ? settings->presentedViewController() : nav_->presentedViewController(); };
    auto picker = std::dynamic_pointer_cast<ColorPickerViewController>(presented());
    ASSERT_TRUE(picker);
    // The picker covers the settings: nothing of them shows through (the swatch under its 确定).
    const ui::Rect swatch = settings->swatch()->convertRectTo(settings->swatch()->bounds(), nullptr);
    // The window is rendered at scale 1 and sampled two points below the swatch's top at its
    // middle. Opaque white there means the picker hides the swatch.
    const gfx::Bitmap shown = paint::render(client_->window(), 1);
    EXPECT_EQ(shown.pixel(static_cast<int>(swatch.midX()), static_cast<int>(swatch.y()) + 2),
              (gfx::Rgba{255, 255, 255, 255}));
    picker->pickColor(ui::Color::rgba(1, 0, 0));
    picker->done();
    robot().advance(1);
    EXPECT_FALSE(presented());
    EXPECT_EQ(settings->swatch()->backgroundColor(), ui::Color::rgba(1, 0, 0));
    EXPECT_FALSE(defaults.stringForKey(SignedView::kSwatchColorKey)) << "nothing stored before 确定";

    // On "确定", the name "sig" is stored as "sig.png", the screen pops, and SignedView reads back
    // width 3.0 and the red colour.
    settings->nameField()->setText("sig");
    robot().tap(robot().findButton("确定"));
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), receiver_);
    EXPECT_EQ(defaults.stringForKey(SignedView::kFileNameKey), "sig.png");
    EXPECT_DOUBLE_EQ(SignedView::lineWidth(), 3.0);
    EXPECT_EQ(SignedView::strokeColor(), ui::Color::rgba(1, 0, 0));

    // A second settings screen reads the stored values back. The name shows without ".png", the
    // label shows 3.0, and the wheel opens on row 5.
    auto again = SignedSettingController::create();
    push(again);
    EXPECT_EQ(again->nameField()->text(), "sig");
    EXPECT_EQ(again->widthLabel()->text(), "3.0像素宽");
    robot().selectRow(0, 1, again->tableview());
    EXPECT_EQ(again->lineWidthPicker()->selectedRowInComponent(0), 5) << "the wheel opens on the stored width";
}

// Opened upright or sideways and turned, the settings are laid out for the width they have
// then: the swatch, the width text and the name keep to the right end of their rows, and the
// wheel keeps to where it was, below the foot until 线宽设定 brings it up, at the foot while up,
// its widths in the middle.
TEST_F(SignScreenTest, SettingsKeepTheirRowsAndWheelThroughATurn) {
    using O = ui::DeviceOrientation;
    // The third case brings the wheel up before turning, so the turn happens while the wheel is
    // shown.
    struct Case {
        O opened, turned;
        bool wheelUp;  // when turned
    } cases[] = {
        {O::LandscapeLeft, O::Portrait, false},
        {O::Portrait, O::LandscapeLeft, false},
        {O::LandscapeLeft, O::Portrait, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opened == O::Portrait ? "portrait" : "landscape") + (c.wheelUp ? ", wheel up" : ""));
        robot().rotate(c.opened);
        robot().advance(1);
        auto settings = SignedSettingController::create();
        push(settings);
        if (c.wheelUp) {
            robot().selectRow(0, 1, settings->tableview());
            robot().advance(0.5);
        }
        robot().rotate(c.turned);
        robot().advance(1);
        const double w = settings->width(), h = settings->height();
        // After the turn, the screen is wider than tall exactly when it was turned away from
        // portrait.
        ASSERT_EQ(w > h, c.turned != O::Portrait);

        // Where the screen puts them when built at this width, each inside the window.
        const std::pair<std::shared_ptr<ui::View>, ui::Rect> accessories[] = {
            {settings->swatch(), ui::Rect{w - 70, 5, 35, 35}},
            {settings->widthLabel(), ui::Rect{w - 110, 10, 75, 25}},
            {settings->nameField(), ui::Rect{w - 200, 10, 180, 25}},
        };
        // Each accessory is placed from the right edge of the current width: the swatch starts at
        // w-70 and is 35 wide, so it ends 35 short of the edge. Its rect in window coordinates
        // must also lie within the window.
        for (const auto& [view, frame] : accessories) {
            EXPECT_EQ(view->frame(), frame);
            const ui::Rect shown = view->convertRectTo(view->bounds(), nullptr);
            EXPECT_GE(shown.x(), 0);
            EXPECT_LE(shown.maxX(), client_->window().bounds().width());
        }
        EXPECT_TRUE(robot().hasText("3.5像素宽"));

        auto wheel = settings->lineWidthPicker();
        EXPECT_EQ(settings->isWidthPickerShown(), c.wheelUp);
        // The wheel is 216 high. It sits at h-216 while up and at h, just below the foot, while
        // down, and selecting "线宽设定" moves it to the other place.
        EXPECT_EQ(wheel->frame(), (ui::Rect{0, c.wheelUp ? h - 216 : h, w, 216}));
        robot().selectRow(0, 1, settings->tableview());
        robot().advance(0.5);
        EXPECT_EQ(settings->isWidthPickerShown(), !c.wheelUp) << "线宽设定 turns the wheel over";
        EXPECT_EQ(wheel->frame(), (ui::Rect{0, c.wheelUp ? h : h - 216, w, 216}));
        // In the wheel-up case the toggle just hid the wheel, so it is brought up again for the
        // centring check.
        if (c.wheelUp) {
            robot().selectRow(0, 1, settings->tableview());
            robot().advance(0.5);
        }
        // Up, its widths read in the middle of the screen, upright or sideways.
        ASSERT_TRUE(settings->isWidthPickerShown());
        const auto row = wheel->viewForRow(wheel->selectedRowInComponent(0), 0);
        ASSERT_TRUE(row);
        // The selected row's centre, in window coordinates, must lie within 7 points of the middle
        // of the screen.
        EXPECT_NEAR(row->convertRectTo(row->bounds(), nullptr).midX(), w / 2, 7);

        nav_->popViewController(false);
        robot().advance(1);
    }
    // Turns back to portrait so the following tests start upright.
    robot().rotate(O::Portrait);
    robot().advance(1);
}

TEST_F(SignScreenTest, AFileNameThatIsNoPlainNameIsRefused) {
    // Each name contains a separator, a parent reference, ';', '=' or a tab.
    const char* const names[] = {"../x", "a/b", "a\\b", "x;location=y", "k=v", "tab\there"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto settings = SignedSettingController::create();
        push(settings);
        settings->nameField()->setText(name);
        robot().tap(robot().findButton("确定"));
        robot().advance(0.5);
        EXPECT_EQ(alertMessage(), SignedSettingController::kBadNameMessage);
        EXPECT_EQ(nav_->topViewController(), settings) << "the screen stays for a new name";
        EXPECT_FALSE(base::UserDefaults::standard().stringForKey(SignedView::kFileNameKey));
        // Alerts are cleared and the screen is popped, so the next name starts on a new screen
        // with no alert left over.
        ui::AlertView::removeAll();
        nav_->popViewController(false);
        robot().advance(0.5);
    }
}

// ---- through a real edit form ----

class SignFormTest : public FormEditTest {
protected:
    void SetUp() override {
        FormEditTest::SetUp();
        base::Clock::setNowForTesting(signingTime());
        // The order's file field holds an image.
        Value layout = form_edit_test::orderLayout();
        layout["stn"][0]["item"][5]["fld"]["type"] = "S";
        // The form config and the upload name are served before each test. Leftover action sheets
        // are cleared, so the sheet found later belongs to this test.
        server_.reply("getFormConfig", FakeServer::Reply::success(layout));
        server_.reply("getUploadFileName", FakeServer::Reply::success("upload/2026/12/sign.png"));
        ui::ActionSheet::removeAll();
    }
    void TearDown() override {
        ui::ActionSheet::removeAll();
        base::Clock::resetNow();
        FormEditTest::TearDown();
    }

    // Opens the pad from the form's image field.
    std::shared_ptr<CASignUntitledViewController> openPadFrom(EditFormController& form) {
        // Tapping the "file" row should show an action sheet, and its "手写签名" button is clicked on
        // the last visible sheet. The result is the top controller cast to the pad screen, null if
        // the top is something else, or null with a failure when no sheet appears.
        tapRow(form, "file");
        auto sheets = ui::ActionSheet::visibleSheets();
        EXPECT_FALSE(sheets.empty());
        if (sheets.empty()) return nullptr;
        EXPECT_TRUE(sheets.back()->clickButton(sheets.back()->indexOfButtonWithTitle("手写签名")));
        robot().advance(1);
        return std::dynamic_pointer_cast<CASignUntitledViewController>(nav_->topViewController());
    }
};

TEST_F(SignFormTest, ASignatureIsUploadedIntoTheImageFieldAndSaved) {
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto screen = openPadFrom(*form);
    ASSERT_TRUE(screen) << "手写签名 opens the signature screen";
    auto pad = screen->signedView();
    const ui::Rect frame = pad->frame();
    robot().drag(pad, 100, 0);
    robot().tap(robot().findButton("上传"));
    // The first file entry taking opt "A" marks the upload as finished.
    robot().waitFor([&] { return base::textAt(entryOf(*form, "file")["fi"][0], "opt") == "A"; }, "the upload");
    base::RunLoop::main().drain();
    EXPECT_EQ(alertMessage(), "上传成功!");
    robot().answerAlert("确定");

    // The server keeps the bytes under the location returned by getUploadFileName. The decoded PNG
    // must be the pad's size in pixels.
    const auto bytes = server_.uploaded("upload/2026/12/sign.png");
    ASSERT_TRUE(bytes);
    auto png = gfx::decodePng(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), static_cast<int>(frame.width()));
    EXPECT_EQ(png->height(), static_cast<int>(frame.height()));
    // The stroke ran from the pad's centre 100 points to the right.
    const int cx = static_cast<int>(frame.width() / 2), cy = static_cast<int>(frame.height() / 2);
    // Points along the stroke's row are opaque and dark. Points off the stroke, including both
    // corners, are fully transparent.
    for (int x : {cx + 10, cx + 50, cx + 90}) {
        const gfx::Rgba ink = png->pixel(x, cy);
        EXPECT_EQ(ink.a, 255) << "ink at " << x;
        EXPECT_LT(ink.r + ink.g + ink.b, 60) << "black ink at " << x;
    }
    for (auto [x, y] : {std::pair{cx - 20, cy}, std::pair{cx + 50, cy - 10}, std::pair{0, 0},
                        std::pair{png->width() - 1, png->height() - 1}})
        EXPECT_EQ(png->pixel(x, y).a, 0) << "transparent at " << x << "," << y;

    // The added entry holds the local name in fname, the server location in lcn, and "A" in opt.
    const Value added{{"fname", "signedFile20140305093007.png"}, {"lcn", "upload/2026/12/sign.png"}, {"opt", "A"}};
    EXPECT_EQ(entryOf(*form, "file")["fi"][0], added);
    EXPECT_EQ(base::Files::readFile(base::Files::appendPathComponent(base::Paths::tmpDir(), "signedFile20140305093007.png")),
              *bytes)
        << "the form can show the signature before it is saved";

    server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
    pressButton("保存");
    waitForReplies("saveFormData");
    // The save request carries exactly that one entry for the field.
    EXPECT_EQ(lastRequest("saveFormData")["r"]["data"]["file"]["fi"], Value::array({added}));
    // Saved, the form closes, and the signature goes with it.
    robot().advance(1);
    // A weak pointer watches the form. Once every strong reference held here is dropped and the
    // loop advances, the form must be destroyed and the temporary folder empty.
    std::weak_ptr<EditFormController> gone = form;
    screen.reset(), pad.reset(), form.reset();
    robot().advance(1);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(base::Files::listDirectory(base::Paths::tmpDir()), std::vector<std::string>{});
}

// Nothing is drawn, so every pixel must have alpha 0, and fname takes the stored "sig.png" instead
// of the time-stamped name.
TEST_F(SignFormTest, AnEmptyPadUploadsAFullyTransparentPictureUnderTheStoredName) {
    base::UserDefaults::standard().setString(SignedView::kFileNameKey, "sig.png");
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto screen = openPadFrom(*form);
    ASSERT_TRUE(screen);
    robot().tap(robot().findButton("上传"));
    robot().waitFor([&] { return base::textAt(entryOf(*form, "file")["fi"][0], "opt") == "A"; }, "the upload");
    const auto bytes = server_.uploaded("upload/2026/12/sign.png");
    ASSERT_TRUE(bytes);
    auto png = gfx::decodePng(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    ASSERT_TRUE(png);
    // FAIL returns from the test at the first pixel that is not transparent.
    for (int y = 0; y < png->height(); ++y)
        for (int x = 0; x < png->width(); ++x)
            if (png->pixel(x, y).a != 0) FAIL() << "pixel " << x << "," << y << " is not transparent";
    EXPECT_EQ(base::textAt(entryOf(*form, "file")["fi"][0], "fname"), "sig.png");
}

}  // namespace sign_test
