#include "Classes/MainUI/UIController/Form/Query/ReportViewController.h"

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/UIController/List/ListQuery.h"
#include "Platform/Base/Text.h"
#include "Platform/Base/Url.h"
#include "Platform/Net/CookieJar.h"

namespace {

using base::Value;

const DKClassRegistrar<ReportViewController> registeredReportViewController(
    "ReportViewController", []() -> std::shared_ptr<ui::ViewController> { return ReportViewController::create(); });

// The scheme, host and port of an address, lower-cased; empty when it has none.
std::string originOf(const std::string& url) {
    auto parts = base::parseUrl(url);
    if (!parts || parts->host.empty()) return {};
    return parts->scheme + "://" + base::toLowerAscii(parts->host) + ":" + std::to_string(parts->effectivePort());
}

}  // namespace

ReportViewController::ReportViewController() { setHidesBottomBarWhenPushed(true); }

ReportViewController::~ReportViewController() = default;

void ReportViewController::setInitialValues(const Value& values) {
    initialValues_ = values.is_array() ? values : Value::array();
}

// ---- the page ----

std::string ReportViewController::reportUrl(const std::string& serverUrl, const std::string& reportDefId,
                                            const std::string& presentType, const Value& conditions) {
    // Each name and value is encoded on its own: a typed "&", "=" or "#" stays inside its value.
    std::string url = serverUrl + kReportPath + base::percentEncode(reportDefId);
    if (!presentType.empty()) url += "&__present_type=" + base::percentEncode(presentType);
    if (!conditions.is_array()) return url;
    for (const Value& condition : conditions) {
        if (!condition.is_object()) continue;
        const std::string name = DKFunction::getQueryName_queryMode(
            base::textAt(condition, "fld") + base::textAt(condition, "rfld"), base::intAt(condition, "type"));
        url += "&" + base::percentEncode(name) + "=" + base::percentEncode(base::textAt(condition, "value"));
    }
    return url;
}

std::string ReportViewController::getReportUrl() const {
    return reportUrl(DKUserDefaults::instance().current_ServerUrl(), reportDefId_, presentType_, initialValues_);
}

void ReportViewController::getDataFromServer() {
    svc::WebRequest request;
    request.url = getReportUrl();
    // Only the cookies that belong to the report's address go with it.
    const std::string cookies = net::CookieJar::shared().cookieHeaderForURL(request.url);
    if (!cookies.empty()) request.headers.push_back({"Cookie", cookies});
    if (!webViewCtrl()) view();
    if (webViewCtrl()) webViewCtrl()->loadRequest(request);
}

bool ReportViewController::fetchesDirectly(const std::string& url) const {
    const std::string server = originOf(DKUserDefaults::instance().current_ServerUrl());
    return !server.empty() && originOf(url) == server;
}

// ---- life cycle ----

void ReportViewController::viewDidLoad() {
    // The web screen's back image (which comes here) is the way back; a second "返回" under it on
    // the title bar would only show through its edges.
    DKWebViewController::viewDidLoad();
    setAddHelpButton(true);
    setHelpUrl(std::string(kHelpPage));
}

void ReportViewController::selectCancelAction() { popPastQueryScreen(*this); }

// ---- failures ----

void ReportViewController::didFinishLoad(svc::WebView& view) {
    DKWebViewController::didFinishLoad(view);
    // The server's error page is not the report.
    if (view.statusCode() >= 400) showFailure();
}

void ReportViewController::didFailLoadWithError(svc::WebView& view, const svc::Error& error) {
    DKWebViewController::didFailLoadWithError(view, error);
    // A load replaced or stopped is no failure; a page too large to show was said by the web
    // screen already, and one failure gets one box.
    if (error.code != svc::WebErrorCancelled && error.code != svc::WebErrorDataLengthExceedsMaximum) showFailure();
}

void ReportViewController::showFailure() { DKErrorManagement::instance().doError_returnMessage("99", kFailedMessage); }
