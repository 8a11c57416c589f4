#pragma once
// CustomAListController: a custom list shown as cards. One command, "getCustomList", answers with
// the layout and a page of records together; the whole reply is the list layout, and its buttons
// and the records' buttons are used as they come. It always pages by the page bar, shows no label
// over an empty page, and its back action passes over a query screen directly below it. What the
// opener knows of the layout decides only the search item and the with-form bar's columns.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/Card/AListController.h"

class CustomAListController : public AListController, public DKCustomListScreen {
public:
    explicit CustomAListController(ui::TableViewStyle style = ui::TableViewStyle::Plain);
    static std::shared_ptr<CustomAListController> initWithStyle(int style);
    std::string className() const override { return "CustomAListController"; }

    void setOtherParams(const base::Value& otherParams) override { otherParams_ = otherParams; }
    const base::Value& otherParams() const { return otherParams_; }

    bool getDataFromServerSuccess(const base::Value& result) override;
    bool takeDataFromServer(base::Value&& result) override;
    void selectCancelAction() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    void requestPage(const ListRequest& request) override;
    base::Value rowButtonsOf(int row) override;
    double rowHeightFor(double h) const override;
    // The table fills the client view above the page bar; its rows start below the title bar.
    ui::EdgeInsets restingInset() const override;
    void placeTableBelowTitleBar(bool) override {}
    // Every card keeps the builder's disclosure indicator and selection.
    void styleCell(ui::TableViewCell&, int) override {}

private:
    bool showCustomReply();
    base::Value otherParams_ = base::Value::object();
};
