#pragma once
// DKFieldTap: what a tap on a form row opens, by the field's type letter.
//
// Edit, custom and query forms: dates, options, text, rich text, location, the attachment list
// and the lookups; the view form: web page, link, phone, SMS, mail, a single file, location and
// the attachment list; and the preview of a server file, which picks its viewer by the
// "附件调用平台" setting. Lookups open through DKLookupOpener; every other editor and viewer
// through DKFieldEditors (a box until its class exists). Attachment fields "J" and "S" of edit
// forms are not dispatched here: those forms open their own file sheet.
#include <memory>
#include <string>

#include "Platform/Base/Value.h"
#include "Platform/UI/IndexPath.h"

namespace ui {
class ViewController;
class TableViewCell;
}  // namespace ui

class DKFieldTap {
public:
    static constexpr const char* kPhoneOnlyMessage = "只能在手机上才能打电话!";
    static constexpr const char* kPhoneAndSmsOnlyMessage = "只能在手机上才能打电话和发短信!";
    static constexpr const char* kVideoMessage = "视频文件暂不支持播放功能!";
    static constexpr const char* kDownloadingTitle = "文件下载中...";

    DKFieldTap() = delete;

    // A tap on a row of an edit, custom (`isQueryForm` false) or query form (true). `form` is the
    // form screen (its navigation stack, its table); `cell` the tapped row, whose content view's
    // tag -2 subview is the value widget. `item` is the layout item: its "rdy" makes the row
    // read-only (never on the query form) and its "lbls" places the caption, read as the row's
    // cell reads them. `record` is the form's data {"data": {field name: entry}, "so": option
    // lists}. The query form names the field by "fld" alone.
    static void selectDetailForEditFormByAppItem_withCell_appItem_record_isQueryForm(
        const std::shared_ptr<ui::ViewController>& form, const std::shared_ptr<ui::TableViewCell>& cell,
        const base::Value& item, const base::Value& record, bool isQueryForm);
    // The query form's entry: the above with `isQueryForm` true.
    static void selectDetailForQueryForm_withCell_appItem_record(const std::shared_ptr<ui::ViewController>& form,
                                                                 const std::shared_ptr<ui::TableViewCell>& cell,
                                                                 const base::Value& item, const base::Value& record);

    // A tap on a row of the view form (rows with the disclosure indicator); `data` is the field's
    // record entry. The index path is not read.
    static void selectDetailForViewForm_withCell_withIndexPath_appItem_data(
        const std::shared_ptr<ui::ViewController>& form, const std::shared_ptr<ui::TableViewCell>& cell,
        const ui::IndexPath& indexPath, const base::Value& item, const base::Value& data);

    // Opens the server file `fileInfo` {"fname", "lcn"} of data source `dataFrom` ("" when none)
    // on `screen`'s navigation stack: with "isShowOpenOffice" on, the archive viewer for "rar" and
    // "zip" and the page-image viewer for any other; with it off, the file viewer ("download").
    // Nothing without a file name.
    static void filePreview_dataFrom_fileInfo(const std::shared_ptr<ui::ViewController>& screen,
                                              const std::string& dataFrom, const base::Value& fileInfo);

    // Opens the file viewer over the server file `fileName` at `location` of data source `dataFrom`
    // ("download"), titled as downloading, on `screen`'s navigation stack.
    static void viewServerFile(const std::shared_ptr<ui::ViewController>& screen, const std::string& fileName,
                               const std::string& location, const std::string& dataFrom);

    // True on a phone (the device model begins "iPhone"): only a phone dials and sends texts.
    static bool isPhone();
};
