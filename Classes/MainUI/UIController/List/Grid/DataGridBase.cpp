/*
 * Builds and drives the grid the list grids share. build assembles the panes from a GridGeometry.
 * realiseRows and realiseColumns then keep views only for the rows and columns near the visible
 * part, and scrollViewDidScroll and layoutSubviews call them again. A tap on a pane maps to a row,
 * flashes it and runs the record's buttons through doAction, either at once or through an action
 * sheet whose answer arrives in clickedButtonAtIndex. During a sideways drag the right header
 * moves into the scrolling pane and goes back when the motion ends. Pulls on the vertical pane
 * past either end ask the owner for another page, and refreshFinished undoes the loading state.
 */
#include "Classes/MainUI/UIController/List/Grid/DataGridBase.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

#include "Classes/Core/DKErrorManagement.h"
#include "Classes/Core/DKFunction.h"
#include "Classes/Core/DKImageObject.h"
#include "Classes/Core/DKUIToolkit.h"
#include "Classes/Core/DKUserDefaults.h"
#include "Classes/MainUI/DKViewController.h"
#include "Classes/MainUI/UIController/List/DKPageSwitcher.h"
#include "Classes/MainUI/UIController/List/ListState.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"

namespace {

// The colour of the lines between cells.
ui::Color paneColour() { return ui::Color::rgba(0.667, 0.722, 0.788); }

std::shared_ptr<ui::Image> bundleImage(const std::string& name) {
    if (name.empty()) return nullptr;
    try {
        return DKImageObject::instance().getImage_withRetainFlag(name, true);
    } catch (...) {
        return nullptr;  // an image the bundle lacks shows nothing
    }
}

// The skin's header image drawn to the header's height. Bundle images are shared by name, so the
// last one drawn is kept for the grids that follow instead of being resampled for every grid.
std::shared_ptr<ui::Image> headerImageOf(const std::shared_ptr<ui::Image>& skin) {
    // The cache is keyed by the skin image's identity. The weak pointer does not keep an old skin
    // alive. Once that skin is gone, or another image is asked for, lock() no longer matches and
    // the image is scaled again.
    static std::weak_ptr<ui::Image> lastSkin;
    static std::shared_ptr<ui::Image> lastScaled;
    if (lastScaled && lastSkin.lock() == skin) return lastScaled;
    lastScaled = DKFunction::scaleAndRotateImage_width_height(*skin, skin->size().width, grid::kTitleHeight);
    lastSkin = skin;
    return lastScaled;
}

std::optional<ui::Color> colourOf(const std::string& rrggbb) {
    // An empty colour part lets the caller use its default colour. Otherwise the suffix "64" is
    // appended to the digits before DKFunction::hexColor reads them.
    if (rrggbb.empty()) return std::nullopt;
    return DKFunction::hexColor(rrggbb + "64");
}

}  // namespace

// ---- the pane ----

void DataGridScrollView::touchesBegan(const std::vector<ui::Touch>& touches) {
    // Only a one-finger single tap on a pane at rest picks a row. A tap that stops a glide, or a
    // double tap, is ignored.
    if (isDecelerating() || touches.size() != 1 || touches[0].tapCount != 1) return;
    auto grid = listCell();
    if (!grid) return;
    // The point is converted into the pane's content coordinates, so the scroll offset is already
    // included. A point above the first row, as in a pull past the top, is not a row.
    ui::Point p = convertPointFrom(touches[0].windowLocation, nullptr);
    if (p.y < 0) return;
    // Rows are equally pitched: with a pitch of 40, a tap at y 125 gives 3.125, which is row 3.
    // The int cap keeps the cast defined, and rows past the last one are rejected in tapRow.
    double row = p.y / grid->cellHeight();
    if (row >= static_cast<double>(std::numeric_limits<int>::max())) return;
    index_ = static_cast<int>(row);
    grid->tapRow(*this, index_);
}

void DataGridScrollView::doAction() {
    // Uses the row of the last tap. If the grid is already gone, nothing runs.
    if (auto grid = listCell()) grid->doAction(index_);
}

// ---- building ----

void DataGridBase::build(const std::shared_ptr<DataGridBase>& self, std::shared_ptr<DataGridComponentDataSource> data,
                         std::string gridType, grid::GridGeometry geometry, bool custom) {
    // A null model becomes an empty one, so rowCount and titles work on every grid.
    dataSource_ = data ? std::move(data) : DataGridComponentDataSource::create();
    gridType_ = std::move(gridType);
    geometry_ = std::move(geometry);
    custom_ = custom;
    const grid::GridGeometry& g = geometry_;
    auto& defaults = DKUserDefaults::instance();

    setClipsToBounds(true);
    // Grid type "S" shows the skin's background image behind the cells when the skin has one.
    // Every other type is transparent.
    if (gridType_ == "S") {
        if (auto img = defaults.skin_bgViewImg()) setBackgroundColor(ui::Color::patternImage(img));
    } else {
        setBackgroundColor(ui::Color::clear());
    }
    oddColour_ = defaults.skin_bgTableOddColor();
    evenColour_ = defaults.skin_bgTableEvenColor();

    // Each pane knows its grid only weakly and reports its scrolling to it. The scroll callbacks
    // therefore compare the pane they get against vLeft_ and vRight_ to tell the two apart.
    auto makePane = [&](const ui::Rect& frame) -> std::shared_ptr<DataGridScrollView> {
        std::shared_ptr<DataGridScrollView> pane = newPane(frame);
        pane->setListCell(self);
        pane->setOpaque(true);
        pane->setBackgroundColor(ui::Color::clear());
        pane->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self));
        return pane;
    };

    // A custom grid has no fixed column, so it gets neither the fixed column's content view nor
    // the top-left header.
    if (!custom_) {
        vLeftContent_ = ui::View::create(g.vLeftContent);
        vLeftContent_->setBackgroundColor(paneColour());
    }
    vRightContent_ = ui::View::create(g.vRightContent);
    vRightContent_->setBackgroundColor(paneColour());
    const ui::Color headerSpace = defaults.skin_bgListLabelSpaceColor();
    if (!custom_) {
        vTopLeft_ = ui::View::create(g.vTopLeft);
        vTopLeft_->setBackgroundColor(headerSpace);
    }
    vTopRight_ = ui::View::create(g.vTopRight);
    vTopRight_->setBackgroundColor(headerSpace);

    vLeft_ = makePane(g.vLeft);
    vLeft_->setContentSize(g.vLeftContentSize);
    // A short page can still be pulled past its end (to ask for the next page).
    vLeft_->setAlwaysBounceVertical(true);
    vRight_ = makePane(g.vRight);
    vRight_->setContentSize(g.vRightContentSize);

    // vRight sits inside vLeft, so vertical scrolling moves the fixed and the sideways cells
    // together while vRight itself scrolls only sideways. The headers are added to the grid after
    // vLeft, so they lie above the body.
    vRight_->addSubview(vRightContent_);
    if (vLeftContent_) vLeft_->addSubview(vLeftContent_);
    vLeft_->addSubview(vRight_);
    addSubview(vLeft_);
    addSubview(vTopRight_);
    if (vTopLeft_) addSubview(vTopLeft_);

    // Columns must be known before titles and rows are made. Fixed titles (below startIndex) are
    // always made, scrolling ones only for realised columns, and none at all when the model has no
    // titles.
    columns_ = wantedColumns();
    if (!dataSource_->titles().empty())
        for (std::size_t c = 0; c < g.columnCount(); ++c)
            if (c < g.startIndex || columns_.contains(c)) makeTitle(c);
    // Emptying realised_ makes realiseRows build the first visible rows rather than treat them as
    // already present.
    rowViews_.clear();
    columnCells_.clear();
    realised_ = {};
    realiseRows();
}

std::shared_ptr<DataGridScrollView> DataGridBase::newPane(const ui::Rect& frame) {
    if (custom_) return std::make_shared<CustomDataGridScrollView>(frame);
    return std::make_shared<DataGridScrollView>(frame);
}

std::optional<ui::Color> DataGridBase::headerPattern() {
    if (!headerPattern_) {
        // The skin's header image, drawn to the header's height so that it tiles only sideways.
        auto img = DKUserDefaults::instance().skin_bgListLabelImg();
        if (!img) return std::nullopt;
        // The image is scaled only when its height differs from the header height; a zero-height
        // image is used as it is. The pattern is kept for the grid's life. When the skin has no
        // image, the pattern stays unset and is asked for again at the next title.
        if (img->size().height != grid::kTitleHeight && img->size().height > 0) img = headerImageOf(img);
        if (img) headerPattern_ = ui::Color::patternImage(img);
    }
    return headerPattern_;
}

ui::Color DataGridBase::rowColour(std::size_t row) const {
    // The first, third ... row in the odd colour.
    const auto& c = row % 2 == 0 ? oddColour_ : evenColour_;
    // An unset skin colour falls back to white.
    return c ? *c : ui::Color::whiteColor();
}

std::shared_ptr<ui::Label> DataGridBase::makePad(const ui::Rect& frame, const ui::Color& background, int tag) {
    auto pad = ui::Label::create(frame);
    pad->setBackgroundColor(background);
    pad->setTag(tag);
    return pad;
}

std::shared_ptr<ui::Label> DataGridBase::makeTextLabel(const ui::Rect& frame, const std::string& cell,
                                                       const std::string& type, const ui::Color& background, int tag,
                                                       bool rightAligned) {
    (void)type;
    auto label = ui::Label::create(frame);
    label->setBackgroundColor(background);
    label->setTag(tag);
    label->setFont(ui::Font::system(grid::kFontSize));
    label->setLineBreakMode(ui::LineBreakMode::TruncatingTail);
    // Numeric cells stay on one right-aligned line. Other text wraps over as many lines as fit and
    // is truncated at the tail.
    if (rightAligned) {
        label->setTextAlignment(ui::TextAlignment::Right);
        label->setNumberOfLines(1);
    } else {
        label->setTextAlignment(ui::TextAlignment::Left);
        label->setNumberOfLines(0);
    }
    // splitColour separates the cell text from its colour part. Without a colour the text is
    // black, whereas titles default to white.
    grid::ColouredText split = grid::splitColour(cell);
    label->setText(split.text);
    label->setTextColor(colourOf(split.colour).value_or(ui::Color::black()));
    return label;
}

std::shared_ptr<ui::Label> DataGridBase::makeIconCell(const ui::Rect& frame, const std::vector<std::string>& names,
                                                      const ui::Color& background, int tag) {
    auto holder = ui::Label::create(frame);
    holder->setBackgroundColor(background);
    holder->setTag(tag);
    // Each icon gets its slot from iconRect by its index and the icon count, scaled to a kIconSize
    // square. A name the bundle lacks still leaves an empty image view in its slot.
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto icon = ui::ImageView::create(grid::iconRect(i, names.size()));
        icon->setBackgroundColor(ui::Color::clear());
        if (auto img = bundleImage(names[i]))
            icon->setImage(DKFunction::scaleAndRotateImage_width_height(*img, grid::kIconSize, grid::kIconSize));
        holder->addSubview(icon);
    }
    return holder;
}

void DataGridBase::makeTitle(std::size_t column) {
    const grid::GridGeometry& g = geometry_;
    auto label = ui::Label::create(grid::titleRect(g, column));
    label->setFont(ui::Font::system(grid::kFontSize));
    label->setTextAlignment(ui::TextAlignment::Center);
    grid::ColouredText split =
        grid::splitColour(column < dataSource_->titles().size() ? dataSource_->titles()[column] : std::string());
    label->setText(split.text);
    label->setTextColor(colourOf(split.colour).value_or(ui::Color::whiteColor()));
    if (auto pattern = headerPattern()) label->setBackgroundColor(*pattern);
    // The first column's title goes to the top-left header only when it is the fixed column and
    // that header exists. It is not recorded in columnTitles_, so realiseColumns never removes it.
    if (column == 0 && g.startIndex == 1 && vTopLeft_) {
        vTopLeft_->addSubview(label);
    } else {
        vTopRight_->addSubview(label);
        columnTitles_[column] = label;
    }
}

std::vector<std::shared_ptr<ui::View>> DataGridBase::makeCell(std::size_t row, std::size_t c) {
    std::vector<std::shared_ptr<ui::View>> views;
    const grid::GridGeometry& g = geometry_;
    const ui::Color colour = rowColour(row);
    const std::string cell = dataSource_->cell(row, c);
    const std::string& type = dataSource_->fieldType(c);
    const bool fixed = g.isFixedColumn(c);
    // Fixed-column cells go into the fixed pane when there is one. A custom grid has none, so all
    // its cells go into the sideways content.
    const auto& pane = fixed && vLeftContent_ ? vLeftContent_ : vRightContent_;
    // A cell whose type and value give icon names is drawn as icons. Otherwise it is a text label
    // with optional pads, laid out by the custom rules for custom grids.
    std::vector<std::string> icons = grid::iconNames(type, cell);
    if (!icons.empty()) {
        views.push_back(makeIconCell(grid::iconCellRect(g, row, c), icons, colour, grid::textTag(row, c)));
    } else {
        grid::TextCellRects r = custom_ ? grid::customTextCellRects(g, row, c, type) : grid::textCellRects(g, row, c);
        const bool right = grid::isNumericType(type);
        // An empty pad rect produces no view, so a text cell has one to three views.
        if (!r.leftPad.isEmpty()) views.push_back(makePad(r.leftPad, colour, grid::leftPadTag(row, c)));
        views.push_back(makeTextLabel(r.text, cell, type, colour, grid::textTag(row, c), right));
        if (!r.rightPad.isEmpty())
            views.push_back(makePad(r.rightPad, colour, custom_ ? grid::leftPadTag(row, c) : grid::rightPadTag(row, c)));
    }
    for (auto& v : views) pane->addSubview(v);
    return views;
}

std::vector<std::shared_ptr<ui::View>> DataGridBase::makeRow(std::size_t row) {
    std::vector<std::shared_ptr<ui::View>> views;
    const grid::GridGeometry& g = geometry_;
    // Column 0 is skipped when the geometry has a check column. Fixed columns are always made, but
    // scrolling columns only inside columns_. Scrolling cells are also filed under columnCells_ so
    // that realiseColumns can remove them by column.
    for (std::size_t c = g.checkColumn ? 1 : 0; c < g.columnCount(); ++c) {
        const bool scrolling = c >= g.startIndex;
        if (scrolling && !columns_.contains(c)) continue;
        auto cell = makeCell(row, c);
        if (scrolling) columnCells_[row][c] = cell;
        views.insert(views.end(), cell.begin(), cell.end());
    }
    return views;
}

grid::RowRange DataGridBase::wantedColumns() const {
    // Before the sideways pane exists, no scrolling column is realised.
    if (!vRight_) return {};
    return grid::visibleColumns(geometry_, vRight_->contentOffset().x, vRight_->bounds().width());
}

void DataGridBase::realiseRows() {
    if (!vLeft_) return;
    // Rows leaving the wanted range lose their views and their column records, new rows are built,
    // and rows already present are kept untouched.
    grid::RowRange want = grid::visibleRows(vLeft_->contentOffset().y, vLeft_->bounds().height(), rowCount());
    if (want == realised_ && !(realised_.first == 0 && realised_.end == 0 && want.end > 0)) return;
    for (auto it = rowViews_.begin(); it != rowViews_.end();) {
        if (want.contains(it->first)) {
            ++it;
            continue;
        }
        for (auto& v : it->second) v->removeFromSuperview();
        columnCells_.erase(it->first);
        it = rowViews_.erase(it);
    }
    for (std::size_t r = want.first; r < want.end; ++r)
        if (!rowViews_.contains(r)) rowViews_[r] = makeRow(r);
    realised_ = want;
}

void DataGridBase::realiseColumns() {
    // Only the sideways offset matters here, so the realised rows stay as they are. For each
    // realised row, cells of columns leaving the range are removed both from the pane and from the
    // row's view list, which tapRow flashes. Columns newly in range are built only if they were
    // not in the old range.
    const grid::RowRange want = wantedColumns();
    if (want == columns_) return;
    const grid::RowRange had = columns_;
    columns_ = want;
    for (auto& [row, views] : rowViews_) {
        auto& cells = columnCells_[row];
        for (auto it = cells.begin(); it != cells.end();) {
            if (want.contains(it->first)) {
                ++it;
                continue;
            }
            for (auto& v : it->second) {
                v->removeFromSuperview();
                std::erase(views, v);
            }
            it = cells.erase(it);
        }
        for (std::size_t c = want.first; c < want.end; ++c) {
            if (had.contains(c)) continue;
            auto cell = makeCell(row, c);
            views.insert(views.end(), cell.begin(), cell.end());
            cells[c] = std::move(cell);
        }
    }
    // Titles follow the same range unless the model has no titles at all.
    if (dataSource_->titles().empty()) return;
    for (auto it = columnTitles_.begin(); it != columnTitles_.end();) {
        if (want.contains(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        it = columnTitles_.erase(it);
    }
    for (std::size_t c = want.first; c < want.end; ++c)
        if (!had.contains(c)) makeTitle(c);
}

std::vector<std::shared_ptr<ui::View>> DataGridBase::viewsOfRow(std::size_t row) const {
    auto it = rowViews_.find(row);
    return it == rowViews_.end() ? std::vector<std::shared_ptr<ui::View>>{} : it->second;
}

// ---- actions ----

void DataGridBase::tapRow(DataGridScrollView& pane, int row) {
    (void)pane;
    // A row past the model's end, such as a tap below the last row, does nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= rowCount()) return;
    // The action runs as the flash starts. Holding the grid weakly means a grid thrown away before
    // then runs nothing.
    std::weak_ptr<DataGridBase> weakSelf = std::static_pointer_cast<DataGridBase>(shared_from_this());
    auto views = viewsOfRow(static_cast<std::size_t>(row));
    ui::beginAnimations("rowFlash");
    ui::setAnimationDuration(0.65);
    ui::setAnimationWillStart([weakSelf, row] {
        if (auto self = weakSelf.lock()) self->doAction(row);
    });
    for (auto& v : views) v->setAlpha(0.5);
    for (auto& v : views) v->setAlpha(1);
    ui::commitAnimations();
}

void DataGridBase::doAction(int row) {
    if (row < 0) return;
    const base::Value* record = recordAt(static_cast<std::size_t>(row));
    if (!record) return;
    // The row is remembered so that the sheet's answer can find its record again.
    actionSheetFlag_ = row;
    buttons_ = rowButtons(*record);
    // With no buttons, buttons_ is reset to an empty array and the tap does nothing else.
    if (!buttons_.is_array() || buttons_.empty()) {
        buttons_ = base::Value::array();
        return;
    }
    // A single button runs at once, unless DKErrorManagement::showAuthMessage answers true for it,
    // in which case nothing runs.
    if (buttons_.size() == 1) {
        if (DKErrorManagement::showAuthMessage(buttons_[0])) return;
        runButton(buttons_[0], *record);
        return;
    }
    // Several buttons go to a sheet with this grid as its delegate. The sheet is shown in the
    // owner's client view when both exist, otherwise on the grid itself.
    sheet_ = DKUIToolkit::actionSheet_withTag_withDelegate_withTitle(
        buttons_, 0, std::static_pointer_cast<ui::ActionSheetDelegate>(
                         std::static_pointer_cast<DataGridBase>(shared_from_this())),
        kRowSheetTitle);
    if (!sheet_) return;
    std::shared_ptr<ui::View> host;
    if (auto owner = viewController()) host = clientViewOf(*owner);
    sheet_->showInView(host ? host : shared_from_this());
}

void DataGridBase::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    (void)sheet;
    // Indexes outside buttons_ include the cancel entry that follows the buttons.
    if (index < 0 || static_cast<std::size_t>(index) >= buttons_.size()) return;  // "取消"
    // The record is looked up again by the remembered row, so the record the model holds at that
    // index now is the one used.
    const base::Value* record = recordAt(static_cast<std::size_t>(std::max(actionSheetFlag_, 0)));
    if (!record) return;
    const base::Value button = buttons_[static_cast<std::size_t>(index)];
    // The same check as for a single button applies: a true answer stops the run.
    if (DKErrorManagement::showAuthMessage(button)) return;
    runButton(button, *record);
}

void DataGridBase::runButton(const base::Value& button, const base::Value& record) {
    // A button without "url" passes an empty value. The parameters come from the button, the
    // record and dataObjectName_. The push goes through the owner's navigation controller when
    // there is one.
    const base::Value* url = base::member(button, "url");
    std::shared_ptr<ui::NavigationController> nav;
    if (auto owner = viewController()) nav = owner->navigationController();
    DKFunction::pushViewByUrl_parameters_confirmMessage_naviController(
        url ? *url : base::Value(), ListState::rowButtonParameters(button, record, dataObjectName_),
        ListState::confirmText(button), nav);
}

void DataGridBase::layoutSubviews() {
    ui::View::layoutSubviews();
    if (!vLeft_) return;
    const ui::Rect body = vLeft_->frame();
    // The body takes what the header leaves, never a negative height. A grid 300 high with a
    // 30-point header gives 270; a grid shorter than the header gives 0.
    const double height = std::max(0.0, bounds().height() - grid::kTitleHeight);
    // An unchanged height returns early, so repeated layouts neither resize panes nor realise
    // rows.
    if (body.height() == height) return;
    vLeft_->setFrame(ui::Rect{body.x(), body.y(), body.width(), height});
    // While the header rides in the sideways pane, that pane spans the full grid height, header
    // included.
    if (headerInPane_ && vRight_) {
        const ui::Rect pane = vRight_->frame();
        vRight_->setFrame(ui::Rect{pane.x(), pane.y(), pane.width(), bounds().height()});
    }
    realiseRows();
}

// ---- scrolling: the header travels with the body ----

void DataGridBase::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    // This runs only for the sideways pane, and only once per drag: moving the header again would
    // nest it a second time.
    if (&scrollView != vRight_.get() || headerInPane_) return;
    auto keepRight = vRight_;
    auto keepTop = vTopRight_;
    const double width = vRight_->contentSize().width;
    // vRight is lifted out of vLeft onto the grid at full height. Its content drops by the header
    // height and by the vertical offset, so rows stay where they were on screen. For example, a
    // 30-point header and a vertical offset of 200 put the content at y -170.
    vRight_->setFrame(ui::Rect{sidewaysPaneX(), 0, vRight_->frame().width(), bounds().height()});
    vRightContent_->setFrame(
        ui::Rect{0, grid::kTitleHeight - vLeft_->contentOffset().y, width, geometry_.contentHeight});
    const double topHeight = vTopRight_->frame().height();
    // The header, at full content width, rides at the top of the sideways pane and so scrolls
    // sideways with the cells.
    vTopRight_->setFrame(ui::Rect{0, 0, width, topHeight});
    vTopRight_->setBounds(ui::Rect{0, 0, width, topHeight});
    vTopRight_->removeFromSuperview();
    vRight_->addSubview(vTopRight_);
    vRight_->removeFromSuperview();
    addSubview(vRight_);
    headerInPane_ = true;
}

void DataGridBase::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    // Undoes the drag setup once the sideways motion has ended.
    if (&scrollView != vRight_.get() || !headerInPane_) return;
    auto keepRight = vRight_;
    auto keepTop = vTopRight_;
    const double width = vRight_->contentSize().width;
    const double topHeight = vTopRight_->frame().height();
    const double headerWidth = restingHeaderWidth();
    // The header goes back onto the grid beside the fixed column, clipped to restingHeaderWidth.
    // Its bounds are shifted by the sideways offset, so it still shows the columns the body shows.
    vTopRight_->setFrame(ui::Rect{sidewaysPaneX(), 0, headerWidth, topHeight});
    vTopRight_->setBounds(ui::Rect{vRight_->contentOffset().x, 0, headerWidth, topHeight});
    vTopRight_->setClipsToBounds(true);
    // The content returns to y 0, and vRight goes back into vLeft at the height of vLeft's
    // content, so vertical scrolling moves it with the fixed column again.
    vRightContent_->setFrame(ui::Rect{0, 0, width, geometry_.contentHeight});
    vTopRight_->removeFromSuperview();
    addSubview(vTopRight_);
    // The top-left header is raised again above the header just re-added.
    if (vTopLeft_) bringSubviewToFront(vTopLeft_.get());
    vRight_->setFrame(ui::Rect{sidewaysPaneX(), 0, bounds().width() - cellWidth(), vLeft_->contentSize().height});
    vRight_->removeFromSuperview();
    vLeft_->addSubview(vRight_);
    headerInPane_ = false;
}

// ---- shared by the grids ----

void DataGridBase::writeBackSpreadWidths(DataGridComponentDataSource& model, const grid::GridGeometry& g) {
    // Only spread columns are written, and only for indexes both the geometry and the model have.
    // "%f" writes six decimals, so 87.5 becomes "87.500000".
    for (std::size_t c = 0; c < g.columnCount() && c < model.columnWidth().size(); ++c) {
        if (!g.spread[c]) continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f", g.columnWidths[c]);
        model.columnWidth()[c] = buf;
    }
}

std::shared_ptr<ui::Image> DataGridBase::checkImage(bool ticked) {
    try {
        return DKImageObject::instance().getImage_withRetainFlag(ticked ? "selected.png" : "unselected.png", true);
    } catch (...) {
        return nullptr;
    }
}

// ---- paging by dragging ----

DKGridPagingDelegate* DataGridBase::pagingOwner() const {
    // Paging needs an owner that also implements DKGridPagingDelegate. Any other owner, or no
    // owner, turns paging off.
    auto owner = viewController();
    return owner ? dynamic_cast<DKGridPagingDelegate*>(owner.get()) : nullptr;
}

void DataGridBase::scrollViewDidEndDragging_willDecelerate(ui::ScrollView& scrollView, bool decelerate) {
    // A sideways drag that ends without a glide gets its header put back at once, rather than
    // waiting for a glide to end.
    if (&scrollView == vRight_.get() && !decelerate) scrollViewDidEndDecelerating(scrollView);
    if (&scrollView != vLeft_.get()) return;
    // The grid is held for the rest of the call, so an owner that replaces it while answering does
    // not free it midway.
    auto keep = shared_from_this();
    auto owner = viewController();  // kept while it answers
    ui::ScrollView& pane = scrollView;
    // The visible height is truncated to whole points before it is compared with the content's
    // end.
    const double h = std::trunc(pane.bounds().height());
    const double y = pane.contentOffset().y;
    const double contentH = pane.contentSize().height;

    // The next-page band is made at the first drag end on a grid that has a page count of 2 or
    // more and is not on its last page. It is placed just below the content.
    if (totalPage_ > 1 && page_ < totalPage_ && !refreshHeaderView_) {
        refreshHeaderView_ = makePageSwitcher(ui::Rect{0, contentH, pane.bounds().width(), kPullDistance}, page_,
                                              totalPage_, true);
        refreshHeaderView_->setBackgroundColor(ui::Color::clear());
        pane.addSubview(refreshHeaderView_);
    }
    // A pull past the top is for the previous page only, even on a page too short to fill the pane.
    const bool dragSetting = DKUserDefaults::instance().dragListLastAndMore();
    const bool pulledDown = dragSetting && y <= -kPullDistance;
    // A next page is asked for when the bottom edge is pulled 65 points past the content end. With
    // a pane 400 high and content of 1000, that means an offset of 665 or more. On a short page
    // (content 200, pane 400), a pull to -70 also gives 330, which is at least 265; pulledDown
    // keeps that from counting as a next-page pull.
    if (!reloading_ && !pulledDown && refreshHeaderView_ && y + h >= contentH + kPullDistance) {
        DKGridPagingDelegate* paging = pagingOwner();
        // This happens only when the owner accepts. The band then shows loading, and the bottom
        // inset of 60 holds space below the rows until refreshFinished. Meanwhile reloading_
        // blocks a second request.
        if (paging && paging->getNextData()) {
            reloading_ = true;
            if (auto* s = pageSwitcherOf(refreshHeaderView_)) s->setState(DKPageSwitcher::kLoading);
            ui::animate(0.2, [&pane] {
                ui::EdgeInsets inset = pane.contentInset();
                inset.bottom = kLoadingInset;
                pane.setContentInset(inset);
            });
        }
    }
    // Without the drag setting, a pull past the top asks for nothing.
    if (!dragSetting) return;
    // The previous-page band appears only on a grid with a page count and a page above 0, and it
    // sits above the first row.
    if (totalPage_ > 1 && page_ > 0 && !refreshHeaderViewUp_) {
        refreshHeaderViewUp_ = makePageSwitcher(ui::Rect{0, -kPullDistance, pane.bounds().width(), kPullDistance},
                                                page_, totalPage_, false);
        refreshHeaderViewUp_->setBackgroundColor(ui::Color::clear());
        pane.addSubview(refreshHeaderViewUp_);
    }
    // Asked without a band as well (a grid paged by the page bar has none): the owner knows its page.
    if (!reloadingUp_ && y <= -kPullDistance) {
        DKGridPagingDelegate* paging = pagingOwner();
        // reloadingUp_ and the top inset work like the next-page case.
        if (paging && paging->getPreviousData()) {
            reloadingUp_ = true;
            if (auto* s = pageSwitcherOf(refreshHeaderViewUp_)) s->setState(DKPageSwitcher::kLoading);
            ui::animate(0.2, [&pane] {
                ui::EdgeInsets inset = pane.contentInset();
                inset.top = kLoadingInset;
                pane.setContentInset(inset);
            });
        }
    }
}

void DataGridBase::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Every scroll of either pane realises the rows or columns now near the visible part. The band
    // states below follow only a user drag of the vertical pane.
    if (&scrollView == vLeft_.get()) realiseRows();
    if (&scrollView == vRight_.get()) realiseColumns();
    if (&scrollView != vLeft_.get() || !scrollView.isDragging()) return;
    const double h = std::trunc(scrollView.bounds().height());
    const double y = scrollView.contentOffset().y;
    const double contentH = scrollView.contentSize().height;
    // While no load runs, the next-page band switches between normal and pulling at 65 points past
    // the end. With a pane of 400 and content of 1000, an offset of 665 makes it pulling, and
    // backing off to 620 makes it normal again.
    if (auto* s = pageSwitcherOf(refreshHeaderView_); s && !reloading_) {
        if (s->state() == DKPageSwitcher::kPulling && y + h >= contentH && y + h < contentH + kPullDistance)
            s->setState(DKPageSwitcher::kNormal);
        else if (s->state() == DKPageSwitcher::kNormal && y + h >= contentH + kPullDistance)
            s->setState(DKPageSwitcher::kPulling);
    }
    if (!DKUserDefaults::instance().dragListLastAndMore()) return;
    // The top band switches the same way between 0 and -65: an offset of -70 makes it pulling, and
    // -30 makes it normal again.
    if (auto* s = pageSwitcherOf(refreshHeaderViewUp_); s && !reloadingUp_) {
        if (s->state() == DKPageSwitcher::kPulling && y > -kPullDistance && y < 0)
            s->setState(DKPageSwitcher::kNormal);
        else if (s->state() == DKPageSwitcher::kNormal && y < -kPullDistance)
            s->setState(DKPageSwitcher::kPulling);
    }
}

void DataGridBase::refreshFinished() {
    // Both insets go back to zero, whichever way was loading.
    reloading_ = false;
    auto pane = vLeft_;
    if (pane) {
        ui::animate(0.3, [&pane] { pane->setContentInset(ui::EdgeInsets{}); });
    }
    // settle leaves a band in its no-more state. The top flag and band are reset only with the
    // drag setting on, because only then are they ever set.
    if (auto* s = pageSwitcherOf(refreshHeaderView_)) s->settle();
    if (DKUserDefaults::instance().dragListLastAndMore()) {
        reloadingUp_ = false;
        if (auto* s = pageSwitcherOf(refreshHeaderViewUp_)) s->settle();
    }
}
