/*
 * A card list screen that reorders each set of rows by a pinyin key taken from the layout's first
 * visible item, and lets an A–Z side index scroll to the first row under a letter. arrangeRows
 * rebuilds the rows, labelArray_ and sortKeys_ together in one order, so a row index means the
 * same in all three; the index handler reads sortKeys_. Rotation measures and lays out the cards
 * again at the new width before reloading. The screen is registered by class name, so it can be
 * built from a style number.
 */
#include "Classes/MainUI/UIController/List/ListSortController.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "Classes/Core/DKClassRegistry.h"

namespace {

const DKClassRegistrar<ListSortController> registeredListSortController("ListSortController",
                                                      [](int style) -> std::shared_ptr<DKViewController> {
                                                          return ListSortController::initWithStyle(style);
                                                      });

std::string lowered(std::string text) {
    // Casts through unsigned char because tolower is undefined for negative char values, such as
    // the bytes of non-ASCII text; only ASCII letters change case.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

ListSortController::ListSortController(ui::TableViewStyle style) : AListController(style) {}

std::shared_ptr<ListSortController> ListSortController::initWithStyle(int style) {
    // Style 1 gives a grouped table, any other value a plain one.
    auto screen =
        std::make_shared<ListSortController>(style == 1 ? ui::TableViewStyle::Grouped : ui::TableViewStyle::Plain);
    screen->attachTable();
    return screen;
}

void ListSortController::arrangeRows() {
    const base::Value* firstVisible = nullptr;
    // Only the first item with a true "v" gives the label. With no such item every label is empty,
    // all keys are equal, and the stable sort keeps the server's order.
    if (const base::Value* items = base::arrayAt(state_.listLayout(), "item")) {
        for (const base::Value& item : *items) {
            if (base::boolAt(item, "v")) {
                firstVisible = &item;
                break;
            }
        }
    }
    base::Value& rows = state_.rows();
    const std::size_t n = rows.size();
    std::vector<std::string> labels(n), keys(n), compared(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (firstVisible) labels[i] = DKUIToolkit::getFieldTextValue_appItem(rows[i], *firstVisible);
        keys[i] = DKUIToolkit::getChineseSpell(labels[i]);
        // The comparison ignores ASCII case. The stored key keeps its case, and the index lookup
        // uppercases it.
        compared[i] = lowered(keys[i]);
    }
    // Equal keys keep the server's order.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // For compared keys "zhang", "li", "li" at positions 0, 1, 2, the order becomes 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return compared[a] < compared[b]; });

    base::Value sorted = base::Value::array();
    labelArray_.clear();
    sortKeys_.clear();
    for (std::size_t i : order) {
        // Rows are moved out of the old array, which is replaced whole at the end, so the
        // moved-from entries are never read.
        sorted.push_back(std::move(rows[i]));
        labelArray_.push_back(std::move(labels[i]));
        sortKeys_.push_back(std::move(keys[i]));
    }
    rows = std::move(sorted);
}

void ListSortController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    AListController::didRotateFromInterfaceOrientation(from);
    // Stretched, a card would keep the places of its fields: a right-aligned one in mid-row.
    cellWidth_ = cardScreenWidth();
    // Images are measured before the cards are laid out, and the table reloads last so its rows
    // take the new heights.
    measureImages();
    layOutCards();
    reloadData();
}

double ListSortController::rowHeightFor(double h) const {
    // The image test comes first, so a card shorter than the image, even one of height 0, gets the
    // image height plus 12. With imageHeight_ 40, h 20 gives 52 and h 50 gives 62. Without an
    // image, 0 stays 0, anything under 28 gives 52, and larger heights get 12 added.
    if (h < imageHeight_) return imageHeight_ + 12;
    if (h == 0) return 0;
    if (h < 28) return 52;
    return h + 12;
}

void ListSortController::styleCell(ui::TableViewCell& cell, int row) {
    cell.setAccessoryType(ui::TableViewCellAccessoryType::None);
    // Rows with no row buttons show no highlight when tapped.
    cell.setSelectionStyle(rowButtonsOf(row).empty() ? ui::TableViewCellSelectionStyle::None
                                                     : ui::TableViewCellSelectionStyle::Blue);
}

std::vector<std::string> ListSortController::sectionIndexTitlesForTableView(ui::TableView&) {
    std::vector<std::string> letters;
    // Always the 26 letters, whatever the rows hold.
    for (char c = 'A'; c <= 'Z'; ++c) letters.emplace_back(1, c);
    return letters;
}

int ListSortController::tableView_sectionForSectionIndexTitle_atIndex(ui::TableView& tableView,
                                                                     const std::string& title, int) {
    // Every path returns -1, so the table never jumps to a section; the scroll is done here
    // instead.
    if (title.empty()) return -1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    const int rows = tableView_numberOfRowsInSection(tableView, 0);
    // The first row whose key starts with the letter, ignoring case, is scrolled to the top; a
    // letter with no match does nothing. The bound by the row count keeps the scroll within rows
    // the table has.
    for (std::size_t i = 0; i < sortKeys_.size() && static_cast<int>(i) < rows; ++i) {
        const std::string& key = sortKeys_[i];
        if (key.empty() || std::toupper(static_cast<unsigned char>(key[0])) != letter) continue;
        tableView.scrollToRowAtIndexPath(ui::IndexPath{0, static_cast<int>(i)}, ui::TableViewScrollPosition::Top, true);
        break;
    }
    return -1;
}
