#pragma once
// DKPopupViewController: a list that rises over a dimmed picture of the screen it was opened from.
// It is pushed without animation; its own view holds the picture (taken when the pop-up is made),
// a black veil at 0.8 over it, and a grouped table that slides up from below the screen. Closing
// slides the table down again and takes the pop-up off the stack. The pop-up has no title bar and
// never turns with the device: while it is up the window keeps its orientation (the list and the
// picture are laid out for it), and once it has gone the window turns to the device's.
//
// On its own it shows three placeholder rows and closes on any tap; the option editor
// (PopUpSelectFieldViewController) is the pop-up the client shows.
#include <memory>
#include <optional>
#include <string>

#include "Classes/MainUI/DKViewController.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/TableView.h"

namespace ui {
class NavigationController;
}

class DKPopupViewController : public DKViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 38;
    static constexpr double kSectionHeaderHeight = 44;
    static constexpr double kSectionFooterHeight = 44;
    static constexpr double kInitialTableHeight = 300;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kVeilAlpha = 0.8;
    static constexpr const char* kPlaceholderCellIdentifier = "Cell";

    DKPopupViewController();
    static std::shared_ptr<DKPopupViewController> create();
    std::string className() const override { return "DKPopupViewController"; }

    // The picture behind the veil (none when the screen could not be drawn), the veil and the list.
    const std::shared_ptr<ui::ImageView>& backView() const { return backView_; }
    const std::shared_ptr<ui::View>& foreView() const { return foreView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // The view below the list (hint and buttons), when there is one.
    virtual std::shared_ptr<ui::View> footView() const { return nullptr; }

    // Pushes the pop-up on `nav` without animation and slides the list in.
    virtual void show(const std::shared_ptr<ui::NavigationController>& nav);
    // Slides the list out; then popoutView.
    virtual void close();
    // A tap on the veil, off the list: the pop-up closes as "取消" does, so that a list without
    // buttons (single select) can be left without choosing.
    void veilTapped();
    // Gives the navigation bar back its visibility and takes the pop-up off the stack.
    void popoutView();
    bool isClosing() const { return closing_; }
    // The navigation bar as it was before the pop-up showed.
    void restoreNavigationBar();

    // Where the list lies once shown.
    virtual ui::Rect tableViewLocation();
    // The view's size for the current orientation.
    double width() const;
    double height() const;
    // The device is held upright.
    bool isPortrait() const;

    // ---- screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) const override;
    bool shouldAutorotate() const override { return false; }
    // The pop-up covers the whole screen: no logo header above it.
    int identiferId() const override { return 0; }

    // ---- table ----
    int tableView_numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(ui::TableView& tableView,
                                                            const ui::IndexPath& indexPath) override;
    std::optional<double> tableView_heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableView_heightForFooterInSection(ui::TableView& tableView, int section) override;
    void tableView_didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // A row shows as a part of its group: white, with only the group's outer corners rounded (the
    // first row's top ones, the last row's bottom ones).
    void tableView_willDisplayCell_forRowAtIndexPath(ui::TableView& tableView, ui::TableViewCell& cell,
                                                     const ui::IndexPath& indexPath) override;

protected:
    // Once the pop-up has left the stack: the window turns to the device's orientation, which it
    // held back while the pop-up was up.
    static void followTheDevice();

private:
    std::shared_ptr<ui::ImageView> backView_;
    std::shared_ptr<ui::View> foreView_;
    std::shared_ptr<ui::TableView> tableView_;
    // The navigation bar's visibility before the pop-up hid it.
    std::optional<bool> barWasHidden_;
    bool closing_ = false;
};
