/*
 * Turns a list layout into query-form rows, finds each row's starting value in the filter in
 * force, and builds the filter a search hands on. rowsOf splits a range item into a from row and a
 * to row whose field names carry the min and max suffixes. prefill and conditionsOf undo that
 * suffix, so every condition names the plain field; relation items put the related field in "fld"
 * and their own field in "rfld". search runs conditionsOf over the entered form data, then merge
 * keeps the old conditions no new one replaces and drops each condition with an empty value.
 */
#include "Classes/MainUI/UIController/Form/Query/QueryConditions.h"

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/FieldType.h"

namespace {

using base::Value;

// A range row's copy of `item`, its field name carrying `suffix`.
Value rangeCopy(const Value& item, const char* suffix) {
    // Works on a copy so the layout item keeps its plain name; a missing or non-object "fld"
    // becomes an empty object, so the copy's name is just the suffix, e.g. "_min".
    Value copy = DKUIToolkit::getObjectCopy(item);
    Value& fld = copy["fld"];
    if (!fld.is_object()) fld = Value::object();
    fld["name"] = base::textAt(fld, "name") + suffix;
    return copy;
}

bool hasRelation(const Value& item) {
    const Value* rfld = base::member(item, "rfld");
    // A present but null "rfld" counts as no relation, so that item's condition keeps its own
    // field in "fld".
    return rfld && !rfld->is_null();
}

// The row's field name without the suffix of a range row.
std::string plainName(const QueryRow& row) {
    std::string name = row.fieldName();
    if (!row.range) return name;
    // Only a range row is stripped, and only of the suffix its own mode added: "price_min" on a
    // from row gives "price", while a name without that suffix comes back unchanged.
    const std::string suffix = row.queryMode == "3" ? QueryConditions::kMinSuffix : QueryConditions::kMaxSuffix;
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

// The item's own field a condition is about: "rfld" for a relation condition, else "fld".
std::string ownFieldOf(const Value& condition) {
    const std::string relation = base::textAt(condition, "rfld");
    // An empty "rfld" falls back to "fld", matching conditionsOf, which writes the own field into
    // "rfld" only for relation rows.
    return relation.empty() ? base::textAt(condition, "fld") : relation;
}

}  // namespace

std::string QueryRow::fieldName() const {
    const Value* fld = base::dictAt(item, "fld");
    return fld ? base::textAt(*fld, "name") : std::string();
}

Value QueryRow::shownItem() const {
    // A non-object item still yields an empty object, so callers can erase and read keys without a
    // type check.
    Value shown = item.is_object() ? item : Value::object();
    shown.erase("rfld");
    return shown;
}

std::vector<QueryRow> QueryConditions::rowsOf(const Value& listLayout) {
    std::vector<QueryRow> rows;
    const Value* items = base::arrayAt(listLayout, "item");
    if (!items) return rows;
    for (const Value& item : *items) {
        if (!item.is_object()) continue;
        const Value* qmode = base::member(item, "qmode");
        if (!qmode || qmode->is_null()) continue;
        const std::string mode = base::description(*qmode);
        // A "qmode" whose text is empty or whose integer value is 0 gives no row; the row keeps
        // the mode as that text, not as a number.
        if (mode.empty() || base::intValue(*qmode) == 0) continue;
        // Mode 3 makes two rows from suffixed copies, so a range field has two separate entries in
        // the form data; any other mode keeps the item as it is.
        if (base::intValue(*qmode) == 3) {
            rows.push_back({"3", rangeCopy(item, kMinSuffix), true});
            rows.push_back({"4", rangeCopy(item, kMaxSuffix), true});
        } else {
            rows.push_back({mode, item, false});
        }
    }
    return rows;
}

std::string QueryConditions::modeLabel(const std::string& queryMode) {
    if (queryMode == "1") return "等于";
    if (queryMode == "2") return "包含";
    if (queryMode == "3") return "从";
    if (queryMode == "4") return "到";
    if (queryMode == "5") return "属于";
    return "";
}

std::string QueryConditions::prefill(const Value& filter, const QueryRow& row) {
    if (!filter.is_array()) return "";
    const std::string rowName = row.fieldName();
    for (const Value& condition : filter) {
        if (!condition.is_object()) continue;
        const std::string type = base::textAt(condition, "type");
        const std::string field = ownFieldOf(condition);
        // Rebuilds a row's field name from a condition: type "3" on "price" looks for the row
        // "price_min", type "4" for "price_max", any other type for "price".
        const std::string key = field + (type == "3" ? kMinSuffix : type == "4" ? kMaxSuffix : "");
        // A lone from or to row (not a range) holds its mode's condition under its plain name.
        const bool loneBound = !row.range && (row.queryMode == "3" || row.queryMode == "4") && type == row.queryMode;
        // The first match wins, so of two conditions for one row the earlier one is used.
        if (key == rowName || (loneBound && field == rowName)) return base::textAt(condition, "value");
    }
    return "";
}

Value QueryConditions::conditionsOf(const std::vector<QueryRow>& rows, const Value& formData) {
    Value conditions = Value::array();
    const Value* data = base::dictAt(formData, "data");
    for (const QueryRow& row : rows) {
        const Value* entry = data ? base::member(*data, row.fieldName()) : nullptr;
        // The kind is read from the shown item, so a relation row is typed by its own field.
        const bool isSwitch = fieldtype::ofItem(row.shownItem()).kind == fieldtype::Kind::Switch;
        // A switch is always on or off, whether or not its row was ever shown.
        if (!isSwitch && (!entry || entry->is_null())) continue;
        std::string value = entry ? base::textAt(*entry, "value") : std::string();
        // Any non-empty value other than "0" becomes "1"; a switch row with no entry gives "0".
        if (isSwitch) value = !value.empty() && value != "0" ? "1" : "0";
        // The range suffix is removed here, so the from and to rows of "price" both give "fld"
        // "price" and differ only by type "3" and "4".
        Value condition{{"fld", plainName(row)}, {"type", row.queryMode}, {"value", value}};
        if (hasRelation(row.item)) {
            const Value* rfld = base::dictAt(row.item, "rfld");
            condition["fld"] = rfld ? base::textAt(*rfld, "name") : std::string();
            condition["rfld"] = plainName(row);
        }
        conditions.push_back(std::move(condition));
    }
    return conditions;
}

Value QueryConditions::merge(Value conditions, const Value& filter) {
    if (!conditions.is_array()) conditions = Value::array();
    const auto sameField = [](const Value& a, const Value& b) {
        return base::textAt(a, "fld") == base::textAt(b, "fld") && base::textAt(a, "type") == base::textAt(b, "type") &&
               base::textAt(a, "rfld") == base::textAt(b, "rfld");
    };
    // Only the new conditions can replace an old one, so duplicate conditions within `filter` are
    // all appended.
    const std::size_t fresh = conditions.size();
    if (filter.is_array()) {
        for (const Value& old : filter) {
            if (!old.is_object()) continue;
            bool replaced = false;
            for (std::size_t i = 0; i < fresh && !replaced; ++i) replaced = sameField(conditions[i], old);
            if (!replaced) conditions.push_back(old);
        }
    }
    Value kept = Value::array();
    for (Value& condition : conditions)
        if (!base::textAt(condition, "value").empty()) kept.push_back(std::move(condition));
    return kept;
}

Value QueryConditions::search(const std::vector<QueryRow>& rows, const Value& formData, const Value& filter) {
    return merge(conditionsOf(rows, formData), filter);
}
