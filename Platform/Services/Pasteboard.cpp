/*
 * Process-wide singletons made on first use: the pasteboard holds data of one type at a time, and
 * the album appends images in write order.
 */
#include "Platform/Services/Pasteboard.h"

namespace svc {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

void Pasteboard::setData(std::string data, const std::string& type) {
    // Clearing first means setting one type drops the data of every other type.
    items_.clear();
    items_[type] = std::move(data);
}

std::optional<std::string> Pasteboard::dataForType(const std::string& type) const {
    auto it = items_.find(type);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

PhotoAlbum& PhotoAlbum::saved() {
    static PhotoAlbum album;
    return album;
}

void PhotoAlbum::writeImage(std::shared_ptr<const ui::Image> image) {
    if (image) images_.push_back(std::move(image));
}

}  // namespace svc
