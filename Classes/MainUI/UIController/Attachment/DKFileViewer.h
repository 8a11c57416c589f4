#pragma once
// DKFileViewer: what the openers of an attachment ask of a viewer screen (the file viewer, the
// document page viewer). Both open the same way, through open(): the viewer is pushed titled
// "文件下载中...", given the file attribute and asked for the first page:
//
//     viewer->setFileAttribute(Value{{"fileName", name}, {"fileLocation", lcn},
//                                    {"actionType", "download"}, {"dataFrom", df}});
//     viewer->getDataFromServer();
//
// The attribute: "fileName" (its extension decides the kind of file; also sent to the server),
// "fileLocation" (the server location), "actionType" ("download" the file itself, "preview" a page
// image the server renders), "dataFrom" (the field's data source, "" when none) and an optional
// "type" (sent when not empty).
#include <memory>
#include <string>

#include "Platform/Base/Value.h"

struct DKFieldEditorContext;
namespace ui {
class ViewController;
}

class DKFileViewer {
public:
    virtual ~DKFileViewer() = default;
    virtual void setFileAttribute(const base::Value& attribute) = 0;
    virtual const base::Value& fileAttribute() const = 0;
    // Page 1.
    virtual void getDataFromServer() = 0;
    // Page `page`, counted from 1.
    virtual void getDataFromServer(int page) = 0;
    // The title shown while the file is on its way.
    virtual void setViewerTitle(const std::string& title) = 0;

    // Pushes `viewer` (a screen that is a DKFileViewer) on the context's stack, else the form's,
    // titled with the context's title ("文件下载中..." when empty), and starts page 1 of the
    // context's file attribute; false when there is no stack to push on.
    static bool open(const DKFieldEditorContext& context, const std::shared_ptr<ui::ViewController>& viewer);
};
