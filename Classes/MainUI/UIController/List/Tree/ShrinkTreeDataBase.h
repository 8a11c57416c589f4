#pragma once
// ShrinkTreeDataBase: the nodes a collapsible tree screen has received, kept in a SQLite file of
// its own so that a level opened once is shown again without asking the server, and so that the
// screen can move between levels by stored ids alone.
//
// A node is stored under its stored id ("lbl-nid-id", each the "%@" text of the member) and its
// parent's stored id ("000000" for the top level), with its title, its "hc" as an integer and the
// whole node dictionary (as JSON text). The key (stored id, parent id) refuses a node that is
// already stored under the same parent. Rows come back in insertion order.
//
// Every store has its own file in the private temporary folder, made fresh when the store opens
// and removed when it goes: "dravik.data", or "dravik-<n>.data" while another live store holds
// that name, so two screens open at once never share (or delete) each other's nodes. Ids are
// always bound parameters; nothing from a node is ever written into a statement's text.
//
// A store whose file cannot be opened answers every read empty (no node, {}, [], false) and every
// write false; nothing is shown to the user.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"

struct sqlite3;
struct sqlite3_stmt;

class ShrinkTreeDataBase {
public:
    static constexpr const char* kDatabaseName = "dravik.data";
    static constexpr const char* kTableName = "shrinkTree";
    static constexpr const char* kTopFatherId = "000000";

    // Opens a fresh file named after `databaseName` with the table `tableName` (letters, digits
    // and "_" only; any other name leaves the store unopened).
    ShrinkTreeDataBase(const std::string& databaseName, const std::string& tableName);
    ~ShrinkTreeDataBase();
    ShrinkTreeDataBase(const ShrinkTreeDataBase&) = delete;
    ShrinkTreeDataBase& operator=(const ShrinkTreeDataBase&) = delete;

    bool isOpened() const { return db_ != nullptr; }
    const std::string& tableName() const { return tableName_; }
    // The file the store writes (empty when it never opened).
    const std::string& path() const { return path_; }

    // The stored id of a node: "%@-%@-%@" of its "lbl", "nid" and "id".
    static std::string storedIdOf(const base::Value& node);

    // Adds one node under `fatherId`. True when stored or refused as already present under that
    // parent; false when the statement cannot run (or `node` is not a dictionary).
    bool insertTreeNode_withFatherId(const base::Value& node, const std::string& fatherId);
    // Adds the dictionaries of `nodes` (an array) under `fatherId` in one transaction, in order;
    // other entries are skipped; entries past the first `limit` are left out. The number of
    // entries skipped or refused by an error.
    std::size_t insertTreeNodes_withFatherId(const base::Value& nodes, const std::string& fatherId,
                                             std::size_t limit = SIZE_MAX);

    // The first node stored under `nodeId`: full (tag true; null when none) or its summary
    // {"id", "fatherId", "lbl", "hc"}, all texts (tag false; {} when none).
    base::Value getTreeNodeData_withTag(const std::string& nodeId, bool tag);
    // Every node under `fatherId` in insertion order, full or as summaries; [] when none.
    base::Value getTreeNodeDatas_withTag(const std::string& fatherId, bool tag);
    // True when some node is stored under `nodeId` as its parent.
    bool childNodesExist(const std::string& nodeId);
    // Writes `node` as the full node of every row stored under `nodeId`.
    bool updateTreeNodeData_withNodeId(const base::Value& node, const std::string& nodeId);
    // Removes every row.
    bool truncateTable();

private:
    bool open(const std::string& databaseName);
    bool createTreeDataTable();
    bool exec(const char* sql);
    sqlite3_stmt* prepare(const std::string& sql);
    sqlite3_stmt* prepareInsert();
    bool insertOne(sqlite3_stmt* insert, const base::Value& node, const std::string& fatherId);
    void close();

    sqlite3* db_ = nullptr;
    std::string tableName_;
    std::string path_;
    std::int64_t rowCount_ = 0;  // the insertion number of the next row
};
