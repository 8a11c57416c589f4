#pragma once
// DKImageObject: the process-wide cache of bundle images by name. An image asked for with the keep
// flag stays cached for the rest of the run; the cache only grows.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/UI/Image.h"

class DKImageObject {
public:
    static DKImageObject& instance();
    // Drops the process-wide object so the next instance() starts with an empty cache (tests only).
    static void resetInstanceForTesting();

    // The cached image of that name; else the bundle image of that name, cached when `keep` is
    // true. Throws base::Exception named "<name>文件加载失败！" when the bundle has no such image;
    // nothing is cached then.
    std::shared_ptr<ui::Image> getImage_withRetainFlag(const std::string& name, bool keep);

    DKImageObject() = default;

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<ui::Image>> imgObjects_;
};
