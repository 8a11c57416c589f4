#pragma once
// DKFunction: the client's toolbox of class operations shared by every subsystem (paths, colours,
// and the helpers the screens and the dispatcher use). Every member is static; the class is never
// instantiated.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/Date.h"
#include "Platform/Geometry/Color.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"

#include "Platform/Base/Value.h"

namespace ui {
class View;
class ViewController;
class NavigationController;
}  // namespace ui

class DKFunction {
public:
    DKFunction() = delete;

    // ---- paths ----
    // The platform folder: the Documents folder with "/Dravik/" appended (the answer ends with "/").
    // The folder is created when missing (its parent, Documents, always exists); an existing folder
    // is left as it is.
    static std::string documentPath();
    // Where documentPath() is, nothing created: for looking up a file that may be there (a folder
    // that is not there holds no file).
    static std::string documentLocation();

    // ---- colours ----
    // A colour text RRGGBBAA: red, green and blue are the hexadecimal pairs over 255, alpha the
    // fourth pair over 100 ("64" is opaque, "13" 0.19; above "64" counts as opaque). Six digits are
    // read as RRGGBB with "64" appended. Any other text (other lengths, signs, blanks, non-hex
    // letters) is no colour, so the caller keeps its default.
    static std::optional<ui::Color> hexColor(std::string_view text);

    // ---- dates (local time zone, the platform's patterns such as "yyyy-MM-dd HH:mm:ss") ----
    static std::string StringFromDate_format(base::TimePoint date, std::string_view format);
    // Nothing when the text does not match the pattern.
    static std::optional<base::TimePoint> DateFromString_format(std::string_view text, std::string_view format);

    // ---- files ----
    // A new file name "<n>.<extension>" in the private temporary folder (base::Paths::tmpDir()),
    // n the smallest from 1 on that is free. The name is taken at once: the file is created empty
    // and exclusively (mode 0600), so two calls never answer the same name and nothing else can
    // put a file or a link there; the caller writes over it. Only letters and digits of the
    // extension are kept. Empty when the folder cannot be written.
    static std::string getTempFileName(std::string_view extension);
    // The full path of a name from getTempFileName.
    static std::string tempFilePath(std::string_view name);
    // Unpacks the platform folder's archive `archiveName` into its folder `folderName`. The folder
    // is replaced only when the archive unpacked completely and safely; otherwise it stays as it
    // was (see DKZipArchive). Both names are relative to the platform folder and may not leave it.
    static bool unzipFile_withPath(std::string_view archiveName, std::string_view folderName);

    // ---- the device and the application ----
    static std::string machine();
    // The bundle's display name ("CFBundleDisplayName" of the information kept at launch).
    static std::string getAppName();

    // ---- query conditions ----
    // The report parameter of a condition: the name with "_like" (mode 2), "_min" (3), "_max" (4)
    // or "_in" (5); the name itself for any other mode.
    static std::string getQueryName_queryMode(const std::string& name, int mode);

    // ---- multi-select values ("a,b,c" as text, an ordered list without repeats while picking) ----
    // The pieces of `text` split at ","; an empty first and an empty last piece are dropped.
    // Nothing gives an empty list.
    static std::vector<std::string> initSelectedValue(const std::optional<std::string>& text);
    // Adds `value` (unless present) or removes its first copy; an empty value changes nothing.
    static void updateSelectedValue_value_selected(std::vector<std::string>& values, const std::string& value,
                                                   bool selected);
    // The non-empty values joined with ",".
    static std::string getSelectedValue(const std::vector<std::string>& values);

    // ---- buttons ----
    // The dark information button in `frame`; a touch up inside runs `action` while `target` lives.
    static std::shared_ptr<ui::Button> createHelpButton_selector_frame(std::weak_ptr<void> target,
                                                                       ui::Control::Action action, ui::Rect frame);
    // A button in `frame` with its title centred in a 12-point system font (black text when
    // `darkTextColor`, else white), `image` and `imagePressed` stretched from a left cap of 12 as
    // its normal and highlighted backgrounds, and a clear background colour.
    static std::shared_ptr<ui::Button> buttonWithTitle_target_selector_frame_image_imagePressed_darkTextColor(
        const std::string& title, std::weak_ptr<void> target, ui::Control::Action action, ui::Rect frame,
        const ui::ImagePtr& image, const ui::ImagePtr& imagePressed, bool darkTextColor);

    // ---- screens ----
    // The address a web screen loads for `address`: as given when it begins with "http://" or
    // "https://" (in any case), else with "http://" in front.
    static std::string webAddress(const std::string& address);
    // Pushes a web screen loading webAddress(address) on `screen`'s navigation stack, animated.
    // The web screen is the class registered as "DKWebViewController" with a factory
    // `[](std::string address) -> std::shared_ptr<ui::ViewController>` that makes the screen and
    // has it load the address. False when there is no such class or no navigation stack.
    static bool goUrl_withUrl(const std::shared_ptr<ui::ViewController>& screen, const std::string& address);
    // Pushes `screen`, animated, on the root navigation stack, which then owns it.
    static bool pushViewController(const std::shared_ptr<ui::ViewController>& screen);
    // The application's root navigation stack; null before launch.
    static std::shared_ptr<ui::NavigationController> rootNavigationController();

    // ---- actions (the dispatcher, DKUrlProcess) ----
    // Runs the action `url` (a dictionary with "actionType") with the caller's `parameters` (a
    // dictionary, or null when absent), asking first when `confirmMessage` is given; the screen
    // that answers is pushed on `naviController`.
    static void pushViewByUrl_parameters_confirmMessage_naviController(
        const base::Value& url, const base::Value& parameters, const std::optional<std::string>& confirmMessage,
        const std::shared_ptr<ui::NavigationController>& naviController);
    // As pushViewByUrl..., but an edit or custom form on top of `naviController` is marked to be
    // replaced by the next push.
    static void replaceAndGo_parameters_confirmMessage_naviController(
        const base::Value& url, const base::Value& parameters, const std::optional<std::string>& confirmMessage,
        const std::shared_ptr<ui::NavigationController>& naviController);
    // True when `screen` is exactly an "EditFormController" or a "CustomFormController".
    static bool isEditForm(const std::shared_ptr<ui::ViewController>& screen);
    // Refreshes the read-only form or list directly below `screen`, then pops the stack.
    static void refreshAndGoParentView(const std::shared_ptr<ui::ViewController>& screen);
    // Refreshes `screen` when it is exactly a read-only form or a grid or card list.
    static void refreshCurrentView(const std::shared_ptr<ui::ViewController>& screen);

    // ---- attachments ----
    // Opens the server file `fileInfo` {"fname", "lcn"} of data source `dataFrom` ("" when none) on
    // `screen`'s navigation stack, in the viewer the setting "isShowOpenOffice" ("附件调用平台")
    // chooses: on, the archive entry list for "rar" and "zip" and the page-image viewer
    // ("preview") for any other; off, the file viewer ("download"). Nothing without a file name.
    static void filePreview_dataFrom_fileInfo(const std::shared_ptr<ui::ViewController>& screen,
                                              const std::string& dataFrom, const base::Value& fileInfo);
    // What opens such a file: the form's field taps open server files the same way, and the
    // program that assembles the client hands their opener over here (nothing opens before).
    using FilePreviewer = std::function<void(const std::shared_ptr<ui::ViewController>& screen,
                                             const std::string& dataFrom, const base::Value& fileInfo)>;
    static void setFilePreviewer(FilePreviewer previewer);

    // ---- images ----
    // The raw pixels scaled to width x height and turned upright by the image's orientation
    // (height x width for the left and right orientations).
    static ui::ImagePtr scaleAndRotateImage_width_height(const ui::Image& image, double width, double height);
    // The path saveScreen writes: "CopyScreen.png" in the applications folder of the data root.
    static std::string screenImagePath();
    // Draws `view` into an image of its frame size (one pixel a point) and writes it as PNG to
    // screenImagePath(), atomically; a failed write is ignored.
    static void saveScreen(const ui::View& view);
};
