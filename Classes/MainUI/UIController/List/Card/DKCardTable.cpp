/*
 * Holds a page's card geometry for the table. resetCards clears it. measureImages narrows the text
 * column by the picture width. layOutCards then works out every row's card height at once, so it
 * must run after measureImages. Each row's entries are built when first asked for and kept per
 * row, and the cell is built from them. A band under the content follows a pull past the end. When
 * it is released far enough, it asks for the next page, and restNextPageBand ends that load.
 */
#include "Classes/MainUI/UIController/List/Card/DKCardTable.h"

#include <algorithm>

#include "Classes/Core/DKUIToolkit.h"

using base::Value;

void DKCardTable::resetCards() {
    cellWidth_ = cardScreenWidth();
    cellHeight_ = imageWidth_ = imageHeight_ = 0;
    imagesCache_.clear();
    aListInfo_.clear();
}

void DKCardTable::measureImages() {
    const Value& rows = cardRecords();
    // An empty page keeps the zero picture size and full-width column that resetCards set.
    if (rows.empty()) return;
    const double screenWidth = cardScreenWidth();
    const DKCardImageSize size = DKCardImageSize::measure(cardLayout(), rows[0], screenWidth);
    if (!size.found) return;
    imageWidth_ = size.width;
    imageHeight_ = size.height;
    // For example, a 320-point screen with a 57-point picture leaves a 263-point text column.
    cellWidth_ = screenWidth - imageWidth_;
}

void DKCardTable::layOutCards() {
    aListInfo_.clear();
    cardsLayout_ = cardLayout();
    cardsWidth_ = cellWidth_;
    cardHeights_ = DKUIToolkit::cardHeightsOfRows(cardsLayout_, cardRecords(), cardsWidth_);
}

// Only rows that have both a record and a height are counted, so records that changed after
// layOutCards are never indexed past the heights.
int DKCardTable::cardCount() const { return static_cast<int>(std::min(cardRecords().size(), cardHeights_.size())); }

double DKCardTable::cardHeightOfRow(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= cardHeights_.size()) return 0;
    return cardHeights_[static_cast<std::size_t>(row)];
}

// The picture check comes before the zero check. With a 57-point picture, a card height of 0 or 40
// gives 69. With no picture, 0 gives 0, 20 gives 44 and 50 gives 62.
double DKCardTable::rowHeightFor(double h) const {
    if (h < imageHeight_) return imageHeight_ + 12;
    if (h == 0) return 0;
    if (h < 28) return 44;
    return h + 12;
}

double DKCardTable::cardRowHeight(int row) {
    const double h = cardHeightOfRow(row);
    // cellHeight_ keeps the last row asked for. It is raised to the padded height when that row's
    // picture is taller than its text.
    cellHeight_ = h;
    const double height = rowHeightFor(h);
    if (h < imageHeight_) cellHeight_ = height;
    return height;
}

const Value& DKCardTable::entriesOfRow(int row) {
    // Entries stay cached until layOutCards or resetCards clears the map.
    auto it = aListInfo_.find(row);
    if (it != aListInfo_.end()) return it->second;
    Value entries = Value::array();
    if (row >= 0 && static_cast<std::size_t>(row) < cardHeights_.size()) {
        for (const DKCardEntry& e : DKUIToolkit::cardEntries(cardsLayout_, cardRecords(), row, cardsWidth_))
            entries.push_back(e.toValue());
    }
    return aListInfo_.emplace(row, std::move(entries)).first->second;
}

std::shared_ptr<ui::TableViewCell> DKCardTable::makeCard(int row, bool isMultiSelect) {
    // The height of this card, as the table asked for it.
    const double h = cardHeightOfRow(row);
    // The cell gets the padded picture height when the picture is taller than the card, and the
    // bare card height otherwise. This differs from rowHeightFor, which also pads taller cards.
    const double cardHeight = h < imageHeight_ ? imageHeight_ + 12 : h;
    return DKUIToolkit::getAListCell_imagesCache_rowIndex_isMultiSelect_cellWidth_cellHeight_imageWidth_imageHeight(
        entriesOfRow(row), imagesCache_, row, isMultiSelect, cellWidth_, cardHeight, imageWidth_, imageHeight_);
}

void DKCardTable::forgetPictures() {
    imagesCache_.clear();
}

// ---- the band under the cards ----

void DKCardTable::placeNextPageBand(ui::TableView& table, bool shown, int page, int totalPage) {
    // Any earlier band is removed first, so at most one band is ever attached. With `shown` false,
    // the table is left without a band.
    if (refreshHeaderView_) refreshHeaderView_->removeFromSuperview();
    refreshHeaderView_.reset();
    if (!shown) return;
    using Band = VornRefreshTableHeaderView;
    refreshHeaderView_ = Band::initWithFrame_withPage_withTotlePage_withFlag(
        ui::Rect{0, table.contentSize().height, table.bounds().width(), Band::kHeight}, page, totalPage, true);
    refreshHeaderView_->setBackgroundColor(ui::Color::clear());
    table.addSubview(refreshHeaderView_);
}

void DKCardTable::trackNextPageBand(const ui::ScrollView& table) {
    if (!refreshHeaderView_ || reloading_) return;
    using Band = VornRefreshTableHeaderView;
    // The visible height is cut to whole points before the end of the view is compared.
    const double h = static_cast<long long>(table.bounds().height());
    const double end = table.contentOffset().y + h;
    const double H = table.contentSize().height;
    const int state = refreshHeaderView_->state();
    // While no load runs, the band switches to Pull when the view's end is within kTrigger past
    // the content. It switches to Release once the end reaches kTrigger or more past the content.
    if (state == Band::kRelease && end >= H && end < H + Band::kTrigger) refreshHeaderView_->setState(Band::kPull);
    else if (state == Band::kPull && end >= H + Band::kTrigger) refreshHeaderView_->setState(Band::kRelease);
}

bool DKCardTable::pullForNextPage(const ui::ScrollView& table, const std::function<bool()>& fetchNext) {
    if (reloading_ || !refreshHeaderView_) return false;
    using Band = VornRefreshTableHeaderView;
    const double h = static_cast<long long>(table.bounds().height());
    const double end = table.contentOffset().y + h;
    // When fetchNext declines, the band keeps its state and no load starts.
    if (end < table.contentSize().height + Band::kTrigger || !fetchNext()) return false;
    reloading_ = true;
    if (refreshHeaderView_) refreshHeaderView_->setState(Band::kLoading);
    return true;
}

void DKCardTable::restNextPageBand(int page) {
    reloading_ = false;
    // The band shows the page only when settle reports true.
    if (refreshHeaderView_ && refreshHeaderView_->settle()) refreshHeaderView_->refreshPage(page);
}
