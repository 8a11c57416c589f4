/*
 * Multi-line text view carrying its row, data key and formula style; the constructor only forwards
 * the frame.
 */
#include "Classes/MainUI/UIController/Form/Fields/DKTextView.h"

DKTextView::DKTextView(ui::Rect frame) : ui::TextView(frame) {}
