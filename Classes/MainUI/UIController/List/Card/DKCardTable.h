#pragma once
// DKCardTable: the cards of a card screen's table (the card list and the card lookups), one row a
// record. At each reply the picture size is measured from the first record and the height of
// every card worked out for the whole page; a card's entries are laid out, and its row made, only
// when the table asks for it, with the layout and width the heights had. The screen says which
// layout, records and width the cards are made of.
//
// In scroll mode with two pages or more a band (VornRefreshTableHeaderView) lies under the cards:
// a pull far enough past their end asks for the next page.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/MainUI/UIController/List/Card/DKCardPictures.h"
#include "Classes/MainUI/UIController/List/Card/VornRefreshTableHeaderView.h"
#include "Platform/Base/Value.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/View.h"

class DKCardTable {
public:
    virtual ~DKCardTable() = default;

    double cellWidth() const { return cellWidth_; }
    double imageWidth() const { return imageWidth_; }
    double imageHeight() const { return imageHeight_; }
    const std::shared_ptr<VornRefreshTableHeaderView>& refreshHeaderView() const { return refreshHeaderView_; }

protected:
    // What the cards are made of: the list layout, the records of the page, the screen's width.
    virtual const base::Value& cardLayout() const = 0;
    virtual const base::Value& cardRecords() const = 0;
    virtual double cardScreenWidth() const = 0;

    // Before the first page: cards as wide as the screen, no picture, nothing kept.
    void resetCards();
    // The page's picture size, from its first record; the cards take the width left beside it.
    // A layout without a picture field keeps the size there was.
    void measureImages();
    // The height of every card of the page; the entries laid out before are dropped.
    void layOutCards();

    int cardCount() const;
    double cardHeightOfRow(int row) const;
    // The row height for a card whose fields take `h` points.
    virtual double rowHeightFor(double h) const;
    // The table's height of row `row`.
    double cardRowHeight(int row);
    // The entries of card `row` for the card builder, kept until the next page.
    const base::Value& entriesOfRow(int row);
    // The card row of record `row` (a multi-select card has no disclosure indicator).
    std::shared_ptr<ui::TableViewCell> makeCard(int row, bool isMultiSelect);
    // Before a request: the picture views (and so their downloads) are not kept.
    void forgetPictures();

    // ---- the band under the cards ----
    // Takes the band away; with `shown`, a new one at the foot of `table`'s content shows `page`
    // of `totalPage`.
    void placeNextPageBand(ui::TableView& table, bool shown, int page, int totalPage);
    // While the table is dragged: the band says "release" once the cards are pulled far enough
    // past their end and "pull" again when pushed back; not while a page loads.
    void trackNextPageBand(const ui::ScrollView& table);
    // After a drag: a pull far enough past the end asks for the next page (`fetchNext`); when it
    // did, the band shows the load and the answer is true.
    bool pullForNextPage(const ui::ScrollView& table, const std::function<bool()>& fetchNext);
    // A page load ended: the band at rest, showing `page`; a band on the last page stays as made.
    void restNextPageBand(int page);

    std::shared_ptr<VornRefreshTableHeaderView> refreshHeaderView_;
    bool reloading_ = false;
    std::map<int, base::Value> aListInfo_;
    double cellWidth_ = 0, cellHeight_ = 0, imageWidth_ = 0, imageHeight_ = 0;
    std::map<std::string, std::shared_ptr<ui::View>> imagesCache_;

private:
    std::vector<double> cardHeights_;
    base::Value cardsLayout_ = base::Value::object();
    double cardsWidth_ = 0;
};
