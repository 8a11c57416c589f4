/*
 * Installs the client's upward hooks: LoginBox's own, then DKFieldTap's file preview as
 * DKFunction's file previewer.
 */
#include "Classes/DKClientHooks.h"

#include "Classes/Core/DKFunction.h"
#include "Classes/MainUI/UIController/Form/Taps/DKFieldTap.h"
#include "Classes/MainUI/UIController/Login/LoginBox.h"

namespace {

// Calls install() once, while this file's globals are initialized.
const bool installedAtStart = [] {
    DKClientHooks::install();
    return true;
}();

}  // namespace

void DKClientHooks::install() {
    LoginBox::install();
    DKFunction::setFilePreviewer(&DKFieldTap::filePreview_dataFrom_fileInfo);
}
