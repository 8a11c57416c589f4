// Every menu item of every demo account, and every button of the lists and forms they open, as the
// client asks the demo server for it: each is answered (no "no such reply" and no empty message),
// each edit form has a button to leave it by, and each badge counts the rows its list shows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/tools/DemoServer/DemoServerFixture.h"

namespace demo_test {

namespace {

// Walks one account at a time through everything its login reply offers and follows each action
// into the lists, forms, trees, reports and pages it opens. Failures are gathered in problems_
// instead of stopping the walk. seen_ is never cleared, so a menu, list or form that one account
// already reached is skipped for the accounts after it.
class DemoWalk : public DemoServerTest {
protected:
    // Walks everything one account's login reply offers.
    void walkAccount(const std::string& pid, const std::string& uid, const std::string& pwd,
                     const std::string& acode = "") {
        const Answer login = send("login", loginReq(pid, uid, pwd, acode));
        // In this void helper a failed ASSERT only returns from walkAccount, so the test goes on
        // with the next account.
        ASSERT_TRUE(login.setCookie);
        // Keeps only the name=value pair of the cookie: "S=abc; Path=/; HttpOnly" becomes "S=abc",
        // which ask then sends with every command.
        cookie_ = login.setCookie->substr(0, login.setCookie->find(';'));
        // The "app" list is walked with isApp set, so its submenu items are fetched with
        // getMenuOfApp; the "sct" list uses getSubMenu unless an item carries its own "app" flag.
        for (const char* list : {"app", "sct"})
            if (const Value* items = base::arrayAt(login.res(), list)) menu(*items, pid + "." + uid + " " + list, std::string(list) == "app");
        // Lists each problem on its own indented line under the member and user ids, so one
        // failure shows every broken item of the account.
        EXPECT_TRUE(problems_.empty()) << [&] {
            std::string all;
            for (const auto& p : problems_) all += "\n  " + p;
            return pid + "." + uid + ":" + all;
        }();
        // Cleared so the next account's check reports only its own problems.
        problems_.clear();
    }

private:
    void problem(const std::string& where, const std::string& what) { problems_.push_back(where + ": " + what); }

    Answer ask(const std::string& opt, const Value& req) { return send(opt, req, cookie_); }

    // An answer the client takes; its message otherwise.
    bool answered(const Answer& a, const std::string& where, const std::string& what) {
        // Only the code "0" counts as answered; every other code is recorded with the envelope's
        // message.
        if (a.code() == "0") return true;
        problem(where, what + " answers " + a.code() + " \"" + base::textAt(a.envelope, "msg") + "\"");
        return false;
    }

    // Recursive: an item without a url, or whose actionType is "empty_url", is a submenu that is
    // fetched and walked; every other item runs its action. "---" items are separators and are
    // skipped.
    void menu(const Value& items, const std::string& where, bool isApp) {
        for (const Value& item : items) {
            const std::string label = base::textAt(item, "label");
            if (label == "---") continue;
            const std::string at = where + " > " + label;
            const Value* url = base::dictAt(item, "url");
            const std::string type = url ? base::textAt(*url, "actionType", "empty_url") : "empty_url";
            if (type == "empty_url") {
                const bool app = isApp || base::boolAt(item, "app");
                const std::string id = base::textAt(item, "id");
                // Keyed by the item's id, so a submenu reached from several places, or from
                // itself, is fetched only once.
                if (!seen_.insert("menu " + id).second) continue;
                // The submenu's own items are walked with isApp false, whatever list they came
                // from.
                Answer a = ask(app ? "getMenuOfApp" : "getSubMenu", Value{{"id", id}, {"authValue", id}});
                if (answered(a, at, "the menu")) menu(a.res(), at, false);
                continue;
            }
            action(*url, at, Value());
            // Only list items marked "showc" carry a badge, so only those have their count
            // checked.
            if (base::boolAt(item, "showc") && type == "forward_list") badge(*url, at);
        }
    }

    // The badge of a menu item counts the rows of the list it opens.
    void badge(const Value& url, const std::string& where) {
        // A url without a filter array is sent an empty one, as list does.
        const Value filter = base::arrayAt(url, "qflt") ? url["qflt"] : Value::array();
        Value req{{"dto", base::textAt(url, "dto")}, {"layout", base::textAt(url, "lytn")}, {"ft", filter}};
        Answer size = ask("getListSize", req);
        if (!answered(size, where, "the badge")) return;
        std::size_t rows = 0;
        // pages starts at 1 and is reset from each page's "tp" (1 when absent). With tp 3 the loop
        // asks for p=1, 2 and 3 and adds up their "rl" rows.
        for (int p = 1, pages = 1; p <= pages; ++p) {
            req["p"] = std::to_string(p);
            const Answer page = ask("getListData", req);
            pages = base::intAt(page.res(), "tp", 1);
            if (const Value* rl = base::arrayAt(page.res(), "rl")) rows += rl->size();
        }
        // A badge of 12 matches pages of 10 and 2 rows. Any other total is reported with both
        // numbers.
        if (base::intValue(size.res()) != static_cast<long long>(rows))
            problem(where, "the badge shows " + base::description(size.res()) + ", the list " + std::to_string(rows) + " rows");
    }

    // The buttons a screen shows: the enabled ones the layout configures, with their urls.
    static std::vector<Value> buttons(const Value* configured, const Value* enabled) {
        std::vector<Value> out;
        // A missing or non-array configuration gives no buttons.
        if (!configured || !configured->is_array()) return out;
        for (const Value& cfg : *configured) {
            // Without a list of enabled buttons, as for custom forms, every configured button is
            // taken as it stands.
            if (!enabled) {
                out.push_back(cfg);
                continue;
            }
            // Otherwise a configured button appears once for each enabled entry with the same id
            // that carries a url. The label comes from the configuration and the url from the
            // reply.
            for (const Value& button : *enabled)
                if (base::textAt(button, "id") == base::textAt(cfg, "id") && base::dictAt(button, "url"))
                    out.push_back(Value{{"lbl", base::textAt(cfg, "lbl")}, {"url", button["url"]}});
        }
        return out;
    }

    // One action url, run from a menu or a button; `record` is the row or form it is run on.
    void action(const Value& url, const std::string& where, const Value& record) {
        const std::string type = base::textAt(url, "actionType");
        const std::string dto = base::textAt(url, "dto");
        const Value filter = base::arrayAt(url, "qflt") ? url["qflt"] : Value::array();
        if (type == "forward_list") {
            list(dto, base::textAt(url, "lytn"), filter, where);
        } else if (type == "forward_edit" || type == "forward_view") {
            // "1" asks for the edit form and "0" for the view; pkey is the record's key.
            form(dto, base::textAt(url, "lytn"), type == "forward_edit" ? "1" : "0", base::textAt(url, "pkey"), where);
        } else if (type == "biz_service") {
            Value records = Value::array();
            // Only an object record is sent. From a menu, record is an empty Value, so "r" stays
            // an empty array.
            if (record.is_object()) records.push_back(record);
            Answer a = ask("doServiceByRecord", Value{{"dto", dto}, {"sid", base::textAt(url, "sid")}, {"r", records}});
            // Unless the url sets "uv", a service that succeeds must also return a message in its
            // result.
            if (answered(a, where, "the service") && !base::boolAt(url, "uv") && base::textAt(a.res(), "msg").empty())
                problem(where, "the service answers no message");
        } else if (type == "report_query") {
            Answer a = ask("getReportConfig", Value{{"name", base::textAt(url, "rptid")}});
            if (answered(a, where, "the report's query form") && a.res().empty()) problem(where, "the query form is empty");
            // The query form is checked first and the report page is fetched either way.
            page("/tolva/AppPageServlet?__action=forward_report&__report_def_id=" + base::textAt(url, "rptid"), where);
        } else if (type == "report") {
            page("/tolva/AppPageServlet?__action=forward_report&__report_def_id=" + base::textAt(url, "rptid"), where);
        } else if (type == "html") {
            page("/tolva/" + base::textAt(url, "url"), where);
        } else if (type == "forward_tree") {
            tree(base::textAt(url, "id"), where);
        } else if (type == "forward_custom_form") {
            Answer a = ask("getCustomForm", Value{{"layout", base::textAt(url, "id")}, {"key", base::textAt(url, "pkey")}});
            if (!answered(a, where, "the custom form")) return;
            for (const Value& b : buttons(base::arrayAt(a.res(), "btn"), nullptr))
                action(b["url"], where + " > " + base::textAt(b, "lbl"), Value{{"key", ""}, {"data", Value::object()}});
        } else if (type == "save" || type == "delete") {
            // Answered by the records or the command's reply; running them here would change the data.
        } else {
            // Any other type, an empty one included, is reported.
            problem(where, "the action \"" + type + "\" does nothing");
        }
    }

    void page(const std::string& path, const std::string& where) {
        net::Result r = get(server_.baseUrl() + path);
        // A page counts as served only with status 200 and a non-empty body.
        if (r.response.status != 200 || r.body.empty()) problem(where, "the page " + path + " is not served");
    }

    void list(const std::string& dto, const std::string& layout, const Value& filter, const std::string& where) {
        // The key includes the filter as JSON, so the same list under two filters is walked twice.
        if (!seen_.insert("list " + dto + "." + layout + base::toJson(filter)).second) return;
        Answer config = ask("getListConfig", Value{{"dto", dto}, {"layout", layout}});
        Answer data = ask("getListData", Value{{"dto", dto}, {"layout", layout}, {"ft", filter}, {"p", "1"}});
        // Both requests are made before either answer is checked.
        if (!answered(config, where, "the list's layout") || !answered(data, where, "the list")) return;
        const Value* rows = base::arrayAt(data.res(), "rl");
        // Without a row there is nothing to run the row buttons on, so an empty list is reported.
        if (!rows || rows->empty()) {
            problem(where, "the list is empty");
            return;
        }
        for (const Value& b : buttons(base::arrayAt(config.res(), "btn"), base::arrayAt(data.res(), "btn")))
            action(b["url"], where + " > " + base::textAt(b, "lbl"), Value());
        // Only the first row's buttons run, with that row as their record.
        const Value& row = rows->front();
        for (const Value& b : buttons(base::arrayAt(config.res(), "dbtn"), base::arrayAt(row, "btn")))
            action(b["url"], where + " > " + base::textAt(b, "lbl"), row);
    }

    void form(const std::string& dto, const std::string& layout, const std::string& e, const std::string& key,
              const std::string& where) {
        // The key includes e, so the edit and view forms of one record are each walked once.
        if (!seen_.insert("form " + dto + "." + layout + "." + e + "." + key).second) return;
        Answer config = ask("getFormConfig", Value{{"dto", dto}, {"layout", layout}, {"e", e}});
        Answer data = ask("getFormData", Value{{"dto", dto}, {"layout", layout}, {"key", key}, {"e", e}});
        if (!answered(config, where, "the form's layout") || !answered(data, where, "the form's record")) return;
        const auto shown = buttons(base::arrayAt(config.res(), "btn"), base::arrayAt(data.res(), "btn"));
        // An edit form without any shown button gives no way to leave it.
        if (e == "1" && shown.empty()) problem(where, "the edit form has no button");
        // Buttons of the form run on the form's record, the getFormData result.
        for (const Value& b : shown) action(b["url"], where + " > " + base::textAt(b, "lbl"), data.res());
    }

    void tree(const std::string& id, const std::string& where) {
        Answer a = ask("getTree", Value{{"id", id}, {"ft", Value::array()}});
        if (answered(a, where, "the tree")) nodes(a.res(), where);
    }

    // A node's reply lists its children, or holds the link the tree runs in their place.
    void nodes(const Value& reply, const std::string& where) {
        // A reply with a "link" runs that action and lists no children.
        if (const Value* link = base::dictAt(reply, "link")) {
            action(*link, where, Value());
            return;
        }
        const Value* ns = base::arrayAt(reply, "ns");
        if (!ns || ns->empty()) {
            problem(where, "the tree has no nodes");
            return;
        }
        for (const Value& node : *ns) {
            const std::string at = where + " > " + base::textAt(node, "lbl");
            // A node's own "param.link" runs before its children are fetched.
            if (const Value* param = base::dictAt(node, "param"); param && base::dictAt(*param, "link"))
                action((*param)["link"], at, Value());
            // Only nodes flagged "hc" have children to ask for.
            if (!base::boolAt(node, "hc")) continue;
            Answer a = ask("getNode", Value{{"id", base::textAt(node, "id")}, {"nid", base::textAt(node, "nid")}});
            if (answered(a, at, "the node")) nodes(a.res(), at);
        }
    }

    // Set by walkAccount for each account and sent with every command.
    std::string cookie_;
    // Shared by all accounts of the test.
    std::set<std::string> seen_;
    // Reported and cleared at the end of each walkAccount.
    std::vector<std::string> problems_;
};

// The accounts are walked in this order; the third passes its member's picture code.
TEST_F(DemoWalk, EveryItemOfEveryAccountIsAnswered) {
    walkAccount("demo", "demo", "demo123");
    walkAccount("demo", "boss", "boss123");
    walkAccount("songxi", "admin", "songxi888", "3507");
}

}  // namespace

}  // namespace demo_test
