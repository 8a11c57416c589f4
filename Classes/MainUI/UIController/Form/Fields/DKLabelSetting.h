#pragma once
// The required mark and message of a caption label. The first setToastMessage puts the mark on
// the label: the picture "headerArrow.png" at its top-left corner (tag kMarkTag) with the small
// grey word "必填" on it; the message is kept in a hidden label inside (tag kMessageTag). showToast
// shows the message for a second in a box ("bkToastMsg.png", tag kToastTag) in the middle of the
// root navigation view.
#include <string>

namespace ui {
class Label;
class View;
}  // namespace ui

namespace DKLabelSetting {
constexpr int kMarkTag = 1111;
constexpr int kMessageTag = 2222;
constexpr int kToastTag = 3333;
constexpr double kToastSeconds = 1.0;
inline constexpr const char* kMarkText = "必填";

void setToastMessage(ui::Label& label, const std::string& message);
// The message, or "" when the label has no mark or no message.
std::string toastMessage(const ui::Label& label);
bool hasMark(const ui::Label& label);
// Shows the message box (when the label has the mark and a message and a root navigation view
// exists); it goes away by itself after kToastSeconds.
void showToast(ui::Label& label);
// Removes one message box from the root navigation view.
void toastMessageStop();
}  // namespace DKLabelSetting
