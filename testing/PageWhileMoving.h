#pragma once
// A page of a list that comes while the list is moving: the reply held on the fake server until
// the list springs back, glides or follows a finger, then let through. The page replaces the rows
// from its first one all the same, and a finger still down moves it on from there.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "Platform/UI/ScrollView.h"
#include "Shell/Automation/Robot.h"

namespace testing {

// What the list is doing when the page comes.
enum class Moving { SpringBack, Glide, Drag };

inline std::string movingName(const ::testing::TestParamInfo<Moving>& info) {
    switch (info.param) {
        case Moving::SpringBack: return "SpringBack";
        case Moving::Glide: return "Glide";
        case Moving::Drag: return "Drag";
    }
    return "";
}

// Holds the replies of a fake server's handler that waits on `held()` until the test lets them
// through (or the gate goes, at the test's end).
class ReplyGate {
public:
    ReplyGate() = default;
    ReplyGate(const ReplyGate&) = delete;
    ReplyGate& operator=(const ReplyGate&) = delete;
    ~ReplyGate() { letThrough(); }
    std::shared_future<void> held() const { return opened_; }
    void letThrough() {
        if (!open_) opening_.set_value();
        open_ = true;
    }

private:
    std::promise<void> opening_;
    std::shared_future<void> opened_ = opening_.get_future().share();
    bool open_ = false;
};

// After a pull past the end of `list` has asked for the next page (its reply held by `gate`):
// the list set moving as `moving` says, then the reply let through.
inline void letPageThroughWhile(Moving moving, ui::ScrollView& list, automation::Robot& robot, ReplyGate& gate) {
    if (moving == Moving::Glide) {
        robot.advance(1);
        list.beginDrag(ui::Point{160, 200});
        list.dragTo(ui::Point{160, 300});
        list.endDrag(ui::Point{0, -500});  // a flick back up the page
        ASSERT_TRUE(list.isDecelerating());
    } else if (moving == Moving::Drag) {
        robot.advance(1);
        list.beginDrag(ui::Point{160, 200});
        list.dragTo(ui::Point{160, 300});
    }
    gate.letThrough();
}

// Once the page has come: it shows from its top (`top`, the offset of its first row), and stays
// there, or follows the finger still down from there.
inline void expectPageAtItsTop(Moving moving, ui::ScrollView& list, automation::Robot& robot, double top) {
    EXPECT_EQ(list.contentOffset().y, top);
    if (moving == Moving::Drag) {
        list.dragTo(ui::Point{160, 280});
        EXPECT_EQ(list.contentOffset().y, top + 20);
        list.endDrag();
    }
    robot.advance(2);
    EXPECT_EQ(list.contentOffset().y, moving == Moving::Drag ? top + 20 : top);
    EXPECT_FALSE(list.isDecelerating());
}

}  // namespace testing
