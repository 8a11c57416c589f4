/*
 * Unpacks a zip archive through minizip into a fresh staging folder beside the destination, then
 * swaps that folder into place. unzipFile opens the archive with the Archive wrapper. extractAll
 * walks the central directory entry by entry and checks each name, link flag and claimed size
 * before makeFolders and extractCurrent write it. One Budget counts entries and bytes across the
 * whole run. Any failure removes the staging folder and leaves the destination as it was; on
 * success the old destination is renamed aside, the staging folder is renamed onto its name, and
 * the old copy is deleted.
 */
#include "Classes/Tools/DKZipArchive.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Base/Files.h"

namespace {

// Stores the reason only when the caller passed a string for it, and always returns false so that
// callers can write `return fail(...)`.
bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

// Creates every folder of `relative` (a checked entry name) below `root`.
bool makeFolders(const std::string& root, const std::string& relative) {
    // Only the parts before a slash are folders: "a/b/c.txt" creates root/a and root/a/b, and
    // "a/b/" creates both as well. Empty and "." parts, as in "a//./b/", are skipped.
    std::string path = root;
    std::size_t from = 0;
    while (from < relative.size()) {
        std::size_t slash = relative.find('/', from);
        if (slash == std::string::npos) break;
        std::string part = relative.substr(from, slash - from);
        from = slash + 1;
        if (part.empty() || part == ".") continue;
        path += "/" + part;
        // A folder that already exists is accepted through EEXIST. The lstat below then checks
        // that the name really is a folder and not a file or link, so later writes stay below the
        // root.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

class Archive {
public:
    // unzOpen64 gives null for an archive it cannot open; callers test get() before use, and the
    // destructor closes only a handle that was opened.
    explicit Archive(const std::string& path) : file_(unzOpen64(path.c_str())) {}
    ~Archive() {
        if (file_) unzClose(file_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    unzFile get() const { return file_; }

private:
    unzFile file_;
};

bool isLink(const unz_file_info64& info) {
    // Unix attributes live in the upper half of the external attributes when the entry was made
    // on a Unix system (host 3).
    if ((info.version >> 8) != 3) return false;
    // The top 16 bits hold the Unix st_mode, so masking with S_IFMT compares only the file type.
    unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return (mode & S_IFMT) == S_IFLNK;
}

// What the archive has unpacked so far, against its limits.
struct Budget {
    // Copied from the caller; the two counters below add up over every entry of one unzipFile
    // call.
    DKZipArchive::Limits limits;
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
};

// Writes the current entry to `path` (replacing an earlier entry of the same name).
bool extractCurrent(unzFile zip, const std::string& path, Budget& budget, std::string* error) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return fail(error, "an entry cannot be opened");
    // O_TRUNC replaces an earlier entry of the same name, and O_NOFOLLOW refuses to open when the
    // last path component is a link.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        unzCloseCurrentFile(zip);
        return fail(error, "cannot write " + path + ": " + std::strerror(errno));
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    while (true) {
        int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            ok = fail(error, "an entry is damaged");
            break;
        }
        if (n == 0) break;
        // Counts the bytes actually inflated rather than the size the directory claims, so an
        // entry whose stated size is too small still stops at the cap.
        budget.bytes += static_cast<std::uint64_t>(n);
        if (budget.bytes > budget.limits.maxUnpackedBytes) {
            ok = fail(error, "the archive unpacks to more than " + std::to_string(budget.limits.maxUnpackedBytes) +
                                 " bytes");
            break;
        }
        const char* p = buffer.data();
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0) {
            // write may take fewer bytes than asked or be interrupted; the loop retries on EINTR
            // and moves past partial writes until the chunk is written.
            ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = fail(error, "cannot write " + path + ": " + std::strerror(errno));
                break;
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
        if (!ok) break;
    }
    // The descriptor is closed on every path. A close error becomes the reason only when nothing
    // failed earlier, so the first error is the one reported.
    if (::close(fd) != 0 && ok) ok = fail(error, "cannot write " + path);
    // The check sum is verified when the entry is closed after being read to its end.
    int closed = unzCloseCurrentFile(zip);
    if (ok && closed != UNZ_OK) ok = fail(error, "an entry fails its check sum");
    return ok;
}

bool extractAll(unzFile zip, const std::string& staging, Budget& budget, std::string* error) {
    unz_global_info64 global{};
    // The entry count in the directory header allows an early refusal; the running count in the
    // loop still enforces the limit when that header cannot be read.
    if (unzGetGlobalInfo64(zip, &global) == UNZ_OK && global.number_entry > budget.limits.maxEntries)
        return fail(error, "the archive holds more than " + std::to_string(budget.limits.maxEntries) + " entries");
    int status = unzGoToFirstFile(zip);
    if (status == UNZ_END_OF_LIST_OF_FILE) return true;
    while (status == UNZ_OK) {
        if (++budget.entries > budget.limits.maxEntries)
            return fail(error, "the archive holds more than " + std::to_string(budget.limits.maxEntries) + " entries");
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, "the archive's directory is damaged");
        // The first info call only learned the length of the name; this call fetches the name into
        // a string of exactly that many characters.
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size() + 1), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return fail(error, "the archive's directory is damaged");
        if (!DKZipArchive::isSafeEntryName(name)) return fail(error, "unsafe entry name \"" + name + "\"");
        if (isLink(info)) return fail(error, "the entry \"" + name + "\" is a link");
        // Refuses early when the claimed size is more than what is left of the byte budget; the
        // min keeps the subtraction from wrapping once the budget is used up. With a 256 MiB cap
        // and 200 MiB already unpacked, an entry that claims 60 MiB is refused here.
        if (info.uncompressed_size > budget.limits.maxUnpackedBytes - std::min(budget.bytes, budget.limits.maxUnpackedBytes))
            return fail(error, "the archive unpacks to more than " + std::to_string(budget.limits.maxUnpackedBytes) +
                                   " bytes");
        // isSafeEntryName has already rejected the empty name, so back() is valid. A trailing
        // slash marks a folder entry, which needs only makeFolders.
        const bool folder = name.back() == '/';
        if (!makeFolders(staging, name)) return fail(error, "cannot create the folders of " + name);
        if (!folder) {
            std::string path = staging + "/" + name;
            struct stat st {};
            // extractCurrent overwrites a regular file of the same name; anything else under that
            // name, such as a folder made by an earlier entry, refuses the archive.
            if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
                return fail(error, "the entry \"" + name + "\" clashes with a folder");
            if (!extractCurrent(zip, path, budget, error)) return false;
        }
        status = unzGoToNextFile(zip);
    }
    // Any status other than end of list means the walk stopped on an error rather than at the last
    // entry.
    if (status != UNZ_END_OF_LIST_OF_FILE) return fail(error, "the archive's directory is damaged");
    return true;
}

std::string stagingFolderFor(const std::string& destination) {
    std::string pattern = destination + ".unzip-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp replaces the six X's with a unique name and creates the folder with mode 0700; the
    // chmod that follows gives it the 0755 of the other unpacked folders.
    if (!::mkdtemp(buf.data())) return {};
    ::chmod(buf.data(), 0755);
    return std::string(buf.data());
}

// Keeps a lone "/" so that the caller can recognise and refuse the root; "dest//" becomes "dest".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool DKZipArchive::isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    std::size_t from = 0;
    // Looping while from <= size also checks the empty part after a trailing slash. Every
    // component is tested, so "a/../b" fails while "a..b" and "..a" pass.
    while (from <= name.size()) {
        std::size_t slash = name.find('/', from);
        std::string part = name.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (part == "..") return false;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    // A name made only of "." and "/" names the folder itself.
    return name.find_first_not_of("./") != std::string::npos;
}

bool DKZipArchive::unzipFile(const std::string& archivePath, const std::string& destination, std::string* error) {
    return unzipFile(archivePath, destination, Limits{}, error);
}

bool DKZipArchive::unzipFile(const std::string& archivePath, const std::string& destinationPath, const Limits& limits,
                             std::string* error) {
    // Stripping trailing slashes makes the staging and aside names sit beside the folder instead
    // of inside it: "out/" gives "out.unzip-XXXXXX".
    const std::string destination = withoutTrailingSlashes(destinationPath);
    if (destination.empty() || destination == "/") return fail(error, "no destination folder");
    Archive zip(archivePath);
    if (!zip.get()) return fail(error, "not a zip archive: " + archivePath);

    const std::string staging = stagingFolderFor(destination);
    if (staging.empty()) return fail(error, "cannot create a staging folder beside " + destination);
    Budget budget{limits};
    if (!extractAll(zip.get(), staging, budget, error)) {
        base::Files::removeItem(staging);
        return false;
    }

    // Put the new folder in place of the old one; the old one stays until the new one is there.
    std::string old;
    struct stat st {};
    // lstat also finds a dangling link, so whatever holds the destination name is moved aside
    // rather than written over.
    if (::lstat(destination.c_str(), &st) == 0) {
        old = stagingFolderFor(destination);
        if (!old.empty()) ::rmdir(old.c_str());  // a free name; the old target (file or folder) goes there
        // If the aside name cannot be made or the rename fails, the staging folder is discarded
        // and the destination is still in its place.
        if (old.empty() || ::rename(destination.c_str(), old.c_str()) != 0) {
            if (!old.empty()) base::Files::removeItem(old);
            base::Files::removeItem(staging);
            return fail(error, "cannot move the old " + destination + " aside");
        }
    }
    if (::rename(staging.c_str(), destination.c_str()) != 0) {
        std::string reason = std::strerror(errno);
        // When the new folder cannot be moved in, the old one is moved back, so the destination
        // ends as it began.
        if (!old.empty()) ::rename(old.c_str(), destination.c_str());
        base::Files::removeItem(staging);
        return fail(error, "cannot put " + destination + " in place: " + reason);
    }
    // The old copy is deleted only after the new folder holds the destination name.
    if (!old.empty()) base::Files::removeItem(old);
    return true;
}
