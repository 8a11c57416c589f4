#pragma once
// The demo server's records: the customers and orders, read from records/<dto>.json of the data
// folder at start and kept in memory for the run. Lists, lookups, forms and report pages read
// them, a save
// creates (empty key) or updates one, a delete removes it, so the next list page shows the
// change; nothing is written back to the files.
//
// A records file holds, beside "records" ({"key", "desc", "data", "sub"?}):
//   "key"       {"prefix", "width"}: new keys are the prefix and the next number (C013, ...);
//   "desc"      the field whose value is the record's description;
//   "number"    {"field", "prefix", "width"}: a field the server numbers on create (optional);
//   "fields"    {name: {"lbl", "required", "number", "lookup", "label", "files"}}: what a save
//               keeps and checks ("value"; "lbl" too for a lookup or "label" field, such as a
//               location's address); other members of the saved data are not stored;
//   "lists"     {layout: {"pageSize", "filter", "btn", "rowBtn", "styles", "group"}}: the list
//               pages served (page -1: every row at once), showing the records that meet the
//               list's own conditions ("filter", such as open items only) and the request's
//               ("ft": a query, or a lookup's filter), their enabled list buttons and row buttons
//               ("unless": {field: value or [values]} leaves a row button off for records
//               with such a value), the "style" each field of a row gets unless it has its own, and the
//               row count ("getListSize") that a menu badge shows; a list with "group"
//               {"field", "count"} lists the values of that field instead, each once with the
//               number of records holding it (most first), keyed by the value;
//   "forms"     {layout: {"btn", "flags", "subLists"}}: the enabled form buttons, the per-field
//               flags ("v", "r", "m") and whether the sub-lists' rows ("sdata") come along;
//   "subLists"  {dto: {"btn", "rowBtn"}}: the related records kept under each record's "sub";
//   "formulas"  {sid: {"factors", "results": [{"fld", "rate"}]}}: "calc" multiplies the factors
//               and gives each result field the product times its rate, with two decimals;
//   "services"  {sid: {"set", "msg", "sum"}}: "doServiceByRecord" gives the records named in
//               "r" the field values of "set" and answers "msg", in which "{count}" stands for
//               the number of records and "{sum}" for the total of the field "sum";
//   "new"       the field entries of a new record ("{today}" in a value: today's date);
//   "reports"   {id: {"title", "scope", "note", "columns"}}: the report page <id>, a row for each
//               record and a column for each of "columns" [{"name", "lbl", "fld", "from", "dto",
//               "number", "sum"}]: the field "fld" (else "name") of the record, or of the record
//               of table "dto" whose key the record's lookup field "from" holds. The page's
//               parameters named after a column ("name", "name_like", "name_min", "name_max":
//               equal, contains, from, to) choose the rows; "number" columns compare as numbers
//               and show two decimals, "sum" ones are totalled. The page states the conditions it
//               applied, or "scope" when there are none, and "note" ("{count}": the rows).
// A text "{key}" anywhere in a button's url becomes the record's key, "{name}" the value of its
// field "name" (a visit's customer, a city's name).
//
// The store is shared by the servers' threads; every operation takes its lock.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

namespace demo {

// What the store answers a command: the envelope's code, message and result.
struct StoreReply {
    std::string code = "0";
    std::string msg;
    base::Value res;
};

// A report page's content (the records file's "reports"): the rows that met the page's
// conditions, and the conditions as the page states them ("客户 包含 “茶”").
struct StoreReport {
    struct Column {
        std::string label;
        bool number = false;
        std::string sum;  // the column's total with two decimals; empty for a column not totalled
    };
    std::string title;
    std::string scope;
    std::string note;
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> conditions;
};

// `text` with every "{today}" replaced by today's local date ("2026-12-08").
std::string withToday(std::string text);

class RecordStore {
public:
    // Reads every records/*.json of `dataDir`; throws std::runtime_error for a broken file. A
    // folder without records/ gives an empty store.
    explicit RecordStore(const std::string& dataDir);

    // Whether the store answers `opt` with these request members; other requests are answered
    // from the reply files.
    bool serves(const std::string& opt, const base::Value& req) const;
    StoreReply answer(const std::string& opt, const base::Value& req);
    // The report `id` for the page's parameters (name -> value); none when no table has it.
    std::optional<StoreReport> report(const std::string& id, const std::map<std::string, std::string>& parameters) const;

    // ---- what a test looks at ----
    std::size_t count(const std::string& dataObject) const;
    std::optional<base::Value> record(const std::string& dataObject, const std::string& key) const;

private:
    struct Table {
        base::Value config;
        std::vector<base::Value> records;
        int lastKey = 0;
        int lastNumber = 0;
    };

    StoreReply listData(const base::Value& req) const;
    StoreReply formData(const base::Value& req) const;
    StoreReply save(const base::Value& req);
    StoreReply remove(const base::Value& req);
    StoreReply calc(const base::Value& req) const;
    StoreReply service(const base::Value& req);
    StoreReply listSize(const base::Value& req) const;
    StoreReply uploadLocation();
    // The rows a list shows, before paging: the records meeting the request's conditions (for a
    // "query" list), or the groups of a "group" list; each with the list's styles.
    std::vector<base::Value> listRows(const Table& table, const base::Value& list, const base::Value& req) const;
    // The value a report column shows for `record`.
    std::string columnValue(const base::Value& record, const base::Value& column) const;

    const Table* table(const std::string& dataObject) const;
    Table* table(const std::string& dataObject);
    // The table whose records keep the sub-list `dataObject`, or none.
    Table* parentOf(const std::string& dataObject);
    static base::Value* find(Table& table, const std::string& key);

    mutable std::mutex mutex_;
    std::map<std::string, Table> tables_;
    int uploads_ = 0;
};

}  // namespace demo
