/*
 * Keeps screen records in one SQLite table and reads them back grouped by naviId. open makes or
 * repairs the table and must succeed before insertOneChannel, getChannels or truncateChannels do
 * anything; each of them returns false or an empty dictionary while db_ is null. A record's
 * dictionary goes through bytesOf and the numeric members into bound parameters, and rows come
 * back through textColumn and blobColumn. The Statement wrapper prepares one query per call and
 * finalizes it when the scope ends.
 */
#include "Classes/MainUI/Sqlite3DbManager.h"

#include <sqlite3.h>


#include "Classes/Core/DKFunction.h"

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS viewControllerData (id integer primary key,naviId integer, pushIndex integer, "
    "className text, title text, selectedIndex integer, configData BLOB, configLen integer, viewData BLOB, "
    "dataLen integer)";
constexpr const char* kInsert =
    "INSERT INTO viewControllerData (naviId,pushIndex,className,title,selectedIndex,configData,configLen,viewData, "
    "dataLen) VALUES(?,?,?,?,?,?,?,?,?)";
constexpr const char* kDistinctNavi = "SELECT DISTINCT naviId FROM viewControllerData";
constexpr const char* kAllRows =
    "SELECT naviId, pushIndex, className, title, selectedIndex, configData, configLen, viewData, dataLen "
    "FROM viewControllerData order by naviId asc, id asc";
constexpr const char* kTruncate = "DELETE FROM viewControllerData";

// Bytes of a data member: binary data as it is, a text as its bytes, anything else none.
std::vector<std::uint8_t> bytesOf(const base::Value& record, const char* key) {
    const base::Value* v = base::member(record, key);
    if (!v) return {};
    if (v->is_binary()) return std::vector<std::uint8_t>(v->get_binary().begin(), v->get_binary().end());
    if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
    return {};
}

// A blob column read with its stored length, never past what SQLite holds.
base::Value blobColumn(sqlite3_stmt* st, int column, int lengthColumn) {
    // Data is read before the length, as the SQLite API requires, so the byte count matches the
    // pointer returned for this column.
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, column));
    const int held = sqlite3_column_bytes(st, column);
    long long stored = sqlite3_column_int64(st, lengthColumn);
    // The stored length is trusted only within what SQLite holds: with held 10, a stored 12 or a
    // stored -1 both become 10, and a stored 4 keeps the first 4 bytes.
    if (stored < 0 || stored > held) stored = held;
    base::Value::binary_t::container_type bytes;
    // A NULL column gives a null pointer, so the result is empty data rather than a read from
    // null.
    if (data && stored > 0) bytes.assign(data, data + stored);
    return base::Value::binary(std::move(bytes));
}

std::string textColumn(sqlite3_stmt* st, int column) {
    // The text pointer comes first and then the byte count, so text containing a zero byte is
    // still returned in full.
    const unsigned char* t = sqlite3_column_text(st, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, column)))
             : std::string();
}

// Holds a prepared statement; st stays null when preparation fails, and callers check it before
// binding.
struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) st = nullptr;
    }
    // sqlite3_finalize on a null statement does nothing, so a failed preparation still needs no
    // special case here.
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

}  // namespace

Sqlite3DbManager::Sqlite3DbManager() = default;

Sqlite3DbManager::~Sqlite3DbManager() { close(); }

std::string Sqlite3DbManager::databasePath() { return DKFunction::documentPath() + "mydb.sql"; }

void Sqlite3DbManager::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool Sqlite3DbManager::open() {
    // Any handle already open is closed first, so calling open twice does not leave the earlier
    // handle open.
    close();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here too.
        sqlite3_close(db);
        return false;
    }
    // The table is made whenever it is missing, so a file left without it by an earlier failure
    // recovers at the next open.
    if (!createChannelsTable(db)) {
        sqlite3_close(db);
        return false;
    }
    // db_ is set only after the table exists, so isOpen never reports a store that lacks its
    // table.
    db_ = db;
    return true;
}

bool Sqlite3DbManager::createChannelsTable(sqlite3* db) {
    if (!db) return false;
    return sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Sqlite3DbManager::insertOneChannel(const base::Value& record) {
    if (!db_ || !record.is_object()) return false;
    Statement s(db_, kInsert);
    if (!s.st) return false;
    const std::string className = base::textAt(record, "className");
    const std::string title = base::textAt(record, "title");
    // bytesOf turns a missing or non-data member into empty bytes, so the row is written with
    // zero-length columns instead of failing.
    const auto config = bytesOf(record, "configData");
    const auto view = bytesOf(record, "viewData");
    const base::Value* navi = base::member(record, "naviId");
    const base::Value* push = base::member(record, "pushIndex");
    const base::Value* selected = base::member(record, "selectedIndex");
    // A missing number is stored as 0.
    sqlite3_bind_int64(s.st, 1, navi ? base::longLongValue(*navi) : 0);
    sqlite3_bind_int64(s.st, 2, push ? base::longLongValue(*push) : 0);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local strings and vectors can go out of
    // scope before sqlite3_step.
    sqlite3_bind_text(s.st, 3, className.data(), static_cast<int>(className.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s.st, 4, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.st, 5, selected ? base::longLongValue(*selected) : 0);
    // An empty vector may have a null data() pointer, and SQLite then stores NULL; blobColumn
    // reads that back as empty data.
    sqlite3_bind_blob(s.st, 6, config.data(), static_cast<int>(config.size()), SQLITE_TRANSIENT);
    // The lengths are written from the same vectors that were bound, so configLen and dataLen
    // always match the blobs this method stores.
    sqlite3_bind_int64(s.st, 7, static_cast<sqlite3_int64>(config.size()));
    sqlite3_bind_blob(s.st, 8, view.data(), static_cast<int>(view.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.st, 9, static_cast<sqlite3_int64>(view.size()));
    // A single-row INSERT finishes with SQLITE_DONE; a constraint error or busy database gives
    // another code and the result is false.
    return sqlite3_step(s.st) == SQLITE_DONE;
}

base::Value Sqlite3DbManager::getChannels() {
    base::Value result = base::Value::object();
    if (!db_) return result;
    {
        Statement s(db_, kDistinctNavi);
        if (!s.st) return result;
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) result[textColumn(s.st, 0)] = base::Value::array();
        // Stepping that stops on anything but SQLITE_DONE, such as a busy or corrupt file,
        // discards the partial result, so callers get either the full grouping or an empty
        // dictionary.
        if (rc != SQLITE_DONE) return base::Value::object();
    }
    Statement s(db_, kAllRows);
    if (!s.st) return base::Value::object();
    int rc;
    // Rows arrive ordered by naviId and then id, so each list keeps the insertion order of its
    // records.
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        base::Value row = base::Value::object();
        row["pushIndex"] = sqlite3_column_int64(s.st, 1);
        row["className"] = textColumn(s.st, 2);
        row["title"] = textColumn(s.st, 3);
        row["selectedIndex"] = sqlite3_column_int64(s.st, 4);
        row["configData"] = blobColumn(s.st, 5, 6);
        row["viewData"] = blobColumn(s.st, 7, 8);
        const std::string key = textColumn(s.st, 0);
        // The key is created again here in case rows for a new naviId were added between the two
        // queries.
        if (!result.contains(key)) result[key] = base::Value::array();
        result[key].push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) return base::Value::object();
    return result;
}

bool Sqlite3DbManager::truncateChannels() {
    if (!db_) return false;
    // Deletes the rows but keeps the table, so inserts can follow without reopening the store.
    return sqlite3_exec(db_, kTruncate, nullptr, nullptr, nullptr) == SQLITE_OK;
}
