#pragma once
// The slide-up lookup against a FakeServer: a stand-in form that records what an editor writes
// into it (its own field, back-fills, formulas) in order, a value label standing for the row's
// control, three customers as the looked-up list, and the panel opened as the field-tap dispatch
// opens it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
#include "Classes/MainUI/UIController/Form/Editors/LookupSelectView.h"
#include "Classes/MainUI/DKFieldEditors.h"
#include "Platform/UI/Label.h"
#include "testing/ClientScreenTest.h"
#include "testing/StandInForm.h"
#include "testing/Json.h"

namespace form_slideup_test {

using base::Value;
using testing::FakeServer;
using testing::json;

using testing::FormWrite;
using testing::StandInForm;
using testing::StandInQueryForm;

inline Value customerListLayout() { return json(R"({"lbl": "选择客户", "layout": "customerLookup", "item": []})"); }

// Three customers; the third has no telephone.
inline Value customers() {
    return json(R"({"tp": 1, "rl": [
        {"key": "C1", "desc": "客户1", "data": {"city": {"value": "南平"}, "tel": {"value": "0599-1"}}},
        {"key": "C2", "desc": "客户2", "data": {"city": {"value": "建瓯"}, "tel": {"value": "0599-2"}}},
        {"key": "C3", "desc": "客户3", "data": {"city": {"value": "武夷山"}}}]})");
}

inline Value backFillPairs() { return json(R"([{"bf": "city", "fld": "city"}, {"bf": "tel", "fld": "phone"}])"); }

class SlideUpTest : public testing::ClientScreenTest {
protected:
    void SetUp() override {
        testing::ClientScreenTest::SetUp();
        LookupSelectView::resetProcessState();
        server_.reply("getListData", FakeServer::Reply::success(customers()));
    }
    void TearDown() override {
        LookupSelectView::resetProcessState();
        testing::ClientScreenTest::TearDown();
    }

    template <class Form = StandInForm>
    std::shared_ptr<Form> pushForm() {
        auto form = std::make_shared<Form>();
        push(form);
        control_ = ui::Label::create(ui::Rect{100, 5, 200, 30});
        form->clientView()->addSubview(control_);
        return form;
    }

    // The field "customer" with `entry`, opened as the tap dispatch opens it; no wait.
    void open(const std::shared_ptr<ui::ViewController>& form, const Value& entry,
              const Value& filter = json(R"([{"fld": "area", "type": "1", "value": "闽北"}])")) {
        control_->setText(base::textAt(entry, "lbl"));
        DKFieldEditorContext c;
        c.kind = DKFieldEditorKind::SlideUpLookup;
        c.form = form;
        c.nav = form->navigationController();
        c.valueField = control_;
        c.field = json(R"({"name": "customer", "type": "3", "lbl": "客户", "robj": "Customer"})");
        c.fieldName = "customer";
        c.fieldData = entry;
        c.datas = Value{{"customer", entry}};
        c.dataObjectName = "Customer";
        c.listLayout = customerListLayout();
        c.queryFilter = filter;
        c.lookupBackFills = backFillPairs();
        ASSERT_TRUE(DKFieldEditors::open(c));
    }

    // Opens and waits until the panel has slid up.
    std::shared_ptr<LookupSelectView> openAndWait(const std::shared_ptr<ui::ViewController>& form, const Value& entry) {
        const std::size_t asked = server_.requestsFor("getListData").size();
        open(form, entry);
        waitForReplies("getListData", asked + 1);
        robot().advance(1);
        return LookupSelectView::current();
    }

    std::shared_ptr<ui::Label> control_;
};

}  // namespace form_slideup_test
