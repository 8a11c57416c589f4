#pragma once
// DKTextView: a multi-line text view that knows its row, its field's data key and the layout
// item's "style", as DKTextField does.
#include <memory>
#include <string>

#include "Platform/Base/Value.h"
#include "Platform/UI/TextView.h"

class DKTextView : public ui::TextView {
public:
    explicit DKTextView(ui::Rect frame = {});
    static std::shared_ptr<DKTextView> create(ui::Rect frame = {}) { return std::make_shared<DKTextView>(frame); }
    std::string className() const override { return "DKTextView"; }

    int tagEx() const { return tagEx_; }
    void setTagEx(int tagEx) { tagEx_ = tagEx; }
    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(const std::string& name) { fieldName_ = name; }
    const base::Value& formulaStyle() const { return formulaStyle_; }
    void setFormulaStyle(const base::Value& style) { formulaStyle_ = style; }

private:
    int tagEx_ = 0;
    std::string fieldName_;
    base::Value formulaStyle_;
};
