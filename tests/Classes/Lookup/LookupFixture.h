#pragma once
// A client for the lookup tests (testing::ClientScreenTest: the repository's bundle, the settings
// pointed at a FakeServer, the application delegate with its activity label, a root navigation
// stack in the key window) and a small form that stands in for the edit form: it keeps a record's "data", takes what a lookup
// writes back (DKLookupBackFillTarget) and records the formula calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupBackFillTarget.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupScreen.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Classes/Server/DravikServerJsonDAO.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"
#include "testing/ClientScreenTest.h"
#include "testing/FakeServer.h"

namespace lookup_test {

using base::Value;

inline Value json(const char* text) { return base::parseJson(text); }

// Stands in for the edit form below a lookup.
class StandInForm : public DKViewController, public DKLookupBackFillTarget {
public:
    Value data = Value::object();
    // Field names in the order the lookup wrote them (its own field, "__" + it, then back-fills).
    std::vector<std::string> written;
    // The controls the formula was run for.
    std::vector<std::shared_ptr<ui::View>> calcs;

    void setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName, const Value& entry) override {
        data[fieldName] = entry;
        written.push_back(fieldName);
    }
    void doCalcAction(const std::shared_ptr<ui::View>& control) override { calcs.push_back(control); }
};

class LookupTest : public testing::ClientScreenTest {
protected:
    // Pushes the stand-in form holding `data` (field name to entry) and returns it.
    std::shared_ptr<StandInForm> pushForm(const Value& data) {
        form_ = std::make_shared<StandInForm>();
        form_->data = data;
        push(form_);
        valueField_ = ui::Label::create(ui::Rect{0, 0, 120, 20});
        return form_;
    }

    // Sets `lookup` up for field `name` of the form as the form-cell factory does (the calls
    // every lookup shares), with `field` as the field definition and `backFills` as its "lpbf".
    void setUp(DKLookupScreen& lookup, const std::string& name, const Value& field, const Value& backFills) {
        const Value* entry = base::member(form_->data, name);
        lookup.setFieldData(entry ? *entry : Value::object());
        lookup.setValueField(valueField_);
        lookup.setField(field);
        lookup.setDatas(form_->data);
        lookup.setFieldName(name);
        lookup.setLookupBackFills(backFills);
    }

    bool isTop(const ui::ViewControllerPtr& screen) const { return nav_->topViewController() == screen; }

    std::shared_ptr<StandInForm> form_;
    std::shared_ptr<ui::Label> valueField_;
};

}  // namespace lookup_test
