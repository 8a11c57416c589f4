// Arbitrary bytes as the list layout and the "getListData" reply of a live grid list: the screen
// takes the reply, builds its grid, ticks rows, scrolls, rebuilds at another size and takes the
// reply again, and none of it may crash. The input is {"layout", "reply"}; any other JSON value is
// used as the reply of a fixed layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Classes/MainUI/UIController/List/Grid/ListController.h"
#include "Platform/UI/Button.h"
#include "fuzz/screen_fuzz.h"

namespace {

const base::Value& fixedLayout() {
    static const base::Value layout = base::parseJson(R"({"lbl": "L", "msel": true, "csty": {"scroll2page": 1},
        "item": [{"v": true, "fld": {"name": "a", "type": "A", "lbl": "A"}},
                 {"v": true, "fld": {"name": "b", "type": "H", "lbl": "B"}},
                 {"v": true, "fld": {"name": "c", "type": "E", "lbl": "C"}}],
        "btn": [{"id": "x", "lbl": "X"}], "dbtn": [{"id": "y", "lbl": "Y"}]})");
    return layout;
}

}  // namespace

// The font libraries keep their caches for the whole process (scripts/lsan.supp says the same).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpOnce("fuzz-list");
    const base::Value doc = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (base::isDiscarded(doc)) return 0;
    const auto [layout, reply] = fuzzing::layoutAndReply(doc, fixedLayout());

    auto list = ListController::create();
    list->setDataObjectName("D");
    list->setLayoutName("L");
    list->setListLayout(*layout);
    list->setPage(1);
    list->view()->setFrame(ui::Rect{0, 0, 320, 568});
    list->getDataFromServerSuccess(*reply);
    if (auto grid = list->listCell()) {
        for (int tag : {-1, 100, 101, 100 + static_cast<int>(list->state()->rowCount())})
            if (auto check = std::dynamic_pointer_cast<ui::Button>(grid->viewWithTag(tag))) grid->selectCell(*check);
        grid->vLeft()->setContentOffset(ui::Point{0, grid->vLeft()->contentSize().height});
        grid->vRight()->setContentOffset(ui::Point{grid->vRight()->contentSize().width, 0});
        grid->scrollViewWillBeginDragging(*grid->vRight());
        grid->scrollViewDidEndDecelerating(*grid->vRight());
    }
    list->view()->setFrame(ui::Rect{0, 0, 568, 320});
    list->loadData();
    list->getDataFromServerSuccess(*reply);
    (void)list->state()->selectedRecords();
    return 0;
}
