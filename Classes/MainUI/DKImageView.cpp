#include "Classes/MainUI/DKImageView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Server/DKAppEnvironment.h"
#include "Classes/Server/DravikServerDAOSupport.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Label.h"

namespace {

// The card rows make their picture view by name; a card's picture fills its place on the card.
const DKClassRegistrar<DKImageView> registeredDKImageView("DKImageView", [](ui::Rect frame) -> std::shared_ptr<ui::View> {
    auto view = DKImageView::initWithFrame(frame);
    view->setContentMode(ui::ContentMode::ScaleToFill);
    return view;
});

}  // namespace

DKImageView::DKImageView(ui::Rect frame) : ui::ImageView(frame) {
    spinner_ = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::Gray);
    spinner_->setFrame(ui::Rect{(frame.width() - 32) / 2, (frame.height() - 40) / 2, 32, 32});
    // The picture at its own size, centred, unless the caller asks for a display size.
    setContentMode(ui::ContentMode::Center);
}

std::shared_ptr<DKImageView> DKImageView::initWithFrame(ui::Rect frame) {
    auto view = std::make_shared<DKImageView>(frame);
    // Added once the view is owned, so the spinner knows its superview.
    view->addSubview(view->spinner_);
    return view;
}

DKImageView::~DKImageView() {
    // The transfer forgets this view as its delegate.
    base::NotificationCenter::defaultCenter().post(dao_support::kDeallocNotification, static_cast<const void*>(this));
    if (!tempPath_.empty()) base::Files::removeItem(tempPath_);
}

void DKImageView::describeState(std::map<std::string, std::string>& out) const {
    ui::ImageView::describeState(out);
    if (imgw_ > 0 || imgh_ > 0) out["imgSize"] = std::to_string(imgw_) + "x" + std::to_string(imgh_);
}

std::string DKImageView::sizeKey(const std::string& section, const std::string& row, const std::string& fileName) {
    return "indexPath_Seciton" + section + "_Row" + row + "_" + fileName;
}

std::string DKImageView::localExtension(const std::string& fileName) {
    // Only the last path component names the file; its extension may not carry anything else.
    std::string name = fileName.substr(fileName.find_last_of("/\\") == std::string::npos
                                           ? 0
                                           : fileName.find_last_of("/\\") + 1);
    const auto dot = name.rfind('.');
    if (name.empty() || name == "." || name == ".." || dot == std::string::npos) return {};
    std::string ext;
    for (char c : name.substr(dot + 1))
        if (std::isalnum(static_cast<unsigned char>(c))) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

void DKImageView::setFileAttribute(const base::Value& attribute) {
    const std::string fileName = base::textAt(attribute, "fileName");
    if (image() || started_ || fileName.empty()) return;
    sizeKey_ = sizeKey(base::textAt(attribute, "indexPath_section"), base::textAt(attribute, "indexPath_row"), fileName);
    // A file of our own, created exclusively in the private temporary folder; the server's name
    // lends it no more than its extension.
    const std::string name = DKFunction::getTempFileName(localExtension(fileName));
    if (name.empty()) return;
    tempPath_ = DKFunction::tempFilePath(name);
    started_ = true;
    streamDAO_ = DravikServerStreamDAO::create();
    auto self = std::static_pointer_cast<DKImageView>(shared_from_this());
    streamDAO_->downloadFileAsync_dataFrom_location_fileName_page_type_saveLocation_delegate(
        base::textAt(attribute, "actionType"), base::textAt(attribute, "dataFrom"),
        base::textAt(attribute, "fileLocation"), fileName, 0, base::textAt(attribute, "type"), tempPath_,
        std::weak_ptr<DKServer2ViewDelegate>(std::static_pointer_cast<DKServer2ViewDelegate>(self)));
    // The view shows its own spinner instead of the application's.
    DKAppEnvironment::stopActivity();
    spinner_->startAnimating();
}

ui::ImagePtr DKImageView::loadPicture(bool& tooLarge) {
    tooLarge = false;
    const auto bytes = gfx::readFile(tempPath_);
    if (!bytes) return nullptr;
    const auto source = gfx::readPixelSize(bytes->data(), bytes->size());
    if (!source) return nullptr;
    // Decoded no larger than shown: the display size asked for, else the frame a filling
    // picture takes, else (shown at its own size) within the decoders' caps only.
    const double deviceScale = std::max(1.0, ui::Device::current().scale());
    gfx::DecodeLimits limits;
    auto pixels = [&](double points) { return static_cast<int>(std::clamp(std::ceil(points * deviceScale), 0.0, 65535.0)); };
    const ui::ContentMode mode = contentMode();
    if (imgw_ > 0 && imgh_ > 0) {
        limits.fitWidth = pixels(imgw_);
        limits.fitHeight = pixels(imgh_);
    } else if (mode == ui::ContentMode::ScaleToFill || mode == ui::ContentMode::ScaleAspectFit ||
               mode == ui::ContentMode::ScaleAspectFill) {
        limits.fitWidth = pixels(bounds().width());
        limits.fitHeight = pixels(bounds().height());
    }
    const long long sourcePixels = static_cast<long long>(source->width) * source->height;
    const long long sourceCap = gfx::sniffFormat(*bytes) == gfx::ImageFormat::Png ? gfx::kMaxPngSourcePixels
                                                                                   : gfx::kMaxJpegSourcePixels;
    // What the decoded picture will hold, charged before anything is decoded.
    const long long factor = gfx::reductionFactor(*source, limits);
    const long long decodedPixels = ((source->width + factor - 1) / factor) * ((source->height + factor - 1) / factor);
    budgetShare_.reset();
    ui::PictureBudget::Share share = sourcePixels <= sourceCap ? ui::PictureBudget::of(*this)->take(decodedPixels) : nullptr;
    if (!share) {
        tooLarge = true;
        return nullptr;
    }
    ui::ImagePtr picture = ui::Image::fromFile(tempPath_, limits);
    if (picture) budgetShare_ = std::move(share);
    return picture;
}

void DKImageView::showTooLarge() {
    if (!tooLargeLabel_) {
        tooLargeLabel_ = ui::Label::create(bounds());
        tooLargeLabel_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        tooLargeLabel_->setFont(ui::Font::system(12));
        tooLargeLabel_->setTextColor(ui::Color::white(0.6));
        tooLargeLabel_->setTextAlignment(ui::TextAlignment::Center);
        tooLargeLabel_->setNumberOfLines(0);
        addSubview(tooLargeLabel_);
    }
    tooLargeLabel_->setText(kTooLargeText);
}

bool DKImageView::getDataFromServerSuccess(const base::Value&) {
    spinner_->stopAnimating();
    bool tooLarge = false;
    ui::ImagePtr picture = loadPicture(tooLarge);
    if (tooLarge) showTooLarge();
    if (!picture) return true;
    if (imgw_ > 0 && imgh_ > 0) {
        if (auto scaled = DKFunction::scaleAndRotateImage_width_height(*picture, imgw_, imgh_)) picture = scaled;
    }
    setImage(picture);
    const ui::Size size = picture->size();
    DKSize shown(static_cast<int>(size.width), static_cast<int>(size.height), sizeKey_);
    imgw_ = shown.width();
    imgh_ = shown.height();
    base::NotificationCenter::defaultCenter().post(
        kImageSizeNotification, &shown,
        base::Value{{"width", shown.width()}, {"height", shown.height()}, {"filename", shown.filename()}});
    return true;
}

bool DKImageView::getServerError_returnMessage(const std::string&, const std::string&) {
    // A picture that cannot be had leaves its place empty; nothing is reported.
    spinner_->stopAnimating();
    return true;
}
