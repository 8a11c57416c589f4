/*
 * Owns one regular file in Paths::tmpDir() and unlinks it on destruction or reset(), but only
 * while that name still leads to the same file, recognised by the device and inode recorded when
 * it was taken. create() takes the first free numbered name, write() stores given bytes under a
 * plain name, and adopt() takes an existing file of that folder. Moves hand ownership over by
 * clearing the source's path, and release() gives it up without deleting.
 */
#include "Platform/Base/TempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"

namespace base {

namespace {

// Numbers tried for a new name; far more files than the folder ever holds at once.
constexpr int kMaxNumber = 1000000;

bool taken(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;  // anything there (a dangling link too) takes the name
}

}  // namespace

TempFile::~TempFile() { reset(); }

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), device_(other.device_), inode_(other.inode_) {
    // With its path empty, the source's reset() does nothing, so only one object ever unlinks the
    // file.
    other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        // The file this object owned goes first, before it takes the other's.
        reset();
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
        other.path_.clear();
    }
    return *this;
}

std::optional<TempFile> TempFile::ofFileAt(const std::string& path) {
    struct stat st{};
    // lstat does not follow a link: only a regular file at the path itself is owned.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TempFile(path, st.st_dev, st.st_ino);
}

std::optional<TempFile> TempFile::create(std::string_view extension, std::string* error) {
    std::string ext;
    // Only letters and digits stay: ".p/df" gives "pdf", and an extension without any gives names
    // like "1.".
    for (char c : extension)
        if (std::isalnum(static_cast<unsigned char>(c))) ext += c;
    const std::string dir = Paths::tmpDir();
    // Names are tried as "1.ext", "2.ext" and so on, and the first free one wins.
    for (int n = 1; n < kMaxNumber; ++n) {
        const std::string path = Files::appendPathComponent(dir, std::to_string(n) + "." + ext);
        if (taken(path)) continue;
        std::string why;
        if (Files::createExclusive(path, 0600, {}, &why)) {
            if (auto file = ofFileAt(path)) return file;
            ::unlink(path.c_str());
            why = "the new file is gone";
        }
        // Taken between the look and the creation: the next number; anything else ends the search.
        if (!taken(path)) {
            log("TempFile: cannot create a file in " + dir + ": " + why);
            if (error) *error = why;
            return std::nullopt;
        }
    }
    if (error) *error = "no free name";
    return std::nullopt;
}

std::optional<TempFile> TempFile::write(std::string_view name, std::string_view bytes, std::string* error) {
    if (!Files::isPlainFileName(name)) {
        if (error) *error = "not a plain file name";
        return std::nullopt;
    }
    const std::string path = Files::appendPathComponent(Paths::tmpDir(), name);
    if (!Files::writeFileAtomicallyWithMode(path, bytes, 0600, error)) return std::nullopt;
    return ofFileAt(path);
}

std::optional<TempFile> TempFile::adopt(const std::string& path) {
    const std::string name = Files::lastPathComponent(path);
    // Only a plain name directly inside the temporary folder is adopted.
    if (!Files::isPlainFileName(name) || Files::deletingLastPathComponent(path) != Paths::tmpDir()) return std::nullopt;
    return ofFileAt(path);
}

void TempFile::removeLeftovers() {
    const std::string dir = Paths::tmpDir();
    const auto names = Files::listDirectory(dir);
    if (!names) return;
    for (const auto& name : *names) {
        std::string error;
        // A failure is logged and the remaining entries are still removed.
        if (!Files::removeItem(Files::appendPathComponent(dir, name), &error)) log("TempFile: " + error);
    }
}

std::string TempFile::name() const { return Files::lastPathComponent(path_); }

std::string TempFile::release() {
    std::string path = std::move(path_);
    // A moved-from string is left unspecified; clearing it makes reset() and the destructor do
    // nothing.
    path_.clear();
    return path;
}

void TempFile::reset() {
    if (path_.empty()) return;
    struct stat st{};
    // Another file under this name since is someone else's.
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
    // Ownership ends even when the file was gone or replaced.
    path_.clear();
}

}  // namespace base
