/*
 * Keeps one lazily built, process-wide image cache, guarded by its own mutex, and serves images
 * from it, loading from the bundle on a miss.
 */
#include "Classes/Core/DKImageObject.h"

#include "Platform/Base/Exception.h"
#include "Platform/Base/Text.h"

namespace {

std::mutex gInstanceMutex;
std::unique_ptr<DKImageObject> gInstance;

}  // namespace

DKImageObject& DKImageObject::instance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance) gInstance = std::make_unique<DKImageObject>();
    return *gInstance;
}

void DKImageObject::resetInstanceForTesting() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    gInstance.reset();
}

std::shared_ptr<ui::Image> DKImageObject::getImage_withRetainFlag(const std::string& name, bool keep) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = imgObjects_.find(name);
        if (it != imgObjects_.end()) return it->second;
    }
    // Loaded outside the lock, so two callers may load one name together; emplace keeps the first
    // image cached and ignores the second.
    auto image = ui::Image::named(name);
    if (!image) {
        std::string text = base::format("%@文件加载失败！", name);
        throw base::Exception(text, text);
    }
    if (keep) {
        std::lock_guard<std::mutex> lock(mutex_);
        imgObjects_.emplace(name, image);
    }
    return image;
}
