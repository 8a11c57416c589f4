#pragma once
// ModifyPasswordController: the change-password screen ("修改密码") of the application menu. The
// old password and the new one twice; "修改" sends "modifyPassword" when both new entries agree
// ("两次输入密码不一致" otherwise), "重置" empties the three fields. After a change the server
// accepted, "密码修改成功！" is shown and its button goes back. When the password being replaced
// is the one saved for the current account, the saved password becomes the new one, so that the
// next (auto) login uses it.
//
// Registered as "ModifyPasswordController" with the factory
// `[]() -> std::shared_ptr<ui::ViewController>`.
#include <memory>
#include <string>

#include "Classes/MainUI/DKTableViewController.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TextField.h"

class ModifyPasswordController : public DKTableViewController, public ui::AlertViewDelegate {
public:
    static constexpr const char* kTitle = "修改密码";
    static constexpr const char* kFieldCell = "cellIdentifier_Style1";
    static constexpr const char* kButtonCell = "cellIdentifier_Style2";
    static constexpr const char* kMismatch = "两次输入密码不一致";
    static constexpr const char* kChanged = "密码修改成功！";

    ModifyPasswordController();
    static std::shared_ptr<ModifyPasswordController> create() { return std::make_shared<ModifyPasswordController>(); }
    std::string className() const override { return "ModifyPasswordController"; }

    void viewDidLoad() override;

    const std::shared_ptr<ui::TextField>& oldPWord() const { return oldPWord_; }
    const std::shared_ptr<ui::TextField>& newPWord() const { return newPWord_; }
    const std::shared_ptr<ui::TextField>& newConfirmPWord() const { return newConfirmPWord_; }

    void sendApply();
    void resetInput();
    void textFieldDone(ui::TextField& field);

    bool getDataFromServerSuccess(const base::Value& result) override;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<ui::TextField> makeField(int row, const std::string& placeholder);
    std::shared_ptr<ui::TextField> fieldForRow(int row) const;

    std::shared_ptr<ui::TextField> oldPWord_;
    std::shared_ptr<ui::TextField> newPWord_;
    std::shared_ptr<ui::TextField> newConfirmPWord_;
    // The passwords of the request under way, for the saved password.
    std::string sentOld_;
    std::string sentNew_;
};
