// Any bytes as the reply of a card lookup's page, handed to a live card lookup and a live custom
// card lookup, each multi-select with back-fills and then single-select: the screens must show the
// reply (or an empty page), lay out and draw their cards, take taps on every card and commit,
// whatever the reply's shape. The input is {"layout", "reply"}; any other JSON is used as layout
// and reply at once. Pictures are not downloaded here: a stand-in picture view takes their place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/MainUI/UIController/List/Lookup/AListLookupController.h"
#include "Classes/MainUI/UIController/List/Lookup/CustomAListLookupController.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "fuzz/screen_fuzz.h"

namespace {

void show(const std::shared_ptr<AListLookupController>& screen, const base::Value& layout, const base::Value& reply,
          bool multi) {
    screen->setFieldData(base::Value{{"value", "k1,k2"}, {"lbl", "a"}});
    screen->setValueField(ui::Label::create(ui::Rect{0, 0, 100, 20}));
    screen->setField(base::Value{{"name", "f"}, {"type", multi ? "U" : "3"}});
    screen->setListLayout(layout);
    screen->setDatas(base::Value{{"phone", {{"value", "1,2"}}}});
    screen->setFieldName("f");
    screen->setLookupBackFills(base::parseJson(R"([{"bf":"tel","fld":"phone"},{"bf":"x","fld":"other"}])"));
    fuzzing::showTwoPages(*screen, reply);
    auto table = screen->tableview();
    // Every card tapped (twice in multi-select: ticked and unticked), then the commit.
    const int shown = table->numberOfRowsInSection(0);
    for (int r = 0; r < shown && r < 50; ++r) {
        screen->tableView_didSelectRowAtIndexPath(*table, ui::IndexPath{0, r});
        if (multi && r % 2) screen->tableView_didSelectRowAtIndexPath(*table, ui::IndexPath{0, r});
    }
    if (multi) screen->selectAction();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpOnce("fuzz-card-lookup", true);
    const base::Value doc = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (base::isDiscarded(doc)) return 0;
    const base::Value& layout = fuzzing::part(doc, "layout");
    const base::Value& reply = fuzzing::part(doc, "reply");
    for (const bool multi : {true, false}) {
        show(AListLookupController::initWithStyle(0), layout, reply, multi);
        show(CustomAListLookupController::initWithStyle(0), layout, reply, multi);
    }
    return 0;
}
