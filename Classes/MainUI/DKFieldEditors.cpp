/*
 * Keeps one table of editor openers by kind, guarded by a single mutex, and sends a field tap to
 * the opener of its kind. open copies the opener out under the lock and calls it only after the
 * lock is released, so an opener may itself call has or setOpener without deadlocking. setOpener
 * replaces or removes an entry and hands back the old one. push puts a screen on the context's own
 * stack, else on the form's.
 */
#include "Classes/MainUI/DKFieldEditors.h"

#include <map>
#include <mutex>

#include "Classes/Core/DKUrlProcess.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"

namespace {

// Filled during static initialisation by the editors' registrars, hence made on first use.
struct Registry {
    std::mutex mutex;
    std::map<DKFieldEditorKind, DKFieldEditors::Opener> openers;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

bool DKFieldEditors::open(const DKFieldEditorContext& context) {
    Opener opener;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        auto it = registry().openers.find(context.kind);
        if (it != registry().openers.end()) opener = it->second;
    }
    if (!opener) {
        DKUrlProcess::showMissingScreen(std::string("field editor ") + nameOf(context.kind) + " for " +
                                        context.fieldName);
        return false;
    }
    return opener(context);
}

bool DKFieldEditors::has(DKFieldEditorKind kind) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return registry().openers.count(kind) != 0;
}

DKFieldEditors::Opener DKFieldEditors::setOpener(DKFieldEditorKind kind, Opener opener) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto& openers = registry().openers;
    Opener previous;
    // The old entry is erased before the new one goes in, because map::emplace leaves an existing
    // key untouched. An empty opener therefore leaves the kind unregistered, and has() returns
    // false for it.
    if (auto it = openers.find(kind); it != openers.end()) {
        previous = std::move(it->second);
        openers.erase(it);
    }
    if (opener) openers.emplace(kind, std::move(opener));
    return previous;
}

const char* DKFieldEditors::nameOf(DKFieldEditorKind kind) {
    switch (kind) {
        case DKFieldEditorKind::DateTime: return "DateTimeSelectView";
        case DKFieldEditorKind::Options: return "PopUpSelectFieldViewController";
        case DKFieldEditorKind::SlideUpLookup: return "LookupSelectView";
        case DKFieldEditorKind::Text: return "TextFieldViewController";
        case DKFieldEditorKind::Location: return "LocationView";
        case DKFieldEditorKind::FileList: return "FileListViewController";
        case DKFieldEditorKind::FileViewer: return "FileViewController";
        case DKFieldEditorKind::PageImageViewer: return "VornPhotoViewController";
        case DKFieldEditorKind::ArchiveViewer: return "RarOrZipController";
        // Shares its name with FileViewer, so a log line cannot tell the two kinds apart.
        case DKFieldEditorKind::LocalFileViewer: return "FileViewController";
        case DKFieldEditorKind::LocalMoviePlayer: return "CustomMoviePlayerViewController";
    }
    // Reached only for a value outside the enumerators, such as a cast integer.
    return "?";
}

bool DKFieldEditors::push(const DKFieldEditorContext& context, const std::shared_ptr<ui::ViewController>& screen) {
    auto nav = context.nav.lock();
    // The form's navigation controller is used only when the context's own stack is unset or
    // already gone.
    if (auto form = context.form.lock(); !nav && form) nav = form->navigationController();
    if (!nav) return false;
    nav->pushViewController(screen, true);
    return true;
}
