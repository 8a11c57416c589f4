#pragma once
// DKAttachmentReceiver: a form that takes a file for upload into the attachment field tapped last.
// The screens that produce a file (the picker of the form itself, the signature pad, the document
// picker) hand it to the form below them: first getUploadFileName, then, before returning to the
// run loop, setCacheFile and setFileData. The location reply always comes later, so both are set
// by then.
#include <string>

class DKAttachmentReceiver {
public:
    virtual ~DKAttachmentReceiver() = default;
    // Asks the server for an upload location. False, and nothing asked, while an upload of this
    // form is still running: the file handed in is then not taken (the calls that follow are
    // ignored), so the running upload keeps its file and its field.
    virtual bool getUploadFileName() = 0;
    // The file's name in the client's private temporary folder; it becomes the entry's "fname".
    virtual void setCacheFile(const std::string& name) = 0;
    // The path of the file whose bytes are uploaded.
    virtual void setFileData(const std::string& path) = 0;
};
