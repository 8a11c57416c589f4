#pragma once
// A toolbar: a bar of items laid out left to right. Flexible spaces share the width the other
// items leave free; fixed spaces and items with a width take that width; other items are as wide
// as their title or image needs. Each item is realised as a subview (a button that presses the
// item, or the item's custom view as it is), vertically centred. Changing an item (its title,
// say) realises the bar again at once.
#include <memory>
#include <optional>
#include <vector>

#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/View.h"

namespace ui {

class Image;

class Toolbar : public View, public BarItemHost {
public:
    static constexpr double kHeight = 44;
    static constexpr double kEdgeMargin = 12;   // before the first and after the last item
    static constexpr double kItemSpacing = 8;   // between two neighbouring items that are not spaces

    explicit Toolbar(Rect frame = {});
    ~Toolbar() override;
    static std::shared_ptr<Toolbar> create(Rect frame = {}) { return std::make_shared<Toolbar>(frame); }
    std::string className() const override { return "Toolbar"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool on);
    const std::shared_ptr<Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<Image> image);

    const std::vector<BarButtonItemPtr>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    // The views the items are realised as, one per item (null for spaces).
    const std::vector<std::shared_ptr<View>>& itemViews() const { return itemViews_; }
    std::shared_ptr<View> viewForItem(const BarButtonItem* item) const;

    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

    void barItemDidChange(const BarButtonItem& item) override;

private:
    void realise();
    void layoutItems();

    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> tintColor_;
    bool translucent_ = true;
    std::shared_ptr<Image> backgroundImage_;
    std::vector<BarButtonItemPtr> items_;
    std::vector<std::shared_ptr<View>> itemViews_;
};

}  // namespace ui
