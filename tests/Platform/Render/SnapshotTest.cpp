// Whole screens compared with the pictures in expected/ within a tolerance. After a deliberate
// change of drawing, DRAVIK_UPDATE_SNAPSHOTS=1 writes the pictures again (look at them first).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Base/RunLoop.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Gfx/Renderer.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Window.h"
#include "Scenes.h"
#include "testing/TestApp.h"
#include "testing/BuildPaths.h"

namespace {

// The pictures are read from and written to the source tree, not the build directory, so an update
// lands where the expected pictures are kept.
std::filesystem::path expectedDir() { return std::filesystem::path(testing::sourceDir()) / "tests/Platform/Render/expected"; }

// Compares `shot` with expected/<name>.png: a pixel differs when a channel is off by more than 48;
// at most 0.2% of the pixels may differ (edges of anti-aliased glyphs).
void expectSnapshot(const gfx::Bitmap& shot, const std::string& name) {
    auto path = expectedDir() / (name + ".png");
    const char* update = std::getenv("DRAVIK_UPDATE_SNAPSHOTS");
    // Only the exact value "1" switches to writing; an unset or other value compares. In writing
    // mode the test passes without comparing anything.
    if (update && std::string(update) == "1") {
        // The directory is created first so the first update can write a picture that has none
        // yet.
        std::filesystem::create_directories(expectedDir());
        std::string why;
        ASSERT_TRUE(gfx::Renderer::savePng(shot, path.string(), &why)) << why;
        return;
    }
    auto bytes = gfx::readFile(path.string());
    ASSERT_TRUE(bytes) << "no expected picture " << path << " (DRAVIK_UPDATE_SNAPSHOTS=1 writes it)";
    auto expected = gfx::decodePng(bytes->data(), bytes->size());
    ASSERT_TRUE(expected) << path;
    // Sizes are checked before the loop because the loop reads `expected` at every coordinate of
    // `shot`.
    ASSERT_EQ(expected->width(), shot.width()) << name;
    ASSERT_EQ(expected->height(), shot.height()) << name;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            gfx::Rgba a = shot.pixel(x, y), b = expected->pixel(x, y);
            // Each of the four channels, alpha included, is judged on its own: one channel off by
            // 49 is enough for the pixel to count.
            if (std::abs(a.r - b.r) > 48 || std::abs(a.g - b.g) > 48 || std::abs(a.b - b.b) > 48 || std::abs(a.a - b.a) > 48) {
                // The post-increment is zero only on the first differing pixel, so its coordinates
                // are kept for the message.
                if (differing++ == 0) firstX = x, firstY = y;
            }
        }
    // 1/500 is the 0.2%, rounded down by integer division: a 320 x 480 shot allows 307 differing
    // pixels.
    int allowed = shot.width() * shot.height() / 500;
    EXPECT_LE(differing, allowed) << name << ": " << differing << " pixels differ, the first at (" << firstX << ","
                                  << firstY << ")";
    if (differing > allowed) {
        // The failing picture goes to the temporary directory, not expected/, so a failed run
        // never replaces a reference picture.
        auto actual = std::filesystem::temp_directory_path() / (name + "-actual.png");
        gfx::Renderer::savePng(shot, actual.string());
        ADD_FAILURE() << "the picture drawn now is in " << actual;
    }
}

TEST(RendererSnapshots, ListScreen) {
    testing::TestApp app;
    auto screen = scenes::listScreen(ui::View::create(app.window().bounds()), 12);
    app.window().addSubview(screen.root);
    expectSnapshot(paint::render(app.window(), 1), "list");
}

TEST(RendererSnapshots, ListScreenWithAnAlert) {
    testing::TestApp app;
    auto screen = scenes::listScreen(ui::View::create(app.window().bounds()), 12);
    app.window().addSubview(screen.root);
    // Scrolling the table by 100 puts different rows under the alert than the plain list picture
    // shows.
    screen.table->setContentOffset(ui::Point{0, 100});
    auto alert = ui::AlertView::create("系统提示", "确定删除这条订单吗？", {}, std::string("取消"), {"确定"});
    alert->show();
    // The queued work is run before the render, and visibility is asserted, so the picture is not
    // taken before the alert is up.
    base::RunLoop::main().drain();
    ASSERT_TRUE(alert->isVisible());
    expectSnapshot(paint::render(app.window(), 1), "list-alert");
}

}  // namespace
