#pragma once
// Spinning wheels side by side, one per component. The data source gives the counts; the
// delegate gives each row's title or view, the widths and heights, and hears about rows the user
// picks. A program's selectRow does not tell the delegate; the user's pickRow does.
//
// Each component is a wheel: a scroll view whose rows lie one under another, the selected one in
// the middle. A finger turns it with the scroll view's drag and momentum, and it comes to rest on
// a row; a tap on a row turns the wheel to it. Either way the delegate hears of the row once the
// wheel is still. Only the rows that show are realised as views.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView& picker) = 0;
    virtual int pickerView_numberOfRowsInComponent(PickerView& picker, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> pickerView_titleForRow_forComponent(PickerView& picker, int row, int component) {
        (void)picker;
        (void)row;
        (void)component;
        return std::nullopt;
    }
    // A view for the row, or null to use the title. `reusing` is a view this component showed
    // before and no longer shows (may be null).
    virtual std::shared_ptr<View> pickerView_viewForRow_forComponent_reusingView(PickerView& picker, int row,
                                                                               int component,
                                                                               std::shared_ptr<View> reusing) {
        (void)picker;
        (void)row;
        (void)component;
        (void)reusing;
        return nullptr;
    }
    virtual std::optional<double> pickerView_widthForComponent(PickerView& picker, int component) {
        (void)picker;
        (void)component;
        return std::nullopt;
    }
    virtual std::optional<double> pickerView_rowHeightForComponent(PickerView& picker, int component) {
        (void)picker;
        (void)component;
        return std::nullopt;
    }
    virtual void pickerView_didSelectRow_inComponent(PickerView& picker, int row, int component) {
        (void)picker;
        (void)row;
        (void)component;
    }
};

class PickerView : public View {
public:
    static constexpr double kDefaultHeight = 216;
    static constexpr double kDefaultRowHeight = 32;

    explicit PickerView(Rect frame = {});
    static std::shared_ptr<PickerView> create(Rect frame = {}) { return std::make_shared<PickerView>(frame); }
    std::string className() const override { return "PickerView"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PickerViewDataSource> ds);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> d);

    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool on) { showsSelectionIndicator_ = on; touch(); }
    // The band the selected rows lie in (bounds coordinates), drawn when the indicator shows.
    Rect selectionIndicatorRect() const { return band_; }

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    // -1 when the component has no rows (or does not exist).
    int selectedRowInComponent(int component);
    // Program selection: clamped into the rows; the delegate is not told.
    void selectRow(int row, int component, bool animated);
    void reloadAllComponents();
    void reloadComponent(int component);

    // Width and row height of a component (the delegate's, else shared out evenly / default).
    double widthForComponent(int component);
    double rowHeightForComponent(int component);
    // The view realised for a row, when it is near enough to the selection to show.
    std::shared_ptr<View> viewForRow(int row, int component);
    // The title the delegate gives for a row (empty when it gives none).
    std::string titleForRow(int row, int component);

    // The user spins a wheel to `row` and lets go: selects it and tells the delegate. Returns
    // false (and does nothing) for a row or component that does not exist.
    bool pickRow(int row, int component);

    void layoutSubviews() override;

private:
    class Wheel;
    struct Component {
        int rows = 0;
        int selected = 0;
        double rowHeight = kDefaultRowHeight;
        std::shared_ptr<Wheel> wheel;
        std::vector<std::pair<int, std::shared_ptr<View>>> shown;  // row -> view
    };
    void ensureLoaded();
    void loadComponent(int component);
    void layoutComponents();
    void layoutComponent(int component, double x, double width);
    // Turns the wheel to its selected row, unless a finger holds it.
    void showSelection(int component);
    // Realises the rows that show in the wheel where it stands now.
    void realiseRows(int component);
    // The wheel stopped after the user turned it: the row in the middle is picked.
    void wheelCameToRest(int component);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool showsSelectionIndicator_ = false;
    bool loaded_ = false;
    std::vector<Component> components_;
    Rect band_;
};

}  // namespace ui
