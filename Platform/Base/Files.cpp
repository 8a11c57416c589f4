/*
 * Implements Files and FileHandle on POSIX calls, each failure going through fail(), which fills
 * the optional error text with the action, the path and strerror of the code, and returns false.
 * Whole-file writes run through atomicWrite: a mkostemp temporary beside the target gets its mode,
 * all the bytes and an fsync, is closed, renamed over the target, and then the folder is synced.
 * removeInterruptedWrites deletes temporaries with that same naming that an interrupted run left
 * behind. A test hook, kept under a mutex, can make an atomic write fail half-way. FileHandle owns
 * one descriptor, moved and never copied, and closes it on destruction unless released.
 */
#include "Platform/Base/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace base {
namespace {

// Guards gWriteFault, which setWriteFaultHookForTesting sets and every atomicWrite reads, possibly
// from other threads.
std::mutex gHookMutex;
std::function<bool(const std::string&)> gWriteFault;

// Always false, so callers can write "return fail(...)"; `err` must be an errno value captured
// before any later call could change errno.
bool fail(std::string* error, const std::string& what, const std::string& path, int err) {
    if (error) *error = what + " " + path + ": " + std::strerror(err);
    return false;
}

// Loops because write may take fewer bytes than asked: for 100000 bytes a first return of 65536
// advances p and leaves 34464. EINTR retries; any other error stores errno in err and stops with
// the file partly written.
bool writeAll(int fd, std::string_view bytes, int& err) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// A bare name such as "a.txt" has no folder part, so "." stands in for the working folder that
// mkostemp and the folder sync need.
std::string parentOf(const std::string& path) {
    std::string dir = Files::deletingLastPathComponent(path);
    return dir.empty() ? std::string(".") : dir;
}

// The temporary file of an atomic write of `path` is "<dir>/.<name>.XXXXXX", the X made by
// mkostemp from letters and digits.
constexpr std::string_view kTemporaryMarks = "XXXXXX";

// For "/d/cache.db" this gives ".cache.db.", making the template "/d/.cache.db.XXXXXX";
// removeInterruptedWrites matches the same prefix, so both depend on this shape.
std::string temporaryPrefix(const std::string& path) { return "." + Files::lastPathComponent(path) + "."; }

bool atomicWrite(const std::string& path, std::string_view bytes, std::optional<mode_t> mode, std::string* error) {
    if (path.empty()) return fail(error, "cannot write", path, ENOENT);
    const std::string dir = parentOf(path);
    std::string tmpl = Files::appendPathComponent(dir, temporaryPrefix(path) + std::string(kTemporaryMarks));
    // mkostemp replaces the six X in tmpl in place and creates the file exclusively; the temporary
    // sits in the target's folder because rename cannot cross file systems.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, "cannot create a temporary file for", path, errno);
    const std::string tmp = tmpl;
    // Closes and unlinks the temporary so a failed write leaves nothing beside the target, then
    // reports `err`.
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(error, "cannot write", path, err);
    };

    // A given mode wins; otherwise an existing regular file keeps its permission bits (07777 also
    // keeps setuid, setgid and sticky); otherwise 0644. It is set before any byte is written, so
    // the target has it from the moment of the rename.
    mode_t finalMode = 0644;
    struct stat old{};
    if (mode)
        finalMode = *mode;
    else if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        finalMode = old.st_mode & 07777;
    if (::fchmod(fd, finalMode) != 0) return abandon(errno);

    // Only the hook's answer is taken out of the lock, so the write itself runs unlocked.
    bool inject = false;
    {
        std::lock_guard<std::mutex> lock(gHookMutex);
        if (gWriteFault) inject = gWriteFault(path);
    }
    int err = 0;
    // The fault writes half the bytes (10 of 21) before abandoning with ENOSPC, so cleanup meets a
    // really partial temporary while the target stays untouched.
    if (inject) {
        writeAll(fd, bytes.substr(0, bytes.size() / 2), err);
        return abandon(ENOSPC);
    }
    if (!writeAll(fd, bytes, err)) return abandon(err);
    // The data reaches the disk before the rename, so after a crash the target never names a file
    // whose contents were lost.
    if (::fsync(fd) != 0) return abandon(errno);
    // The descriptor is gone after close, even a failed one, so the temporary is unlinked here
    // rather than through abandon, which would close it again.
    if (::close(fd) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return fail(error, "cannot write", path, err);
    }
    // rename replaces the target in one step; on failure the old file stays and the temporary is
    // removed.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return fail(error, "cannot replace", path, err);
    }
    // Make the rename itself durable (best effort).
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures here are ignored: the target is already replaced, so the result stays true.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

// A name qualifies only with the exact length of prefix plus six, the prefix, six ASCII letters or
// digits, and lstat showing a regular file. For "/d/a.db", ".a.db.Q3x9Zk" is removed, while
// ".a.db.tmp" (wrong length) and a link of a matching name are skipped. Unlink errors are ignored.
void Files::removeInterruptedWrites(const std::string& path) {
    if (path.empty()) return;
    const std::string dir = parentOf(path);
    const std::string prefix = temporaryPrefix(path);
    const auto names = listDirectory(dir);
    if (!names) return;
    for (const std::string& name : *names) {
        if (name.size() != prefix.size() + kTemporaryMarks.size() || !name.starts_with(prefix)) continue;
        const std::string_view marks = std::string_view(name).substr(prefix.size());
        const bool made = std::all_of(marks.begin(), marks.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
        if (!made) continue;
        const std::string leftover = appendPathComponent(dir, name);
        struct stat st{};
        if (::lstat(leftover.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        ::unlink(leftover.c_str());
    }
}

bool Files::exists(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool Files::isDirectory(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Files::createDirectory(const std::string& path, bool intermediates, std::string* error) {
    if (path.empty()) return fail(error, "cannot create folder", path, ENOENT);
    if (!intermediates) {
        if (::mkdir(path.c_str(), 0755) != 0) return fail(error, "cannot create folder", path, errno);
        return true;
    }
    // Create each missing component in turn.
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (part.empty()) continue;
        // EEXIST is accepted even when a file has the name, so the check after the loop turns that
        // case into ENOTDIR.
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return fail(error, "cannot create folder", part, errno);
    }
    if (!isDirectory(path)) return fail(error, "cannot create folder", path, ENOTDIR);
    return true;
}

bool Files::removeItem(const std::string& path, std::string* error) {
    if (path.empty()) return fail(error, "cannot remove", path, ENOENT);
    std::error_code ec;
    struct stat st{};
    // std::filesystem::remove_all reports no error for a missing path, so lstat first makes a
    // missing path a failure.
    if (::lstat(path.c_str(), &st) != 0) return fail(error, "cannot remove", path, errno);
    std::filesystem::remove_all(path, ec);
    if (ec) return fail(error, "cannot remove", path, ec.value());
    return true;
}

std::optional<std::string> Files::readFile(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(error, "cannot read", path, errno);
        return std::nullopt;
    }
    struct stat st{};
    // If fstat fails, st stays zeroed: the read goes ahead and the reserve is skipped.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fail(error, "cannot read", path, EISDIR);
        return std::nullopt;
    }
    std::string out;
    // The size is only a reservation; reading runs until read returns 0, so a file that grows or
    // reports size 0 is still read whole.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            fail(error, "cannot read", path, err);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

bool Files::writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    return atomicWrite(path, bytes, std::nullopt, error);
}

bool Files::writeFileAtomicallyWithMode(const std::string& path, std::string_view bytes, mode_t mode, std::string* error) {
    return atomicWrite(path, bytes, mode, error);
}

bool Files::createExclusive(const std::string& path, mode_t mode, std::string_view bytes, std::string* error) {
    auto file = FileHandle::createExclusive(path, mode, error);
    if (!file) return false;
    // A failed write closes and unlinks the new file so nothing partial is left; a close failure
    // after a full write is reported but the file stays.
    if (!file->write(bytes, error)) {
        file->close();
        ::unlink(path.c_str());
        return false;
    }
    return file->close(error);
}

std::optional<std::uint64_t> Files::fileSize(const std::string& path) {
    struct stat st{};
    // stat follows links; directories have no size here.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::vector<std::string>> Files::listDirectory(const std::string& path, std::string* error) {
    DIR* d = ::opendir(path.c_str());
    if (!d) {
        fail(error, "cannot list", path, errno);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(d);
    // readdir gives no set order, so names are sorted for stable results.
    std::sort(names.begin(), names.end());
    return names;
}

bool Files::isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Only single bytes are checked: bytes from 0x80 up, as in UTF-8 names, pass.
        auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

std::optional<std::string> Files::plainFileName(std::string_view name) {
    if (!isPlainFileName(name)) return std::nullopt;
    return std::string(name);
}

std::string Files::appendPathComponent(std::string_view dir, std::string_view name) {
    std::string out(dir);
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

std::string Files::lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Files::deletingLastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    // "a" gives "" (parentOf maps it to "."), "/a" gives "/", "a/b/" gives "a".
    if (slash == std::string_view::npos) return std::string();
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string Files::pathExtension(std::string_view path) {
    std::string last = lastPathComponent(path);
    std::size_t dot = last.rfind('.');
    // A dot at position 0 is part of the name, so ".profile" has no extension; "a." gives "" too.
    if (dot == std::string::npos || dot == 0) return std::string();
    return last.substr(dot + 1);
}

std::string Files::deletingPathExtension(std::string_view path) {
    std::string ext = pathExtension(path);
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // With no extension a trailing dot is still cut ("a." gives "a"), except for "." and "..".
    // Otherwise the extension and its dot go: "x/a.tar.gz" gives "x/a.tar", "a.txt/" gives "a".
    if (ext.empty()) {
        if (!p.empty() && p.back() == '.' && lastPathComponent(p) != "." && lastPathComponent(p) != "..") p.pop_back();
        return p;
    }
    return p.substr(0, p.size() - ext.size() - 1);
}

void Files::setWriteFaultHookForTesting(std::function<bool(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(gHookMutex);
    gWriteFault = std::move(hook);
}

// ---- FileHandle ----

FileHandle::~FileHandle() {
    // Close errors are lost here; close() reports them.
    if (fd_ >= 0) ::close(fd_);
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // The self check keeps a self-move from closing the descriptor it keeps.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::optional<FileHandle> FileHandle::openForWriting(const std::string& path, std::string* error) {
    // No O_TRUNC: truncation happens below only when the file holds data. On any failure after
    // open, `file` closes the descriptor as it is destroyed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail(error, "cannot open", path, errno);
        return std::nullopt;
    }
    FileHandle file(fd);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || (st.st_size > 0 && ::ftruncate(fd, 0) != 0)) {
        fail(error, "cannot empty", path, errno);
        return std::nullopt;
    }
    return file;
}

int FileHandle::release() {
    int fd = fd_;
    // After release, close() and the destructor leave the descriptor alone.
    fd_ = -1;
    return fd;
}

std::optional<FileHandle> FileHandle::createExclusive(const std::string& path, mode_t mode, std::string* error) {
    // O_EXCL with O_NOFOLLOW fails when anything is at `path`, a dangling link included.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        fail(error, "cannot create", path, errno);
        return std::nullopt;
    }
    return FileHandle(fd);
}

bool FileHandle::write(std::string_view bytes, std::string* error) {
    // The handle keeps no path, so messages say "a closed file" or "file".
    if (fd_ < 0) return fail(error, "cannot write", "a closed file", EBADF);
    int err = 0;
    if (!writeAll(fd_, bytes, err)) return fail(error, "cannot write", "file", err);
    return true;
}

// False on a closed handle as well as on a failed fsync.
bool FileHandle::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool FileHandle::close(std::string* error) {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    // fd_ is cleared whatever close returns, so nothing closes that descriptor a second time; a
    // closed handle returns true.
    fd_ = -1;
    if (rc != 0) return fail(error, "cannot close", "file", errno);
    return true;
}

}  // namespace base
