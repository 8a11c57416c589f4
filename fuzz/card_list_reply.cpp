// Any bytes as the reply of a card list page, handed to live card, sorted and custom card list
// screens and to the custom grid list: the screens must show it (or an empty list) and lay out
// and draw their cards or grid without crashing, whatever the reply's shape. The input is {"layout", "reply"}; any other JSON is used
// as layout and reply at once. Pictures are not downloaded here: a stand-in picture view takes
// their place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/CustomAListController.h"
#include "Classes/MainUI/UIController/List/CustomListController.h"
#include "Classes/MainUI/UIController/List/ListSortController.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/TableView.h"
#include "fuzz/screen_fuzz.h"

namespace {

void show(const std::shared_ptr<AListController>& screen, const base::Value& layout, const base::Value& reply) {
    screen->setListLayout(layout);
    fuzzing::showTwoPages(*screen, reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::setUpOnce("fuzz-cards", true);
    const base::Value doc = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (base::isDiscarded(doc)) return 0;
    const base::Value& layout = fuzzing::part(doc, "layout");
    const base::Value& reply = fuzzing::part(doc, "reply");
    show(AListController::initWithStyle(0), layout, reply);
    show(ListSortController::initWithStyle(0), layout, reply);
    show(CustomAListController::initWithStyle(0), layout, reply);

    // The custom list's grid form builds its grid from the same reply.
    auto grid = CustomListController::create();
    grid->setListLayout(layout);
    auto root = grid->view();
    root->setFrame(ui::Rect{0, 0, 320, 568});
    grid->getDataFromServerSuccess(reply);
    gfx::Bitmap frame = paint::render(*root, 1);
    (void)frame;
    return 0;
}
