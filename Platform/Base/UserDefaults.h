#pragma once
// The user-defaults store: typed settings kept in one XML property list. Every change is written
// through at once (atomically, so an interrupted write leaves the previous file intact); the file
// is read back when a store is opened. Readers convert as the platform does: boolForKey of the
// text "YES" or "1" is true, integerForKey of the text "12" is 12 (see boolValue / intValue).
//
// standard() lives at <data root>/Library/Preferences/<name>.plist, name "com.dravik.client" unless
// set before first use. Tests open a store on any path of their own.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Base/Value.h"

namespace base {

class Timer;

class UserDefaults {
public:
    static UserDefaults& standard();
    // Name of the standard store's file (without ".plist"); takes effect at the next standard().
    static void setStandardName(const std::string& name);
    // Forgets the standard store so the next standard() opens it again (after a new data root).
    static void resetStandard();

    // Opens the store kept in `path` (loaded now when the file exists). A file that cannot be read
    // as a dictionary is moved aside to "<path>.unreadable" and the store starts empty.
    explicit UserDefaults(std::string path);
    const std::string& path() const { return path_; }

    // Absent keys read as false / 0 / 0.0 / nothing / null.
    bool boolForKey(std::string_view key) const;
    long long integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // The text of a string value, or of a number; nothing for other types.
    std::optional<std::string> stringForKey(std::string_view key) const;
    Value objectForKey(std::string_view key) const;

    // Each setter stores the value and writes the file (at once, or on the next run-loop turn when
    // writes are coalesced). They return false when the file could not be written; the value is
    // kept in memory and written at the next change or synchronize().
    bool setBool(std::string_view key, bool value);
    bool setInteger(std::string_view key, long long value);
    bool setDouble(std::string_view key, double value);
    bool setString(std::string_view key, std::string_view value);
    // A null value removes the key. A value with no property-list form (a null inside) is refused:
    // nothing changes and false is returned.
    bool setObject(std::string_view key, const Value& value);
    bool removeObject(std::string_view key);

    // A copy of every setting.
    Value dictionaryRepresentation() const;
    // Writes pending changes; true when the file is up to date.
    bool synchronize();
    // Writes the standard store's pending changes, if it was opened.
    static bool synchronizeStandard();

    // Coalesced writes: setters keep the change in memory and one write of the file follows
    // kCoalesceSeconds later, made on a worker of the main run loop so that the loop's thread
    // never waits for the disk (and at synchronize(), when the store closes, and
    // when the application goes to the background or terminates), so the traffic counters that every
    // request updates cost no disk write of their own. The standard store works this way; a store
    // opened on a path writes through at every change unless this is switched on.
    static constexpr double kCoalesceSeconds = 1.0;
    void setCoalescesWrites(bool on);
    bool coalescesWrites() const { return coalesce_; }

    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    bool store(std::string_view key, Value value);
    std::optional<std::string> fileTextLocked() const;  // the file's text, as the values stand
    bool writeLocked();
    bool writeText(const std::string& xml) const;
    void writeOnWorkerLocked();
    bool commitLocked();

    std::string path_;
    mutable std::mutex mutex_;
    Value values_ = Value::object();
    bool dirty_ = false;
    bool coalesce_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted flushes check it
    std::weak_ptr<Timer> flushTimer_;  // the armed delayed write
    bool writing_ = false;                // a delayed write is on its way on a worker
    std::optional<std::string> queued_;   // the newest text for that worker to write
    std::condition_variable written_;     // the worker is done
};

}  // namespace base
