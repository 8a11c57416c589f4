/*
 * Shows an HTML file from the application bundle, named by fileName_, in a web view that neither
 * scales the page nor takes touches. An empty, missing or unreadable file is logged, and the page
 * stays blank.
 */
#include "Classes/MainUI/DKFileWebViewController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Platform/Base/Bundle.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"

namespace {

const DKClassRegistrar<DKFileWebViewController> registeredDKFileWebViewController(
    "DKFileWebViewController",
    []() -> std::shared_ptr<ui::ViewController> { return DKFileWebViewController::create(); });

}  // namespace

void DKFileWebViewController::viewDidLoad() {
    DKWebViewController::viewDidLoad();
    const auto& web = webViewCtrl();
    if (!web) return;
    web->setScalesPageToFit(false);
    web->setUserInteractionEnabled(false);

    std::string path = base::Bundle::main().pathForResource(fileName_, "");
    // The name is first looked up as given, such as "help.html". Only when that fails is "html"
    // tried as its extension, so "help" finds "help.html". An empty name skips this second lookup.
    if (path.empty() && !fileName_.empty()) path = base::Bundle::main().pathForResource(fileName_, "html");
    auto text = path.empty() ? std::nullopt : base::Files::readFile(path);
    if (!text) {
        base::log("DKFileWebViewController: no page named " + fileName_);
        return;
    }
    web->loadHTMLString(*text);
}
