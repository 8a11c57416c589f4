// The lookup opener of a tapped form field, against a FakeServer over HTTP: which lookup opens
// for which field, how it is set up, and when nothing opens.
#include <gtest/gtest.h>

#include <optional>

#include "Classes/Core/DKClassRegistry.h"
#include "Classes/MainUI/UIController/List/Lookup/AListLookupController.h"
#include "Classes/MainUI/UIController/List/Lookup/DKLookupOpener.h"
#include "Classes/MainUI/UIController/List/Tree/TreeLookupController.h"
#include "LookupFixture.h"

namespace lookup_test {
namespace {

using testing::FakeServer;

// Stands in for a lookup class: records the set-up calls in their order.
class RecordingLookup : public DKViewController, public DKLookupScreen {
public:
    // The overridden setters' names, in the order the opener called them.
    std::vector<std::string> calls;
    base::Value filter;
    int page = 0;

    void setFieldData(const Value& v) override { calls.push_back("setFieldData"); DKLookupScreen::setFieldData(v); }
    void setValueField(std::shared_ptr<ui::View> v) override {
        calls.push_back("setValueField");
        DKLookupScreen::setValueField(std::move(v));
    }
    void setField(const Value& v) override { calls.push_back("setField"); DKLookupScreen::setField(v); }
    void setDataObjectName(const std::string& v) override {
        calls.push_back("setDataObjectName");
        DKLookupScreen::setDataObjectName(v);
    }
    void setLayoutName(const std::string& v) override { calls.push_back("setLayoutName"); DKLookupScreen::setLayoutName(v); }
    void setLayoutId(const std::string& v) override { calls.push_back("setLayoutId"); DKLookupScreen::setLayoutId(v); }
    void setListLayout(const Value& v) override { calls.push_back("setListLayout"); DKLookupScreen::setListLayout(v); }
    void setDatas(const Value& v) override { calls.push_back("setDatas"); DKLookupScreen::setDatas(v); }
    void setFieldName(const std::string& v) override { calls.push_back("setFieldName"); DKLookupScreen::setFieldName(v); }
    void setLookupBackFills(const Value& v) override {
        calls.push_back("setLookupBackFills");
        DKLookupScreen::setLookupBackFills(v);
    }
    // Kept here and not forwarded, so the test reads back exactly what the opener passed.
    void setQueryFilter(const Value& v) override {
        calls.push_back("setQueryFilter");
        filter = v;
    }
    void setPage(int p) override {
        calls.push_back("setPage");
        page = p;
    }
    // Records the call without fetching, so a recording lookup sends no list or tree request of
    // its own; the grid and custom cases rely on this when they expect no getListData.
    void getDataFromServer() override { calls.push_back("getDataFromServer"); }
};

// Registers RecordingLookup as `name` for the scope of a test, in place of the real class.
class StandInRegistration {
public:
    // Takes the registered class out of the registry and keeps it, then registers RecordingLookup
    // under the same name with a factory that makes a new one for each open.
    explicit StandInRegistration(const std::string& name) : name_(name), real_(DKClassRegistry::shared().takeClass(name)) {
        DKClassRegistry::shared()
            .registerClass(name, std::type_index(typeid(RecordingLookup)))
            .addFactory(std::function([]() -> std::shared_ptr<ui::ViewController> {
                return std::make_shared<RecordingLookup>();
            }));
    }
    // Removes the recording class and, if a class had been taken out, puts it back, so later tests
    // create the real lookup again.
    ~StandInRegistration() {
        DKClassRegistry::shared().unregisterClass(name_);
        if (real_) DKClassRegistry::shared().putClass(std::move(real_));
    }

private:
    std::string name_;
    std::unique_ptr<DKClass> real_;
};

class LookupOpenerTest : public LookupTest {};

TEST_F(LookupOpenerTest, TheFieldAndItsLayoutChooseTheLookup) {
    StandInRegistration grid("LookupController");
    StandInRegistration custom("CustomLookupController");
    // Layout names starting with "cards" get a card layout (style "3"), "grid" a grid layout
    // (style "1"), and anything else an error reply, which is how the "no layout" case ends with
    // nothing open.
    server_.on("getListConfig", [](const Value& req, const auto&) {
        const std::string layout = base::textAt(req, "layout");
        // Layouts are cached once read: each row asks for its own.
        if (layout.rfind("cards", 0) == 0) return FakeServer::Reply::success(json(R"({"lbl":"人员","layout":"cards","style":"3"})"));
        if (layout == "grid") return FakeServer::Reply::success(json(R"({"lbl":"客户","layout":"grid","style":"1"})"));
        return FakeServer::Reply::error("99", "没有这个布局");
    });
    server_.reply("getListData", FakeServer::Reply::success(json(R"({"rl":[],"tp":1})")));
    server_.reply("getTree", FakeServer::Reply::success(json(R"({"lbl":"部门","ns":[]})")));

    // "who" is the field looked up, and its entry is what every opened lookup must get as field
    // data.
    const Value data = json(R"({"org":{"value":"O1"},"who":{"value":"k","lbl":"K"}})");
    const Value lpft = json(R"([{"fld":"org","type":"1","rfld":"org"},{"fld":"x","value":"1"}])");
    // What lpft becomes after resolution: org takes "O1" from the form, and the fixed condition is
    // unchanged.
    const Value filter = json(R"([{"fld":"org","type":"1","value":"O1"},{"fld":"x","value":"1"}])");
    // The rows expect "lptype" 2 to pick the tree and 3 the custom list named by "lplyt";
    // otherwise the layout's style picks cards (3) or grid (1). "lpst" 3 on types 3 and 4 opens
    // nothing though the layout is still read, and read-only items and type "A" open nothing.
    struct Case {
        const char* name;
        const char* type;
        const char* extra;     // more keys of the item
        const char* opens;     // the class on top afterwards, nullptr: nothing opens
        const char* request;   // the request the lookup (or the opener) made, nullptr: none
    } cases[] = {
        {"not a lookup type", "A", R"({})", nullptr, nullptr},
        {"read-only", "3", R"({"rdy":true,"lplyt":"cards"})", nullptr, nullptr},
        {"tree", "4", R"({"lptype":"2","lplyt":"DeptTree"})", "TreeLookupController", "getTree"},
        {"custom list", "U", R"({"lptype":"3","lplyt":"customCards"})", "CustomLookupController", nullptr},
        {"card layout", "U", R"({"lplyt":"cards"})", "AListLookupController", "getListData"},
        {"card layout, type 1 by default", "3", R"({"lptype":"1","lplyt":"cards2"})", "AListLookupController",
         "getListData"},
        {"grid layout", "3", R"({"lplyt":"grid"})", "LookupController", "getListConfig"},
        {"no layout", "3", R"({"lplyt":"none"})", nullptr, "getListConfig"},
        {"inline picker", "4", R"({"lplyt":"cards3","lpst":"3"})", nullptr, "getListConfig"},
        {"inline picker only for types 3 and 4", "U", R"({"lplyt":"cards4","lpst":"3"})", "AListLookupController",
         "getListData"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly pushed form and an empty request log, and it is popped
        // back to the root at the end of the loop.
        pushForm(data);
        server_.clearRequests();
        Value item = json(c.extra);
        item["fld"] = Value{{"name", "who"}, {"type", c.type}, {"lbl", "人员"}, {"robj", "Staff"}};
        item["lpft"] = lpft;
        item["lpbf"] = json(R"([{"bf":"tel","fld":"phone"}])");
        // Returns whether a lookup was pushed; the lookup's own requests only happen after the run
        // loop advances.
        const bool opened = DKLookupOpener::open(item, form_->data(), valueField_, *nav_);
        robot().advance(1);
        if (c.request) {
            waitForReplies(c.request);
            // Drops any alert the replies raised, such as the error for the unknown layout, so it
            // cannot carry into the next case.
            ui::AlertView::removeAll();
        }
        EXPECT_EQ(opened, c.opens != nullptr);
        if (!c.opens) {
            EXPECT_TRUE(isTop(form_));
        } else {
            auto top = nav_->topViewController();
            // The recording registrations take over the grid and custom names, so for those cases
            // the class found here matches a RecordingLookup.
            const DKClass* cls = DKUserDefaults::instance().class_(c.opens);
            ASSERT_NE(cls, nullptr);
            EXPECT_TRUE(cls->isClassOf(top));
            auto* lookup = dynamic_cast<DKLookupScreen*>(top.get());
            ASSERT_NE(lookup, nullptr);
            EXPECT_EQ(lookup->fieldName(), "who");
            EXPECT_EQ(lookup->fieldData(), json(R"({"value":"k","lbl":"K"})"));
            EXPECT_EQ(lookup->field(), item["fld"]);
            EXPECT_EQ(lookup->datas(), data);
            EXPECT_EQ(lookup->valueField(), valueField_);
        }
        const auto listData = server_.requestsFor("getListData");
        const auto trees = server_.requestsFor("getTree");
        if (c.request && std::string(c.request) == "getListData") {
            ASSERT_EQ(listData.size(), 1u);
            // The list request carries the layout from the config reply, not the item's: for
            // "cards2" and "cards4" the reply says "cards", so "cards" is what is expected.
            const std::string layout = base::textAt(item, "lplyt") == "grid" ? "grid" : "cards";
            EXPECT_EQ(listData[0].req, (Value{{"dto", "Staff"}, {"layout", layout}, {"ft", filter}, {"p", "1"}}));
            const auto configs = server_.requestsFor("getListConfig");
            ASSERT_EQ(configs.size(), 1u);
            EXPECT_EQ(configs[0].req["dto"], "Staff");
            // The config request, by contrast, names the item's own "lplyt".
            EXPECT_EQ(configs[0].req["layout"], item["lplyt"]);
            auto* lookup = dynamic_cast<DKLookupScreen*>(nav_->topViewController().get());
            ASSERT_NE(lookup, nullptr);
            EXPECT_EQ(lookup->lookupBackFills(), item["lpbf"]);
            EXPECT_EQ(lookup->dataObjectName(), "Staff");
        } else if (c.request && std::string(c.request) == "getTree") {
            ASSERT_EQ(trees.size(), 1u);
            // The tree request uses the item's "lplyt" as its id and carries the resolved filter.
            EXPECT_EQ(trees[0].req, (Value{{"id", "DeptTree"}, {"ft", filter}}));
        } else {
            EXPECT_TRUE(listData.empty());
            EXPECT_TRUE(trees.empty());
        }
        // Only the grid and custom cases put a RecordingLookup on top.
        if (auto recording = std::dynamic_pointer_cast<RecordingLookup>(nav_->topViewController())) {
            // The custom lookup gets its layout name, filter and page before the shared set-up
            // calls that LookupTest::setUp also makes, and then it fetches.
            if (std::string(c.opens) == "CustomLookupController") {
                EXPECT_EQ(recording->calls,
                          (std::vector<std::string>{"setLayoutName", "setQueryFilter", "setPage", "setFieldData",
                                                    "setValueField", "setField", "setDatas", "setFieldName",
                                                    "setLookupBackFills", "getDataFromServer"}));
                EXPECT_EQ(recording->layoutName(), "customCards");
            } else {
                // The grid lookup first gets the shared calls for field data, value field and
                // field. Then come the object name, the layout read from the config reply, the
                // filter and the page, and then the rest of the shared calls and the fetch.
                EXPECT_EQ(recording->calls,
                          (std::vector<std::string>{"setFieldData", "setValueField", "setField", "setDataObjectName",
                                                    "setListLayout", "setQueryFilter", "setPage", "setDatas",
                                                    "setFieldName", "setLookupBackFills", "getDataFromServer"}));
                EXPECT_EQ(recording->dataObjectName(), "Staff");
                EXPECT_EQ(base::textAt(recording->listLayout(), "style"), "1");
            }
            EXPECT_EQ(recording->filter, filter);
            EXPECT_EQ(recording->page, 1);
            EXPECT_EQ(recording->lookupBackFills(), item["lpbf"]);
        }
        // Back to the root without animation and with the run loop advanced, so the next case
        // pushes onto a settled stack.
        nav_->popToRootViewController(false);
        robot().advance(1);
    }
}

// With "rfld" present, the lookup is set up for that related field. It gets the related name
// joined to the item's field name with a colon, the related definition, and the form entry stored
// under the joined name.
TEST_F(LookupOpenerTest, AnItemWithARelatedFieldLooksUpThatField) {
    server_.reply("getListConfig", FakeServer::Reply::success(json(R"({"layout":"cards","style":"3"})")));
    server_.reply("getListData", FakeServer::Reply::success(json(R"({"rl":[],"tp":1})")));
    // The form entry is keyed by the joined name "who:dept".
    pushForm(json(R"({"who:dept":{"value":"d","lbl":"D"}})"));
    const Value item = json(R"({"fld":{"name":"who","type":"A","robj":"Staff"},
                                "rfld":{"name":"dept","type":"U","robj":"Dept"},"lplyt":"cards"})");
    ASSERT_TRUE(DKLookupOpener::open(item, form_->data(), valueField_, *nav_));
    waitForReplies("getListData");
    auto card = std::dynamic_pointer_cast<AListLookupController>(nav_->topViewController());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->fieldName(), "who:dept");
    EXPECT_EQ(card->field(), item["rfld"]);
    EXPECT_TRUE(card->isMultiSelect());
    EXPECT_EQ(card->fieldData(), json(R"({"value":"d","lbl":"D"})"));
    // The relation object is always the item's "fld"'s.
    EXPECT_EQ(card->dataObjectName(), "Staff");
}

}  // namespace
}  // namespace lookup_test
