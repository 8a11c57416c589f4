#pragma once
// DKSwitch: the switch of a yes/no field ("B"), with the field's data key.
#include <memory>
#include <string>

#include "Platform/UI/Switch.h"

class DKSwitch : public ui::Switch {
public:
    explicit DKSwitch(ui::Rect frame = {});
    static std::shared_ptr<DKSwitch> create(ui::Rect frame = {}) { return std::make_shared<DKSwitch>(frame); }
    std::string className() const override { return "DKSwitch"; }

    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(const std::string& name) { fieldName_ = name; }

private:
    std::string fieldName_;
};
