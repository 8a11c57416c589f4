#include "Platform/UI/PickerView.h"

#include <algorithm>
#include <cmath>

#include "Platform/UI/Label.h"

namespace ui {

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
        s += std::to_string(components_[i].rows > 0 ? components_[i].selected : -1);
    }
    if (!components_.empty()) out["selectedRows"] = s;
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> ds) {
    dataSource_ = std::move(ds);
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> d) {
    delegate_ = std::move(d);
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::ensureLoaded() {
    if (!loaded_) reloadAllComponents();
}

void PickerView::loadComponent(int component) {
    auto ds = dataSource();
    Component& c = components_[static_cast<std::size_t>(component)];
    c.rows = ds ? std::max(0, ds->pickerView_numberOfRowsInComponent(*this, component)) : 0;
    c.selected = c.rows > 0 ? std::clamp(c.selected, 0, c.rows - 1) : 0;
    // every realised row is asked again
    for (auto& [row, view] : c.shown) view->removeFromSuperview();
    c.shown.clear();
}

void PickerView::reloadAllComponents() {
    loaded_ = true;
    auto ds = dataSource();
    int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    for (std::size_t i = static_cast<std::size_t>(n); i < components_.size(); ++i)
        if (components_[i].column) components_[i].column->removeFromSuperview();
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
    if (c.rows == 0) return;
    c.selected = std::clamp(row, 0, c.rows - 1);
    layoutComponents();
}

bool PickerView::pickRow(int row, int component) {
    ensureLoaded();
    if (component < 0 || component >= static_cast<int>(components_.size())) return false;
    Component& c = components_[static_cast<std::size_t>(component)];
    if (row < 0 || row >= c.rows) return false;
    c.selected = row;
    layoutComponents();
    if (auto d = delegate()) d->pickerView_didSelectRow_inComponent(*this, row, component);
    return true;
}

double PickerView::widthForComponent(int component) {
    if (auto d = delegate())
        if (auto w = d->pickerView_widthForComponent(*this, component)) return std::max(0.0, *w);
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
    for (auto& [r, v] : components_[static_cast<std::size_t>(component)].shown)
        if (r == row) return v;
    return nullptr;
}

void PickerView::layoutSubviews() {
    ensureLoaded();
    layoutComponents();
}

void PickerView::layoutComponents() {
    // The columns are centred as a group, as the wheels are.
    std::vector<double> widths;
    double total = 0;
    for (int i = 0; i < static_cast<int>(components_.size()); ++i) {
        widths.push_back(widthForComponent(i));
        total += widths.back();
    }
    double x = std::max(0.0, (bounds().width() - total) / 2);
    for (int i = 0; i < static_cast<int>(components_.size()); ++i) {
        layoutComponent(i, x, widths[static_cast<std::size_t>(i)]);
        x += widths[static_cast<std::size_t>(i)];
    }
}

// Realises the rows of one wheel that show around its selected row; views of rows that no
// longer show are handed back to the delegate as reusable views.
void PickerView::layoutComponent(int component, double x, double width) {
    Component& c = components_[static_cast<std::size_t>(component)];
    double H = bounds().height();
    if (!c.column) {
        c.column = View::create();
        c.column->setBackgroundColor(Color::clear());
        c.column->setClipsToBounds(true);
    }
    c.column->setFrame(Rect{x, 0, width, H});
    if (c.column->superview().get() != this) addSubview(c.column);

    double rh = rowHeightForComponent(component);
    double centre = (H - rh) / 2;
    int first = c.rows > 0 ? std::max(0, c.selected - static_cast<int>(std::ceil(centre / rh))) : 0;
    int last = c.rows > 0 ? std::min(c.rows - 1, c.selected + static_cast<int>(std::ceil((H - centre) / rh))) : -1;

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
        double y = centre + (row - c.selected) * rh;
        if (!view) {
            std::shared_ptr<View> reuse;
            if (!reusable.empty()) {
                reuse = reusable.back();
                reusable.pop_back();
            }
            if (d) view = d->pickerView_viewForRow_forComponent_reusingView(*this, row, component, reuse);
            if (!view) {
                auto label = std::dynamic_pointer_cast<Label>(reuse);
                if (!label || label->className() != "Label") label = Label::create();
                label->setText(titleForRow(row, component));
                label->setFont(Font::system(21));
                label->setTextAlignment(TextAlignment::Center);
                label->setBackgroundColor(Color::clear());
                label->setFrame(Rect{0, 0, width, rh});
                view = label;
            }
            c.shown.emplace_back(row, view);
            c.column->addSubview(view);
        }
        Rect f = view->frame();
        view->setFrame(Rect{f.x(), y + (rh - f.height()) / 2, f.width(), f.height()});
    }
}

}  // namespace ui
