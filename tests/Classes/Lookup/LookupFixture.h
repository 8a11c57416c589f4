#pragma once
// A client for the lookup tests (testing::ClientScreenTest: the repository's bundle, the settings
// pointed at a FakeServer, the application delegate with its activity label, a root navigation
// stack in the key window) and the forms that stand in below a lookup (testing/StandInForm.h):
// the edit form's (takes the field, the back-fills and the formula) and the query form's (takes
// only the field).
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
#include "testing/StandInForm.h"

namespace lookup_test {

using base::Value;

using testing::json;

using testing::StandInForm;
using FieldOnlyForm = testing::StandInQueryForm;

class LookupTest : public testing::ClientScreenTest {
protected:
    // Pushes a stand-in form (by default the edit form's) holding `data` (field name to entry)
    // and returns it.
    template <class Form = StandInForm>
    std::shared_ptr<Form> pushForm(const Value& data) {
        auto form = std::make_shared<Form>();
        form->setData(data);
        push(form);
        below_ = form;
        if constexpr (std::is_base_of_v<StandInForm, Form>) form_ = form;
        valueField_ = ui::Label::create(ui::Rect{0, 0, 120, 20});
        return form;
    }

    // Sets `lookup` up for field `name` of the form as the form-cell factory does (the calls
    // every lookup shares), with `field` as the field definition and `backFills` as its "lpbf".
    void setUp(DKLookupScreen& lookup, const std::string& name, const Value& field, const Value& backFills) {
        const Value* entry = below_->record().entry(name);
        lookup.setFieldData(entry ? *entry : Value::object());
        lookup.setValueField(valueField_);
        lookup.setField(field);
        lookup.setDatas(below_->data());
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
