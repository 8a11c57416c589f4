#include "tools/demo-server/DemoStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "Platform/Base/Files.h"

namespace demo {

namespace {

using base::Value;

// The largest page size a list may set; a list's "pageSize" is clamped to 1..100, and it is 10
// when the list gives none.
constexpr int kMaxPageSize = 100;
// The page number a request sends to get every row at once, with a page count of 1.
constexpr int kEveryRowPage = -1;

// A failure reply has code "1", the message and a null result.
StoreReply failure(const std::string& msg) { return StoreReply{"1", msg, nullptr}; }

// A success reply has code "0".
StoreReply success(const std::string& msg, Value res) { return StoreReply{"0", msg, std::move(res)}; }

// Pads the number with zeros to at least `width` digits but never cuts it: prefix "C", width 4, n
// 7 gives "C0007", and n 12345 gives "C12345".
std::string numbered(const std::string& prefix, int width, int n) {
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return prefix + digits;
}

// The number at the end of `key` after `prefix`, or 0.
int numberOf(const std::string& key, const std::string& prefix) {
    // Only a key that begins with the prefix counts: "C0012" with prefix "C" gives 12, "X12" gives
    // 0.
    if (key.rfind(prefix, 0) != 0) return 0;
    const std::string digits = key.substr(prefix.size());
    // At most 9 digits are accepted so that std::stoi always fits in an int; longer or mixed tails
    // count as 0.
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return 0;
    return std::stoi(digits);
}

// A plain decimal ("12", "3.50"); anything else is no number.
std::optional<double> decimal(const std::string& text) {
    const auto point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    auto digitsOnly = [](const std::string& s) { return std::all_of(s.begin(), s.end(), ::isdigit); };
    // Signs, exponents, a leading point or a trailing point are refused: "3.50" gives 3.5, while
    // "-1", ".5", "1." and "1e3" give no number.
    if (whole.empty() || whole.size() > 12 || !digitsOnly(whole) || !digitsOnly(fraction) ||
        (point != std::string::npos && fraction.empty()))
        return std::nullopt;
    return std::stod(text);
}

// Always two decimals, so 3.5 reads "3.50" and 7 reads "7.00".
std::string money(double amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

// The empty fallback is static so that the returned reference stays valid after the call; a
// temporary would dangle.
const Value& dictOr(const Value& dict, const char* key) {
    static const Value empty = Value::object();
    const Value* found = base::dictAt(dict, key);
    return found ? *found : empty;
}

const Value& arrayOr(const Value& dict, const char* key) {
    static const Value empty = Value::array();
    const Value* found = base::arrayAt(dict, key);
    return found ? *found : empty;
}

// Reads record.data[field].value and gives "" when any of those levels is missing.
std::string valueOf(const Value& record, const std::string& field) {
    const Value* data = base::dictAt(record, "data");
    const Value* entry = data ? base::dictAt(*data, field) : nullptr;
    return entry ? base::textAt(*entry, "value") : std::string();
}

// Whether the value `have` meets the condition of query mode `mode` with the value `wanted`: "1"
// equal, "2" contains, "3" from and "4" to (numbers compared as numbers, other texts as texts,
// which orders ISO dates). Other modes pass every value.
bool matches(const std::string& have, const std::string& mode, const std::string& wanted) {
    if (mode == "1") return have == wanted;
    if (mode == "2") return have.find(wanted) != std::string::npos;
    if (mode == "3" || mode == "4") {
        const auto a = decimal(have);
        const auto b = decimal(wanted);
        // Numbers compare as numbers because text order would fail them: "10" from "9" passes
        // here, whereas "10" compared as text sorts before "9".
        const int order = a && b ? (*a < *b ? -1 : *a > *b ? 1 : 0) : have.compare(wanted);
        return mode == "3" ? order >= 0 : order <= 0;
    }
    return true;
}

// Whether `record` meets every condition of a list query ({"fld", "type", "value"}; a from or to
// condition may name its field with "_min" / "_max"). Conditions without a field or value pass
// every record.
bool meets(const Value& record, const Value& conditions) {
    if (!conditions.is_array()) return true;
    for (const Value& condition : conditions) {
        std::string field = base::textAt(condition, "fld");
        const std::string wanted = base::textAt(condition, "value");
        const std::string mode = base::textAt(condition, "type");
        if (field.empty() || wanted.empty()) continue;
        if (mode == "3" || mode == "4") {
            // The suffix lets a query send both ends of a range on one field: "amount_min" and
            // "amount_max" both test "amount". The length check keeps a field named only "_min"
            // intact.
            for (const char* suffix : {"_min", "_max"})
                if (field.size() > 4 && field.compare(field.size() - 4, 4, suffix) == 0) field.resize(field.size() - 4);
        }
        // Any one failing condition rejects the record; conditions are not alternatives.
        if (!matches(valueOf(record, field), mode, wanted)) return false;
    }
    return true;
}

// Every text "{key}" in `value` becomes the record's key, every "{name}" the value of its field
// "name".
void fillPlaceholders(Value& value, const Value& record) {
    // Containers are walked recursively, so placeholders at any depth are filled.
    if (value.is_object() || value.is_array()) {
        for (Value& member : value) fillPlaceholders(member, record);
        return;
    }
    if (!value.is_string()) return;
    const std::string text = value.get<std::string>();
    // Only a text that is a placeholder as a whole is replaced: "/x/{key}" is left as it is, and
    // so is "{}".
    if (text.size() < 3 || text.front() != '{' || text.back() != '}') return;
    const std::string name = text.substr(1, text.size() - 2);
    value = name == "key" ? base::textAt(record, "key") : valueOf(record, name);
}

// The enabled buttons of `record` from their templates, their urls' placeholders filled; a
// template with "unless" {field: value or [values]} is left out for a record with that value.
Value buttonsFor(const Value& templates, const Value& record) {
    Value buttons = Value::array();
    if (!templates.is_array()) return buttons;
    for (const Value& button : templates) {
        if (!button.is_object()) continue;
        bool off = false;
        for (const auto& [field, values] : dictOr(button, "unless").items()) {
            const std::string have = valueOf(record, field);
            // A single value is wrapped in an array so that one value and a list of values take
            // the same loop.
            for (const Value& value : values.is_array() ? values : Value::array({values}))
                off = off || have == base::description(value);
        }
        if (off) continue;
        Value made{{"id", base::textAt(button, "id")}};
        if (const Value* url = base::dictAt(button, "url")) {
            made["url"] = *url;
            fillPlaceholders(made["url"], record);
        }
        buttons.push_back(std::move(made));
    }
    return buttons;
}

// The groups of a "group" list: each value of the field once, with the number of records that
// hold it under the "count" field; most first, then in the order the records give them.
std::vector<Value> groupsOf(const std::vector<const Value*>& records, const Value& group) {
    const std::string field = base::textAt(group, "field");
    // The count goes under "count" unless the group names another field.
    const std::string countField = base::textAt(group, "count", "count");
    std::vector<std::pair<std::string, int>> counts;
    for (const Value* record : records) {
        const std::string value = valueOf(*record, field);
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == value; });
        if (it == counts.end()) counts.emplace_back(value, 1);
        else ++it->second;
    }
    // The sort is stable, so groups with equal counts keep the order in which the records first
    // gave them: values A, B, A, C give A (2), B (1), C (1).
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Value> rows;
    for (const auto& [value, n] : counts) {
        // A group row uses the value as its key and its description, and its data holds only the
        // grouped field and the count.
        rows.push_back(Value{{"key", value},
                             {"desc", value},
                             {"data", Value{{field, Value{{"value", value}}}, {countField, Value{{"value", std::to_string(n)}}}}}});
    }
    return rows;
}

// The field entries of a new record: the table's "new", its "{today}" made today's date.
Value newData(const Value& config) {
    // The defaults are turned into JSON text so that "{today}" is replaced inside every string,
    // then parsed again; a date adds no JSON syntax, so the text stays valid.
    return base::parseJson(withToday(base::toJson(dictOr(config, "new"))));
}

// A record as lists and forms show it: key, description and data, without the sub-lists.
Value shown(const Value& record) {
    // Members other than these three, such as "sub", are left out.
    return Value{{"key", base::textAt(record, "key")}, {"desc", base::textAt(record, "desc")},
                 {"data", dictOr(record, "data")}};
}

// The text of a saved member: absent or null reads "", a text itself; other types are refused.
std::optional<std::string> savedText(const Value& entry, const char* key) {
    const Value* v = base::member(entry, key);
    // A missing member and a null member both read as an empty text, so a cleared field saves as
    // "".
    if (!v || v->is_null()) return std::string();
    // A number or an object is refused rather than converted, so the caller fails the whole save.
    if (!v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// The files a save leaves on a field: deleted ones ("opt" "D") go, added and kept ones stay with
// their name and location; entries without both are dropped. Empty when "fi" is malformed.
std::optional<Value> savedFiles(const Value& files) {
    if (!files.is_array()) return std::nullopt;
    Value kept = Value::array();
    for (const Value& file : files) {
        // One entry that is not an object refuses the whole list, unlike an object without a name
        // or location, which is only skipped.
        if (!file.is_object()) return std::nullopt;
        if (base::textAt(file, "opt") == "D") continue;
        const auto name = base::stringAt(file, "fname");
        const auto location = base::stringAt(file, "lcn");
        if (!name || !location || name->empty() || location->empty()) continue;
        kept.push_back(Value{{"fname", *name}, {"lcn", *location}});
    }
    return kept;
}

}  // namespace

// Replaces every "{today}" with today's local date as YYYY-MM-DD. The search resumes after the
// inserted date, so a date is never searched again. A text without the mark is returned before the
// clock is read.
std::string withToday(std::string text) {
    static constexpr std::string_view kToday = "{today}";
    std::size_t at = text.find(kToday);
    if (at == std::string::npos) return text;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    for (; at != std::string::npos; at = text.find(kToday, at + std::strlen(date))) text.replace(at, kToday.size(), date);
    return text;
}

RecordStore::RecordStore(const std::string& dataDir) {
    const std::filesystem::path folder = std::filesystem::path(dataDir) / "records";
    std::error_code ec;
    // A data folder without records/ gives an empty store, not an error.
    if (!std::filesystem::is_directory(folder, ec)) return;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const auto text = base::Files::readFile(entry.path().string());
        Value config = text ? base::parseJson(*text) : Value();
        // A file that cannot be read or parsed, or that has no "records" array, stops the whole
        // store with std::runtime_error.
        if (base::isDiscarded(config) || !config.is_object() || !base::arrayAt(config, "records"))
            throw std::runtime_error(entry.path().string() + " is not a records file");
        Table table;
        const std::string prefix = base::textAt(dictOr(config, "key"), "prefix");
        const std::string numberPrefix = base::textAt(dictOr(config, "number"), "prefix");
        const std::string numberField = base::textAt(dictOr(config, "number"), "field");
        for (Value& record : config["records"]) {
            if (!record.is_object()) continue;
            // The highest key and document numbers already used are remembered, so that new
            // records continue after them instead of reusing one.
            table.lastKey = std::max(table.lastKey, numberOf(base::textAt(record, "key"), prefix));
            if (!numberField.empty())
                table.lastNumber = std::max(table.lastNumber, numberOf(valueOf(record, numberField), numberPrefix));
            table.records.push_back(std::move(record));
        }
        // The records are moved out, so the config keeps only the table's settings.
        config.erase("records");
        table.config = std::move(config);
        tables_[entry.path().stem().string()] = std::move(table);
    }
}

const RecordStore::Table* RecordStore::table(const std::string& dataObject) const {
    auto it = tables_.find(dataObject);
    return it == tables_.end() ? nullptr : &it->second;
}

RecordStore::Table* RecordStore::table(const std::string& dataObject) {
    auto it = tables_.find(dataObject);
    return it == tables_.end() ? nullptr : &it->second;
}

// Gives the first table whose "subLists" names the data object; remove uses it for rows that live
// inside records.
RecordStore::Table* RecordStore::parentOf(const std::string& dataObject) {
    for (auto& [name, t] : tables_)
        if (base::dictAt(dictOr(t.config, "subLists"), dataObject)) return &t;
    return nullptr;
}

// A linear scan that gives the first record with that key, or null.
Value* RecordStore::find(Table& table, const std::string& key) {
    for (Value& record : table.records)
        if (base::textAt(record, "key") == key) return &record;
    return nullptr;
}

bool RecordStore::serves(const std::string& opt, const Value& req) const {
    // Upload locations need no table, so they are served without the lock.
    if (opt == "getUploadFileName") return true;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string dataObject = base::textAt(req, "dto");
    const Table* t = table(dataObject);
    if (opt == "getListData" || opt == "getListSize")
        return t && base::dictAt(dictOr(t->config, "lists"), base::textAt(req, "layout"));
    if (opt == "getFormData" || opt == "saveFormData") return t != nullptr;
    if (opt == "calc") return t && base::dictAt(dictOr(t->config, "formulas"), base::textAt(req, "sid"));
    if (opt == "doServiceByRecord") return t && base::dictAt(dictOr(t->config, "services"), base::textAt(req, "sid"));
    // A delete is also served for a sub-list name, whose rows live inside a parent table's
    // records.
    if (opt == "deleteData") {
        if (t) return true;
        for (const auto& [name, other] : tables_)
            if (base::dictAt(dictOr(other.config, "subLists"), dataObject)) return true;
    }
    return false;
}

StoreReply RecordStore::answer(const std::string& opt, const Value& req) {
    // uploadLocation takes the store's mutex itself, so it is called before the lock here; locking
    // the same std::mutex twice would deadlock.
    if (opt == "getUploadFileName") return uploadLocation();
    std::lock_guard<std::mutex> lock(mutex_);
    if (opt == "getListData") return listData(req);
    if (opt == "getListSize") return listSize(req);
    if (opt == "getFormData") return formData(req);
    if (opt == "doServiceByRecord") return service(req);
    if (opt == "saveFormData") return save(req);
    if (opt == "deleteData") return remove(req);
    if (opt == "calc") return calc(req);
    // Reached only for a command that serves never accepts.
    return failure("演示数据中没有此项答复: " + opt);
}

std::size_t RecordStore::count(const std::string& dataObject) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Table* t = table(dataObject);
    return t ? t->records.size() : 0;
}

// Gives a copy of the record, so later saves do not change what the caller holds.
std::optional<Value> RecordStore::record(const std::string& dataObject, const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Table* t = table(dataObject);
    if (!t) return std::nullopt;
    for (const Value& r : t->records)
        if (base::textAt(r, "key") == key) return r;
    return std::nullopt;
}

std::vector<Value> RecordStore::listRows(const Table& t, const Value& list, const Value& req) const {
    // The list's own conditions ("filter") and the request's ("ft": a query, a lookup's filter).
    std::vector<const Value*> records;
    for (const Value& record : t.records)
        if (meets(record, arrayOr(list, "filter")) && meets(record, arrayOr(req, "ft"))) records.push_back(&record);
    std::vector<Value> rows;
    if (const Value* group = base::dictAt(list, "group")) {
        rows = groupsOf(records, *group);
    } else {
        for (const Value* record : records) rows.push_back(shown(*record));
    }
    for (Value& row : rows) {
        for (const auto& [field, style] : dictOr(list, "styles").items()) {
            // A style goes only onto a field the row already has, and a style the row already
            // carries is kept, so grouped rows get styles only on the grouped and count fields.
            Value* entry = base::dictAt(row["data"], field) ? &row["data"][field] : nullptr;
            if (entry && !base::member(*entry, "style")) (*entry)["style"] = style;
        }
    }
    return rows;
}

std::string RecordStore::columnValue(const Value& record, const Value& column) const {
    // The column's field is "fld", or its "name" when it has no "fld".
    const std::string field = base::textAt(column, "fld", base::textAt(column, "name"));
    const std::string via = base::textAt(column, "from");
    if (via.empty()) return valueOf(record, field);
    // With "from", this record's field holds the key of a record of the column's "dto" table, and
    // the column shows that record's field. When "dto" names no table, the cell is "".
    const std::string key = valueOf(record, via);
    if (const Table* related = table(base::textAt(column, "dto"))) {
        for (const Value& other : related->records)
            if (base::textAt(other, "key") == key) return valueOf(other, field);
        // A record since deleted: its description is still the lookup's label.
        if (field == base::textAt(related->config, "desc")) {
            const Value* data = base::dictAt(record, "data");
            const Value* entry = data ? base::dictAt(*data, via) : nullptr;
            return entry ? base::textAt(*entry, "lbl") : std::string();
        }
    }
    return std::string();
}

std::optional<StoreReport> RecordStore::report(const std::string& id,
                                               const std::map<std::string, std::string>& parameters) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, t] : tables_) {
        // The first table that defines the report id answers it; nullopt means no table does.
        const Value* definition = base::dictAt(dictOr(t.config, "reports"), id);
        if (!definition) continue;
        const Value& columns = arrayOr(*definition, "columns");
        StoreReport report;
        report.title = base::textAt(*definition, "title", id);
        report.scope = base::textAt(*definition, "scope");
        for (const Value& column : columns)
            report.columns.push_back({base::textAt(column, "lbl"), base::boolAt(column, "number"), ""});

        // The conditions the parameters name: {column, mode, value}, in the order of the columns.
        struct Condition {
            std::size_t column;
            std::string mode;
            std::string value;
        };
        static const std::pair<const char*, const char*> kModes[] = {{"", "1"}, {"_like", "2"}, {"_min", "3"}, {"_max", "4"}};
        std::vector<Condition> conditions;
        // Each column's name with a suffix names a parameter: for column "amount", "amount" tests
        // equality, "amount_like" containment, "amount_min" a lower bound and "amount_max" an
        // upper bound. Empty parameter values add no condition.
        for (std::size_t c = 0; c < columns.size(); ++c) {
            for (const auto& [suffix, mode] : kModes) {
                auto it = parameters.find(base::textAt(columns[c], "name") + suffix);
                if (it == parameters.end() || it->second.empty()) continue;
                conditions.push_back({c, mode, it->second});
                // Modes come only from kModes, so at() always finds a word.
                static const std::map<std::string, std::string> kWords = {{"1", "等于"}, {"2", "包含"}, {"3", "从"}, {"4", "到"}};
                report.conditions.push_back(report.columns[c].label + " " + kWords.at(mode) + " “" + it->second + "”");
            }
        }

        std::vector<double> sums(columns.size(), 0);
        for (const Value& record : t.records) {
            std::vector<std::string> row;
            for (const Value& column : columns) row.push_back(columnValue(record, column));
            // Conditions test the cell text before number formatting, so number bounds compare the
            // stored values.
            const bool met = std::all_of(conditions.begin(), conditions.end(), [&](const Condition& condition) {
                return matches(row[condition.column], condition.mode, condition.value);
            });
            if (!met) continue;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (!report.columns[c].number) continue;
                // Only a plain decimal in a number column is summed and shown with two decimals;
                // any other text stays as it is and adds nothing.
                if (const auto number = decimal(row[c])) {
                    sums[c] += *number;
                    row[c] = money(*number);
                }
            }
            report.rows.push_back(std::move(row));
        }
        // A sum is shown only for columns marked "sum", and only over the rows that passed the
        // conditions.
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (base::boolAt(columns[c], "sum")) report.columns[c].sum = money(sums[c]);
        std::string note = base::textAt(*definition, "note");
        const std::string count = std::to_string(report.rows.size());
        // 7 is the length of "{count}"; the search resumes after the inserted count.
        for (auto at = note.find("{count}"); at != std::string::npos; at = note.find("{count}", at + count.size()))
            note.replace(at, 7, count);
        report.note = std::move(note);
        return report;
    }
    return std::nullopt;
}

StoreReply RecordStore::listSize(const Value& req) const {
    // Relies on the request naming a table, which serves checks for this command. A layout that
    // names no list falls back to an empty list config, so every record that meets "ft" counts.
    const Table& t = *table(base::textAt(req, "dto"));
    const Value& list = dictOr(dictOr(t.config, "lists"), base::textAt(req, "layout").c_str());
    // This is the number of rows after filtering and grouping, so for a group list it is the
    // number of groups.
    return success("", static_cast<int>(listRows(t, list, req).size()));
}

StoreReply RecordStore::listData(const Value& req) const {
    const Table& t = *table(base::textAt(req, "dto"));
    const Value& list = dictOr(dictOr(t.config, "lists"), base::textAt(req, "layout").c_str());
    const std::vector<Value> records = listRows(t, list, req);
    const int size = std::clamp(base::intAt(list, "pageSize", 10), 1, kMaxPageSize);
    // The page count is at least 1, so an empty list still reports one page: 23 rows at 10 per
    // page give 3 pages.
    const int total = std::max(1, static_cast<int>((records.size() + size - 1) / size));
    const Value* asked = base::member(req, "p");
    // A request without "p" gets the first page.
    const int askedPage = asked ? base::intValue(*asked) : 1;
    // Page -1 asks for every row at once (the slide-up lookup's wheel).
    const bool everyRow = askedPage == kEveryRowPage;
    // Pages out of range are clamped: with 3 pages, page 5 gives rows 20 to 22 and page 0 gives
    // the first page.
    const int page = everyRow ? 1 : std::clamp(askedPage, 1, total);

    Value rows = Value::array();
    const std::size_t first = static_cast<std::size_t>((page - 1) * size);
    const std::size_t end = everyRow ? records.size() : first + static_cast<std::size_t>(size);
    for (std::size_t i = first; i < records.size() && i < end; ++i) {
        Value row = records[i];
        // Row buttons are chosen per record, so their "unless" rules and url placeholders use that
        // row's values.
        row["btn"] = buttonsFor(arrayOr(list, "rowBtn"), records[i]);
        rows.push_back(std::move(row));
    }
    // List-level buttons belong to no record, so an empty value stands in for it.
    return success("", Value{{"rl", std::move(rows)}, {"tp", everyRow ? 1 : total}, {"btn", buttonsFor(arrayOr(list, "btn"), {})}});
}

StoreReply RecordStore::formData(const Value& req) const {
    const Table& t = *table(base::textAt(req, "dto"));
    const std::string key = base::textAt(req, "key");
    Value reply;
    Value source;
    if (key.empty()) {
        // A new record: the defaults, and the number it will get unless another save comes first.
        source = Value{{"key", ""}, {"desc", ""}, {"data", newData(t.config)}};
        // The number shown here is only a preview: it is not reserved, and save assigns the next
        // free number when the record is stored.
        const Value& number = dictOr(t.config, "number");
        if (auto field = base::stringAt(number, "field"); field && !field->empty())
            source["data"][*field] = Value{
                {"value", numbered(base::textAt(number, "prefix"), base::intAt(number, "width"), t.lastNumber + 1)}};
    } else {
        auto it = std::find_if(t.records.begin(), t.records.end(),
                               [&](const Value& r) { return base::textAt(r, "key") == key; });
        // A key that no record holds fails instead of showing an empty form.
        if (it == t.records.end()) return failure("记录不存在或已被删除");
        source = *it;
    }
    reply = shown(source);

    // The layout's flags and buttons; the label fetch of a lookup asks without a layout.
    const Value& form = dictOr(dictOr(t.config, "forms"), base::textAt(req, "layout").c_str());
    // Each flag of the layout is copied onto its field entry; a field the record lacks gets an
    // empty value first, so the flags always have an entry to sit on.
    for (const auto& [field, flags] : dictOr(form, "flags").items()) {
        Value& entry = reply["data"][field];
        if (!entry.is_object()) entry = Value{{"value", ""}};
        for (const auto& [flag, value] : flags.items()) entry[flag] = value;
    }
    reply["btn"] = buttonsFor(arrayOr(form, "btn"), source);
    // Sub-lists are sent only when the form layout asks for them. A new record has no "sub", so
    // its sub-lists are empty but still carry their buttons.
    if (base::boolAt(form, "subLists")) {
        Value sdata = Value::object();
        for (const auto& [name, sub] : dictOr(t.config, "subLists").items()) {
            Value rows = Value::array();
            for (const Value& line : arrayOr(dictOr(source, "sub"), name.c_str())) {
                Value row = shown(line);
                row["btn"] = buttonsFor(arrayOr(sub, "rowBtn"), line);
                rows.push_back(std::move(row));
            }
            sdata[name] = Value{{"rl", std::move(rows)}, {"btn", buttonsFor(arrayOr(sub, "btn"), source)}};
        }
        reply["sdata"] = std::move(sdata);
    }
    return success("", std::move(reply));
}

StoreReply RecordStore::save(const Value& req) {
    // Relies on the request naming a table, which serves checks for this command.
    Table& t = *table(base::textAt(req, "dto"));
    const Value* form = base::dictAt(req, "r");
    const Value* data = form ? base::dictAt(*form, "data") : nullptr;
    if (!data) return failure("保存的数据不完整");
    const auto key = savedText(*form, "key");
    if (!key) return failure("保存的数据不完整");
    // An empty key makes a new record; any other key must name a stored record.
    Value* stored = key->empty() ? nullptr : find(t, *key);
    if (!key->empty() && !stored) return failure("记录不存在或已被删除");

    // Everything is checked before anything changes, so a refused save leaves the record as it was.
    Value next = stored ? dictOr(*stored, "data") : newData(t.config);
    std::vector<std::string> missing;
    for (const auto& [field, rules] : dictOr(t.config, "fields").items()) {
        const std::string label = base::textAt(rules, "lbl", field);
        if (const Value* given = base::member(*data, field)) {
            if (!given->is_object()) return failure(label + ": 数据格式不正确");
            const auto value = savedText(*given, "value");
            const auto text = savedText(*given, "lbl");
            if (!value || !text) return failure(label + ": 数据格式不正确");
            // An empty value passes the number check; whether it may be empty is decided only by
            // "required".
            if (base::boolAt(rules, "number") && !value->empty() && !decimal(*value))
                return failure(label + "必须是数字");
            Value entry = next.value(field, Value::object());
            if (!entry.is_object()) entry = Value::object();
            entry["value"] = *value;
            // The label is kept only for lookup and label fields; an empty label removes it.
            if (base::boolAt(rules, "lookup") || base::boolAt(rules, "label")) {
                if (text->empty()) entry.erase("lbl");
                else entry["lbl"] = *text;
            }
            if (base::boolAt(rules, "files")) {
                // Files change only when the request sends "fi"; without it, the stored
                // attachments stay.
                if (const Value* files = base::member(*given, "fi")) {
                    auto kept = savedFiles(*files);
                    if (!kept) return failure(label + ": 附件数据格式不正确");
                    if (kept->empty()) entry.erase("fi");
                    else entry["fi"] = std::move(*kept);
                }
            }
            next[field] = std::move(entry);
        }
        // The check looks at the merged data, so a required field that was stored before and not
        // sent still counts as given.
        if (base::boolAt(rules, "required") && valueOf(Value{{"data", next}}, field).empty()) missing.push_back(label);
    }
    if (!missing.empty()) {
        std::string list;
        // The labels of all missing fields are joined with commas into one failure message.
        for (const auto& label : missing) list += (list.empty() ? "" : ",") + label;
        return failure("下列域必须输入:\n" + list);
    }

    // Numbers and keys are taken only after every check has passed, so a refused save uses none of
    // them.
    if (!stored) {
        const Value& number = dictOr(t.config, "number");
        if (auto field = base::stringAt(number, "field"); field && !field->empty()) {
            // The number is the server's: a new record gets the next one whatever the form showed.
            next[*field] = Value{
                {"value", numbered(base::textAt(number, "prefix"), base::intAt(number, "width"), ++t.lastNumber)}};
        }
        const Value& keys = dictOr(t.config, "key");
        // The pointer is taken after push_back, because push_back may move the vector's elements.
        t.records.push_back(Value{{"key", numbered(base::textAt(keys, "prefix"), base::intAt(keys, "width"), ++t.lastKey)}});
        stored = &t.records.back();
    }
    (*stored)["data"] = std::move(next);
    (*stored)["desc"] = valueOf(*stored, base::textAt(t.config, "desc"));
    return success("保存成功", Value{{"msg", "保存成功"}});
}

// Takes the data object's own records, or else the matching sub-list rows of every parent record.
// Every key must be found before anything is erased, so one unknown key refuses the whole delete.
// A key sent twice is accepted and erased once.
StoreReply RecordStore::remove(const Value& req) {
    const std::string dataObject = base::textAt(req, "dto");
    const Value* keys = base::arrayAt(req, "keys");
    if (!keys || keys->empty()) return failure("没有要删除的记录");
    // A key that is not a text refuses the delete before anything is looked up.
    for (const Value& key : *keys)
        if (!key.is_string()) return failure("没有要删除的记录");

    // The lists that hold the records: the data object's own, or the sub-lists of its parent.
    std::vector<std::vector<Value>*> lists;
    if (Table* t = table(dataObject)) {
        lists.push_back(&t->records);
    } else if (Table* parent = parentOf(dataObject)) {
        for (Value& record : parent->records) {
            Value* sub = base::member(record, "sub");
            Value* rows = sub ? base::member(*sub, dataObject) : nullptr;
            // Pointers into the parent records' arrays, so the erase below changes the stored
            // records themselves.
            if (rows && rows->is_array()) lists.push_back(rows->get_ptr<Value::array_t*>());
        }
    }
    auto holds = [&](const std::string& key) {
        for (auto* list : lists)
            for (const Value& r : *list)
                if (base::textAt(r, "key") == key) return true;
        return false;
    };
    for (const Value& key : *keys)
        if (!holds(key.get<std::string>())) return failure("记录不存在或已被删除");
    for (const Value& key : *keys)
        for (auto* list : lists)
            std::erase_if(*list, [&](const Value& r) { return base::textAt(r, "key") == key.get<std::string>(); });
    return success("删除成功", Value{{"msg", "删除成功"}});
}

StoreReply RecordStore::calc(const Value& req) const {
    // The first element of "r" is the form. The product of its factor fields is multiplied by each
    // result's rate and shown with two decimals. An empty factor counts as 0, and a rate that is
    // not a plain decimal counts as 1. For example, qty "3" and price "2.50", with results amount
    // and tax at rate "0.1", give name "amount;tax" and value "7.50;0.75".
    const Table& t = *table(base::textAt(req, "dto"));
    const Value& formula = dictOr(dictOr(t.config, "formulas"), base::textAt(req, "sid").c_str());
    const Value* records = base::arrayAt(req, "r");
    const Value* form = records ? base::element(*records, 0) : nullptr;
    if (!form || !base::dictAt(*form, "data")) return failure("计算所需的数据不完整");

    double product = 1;
    for (const Value& factor : arrayOr(formula, "factors")) {
        const std::string field = base::description(factor);
        const std::string text = valueOf(*form, field);
        const auto number = text.empty() ? std::optional<double>(0) : decimal(text);
        if (!number) {
            const Value& rules = dictOr(dictOr(t.config, "fields"), field.c_str());
            // The failure names the field's label when the table's "fields" gives one, else the
            // field name itself.
            return failure(base::textAt(rules, "lbl", field) + "必须是数字");
        }
        product *= *number;
    }
    std::string names;
    std::string values;
    for (const Value& result : arrayOr(formula, "results")) {
        const auto rate = decimal(base::textAt(result, "rate", "1"));
        names += (names.empty() ? "" : ";") + base::textAt(result, "fld");
        values += (values.empty() ? "" : ";") + money(product * rate.value_or(1));
    }
    return success("", Value{{"name", names}, {"value", values}});
}

StoreReply RecordStore::service(const Value& req) {
    // Relies on the request naming a table, which serves checks for this command.
    Table& t = *table(base::textAt(req, "dto"));
    const Value& service = dictOr(dictOr(t.config, "services"), base::textAt(req, "sid").c_str());
    const Value& set = dictOr(service, "set");
    // A service without "set" changes nothing and only reports its message.
    if (!set.empty()) {
        // Every record named is found before any changes.
        const Value* records = base::arrayAt(req, "r");
        if (!records || records->empty()) return failure("没有要处理的记录");
        std::vector<Value*> found;
        for (const Value& record : *records) {
            Value* stored = find(t, base::textAt(record, "key"));
            if (!stored) return failure("记录不存在或已被删除");
            found.push_back(stored);
        }
        for (Value* stored : found)
            for (const auto& [field, value] : set.items()) (*stored)["data"][field]["value"] = base::description(value);
    }
    std::string msg = base::textAt(service, "msg");
    const std::string sumField = base::textAt(service, "sum");
    double sum = 0;
    // {count} and {sum} cover every record of the table, not only the records named in the
    // request. Values that are not plain decimals add 0 to the sum.
    for (const Value& record : t.records) sum += decimal(valueOf(record, sumField)).value_or(0);
    for (const auto& [mark, text] : {std::pair<std::string, std::string>{"{count}", std::to_string(t.records.size())},
                                     {"{sum}", money(sum)}})
        for (auto at = msg.find(mark); at != std::string::npos; at = msg.find(mark, at + text.size()))
            msg.replace(at, mark.size(), text);
    return success(msg, Value{{"msg", msg}});
}

// Locations are paths of the server's store, in the folder of the data set's month, as a real
// server issues them: "upload/2026/12/0001", "upload/2026/12/0002", ...
StoreReply RecordStore::uploadLocation() {
    // One counter serves every table and request, so locations never repeat within a run. %04d
    // pads to four digits but does not cap them, so the 10000th location has five.
    std::lock_guard<std::mutex> lock(mutex_);
    char number[16];
    std::snprintf(number, sizeof number, "%04d", ++uploads_);
    return success("", std::string("upload/2026/12/") + number);
}

}  // namespace demo
