/*
 * Implements the shared opening step for viewer screens: it finds a navigation stack, pushes the
 * viewer, and hands it its title and file attribute before it starts fetching page 1.
 */
#include "Classes/MainUI/UIController/Attachment/DKFileViewer.h"

#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/UI/NavigationController.h"

namespace {
const char* const kDownloadingTitle = "文件下载中...";
}  // namespace

bool DKFileViewer::open(const DKFieldEditorContext& context, const std::shared_ptr<ui::ViewController>& viewer) {
    auto* fileViewer = dynamic_cast<DKFileViewer*>(viewer.get());
    auto nav = context.nav.lock();
    // The context's own stack is used first; the form's stack is used only when the context has
    // none.
    if (auto form = context.form.lock(); !nav && form) nav = form->navigationController();
    if (!fileViewer || !nav) return false;
    nav->pushViewController(viewer, true);
    // The title and attribute are set after the push and before getDataFromServer, so the request
    // reads the attribute just given; an attribute that is not a dictionary is replaced by an
    // empty one.
    fileViewer->setViewerTitle(context.title.empty() ? std::string(kDownloadingTitle) : context.title);
    fileViewer->setFileAttribute(context.fileAttribute.is_object() ? context.fileAttribute : base::Value::object());
    fileViewer->getDataFromServer();
    return true;
}
