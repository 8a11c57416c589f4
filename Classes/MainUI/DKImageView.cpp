#include "Classes/MainUI/DKImageView.h"

#include <algorithm>
#include <cctype>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/Server/DravikServerDAOSupport.h"
#include "Classes/Server/DravikServerStreamDAO.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/ActivityIndicator.h"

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
    addSubview(spinner_);
    // The picture at its own size, centred, unless the caller asks for a display size.
    setContentMode(ui::ContentMode::Center);
}

std::shared_ptr<DKImageView> DKImageView::initWithFrame(ui::Rect frame) { return std::make_shared<DKImageView>(frame); }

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
    if (auto* app = DravikAppDelegate::current()) app->stopActivityIndicatorView();
    spinner_->startAnimating();
}

bool DKImageView::getDataFromServerSuccess(const base::Value&) {
    spinner_->stopAnimating();
    ui::ImagePtr picture = ui::Image::fromFile(tempPath_);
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
