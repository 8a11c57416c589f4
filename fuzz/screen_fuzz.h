#pragma once
// What the fuzz targets of the list and lookup screens share: a data root of their own (the
// process's scratch folder) with quiet logs, set up once per process; the card screens' stand-in
// picture view; and the parts of an input {"layout", "reply"}; two pages of a reply shown on a
// card screen.
#include <memory>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Value.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/TableView.h"
#include "fuzz/scratch.h"

namespace fuzzing {

// Keeps the picture's description and loads nothing.
class StillPicture : public ui::ImageView, public DKFileImageView {
public:
    explicit StillPicture(ui::Rect frame) : ui::ImageView(frame) {}
    bool hasImage() const override { return false; }
    void setFileAttribute(const base::Value& attribute) override { attribute_ = attribute; }

private:
    base::Value attribute_;
};

// The first call makes the data root, the scratch folder named `name` ("fuzz-<target>"), and
// quiets the log; with `stillPictures` the card pictures are StillPicture views ("DKImageView"),
// so nothing is downloaded. Later calls do nothing.
inline void setUpOnce(const char* name, bool stillPictures = false) {
    static const bool done = [&] {
        base::setLogQuiet(true);
        base::Paths::setDataRoot(scratchFolder(name).string());
        if (stillPictures) {
            static const DKClassRegistrar<StillPicture> picture("DKImageView", [](ui::Rect frame) -> std::shared_ptr<ui::View> {
                return std::make_shared<StillPicture>(frame);
            });
        }
        return true;
    }();
    (void)done;
}

// The part `key` of an input {"layout", "reply"}; any other JSON stands for both parts.
inline const base::Value& part(const base::Value& doc, const char* key) {
    if (!doc.is_object()) return doc;
    const base::Value* v = base::member(doc, key);
    return v ? *v : doc;
}

// The layout and reply of an input {"layout", "reply"}; any other JSON is the reply of `fixedLayout`.
struct LayoutAndReply {
    const base::Value* layout;
    const base::Value* reply;
};
inline LayoutAndReply layoutAndReply(const base::Value& doc, const base::Value& fixedLayout) {
    const base::Value* layout = base::member(doc, "layout");
    const base::Value* reply = base::member(doc, "reply");
    if (!layout || !reply) return {&fixedLayout, &doc};
    return {layout, reply};
}

// Gives a card screen (its layout set) `reply` as page 1 in a phone-sized view, scrolls to its last
// card, gives it `reply` again as page 2 (appended in scroll mode) and draws it.
template <class Screen>
void showTwoPages(Screen& screen, const base::Value& reply) {
    screen.setPage(1);
    auto root = screen.view();
    root->setFrame(ui::Rect{0, 0, 320, 568});
    screen.getDataFromServerSuccess(reply);
    auto table = screen.tableview();
    table->layoutIfNeeded();
    const int rows = table->numberOfRowsInSection(0);
    if (rows > 0) {
        table->scrollToRowAtIndexPath(ui::IndexPath{0, rows - 1}, ui::TableViewScrollPosition::Bottom, false);
        table->layoutIfNeeded();
    }
    screen.setPage(2);
    screen.getDataFromServerSuccess(reply);
    gfx::Bitmap frame = paint::render(*root, 1);
    (void)frame;
}

}  // namespace fuzzing
