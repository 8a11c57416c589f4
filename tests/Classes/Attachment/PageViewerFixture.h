#pragma once
// A client with the preview setting on, a fake server holding paged documents of coloured PNG
// pages, and the document page viewer opened the way a form opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/Attachment/VornPhotoImageView.h"
#include "Classes/MainUI/UIController/Attachment/VornPhotoViewController.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Platform/Gfx/Bitmap.h"
#include "Platform/Gfx/Codecs.h"
#include "testing/ClientScreenTest.h"
#include "testing/Json.h"

namespace page_viewer_test {

using base::Value;
using testing::FakeServer;

// The colour of page n (from 1): every page tells itself apart.
inline gfx::Rgba pageColour(int n) {
    return gfx::Rgba{static_cast<std::uint8_t>(20 * n % 256), static_cast<std::uint8_t>(255 - 20 * n % 256), 90, 255};
}

inline std::string pagePng(int n, int width = 60, int height = 80) {
    const gfx::Bytes png = gfx::encodePng(gfx::Bitmap(width, height, pageColour(n)));
    return std::string(png.begin(), png.end());
}

inline std::vector<std::string> pagePngs(int count) {
    std::vector<std::string> pages;
    for (int n = 1; n <= count; ++n) pages.push_back(pagePng(n));
    return pages;
}

// A fault that sets the reply's "Content-Page" to `text` (as a server with its own idea of the
// page count would send it).
inline FakeServer::Fault contentPage(std::string text) {
    return [text](FakeServer::Reply& r) {
        for (auto& [name, value] : r.headers)
            if (name == "Content-Page") value = text;
    };
}

class PageViewerTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        ClientScreenTest::SetUp();
        DKUserDefaults::instance().setIsShowOpenOffice(true);
    }

    // Opens `fileName` stored at `location` through the preview of a field, and waits for page 1.
    std::shared_ptr<VornPhotoViewController> open(const std::string& fileName, const std::string& location,
                                                  bool waitForFirstPage = true) {
        DKFieldTap::filePreview_dataFrom_fileInfo(nav_->topViewController(), "ds1",
                                                  Value{{"fname", fileName}, {"lcn", location}});
        robot().advance(1);
        auto viewer = std::dynamic_pointer_cast<VornPhotoViewController>(nav_->topViewController());
        EXPECT_TRUE(viewer) << "the page viewer is on top";
        if (viewer && waitForFirstPage) waitForPages(*viewer, 1);
        return viewer;
    }

    // The page numbers of the preview requests so far, in order.
    std::vector<int> pagesRequested() const {
        std::vector<int> pages;
        for (const auto& r : server_.requests())
            if (auto it = r.fileAction.find("action"); it != r.fileAction.end() && it->second == "preview")
                pages.push_back(std::stoi(r.fileAction.at("page")));
        return pages;
    }

    // Waits until `count` preview requests were made, the viewer has taken the last reply and
    // its picture is decoded.
    void waitForPages(VornPhotoViewController& viewer, std::size_t count) {
        robot().waitForRequests([this] { return pagesRequested().size(); }, count, "preview requests");
        robot().waitFor([&] { return viewer.pageOnItsWay() == 0; }, "the page's arrival");
        settle(viewer);
    }

    // Lets the pictures being decoded come into their pages.
    void settle(VornPhotoViewController& viewer) {
        robot().waitFor([&] { return !viewer.isDecoding(); }, "the pages' pictures");
        robot().advance(0.5);
    }

    // Presses forward and waits for the page it asks for, when it asks for one.
    void forward(VornPhotoViewController& viewer) {
        const std::size_t before = pagesRequested().size();
        viewer.rightButton()->press();
        robot().advance(0.5);
        if (pagesRequested().size() > before || viewer.isLoading())
            waitForPages(viewer, before + 1);
        else
            settle(viewer);
    }

    // The colour in the middle of the image the page view of `slot` shows.
    static std::optional<gfx::Rgba> colourShown(const VornPhotoViewController& viewer, int slot) {
        auto view = viewer.photoViewAtSlot(slot);
        if (!view || !view->photo() || !view->photo()->hasPixels()) return std::nullopt;
        const auto& bitmap = view->photo()->bitmap();
        return bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2);
    }
};

}  // namespace page_viewer_test
