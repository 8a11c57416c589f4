#pragma once
// DKLoginView: the login box of the login screen, 280 x 270, holding a table of two or three rows
// (member, user, password) and the buttons its subclasses add. The box is the data source and
// delegate of its own table.
//
// - Rows are 40 high; with a hidden member (DKUserDefaults::isHidePartyId) only the user and
//   password rows show, and the member field, kept outside any view, holds the stored member id
//   so that the login still sends it.
// - Each row's cell is made once, the first time the table asks for it, and its field is then
//   filled from the settings: member, user, and the saved password only while "remember
//   password" is on.
// - The buttons send their actions to the box's delegate (the login screen, held weakly).
//
// The two boxes in use are DKAppLoginView and DKDemoLoginView; both are made by their static
// initWithPoint_withDelegate, which builds the box once it is shared.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

class DKUserDefaults;

// The screen behind a login box: the box's buttons run these.
class DKLoginViewDelegate {
public:
    virtual ~DKLoginViewDelegate() = default;
    virtual void doLogin() = 0;
    virtual void showPreferences() = 0;
    virtual void showAccount() = 0;
    virtual void showDemo() = 0;
    virtual void showHelp() = 0;
};

class DKLoginView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kWidth = 280;
    static constexpr double kHeight = 270;
    static constexpr double kRowHeight = 40;
    // The label of a row inside its cell.
    static constexpr int kRowLabelTag = -1;

    using DelegateRef = std::weak_ptr<DKLoginViewDelegate>;
    using Selector = void (DKLoginViewDelegate::*)();

    explicit DKLoginView(ui::Point point);
    ~DKLoginView() override;
    std::string className() const override { return "DKLoginView"; }

    // ---- look ----
    virtual double getCellAlpha() const { return 1.0; }
    ui::Color tableCellBgColor() const { return ui::Color::white(1, getCellAlpha()); }
    ui::Color tableSeparatorColor() const { return ui::Color::white(0.5); }
    ui::Color tableCellTitleColor() const { return ui::Color::black(); }
    ui::Color tableCellContentColor() const { return ui::Color::rgba(0.282, 0.341, 0.455, 1.0); }
    static std::string getPartyLabel() { return "会员:"; }
    static std::string getUserNameLabel() { return "用户:"; }
    static std::string getPasswordLabel() { return "密码:"; }
    static std::string getPartyHolder() { return "请输入您的会员名"; }
    static std::string getUserNameHolder() { return "请输入您的用户名"; }
    static std::string getPasswordHolder() { return "请输入您的密码"; }

    // ---- parts ----
    // A custom button at `frame` with flexible margins, `image` as its normal background, sending
    // `action` to `target` on touch-up-inside (not added to any view).
    static std::shared_ptr<ui::Button> addButton_withImage_withDelegate_withSelector(ui::Rect frame,
                                                                                   ui::ImagePtr image,
                                                                                   DelegateRef target,
                                                                                   Selector action);
    // The same with the box's delegate as target, added to the box.
    std::shared_ptr<ui::Button> addButton_withImage_withSelector(ui::Rect frame, ui::ImagePtr image,
                                                                 Selector action);
    std::shared_ptr<ui::Label> addLabel_withTitle(ui::Rect frame, const std::string& text) const;
    std::shared_ptr<ui::TextField> addTextField_withPlaceholder(ui::Rect frame, const std::string& placeholder);

    // ---- the table ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;

    // Backgrounds of the login and settings buttons from the skin, separator colour, table reload.
    virtual void refreshImages();
    // Member, user and password fields take elements 0, 1 and 2 ("" for a missing one).
    void refreshTextField(const std::vector<std::string>& values);
    // Ends editing of the field (the keyboard goes away).
    void textFieldDone(ui::TextField& field);
    // The remember-password (-198) and auto-login (-199) toggles; only DKAppLoginView shows them.
    virtual void switchValueChange(ui::Control& toggle);

    // ---- accessors ----
    std::shared_ptr<DKLoginViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(DelegateRef delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<ui::TableView> table) { tableView_ = std::move(table); }
    const std::shared_ptr<ui::TextField>& partyIdField() const { return partyIdField_; }
    void setPartyIdField(std::shared_ptr<ui::TextField> field) { partyIdField_ = std::move(field); }
    const std::shared_ptr<ui::TextField>& userIdField() const { return userIdField_; }
    void setUserIdField(std::shared_ptr<ui::TextField> field) { userIdField_ = std::move(field); }
    const std::shared_ptr<ui::TextField>& pWordField() const { return pWordField_; }
    void setPWordField(std::shared_ptr<ui::TextField> field) { pWordField_ = std::move(field); }
    const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }
    const std::shared_ptr<ui::Button>& settingButton() const { return settingButton_; }

protected:
    // The base part of the set-up: frame, table, hidden member field. Runs once the box is shared.
    void initWithPoint(ui::Point point);
    static DKUserDefaults& defaults();

    std::shared_ptr<ui::Button> loginButton_;
    std::shared_ptr<ui::Button> settingButton_;

private:
    enum class Row { Party, User, Password };
    Row rowKind(int row) const;
    std::shared_ptr<ui::TableViewCell> makeRow(Row kind);
    void fillStoredValues();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::TextField> partyIdField_;
    std::shared_ptr<ui::TextField> userIdField_;
    std::shared_ptr<ui::TextField> pWordField_;
    std::shared_ptr<ui::TableViewCell> cells_[3];
    DelegateRef delegate_;
};
