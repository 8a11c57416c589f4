// Card pictures from a hostile server: each is decoded no larger than its place on the card, and
// pictures over the decoders' caps are not decoded at all: their place says so. Six photos of
// 16384 x 16384 once took the client to 11 GB and a crash.
#include <zlib.h>

#include "Classes/MainUI/DKImageView.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Label.h"
#include "tests/Classes/List/Card/CardFixture.h"

namespace card_test {
namespace {

// A valid black PNG of `side` x `side` pixels (RGB): rows of zeros compress about 1000 to 1.
std::string blackPng(std::uint32_t side) {
    auto be32 = [](std::string& out, std::uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& body) {
        be32(out, static_cast<std::uint32_t>(body.size()));
        std::string typed = std::string(type, 4) + body;
        out += typed;
        be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string ihdr;
    be32(ihdr, side);
    be32(ihdr, side);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::vector<unsigned char> row(1 + static_cast<std::size_t>(side) * 3, 0);
    std::string idat(2 * 1024 * 1024, '\0');
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE);
    z.next_out = reinterpret_cast<Bytef*>(idat.data());
    z.avail_out = static_cast<uInt>(idat.size());
    for (std::uint32_t y = 0; y < side; ++y) {
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        deflate(&z, y + 1 == side ? Z_FINISH : Z_NO_FLUSH);
    }
    idat.resize(z.total_out);
    deflateEnd(&z);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    return png;
}

std::string jpegOf(int w, int h) {
    const gfx::Bytes jpeg = gfx::encodeJpeg(gfx::Bitmap(w, h, gfx::Rgba{40, 90, 200, 255}), 0.8);
    return std::string(jpeg.begin(), jpeg.end());
}

std::shared_ptr<DKImageView> pictureOfRow(AListController& list, int row) {
    auto cell = list.tableview()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    if (!cell) return nullptr;
    for (const auto& sub : cell->contentView()->subviews())
        if (auto view = std::dynamic_pointer_cast<DKImageView>(sub)) return view;
    return nullptr;
}

}  // namespace

TEST_F(CardListTest, HugeCardPhotosAreDecodedSmallOrRefusedWithANote) {
    struct Case {
        const char* what;
        std::string file;
        bool shown;          // a picture (else the too-large note)
        int pointWidth = 0;  // its size in points, as the server's file has it
    };
    static const std::string huge = blackPng(16384);
    ASSERT_LT(huge.size(), 1024u * 1024u);
    const Case cases[] = {
        {"six photos of 16384 x 16384 (1 MB PNGs)", huge, false},
        {"six JPEG photos of 3000 x 2000", jpegOf(3000, 2000), true, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.addFile("visits/p", c.file);
        Value rows = Value::array();
        for (int i = 0; i < 6; ++i) {
            Value r = record(std::to_string(i), "客户" + std::to_string(i));
            r["data"]["photo"] = json(R"({"df":"VisitPhoto","fi":[{"fname":"p.png","lcn":"visits/p"}]})");
            rows.push_back(r);
        }
        server_.reply("getListData", FakeServer::Reply::success(Value{{"rl", rows}, {"tp", 1}}));
        auto list = open(AListController::initWithStyle(0), layout(0, true));
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE(row);
            list->tableview()->scrollToRowAtIndexPath(ui::IndexPath{0, row}, ui::TableViewScrollPosition::None, false);
            auto picture = pictureOfRow(*list, row);
            ASSERT_NE(picture, nullptr);
            waitFor([&] { return picture->isStarted() && !picture->spinner()->isAnimating(); }, "the picture");
            if (c.shown) {
                ASSERT_NE(picture->image(), nullptr);
                // No more pixels than its 57-point place at the device's scale needs, twice over.
                EXPECT_LE(picture->image()->pixelWidth(), 4 * 57 * 2);
                EXPECT_EQ(picture->image()->size().width, c.pointWidth);
                EXPECT_EQ(picture->tooLargeLabel(), nullptr);
            } else {
                EXPECT_EQ(picture->image(), nullptr);
                ASSERT_NE(picture->tooLargeLabel(), nullptr);
                EXPECT_EQ(picture->tooLargeLabel()->text(), "图片太大");
            }
        }
        // The screen draws with its pictures (or their notes).
        EXPECT_FALSE(paint::render(*list->view(), 2).isEmpty());
        nav_->popViewController(false);
        robot().advance(1);
    }
}

}  // namespace card_test
