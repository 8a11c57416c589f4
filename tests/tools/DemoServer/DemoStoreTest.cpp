// The demo server's records as the forms and lists meet them: saves that the next list page
// shows, deletes, the records of edit and view forms (new ones included), the customer lookup's
// pages, the order's formula, uploads that download again, and saves that are refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/Form/Query/ReportViewController.h"
#include "tests/tools/DemoServer/DemoServerFixture.h"

namespace demo_test {

class DemoStoreTest : public DemoServerTest {
protected:
    void SetUp() override {
        DemoServerTest::SetUp();
        cookie_ = loginAs("demo", "demo", "demo123");
    }

    Answer ask(const std::string& opt, const Value& req) { return send(opt, req, cookie_); }

    Value listPage(const std::string& dto, const std::string& layout, const Value& page) {
        Answer a = ask("getListData", Value{{"dto", dto}, {"layout", layout}, {"ft", Value::array()}, {"p", page}});
        EXPECT_EQ(a.code(), "0");
        return a.res();
    }

    // Every key of the list, page after page.
    std::vector<std::string> listedKeys(const std::string& dto, const std::string& layout = "list") {
        std::vector<std::string> keys;
        const int pages = base::intAt(listPage(dto, layout, "1"), "tp");
        for (int p = 1; p <= pages; ++p) {
            const Value page = listPage(dto, layout, std::to_string(p));
            for (const Value& row : page["rl"]) keys.push_back(base::textAt(row, "key"));
        }
        return keys;
    }

    Value form(const std::string& dto, const std::string& layout, const std::string& key, const std::string& e) {
        Answer a = ask("getFormData", Value{{"dto", dto}, {"layout", layout}, {"key", key}, {"e", e}});
        EXPECT_EQ(a.code(), "0") << base::textAt(a.envelope, "msg");
        return a.res();
    }

    // A save as the edit form sends it: the record it was given, with its edits.
    Answer save(const std::string& dto, const Value& record) {
        return ask("saveFormData", Value{{"bid", "save"}, {"bty", "edit_form"}, {"dto", dto}, {"r", record}});
    }

    std::string cookie_;
};

namespace {

std::string valueOf(const Value& record, const std::string& field) {
    return base::textAt(record["data"].value(field, Value::object()), "value");
}

}  // namespace

// A new customer gets the next key and shows on the list's last page; an update shows in the
// list; a delete takes it off.
TEST_F(DemoStoreTest, SavedRecordsShowInTheListUntilDeleted) {
    const auto before = listedKeys("Customer");
    ASSERT_EQ(before.size(), 12u);

    Value fresh = form("Customer", "edit", "", "1");
    EXPECT_EQ(base::textAt(fresh, "key"), "");
    fresh["data"]["name"] = Value{{"value", "松溪白茶铺"}};
    fresh["data"]["city"] = Value{{"value", "松溪"}};
    Answer saved = save("Customer", fresh);
    ASSERT_EQ(saved.code(), "0") << base::textAt(saved.envelope, "msg");
    EXPECT_EQ(base::textAt(saved.res(), "msg"), "保存成功");

    auto after = listedKeys("Customer");
    ASSERT_EQ(after.size(), 13u);
    EXPECT_EQ(after.back(), "C013");
    EXPECT_EQ(listPage("Customer", "list", "3")["rl"].size(), 3u);
    Value listed = listPage("Customer", "list", "3")["rl"].back();
    EXPECT_EQ(base::textAt(listed, "desc"), "松溪白茶铺");
    EXPECT_EQ(valueOf(listed, "city"), "松溪");
    EXPECT_EQ(valueOf(listed, "level"), "B") << "the new record's defaults";
    EXPECT_EQ(listedKeys("Customer", "lookup").back(), "C013") << "the lookup lists the same customers";

    Value stored = form("Customer", "edit", "C013", "1");
    stored["data"]["city"]["value"] = "南平";
    ASSERT_EQ(save("Customer", stored).code(), "0");
    EXPECT_EQ(valueOf(listPage("Customer", "list", "3")["rl"].back(), "city"), "南平");
    EXPECT_EQ(listedKeys("Customer").size(), 13u) << "an update adds nothing";

    Answer removed = ask("deleteData", Value{{"bid", "delete"}, {"bty", "list_rec"}, {"dto", "Customer"},
                                             {"keys", Value::array({"C013", "C002"})}});
    ASSERT_EQ(removed.code(), "0");
    EXPECT_EQ(base::textAt(removed.res(), "msg"), "删除成功");
    after = listedKeys("Customer");
    EXPECT_EQ(after.size(), 11u);
    EXPECT_EQ(std::count(after.begin(), after.end(), "C002"), 0);
    EXPECT_EQ(ask("getFormData", Value{{"dto", "Customer"}, {"layout", "view"}, {"key", "C002"}, {"e", "0"}}).code(), "1");
    EXPECT_NE(ask("deleteData", Value{{"dto", "Customer"}, {"keys", Value::array({"C002"})}}).code(), "0")
        << "a key that is gone";

    // A later new record does not reuse a deleted key.
    Value another = form("Customer", "edit", "", "1");
    another["data"]["name"] = Value{{"value", "政和茶仓"}};
    ASSERT_EQ(save("Customer", another).code(), "0");
    EXPECT_EQ(listedKeys("Customer").back(), "C014");
}

// The edit form's record carries the flags and buttons of the edit layout; the view form's adds
// the order's lines; a new record carries the defaults and the next order number.
TEST_F(DemoStoreTest, FormDataOfExistingAndNewRecords) {
    Value edit = form("SalesOrder", "edit", "SO0002", "1");
    EXPECT_EQ(base::textAt(edit, "key"), "SO0002");
    EXPECT_EQ(valueOf(edit, "no"), "SO20260002");
    EXPECT_EQ(edit["data"]["customer"], (Value{{"value", "C003"}, {"lbl", "建瓯笋竹制品厂"}, {"m", true}}));
    EXPECT_EQ(edit["data"]["no"]["r"], true);
    EXPECT_EQ(edit["data"]["amount"]["r"], true);
    EXPECT_EQ(edit["data"]["cost"]["v"], false);
    ASSERT_EQ(edit["btn"].size(), 1u);
    EXPECT_EQ(base::textAt(edit["btn"][0], "id"), "save");
    EXPECT_FALSE(edit.contains("sdata"));

    Value view = form("SalesOrder", "view", "SO0002", "0");
    EXPECT_FALSE(view["data"]["customer"].contains("m"));
    EXPECT_EQ(view["btn"][0]["url"], (Value{{"actionType", "forward_edit"}, {"dto", "SalesOrder"}, {"lytn", "edit"},
                                            {"pkey", "SO0002"}}));
    const Value& lines = view["sdata"]["SalesOrderLine"];
    ASSERT_EQ(lines["rl"].size(), 2u);
    const Value& line = lines["rl"][0];
    EXPECT_FALSE(base::textAt(line, "key").empty());
    EXPECT_FALSE(valueOf(line, "goods").empty());
    EXPECT_EQ(base::textAt(line["btn"][0], "id"), "removeLine");
    EXPECT_EQ(base::textAt(lines["btn"][0], "id"), "check");

    Value fresh = form("SalesOrder", "edit", "", "1");
    EXPECT_EQ(base::textAt(fresh, "key"), "");
    EXPECT_EQ(valueOf(fresh, "no"), "SO20260046");
    EXPECT_EQ(valueOf(fresh, "state"), "1");
    EXPECT_EQ(fresh["data"]["customer"]["m"], true);
    EXPECT_EQ(base::textAt(fresh["btn"][0], "id"), "save");

    // The label fetch of a lookup field asks without a layout: the record without flags or buttons.
    Value label = form("Customer", "", "C001", "1");
    EXPECT_EQ(base::textAt(label, "desc"), "松溪茶业有限公司");
    EXPECT_TRUE(label["btn"].empty());
    EXPECT_EQ(ask("getFormData", Value{{"dto", "Customer"}, {"layout", "edit"}, {"key", "C999"}, {"e", "1"}}).code(), "1");

    // A line deleted from the view form's sub-list is gone from the order's next reply.
    const std::string lineKey = base::textAt(line, "key");
    ASSERT_EQ(ask("deleteData", Value{{"bid", "removeLine"}, {"bty", "list_rec"}, {"dto", "SalesOrderLine"},
                                      {"keys", Value::array({lineKey})}})
                  .code(),
              "0");
    EXPECT_EQ(form("SalesOrder", "view", "SO0002", "0")["sdata"]["SalesOrderLine"]["rl"].size(), 1u);
}

// The row buttons of the lists open the record they are on; a button left off by a record's
// state is not offered.
TEST_F(DemoStoreTest, RowButtonsCarryTheirRecordsKey) {
    Value customers = listPage("Customer", "list", "1");
    EXPECT_EQ(customers["btn"], Value::parse(R"([{"id": "new", "url": {"actionType": "forward_edit",
                                                 "dto": "Customer", "lytn": "edit"}}])"));
    const Value& row = customers["rl"][0];
    ASSERT_EQ(row["btn"].size(), 3u);
    EXPECT_EQ(row["btn"][0]["url"], (Value{{"actionType", "forward_view"}, {"dto", "Customer"}, {"lytn", "view"},
                                           {"pkey", base::textAt(row, "key")}}));
    EXPECT_EQ(row["btn"][1]["url"]["actionType"], "forward_edit");
    EXPECT_EQ(row["btn"][1]["url"]["pkey"], base::textAt(row, "key"));

    const Value orders = listPage("SalesOrder", "list", "1");
    for (const Value& order : orders["rl"]) {
        SCOPED_TRACE(base::textAt(order, "key"));
        std::vector<std::string> ids;
        for (const Value& button : order["btn"]) ids.push_back(base::textAt(button, "id"));
        const bool paid = valueOf(order, "state") == "3";
        EXPECT_EQ(ids, paid ? (std::vector<std::string>{"view", "edit"})
                            : (std::vector<std::string>{"view", "edit", "pay"}));
    }
}

// The customer lookup pages the twelve customers five at a time; a page past the end answers
// the last page.
TEST_F(DemoStoreTest, TheCustomerLookupHasThreePages) {
    const std::vector<std::pair<Value, std::size_t>> pages = {{"1", 5u}, {"2", 5u}, {"3", 2u}, {"9", 2u}, {2, 5u}};
    for (const auto& [page, rows] : pages) {
        SCOPED_TRACE(base::description(page));
        Value reply = listPage("Customer", "lookup", page);
        EXPECT_EQ(base::intAt(reply, "tp"), 3);
        EXPECT_EQ(reply["rl"].size(), rows);
    }
    const Value first = listPage("Customer", "lookup", "1")["rl"][0];
    EXPECT_EQ(base::textAt(first, "desc"), "松溪茶业有限公司");
    EXPECT_FALSE(valueOf(first, "phone").empty()) << "the back-filled fields come with the row";
    EXPECT_FALSE(valueOf(first, "addr").empty());
    EXPECT_EQ(listPage("SalesOrder", "list", "3")["rl"].size(), 15u);
}

// The slide-up lookup of the order's 发货仓库 asks for page -1: every warehouse in one reply, with
// the phone its choice back-fills; the label fetch of the field reads the warehouse alone.
TEST_F(DemoStoreTest, TheWarehousePickerGetsEveryRowAtOnce) {
    const struct {
        Value page;
        std::size_t rows;
        int pages;
    } cases[] = {{"-1", 5u, 1}, {-1, 5u, 1}, {"1", 5u, 1}, {"0", 5u, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(base::description(c.page));
        Value reply = listPage("Warehouse", "picker", c.page);
        EXPECT_EQ(reply["rl"].size(), c.rows);
        EXPECT_EQ(base::intAt(reply, "tp"), c.pages);
    }
    const Value every = listPage("Customer", "lookup", "-1");
    EXPECT_EQ(every["rl"].size(), 12u) << "every customer, not the five of a page";
    EXPECT_EQ(base::intAt(every, "tp"), 1);
    const Value first = listPage("Warehouse", "picker", "-1")["rl"][0];
    EXPECT_EQ(base::textAt(first, "desc"), "松溪总仓");
    EXPECT_EQ(valueOf(first, "phone"), "0599-2301001");
    EXPECT_EQ(base::textAt(form("Warehouse", "", "W02", "1"), "desc"), "武夷山仓");
}

// A query on the customers or orders list chooses the records it shows and pages them; the
// lookup over the same customers filters as the list does (its 搜, an order's region).
TEST_F(DemoStoreTest, AQueryChoosesTheListedRecords) {
    const struct {
        const char* dto;
        const char* layout;
        const char* conditions;
        std::size_t rows;
        int pages;
    } cases[] = {
        {"Customer", "list", R"([{"fld": "city", "type": "1", "value": "南平"}])", 2u, 1},
        {"Customer", "list", R"([{"fld": "name", "type": "2", "value": "茶"}])", 4u, 1},
        {"Customer", "list", R"([{"fld": "name", "type": "2", "value": "茶"}, {"fld": "level", "type": "1", "value": "A"}])", 2u, 1},
        {"Customer", "list", R"([{"fld": "name", "type": "2", "value": ""}])", 5u, 3},
        {"Customer", "list", R"([{"fld": "city", "type": "1", "value": "上海"}])", 0u, 1},
        {"Customer", "lookup", R"([{"fld": "city", "type": "1", "value": "南平"}])", 2u, 1},
        {"Customer", "lookup", R"([{"fld": "name", "type": "1", "value": "邵武米业"}])", 1u, 1},
        {"Customer", "lookup", R"([{"fld": "city", "type": "1", "value": ""}])", 5u, 3},
        {"SalesOrder", "list", R"([{"fld": "amount_min", "type": "3", "value": "1000"},
                                   {"fld": "amount_max", "type": "4", "value": "2000"}])", 5u, 1},
        {"SalesOrder", "list", R"([{"fld": "amount_min", "type": "3", "value": "5000"}])", 15u, 2},
        {"SalesOrder", "list", R"([{"fld": "date_min", "type": "3", "value": "2026-12-10"}])", 15u, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dto) + " " + c.conditions);
        Answer a = ask("getListData", Value{{"dto", c.dto}, {"layout", c.layout}, {"ft", Value::parse(c.conditions)}, {"p", "1"}});
        ASSERT_EQ(a.code(), "0");
        EXPECT_EQ(a.res()["rl"].size(), c.rows);
        EXPECT_EQ(base::intAt(a.res(), "tp"), c.pages);
    }
}

// The editors' fields of an order (dates, options, the slide-up lookup, texts, the location) are
// kept by a save as the form sends them: the lookup and the location with their labels, the rich
// text with its markup.
TEST_F(DemoStoreTest, AnOrderKeepsWhatItsEditorsWrote) {
    Value fresh = form("SalesOrder", "edit", "", "1");
    EXPECT_EQ(valueOf(fresh, "payment"), "2") << "a new order's default";
    EXPECT_EQ(valueOf(fresh, "remark"), "付款后三日内发货<br>节假日顺延");
    const Value edits = Value::parse(R"({
        "customer": {"value": "C001", "lbl": "松溪茶业有限公司"},
        "date": {"value": "2026-12-24"},
        "deliverAt": {"value": "2026-12-26 9:05:00"},
        "payment": {"value": "3", "lbl": "月结"},
        "notify": {"value": "1,3", "lbl": "客户,办公室"},
        "warehouse": {"value": "W02", "lbl": "武夷山仓"},
        "whPhone": {"value": "0599-5301002"},
        "note": {"value": "木箱包装"},
        "remark": {"value": "先付定金&lt;50%&gt;<br>余款月结"},
        "loc": {"value": "118.0355000E,27.7564000N", "lbl": "福建省南平市武夷山市"},
        "unknown": {"value": "not kept"}
    })");
    for (const auto& [field, entry] : edits.items()) fresh["data"][field] = entry;
    ASSERT_EQ(save("SalesOrder", fresh).code(), "0");

    const auto stored = data_.store().record("SalesOrder", "SO0046");
    ASSERT_TRUE(stored);
    const Value& data = (*stored)["data"];
    EXPECT_EQ(data["warehouse"], (Value{{"value", "W02"}, {"lbl", "武夷山仓"}}));
    EXPECT_EQ(data["loc"], (Value{{"value", "118.0355000E,27.7564000N"}, {"lbl", "福建省南平市武夷山市"}}));
    EXPECT_EQ(data["payment"], (Value{{"value", "3"}})) << "an option keeps its key; the form labels it";
    EXPECT_EQ(data["notify"], (Value{{"value", "1,3"}}));
    EXPECT_EQ(data["deliverAt"], (Value{{"value", "2026-12-26 9:05:00"}}));
    EXPECT_EQ(data["date"], (Value{{"value", "2026-12-24"}}));
    EXPECT_EQ(data["note"], (Value{{"value", "木箱包装"}}));
    EXPECT_EQ(data["remark"], (Value{{"value", "先付定金&lt;50%&gt;<br>余款月结"}}));
    EXPECT_EQ(data["whPhone"], (Value{{"value", "0599-5301002"}}));
    EXPECT_FALSE(data.contains("unknown"));
    EXPECT_EQ(valueOf(form("SalesOrder", "view", "SO0046", "0"), "notify"), "1,3") << "the view form reads it back";
}

// quantity × price gives the amount and its tax, both fields in one reply.
TEST_F(DemoStoreTest, TheOrderFormulaMultipliesQuantityAndPrice) {
    struct Row {
        const char* quantity;
        const char* price;
        const char* code;
        const char* value;
    };
    const std::vector<Row> rows = {
        {"3", "12.50", "0", "37.50;4.88"},
        {"2", "980.00", "0", "1960.00;254.80"},
        {"", "5", "0", "0.00;0.00"},
        {"abc", "5", "1", nullptr},
        {"1", "-5", "1", nullptr},
        {"1.", "5", "1", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.quantity) + " x " + row.price);
        Value record{{"key", "SO0001"},
                     {"data", {{"quantity", {{"value", row.quantity}}}, {"price", {{"value", row.price}}}}}};
        Answer a = ask("calc", Value{{"lub", "amount"}, {"dto", "SalesOrder"}, {"r", Value::array({record})},
                                     {"sid", "amount"}});
        EXPECT_EQ(a.code(), row.code);
        if (row.value) EXPECT_EQ(a.res(), (Value{{"name", "amount;tax"}, {"value", row.value}}));
        else EXPECT_FALSE(base::textAt(a.envelope, "msg").empty());
    }
    EXPECT_EQ(ask("calc", Value{{"lub", "amount"}, {"dto", "SalesOrder"}, {"r", Value::array()}, {"sid", "amount"}})
                  .code(),
              "1");
}

// A file uploaded to the location the server issued downloads with the same bytes; a save keeps
// it on the field, and a later save that deletes it takes it off.
TEST_F(DemoStoreTest, UploadedFilesDownloadAndStayWithTheRecord) {
    Answer issued = ask("getUploadFileName", Value::object());
    ASSERT_EQ(issued.code(), "0");
    const std::string location = base::description(issued.res());
    EXPECT_EQ(location, "upload/2026/12/0001") << "a path of the server's store, as real servers issue";
    EXPECT_EQ(base::description(ask("getUploadFileName", Value::object()).res()), "upload/2026/12/0002");

    const char raw[] = "\xff\xd8\xff\xe0 photo\0bytes";
    const std::string bytes(raw, sizeof raw - 1);
    auto uploaded = transfer("action=upload;location=" + location, bytes, cookie_);
    ASSERT_TRUE(uploaded.ok());
    EXPECT_EQ(base::textAt(base::parseJson(uploaded.body), "code"), "0");
    auto downloaded =
        transfer("action=download;location=" + location + ";fileName=1.jpeg;dataFrom=", "", cookie_);
    ASSERT_TRUE(downloaded.ok());
    EXPECT_EQ(downloaded.response.status, 200);
    EXPECT_EQ(downloaded.body, bytes);

    Value order = form("SalesOrder", "edit", "SO0005", "1");
    order["data"]["photo"] = Value{{"value", ""}, {"fi", Value::array({{{"fname", "1.jpeg"}, {"lcn", location}, {"opt", "A"}}})}};
    ASSERT_EQ(save("SalesOrder", order).code(), "0");
    Value view = form("SalesOrder", "view", "SO0005", "0");
    EXPECT_EQ(view["data"]["photo"]["fi"], Value::parse(R"([{"fname": "1.jpeg", "lcn": ")" + location + R"("}])"));

    view["data"]["photo"]["fi"][0]["fname"] = "";
    view["data"]["photo"]["fi"][0]["opt"] = "D";
    ASSERT_EQ(save("SalesOrder", view).code(), "0");
    EXPECT_FALSE(form("SalesOrder", "view", "SO0005", "0")["data"]["photo"].contains("fi"));
}

// A save with missing data, wrong types, an unknown key, a bad number or an empty required
// field is answered with an error and changes nothing.
TEST_F(DemoStoreTest, MalformedSavesAreRefusedAndChangeNothing) {
    const Value good = form("SalesOrder", "edit", "SO0003", "1");
    auto with = [&](const std::string& field, const Value& entry) {
        Value r = good;
        r["data"][field] = entry;
        return r;
    };
    struct Row {
        const char* name;
        Value req;
    };
    const Value order = Value{{"bid", "save"}, {"bty", "edit_form"}, {"dto", "SalesOrder"}};
    auto req = [&](const Value& r) {
        Value q = order;
        q["r"] = r;
        return q;
    };
    Value keyNumber = good;
    keyNumber["key"] = 3;
    Value unknownKey = good;
    unknownKey["key"] = "SO9999";
    Value noData = good;
    noData.erase("data");
    Value dataList = good;
    dataList["data"] = Value::array();
    const std::vector<Row> rows = {
        {"no record", order},
        {"record is a text", req("SO0003")},
        {"no data", req(noData)},
        {"data is a list", req(dataList)},
        {"key is a number", req(keyNumber)},
        {"unknown key", req(unknownKey)},
        {"entry is a text", req(with("phone", "0599-1"))},
        {"value is a number", req(with("price", Value{{"value", 12}}))},
        {"label is a list", req(with("customer", Value{{"value", "C001"}, {"lbl", Value::array()}}))},
        {"price is no number", req(with("price", Value{{"value", "十二"}}))},
        {"required customer empty", req(with("customer", Value{{"value", ""}, {"lbl", ""}}))},
        {"files are no list", req(with("contract", Value{{"value", ""}, {"fi", "a.pdf"}}))},
        {"file is a text", req(with("contract", Value{{"value", ""}, {"fi", Value::array({"a.pdf"})}}))},
    };
    const auto stored = data_.store().record("SalesOrder", "SO0003");
    const auto count = data_.store().count("SalesOrder");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answer a = ask("saveFormData", row.req);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.code(), "1");
        EXPECT_FALSE(base::textAt(a.envelope, "msg").empty());
        EXPECT_TRUE(a.res().is_null());
        EXPECT_EQ(data_.store().record("SalesOrder", "SO0003"), stored);
        EXPECT_EQ(data_.store().count("SalesOrder"), count);
    }
    Answer required = ask("saveFormData", req(with("customer", Value{{"value", ""}})));
    EXPECT_EQ(base::textAt(required.envelope, "msg"), "下列域必须输入:\n客户");

    // Members the store does not keep ("__customer", initial values) are left out, not refused.
    Answer extra = save("SalesOrder", with("__customer", Value{{"value", "x"}}));
    EXPECT_EQ(extra.code(), "0");
    EXPECT_FALSE(data_.store().record("SalesOrder", "SO0003")->at("data").contains("__customer"));
}

// The office menu's work log is a custom form whose layout carries its defaults; its button runs
// a service that answers a message.
TEST_F(DemoStoreTest, TheWorkLogIsACustomFormFromTheOfficeMenu) {
    Value menu = ask("getMenuOfApp", Value{{"id", "office"}}).res();
    Value url;
    for (const Value& entry : menu)
        if (base::textAt(entry, "label") == "工作日志") url = entry["url"];
    ASSERT_EQ(url, (Value{{"actionType", "forward_custom_form"}, {"id", "WorkLog"}}));

    Answer layout = ask("getCustomForm", Value{{"key", ""}, {"layout", "WorkLog"}, {"ft", Value::array()}});
    ASSERT_EQ(layout.code(), "0");
    const Value& items = layout.res()["stn"][0]["item"];
    ASSERT_FALSE(items.empty());
    for (const Value& item : items) EXPECT_TRUE(item.contains("fd")) << item;
    // The date is today's, whenever the form is opened.
    EXPECT_EQ(items[0]["fd"]["value"], demo::withToday("{today}"));
    EXPECT_EQ(demo::withToday("{today}").size(), 10u);
    EXPECT_FALSE(base::boolAt(items.back(), "v")) << "the author is sent but not shown";
    const Value& button = layout.res()["btn"][0];
    EXPECT_EQ(button["pck"], true);

    Answer submitted = ask("doServiceByRecord", Value{{"bid", "submit"}, {"bty", "edit_form"}, {"dto", "WorkLog"},
                                                      {"r", Value::array()}, {"sid", "submit"}});
    EXPECT_EQ(submitted.code(), "0");
    EXPECT_EQ(base::textAt(submitted.res(), "msg"), "工作日志已提交");
}

// A service changes the records it is run on and says what it did; the list shows the change
// (the row loses the button that no longer applies), and a record that is not there is refused
// with nothing changed.
TEST_F(DemoStoreTest, ServicesChangeTheirRecordsAndSayWhatTheyDid) {
    auto run = [&](const std::string& dto, const std::string& sid, const std::vector<std::string>& keys) {
        Value records = Value::array();
        for (const auto& key : keys) records.push_back(Value{{"key", key}, {"data", Value::object()}});
        return ask("doServiceByRecord", Value{{"bid", sid}, {"bty", "list_rec"}, {"dto", dto}, {"r", records}, {"sid", sid}});
    };
    auto rowButtons = [&](const std::string& dto, const std::string& page, const std::string& key) {
        std::vector<std::string> ids;
        const Value rows = listPage(dto, "list", page)["rl"];
        for (const Value& row : rows)
            if (base::textAt(row, "key") == key)
                for (const Value& button : row["btn"]) ids.push_back(base::textAt(button, "id"));
        return ids;
    };
    struct Case {
        const char* dto;
        const char* sid;
        const char* key;
        const char* field;
        const char* now;
        const char* msg;
        const char* button;  // the row button the change takes away
    } cases[] = {
        {"SalesOrder", "confirmPayment", "SO0005", "state", "3", "已确认收款", "pay"},
        {"Visit", "finish", "V001", "status", "D", "拜访已记为完成", "done"},
        {"Task", "finish", "T001", "state", "2", "已办结", "finish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dto);
        auto before = rowButtons(c.dto, "1", c.key);
        ASSERT_NE(std::find(before.begin(), before.end(), c.button), before.end());
        EXPECT_EQ(run(c.dto, c.sid, {"NOPE"}).code(), "1");
        EXPECT_EQ(run(c.dto, c.sid, {c.key, "NOPE"}).code(), "1");
        EXPECT_NE(valueOf(*data_.store().record(c.dto, c.key), c.field), c.now) << "refused whole";

        Answer done = run(c.dto, c.sid, {c.key});
        EXPECT_EQ(done.code(), "0");
        EXPECT_EQ(base::textAt(done.res(), "msg"), c.msg);
        EXPECT_EQ(valueOf(*data_.store().record(c.dto, c.key), c.field), c.now);
        auto after = rowButtons(c.dto, "1", c.key);
        EXPECT_EQ(std::find(after.begin(), after.end(), c.button), after.end());
    }
    // The orders' total counts every order and adds up their amounts.
    double sum = 0;
    for (const auto& key : listedKeys("SalesOrder")) sum += std::stod(valueOf(*data_.store().record("SalesOrder", key), "amount"));
    char text[64];
    std::snprintf(text, sizeof text, "共 45 张订单，金额合计 %.2f 元", sum);
    EXPECT_EQ(base::textAt(run("SalesOrder", "total", {}).res(), "msg"), text);
}

// The to-do list shows the open items: one finished by its row button leaves the list, and the
// badge, which counts the list's rows, goes down with it.
TEST_F(DemoStoreTest, AFinishedToDoLeavesTheListAndTheBadge) {
    auto badge = [&] {
        return base::intValue(ask("getListSize", Value{{"dto", "Task"}, {"layout", "list"}, {"ft", Value::array()}}).res());
    };
    EXPECT_EQ(listedKeys("Task"), (std::vector<std::string>{"T001", "T002", "T003", "T004"}))
        << "T005 was done before";
    EXPECT_EQ(badge(), 4);

    Answer done = ask("doServiceByRecord", Value{{"bid", "finish"}, {"bty", "list_rec"}, {"dto", "Task"},
                                                 {"r", Value::array({Value{{"key", "T002"}, {"data", Value::object()}}})},
                                                 {"sid", "finish"}});
    ASSERT_EQ(done.code(), "0");
    EXPECT_EQ(base::textAt(done.res(), "msg"), "已办结");
    EXPECT_EQ(valueOf(*data_.store().record("Task", "T002"), "state"), "2");
    EXPECT_EQ(listedKeys("Task"), (std::vector<std::string>{"T001", "T003", "T004"}));
    EXPECT_EQ(badge(), 3);
}

// The sales report at the address the client builds for its query form's conditions: the orders
// that meet them, each with its customer's name and city as the customers list has them, the
// conditions it applied stated above the table (markup typed into a condition or a name stays
// text), and the total of what it lists.
TEST_F(DemoStoreTest, TheSalesReportListsTheOrdersItsConditionsChoose) {
    // The cells of each row of the page's table: the header row, the rows, the total.
    auto tableOf = [](const std::string& page) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t at = page.find("<tr"); at != std::string::npos; at = page.find("<tr", at + 3)) {
            const std::string row = page.substr(at, page.find("</tr>", at) - at);
            std::vector<std::string> cells;
            for (std::size_t cell = row.find("<t", 3); cell != std::string::npos; cell = row.find("<t", cell + 2)) {
                const std::size_t start = row.find('>', cell) + 1;
                cells.push_back(row.substr(start, row.find("</t", start) - start));
            }
            rows.push_back(std::move(cells));
        }
        return rows;
    };
    auto scopeOf = [](const std::string& page) {
        const std::size_t start = page.find("<p class=\"cond\">");
        return start == std::string::npos ? std::string() : page.substr(start + 16, page.find("</p>", start) - start - 16);
    };
    std::map<std::string, std::pair<std::string, std::string>> customers;  // name -> key, city
    for (const auto& key : listedKeys("Customer")) {
        const Value customer = *data_.store().record("Customer", key);
        customers[valueOf(customer, "name")] = {key, valueOf(customer, "city")};
    }
    auto open = [&](const Value& conditions) {
        auto page = get(ReportViewController::reportUrl(server_.baseUrl(), "sales-month", "", conditions));
        EXPECT_EQ(page.response.status, 200);
        return page.body;
    };

    const struct {
        const char* conditions;
        const char* scope;
        std::vector<std::string> orders;
    } cases[] = {
        {R"([{"fld": "customer", "type": "2", "value": "茶"}, {"fld": "amount", "type": "3", "value": "1000"}])",
         "客户 包含 “茶”，金额 从 “1000”",
         {"SO20260001", "SO20260003", "SO20260004", "SO20260012", "SO20260013", "SO20260015", "SO20260016",
          "SO20260024", "SO20260025", "SO20260027", "SO20260028", "SO20260036", "SO20260037", "SO20260039",
          "SO20260040"}},
        {R"([{"fld": "city", "type": "1", "value": "南平"}])", "城市 等于 “南平”",
         {"SO20260006", "SO20260012", "SO20260018", "SO20260024", "SO20260030", "SO20260036", "SO20260042"}},
        {R"([{"fld": "amount", "type": "4", "value": "1900"}, {"fld": "customer", "type": "2", "value": ""}])",
         "金额 到 “1900”", {"SO20260001", "SO20260002", "SO20260003", "SO20260004", "SO20260005"}},
        {R"([{"fld": "date", "type": "3", "value": "2026-12-25"}, {"fld": "date", "type": "4", "value": "2026-12-27"}])",
         "下单日期 从 “2026-12-25”，下单日期 到 “2026-12-27”", {"SO20260024", "SO20260025", "SO20260026"}},
        {R"([{"fld": "city", "type": "1", "value": "上海"}])", "城市 等于 “上海”", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conditions);
        const std::string page = open(Value::parse(c.conditions));
        EXPECT_EQ(scopeOf(page), std::string("统计范围：") + c.scope + " · 共 " + std::to_string(c.orders.size()) + " 单 · 单位：元");
        auto table = tableOf(page);
        ASSERT_GE(table.size(), 2u);
        EXPECT_EQ(table.front(), (std::vector<std::string>{"序号", "客户", "城市", "金额", "下单日期", "订单号"}));
        table.erase(table.begin());
        if (c.orders.empty()) {
            EXPECT_EQ(table, (std::vector<std::vector<std::string>>{{"没有符合条件的记录"}}));
            continue;
        }
        ASSERT_EQ(table.size(), c.orders.size() + 1);
        double sum = 0;
        for (std::size_t i = 0; i < c.orders.size(); ++i) {
            const auto& row = table[i];
            ASSERT_EQ(row.size(), 6u);
            EXPECT_EQ(row[5], c.orders[i]);
            const auto customer = customers.find(row[1]);
            ASSERT_NE(customer, customers.end()) << row[1] << " is no customer of the list";
            EXPECT_EQ(row[2], customer->second.second) << "the customer's city";
            const Value order = *data_.store().record("SalesOrder", "SO" + c.orders[i].substr(6));
            EXPECT_EQ(valueOf(order, "customer"), customer->second.first);
            EXPECT_EQ(row[4], valueOf(order, "date"));
            std::string amount = row[3];
            std::erase(amount, ',');
            EXPECT_EQ(amount, valueOf(order, "amount"));
            sum += std::stod(amount);
        }
        char total[64];
        std::snprintf(total, sizeof total, "%.2f", sum);
        std::string shown = table.back()[3];
        std::erase(shown, ',');
        EXPECT_EQ(table.back().front(), "合计");
        EXPECT_EQ(shown, total);
    }

    // No conditions: every order, and the scope says so.
    const std::string all = open(Value::array());
    EXPECT_EQ(scopeOf(all), "统计范围：全部订单 · 共 45 单 · 单位：元");
    EXPECT_EQ(tableOf(all).size(), 47u);
    EXPECT_EQ(tableOf(all)[1], (std::vector<std::string>{"1", "武夷山岩茶合作社", "武夷山", "1,337.07", "2026-12-02", "SO20260001"}));

    // A customer renamed in the list is renamed in the report; what was typed stays text.
    Value renamed = form("Customer", "edit", "C002", "1");
    renamed["data"]["name"]["value"] = "<b>岩茶</b>&社";
    ASSERT_EQ(save("Customer", renamed).code(), "0");
    const std::string page = open(Value::parse(R"([{"fld": "customer", "type": "2", "value": "<b>"}])"));
    EXPECT_EQ(scopeOf(page), "统计范围：客户 包含 “&lt;b&gt;” · 共 4 单 · 单位：元");
    EXPECT_EQ(tableOf(page)[1][1], "&lt;b&gt;岩茶&lt;/b&gt;&amp;社");
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

// The cities of the customers: each once, with how many customers it has, most first; a row
// opens the customers list of that city. The list's size follows the records.
TEST_F(DemoStoreTest, TheCitiesListCountsTheCustomersOfEachCity) {
    auto cities = [&] {
        std::vector<std::pair<std::string, std::string>> out;
        const Value rows = listPage("Customer", "city", "1")["rl"];
        for (const Value& row : rows)
            out.emplace_back(base::textAt(row, "key"), valueOf(row, "customers"));
        return out;
    };
    auto size = [&] {
        return base::intValue(ask("getListSize", Value{{"dto", "Customer"}, {"layout", "city"}, {"ft", Value::array()}}).res());
    };
    auto listed = cities();
    ASSERT_EQ(listed.size(), 11u);
    EXPECT_EQ(listed[0], (std::pair<std::string, std::string>{"南平", "2"}));
    EXPECT_EQ(size(), 11);
    const Value row = listPage("Customer", "city", "1")["rl"][0];
    EXPECT_EQ(row["btn"][0]["url"]["qflt"], (Value::array({Value{{"fld", "city"}, {"type", "1"}, {"value", "南平"}}})));
    Answer inCity = ask("getListData", Value{{"dto", "Customer"}, {"layout", "list"}, {"ft", row["btn"][0]["url"]["qflt"]}, {"p", "1"}});
    EXPECT_EQ(inCity.res()["rl"].size(), 2u);

    // A customer in a new city makes a new row.
    Value customer = form("Customer", "edit", "", "1");
    customer["data"]["name"] = Value{{"value", "建阳茶具店"}};
    customer["data"]["city"] = Value{{"value", "建阳"}};
    ASSERT_EQ(save("Customer", customer).code(), "0");
    listed = cities();
    EXPECT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed.back(), (std::pair<std::string, std::string>{"建阳", "1"}));
    EXPECT_EQ(size(), 12);
}

// A visit planned on the visit form shows in the visit plan: today's date by default, the
// customer it names reached by its row's "查看客户".
TEST_F(DemoStoreTest, APlannedVisitJoinsThePlan) {
    Value visit = form("Visit", "edit", "", "1");
    EXPECT_EQ(valueOf(visit, "date"), demo::withToday("{today}"));
    EXPECT_EQ(visit["btn"][0]["id"], "save");
    Answer refused = save("Visit", visit);
    EXPECT_EQ(refused.code(), "1");
    EXPECT_EQ(base::textAt(refused.envelope, "msg"), "下列域必须输入:\n客户,事由");
    visit["data"]["customer"] = Value{{"value", "C005"}, {"lbl", "福州闽江茶城"}};
    visit["data"]["subject"] = Value{{"value", "春茶样品品鉴"}};
    ASSERT_EQ(save("Visit", visit).code(), "0");

    const auto keys = listedKeys("Visit");
    ASSERT_EQ(keys.size(), 19u);
    EXPECT_EQ(keys.back(), "V019");
    const Value last = listPage("Visit", "list", "4")["rl"].back();
    EXPECT_EQ(base::textAt(last["data"]["customer"], "lbl"), "福州闽江茶城");
    EXPECT_TRUE(last["data"]["subject"].contains("style")) << "the list's look";
    std::vector<Value> urls;
    for (const Value& button : last["btn"]) urls.push_back(button["url"]);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[1], (Value{{"actionType", "forward_view"}, {"dto", "Customer"}, {"lytn", "view"}, {"pkey", "C005"}}));
    EXPECT_EQ(base::intValue(ask("getListSize", Value{{"dto", "Visit"}, {"layout", "list"}, {"ft", Value::array()}}).res()), 19);
}

}  // namespace demo_test
