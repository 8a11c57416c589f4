#pragma once
// Taking a photo or movie, or choosing one from the library. There is no camera or photo
// library here: the device profile says what sources exist (the camera is configurable, off by
// default; the library and the saved-photos album always exist), and a test feeds the picker
// with fixture files: pick(image file), pickMovie(movie file) or cancel(). The delegate hears
// the outcome on the main run loop, with the platform's info dictionary:
//   "UIImagePickerControllerMediaType"      "public.image" or "public.movie"
//   "UIImagePickerControllerOriginalImage"  the picked image's file path (image(info) loads it)
//   "UIImagePickerControllerEditedImage"    the same path, when editing is allowed
//   "UIImagePickerControllerMediaURL"       the movie's file path
// The picker is a screen that its caller presents modally and dismisses. On screen it lists the
// files of the device's library (setLibraryFiles) that it offers, by name, each a button that
// picks it, and "取消", which cancels: so a person in the window picks as a test does.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Base/Value.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ViewController.h"

namespace svc {

inline constexpr const char* kMediaTypeImage = "public.image";
inline constexpr const char* kMediaTypeMovie = "public.movie";
inline constexpr const char* kImagePickerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* kImagePickerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* kImagePickerEditedImage = "UIImagePickerControllerEditedImage";
inline constexpr const char* kImagePickerMediaURL = "UIImagePickerControllerMediaURL";

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class ImagePickerQuality { High = 0, Medium = 1, Low = 2, VGA640x480 = 3 };

class ImagePicker;

class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void didFinishPickingMediaWithInfo(ImagePicker& picker, const base::Value& info) { (void)picker; (void)info; }
    virtual void didCancel(ImagePicker& picker) { (void)picker; }
};

class ImagePicker : public ui::ViewController {
public:
    ImagePicker();
    static std::shared_ptr<ImagePicker> create() { return std::make_shared<ImagePicker>(); }

    // ---- the device ----
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // Media types the source offers (empty when the source is not available).
    static std::vector<std::string> availableMediaTypesForSourceType(ImagePickerSourceType type);
    static void setCameraAvailable(bool on);
    static void setCameraRecordsMovies(bool on);
    // The files the library and the camera offer on screen (pictures and movies, told apart by
    // their extensions), in this order.
    static void setLibraryFiles(std::vector<std::string> paths);
    static const std::vector<std::string>& libraryFiles();
    static void resetDevice();  // no camera, an empty library; a camera, once enabled, records movies too

    // ---- settings ----
    ImagePickerSourceType sourceType() const { return sourceType_; }
    // Throws base::Exception (as the platform raises) for a source that is not available.
    void setSourceType(ImagePickerSourceType type);
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    ImagePickerQuality videoQuality() const { return videoQuality_; }
    void setVideoQuality(ImagePickerQuality q) { videoQuality_ = q; }
    double videoMaximumDuration() const { return videoMaximumDuration_; }
    void setVideoMaximumDuration(double seconds) { videoMaximumDuration_ = seconds; }

    void setDelegate(std::weak_ptr<ImagePickerDelegate> d) { delegate_ = std::move(d); }

    std::string className() const override { return "ImagePickerController"; }
    void loadView() override;
    // The library files listed on screen: those of a media type the picker offers.
    std::vector<std::string> offeredFiles() const;
    static bool isMovieFile(const std::string& path);

    // ---- the user's choice (tests) ----
    // False, and nothing reported, when the picker does not offer that media type, the file is
    // not there, or the picker has already reported.
    bool pick(const std::string& imagePath);
    bool pickMovie(const std::string& moviePath);
    // A picture or a movie, by the file's extension.
    bool pickFile(const std::string& path);
    void cancel();
    bool hasFinished() const { return finished_; }

    // The image an info dictionary names under `key` (loaded from its file), or null.
    static ui::Image::Ptr image(const base::Value& info, const char* key = kImagePickerOriginalImage);

private:
    bool offers(const char* mediaType) const;
    void report(base::Value info);

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_{kMediaTypeImage};
    bool allowsEditing_ = false;
    ImagePickerQuality videoQuality_ = ImagePickerQuality::Medium;
    double videoMaximumDuration_ = 600;
    std::weak_ptr<ImagePickerDelegate> delegate_;
    bool finished_ = false;
};

}  // namespace svc
