#pragma once
// DKFileWebViewController: the web screen showing an HTML file of the application bundle. The page
// is read as UTF-8 and shown with no base address, neither scaled to fit nor taking touches.
// Registered as "DKFileWebViewController" (factory `[]() -> std::shared_ptr<ui::ViewController>`).
#include <memory>
#include <string>

#include "Classes/MainUI/DKWebViewController.h"

class DKFileWebViewController : public DKWebViewController {
public:
    static std::shared_ptr<DKFileWebViewController> create() { return std::make_shared<DKFileWebViewController>(); }
    std::string className() const override { return "DKFileWebViewController"; }

    // The name of the HTML file among the bundle's resources ("help.html", or "help" for
    // "help.html"); a name that would leave the resources folder shows nothing.
    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& name) { fileName_ = name; }

    void viewDidLoad() override;

private:
    std::string fileName_;
};
