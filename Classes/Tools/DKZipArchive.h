#pragma once
// Unpacking zip archives (minizip) into a folder, all or nothing.
//
// The archive is unpacked into a staging folder beside the target; only when every entry came
// out whole does the staging folder replace the target. A damaged archive, an entry that fails its
// check sum or cannot be written, and an entry that is not safe to unpack leave the target as it
// was. Unsafe entries are names that are absolute, hold a ".." component, a backslash or a NUL,
// and symbolic links: such an archive is refused as a whole. Entries are written as plain files
// (mode 0644) and folders (0755); stored permissions are not applied.
//
// An archive is refused whole when it holds more entries than Limits::maxEntries or unpacks to
// more than Limits::maxUnpackedBytes; the bytes are counted as they come out (the sizes an archive
// claims are not trusted), so an archive that would fill the disk stops at the cap.
#include <cstdint>
#include <string>

class DKZipArchive {
public:
    DKZipArchive() = delete;

    struct Limits {
        std::uint64_t maxEntries = 10000;
        std::uint64_t maxUnpackedBytes = 256ull * 1024 * 1024;
    };

    // Unpacks `archivePath` so that `destination` holds exactly its entries. False (with a reason
    // in `error`) when nothing changed.
    static bool unzipFile(const std::string& archivePath, const std::string& destination, std::string* error = nullptr);
    static bool unzipFile(const std::string& archivePath, const std::string& destination, const Limits& limits,
                          std::string* error = nullptr);

    // True for an entry name that can be unpacked inside a folder.
    static bool isSafeEntryName(const std::string& name);
};
