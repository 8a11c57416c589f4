#pragma once
// Sqlite3DbManager: a small store of screen records in the SQLite file "mydb.sql" of the platform
// folder, table "viewControllerData". A record is a dictionary with "naviId", "pushIndex",
// "selectedIndex" (numbers), "className", "title" (texts), "configData" and "viewData" (data);
// the table also keeps the byte lengths of the two data columns ("configLen", "dataLen").
//
// Every failure is an answer false (or an empty dictionary from getChannels); nothing is shown to
// the user. Values always go into the statements as bound parameters.
#include <string>

#include "Platform/Base/Value.h"

struct sqlite3;

class Sqlite3DbManager {
public:
    Sqlite3DbManager();
    ~Sqlite3DbManager();
    Sqlite3DbManager(const Sqlite3DbManager&) = delete;
    Sqlite3DbManager& operator=(const Sqlite3DbManager&) = delete;

    // The store's file: "mydb.sql" in the platform folder.
    static std::string databasePath();

    // Opens the file (creating it when missing) and makes sure the table exists. False when the
    // file cannot be opened or the table cannot be made.
    bool open();
    bool isOpen() const { return db_ != nullptr; }
    // Makes the table in `db` unless it is there already.
    bool createChannelsTable(sqlite3* db);
    // Appends one record. False when the store is not open or the row cannot be written.
    bool insertOneChannel(const base::Value& record);
    // {naviId as text: [{"pushIndex", "className", "title", "selectedIndex", "configData",
    // "viewData"}, ...]}, each list in the order of naviId then insertion. Empty on any failure.
    base::Value getChannels();
    // Removes every record.
    bool truncateChannels();

private:
    void close();

    sqlite3* db_ = nullptr;
};
