#pragma once
// VornRefreshTableHeaderView: the 65-point band that lists paging by dragging show below their
// last row (next page) and, with the drag setting "dragListLastAndMore", above their first row
// (previous page). It tells which page is shown and what letting go will do; its owner places it,
// moves it through its states while the user drags and asks for the page.
#include <memory>
#include <string>

#include "Classes/MainUI/UIController/List/DKPageSwitcher.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

class VornRefreshTableHeaderView : public ui::View, public DKPageSwitcher {
public:
    enum State : int {
        kRelease = 0,  // pulled far enough: letting go loads
        kPull = 1,     // at rest
        kLoading = 2,
        kEnd = 3,      // no page in this direction
    };
    static constexpr double kHeight = 65;
    // How far past an end the user pulls before letting go loads, and the inset kept while loading.
    static constexpr double kTrigger = 65;
    static constexpr double kLoadingInset = 60;
    static constexpr double kFlipDuration = 0.18;
    static constexpr const char* kNextArrow = "blueArrow_down.png";
    static constexpr const char* kPreviousArrow = "blueArrow_up.png";

    // `flag`: true for the next-page band at the end, false for the previous-page band on top.
    VornRefreshTableHeaderView(ui::Rect frame, int page, bool flag);
    std::string className() const override { return "VornRefreshTableHeaderView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    // The band at rest, its page line "当前为第%d页".
    static std::shared_ptr<VornRefreshTableHeaderView> initWithFrame_withPage_withFlag(ui::Rect frame, int page,
                                                                                       bool flag);
    // The band knowing the page count: at the end of its direction (a next band on the last page,
    // a previous band on page 1) it says so and stays in kEnd.
    static std::shared_ptr<VornRefreshTableHeaderView> initWithFrame_withPage_withTotlePage_withFlag(ui::Rect frame,
                                                                                                    int page,
                                                                                                    int totalPage,
                                                                                                    bool flag);

    int state() const override { return state_; }
    void setState(int state) override;
    bool flag() const { return flag_; }
    // The page line becomes "当前为第%d页".
    void refreshPage(int page) override;

    const std::shared_ptr<ui::Label>& lastUpdatedLabel() const { return lastUpdatedLabel_; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ui::ImageView>& arrowImage() const { return arrowImage_; }
    const std::shared_ptr<ui::ActivityIndicator>& activityView() const { return activityView_; }

private:
    std::shared_ptr<ui::Label> lastUpdatedLabel_;
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<ui::ImageView> arrowImage_;
    std::shared_ptr<ui::ActivityIndicator> activityView_;
    int state_ = kPull;
    bool flag_;
};
