/*
 * Keeps the nodes of a tree screen in a private SQLite file. open claims a file name that no other
 * live store holds, recreates the file and builds the table with an index on (fatherId, id); the
 * destructor closes the store and deletes the file. Each accepted insert takes rowCount_ as its
 * id, so reads by parent ordered by id come back in insertion order. Full nodes are stored as JSON
 * text together with its length and parsed on reading, while summaries come straight from the text
 * columns. Every statement is prepared per call and finalized by Statement.
 */
#include "Classes/MainUI/UIController/List/Tree/ShrinkTreeDataBase.h"

#include <sqlite3.h>

#include <filesystem>
#include <set>

#include "Platform/Base/Paths.h"

namespace {

// The files of the stores alive in this process: a new store never takes one of them.
std::set<std::string>& livePaths() {
    // Shared by all stores in the process; a name stays in the set from open until the destructor,
    // even when opening fails after the name was claimed.
    static std::set<std::string> paths;
    return paths;
}

// The table name is written into statement text, so only ASCII letters, digits and "_" are
// accepted; any other name, and the empty name, leave the store unopened.
bool isPlainName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The "%@" text of a member; "(null)" for a missing one, as the stored ids have always read.
std::string memberText(const base::Value& node, const char* key) {
    const base::Value* v = base::member(node, key);
    return v ? base::description(*v) : std::string("(null)");
}

// A file name of the same stem with "-<n>" before the extension.
std::string numberedName(const std::string& name, int n) {
    // With n 1 the name is unchanged; with n 3, "dravik.data" becomes "dravik-3.data", and a name
    // with no dot or only a leading dot, such as ".tmp", gets the number at the end: ".tmp-3".
    if (n < 2) return name;
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name + "-" + std::to_string(n);
    return name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
}

struct Statement {
    // Owns one prepared statement and finalizes it on scope exit; a failed prepare leaves it null,
    // and it then tests false.
    sqlite3_stmt* stmt = nullptr;
    explicit Statement(sqlite3_stmt* s) : stmt(s) {}
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt != nullptr; }
};

void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before the statement
    // steps.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    // A NULL column gives ""; the byte count is used so that text with embedded zero bytes is kept
    // whole.
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

base::Value fullNodeOf(sqlite3_stmt* stmt) {
    const void* blob = sqlite3_column_blob(stmt, 0);
    const int bytes = sqlite3_column_bytes(stmt, 0);
    const sqlite3_int64 stored = sqlite3_column_int64(stmt, 1);
    if (!blob || bytes <= 0) return nullptr;
    // The stored length is used only when it is in range: with 120 blob bytes, a stored 100 parses
    // 100 bytes, while a stored 150 or a negative value parses all 120.
    const std::size_t length = static_cast<std::size_t>(stored >= 0 && stored < bytes ? stored : bytes);
    base::Value node = base::parseJson(std::string_view(static_cast<const char*>(blob), length));
    // Unparsable JSON gives a null value, the same as a missing node.
    return base::isDiscarded(node) ? base::Value() : node;
}

base::Value summaryOf(sqlite3_stmt* stmt) {
    // Every member is text: "id" holds the stored id from nodeId rather than the node's own "id",
    // and "hc" holds the hasChild integer as text.
    return base::Value{{"id", columnText(stmt, 0)},
                       {"fatherId", columnText(stmt, 1)},
                       {"lbl", columnText(stmt, 2)},
                       {"hc", columnText(stmt, 3)}};
}

}  // namespace

ShrinkTreeDataBase::ShrinkTreeDataBase(const std::string& databaseName, const std::string& tableName)
    : tableName_(tableName) {
    // A refused table name leaves db_ null and path_ empty, so every read answers empty and every
    // write false.
    if (isPlainName(tableName_)) open(databaseName);
}

ShrinkTreeDataBase::~ShrinkTreeDataBase() {
    // close runs before the file is removed; an empty path_ means no name was claimed, so nothing
    // is deleted or released.
    close();
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        std::filesystem::remove(path_ + "-journal", ec);
        livePaths().erase(path_);
    }
}

void ShrinkTreeDataBase::close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool ShrinkTreeDataBase::open(const std::string& databaseName) {
    // Only the last path component is kept, so the file always lands in the temporary folder; "",
    // "." and ".." are refused.
    const std::string name = std::filesystem::path(databaseName).filename().string();
    if (name.empty() || name == "." || name == "..") return false;
    const std::string dir = base::Paths::tmpDir();
    // n 1 tries the plain name and 2 to 9999 the numbered ones; when all of them are live, path_
    // stays empty and the store stays unopened.
    for (int n = 1; n < 10000; ++n) {
        std::string candidate = (std::filesystem::path(dir) / numberedName(name, n)).string();
        if (!livePaths().count(candidate)) {
            path_ = std::move(candidate);
            break;
        }
    }
    if (path_.empty()) return false;
    livePaths().insert(path_);
    std::error_code ec;
    // Any file already at the path is deleted, so every store starts from an empty table.
    std::filesystem::remove(path_, ec);
    std::filesystem::remove(path_ + "-journal", ec);
    // SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        close();
        return false;
    }
    // The file is scratch, made anew for every store: nothing to keep across a crash.
    exec("PRAGMA journal_mode=OFF");
    exec("PRAGMA synchronous=OFF");
    createTreeDataTable();
    return true;
}

bool ShrinkTreeDataBase::exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_stmt* ShrinkTreeDataBase::prepare(const std::string& sql) {
    if (!db_) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    // On failure, any partial statement is finalized and null is returned, which every caller
    // treats as failure.
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

bool ShrinkTreeDataBase::createTreeDataTable() {
    const std::string create = "CREATE TABLE " + tableName_ +
                               " (id integer,nodeId text, fatherId text, nodeName text, nodeData BLOB, "
                               "nodeDataLen integer, hasChild integer, PRIMARY KEY(nodeId, fatherId))";
    // This fails when the table already exists, and the index is then not created.
    Statement stmt(prepare(create));
    if (!stmt || sqlite3_step(stmt.stmt) != SQLITE_DONE) return false;
    // Levels are read by parent in insertion order.
    return exec(("CREATE INDEX " + tableName_ + "_level ON " + tableName_ + " (fatherId, id)").c_str());
}

std::string ShrinkTreeDataBase::storedIdOf(const base::Value& node) {
    return memberText(node, "lbl") + "-" + memberText(node, "nid") + "-" + memberText(node, "id");
}

sqlite3_stmt* ShrinkTreeDataBase::prepareInsert() {
    return prepare("INSERT INTO " + tableName_ +
                   " (nodeId,fatherId,nodeName,nodeData,nodeDataLen,hasChild,id) VALUES(?,?,?,?,?,?,?)");
}

bool ShrinkTreeDataBase::insertOne(sqlite3_stmt* insert, const base::Value& node, const std::string& fatherId) {
    if (!insert || !node.is_object()) return false;
    // reset and clear_bindings let one statement serve every node of a batch.
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    const std::string nodeName = memberText(node, "lbl");
    const std::string archive = base::toJson(node);
    const base::Value* hc = base::member(node, "hc");
    bindText(insert, 1, storedIdOf(node));
    bindText(insert, 2, fatherId);
    bindText(insert, 3, nodeName);
    sqlite3_bind_blob(insert, 4, archive.data(), static_cast<int>(archive.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 5, static_cast<sqlite3_int64>(archive.size()));
    sqlite3_bind_int(insert, 6, hc ? base::intValue(*hc) : 0);
    // rowCount_ advances only on SQLITE_DONE, so a refused node uses no id and ids stay
    // consecutive.
    sqlite3_bind_int64(insert, 7, rowCount_);
    const int rc = sqlite3_step(insert);
    if (rc == SQLITE_DONE) {
        ++rowCount_;
        return true;
    }
    // A node already stored under this parent is refused by the key and counts as done.
    return rc != SQLITE_ERROR;
}

bool ShrinkTreeDataBase::insertTreeNode_withFatherId(const base::Value& node, const std::string& fatherId) {
    Statement insert(prepareInsert());
    return insertOne(insert.stmt, node, fatherId);
}

std::size_t ShrinkTreeDataBase::insertTreeNodes_withFatherId(const base::Value& nodes, const std::string& fatherId,
                                                             std::size_t limit) {
    if (!nodes.is_array()) return 0;
    // An unopened store counts every entry as skipped.
    if (!db_) return nodes.size();
    // If BEGIN fails, each insert commits on its own; COMMIT is sent only for a transaction that
    // began.
    const bool transaction = exec("BEGIN");
    std::size_t skipped = 0;
    {
        // The inner block finalizes the insert statement before COMMIT runs.
        Statement insert(prepareInsert());
        std::size_t taken = 0;
        for (const base::Value& node : nodes) {
            // limit counts entries taken, not stored: with limit 3 and five entries, the first
            // three are tried, and the last two are neither inserted nor counted as skipped.
            if (taken++ == limit) break;
            if (!insertOne(insert.stmt, node, fatherId)) ++skipped;
        }
    }
    if (transaction) exec("COMMIT");
    return skipped;
}

base::Value ShrinkTreeDataBase::getTreeNodeData_withTag(const std::string& nodeId, bool tag) {
    // One stored id can sit under several parents; "order by id asc limit 1" picks the row
    // inserted first.
    const std::string sql = tag ? "SELECT nodeData,nodeDataLen FROM " + tableName_ + " where nodeId = ? order by id asc limit 1"
                                : "SELECT nodeId,fatherId,nodeName,hasChild FROM " + tableName_ +
                                      " where nodeId = ? order by id asc limit 1";
    Statement stmt(prepare(sql));
    if (!stmt) return tag ? base::Value() : base::Value::object();
    bindText(stmt.stmt, 1, nodeId);
    if (sqlite3_step(stmt.stmt) != SQLITE_ROW) return tag ? base::Value() : base::Value::object();
    return tag ? fullNodeOf(stmt.stmt) : summaryOf(stmt.stmt);
}

base::Value ShrinkTreeDataBase::getTreeNodeDatas_withTag(const std::string& fatherId, bool tag) {
    base::Value out = base::Value::array();
    // DISTINCT includes id, which differs on every row, so no row is dropped.
    const std::string sql = tag ? "SELECT DISTINCT nodeData,nodeDataLen,id FROM " + tableName_ +
                                      " where fatherId = ? order by id asc"
                                : "SELECT DISTINCT nodeId,fatherId,nodeName,hasChild,id FROM " + tableName_ +
                                      " where fatherId = ? order by id asc";
    Statement stmt(prepare(sql));
    if (!stmt) return out;
    bindText(stmt.stmt, 1, fatherId);
    while (sqlite3_step(stmt.stmt) == SQLITE_ROW) out.push_back(tag ? fullNodeOf(stmt.stmt) : summaryOf(stmt.stmt));
    return out;
}

bool ShrinkTreeDataBase::childNodesExist(const std::string& nodeId) {
    Statement stmt(prepare("SELECT 1 FROM " + tableName_ + " where fatherId = ? limit 1"));
    if (!stmt) return false;
    bindText(stmt.stmt, 1, nodeId);
    return sqlite3_step(stmt.stmt) == SQLITE_ROW;
}

bool ShrinkTreeDataBase::updateTreeNodeData_withNodeId(const base::Value& node, const std::string& nodeId) {
    // Updates every row with that stored id, whatever its parent; a stored id with no row still
    // returns true.
    Statement stmt(prepare("update " + tableName_ + " set nodeData=?,nodeDataLen=? where nodeId=?"));
    if (!stmt) return false;
    const std::string archive = base::toJson(node);
    sqlite3_bind_blob(stmt.stmt, 1, archive.data(), static_cast<int>(archive.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt.stmt, 2, static_cast<sqlite3_int64>(archive.size()));
    bindText(stmt.stmt, 3, nodeId);
    return sqlite3_step(stmt.stmt) != SQLITE_ERROR;
}

bool ShrinkTreeDataBase::truncateTable() {
    Statement stmt(prepare("DELETE FROM " + tableName_));
    if (!stmt || sqlite3_step(stmt.stmt) != SQLITE_DONE) return false;
    // rowCount_ goes back to 0 only after the delete succeeds, so ids restart from 0.
    rowCount_ = 0;
    return true;
}
