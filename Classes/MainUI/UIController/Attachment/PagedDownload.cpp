/*
 * Keeps a server file's pages, each in its own temporary file, and moves each page from missing to
 * on its way to kept, or back to missing when it fails. fetch makes the page's file through begin,
 * creates a Transfer that the page's onTheirWay_ entry holds, and passes the DAO the path and the
 * transfer as delegate. The transfer's callbacks first tell the download (arrived or failed), then
 * the caller's handlers. pageCountOf and readPageCount turn "Content-Page" into a count;
 * safeExtension and pageExtension pick the files' extension.
 */
#include "Classes/MainUI/UIController/Attachment/PagedDownload.h"

#include <algorithm>

#include "Classes/MainUI/DKViewController.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Classes/Server/DravikServerDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Text.h"

// One page on its way: the transfer holds it weakly and the download owns it, so a download that
// goes drops it; it then tells the transfer to go on quietly.
class PagedDownload::Transfer : public DKServer2ViewDelegate {
public:
    Transfer(PagedDownload& owner, int page, Handlers handlers)
        : owner_(owner), page_(page), handlers_(std::move(handlers)) {}
    ~Transfer() override {
        // done_ is set by either callback, so only a transfer dropped before any reply posts this;
        // a finished one goes silently.
        if (!done_)
            base::NotificationCenter::defaultCenter().post(DKViewController::kViewControllerDeallocNotification,
                                                           static_cast<const void*>(this));
    }

    bool getDataFromServerSuccess(const base::Value& result) override {
        done_ = true;
        // The download lets go of this transfer, and the handlers may close the viewer and the
        // download with it: nothing of either is touched after.
        Handlers handlers = handlers_;
        const int page = page_;
        // The file moves into kept_ before the handler runs, so a handler that asks pageFile(page)
        // or isKept(page) already sees the page kept.
        owner_.arrived(page);
        if (handlers.arrived) handlers.arrived(page, result);
        return true;
    }
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override {
        done_ = true;
        Handlers handlers = handlers_;
        const int page = page_;
        owner_.failed(page);
        // Returns the handler's answer, and false when there is no failed handler.
        return handlers.failed && handlers.failed(page, code, message);
    }

private:
    PagedDownload& owner_;
    int page_;
    Handlers handlers_;
    bool done_ = false;
};

// ---- what the server says ----

std::optional<int> PagedDownload::pageCountOf(std::string_view contentPage) {
    // For "3/12" the slash is at 1 and "12" gives 12; for "1/5000000" the count is clamped to
    // kMaxPages (1000000); "12" without a slash gives nothing.
    const auto slash = contentPage.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const long long count = base::longLongValue(contentPage.substr(slash + 1));
    return static_cast<int>(std::clamp<long long>(count, 0, kMaxPages));
}

std::string PagedDownload::safeExtension(std::string_view fileName) {
    // "Report.PDF" gives "pdf"; "a.p-q" holds a '-' and gives "bin"; a name with no extension
    // gives "" and then "bin".
    const std::string ext = base::toLowerAscii(base::Files::pathExtension(fileName));
    const bool plain = !ext.empty() && ext.size() <= kMaxExtensionLength &&
                       std::all_of(ext.begin(), ext.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
    return plain ? ext : "bin";
}

// ---- the download ----

PagedDownload::PagedDownload(PreviewPictures previewPictures) : previewPictures_(previewPictures) {}

void PagedDownload::setFileAttribute(const base::Value& attribute) {
    // A non-object attribute becomes an empty object, so the textAt lookups below read empty texts
    // instead of a wrong type.
    attribute_ = attribute.is_object() ? attribute : base::Value::object();
}

std::string PagedDownload::pageExtension() const {
    const std::string own = safeExtension(base::textAt(attribute_, "fileName"));
    if (base::textAt(attribute_, "actionType") != "preview") return own;
    // With OfDocAndText, a "notes.txt" preview is saved as "jpg" and a "plan.pdf" preview as
    // "pdf". With Always both are "jpg". Outside "preview" the file's own extension is used.
    if (previewPictures_ == PreviewPictures::Always || own == "doc" || own == "txt") return "jpg";
    return own;
}

std::optional<int> PagedDownload::readPageCount(const base::Value& reply) {
    // Once two or more pages are known, later replies are not read.
    if (hasPages()) return std::nullopt;
    const base::Value* text = base::member(reply, "Content-Page");
    if (!text || !text->is_string()) return std::nullopt;
    const auto count = pageCountOf(text->get<std::string>());
    if (!count) return std::nullopt;
    // "1/1" returns 1 but leaves pageCount_ at 0, so the next reply's "Content-Page" is read
    // again.
    pageCount_ = *count >= 2 ? *count : 0;
    return count;
}

// ---- pages ----

PagedDownload::PageState PagedDownload::stateOf(int page) const {
    // With no count known, every page from 1 up is inside.
    if (page < 1 || (hasPages() && page > pageCount_)) return PageState::PastTheEnd;
    if (onTheirWay_.count(page)) return PageState::OnItsWay;
    if (kept_.count(page)) return PageState::Kept;
    return PageState::Missing;
}

std::string PagedDownload::pageFile(int page) const {
    auto it = kept_.find(page);
    return it == kept_.end() ? std::string() : it->second.path();
}

std::vector<std::string> PagedDownload::files() const {
    std::vector<std::string> out;
    for (const auto& [page, file] : kept_) out.push_back(file.path());
    // Pages still downloading are listed too, since their files already exist.
    for (const auto& [page, pending] : onTheirWay_) out.push_back(pending.file.path());
    return out;
}

std::string PagedDownload::begin(int page) {
    // Only a missing page gets a file, so no page ever has two files or two transfers.
    if (stateOf(page) != PageState::Missing) return {};
    auto file = base::TempFile::create(pageExtension());
    if (!file) return {};
    std::string path = file->path();
    // The TempFile moves into the map, so the file lasts exactly as long as the entry; fetch fills
    // in the transfer afterwards.
    onTheirWay_[page] = OnItsWay{std::move(*file), nullptr};
    lastAsked_ = page;
    return path;
}

void PagedDownload::arrived(int page) {
    auto it = onTheirWay_.find(page);
    if (it == onTheirWay_.end()) return;
    // keep lives until the function returns, so erasing the entry does not destroy the Transfer
    // whose callback is still running.
    auto keep = std::move(it->second.transfer);  // it may be the one calling
    kept_[page] = std::move(it->second.file);
    onTheirWay_.erase(it);
}

void PagedDownload::failed(int page) {
    auto it = onTheirWay_.find(page);
    if (it == onTheirWay_.end()) return;
    // Same reason as in arrived: the calling transfer outlives the erase.
    auto keep = std::move(it->second.transfer);
    onTheirWay_.erase(it);  // its file with it
}

// Dropping the TempFile removes its file, and the page becomes Missing, so the next fetch asks the
// server again.
void PagedDownload::forget(int page) { kept_.erase(page); }

PagedDownload::Fetch PagedDownload::fetch(int page, Handlers handlers) {
    // A page that is on its way, kept, or past the count is not asked for again.
    if (stateOf(page) != PageState::Missing) return Fetch::NotMissing;
    const std::string path = begin(page);
    if (path.empty()) return Fetch::NoFile;
    // The transfer keeps a reference to this download. Its callbacks reach it only while the
    // download still holds the transfer in onTheirWay_.
    auto transfer = std::make_shared<Transfer>(*this, page, std::move(handlers));
    onTheirWay_[page].transfer = transfer;
    // The reply is written to path. Any attribute field that is missing is passed as the empty
    // text textAt gives.
    DravikServerDAO::sharedInstance().downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        base::textAt(attribute_, "actionType"), base::textAt(attribute_, "dataFrom"),
        base::textAt(attribute_, "fileLocation"), base::textAt(attribute_, "fileName"), page,
        base::textAt(attribute_, "type"), path, transfer);
    return Fetch::Started;
}
