// Arbitrary bytes as the tree replies of a live tree screen: the bytes are the "getTree" reply
// the screen opens with and the reply to every node it fetches. The lazy tree opens, closes and
// fetches its rows, the collapsible tree chooses its tabs, crumbs and searches; whatever the
// reply holds, neither may crash, hang or leave a fetch unanswered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Tree/ShrinkTreeViewController.h"
#include "Classes/MainUI/UIController/List/Tree/TreeViewController.h"
#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/UI/AlertView.h"
#include "fuzz/scratch.h"

namespace {

void setUpOnce() {
    static bool done = [] {
        base::Paths::setDataRoot(fuzzing::scratchFolder("fuzz-tree").string());
        base::setLogQuiet(true);
        DKAppEnvironment::setReloginBoxHook([] {});
        return true;
    }();
    (void)done;
}

// Answers the request the screen made last with `body`.
void answer(const std::string& body) {
    if (auto request = DravikServerDAO::latestJsonDAO()) request->finishWithReplyBodyForTesting(body);
}

void driveLazyTree(const base::Value& tree, const std::string& body) {
    auto screen = TreeViewController::initWithStyle(0);
    screen->setTreeData(tree);
    screen->view();
    for (std::size_t step = 0; step < 12 && screen->treeNodes().size() > 0; ++step) {
        const std::size_t rows = screen->treeNodes().size();
        const int row = static_cast<int>((step * 7) % rows);
        screen->doAction(row);
        if (screen->pendingFetches() > 0) answer(body);
        if (screen->pendingFetches() > 0) std::abort();  // every fetch was answered
        screen->tableview()->layoutIfNeeded();
    }
}

void driveCollapsibleTree(const base::Value& tree, const std::string& body) {
    auto screen = ShrinkTreeViewController::create();
    screen->setTreeData(tree);
    screen->view();
    for (std::size_t step = 0; step < 8; ++step) {
        const auto& grid = screen->tabBarTreeNodes();
        if (grid->tabItems().empty()) break;
        screen->tabBar_tabSelected(*grid, (step * 5) % grid->tabItems().size());
        answer(body);
        const auto& crumbs = screen->tabBarHeader();
        if (step % 3 == 2 && !crumbs->tabItems().empty())
            screen->tabBar_tabSelected(*crumbs, step % crumbs->tabItems().size());
        screen->onSearchTreeNode(step % 2 ? "a" : "");
    }
}

}  // namespace

// The rows measure their labels: the font library keeps what it loads for new characters for the
// whole process, which the leak check would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUpOnce();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const base::Value tree = base::parseJson(text);
    if (base::isDiscarded(tree)) return 0;
    const std::string body = base::toJson(base::Value{{"code", "0"}, {"msg", ""}, {"res", tree}});
    driveLazyTree(tree, body);
    driveCollapsibleTree(tree, body);
    ui::AlertView::removeAll();
    return 0;
}
