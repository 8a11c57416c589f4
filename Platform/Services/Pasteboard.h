#pragma once
// The general pasteboard and the saved-photos album. Nothing leaves the process here: the
// pasteboard keeps the newest data per type, and the album keeps the images written to it, oldest
// first, where tests read them.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Image;
}

namespace svc {

class Pasteboard {
public:
    static Pasteboard& general();
    // Replaces what the pasteboard holds by `data` of `type` (for example "public.png").
    void setData(std::string data, const std::string& type);
    std::optional<std::string> dataForType(const std::string& type) const;
    void reset() { items_.clear(); }

private:
    std::map<std::string, std::string> items_;
};

class PhotoAlbum {
public:
    static PhotoAlbum& saved();
    // Writes `image` to the album; there is no completion report.
    void writeImage(std::shared_ptr<const ui::Image> image);
    const std::vector<std::shared_ptr<const ui::Image>>& images() const { return images_; }
    void reset() { images_.clear(); }

private:
    std::vector<std::shared_ptr<const ui::Image>> images_;
};

}  // namespace svc
