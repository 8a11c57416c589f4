#pragma once
// QueryConditions: the query form's rules without views. The rows a list layout asks for, the
// value a row starts with under the filter in force, and the filter "查询" makes of the entered
// values: new conditions in row order, the conditions in force for fields the form does not show
// kept behind them, and every condition without a value dropped.
//
// A condition is {"fld", "type", "value"} and, for a field reached through a relation, "rfld":
// "fld" names the related field, "rfld" the item's own field, "type" is the query mode as text
// ("1" equal, "2" contains, "3" from, "4" to, "5" belongs to).
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

// One row of the query form: its mode and its layout item. The two rows of a range field hold
// copies of the item whose field name ends in "_min" (from) and "_max" (to).
struct QueryRow {
    std::string queryMode;
    base::Value item;
    // One of the two rows of a range field ("qmode" 3).
    bool range = false;

    // The item's "fld" "name": the key of the row's entry in the form data.
    std::string fieldName() const;
    // The item as the row shows and edits it: its own field only ("rfld" left out).
    base::Value shownItem() const;
    bool operator==(const QueryRow&) const = default;
};

class QueryConditions {
public:
    QueryConditions() = delete;

    static constexpr const char* kMinSuffix = "_min";
    static constexpr const char* kMaxSuffix = "_max";

    // One row per item of the layout's "item" whose "qmode" is set and not 0; "qmode" 3 gives a
    // from row ("3") and a to row ("4").
    static std::vector<QueryRow> rowsOf(const base::Value& listLayout);

    // "等于", "包含", "从", "到", "属于" for the modes 1 to 5; "" for any other.
    static std::string modeLabel(const std::string& queryMode);

    // The value `row` starts with: the "value" of the first condition of `filter` that belongs
    // to it, "" when none does. A condition belongs to the row of its field (for a relation
    // condition the item's own field, its "rfld"), with "_min" for a from condition and "_max"
    // for a to condition; a lone from or to row takes its mode's condition of its own field.
    static std::string prefill(const base::Value& filter, const QueryRow& row);

    // The conditions of the rows, in order, from the entries of `formData`'s "data"; a row
    // without an entry gives none.
    static base::Value conditionsOf(const std::vector<QueryRow>& rows, const base::Value& formData);

    // `conditions` followed by each condition of `filter` that none of them replaces (same
    // field, relation and mode), then without the conditions whose value is missing or "".
    static base::Value merge(base::Value conditions, const base::Value& filter);

    // What "查询" hands on: conditionsOf the rows merged with the filter in force.
    static base::Value search(const std::vector<QueryRow>& rows, const base::Value& formData, const base::Value& filter);
};
