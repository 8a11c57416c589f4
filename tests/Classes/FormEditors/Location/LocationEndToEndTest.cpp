// The location picker from a real edit form over HTTP: a tap on the location row opens the picker,
// the device's fix and its address come back as the field's value and label (and its "__" entry),
// the row shows the address, and the save sends the value. A read-only row opens the picker to
// look only; a damaged stored value is told and survives the save untouched.
#include <gtest/gtest.h>

#include "Classes/MainUI/UIController/Form/Editors/LocationView.h"
#include "tests/Classes/Form/Edit/FormEditFixture.h"

namespace form_edit_test {
namespace {

// The scripted device position, latitude first; it is both the location fix and the geocoder's
// key, so the fix finds the scripted address.
constexpr svc::Coordinate kWuyishan{27.7564, 118.0355};

// One section whose "loc" field has type "T", the type whose row tap opens the location picker,
// between two text fields that must stay unchanged.
Value visitLayout() {
    return json(R"({"lbl": "拜访", "stn": [{"lbl": "基本", "item": [
        {"fld": {"name": "code", "type": "A", "lbl": "单号"}},
        {"fld": {"name": "loc", "type": "T", "lbl": "位置"}},
        {"fld": {"name": "note", "type": "A", "lbl": "备注"}}]}],
        "btn": [{"id": "save", "lbl": "保存"}]})");
}

// Only the stored "loc" entry differs between tests; the "save" button's url makes "保存" send
// saveFormData.
Value visitReply(const Value& loc) {
    return Value{{"data", {{"code", {{"value", "V-1"}}}, {"loc", loc}, {"note", {{"value", "茶园"}}}}},
                 {"btn", json(R"([{"id": "save", "url": {"actionType": "save", "dto": "Order"}}])")}};
}

class LocationEndToEndTest : public FormEditTest {
protected:
    // Every reply except getFormData is set here; each test sets getFormData itself before
    // openOrder, because each starts from a different stored location.
    void SetUp() override {
        FormEditTest::SetUp();
        server_.reply("getFormConfig", FakeServer::Reply::success(visitLayout()));
        server_.reply("saveFormData", FakeServer::Reply::success(json(R"({"msg": "ok"})")));
        svc::LocationManager::setCurrentLocation(svc::Location{kWuyishan, 0, 5});
        svc::Geocoder::script(kWuyishan, json(R"({"FormattedAddressLines": ["福建省南平市", "武夷山市星村镇"]})"));
    }

    // Advancing one second lets the push finish before the top screen is checked; a wrong screen
    // fails the expectation and returns null, so callers ASSERT on it.
    std::shared_ptr<LocationView> openPicker(EditableFormController& form) {
        tapRow(form, "loc");
        robot().advance(1);
        auto picker = std::dynamic_pointer_cast<LocationView>(nav_->topViewController());
        EXPECT_TRUE(picker) << "the location picker is on top";
        return picker;
    }

    Value savedData() {
        pressButton("保存");
        waitForReplies("saveFormData");
        return lastRequest("saveFormData")["r"]["data"];
    }
};

TEST_F(LocationEndToEndTest, TheDevicesPlaceIsStoredWhileTheRowShowsItsAddress) {
    server_.reply("getFormData", FakeServer::Reply::success(visitReply(json(R"({"value": ""})"))));
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto picker = openPicker(*form);
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->isViewMode());
    robot().tap(LocationView::kDoneTitle);
    robot().advance(1);

    ASSERT_EQ(nav_->topViewController(), form) << "the picker closes onto the form";
    // The value is written longitude first, each part with seven decimals and a hemisphere letter;
    // the label joins the address lines with ", ".
    EXPECT_EQ(entryOf(*form, "loc"), json(R"({"value": "118.0355000E,27.7564000N", "lbl": "福建省南平市, 武夷山市星村镇"})"));
    // The "__" twin of the field holds the address alone as its value.
    EXPECT_EQ(entryOf(*form, "__loc"), json(R"({"value": "福建省南平市, 武夷山市星村镇"})"));
    EXPECT_EQ(shownValue(*form, "loc"), "福建省南平市, 武夷山市星村镇");
    EXPECT_EQ(shownValue(*form, "note"), "茶园") << "no other field changes";

    const Value saved = savedData();
    EXPECT_EQ(saved["loc"]["value"], "118.0355000E,27.7564000N");
    EXPECT_EQ(saved["note"]["value"], "茶园");
}

TEST_F(LocationEndToEndTest, AReadOnlyRowOpensThePickerToLookOnly) {
    // "r": true marks the stored entry read-only, which opens the picker in view mode.
    server_.reply("getFormData",
                  FakeServer::Reply::success(visitReply(json(R"({"value": "118.0355000E,27.7564000N", "r": true})"))));
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto picker = openPicker(*form);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isViewMode());
    // View mode has no confirm button, so nothing can be written from it.
    EXPECT_FALSE(picker->rightBarButtonItem()) << "no \"确定\"";
    ASSERT_TRUE(picker->annotation());
    EXPECT_EQ(picker->annotation()->title(), LocationView::kViewPinTitle);
    robot().tap(LocationView::kCancelTitle);
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), form);
    EXPECT_EQ(savedData()["loc"]["value"], "118.0355000E,27.7564000N");
}

TEST_F(LocationEndToEndTest, ADamagedStoredValueIsToldAndKept) {
    // "118.03Q" is not a number with a hemisphere letter, so this stored value cannot be read.
    server_.reply("getFormData", FakeServer::Reply::success(visitReply(json(R"({"value": "118.03Q,27.75N"})"))));
    auto form = openOrder();
    ASSERT_TRUE(form);
    auto picker = openPicker(*form);
    ASSERT_TRUE(picker);
    EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), LocationView::kUnreadableValueMessage);
    // The unreadable-value alert is answered before the picker is cancelled.
    robot().answerAlert("确定");
    robot().tap(LocationView::kCancelTitle);
    robot().advance(1);
    EXPECT_EQ(nav_->topViewController(), form);
    // The damaged entry survives exactly as received, with no label added.
    EXPECT_EQ(entryOf(*form, "loc"), json(R"({"value": "118.03Q,27.75N"})"));
    EXPECT_EQ(savedData()["loc"]["value"], "118.03Q,27.75N");
}

}  // namespace
}  // namespace form_edit_test
