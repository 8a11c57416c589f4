#pragma once
// ReportViewController: a report, rendered by the server as a web page and shown in the web
// screen. The page's address is built from the report definition id and the query conditions
// (each name and value percent-encoded on its own, so that a typed value stays one parameter);
// the request carries the cookies of the server's session that belong to that address. A page
// that cannot be loaded is said in a box, and the screen can be left as always.
//
// Registered as "ReportViewController"; set up through DKReportScreen. Back from a report that a
// query form opened goes past the query form.
#include <memory>
#include <string>

#include "Classes/MainUI/DKListScreen.h"
#include "Classes/MainUI/DKWebViewController.h"

class ReportViewController : public DKWebViewController, public DKReportScreen {
public:
    static constexpr const char* kHelpPage = "/iphone/help/chapter07.html";
    static constexpr const char* kReportPath = "/tolva/AppPageServlet?__action=forward_report&__report_def_id=";
    static constexpr const char* kFailedMessage = "报表打开失败，请稍后再试。";

    ReportViewController();
    ~ReportViewController() override;
    static std::shared_ptr<ReportViewController> create() { return std::make_shared<ReportViewController>(); }
    std::string className() const override { return "ReportViewController"; }

    // ---- set-up (DKReportScreen) ----
    const std::string& reportDefId() const { return reportDefId_; }
    void setReportDefId(const std::string& reportDefId) override { reportDefId_ = reportDefId; }
    const base::Value& initialValues() const { return initialValues_; }
    // The conditions (an array; anything else counts as none).
    void setInitialValues(const base::Value& values) override;
    const std::string& presentType() const { return presentType_; }
    void setPresentType(const std::string& presentType) { presentType_ = presentType; }

    // ---- the page ----
    // The report's address under `serverUrl`: the report definition id, the presentation type
    // when set, then "name=value" per condition, where the name is "fld", its "rfld" appended
    // and the suffix of its mode ("_like", "_min", "_max", "_in").
    static std::string reportUrl(const std::string& serverUrl, const std::string& reportDefId,
                                 const std::string& presentType, const base::Value& conditions);
    // The address under the current server.
    std::string getReportUrl() const;
    // Loads the page with the session's cookies for it.
    void getDataFromServer() override;

    // ---- life cycle ----
    void viewDidLoad() override;
    // The back image button.
    void selectCancelAction() override;

    // A page that fails (no answer, or an error status) is said in a box; one too large to show
    // in the web screen's box alone.
    void didFinishLoad(svc::WebView& view) override;
    void didFailLoadWithError(svc::WebView& view, const svc::Error& error) override;

protected:
    // The server's own report pages are fetched without the operator's proxy, as the servlet is.
    bool fetchesDirectly(const std::string& url) const override;

private:
    void showFailure();

    std::string reportDefId_;
    base::Value initialValues_ = base::Value::array();
    std::string presentType_;
};
