// Arbitrary bytes as the reply of a live grid lookup ("getListData") and a live custom lookup
// ("getCustomList", whose reply is also its layout): each takes the reply, builds its grid, ticks
// rows, scrolls, rebuilds at another size, takes the reply again and commits, and none of it may
// crash. The input is {"layout", "reply"}; any other JSON value is the reply under a fixed layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Classes/MainUI/UIController/List/Lookup/CustomLookupController.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "fuzz/screen_fuzz.h"

namespace {

const base::Value& fixedLayout() {
    static const base::Value layout = base::parseJson(R"({"lbl": "L", "layout": "l", "csty": {"scroll2page": 1},
        "item": [{"v": true, "fld": {"name": "a", "type": "A", "lbl": "A"}},
                 {"v": true, "fld": {"name": "b", "type": "H", "lbl": "B"}},
                 {"v": true, "fld": {"name": "c", "type": "E", "lbl": "C"}}]})");
    return layout;
}

const base::Value kBackFills = base::parseJson(R"([{"bf": "a", "fld": "x"}, {"bf": "b", "fld": "y"}, 7])");

// Ticks a few rows (and some that are not there), scrolls both panes and drags past the end.
void exercise(const std::shared_ptr<LookupCell>& grid, std::size_t rows) {
    if (!grid) return;
    auto stray = ui::Button::create(ui::ButtonType::Custom, ui::Rect{});
    for (int tag : {0, 1, 0, -1, static_cast<int>(rows), 40}) {
        if (tag >= 0 && static_cast<std::size_t>(tag) < rows) {
            if (auto check = grid->checkButton(static_cast<std::size_t>(tag))) {
                grid->doAction(*check);
                continue;
            }
        }
        stray->setTag(tag);
        grid->doAction(*stray);
    }
    grid->vLeft()->setContentOffset(ui::Point{0, grid->vLeft()->contentSize().height + 100});
    grid->scrollViewDidEndDragging_willDecelerate(*grid->vLeft(), false);
    grid->vRight()->setContentOffset(ui::Point{grid->vRight()->contentSize().width, 0});
    grid->scrollViewWillBeginDragging(*grid->vRight());
    grid->scrollViewDidEndDecelerating(*grid->vRight());
}

template <class Lookup>
void setUpField(Lookup& lookup, bool multi) {
    lookup.setFieldData(base::parseJson(R"({"value": "k1,,k2,", "lbl": "L1"})"));
    lookup.setValueField(ui::Label::create(ui::Rect{0, 0, 100, 20}));
    lookup.setField(base::Value{{"name", "f"}, {"type", multi ? "U" : "3"}});
    lookup.setDatas(base::Value::object());
    lookup.setFieldName("f");
    lookup.setLookupBackFills(kBackFills);
    lookup.setQueryFilter(base::Value::array());
    lookup.setPage(1);
}

}  // namespace

// The font libraries keep their caches for the whole process (scripts/lsan.supp says the same).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpOnce("fuzz-lookup");
    const base::Value doc = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (base::isDiscarded(doc)) return 0;
    const auto [layout, reply] = fuzzing::layoutAndReply(doc, fixedLayout());

    for (bool multi : {false, true}) {
        auto lookup = LookupController::create();
        setUpField(*lookup, multi);
        lookup->setDataObjectName("D");
        lookup->setListLayout(*layout);
        lookup->view()->setFrame(ui::Rect{0, 0, 320, 568});
        lookup->getDataFromServerSuccess(*reply);
        exercise(lookup->lookupCell(), lookup->state()->rowCount());
        lookup->view()->setFrame(ui::Rect{0, 0, 568, 320});
        lookup->loadData();
        lookup->getDataFromServerSuccess(*reply);
        lookup->selectAction();
    }

    auto custom = CustomLookupController::create();
    setUpField(*custom, true);
    custom->setLayoutName("C");
    custom->view()->setFrame(ui::Rect{0, 0, 320, 568});
    custom->getDataFromServerSuccess(*reply);
    exercise(custom->lookupCell(), custom->state()->rowCount());
    custom->view()->setFrame(ui::Rect{0, 0, 568, 320});
    custom->loadData();
    custom->getDataFromServerSuccess(doc);
    custom->selectAction();
    return 0;
}
