/*
 * Switch carrying its field's data key; the constructor only forwards the frame.
 */
#include "Classes/MainUI/UIController/Form/Fields/DKSwitch.h"

DKSwitch::DKSwitch(ui::Rect frame) : ui::Switch(frame) {}
