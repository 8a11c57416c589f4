#pragma once
// DKImageView: the picture of an image attachment (form rows, card rows). Given the attachment's
// description it downloads the file itself, once, through its own stream transfer into a file of
// its own in the client's private temporary folder, shows it (redrawn to imgw x imgh when both
// are set) and posts "ImageSize" with a DKSize, so the form can size the row. A grey spinner
// turns while it downloads. When it goes away it posts "viewControllerDealloc" (the transfer
// drops it) and removes its file.
//
// "ImageSize" carries the DKSize as its object (valid while the post is delivered) and the same
// numbers as user info {"width", "height", "filename"}. Made by name (the card rows, through the
// class registry) the view fills its frame with the picture; made directly (form rows) it shows
// the picture at its size, centred.
//
// Pictures come from the server: one is decoded no larger than the view shows it (and within the
// decoders' caps), and its pixels count against its screen's picture budget while it is shown. A
// picture over the caps or the budget is not shown: the place says "图片太大" instead.
#include <memory>
#include <string>

#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Server/DKServer2ViewDelegate.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/ImageView.h"

class DravikServerStreamDAO;
namespace ui {
class ActivityIndicator;
class Label;
}

// The size a DKImageView has shown, with the key of its row ("indexPath_Seciton<s>_Row<r>_<name>").
class DKSize {
public:
    DKSize() = default;
    DKSize(int width, int height, std::string filename)
        : width_(width), height_(height), filename_(std::move(filename)) {}
    int width() const { return width_; }
    void setWidth(int w) { width_ = w; }
    int height() const { return height_; }
    void setHeight(int h) { height_ = h; }
    const std::string& filename() const { return filename_; }
    void setFilename(const std::string& name) { filename_ = name; }

private:
    int width_ = 0;
    int height_ = 0;
    std::string filename_;
};

class DKImageView : public ui::ImageView,
                    public DKServer2ViewDelegate,
                    public DKFileImageView {
public:
    static constexpr const char* kImageSizeNotification = "ImageSize";

    explicit DKImageView(ui::Rect frame = {});
    ~DKImageView() override;
    static std::shared_ptr<DKImageView> initWithFrame(ui::Rect frame);
    std::string className() const override { return "DKImageView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    // The size key the forms use for a row: "indexPath_Seciton%@_Row%@_%@".
    static std::string sizeKey(const std::string& section, const std::string& row, const std::string& fileName);
    // The extension a local copy of the server's `fileName` gets: that of its last path
    // component, in lower case, letters and digits only ("" when none).
    static std::string localExtension(const std::string& fileName);

    int imgw() const { return imgw_; }
    void setImgw(int w) { imgw_ = w; }
    int imgh() const { return imgh_; }
    void setImgh(int h) { imgh_ = h; }

    // {"fileName", "fileLocation", "actionType", "dataFrom", "type"?, "indexPath_section",
    // "indexPath_row"}: starts the one download of this view. Ignored when the view has a
    // picture, has started before, or the file name is missing or empty.
    void setFileAttribute(const base::Value& attribute) override;
    bool hasImage() const override { return image() != nullptr; }
    // True once a download has been started (stays true after it ended).
    bool isStarted() const { return started_; }
    // The local file (empty before the download).
    const std::string& tempFilePath() const { return tempPath_; }
    const std::shared_ptr<ui::ActivityIndicator>& spinner() const { return spinner_; }
    // The note shown in place of a picture that was too large (null while there is none).
    const std::shared_ptr<ui::Label>& tooLargeLabel() const { return tooLargeLabel_; }
    static constexpr const char* kTooLargeText = "图片太大";

    // The transfer's answers.
    bool getDataFromServerSuccess(const base::Value& result) override;
    bool getServerError_returnMessage(const std::string& code, const std::string& message) override;

private:
    // The picture of the downloaded file, fitted to what the view shows and charged to the
    // screen's budget; null when it cannot be had or is too large (then `tooLarge` is set).
    ui::ImagePtr loadPicture(bool& tooLarge);
    void showTooLarge();

    int imgw_ = 0;
    int imgh_ = 0;
    bool started_ = false;
    std::string sizeKey_;
    std::string tempPath_;
    std::shared_ptr<DravikServerStreamDAO> streamDAO_;
    std::shared_ptr<ui::ActivityIndicator> spinner_;
    std::shared_ptr<ui::Label> tooLargeLabel_;
    ui::PictureBudget::Share budgetShare_;
};
