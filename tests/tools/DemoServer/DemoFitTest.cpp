// What the demo data set shows fits where a phone shows it: every grid, held upright, ends every
// column that begins on the screen on it (no column shows values without its title or cuts them at
// the screen's edge or at the lookup's check column), as the screens size their columns: the grid
// lists on every page and under the filters the menus and the tree open them with, the sub-lists
// of the view forms for every record, and the grid lookups of the forms' fields on every page and
// after a 搜 by each option of their option columns. Every caption of an edit form fits its one line
// beside the value, and every option shown by its icon shows an icon that stands for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Core/FieldType.h"
#include "Classes/MainUI/UIController/Form/Cells/DKFormCells.h"
#include "Classes/MainUI/UIController/Form/Screens/ViewFormViews.h"
#include "Classes/MainUI/UIController/List/Grid/DataGridComponentDataSource.h"
#include "Classes/MainUI/UIController/List/Grid/GridGeometry.h"
#include "Classes/MainUI/UIController/List/Lookup/LookupDataGridComponentDataSource.h"
#include "Platform/Gfx/TextMetrics.h"
#include "Platform/UI/Font.h"
#include "tests/tools/DemoServer/DemoServerFixture.h"

namespace demo_test {

namespace {

const ui::Size kPhone{320, 411};        // the list screen's grid, upright
const ui::Size kLookupPhone{320, 504};  // the lookup screen's grid, upright

Value readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return base::parseJson(text.str());
}

// Every column of `g` that begins on the screen ends there: the fixed first column at the left
// edge, the scrolled columns, as they lie before any scrolling, in the pane from `paneLeft` to
// `paneRight`. A lookup's check column shows no values.
void expectWholeColumns(const grid::GridGeometry& g, const std::vector<std::string>& titles, double paneLeft,
                        double paneRight) {
    for (std::size_t column = 0; column < g.columnCount(); ++column) {
        if (g.checkColumn && column == 0) continue;
        const bool fixed = g.isFixedColumn(column);
        const double left = fixed ? 0 : paneLeft + g.columnX[column];
        if (left >= paneRight) continue;  // wholly beyond: scrolled to, title and all
        EXPECT_LE(left + (fixed ? g.cellWidth : g.columnWidths[column]), paneRight + 0.5)
            << "column " << column << " (" << (column < titles.size() ? titles[column] : "") << ") begins at " << left
            << " and runs past " << paneRight;
    }
}

TEST_F(DemoServerTest, EveryGridListShowsWholeColumnsOnAPhone) {
    const std::string cookie = loginAs("demo", "demo", "demo123");

    struct Case {
        std::string dto, layout, name;
        Value filter;
    };
    // Every list the list screen shows as a grid (not the cards of style 3, not the sorted
    // lists), as its menu opens it, and the customers of one city as the tree's leaf does.
    std::vector<Case> cases;
    for (const auto& entry : std::filesystem::directory_iterator(kData + "/getListConfig")) {
        const std::string name = entry.path().stem().string();  // <dto>.<layout>
        const auto dot = name.find('.');
        if (dot == std::string::npos) continue;
        cases.push_back({name.substr(0, dot), name.substr(dot + 1), name, Value::array()});
    }
    cases.push_back({"Customer", "list", "Customer.list of one city (城市分布, the tree's leaf)",
                     base::parseJson(R"([{"fld":"city","type":"1","value":"南平"}])")});
    std::size_t grids = 0;
    for (const auto& c : cases) {
        const Answer config = send("getListConfig", Value{{"dto", c.dto}, {"layout", c.layout}}, cookie);
        ASSERT_EQ(config.code(), "0") << c.name;
        const Value* cardStyle = base::member(config.res(), "style");
        const Value* style = base::dictAt(config.res(), "csty");
        if ((cardStyle && !cardStyle->is_null() && base::description(*cardStyle) == "3") ||
            (style && base::intAt(*style, "sortlist") != 0) || !base::textAt(config.res(), "layout").empty())
            continue;  // cards, a sorted list, or a lookup's list
        ++grids;
        const bool fixed = style && base::intAt(*style, "firstcolumn") == 1;
        for (int p = 1, pages = 1; p <= pages; ++p) {
            SCOPED_TRACE(c.name + ", page " + std::to_string(p));
            const Answer data = send(
                "getListData", Value{{"dto", c.dto}, {"layout", c.layout}, {"ft", c.filter}, {"p", std::to_string(p)}},
                cookie);
            ASSERT_EQ(data.code(), "0");
            pages = base::intAt(data.res(), "tp", 1);
            const Value* rows = base::arrayAt(data.res(), "rl");
            if (!rows || rows->empty()) break;
            auto model = buildListGridModel(config.res(), std::make_shared<const Value>(*rows), false, kPhone.width);
            const grid::GridGeometry g =
                grid::layoutDataGrid(kPhone, model->columnWidth(), fixed, false, rows->size());
            expectWholeColumns(g, model->titles(), g.cellWidth, kPhone.width);
        }
    }
    EXPECT_GE(grids, 4u) << "the customers, their city, the orders and the to-do list";

    // The sub-lists of the view forms (the order's 订单明细), with the lines of every record, in a
    // grid as wide as the form.
    std::size_t subLists = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kData + "/getFormConfig")) {
        const std::string name = entry.path().stem().string();  // <dto>.<layout>.<e>
        const auto dot = name.find('.'), last = name.rfind('.');
        if (dot == std::string::npos || last == dot || name.substr(last + 1) != "0") continue;
        const std::string dto = name.substr(0, dot), layout = name.substr(dot + 1, last - dot - 1);
        const Answer config = send("getFormConfig", Value{{"dto", dto}, {"layout", layout}, {"e", "0"}}, cookie);
        ASSERT_EQ(config.code(), "0") << name;
        const Value* slc = base::arrayAt(config.res(), "slc");
        if (!slc || slc->empty()) continue;
        const Answer all = send(
            "getListData", Value{{"dto", dto}, {"layout", "list"}, {"ft", Value::array()}, {"p", "-1"}}, cookie);
        ASSERT_EQ(all.code(), "0") << name;
        for (const Value& record : all.res().value("rl", Value::array())) {
            const std::string key = base::textAt(record, "key");
            const Answer form = send("getFormData", Value{{"dto", dto}, {"layout", layout}, {"key", key}, {"e", "0"}},
                                     cookie);
            ASSERT_EQ(form.code(), "0") << name << " " << key;
            for (const Value& subList : *slc) {
                SCOPED_TRACE(name + " " + key + ", " + base::textAt(subList, "lbl"));
                Value columns = Value::array();
                for (const Value& item : subList.value("item", Value::array()))
                    if (base::boolAt(item, "v")) columns.push_back(item);
                const Value* lines = base::dictAt(form.res(), "sdata");
                lines = lines ? base::dictAt(*lines, base::textAt(subList, "dto")) : nullptr;
                const Value rows = lines ? lines->value("rl", Value::array()) : Value::array();
                auto model = viewforms::buildSubListGridModel(columns, rows);
                const grid::GridGeometry g =
                    grid::layoutDataGrid(kPhone, model->columnWidth(), false, false, rows.size());
                expectWholeColumns(g, model->titles(), 0, kPhone.width);
                ++subLists;
            }
        }
    }
    EXPECT_GE(subLists, 45u) << "the lines of every order";
}

// The grid lookups the forms' fields open (the check column pinned at the right edge), on every
// page: as they open, and after a 搜 by each option of an option column their query form offers
// (the work log's 拜访客户 by 等级).
TEST_F(DemoServerTest, EveryGridLookupShowsWholeColumnsOnAPhone) {
    const std::string cookie = loginAs("demo", "demo", "demo123");
    std::set<std::pair<std::string, std::string>> lookups;  // object and layout
    auto collect = [&](const Value& layout) {
        for (const Value& section : layout.value("stn", Value::array()))
            for (const Value& item : section.value("item", Value::array())) {
                const fieldtype::Info& type = fieldtype::ofItem(item);
                const std::string lptype = base::textAt(item, "lptype");
                if (!type.isLookup() || (!lptype.empty() && lptype != "1") ||
                    (!type.multiple && base::textAt(item, "lpst") == "3"))
                    continue;  // a tree or custom lookup, or the slide-up picker
                lookups.insert({base::textAt(item["fld"], "robj"), base::textAt(item, "lplyt")});
            }
    };
    for (const char* folder : {"/getFormConfig", "/getCustomForm"})
        for (const auto& entry : std::filesystem::directory_iterator(kData + folder)) {
            if (entry.path().stem().extension() == ".0") continue;  // a view form opens no lookup
            collect(readJson(entry.path()).value("res", Value::object()));
        }

    std::size_t grids = 0;
    for (const auto& [dto, layout] : lookups) {
        const Answer config = send("getListConfig", Value{{"dto", dto}, {"layout", layout}}, cookie);
        ASSERT_EQ(config.code(), "0") << dto << "." << layout;
        if (base::textAt(config.res(), "style") == "3") continue;  // a card lookup
        ++grids;
        std::vector<std::pair<std::string, Value>> queries{{"as it opens", Value::array()}};
        for (const Value& item : config.res().value("item", Value::array())) {
            const Value* options = base::dictAt(item["fld"], "so");
            if (!base::boolAt(item, "v") || base::textAt(item, "qmode", "0") == "0" || !options) continue;
            const std::string field = base::textAt(item["fld"], "name");
            for (const Value& option : options->value("list", Value::array()))
                queries.push_back({"搜 " + base::textAt(item["fld"], "lbl") + " " + base::textAt(option, "t"),
                                   Value::array({Value{{"fld", field}, {"type", "1"}, {"value", option["v"]}}})});
        }
        for (const auto& [query, filter] : queries) {
            for (int p = 1, pages = 1; p <= pages; ++p) {
                SCOPED_TRACE(dto + "." + layout + ", " + query + ", page " + std::to_string(p));
                const Answer data = send(
                    "getListData", Value{{"dto", dto}, {"layout", layout}, {"ft", filter}, {"p", std::to_string(p)}},
                    cookie);
                ASSERT_EQ(data.code(), "0");
                pages = base::intAt(data.res(), "tp", 1);
                const Value* rows = base::arrayAt(data.res(), "rl");
                if (!rows || rows->empty()) break;
                auto model = LookupDataGridComponentDataSource::build(
                    config.res(), std::make_shared<const Value>(*rows), kLookupPhone.width);
                const grid::GridGeometry g =
                    grid::layoutDataGrid(kLookupPhone, model->columnWidth(), false, true, rows->size());
                expectWholeColumns(g, model->titles(), 0, kLookupPhone.width - g.cellWidth);
            }
        }
    }
    EXPECT_GE(grids, 1u) << "the customer lookup";
}

TEST_F(DemoServerTest, EveryEditFormCaptionFitsItsLine) {
    const std::string cookie = loginAs("demo", "demo", "demo123");
    const double captionWidth = DKFormCells::geometry(DKFormKind::Edit, 0).caption.width();
    const gfx::FontSpec font = ui::Font::boldSystem(16).spec();
    std::size_t captions = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kData + "/getFormConfig")) {
        const std::string name = entry.path().stem().string();  // <dto>.<layout>.<e>
        const auto dot = name.find('.'), last = name.rfind('.');
        if (dot == std::string::npos || last == dot || name.substr(last + 1) != "1") continue;
        const Answer config = send(
            "getFormConfig",
            Value{{"dto", name.substr(0, dot)}, {"layout", name.substr(dot + 1, last - dot - 1)}, {"e", "1"}}, cookie);
        ASSERT_EQ(config.code(), "0") << name;
        for (const Value& section : config.res().value("stn", Value::array())) {
            for (const Value& item : section.value("item", Value::array())) {
                // Beside the value, in the caption's own font (a style may choose another).
                const Value* style = base::dictAt(item, "style");
                if (base::intAt(item, "lbls") != 0 || (style && (base::member(*style, "label_size") ||
                                                                 base::member(*style, "label_style"))))
                    continue;
                const std::string label = base::textAt(item["fld"], "lbl");
                ++captions;
                EXPECT_LE(gfx::TextMetrics::measure(label, font).width, captionWidth)
                    << name << ": the caption \"" << label << "\" is cut";
            }
        }
    }
    EXPECT_GT(captions, 0u);
}

// The grids, the card lists and the forms show an option that has an icon by its icon alone. The
// bundle's icons the options name are its menu icons, one character each: one stands for an
// option only when its character is in the option's text (送达通知's 客户 客), else the screen
// reads as another word (an order's 待发货 as 任).
TEST_F(DemoServerTest, EveryOptionIconStandsForItsOption) {
    const std::map<std::string, std::string> characterOf = {
        {"0.png", "菜"}, {"1.png", "客"}, {"2.png", "单"}, {"3.png", "访"}, {"4.png", "报"},  {"5.png", "办"},
        {"6.png", "告"}, {"7.png", "任"}, {"8.png", "员"}, {"9.png", "图"}, {"10.png", "帮"}, {"30.png", "通"}};
    std::size_t icons = 0;
    std::function<void(const Value&, const std::string&)> walk = [&](const Value& v, const std::string& file) {
        if (v.is_array()) {
            for (const Value& e : v) walk(e, file);
            return;
        }
        if (!v.is_object()) return;
        if (const Value* so = base::dictAt(v, "so"))
            for (const Value& option : so->value("list", Value::array())) {
                const std::string icon = base::textAt(option, "icon"), text = base::textAt(option, "t");
                if (icon.empty()) continue;
                ++icons;
                const auto known = characterOf.find(icon);
                ASSERT_NE(known, characterOf.end()) << file << ": the option " << text << " names the icon " << icon
                                                    << ", which is not one of the bundle's character icons";
                EXPECT_TRUE(text.find(known->second) != std::string::npos)
                    << file << ": the option " << text << " shows as " << known->second << " (" << icon << ")";
            }
        for (const auto& [key, member] : v.items()) walk(member, file);
    };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kData)) {
        if (entry.path().extension() == ".json")
            walk(readJson(entry.path()), std::filesystem::relative(entry.path(), kData).string());
    }
    EXPECT_GT(icons, 0u) << "送达通知 shows its options by their icons";
}

}  // namespace

}  // namespace demo_test
