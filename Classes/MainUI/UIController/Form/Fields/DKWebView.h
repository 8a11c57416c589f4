#pragma once
// DKWebView: the web view of a view-form row showing rich text, with the row's index path, so
// the form can give that row the height of the loaded page.
#include <memory>

#include "Platform/Services/WebView.h"

class DKWebView : public svc::WebView {
public:
    explicit DKWebView(ui::Rect frame = {});
    static std::shared_ptr<DKWebView> create(ui::Rect frame = {}) { return std::make_shared<DKWebView>(frame); }
    std::string className() const override { return "DKWebView"; }

    int section() const { return section_; }
    void setSection(int section) { section_ = section; }
    int row() const { return row_; }
    void setRow(int row) { row_ = row; }

private:
    int section_ = 0;
    int row_ = 0;
};
