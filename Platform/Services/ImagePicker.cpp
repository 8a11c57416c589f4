#include "Platform/Services/ImagePicker.h"

#include <algorithm>

#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/RunLoop.h"

namespace svc {
namespace {

struct DeviceProfile {
    bool camera = false;
    bool cameraMovies = true;
};

DeviceProfile& device() {
    static DeviceProfile d;
    return d;
}

bool isFile(const std::string& path) { return !path.empty() && base::Files::exists(path) && !base::Files::isDirectory(path); }

}  // namespace

ImagePicker::ImagePicker() = default;

bool ImagePicker::isSourceTypeAvailable(ImagePickerSourceType type) {
    return type != ImagePickerSourceType::Camera || device().camera;
}

std::vector<std::string> ImagePicker::availableMediaTypesForSourceType(ImagePickerSourceType type) {
    if (!isSourceTypeAvailable(type)) return {};
    if (type == ImagePickerSourceType::Camera && !device().cameraMovies) return {kMediaTypeImage};
    return {kMediaTypeImage, kMediaTypeMovie};
}

void ImagePicker::setCameraAvailable(bool on) { device().camera = on; }
void ImagePicker::setCameraRecordsMovies(bool on) { device().cameraMovies = on; }
void ImagePicker::resetDevice() { device() = DeviceProfile{}; }

void ImagePicker::setSourceType(ImagePickerSourceType type) {
    if (!isSourceTypeAvailable(type))
        throw base::Exception("NSInvalidArgumentException",
                              "Source type " + std::to_string(static_cast<int>(type)) + " not available");
    sourceType_ = type;
}

bool ImagePicker::offers(const char* mediaType) const {
    if (std::find(mediaTypes_.begin(), mediaTypes_.end(), mediaType) == mediaTypes_.end()) return false;
    auto available = availableMediaTypesForSourceType(sourceType_);
    return std::find(available.begin(), available.end(), mediaType) != available.end();
}

bool ImagePicker::pick(const std::string& imagePath) {
    if (finished_ || !offers(kMediaTypeImage) || !isFile(imagePath)) return false;
    base::Value info{{kImagePickerMediaType, kMediaTypeImage}, {kImagePickerOriginalImage, imagePath}};
    if (allowsEditing_) info[kImagePickerEditedImage] = imagePath;
    report(std::move(info));
    return true;
}

bool ImagePicker::pickMovie(const std::string& moviePath) {
    if (finished_ || !offers(kMediaTypeMovie) || !isFile(moviePath)) return false;
    report(base::Value{{kImagePickerMediaType, kMediaTypeMovie}, {kImagePickerMediaURL, moviePath}});
    return true;
}

void ImagePicker::report(base::Value info) {
    finished_ = true;
    std::weak_ptr<ViewController> weak = weak_from_this();
    base::RunLoop::main().post([weak, info = std::move(info)] {
        auto self = std::static_pointer_cast<ImagePicker>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate_.lock()) d->didFinishPickingMediaWithInfo(*self, info);
    });
}

void ImagePicker::cancel() {
    if (finished_) return;
    finished_ = true;
    std::weak_ptr<ViewController> weak = weak_from_this();
    base::RunLoop::main().post([weak] {
        auto self = std::static_pointer_cast<ImagePicker>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate_.lock()) d->didCancel(*self);
    });
}

ui::Image::Ptr ImagePicker::image(const base::Value& info, const char* key) {
    auto path = base::stringAt(info, key);
    if (!path || path->empty()) return nullptr;
    return ui::Image::fromFile(*path);
}

}  // namespace svc
