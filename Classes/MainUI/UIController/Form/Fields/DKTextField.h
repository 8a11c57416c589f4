#pragma once
// DKTextField: the editable value of a form row. It knows its row (tagEx = section x 100 + row),
// the field's data key and the layout item's "style" (the edit form reads its "lookup" and
// "action" to run a formula).
//
// Every text field, not only this one, can carry the field-type letter of its row: it is kept as
// the one-letter text of a hidden, zero-sized label inside the field (tag kFieldTypeTag), so the
// editors and lookups that are handed a plain text field read it the same way.
#include <memory>
#include <string>

#include "Platform/Base/Value.h"
#include "Platform/UI/TextField.h"

namespace DKFieldType {
constexpr int kFieldTypeTag = -1254;
// The letter written with setFieldType, or 0 when none was ever written.
char fieldType(const ui::TextField& field);
// Writes the letter; the hidden label is made on the first write.
void setFieldType(ui::TextField& field, char type);
}  // namespace DKFieldType

class DKTextField : public ui::TextField {
public:
    explicit DKTextField(ui::Rect frame = {});
    static std::shared_ptr<DKTextField> create(ui::Rect frame = {}) { return std::make_shared<DKTextField>(frame); }
    std::string className() const override { return "DKTextField"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    int tagEx() const { return tagEx_; }
    void setTagEx(int tagEx) { tagEx_ = tagEx; }
    const std::string& fieldName() const { return fieldName_; }
    void setFieldName(const std::string& name) { fieldName_ = name; }
    const base::Value& formulaStyle() const { return formulaStyle_; }
    void setFormulaStyle(const base::Value& style) { formulaStyle_ = style; }
    char fieldType() const { return DKFieldType::fieldType(*this); }
    void setFieldType(char type) { DKFieldType::setFieldType(*this, type); }

private:
    int tagEx_ = 0;
    std::string fieldName_;
    base::Value formulaStyle_;
};
