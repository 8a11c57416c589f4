#include "Classes/MainUI/UIController/List/Card/DKCardPictures.h"

#include <algorithm>

#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"

namespace {

using base::Value;

// One card picture on its way: the downloaded file becomes the image of the card's image view,
// if that view still exists, and is removed again.
class PictureLoad : public DKServer2ViewDelegate {
public:
    PictureLoad(std::weak_ptr<ui::ImageView> view, std::string path) : view_(std::move(view)), path_(std::move(path)) {}
    ~PictureLoad() override { base::Files::removeItem(path_); }
    bool getDataFromServerSuccess(const Value&) override {
        if (auto view = view_.lock()) {
            if (auto image = ui::Image::fromFile(path_)) view->setImage(image);
        }
        return true;
    }
    // A picture that cannot be had leaves its place empty; the list goes on.
    bool getServerError_returnMessage(const std::string&, const std::string&) override { return true; }

private:
    std::weak_ptr<ui::ImageView> view_;
    std::string path_;
};

}  // namespace

DKCardImageSize DKCardImageSize::measure(const Value& layout, const Value& firstRecord, double screenWidth) {
    DKCardImageSize size;
    const Value* items = base::arrayAt(layout, "item");
    if (!items) return size;
    for (const Value& item : *items) {
        if (!base::boolAt(item, "v")) continue;
        if (DKUIToolkit::getFieldType(item).rfind('S', 0) != 0) continue;
        size.found = true;
        size.width = size.height = kDefault;
        const Value* data = base::dictAt(firstRecord, "data");
        const Value* field = data ? base::dictAt(*data, DKUIToolkit::getFieldName(item)) : nullptr;
        if (const Value* style = field ? base::dictAt(*field, "style") : nullptr) {
            if (const Value* w = base::member(*style, "width"); w && !w->is_null()) size.width = base::doubleValue(*w);
            if (const Value* h = base::member(*style, "height"); h && !h->is_null()) size.height = base::doubleValue(*h);
        }
        // A picture never takes a negative size, nor more than the screen's width.
        size.width = std::max(0.0, size.width);
        size.height = std::max(0.0, size.height);
        if (size.width > screenWidth) {
            size.height = screenWidth * size.height / size.width;
            size.width = screenWidth;
        }
    }
    return size;
}

void DKCardPictureLoads::loadPictureOfRow(const Value& entries, int row,
                                          const std::map<std::string, std::shared_ptr<ui::View>>& imagesCache) {
    if (!entries.is_array()) return;
    for (const Value& entry : entries) {
        if (base::textAt(entry, "fieldType").rfind('S', 0) != 0) continue;
        const std::string cacheKey = std::to_string(row) + "-" + base::textAt(entry, "key");
        auto it = imagesCache.find(cacheKey);
        if (it == imagesCache.end() || loads_.count(cacheKey)) return;
        auto view = std::dynamic_pointer_cast<ui::ImageView>(it->second);
        if (!view || view->image() || dynamic_cast<DKFileImageView*>(it->second.get())) return;
        const Value* data = base::member(entry, "value");
        const Value* files = data ? base::arrayAt(*data, "fi") : nullptr;
        const Value* first = files ? base::element(*files, 0) : nullptr;
        if (!first) return;
        // The server's file name names the file on the server only; the local copy gets ours.
        const std::string name = DKFunction::getTempFileName("img");
        if (name.empty()) return;
        const std::string path = DKFunction::tempFilePath(name);
        auto load = std::make_shared<PictureLoad>(view, path);
        loads_[cacheKey] = load;
        DravikServerStreamDAO::create()->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
            "download", base::textAt(*data, "df"), base::textAt(*first, "lcn"), base::textAt(*first, "fname"), 0, "",
            path, std::weak_ptr<DKServer2ViewDelegate>(load));
        return;  // only the first picture field shows
    }
}
