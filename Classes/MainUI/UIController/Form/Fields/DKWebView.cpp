/*
 * Web view carrying its row's section and row; the constructor only forwards the frame.
 */
#include "Classes/MainUI/UIController/Form/Fields/DKWebView.h"

DKWebView::DKWebView(ui::Rect frame) : svc::WebView(frame) {}
