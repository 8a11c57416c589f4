#pragma once
// A table row's view. The cell holds a content view (where subclasses add their own subviews),
// optional background views, an accessory, and up to three standard parts made on first use: a
// text label, a detail label (not in the default style) and an image view, laid out by the
// cell's style. The table sets its selected and highlighted state, its separator and, in the
// grouped style, its place in the group.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Geometry/Color.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace ui {

enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellAccessoryType { None = 0, DisclosureIndicator = 1, DetailDisclosureButton = 2, Checkmark = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellEditingStyle { None = 0, Delete = 1, Insert = 2 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };
// Where a cell sits in its group (grouped tables round the first and last cell).
enum class TableViewCellGroupPosition { None, Single, Top, Middle, Bottom };

class TableViewCell : public View {
public:
    static constexpr double kDefaultHeight = 44;
    static constexpr double kMargin = 15;  // left margin of the labels and the image

    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});
    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style = TableViewCellStyle::Default,
                                                 std::string reuseIdentifier = {}) {
        return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
    }

    std::string className() const override { return "TableViewCell"; }
    void describeState(std::map<std::string, std::string>& out) const override;

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // ---- parts ----
    std::shared_ptr<View> contentView();
    std::shared_ptr<Label> textLabel();
    // Null in the default style, which has no detail label.
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();
    // The parts without creating them.
    bool hasTextLabel() const { return textLabel_ != nullptr; }
    bool hasDetailTextLabel() const { return detailTextLabel_ != nullptr; }
    bool hasImageView() const { return imageView_ != nullptr; }

    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    // ---- accessory ----
    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A view of the client's own in place of the standard accessory.
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    // The part of the cell the accessory takes (cell coordinates); empty without one.
    Rect accessoryRect() const;

    // ---- state ----
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    void setEditingStyle(TableViewCellEditingStyle s);
    int indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(int level);
    double indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(double width);

    // ---- set by the table ----
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    const std::optional<Color>& separatorColor() const { return separatorColor_; }
    void setSeparator(TableViewCellSeparatorStyle style, std::optional<Color> color);
    TableViewCellGroupPosition groupPosition() const { return groupPosition_; }
    void setGroupPosition(TableViewCellGroupPosition position);
    // Room at the right edge that the table's section index covers: the content view and the
    // accessory end before it (0 without an index).
    double sectionIndexInset() const { return sectionIndexInset_; }
    void setSectionIndexInset(double inset);

    // Called when the table hands the cell out again from its reuse pool: clears selection,
    // highlight and editing. Subclasses reset their own state and call this.
    virtual void prepareForReuse();
    // Lays out the content view (the width left by the accessory, the editing control and the
    // section index) and
    // the standard parts by style. Subclasses call this first, then place their own views.
    void layoutSubviews() override;

    void didMoveToSuperview() override;

private:
    // Puts the parts made before the cell had an owner (inside its constructor) into the tree.
    void attachParts();
    void placeBackgrounds();
    double accessoryWidth() const;
    double editingInset() const;

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    std::shared_ptr<View> accessoryView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::None;
    int indentationLevel_ = 0;
    double indentationWidth_ = 10;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::optional<Color> separatorColor_;
    TableViewCellGroupPosition groupPosition_ = TableViewCellGroupPosition::None;
    double sectionIndexInset_ = 0;
};

}  // namespace ui
