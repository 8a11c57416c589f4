#pragma once
// DKDemoLoginView: the login box of the demonstration build. Under the rows: a wide login button,
// then four buttons to the saved accounts, the settings, the demo list and the about screen.
//
// It is registered under "DKDemoLoginView" with the factory
// `(ui::Point, std::weak_ptr<DKLoginViewDelegate>) -> std::shared_ptr<DKLoginView>`; the login
// screen makes it by that name when the constants ask for the demonstration build.
#include <memory>

#include "Classes/MainUI/UIController/Login/DKLoginView.h"

class DKDemoLoginView : public DKLoginView {
public:
    explicit DKDemoLoginView(ui::Point point) : DKLoginView(point) {}
    static std::shared_ptr<DKDemoLoginView> initWithPoint_withDelegate(ui::Point point, DelegateRef delegate);
    std::string className() const override { return "DKDemoLoginView"; }

    void refreshImages() override;

    const std::shared_ptr<ui::Button>& accountButton() const { return accountButton_; }
    const std::shared_ptr<ui::Button>& demoButton() const { return demoButton_; }
    const std::shared_ptr<ui::Button>& aboutButton() const { return aboutButton_; }

private:
    void build();

    std::shared_ptr<ui::Button> accountButton_;
    std::shared_ptr<ui::Button> demoButton_;
    std::shared_ptr<ui::Button> aboutButton_;
};
