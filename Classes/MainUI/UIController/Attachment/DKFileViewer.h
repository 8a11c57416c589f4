#pragma once
// DKFileViewer: what the openers of an attachment ask of a viewer screen (the file viewer, the
// document page viewer). An opener makes the viewer, pushes it titled "文件下载中...", gives it
// the file attribute and asks for the first page:
//
//     viewer->setFileAttribute(Value{{"fileName", name}, {"fileLocation", lcn},
//                                    {"actionType", "download"}, {"dataFrom", df}});
//     viewer->getDataFromServer();
//
// The attribute: "fileName" (its extension decides the kind of file; also sent to the server),
// "fileLocation" (the server location), "actionType" ("download" the file itself, "preview" a page
// image the server renders), "dataFrom" (the field's data source, "" when none) and an optional
// "type" (sent when not empty).
#include "Platform/Base/Value.h"

class DKFileViewer {
public:
    virtual ~DKFileViewer() = default;
    virtual void setFileAttribute(const base::Value& attribute) = 0;
    virtual const base::Value& fileAttribute() const = 0;
    // Page 1.
    virtual void getDataFromServer() = 0;
    // Page `page`, counted from 1.
    virtual void getDataFromServer(int page) = 0;
};
