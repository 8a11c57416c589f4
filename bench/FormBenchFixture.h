#pragma once
// The edit form the form benchmarks open things over (200 fields unless they say otherwise): its
// layout and reply built from a cycle of field types, and the form set up as the dispatcher sets
// one up, reading no lookup label from a server.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Classes/MainUI/UIController/Form/Screens/EditFormController.h"
#include "Platform/Base/Value.h"

namespace formbench {

constexpr int kFields = 200;

// Field n of a form: "f<n>" labelled "字段<n>", of `type`.
inline base::Value field(int n, const std::string& type) {
    return base::Value{{"name", "f" + std::to_string(n)}, {"type", type}, {"lbl", "字段" + std::to_string(n)}};
}

// The sections of a form of `fields` fields split evenly into `count`, titled by `title`; `itemOf`
// makes the layout item of field n.
inline base::Value sections(int count, const std::function<std::string(int section)>& title,
                            const std::function<base::Value(int n)>& itemOf, int fields = kFields) {
    base::Value all = base::Value::array();
    for (int s = 0; s < count; ++s) {
        base::Value items = base::Value::array();
        for (int n = s * fields / count; n < (s + 1) * fields / count; ++n) items.push_back(itemOf(n));
        all.push_back(base::Value{{"lbl", title(s)}, {"item", std::move(items)}});
    }
    return all;
}

// A reply's "data": entryOf(n) for every field "f<n>" of `fields`.
inline base::Value data(const std::function<base::Value(int n)>& entryOf, int fields = kFields) {
    base::Value all = base::Value::object();
    for (int n = 0; n < fields; ++n) all["f" + std::to_string(n)] = entryOf(n);
    return all;
}

// An edit form of `layout` for record "K1" of `dataObject` (layout "F1"), not yet shown; every
// lookup of its reply carries its label.
inline std::shared_ptr<EditFormController> makeEditForm(const base::Value& layout, const std::string& dataObject = "Order") {
    auto form = EditFormController::initWithStyle(0);
    form->setDataObjectName(dataObject);
    form->setLayoutName("F1");
    form->setKeyValue("K1");
    form->setInitialValues(base::Value::array());
    form->setFormLayout(layout);
    form->record().setLookupFetch([](const std::string&, const std::string&) { return base::Value(); });
    return form;
}

}  // namespace formbench
