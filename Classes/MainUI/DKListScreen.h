#pragma once
// The set-up interfaces of the screens the dispatcher (DKUrlProcess) opens for lists, queries,
// trees, reports and web pages, so that it can open them without knowing their classes. The forms
// have theirs in DKFormScreen.h, the menu screen and the tab bar in DKMenuScreen.h.
//
// Each screen class registers itself by name in its own source file (DKClassRegistrar) with the
// factory its initialiser stands for, and implements the interface below that fits it; the
// dispatcher makes the screen by name, finds the interface on it (dynamic_cast), sets it up in the
// order given here and pushes it on the caller's navigation stack (which then owns it).
//
//   name                        factory                  interface          after the push
//   "ListController"            init                     DKListScreen       getDataFromServer
//   "AListController"           plain table style        DKListScreen       getDataFromServer
//   "ListSortController"        plain table style        DKListScreen       getDataFromServer
//   "CustomAListController"     plain table style        DKCustomListScreen getDataFromServer
//   "QueryController"           plain table style        DKQueryScreen      -
//   "TreeViewController"        plain table style        DKTreeScreen       -
//   "ShrinkTreeViewController"  init                     DKTreeScreen       -
//   "ReportViewController"      init                     DKReportScreen     getDataFromServer
//   "DKWebViewController"       init                     DKWebScreen        loadHTMLfromURL
//   "PopUpSelectFieldViewController"  registered by name only: the dispatcher tests whether the
//                               top screen is exactly this class.
//   "EditFormController"        (DKFormScreen.h) also implements DKFormulaScreen
//                               (DKFieldWriteTargets.h).
//
// "init" is the factory `[]() -> std::shared_ptr<ui::ViewController>`, "plain table style" the
// factory `[](int style) -> std::shared_ptr<DKViewController>` called with 0. When a class lacks
// the factory named here, the dispatcher uses the other one.
//
//     namespace {
//     const DKClassRegistrar<AListController> registeredAListController("AListController",
//         [](int style) -> std::shared_ptr<DKViewController> { return AListController::create(style); });
//     }
//
// A screen's set-up runs before the screen's view loads; names and filters are kept until then.
// "Exactly" means the registered class itself, never a subclass (DKClass::isClassOf): a
// ListSortController is not refreshed as an AListController is.
#include <string>

#include "Platform/Base/Value.h"

// A screen the query form searches for: on "查询" the query form hands it the new filter and
// page 1, closes itself and asks it for data. The lists and the lookups are such screens.
class DKSearchable {
public:
    virtual ~DKSearchable() = default;

    // The query conditions (an array; empty when none).
    virtual void setQueryFilter(const base::Value& filter) = 0;
    // The page the next request asks for (1-based).
    virtual void setPage(int page) = 0;
    // Requests the current page.
    virtual void getDataFromServer() = 0;
};

// The grid list, the card list and the sorted card list.
//   Set-up: setDataObjectName, setLayoutName, setListLayout, setQueryFilter, setPage(1); then
//   pushed, then getDataFromServer.
//   Refresh after a save, delete or service above or on it (only ListController and
//   AListController): setDataRefresh(true), then getDataFromServer.
class DKListScreen : public virtual DKSearchable {
public:
    // The data object of the list ("dto" of the action).
    virtual void setDataObjectName(const std::string& name) = 0;
    // The list layout's name ("lytn"; the custom list's layout id).
    virtual void setLayoutName(const std::string& name) = 0;
    // The list layout the server answered ("getListConfig").
    virtual void setListLayout(const base::Value& layout) = 0;
    // True: the next reply reloads the list in place (a refresh rather than a new list).
    virtual void setDataRefresh(bool refresh) = 0;
};

// The custom card list ("forward_custom_list"): setDataObjectName(""), setLayoutName(the url's
// "id"), setQueryFilter, setPage(1), setOtherParams; then pushed, then getDataFromServer.
class DKCustomListScreen : public virtual DKListScreen {
public:
    // The action's extra values ({"authValue", "authKey"}) for the screen's requests.
    virtual void setOtherParams(const base::Value& otherParams) = 0;
};

// The query form. Before a list whose layout asks for the query first: setDataObjectName,
// setLayoutName, setListLayout, setQueryFilter, setQueryFirst(true). Before a report:
// setReportDefId, setListLayout (the report's query layout), setQueryFilter. Nothing is fetched
// when it opens.
class DKQueryScreen {
public:
    virtual ~DKQueryScreen() = default;

    virtual void setDataObjectName(const std::string& name) = 0;
    virtual void setLayoutName(const std::string& name) = 0;
    // A list layout or a report query layout.
    virtual void setListLayout(const base::Value& layout) = 0;
    virtual void setQueryFilter(const base::Value& filter) = 0;
    // True when the query comes before its list (the query button then opens the list).
    virtual void setQueryFirst(bool queryFirst) = 0;
    // The report the query is for.
    virtual void setReportDefId(const std::string& reportDefId) = 0;
};

// The tree browsers: the whole "getTree" reply ({"lbl", "ns"}); nothing else is sent to them.
class DKTreeScreen {
public:
    virtual ~DKTreeScreen() = default;
    virtual void setTreeData(const base::Value& treeData) = 0;
};

// The report page: setReportDefId, setInitialValues; then pushed, then getDataFromServer.
class DKReportScreen {
public:
    virtual ~DKReportScreen() = default;

    virtual void setReportDefId(const std::string& reportDefId) = 0;
    // The report conditions (an array), or null when the action had none.
    virtual void setInitialValues(const base::Value& values) = 0;
    // Loads the report page.
    virtual void getDataFromServer() = 0;
};

// The web screen as the dispatcher opens it for an "html" action: setStrLinkEnableFlag("DISABLE"),
// pushed, then loadHTMLfromURL with the page's full address.
class DKWebScreen {
public:
    virtual ~DKWebScreen() = default;

    virtual void setStrLinkEnableFlag(const std::string& flag) = 0;
    virtual void loadHTMLfromURL(const std::string& address) = 0;
};

