// The toolbox: temporary names, query names, multi-select values, web addresses, buttons and the
// screen image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKClassRegistry.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Paths.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/NavigationController.h"
#include "testing/TestApp.h"

namespace fs = std::filesystem;

// Names are numbers counted from 1 per extension, skipping names already taken. Each returned name
// is created at once as an empty regular file with mode 0600, so the next call moves on to the
// next number.
TEST(TempFileName, NamesAreTheFirstFreeNumbersInThePrivateTmp) {
    testing::TestApp app;
    const std::string tmp = base::Paths::tmpDir();
    // With 1.png and 2.png already present, the first free png name is 3.
    base::Files::createExclusive(tmp + "/1.png", 0600);
    base::Files::createExclusive(tmp + "/2.png", 0600);

    EXPECT_EQ(DKFunction::getTempFileName("png"), "3.png");
    EXPECT_EQ(DKFunction::getTempFileName("png"), "4.png") << "a name once given is taken";
    EXPECT_EQ(DKFunction::getTempFileName("jpg"), "1.jpg");
    // Only letters and digits of the extension are kept, so "../../p/n.g" reads as "png". Since 1
    // to 4 are taken, the next name is 5.png.
    EXPECT_EQ(DKFunction::getTempFileName("../../p/n.g"), "5.png") << "only letters and digits of the extension";

    const std::string path = DKFunction::tempFilePath("3.png");
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(tmp));
    struct stat st {};
    // lstat is used instead of stat, so a link at that path would be seen as a link and not as its
    // target.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    // A link planted under the next name is skipped, never followed.
    fs::create_symlink("/nonexistent/target", tmp + "/2.jpg");
    // 2.jpg exists as a dangling link, so it counts as taken and is not written through; the next
    // name is 3.jpg.
    EXPECT_EQ(DKFunction::getTempFileName("jpg"), "3.jpg");
}

TEST(QueryName, TheModeGivesTheSuffix) {
    const std::pair<int, const char*> cases[] = {
        {1, "amount"}, {2, "amount_like"}, {3, "amount_min"}, {4, "amount_max"}, {5, "amount_in"}, {0, "amount"}, {6, "amount"},
    };
    // Modes 1 to 5 give no suffix, "_like", "_min", "_max" and "_in". Any other mode, such as 0 or
    // 6, gives the bare name.
    for (const auto& [mode, name] : cases) EXPECT_EQ(DKFunction::getQueryName_queryMode("amount", mode), name) << mode;
}

TEST(MultiSelect, TextsBecomeListsAndBack) {
    using List = std::vector<std::string>;
    const std::pair<std::optional<std::string>, List> cases[] = {
        {std::nullopt, {}},         {"", {}},         {",", {}},           {"a", {"a"}},
        {"a,b,", {"a", "b"}},       {",a,b", {"a", "b"}}, {",a,,b,", {"a", "", "b"}}, {",,", {""}},
    };
    // A missing text, "" and "," give an empty list. One leading and one trailing comma are
    // dropped, while empty items in the middle are kept, so ",a,,b," gives a, "", b.
    for (const auto& [text, list] : cases) EXPECT_EQ(DKFunction::initSelectedValue(text), list) << text.value_or("(none)");

    // Joining skips empty items, so a list of only empty items gives "".
    EXPECT_EQ(DKFunction::getSelectedValue({"a", "", "b"}), "a,b");
    EXPECT_EQ(DKFunction::getSelectedValue({"", ""}), "");

    List values{"a"};
    // Adding appends only when the value is non-empty and not already present. Removing a value
    // that is absent changes nothing.
    DKFunction::updateSelectedValue_value_selected(values, "b", true);
    DKFunction::updateSelectedValue_value_selected(values, "b", true);
    EXPECT_EQ(values, (List{"a", "b"}));
    DKFunction::updateSelectedValue_value_selected(values, "z", false);
    DKFunction::updateSelectedValue_value_selected(values, "", true);
    EXPECT_EQ(values, (List{"a", "b"}));
    DKFunction::updateSelectedValue_value_selected(values, "a", false);
    EXPECT_EQ(values, List{"b"});
}

TEST(WebAddress, OnlyAMissingSchemeGetsHttpAndTheRestKeepsItsCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://Example.com/Doc?id=AbC", "http://Example.com/Doc?id=AbC"},
        {"HTTP://EXAMPLE.COM/A", "HTTP://EXAMPLE.COM/A"},
        {"https://example.com", "https://example.com"},
        {"HTTPS://example.com", "HTTPS://example.com"},
        {"WWW.Example.COM/Page", "http://WWW.Example.COM/Page"},
        {"ftp://example.com", "http://ftp://example.com"},
        {"httpexample.com", "http://httpexample.com"},
        {"", "http://"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DKFunction::webAddress(in), out) << in;
}

namespace {

// Keeps the address it was built with, so the test can read what goUrl passed to the screen it
// created.
class WebScreen : public ui::ViewController {
public:
    explicit WebScreen(std::string address) : address(std::move(address)) {}
    std::string address;
};

}  // namespace

TEST(WebAddress, GoUrlPushesTheWebScreenOnTheCallersStack) {
    testing::TestApp app;
    auto screen = ui::ViewController::create();
    // A screen that is not inside a navigation stack cannot push, so the call returns false.
    EXPECT_FALSE(DKFunction::goUrl_withUrl(screen, "example.com")) << "no navigation stack";
    auto nav = ui::NavigationController::create(screen);

    // The factory is registered under the name goUrl looks up, and it is unregistered right after
    // the call so that later tests do not build this class.
    DKClassRegistrar<WebScreen> registeredWebScreen(
        "DKWebViewController",
        [](std::string address) -> std::shared_ptr<ui::ViewController> { return std::make_shared<WebScreen>(address); });
    EXPECT_TRUE(DKFunction::goUrl_withUrl(screen, "WWW.Example.com/Doc"));
    DKClassRegistry::shared().unregisterClass("DKWebViewController");

    // The web screen is pushed onto the caller's own stack, above `screen`, and receives the
    // address after the missing scheme has been added.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto web = std::dynamic_pointer_cast<WebScreen>(nav->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->address, "http://WWW.Example.com/Doc");
}

TEST(Buttons, TheStyledButtonAndTheHelpButtonRunTheirActions) {
    auto owner = std::make_shared<int>(0);
    auto normal = ui::Image::fromBitmap(gfx::Bitmap(30, 20));
    auto pressed = ui::Image::fromBitmap(gfx::Bitmap(30, 20));
    int taps = 0;
    auto button = DKFunction::buttonWithTitle_target_selector_frame_image_imagePressed_darkTextColor(
        "保存", owner, [&](ui::Control&) { ++taps; }, ui::Rect{10, 10, 80, 30}, normal, pressed, true);
    EXPECT_EQ(button->frame(), (ui::Rect{10, 10, 80, 30}));
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal), "保存");
    // true selects black title text and false selects white. The font is 12 pt, the background is
    // clear, and the background images are stretched with a left cap of 12 and a top cap of 0.
    EXPECT_EQ(button->titleColorForState(ui::ControlState::Normal), ui::Color::black());
    EXPECT_EQ(button->titleLabel()->font().pointSize(), 12);
    EXPECT_EQ(button->backgroundColor(), ui::Color::clear());
    ASSERT_TRUE(button->backgroundImageForState(ui::ControlState::Highlighted));
    EXPECT_EQ(button->backgroundImageForState(ui::ControlState::Highlighted)->leftCapWidth(), 12);
    EXPECT_EQ(button->backgroundImageForState(ui::ControlState::Normal)->topCapHeight(), 0);
    button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1);

    auto light = DKFunction::buttonWithTitle_target_selector_frame_image_imagePressed_darkTextColor(
        "取消", owner, [](ui::Control&) {}, {}, nullptr, nullptr, false);
    EXPECT_EQ(light->titleColorForState(ui::ControlState::Normal), ui::Color::whiteColor());

    auto help = DKFunction::createHelpButton_selector_frame(owner, [&](ui::Control&) { ++taps; }, ui::Rect{0, 0, 22, 22});
    EXPECT_EQ(help->buttonType(), ui::ButtonType::InfoDark);
    // Once the owner is released, tapping the help button does nothing, so `taps` stays at 1.
    owner.reset();
    help->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1) << "the target is gone";
}

TEST(ScreenImage, SaveScreenWritesThePixelsOfTheViewAtItsSize) {
    testing::TestApp app;
    auto view = ui::View::create(ui::Rect{5, 5, 40, 30});
    view->setBackgroundColor(ui::Color::rgba(1, 0, 0));
    auto inner = ui::View::create(ui::Rect{20, 10, 20, 20});
    inner->setBackgroundColor(ui::Color::rgba(0, 0, 1));
    view->addSubview(inner);
    // The view sits at (5,5) but the image is the view's own 40 by 30 size, drawn from its local
    // origin. The blue subview therefore covers (20,10) to (40,30), which includes (30,20).
    DKFunction::saveScreen(*view);
    auto bytes = gfx::readFile(DKFunction::screenImagePath());
    ASSERT_TRUE(bytes);
    auto shot = gfx::decodePng(bytes->data(), bytes->size());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 40);
    EXPECT_EQ(shot->height(), 30);
    EXPECT_EQ(shot->pixel(2, 2), (gfx::Rgba{255, 0, 0, 255})) << "the view's own background";
    EXPECT_EQ(shot->pixel(30, 20), (gfx::Rgba{0, 0, 255, 255})) << "a subview where it lies";
}
