/*
 * Implements the static helpers: paths below the Documents folder, colour and date parsing,
 * temporary files, guarded unpacking, multi-select value lists, buttons, web and root navigation,
 * and screenshots. The web screen is made through DKUserDefaults' class look-up by its registered
 * name, so its class is never named here. The file previewer is process-wide state:
 * setFilePreviewer stores it, and each preview reads it under a mutex. Until it is set, previewing
 * does nothing.
 */
#include "Classes/Core/DKFunction.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <utility>

#include "Classes/Core/DKUserDefaults.h"
#include "Classes/Core/DravikAppDelegate.h"
#include "Classes/Tools/DKImageCategory.h"
#include "Classes/Tools/DKZipArchive.h"
#include "Platform/Base/Files.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TempFile.h"
#include "Platform/Gfx/Codecs.h"
#include "Platform/Paint/Render.h"
#include "Platform/UI/Device.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

namespace {
// Ends with "/" so that relative names can be appended to documentPath() directly.
const char* const kPlatformFolder = "/Dravik/";  // below Documents

// Pairs the previewer with the mutex that guards it. setFilePreviewer writes under the lock, and
// filePreview_dataFrom_fileInfo copies under it.
struct FilePreviewerHolder {
    std::mutex mutex;
    DKFunction::FilePreviewer previewer;
};

// A function-local static made on first use, so the holder exists whenever the first set or read
// happens.
FilePreviewerHolder& filePreviewer() {
    static FilePreviewerHolder holder;
    return holder;
}
}  // namespace

std::string DKFunction::documentPath() {
    std::string path = base::Paths::documentsDir() + kPlatformFolder;
    if (!base::Files::isDirectory(path)) base::Files::createDirectory(path, false);
    return path;
}

std::string DKFunction::documentLocation() { return base::Paths::documentsPath() + kPlatformFolder; }

namespace {

// Gives the value of one hexadecimal digit in either case, and -1 for any other character, so
// hexColor rejects the whole text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<ui::Color> DKFunction::hexColor(std::string_view text) {
    // Only 6 or 8 characters pass, so every pair read below has both its digits and at most four
    // pairs are filled.
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Alpha starts at 100 (opaque) for six-digit text and is overwritten only when a fourth pair
    // exists.
    int pairs[4] = {0, 0, 0, 100};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = hexDigit(text[i]);
        int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // i / 2 picks the channel: the pairs at 0, 2, 4 and 6 fill red, green, blue and alpha.
        pairs[i / 2] = hi * 16 + lo;
    }
    // Example: "FF800032" gives red 1.0, green 128/255, blue 0 and alpha 50/100 = 0.5. "FF0000C8"
    // reads alpha as 200/100, which is clamped to 1.0.
    return ui::Color::rgba(pairs[0] / 255.0, pairs[1] / 255.0, pairs[2] / 255.0, std::min(1.0, pairs[3] / 100.0));
}

// ---- dates ----

std::string DKFunction::StringFromDate_format(base::TimePoint date, std::string_view format) {
    return base::formatDate(date, format);
}

std::optional<base::TimePoint> DKFunction::DateFromString_format(std::string_view text, std::string_view format) {
    return base::parseDate(text, format);
}

// ---- files ----

std::string DKFunction::getTempFileName(std::string_view extension) {
    // The caller keeps the file by its name.
    auto file = base::TempFile::create(extension);
    // Only the last path component is returned, and tempFilePath joins it to tmpDir again. When no
    // file could be made, the answer is empty.
    return file ? base::Files::lastPathComponent(file->release()) : std::string();
}

std::string DKFunction::tempFilePath(std::string_view name) {
    return base::Files::appendPathComponent(base::Paths::tmpDir(), name);
}

namespace {

// A path below the platform folder: relative, no "..", no backslash or NUL.
bool staysInside(std::string_view relative) {
    // An empty or absolute name fails at once, as does any text holding a backslash or a NUL.
    if (relative.empty() || relative.front() == '/') return false;
    if (relative.find('\\') != std::string_view::npos || relative.find('\0') != std::string_view::npos) return false;
    // Walks the slash-separated parts and refuses only a part that is exactly "..". Example:
    // "a/../b" fails at its second part, while "a/b.zip" and "a//b" pass (an empty part is
    // allowed).
    std::size_t from = 0;
    while (true) {
        std::size_t slash = relative.find('/', from);
        std::string_view part = relative.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
        if (part == "..") return false;
        if (slash == std::string_view::npos) return true;
        from = slash + 1;
    }
}

}  // namespace

bool DKFunction::unzipFile_withPath(std::string_view archiveName, std::string_view folderName) {
    // Both names are checked before anything on disk is touched; a refusal is logged and answers
    // false.
    if (!staysInside(archiveName) || !staysInside(folderName)) {
        base::log("DKFunction: refused to unpack outside the platform folder");
        return false;
    }
    // documentPath creates the folder when it is missing and ends with "/", so plain concatenation
    // gives the full paths.
    const std::string root = documentPath();
    std::string error;
    // DKZipArchive reports why it failed through `error`, which is logged together with the
    // archive name.
    if (!DKZipArchive::unzipFile(root + std::string(archiveName), root + std::string(folderName), &error)) {
        base::log("DKFunction: cannot unpack " + std::string(archiveName) + ": " + error);
        return false;
    }
    return true;
}

// ---- the device and the application ----

std::string DKFunction::machine() { return ui::Device::current().machine(); }

std::string DKFunction::getAppName() {
    return base::textAt(DravikAppDelegate::getInfoDictionary(), "CFBundleDisplayName");
}

// ---- query conditions ----

std::string DKFunction::getQueryName_queryMode(const std::string& name, int mode) {
    // Example: "amount" with mode 3 gives "amount_min". Modes such as 1 or 6 leave the name
    // unchanged.
    switch (mode) {
        case 2: return name + "_like";
        case 3: return name + "_min";
        case 4: return name + "_max";
        case 5: return name + "_in";
        default: return name;
    }
}

// ---- multi-select values ----

std::vector<std::string> DKFunction::initSelectedValue(const std::optional<std::string>& text) {
    std::vector<std::string> values;
    // Both no text and empty text give an empty list before any splitting is done.
    if (!text || text->empty()) return values;
    std::size_t from = 0;
    // Splits at every comma and keeps empty pieces, so "a,,b" gives "a", "", "b".
    while (true) {
        std::size_t comma = text->find(',', from);
        values.push_back(text->substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    // At most one empty piece is dropped at each end. Example: ",a,b," splits to "", "a", "b", ""
    // and ends as "a", "b". A lone "," splits to "", "" and ends empty.
    if (!values.empty() && values.front().empty()) values.erase(values.begin());
    if (!values.empty() && values.back().empty()) values.pop_back();
    return values;
}

void DKFunction::updateSelectedValue_value_selected(std::vector<std::string>& values, const std::string& value,
                                                    bool selected) {
    // An empty value is never added, so this function never puts an empty entry into the list.
    if (value.empty()) return;
    // Only the first copy is found, so removing a value that appears twice leaves its other copy.
    // Adding never creates a repeat.
    auto it = std::find(values.begin(), values.end(), value);
    if (selected) {
        if (it == values.end()) values.push_back(value);
    } else if (it != values.end()) {
        values.erase(it);
    }
}

std::string DKFunction::getSelectedValue(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& v : values) {
        // Empty entries are skipped, such as the inner one initSelectedValue keeps for "a,,b", so
        // no double comma appears.
        if (v.empty()) continue;
        if (!text.empty()) text += ",";
        text += v;
    }
    return text;
}

// ---- buttons ----

std::shared_ptr<ui::Button> DKFunction::createHelpButton_selector_frame(std::weak_ptr<void> target,
                                                                        ui::Control::Action action, ui::Rect frame) {
    auto button = ui::Button::create(ui::ButtonType::InfoDark, frame);
    button->setFrame(frame);
    button->addTarget(target, ui::ControlEvent::TouchUpInside, std::move(action));
    return button;
}

std::shared_ptr<ui::Button> DKFunction::buttonWithTitle_target_selector_frame_image_imagePressed_darkTextColor(
    const std::string& title, std::weak_ptr<void> target, ui::Control::Action action, ui::Rect frame,
    const ui::ImagePtr& image, const ui::ImagePtr& imagePressed, bool darkTextColor) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    button->setTitle(title, ui::ControlState::Normal);
    button->setTitleColor(darkTextColor ? ui::Color::black() : ui::Color::whiteColor(), ui::ControlState::Normal);
    button->setFont(ui::Font::system(12));
    // Each background is set only when its image is given; without either image the button shows
    // only its clear colour.
    if (image) button->setBackgroundImage(image->stretchableImage(12, 0), ui::ControlState::Normal);
    if (imagePressed) button->setBackgroundImage(imagePressed->stretchableImage(12, 0), ui::ControlState::Highlighted);
    button->addTarget(target, ui::ControlEvent::TouchUpInside, std::move(action));
    button->setBackgroundColor(ui::Color::clear());
    return button;
}

// ---- screens ----

std::string DKFunction::webAddress(const std::string& address) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
        return true;
    };
    if (startsWithNoCase("http://") || startsWithNoCase("https://")) return address;
    return "http://" + address;
}

bool DKFunction::goUrl_withUrl(const std::shared_ptr<ui::ViewController>& screen, const std::string& address) {
    // With no screen, or a screen outside any navigation stack, the answer is false before the
    // class is looked up.
    auto nav = screen ? screen->navigationController() : nullptr;
    if (!nav) return false;
    const DKClass* cls = DKUserDefaults::instance().class_("DKWebViewController");
    // The argument is a std::string, so it selects a factory taking std::string. The registrar
    // also files factories of view-controller subclasses under ui::ViewController, so the web
    // screen's base class need not be known here.
    auto web = cls ? cls->create<ui::ViewController>(webAddress(address)) : nullptr;
    // No registered class, no matching factory, or a factory that made nothing all end here,
    // logged and false.
    if (!web) {
        base::log("DKFunction: no web screen to open " + webAddress(address));
        return false;
    }
    nav->pushViewController(web, true);
    return true;
}

std::shared_ptr<ui::NavigationController> DKFunction::rootNavigationController() {
    DravikAppDelegate* app = DravikAppDelegate::current();
    return app ? app->navController() : nullptr;
}

bool DKFunction::pushViewController(const std::shared_ptr<ui::ViewController>& screen) {
    auto nav = rootNavigationController();
    // Answers false, pushing nothing, when there is no root stack or no screen.
    if (!nav || !screen) return false;
    nav->pushViewController(screen, true);
    return true;
}

// ---- images ----

ui::ImagePtr DKFunction::scaleAndRotateImage_width_height(const ui::Image& image, double width, double height) {
    return DKImageCategory::scaleAndRotate(image, width, height);
}

std::string DKFunction::screenImagePath() {
    return base::Files::appendPathComponent(base::Paths::dataRoot(), "Applications/CopyScreen.png");
}

void DKFunction::saveScreen(const ui::View& view) {
    // The view drawn at one pixel per point into an image of its frame's size.
    const ui::Rect frame = view.frame();
    // The frame size is rounded to whole pixels: a 320.4 by 0.4 frame gives 320 by 0, and any size
    // of zero or less writes nothing.
    const int width = static_cast<int>(std::lround(frame.width()));
    const int height = static_cast<int>(std::lround(frame.height()));
    if (width <= 0 || height <= 0) return;
    // Rendered at scale 1, so one point of the view becomes one pixel.
    const gfx::Bitmap shot = paint::render(view, 1).onCanvas(width, height);
    const std::string path = screenImagePath();
    // The folder that holds the file is created before the write.
    base::Files::createDirectory(base::Files::deletingLastPathComponent(path), true);
    auto png = gfx::encodePng(shot);
    // Written atomically, so a reader never sees a partly written PNG.
    base::Files::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

// ---- attachments ----

void DKFunction::filePreview_dataFrom_fileInfo(const std::shared_ptr<ui::ViewController>& screen,
                                               const std::string& dataFrom, const base::Value& fileInfo) {
    // The field taps open server files the same way; one rule for both.
    FilePreviewer previewer;
    {
        // The previewer is copied under the lock and called after the lock is released. A
        // previewer that itself calls setFilePreviewer then does not block on this non-recursive
        // mutex, and a replacement made meanwhile does not touch the call in progress.
        std::lock_guard lock(filePreviewer().mutex);
        previewer = filePreviewer().previewer;
    }
    // Until a previewer is set the copy is empty and nothing opens.
    if (previewer) previewer(screen, dataFrom, fileInfo);
}

void DKFunction::setFilePreviewer(FilePreviewer previewer) {
    std::lock_guard lock(filePreviewer().mutex);
    // Storing an empty function switches previewing off again.
    filePreviewer().previewer = std::move(previewer);
}
