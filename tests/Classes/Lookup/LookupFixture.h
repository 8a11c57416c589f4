#pragma once
// A client for the lookup tests (testing::ClientScreenTest: the repository's bundle, the settings
// pointed at a FakeServer, the application delegate with its activity label, a root navigation
// stack in the key window) and two small forms that stand in below a lookup: one for the edit
// form (takes the field, the back-fills and the formula) and one for the query form (takes only
// the field).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKNavigationController.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/DKFieldWriteTargets.h"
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

using testing::json;

// Stands in for the query form below a lookup: it keeps a record's "data" and takes only the
// field's own write.
class FieldOnlyForm : public DKViewController, public virtual DKFieldWriteTarget {
public:
    Value data = Value::object();
    // Field names in the order the lookup wrote them (its own field, "__" + it, gathered values,
    // then back-fills).
    std::vector<std::string> written;

    void writeField(const DKFieldWrite& write) override {
        store(write.fieldName, write.entry);
        if (!write.displayEntry.is_null()) store("__" + write.fieldName, write.displayEntry);
        for (const auto& [name, entry] : write.gathered) store(name, entry);
    }

protected:
    void store(const std::string& fieldName, const Value& entry) {
        data[fieldName] = entry;
        written.push_back(fieldName);
    }
};

// Stands in for the edit form: takes the back-fills too and records the formula calls.
class StandInForm : public FieldOnlyForm, public DKLookupBackFillTarget {
public:
    // The controls the formula was run for.
    std::vector<std::shared_ptr<ui::View>> calcs;

    void setLookupBackFillByFieldName_fieldDataLookupBack(const std::string& fieldName, const Value& entry) override {
        store(fieldName, entry);
    }
    void doCalcAction(const std::shared_ptr<ui::View>& control) override { calcs.push_back(control); }
};

class LookupTest : public testing::ClientScreenTest {
protected:
    // Pushes a stand-in form (by default the edit form's) holding `data` (field name to entry)
    // and returns it.
    template <class Form = StandInForm>
    std::shared_ptr<Form> pushForm(const Value& data) {
        auto form = std::make_shared<Form>();
        form->data = data;
        push(form);
        below_ = form;
        if constexpr (std::is_base_of_v<StandInForm, Form>) form_ = form;
        valueField_ = ui::Label::create(ui::Rect{0, 0, 120, 20});
        return form;
    }

    // Sets `lookup` up for field `name` of the form as the form-cell factory does (the calls
    // every lookup shares), with `field` as the field definition and `backFills` as its "lpbf".
    void setUp(DKLookupScreen& lookup, const std::string& name, const Value& field, const Value& backFills) {
        const Value* entry = base::member(below_->data, name);
        lookup.setFieldData(entry ? *entry : Value::object());
        lookup.setValueField(valueField_);
        lookup.setField(field);
        lookup.setDatas(below_->data);
        lookup.setFieldName(name);
        lookup.setLookupBackFills(backFills);
    }

    bool isTop(const ui::ViewControllerPtr& screen) const { return nav_->topViewController() == screen; }

    // The edit form's stand-in, when that is the form pushed.
    std::shared_ptr<StandInForm> form_;
    // The form pushed last.
    std::shared_ptr<FieldOnlyForm> below_;
    std::shared_ptr<ui::Label> valueField_;
};

}  // namespace lookup_test
