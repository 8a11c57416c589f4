#pragma once
// File-system operations of the client, each reporting failure (false / nothing, with a message in
// `error` when given) instead of throwing. Whole files are written atomically: the bytes go to a
// temporary name in the same folder, are flushed to disk and renamed over the target, so a reader
// sees either the old file or the new one, never a part.
//
// Path texts are handled as the platform's path helpers do ("/" separated, no normalisation).
// Names that come from the server or the user go through plainFileName() before they are joined
// to a folder.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class Files {
public:
    static bool exists(const std::string& path);
    static bool isDirectory(const std::string& path);
    // Creates `path` (mode 0755 less the umask). With `intermediates`, missing parents are created
    // too and an existing folder is success; without, the parent must exist and `path` must not.
    static bool createDirectory(const std::string& path, bool intermediates, std::string* error = nullptr);
    // Removes a file, a link or a whole folder tree (links are removed, never followed). Errors
    // are reported; what could be removed is removed.
    static bool removeItem(const std::string& path, std::string* error = nullptr);
    static std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr);
    // Replaces `path` by `bytes` atomically (mode 0644 less the umask, or the old file's mode). On
    // failure the old file is untouched and no temporary file is left behind.
    static bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);
    // The same with the new file's mode given (a credentials file: 0600).
    static bool writeFileAtomicallyWithMode(const std::string& path, std::string_view bytes, mode_t mode,
                                            std::string* error = nullptr);
    // Creates `path` exclusively (fails when anything exists there, links included) with `mode`
    // and writes `bytes` into it.
    static bool createExclusive(const std::string& path, mode_t mode, std::string_view bytes = {},
                                std::string* error = nullptr);
    // Removes what atomic writes of `path` that were cut off (by a crash or a kill) left beside
    // it: the temporary files only such a write makes, "." + the file's name + "." + six letters
    // or digits, when they are plain files. Nothing else in the folder is touched. For the start of
    // a run, before anything writes `path`.
    static void removeInterruptedWrites(const std::string& path);
    static std::optional<std::uint64_t> fileSize(const std::string& path);
    // Names in a folder, sorted, without "." and "..".
    static std::optional<std::vector<std::string>> listDirectory(const std::string& path, std::string* error = nullptr);

    // ---- path texts ----
    // True for a name that can be joined to a folder as a single entry: not empty, not "." or "..",
    // no "/", "\", NUL or control characters.
    static bool isPlainFileName(std::string_view name);
    // `name` itself when it is plain; nothing otherwise (the file is then treated as missing).
    static std::optional<std::string> plainFileName(std::string_view name);
    // "a/b" + "c" -> "a/b/c" (exactly one "/" between).
    static std::string appendPathComponent(std::string_view dir, std::string_view name);
    static std::string lastPathComponent(std::string_view path);
    static std::string deletingLastPathComponent(std::string_view path);
    // Extension of the last component without the dot ("a.tar.gz" -> "gz", ".profile" -> "").
    static std::string pathExtension(std::string_view path);
    static std::string deletingPathExtension(std::string_view path);

    // ---- test support ----
    // When set, every atomic write asks the hook with the target path; true makes that write fail
    // half-way as a full disk would (ENOSPC), exercising the clean-up path.
    static void setWriteFaultHookForTesting(std::function<bool(const std::string& path)> hook);
};

// An open file for writing (downloads, captured streams). Closes on destruction.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens `path` for writing at offset 0, creating it (mode 0644) or emptying it. A file that is
    // already empty (one made for a download) is not truncated again: on ext4 a truncation to
    // nothing makes the file's close start writing it out at once, and removing it later wait for
    // its blocks to be freed.
    static std::optional<FileHandle> openForWriting(const std::string& path, std::string* error = nullptr);
    // Creates `path` exclusively with `mode` (fails when anything exists there).
    static std::optional<FileHandle> createExclusive(const std::string& path, mode_t mode, std::string* error = nullptr);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Writes all of `bytes` (retrying short writes).
    bool write(std::string_view bytes, std::string* error = nullptr);
    bool sync();
    bool close(std::string* error = nullptr);
    // Gives the descriptor up to the caller, who closes it.
    int release();

private:
    explicit FileHandle(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace base
