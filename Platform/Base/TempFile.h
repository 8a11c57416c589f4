#pragma once
// TempFile: one file of the private temporary folder (Paths::tmpDir()), owned by one object and
// removed when that object goes. Downloads, captured photos and movies and signatures live in
// such files, so none outlives what needs it; what a crash leaves behind goes at the next start
// (removeLeftovers).
//
// A file is only removed while it is still the one its owner made: a file written over it under
// the same name (a new signature replacing an older one) belongs to its own owner, and the older
// owner leaves it in place.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace base {

class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // A new empty file "<n>.<extension>" (n the smallest free number from 1, the extension's
    // letters and digits only), created exclusively with mode 0600, so no two callers get the same
    // name and nothing else can put a file or a link there. Nothing when the folder cannot be
    // written (`error` says why).
    static std::optional<TempFile> create(std::string_view extension, std::string* error = nullptr);
    // `bytes` under the plain file name `name`, replacing what has that name (through a new private
    // file renamed over it: a link there is replaced, not followed). Nothing for a name that is not
    // plain, or when the write failed (nothing is left behind then).
    static std::optional<TempFile> write(std::string_view name, std::string_view bytes, std::string* error = nullptr);
    // Takes over the file at `path` when it is a file (not a link or a folder) directly in the
    // private folder; nothing for any other path.
    static std::optional<TempFile> adopt(const std::string& path);
    // Removes everything in the private folder: at the start of a run, whatever an earlier run left.
    static void removeLeftovers();

    explicit operator bool() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The file's name in the private folder.
    std::string name() const;
    // Gives the file up: it stays where it is and nobody removes it. Its path.
    std::string release();
    // Removes the file now (when it is still this one's).
    void reset();

private:
    TempFile(std::string path, dev_t device, ino_t inode) : path_(std::move(path)), device_(device), inode_(inode) {}
    static std::optional<TempFile> ofFileAt(const std::string& path);

    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace base
