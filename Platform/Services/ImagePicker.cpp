/*
 * The picker is backed by a process-wide device profile: whether there is a camera, whether it
 * records movies, and the library files. Static setters change the profile and every picker reads
 * it. A picker offers a media type only when both its own mediaTypes and the current source's
 * available types contain it. offeredFiles, pick and pickMovie all go through that check plus a
 * regular-file check. A pick or cancel sets finished_ at once and posts the delegate call to the
 * main run loop through a weak reference, so a picker destroyed before that turn reports nothing.
 */
#include "Platform/Services/ImagePicker.h"

#include <algorithm>

#include "Platform/Base/Exception.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/Text.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"

namespace svc {
namespace {

// These defaults are what resetDevice restores: no camera, movies once a camera is on, an empty
// library.
struct DeviceProfile {
    bool camera = false;
    bool cameraMovies = true;
    std::vector<std::string> library;
};

DeviceProfile& device() {
    static DeviceProfile d;
    return d;
}

// An empty path is refused before the file system is touched, and directories are refused too.
bool isFile(const std::string& path) { return !path.empty() && base::Files::exists(path) && !base::Files::isDirectory(path); }

}  // namespace

ImagePicker::ImagePicker() = default;

bool ImagePicker::isSourceTypeAvailable(ImagePickerSourceType type) {
    // Only the camera can be unavailable. The library and saved-photos album always answer true.
    return type != ImagePickerSourceType::Camera || device().camera;
}

std::vector<std::string> ImagePicker::availableMediaTypesForSourceType(ImagePickerSourceType type) {
    if (!isSourceTypeAvailable(type)) return {};
    // With the camera on and cameraMovies false, only the image type is offered.
    if (type == ImagePickerSourceType::Camera && !device().cameraMovies) return {kMediaTypeImage};
    return {kMediaTypeImage, kMediaTypeMovie};
}

void ImagePicker::setCameraAvailable(bool on) { device().camera = on; }
void ImagePicker::setCameraRecordsMovies(bool on) { device().cameraMovies = on; }
void ImagePicker::resetDevice() { device() = DeviceProfile{}; }
void ImagePicker::setLibraryFiles(std::vector<std::string> paths) { device().library = std::move(paths); }
const std::vector<std::string>& ImagePicker::libraryFiles() { return device().library; }

bool ImagePicker::isMovieFile(const std::string& path) {
    // The extension is compared in lower case, so "clip.MOV" is a movie. Every other extension
    // counts as a picture.
    const std::string ext = base::toLowerAscii(base::Files::pathExtension(path));
    return ext == "mov" || ext == "avi" || ext == "mp4" || ext == "m4v";
}

// The library order is kept. With the default mediaTypes (images only) and an existing "a.jpg" and
// "b.mp4", only "a.jpg" is listed.
std::vector<std::string> ImagePicker::offeredFiles() const {
    std::vector<std::string> files;
    for (const auto& path : device().library)
        if (isFile(path) && offers(isMovieFile(path) ? kMediaTypeMovie : kMediaTypeImage)) files.push_back(path);
    return files;
}

// A title bar with "取消", and below it one row per offered file, titled with its name.
void ImagePicker::loadView() {
    const ui::Rect bounds = screenBounds();
    const double barHeight = 64, rowHeight = 44;
    auto v = ui::View::create(bounds);
    v->setBackgroundColor(ui::Color::whiteColor());

    auto bar = ui::View::create(ui::Rect{0, 0, bounds.width(), barHeight});
    bar->setBackgroundColor(ui::Color::white(0.97));
    bar->setAutoresizingMask(ui::FlexibleWidth);
    auto title = ui::Label::create(ui::Rect{70, 20, bounds.width() - 140, rowHeight});
    title->setText(sourceType_ == ImagePickerSourceType::Camera ? "相机" : "照片");
    title->setFont(ui::Font::boldSystem(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(ui::Color::clear());
    title->setAutoresizingMask(ui::FlexibleWidth);
    bar->addSubview(title);
    auto cancelButton = ui::Button::create(ui::ButtonType::Custom, ui::Rect{bounds.width() - 64, 20, 60, rowHeight});
    cancelButton->setTitle(std::string("取消"));
    cancelButton->setTitleColor(ui::Color::rgba(0, 0.478, 1));
    cancelButton->setAutoresizingMask(ui::FlexibleLeftMargin);
    cancelButton->addTarget(this, ui::ControlEvent::TouchUpInside, &ImagePicker::cancel);
    bar->addSubview(cancelButton);

    // Rows step by 44 points from y 0 inside this list, below the 64-point bar, and each row is 43
    // tall, leaving a 1-point gap.
    auto list = ui::ScrollView::create(ui::Rect{0, barHeight, bounds.width(), bounds.height() - barHeight});
    list->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    const auto files = offeredFiles();
    if (files.empty()) {
        auto none = ui::Label::create(ui::Rect{0, 40, bounds.width(), rowHeight});
        none->setText(std::string("没有可选的文件"));
        none->setTextColor(ui::Color::white(0.5));
        none->setTextAlignment(ui::TextAlignment::Center);
        none->setAutoresizingMask(ui::FlexibleWidth);
        list->addSubview(none);
    }
    double y = 0;
    for (const auto& path : files) {
        auto row = ui::Button::create(ui::ButtonType::Custom, ui::Rect{0, y, bounds.width(), rowHeight - 1});
        row->setTitle(base::Files::lastPathComponent(path));
        row->setTitleColor(ui::Color::black());
        row->setBackgroundColor(ui::Color::white(0.93));
        row->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        row->setTitleEdgeInsets(ui::EdgeInsets{0, 15, 0, 15});
        row->setAutoresizingMask(ui::FlexibleWidth);
        // The rows hold the picker only weakly, so its own buttons do not keep it alive. The cast
        // holds because weak_from_this names this ImagePicker.
        std::weak_ptr<ViewController> weak = weak_from_this();
        row->addTarget(weak, ui::ControlEvent::TouchUpInside, [weak, path](ui::Control&) {
            if (auto self = std::static_pointer_cast<ImagePicker>(weak.lock())) self->pickFile(path);
        });
        list->addSubview(row);
        y += rowHeight;
    }
    // The scrollable height is the file count times 44, so 3 files give 132.
    list->setContentSize(ui::Size{bounds.width(), y});
    v->addSubview(list);
    // The bar is added after the list, so it is drawn above it.
    v->addSubview(bar);
    setView(v);
}

void ImagePicker::setSourceType(ImagePickerSourceType type) {
    // The check runs before assigning, so a refused source leaves the previous one in place.
    if (!isSourceTypeAvailable(type))
        throw base::Exception("NSInvalidArgumentException",
                              "Source type " + std::to_string(static_cast<int>(type)) + " not available");
    sourceType_ = type;
}

bool ImagePicker::offers(const char* mediaType) const {
    if (std::find(mediaTypes_.begin(), mediaTypes_.end(), mediaType) == mediaTypes_.end()) return false;
    // If the camera is switched off after being chosen, the available list is empty and nothing is
    // offered.
    auto available = availableMediaTypesForSourceType(sourceType_);
    return std::find(available.begin(), available.end(), mediaType) != available.end();
}

bool ImagePicker::pick(const std::string& imagePath) {
    if (finished_ || !offers(kMediaTypeImage) || !isFile(imagePath)) return false;
    base::Value info{{kImagePickerMediaType, kMediaTypeImage}, {kImagePickerOriginalImage, imagePath}};
    // The edited image is the original path, since no editing takes place.
    if (allowsEditing_) info[kImagePickerEditedImage] = imagePath;
    report(std::move(info));
    return true;
}

bool ImagePicker::pickMovie(const std::string& moviePath) {
    if (finished_ || !offers(kMediaTypeMovie) || !isFile(moviePath)) return false;
    report(base::Value{{kImagePickerMediaType, kMediaTypeMovie}, {kImagePickerMediaURL, moviePath}});
    return true;
}

// The choice is made by extension alone, so a movie file with a picture extension goes to pick.
bool ImagePicker::pickFile(const std::string& path) { return isMovieFile(path) ? pickMovie(path) : pick(path); }

void ImagePicker::report(base::Value info) {
    // finished_ is set before posting, so hasFinished() is true at once and a second pick or
    // cancel is refused before the delegate hears the first.
    finished_ = true;
    std::weak_ptr<ViewController> weak = weak_from_this();
    base::RunLoop::main().post([weak, info = std::move(info)] {
        auto self = std::static_pointer_cast<ImagePicker>(weak.lock());
        if (!self) return;
        // The delegate is held weakly. If it is gone when the post runs, the outcome is dropped.
        if (auto d = self->delegate_.lock()) d->didFinishPickingMediaWithInfo(*self, info);
    });
}

void ImagePicker::cancel() {
    // A cancel after a report, or a second cancel, does nothing.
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
    // An absent key or an empty path yields null without touching the file system.
    if (!path || path->empty()) return nullptr;
    return ui::Image::fromFile(*path);
}

}  // namespace svc
