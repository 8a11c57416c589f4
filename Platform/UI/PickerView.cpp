/*
 * Loads component and row counts lazily from the data source, lays out one Wheel scroll view per
 * component and realises only the rows that show. Most queries, and layout, go through
 * ensureLoaded, so the first of them pulls the counts; setting a new data source or delegate marks
 * the picker unloaded again. Layout sizes each wheel from the delegate's widths and row heights,
 * turns it to its selected row and creates the row views. A wheel that stops after a drag, or is
 * tapped, reaches pickRow, the only path that tells the delegate of a selection.
 */
#include "Platform/UI/PickerView.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"

namespace ui {

// One component's wheel. Its content is the rows, one under another; the insets let the first
// and the last row come to the middle, so the offset of row r is r * rowHeight - inset. It is
// its own scroll delegate: it ends each turn on a row and tells the picker when it is still.
class PickerView::Wheel final : public ScrollView, public ScrollViewDelegate {
public:
    explicit Wheel(int component) : component_(component) {
        setBackgroundColor(Color::clear());
        setShowsHorizontalScrollIndicator(false);
        setShowsVerticalScrollIndicator(false);
        setScrollsToTop(false);
        // A wheel coasts briefly: its row counts only once it stands still.
        setDecelerationRate(kDecelerationFast);
    }
    std::string className() const override { return "PickerWheel"; }

    // The insets centre the end rows. Example: a height of 216 and rows of 32 give 92 above and 92
    // below, so row 0 sits in the band 92 ... 124 when the offset is -92.
    void setRows(int rows, double rowHeight) {
        rows_ = rows;
        rowHeight_ = rowHeight;
        const double h = bounds().height();
        const double above = (h - rowHeight) / 2;
        setContentInset(EdgeInsets{above, 0, h - above - rowHeight, 0});
        setContentSize(Size{bounds().width(), rows * rowHeight});
    }
    double offsetOfRow(int row) const { return row * rowHeight_ - contentInset().top; }
    // The row nearest the middle when the content stands at `offset`.
    int rowAt(double offset) const {
        if (rows_ <= 0) return -1;
        // Offsets past either end clamp to the first or last row. Example: an offset of -52 with
        // an inset of 92 gives 40 / 32 = 1.25, which rounds to row 1. With no rows it returns -1,
        // which wheelCameToRest checks.
        return std::clamp(static_cast<int>(std::lround((offset + contentInset().top) / rowHeight_)), 0, rows_ - 1);
    }
    bool isMoving() const { return isDragging() || isDecelerating(); }

    // ---- its own delegate ----
    void scrollViewDidScroll(ScrollView&) override {
        // Every scroll step realises rows again, so rows coming into view get views and rows
        // leaving are pooled.
        if (auto p = picker()) p->realiseRows(component_);
    }
    void scrollViewWillEndDragging_withVelocity_targetContentOffset(ScrollView&, Point, Point& target) override {
        // Momentum is aimed at the nearest row's offset, so the wheel always stops exactly on a
        // row.
        if (rows_ > 0) target = Point{target.x, offsetOfRow(rowAt(target.y))};
    }
    void scrollViewDidEndDragging_willDecelerate(ScrollView&, bool decelerate) override {
        // Without momentum the wheel is already still, so the row is picked now; otherwise
        // scrollViewDidEndDecelerating picks it.
        if (!decelerate)
            if (auto p = picker()) p->wheelCameToRest(component_);
    }
    void scrollViewDidEndDecelerating(ScrollView&) override {
        if (auto p = picker()) p->wheelCameToRest(component_);
    }

    // ---- a tap turns the wheel to the row under it ----
    // The touches stay here: the wheel is what the finger is on, not the views behind the picker.
    void touchesBegan(const std::vector<Touch>&) override {}
    void touchesMoved(const std::vector<Touch>&) override {}
    void touchesCancelled(const std::vector<Touch>&) override {}
    void touchesEnded(const std::vector<Touch>& touches) override {
        if (touches.empty() || rows_ <= 0) return;
        // The touch may come from a row view: its window location is what counts.
        const Point p = convertPointFrom(touches.front().windowLocation, nullptr);
        if (!pointInside(p)) return;
        // The point is in the wheel's own coordinates, where realiseRows places row r at r *
        // rowHeight. Taps in the empty inset above or below the rows fall outside 0 ... rows - 1
        // and are ignored.
        const int row = static_cast<int>(std::floor(p.y / rowHeight_));
        if (row < 0 || row >= rows_) return;
        if (auto picker = this->picker()) picker->pickRow(row, component_);
    }

private:
    // Null once the wheel is no longer a subview of a picker, for instance after its component was
    // dropped. The callbacks then do nothing.
    std::shared_ptr<PickerView> picker() const { return std::dynamic_pointer_cast<PickerView>(superview()); }

    int component_;
    int rows_ = 0;
    double rowHeight_ = kDefaultRowHeight;
};

// A zero or negative width becomes 320, and a zero or negative height becomes kDefaultHeight.
PickerView::PickerView(Rect frame)
    : View(Rect{frame.origin, Size{frame.width() > 0 ? frame.width() : 320,
                                   frame.height() > 0 ? frame.height() : kDefaultHeight}}) {
    setBackgroundColor(Color::whiteColor());
}

void PickerView::describeState(std::map<std::string, std::string>& out) const {
    View::describeState(out);
    std::string s;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (i) s += ",";
        // Components without rows show -1, as selectedRowInComponent returns, so two components
        // might read "3,-1".
        s += std::to_string(components_[i].rows > 0 ? components_[i].selected : -1);
    }
    if (!components_.empty()) out["selectedRows"] = s;
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> ds) {
    dataSource_ = std::move(ds);
    // The next query or layout reloads everything from the new source.
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> d) {
    delegate_ = std::move(d);
    // Titles, widths and row heights come from the delegate, so the rows are built again.
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::ensureLoaded() {
    if (!loaded_) reloadAllComponents();
}

void PickerView::loadComponent(int component) {
    auto ds = dataSource();
    Component& c = components_[static_cast<std::size_t>(component)];
    // A negative count, or a data source that has gone away, gives 0 rows.
    c.rows = ds ? std::max(0, ds->pickerView_numberOfRowsInComponent(*this, component)) : 0;
    // The selection survives a reload, clamped. Example: row 8 selected, then 10 rows shrink to 5,
    // leaves row 4 selected.
    c.selected = c.rows > 0 ? std::clamp(c.selected, 0, c.rows - 1) : 0;
    // every realised row is asked again
    for (auto& [row, view] : c.shown) view->removeFromSuperview();
    c.shown.clear();
}

void PickerView::reloadAllComponents() {
    // Set first, so a delegate that calls numberOfComponents during the layout below does not
    // start a second reload.
    loaded_ = true;
    auto ds = dataSource();
    int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    // The wheels of dropped components are taken off screen before resize destroys their entries;
    // their row views go with them.
    for (std::size_t i = static_cast<std::size_t>(n); i < components_.size(); ++i)
        if (components_[i].wheel) components_[i].wheel->removeFromSuperview();
    // New entries start with 0 rows and no wheel; layoutComponent creates the wheel.
    components_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) loadComponent(i);
    layoutComponents();
}

void PickerView::reloadComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(components_.size())) return;
    loadComponent(component);
    layoutComponents();
}

int PickerView::numberOfComponents() {
    ensureLoaded();
    return static_cast<int>(components_.size());
}

int PickerView::numberOfRowsInComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(components_.size())) return 0;
    return components_[static_cast<std::size_t>(component)].rows;
}

int PickerView::selectedRowInComponent(int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(components_.size())) return -1;
    const Component& c = components_[static_cast<std::size_t>(component)];
    return c.rows > 0 ? c.selected : -1;
}

void PickerView::selectRow(int row, int component, bool animated) {
    (void)animated;
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(components_.size())) return;
    Component& c = components_[static_cast<std::size_t>(component)];
    // A component without rows keeps its selection, because clamping into 0 ... -1 would be
    // invalid.
    if (c.rows == 0) return;
    // Unlike pickRow this clamps: row 12 of 10 rows selects row 9.
    c.selected = std::clamp(row, 0, c.rows - 1);
    layoutComponents();
}

bool PickerView::pickRow(int row, int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(components_.size())) return false;
    Component& c = components_[static_cast<std::size_t>(component)];
    // No clamping here; an out-of-range row is refused.
    if (row < 0 || row >= c.rows) return false;
    c.selected = row;
    // A pick ends any turn still under way: the wheel stands on the row picked.
    if (c.wheel && !c.wheel->isDragging()) c.wheel->stopScrolling();
    // Layout turns the wheel to the picked row through showSelection, unless a finger still holds
    // it. The delegate is told only after that.
    layoutComponents();
    if (auto d = delegate()) d->pickerView_didSelectRow_inComponent(*this, row, component);
    return true;
}

void PickerView::wheelCameToRest(int component) {
    if (component < 0 || component >= static_cast<int>(components_.size())) return;
    const Component& c = components_[static_cast<std::size_t>(component)];
    if (!c.wheel) return;
    // An empty wheel yields -1, so nothing is picked.
    const int row = c.wheel->rowAt(c.wheel->contentOffset().y);
    if (row >= 0) pickRow(row, component);
}

double PickerView::widthForComponent(int component) {
    if (auto d = delegate())
        if (auto w = d->pickerView_widthForComponent(*this, component)) return std::max(0.0, *w);
    // The max avoids dividing by zero when there are no components. Example: 320 wide with 3
    // components gives about 106.7 each.
    int n = std::max(1, static_cast<int>(components_.size()));
    return bounds().width() / n;
}

double PickerView::rowHeightForComponent(int component) {
    if (auto d = delegate())
        if (auto h = d->pickerView_rowHeightForComponent(*this, component); h && *h > 0) return *h;
    return kDefaultRowHeight;
}

std::string PickerView::titleForRow(int row, int component) {
    auto d = delegate();
    auto t = d ? d->pickerView_titleForRow_forComponent(*this, row, component) : std::nullopt;
    return t.value_or("");
}

std::shared_ptr<View> PickerView::viewForRow(int row, int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(components_.size())) return nullptr;
    // Only realised rows are found; a row scrolled out of sight gives null.
    for (auto& [r, v] : components_[static_cast<std::size_t>(component)].shown)
        if (r == row) return v;
    return nullptr;
}

void PickerView::layoutSubviews() {
    ensureLoaded();
    layoutComponents();
}

void PickerView::layoutComponents() {
    // The wheels are centred as a group, as they are on the device.
    std::vector<double> widths;
    double total = 0;
    for (int i = 0; i < static_cast<int>(components_.size()); ++i) {
        widths.push_back(widthForComponent(i));
        total += widths.back();
    }
    // Example: widths summing to 200 in 320 start at 60. Wider than the bounds, the wheels start
    // at 0 and run off to the right.
    double x = std::max(0.0, (bounds().width() - total) / 2);
    for (int i = 0; i < static_cast<int>(components_.size()); ++i) {
        layoutComponent(i, x, widths[static_cast<std::size_t>(i)]);
        x += widths[static_cast<std::size_t>(i)];
    }
    const double rh = components_.empty() ? kDefaultRowHeight : components_.front().rowHeight;
    // Only the first component's row height sets the band. Example: 216 high with rows of 32 puts
    // it at y = 92.
    band_ = Rect{0, (bounds().height() - rh) / 2, bounds().width(), rh};
}

void PickerView::layoutComponent(int component, double x, double width) {
    Component& c = components_[static_cast<std::size_t>(component)];
    if (!c.wheel) {
        c.wheel = std::make_shared<Wheel>(component);
        c.wheel->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(c.wheel));
    }
    c.wheel->setFrame(Rect{x, 0, width, bounds().height()});
    // Repeated layouts do not add the wheel again.
    if (c.wheel->superview().get() != this) addSubview(c.wheel);
    // Fetched before setRows, whose insets depend on it, and before showSelection and realiseRows
    // use it.
    c.rowHeight = rowHeightForComponent(component);
    c.wheel->setRows(c.rows, c.rowHeight);
    showSelection(component);
    realiseRows(component);
}

void PickerView::showSelection(int component) {
    const Component& c = components_[static_cast<std::size_t>(component)];
    // A wheel being dragged or coasting is left alone, so a layout during a turn does not snap it
    // back.
    if (!c.wheel || c.wheel->isMoving()) return;
    c.wheel->setContentOffset(Point{0, c.wheel->offsetOfRow(c.rows > 0 ? c.selected : 0)});
}

// Realises the rows that show in the wheel; views of rows that no longer show are handed back
// to the delegate as reusable views.
void PickerView::realiseRows(int component) {
    if (component < 0 || component >= static_cast<int>(components_.size())) return;
    Component& c = components_[static_cast<std::size_t>(component)];
    if (!c.wheel) return;
    const double rh = c.rowHeight;
    const double width = c.wheel->bounds().width();
    const double top = c.wheel->contentOffset().y, bottom = top + c.wheel->bounds().height();
    // Example: an offset of -92, a height of 216 and rows of 32 give floor(-2.875), raised to row
    // 0, and ceil(124 / 32) - 1 = 3, so rows 0 ... 3 are realised.
    const int first = c.rows > 0 ? std::max(0, static_cast<int>(std::floor(top / rh))) : 0;
    // With no rows the last row is -1, so the loop below makes nothing and every shown view is
    // pooled.
    const int last = c.rows > 0 ? std::min(c.rows - 1, static_cast<int>(std::ceil(bottom / rh)) - 1) : -1;

    std::vector<std::shared_ptr<View>> reusable;
    std::vector<std::pair<int, std::shared_ptr<View>>> keep;
    for (auto& entry : c.shown) {
        if (entry.first >= first && entry.first <= last) keep.push_back(entry);
        else {
            entry.second->removeFromSuperview();
            reusable.push_back(entry.second);
        }
    }
    c.shown = std::move(keep);

    auto d = delegate();
    for (int row = first; row <= last; ++row) {
        std::shared_ptr<View> view;
        for (auto& [r, v] : c.shown)
            if (r == row) view = v;
        if (!view) {
            std::shared_ptr<View> reuse;
            // Each new row takes at most one pooled view; views left over at the end are dropped.
            if (!reusable.empty()) {
                reuse = reusable.back();
                reusable.pop_back();
            }
            if (d) view = d->pickerView_viewForRow_forComponent_reusingView(*this, row, component, reuse);
            if (!view) {
                auto label = std::dynamic_pointer_cast<Label>(reuse);
                // A pooled view is restyled only when its className is exactly "Label". Any other
                // view, including a subclass that reports its own class name, is replaced by a new
                // Label.
                if (!label || label->className() != "Label") label = Label::create();
                label->setText(titleForRow(row, component));
                label->setFont(Font::system(21));
                label->setTextAlignment(TextAlignment::Center);
                label->setBackgroundColor(Color::clear());
                label->setFrame(Rect{0, 0, width, rh});
                view = label;
            }
            c.shown.emplace_back(row, view);
            c.wheel->addSubview(view);
        }
        Rect f = view->frame();
        // Only y changes: each view is centred vertically in its row. Example: a view 24 high in
        // row 5 with rows of 32 lands at 160 + 4 = 164.
        view->setFrame(Rect{f.x(), row * rh + (rh - f.height()) / 2, f.width(), f.height()});
    }
}

}  // namespace ui
