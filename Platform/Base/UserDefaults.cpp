/*
 * Keeps typed settings in memory under one mutex and saves them as an XML property list, either
 * straight away on each change or through a delayed write whose disk work runs on a worker of the
 * main run loop. Setters go through store() and commitLocked(), which picks between writing at
 * once (writeLocked) and arming a delayed flush that ends in writeOnWorkerLocked. dirty_ marks
 * unsaved changes, while writing_, queued_ and written_ let synchronize() and the destructor wait
 * for a worker write before writing themselves. A shared standard store is created lazily on first
 * use and can be renamed or dropped.
 */
#include "Platform/Base/UserDefaults.h"

#include <cstdio>

#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"

namespace base {
namespace {

std::mutex gStandardMutex;
std::string gStandardName = "com.dravik.client";
std::unique_ptr<UserDefaults> gStandard;

}  // namespace

// Opens the store on first call, with coalesced writes. The returned reference stays valid until
// setStandardName or resetStandard drops the store.
UserDefaults& UserDefaults::standard() {
    std::lock_guard<std::mutex> lock(gStandardMutex);
    if (!gStandard) {
        std::string path = Files::appendPathComponent(Paths::preferencesDir(), gStandardName + ".plist");
        gStandard = std::make_unique<UserDefaults>(std::move(path));
        gStandard->setCoalescesWrites(true);
    }
    return *gStandard;
}

void UserDefaults::setStandardName(const std::string& name) {
    std::lock_guard<std::mutex> lock(gStandardMutex);
    // A name that is not a plain file name is replaced by the built-in one. Dropping the store
    // runs its destructor, which saves pending changes before the next standard() opens the file
    // under the new name.
    gStandardName = Files::isPlainFileName(name) ? name : "com.dravik.client";
    gStandard.reset();
}

void UserDefaults::resetStandard() {
    std::lock_guard<std::mutex> lock(gStandardMutex);
    gStandard.reset();
}

bool UserDefaults::synchronizeStandard() {
    std::lock_guard<std::mutex> lock(gStandardMutex);
    // A store that was never opened has nothing pending, so this counts as up to date.
    return gStandard ? gStandard->synchronize() : true;
}

// Runs before the members are destroyed, so alive_ still exists while this final write waits for
// any worker and saves what is left.
UserDefaults::~UserDefaults() { synchronize(); }

void UserDefaults::setCoalescesWrites(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    coalesce_ = on;
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
    // With no file yet, the store starts empty and the file is created at the first write.
    if (!Files::exists(path_)) return;
    std::string error;
    auto loaded = PropertyList::readDictionaryFile(path_, &error);
    if (loaded) {
        values_ = std::move(*loaded);
        return;
    }
    // Keep the unreadable file for inspection instead of overwriting it at the next change.
    log("UserDefaults: cannot read " + path_ + ": " + error);
    std::rename(path_.c_str(), (path_ + ".unreadable").c_str());
}

bool UserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = member(values_, key);
    return v ? boolValue(*v) : false;
}

long long UserDefaults::integerForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = member(values_, key);
    return v ? longLongValue(*v) : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = member(values_, key);
    return v ? doubleValue(*v) : 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = member(values_, key);
    // Numbers are turned into text by description(), so an integer 12 reads as "12". Booleans,
    // arrays and objects give nothing.
    if (!v || !(v->is_string() || v->is_number())) return std::nullopt;
    return description(*v);
}

Value UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = member(values_, key);
    return v ? *v : Value();
}

bool UserDefaults::setBool(std::string_view key, bool value) { return store(key, Value(value)); }
bool UserDefaults::setInteger(std::string_view key, long long value) { return store(key, Value(value)); }
bool UserDefaults::setDouble(std::string_view key, double value) { return store(key, Value(value)); }
bool UserDefaults::setString(std::string_view key, std::string_view value) { return store(key, Value(std::string(value))); }

bool UserDefaults::setObject(std::string_view key, const Value& value) {
    // A null value means "remove", so a null is never stored under a key.
    if (value.is_null()) return removeObject(key);
    std::string error;
    if (!PropertyList::isRepresentable(value, &error)) {
        log("UserDefaults: not stored " + std::string(key) + ": " + error);
        return false;
    }
    return store(key, value);
}

bool UserDefaults::removeObject(std::string_view key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    // Nothing changes for an absent key, but changes left unsaved by an earlier failed write are
    // written here.
    if (it == values_.end()) return dirty_ ? writeLocked() : true;
    values_.erase(it);
    dirty_ = true;
    return commitLocked();
}

Value UserDefaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_;
}

bool UserDefaults::synchronize() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waiting first stops a worker's older text from landing on disk after the direct write below.
    written_.wait(lock, [this] { return !writing_; });
    return dirty_ ? writeLocked() : true;
}

bool UserDefaults::store(std::string_view key, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The same value again changes nothing: nothing to write (a launch sets many as they were).
    if (auto it = values_.find(key); it != values_.end() && *it == value) return true;
    values_[std::string(key)] = std::move(value);
    dirty_ = true;
    return commitLocked();
}

bool UserDefaults::commitLocked() {
    // Returns true in coalesced mode even though nothing has reached the disk yet. The timer is
    // looked at and armed only from inside the post, on the loop's thread.
    if (!coalesce_) return writeLocked();
    // The loop's thread arms one delayed write; changes until it fires ride along with it.
    std::weak_ptr<int> alive = alive_;
    RunLoop::main().post([this, alive] {
        // The store may have been destroyed between the post and its run. The weak pointer expires
        // with alive_, so the lambda never touches a dead this.
        if (alive.expired()) return;
        std::lock_guard<std::mutex> lock(mutex_);
        // A valid timer is already armed, and the change will be carried by that pending flush.
        if (auto t = flushTimer_.lock(); t && t->isValid()) return;
        flushTimer_ = RunLoop::main().callLater(kCoalesceSeconds, [this, alive] {
            if (alive.expired()) return;
            std::lock_guard<std::mutex> lock(mutex_);
            if (dirty_) writeOnWorkerLocked();
        });
    });
    return true;
}

std::optional<std::string> UserDefaults::fileTextLocked() const {
    std::string error;
    auto xml = PropertyList::writeXml(values_, &error);
    if (!xml) log("UserDefaults: cannot save " + path_ + ": " + error);
    return xml;
}

bool UserDefaults::writeLocked() {
    auto xml = fileTextLocked();
    // When making the text or writing it fails, dirty_ stays set so the next change or
    // synchronize() tries again.
    if (!xml || !writeText(*xml)) return false;
    dirty_ = false;
    return true;
}

bool UserDefaults::writeText(const std::string& xml) const {
    std::string error;
    std::string dir = Files::deletingLastPathComponent(path_);
    // A failure to create the directory shows up as the write failing just below.
    if (!dir.empty() && !Files::isDirectory(dir)) Files::createDirectory(dir, true, &error);
    if (!Files::writeFileAtomically(path_, xml, &error)) {
        log("UserDefaults: cannot save " + path_ + ": " + error);
        return false;
    }
    return true;
}

void UserDefaults::writeOnWorkerLocked() {
    // The text is made here, as the values stand; the disk (a flush that can take as long as a
    // frame or more) is left to a worker, so the loop's thread never waits for it.
    auto xml = fileTextLocked();
    if (!xml) return;
    // dirty_ is cleared when the text is made, not when the worker finishes. A failed worker write
    // sets it again.
    dirty_ = false;
    // A newer text replaces an older one that is still queued, so a busy worker writes only the
    // latest state.
    queued_ = std::move(*xml);
    if (writing_) return;  // the worker on its way writes the newest text after its own
    writing_ = true;
    RunLoop::main().runOnWorker([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (queued_) {
            const std::string text = std::move(*queued_);
            queued_.reset();
            // The mutex is released during the disk write so setters and the loop's thread are not
            // held up. A text queued meanwhile is picked up by the next turn of the loop.
            lock.unlock();
            const bool written = writeText(text);
            lock.lock();
            if (!written && !queued_) dirty_ = true;  // written again at the next change or synchronize()
        }
        writing_ = false;
        // Wakes synchronize() callers waiting for the worker to finish.
        written_.notify_all();
    });
}

}  // namespace base
