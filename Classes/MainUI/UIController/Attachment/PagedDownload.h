#pragma once
// PagedDownload: what a viewer of one server file knows apart from its views — the file's
// attribute, the page count the server gave, the pages that arrived (kept by their number, each in
// a file of its own in the private temporary folder), the pages on their way, and the transfers
// that fetch them. The file viewer and the document page viewer keep one each.
//
// A page is missing, on its way, kept, or past the end (below 1, or above a known count). Only a
// missing page is fetched; a page that fails is missing again (its file gone), so the next turn to
// it asks once more. A page whose file turns out to be of no use is forgotten the same way.
//
// The count comes from a reply's "Content-Page" ("<page>/<count>"), read while no count of two or
// more pages is known; the count is read as the platform reads a number ("12abc" is 12, no digits
// is 0) and kept within 0 … kMaxPages.
//
// Page files are named "<n>.<extension>": the file name's own extension when it is plain (letters
// and digits, at most ten, in small letters), else "bin"; a "preview" is a page picture, saved as
// "jpg" (for every file, or for "doc" and "txt" only, as the viewer asks).
//
// Everything the download holds goes with it: its files are removed, and a transfer still running
// reports to nobody.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/TempFile.h"
#include "Platform/Base/Value.h"

class PagedDownload {
public:
    // Counts from the server are outside input.
    static constexpr int kMaxPages = 1000000;
    static constexpr std::size_t kMaxExtensionLength = 10;

    // Which previews are saved as pictures.
    enum class PreviewPictures { Always, OfDocAndText };
    enum class PageState { Missing, OnItsWay, Kept, PastTheEnd };

    // Who hears of a page's transfer.
    struct Handlers {
        std::function<void(int page, const base::Value& reply)> arrived;
        // The page is missing again; answers whether the failure was shown.
        std::function<bool(int page, const std::string& code, const std::string& message)> failed;
    };

    // The count of a "Content-Page" text, within 0 … kMaxPages; nothing without a "/".
    static std::optional<int> pageCountOf(std::string_view contentPage);
    // The extension a file named `fileName` is saved under ("bin" when its own is not plain).
    static std::string safeExtension(std::string_view fileName);

    explicit PagedDownload(PreviewPictures previewPictures = PreviewPictures::Always);
    PagedDownload(const PagedDownload&) = delete;
    PagedDownload& operator=(const PagedDownload&) = delete;

    // {"fileName", "fileLocation", "actionType" ("download" | "preview"), "dataFrom", optional "type"}.
    void setFileAttribute(const base::Value& attribute);
    const base::Value& fileAttribute() const { return attribute_; }
    // The extension of this file's page files.
    std::string pageExtension() const;

    // ---- the page count ----
    // 0 until a reply named two pages or more.
    int pageCount() const { return pageCount_; }
    bool hasPages() const { return pageCount_ >= 2; }
    // Reads `reply`'s "Content-Page" while no count is known: the count read (also one below two,
    // which leaves the document without pages), or nothing when none was read.
    std::optional<int> readPageCount(const base::Value& reply);

    // ---- pages ----
    PageState stateOf(int page) const;
    bool isKept(int page) const { return stateOf(page) == PageState::Kept; }
    bool isFetching() const { return !onTheirWay_.empty(); }
    // The page asked for last (0 before any).
    int lastAsked() const { return lastAsked_; }
    // The file of a kept page, else empty.
    std::string pageFile(int page) const;
    // Every file the download holds, kept or on its way.
    std::vector<std::string> files() const;

    // Makes the file of a missing page (empty, private) and marks the page on its way: its path,
    // or empty when the page is not missing or no file can be made.
    std::string begin(int page);
    // The page's file holds the page: it is kept.
    void arrived(int page);
    // The page did not come: missing again, its file gone.
    void failed(int page);
    // A kept page whose file is of no use: missing again, its file gone.
    void forget(int page);

    // ---- transfers ----
    enum class Fetch { Started, NotMissing, NoFile };
    // Begins a missing page and asks the server for it; `handlers` hear of it after the download
    // has taken the outcome (arrived() or failed()).
    Fetch fetch(int page, Handlers handlers);

private:
    class Transfer;
    struct OnItsWay {
        base::TempFile file;
        std::shared_ptr<Transfer> transfer;
    };
    void transferEnded(int page, const base::Value* reply, const std::string& code, const std::string& message);

    PreviewPictures previewPictures_;
    base::Value attribute_ = base::Value::object();
    int pageCount_ = 0;
    int lastAsked_ = 0;
    std::map<int, base::TempFile> kept_;
    // After the kept pages: goes first, so no transfer is left writing into a file.
    std::map<int, OnItsWay> onTheirWay_;
};
