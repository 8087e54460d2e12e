#pragma once
// Table cells.

#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"
#include "Toolkit/TableViewCellLayoutManager.h"

namespace tk {

// Raw cell styles: 0 default, 1 value 1, 2 value 2, 3 subtitle, 1000 editable text.
using TableViewCellStyle = int;
enum : int {
    TableViewCellStyleDefault = 0,
    TableViewCellStyleValue1 = 1,
    TableViewCellStyleValue2 = 2,
    TableViewCellStyleSubtitle = 3,
    TableViewCellStyleEditableText = 1000
};
enum TableViewCellAccessoryType : int {
    TableViewCellAccessoryNone = 0,
    TableViewCellAccessoryDisclosureIndicator = 1,
    TableViewCellAccessoryDetailDisclosureButton = 2,
    TableViewCellAccessoryCheckmark = 3,
};
enum TableViewCellSelectionStyle : int {
    TableViewCellSelectionStyleNone = 0,
    TableViewCellSelectionStyleBlue = 1,
    TableViewCellSelectionStyleGray = 2
};
enum TableViewCellEditingStyle : int {
    TableViewCellEditingStyleNone = 0,
    TableViewCellEditingStyleDelete = 1,
    TableViewCellEditingStyleInsert = 2
};
// State mask bits.
enum : unsigned { TableViewCellStateShowingEditControl = 1, TableViewCellStateShowingDeleteConfirmation = 2 };
// Section location grouped tables set on their cells: 2 top, 3 bottom, 4 single, 1 middle.
enum : int {
    TableViewCellSectionLocationMiddle = 1,
    TableViewCellSectionLocationTop = 2,
    TableViewCellSectionLocationBottom = 3,
    TableViewCellSectionLocationSingle = 4
};

class TableViewCell : public View {
public:
    static base::Ref<TableViewCell> initWithStyle_reuseIdentifier(TableViewCellStyle style, std::string reuseIdentifier);
    ~TableViewCell() override;

    // The image, the text and the detail labels placed by the cell's style, and the accessory at the end.
    void layoutSubviews() override;
    // The selection, the accessory's glyph and the separator along the bottom.
    void drawRect(const Rect& rect) override;

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string id) { m_reuseIdentifier = std::move(id); }
    // Called when the table hands the cell out again; subclasses reset their content.
    virtual void prepareForReuse() { ++m_reuseCount; }
    int reuseCount() const { return m_reuseCount; }

    View* contentView() const { return m_contentView.ptr(); }
    Label* textLabel();
    // Nothing for the default style.
    Label* detailTextLabel();
    // Made on first use, in the content view.
    ImageView* imageView();
    // The image view when it was made, else nothing.
    ImageView* existingImageView() const { return m_imageView.get(); }
    TableViewCellAccessoryType accessoryType() const { return m_accessory; }
    void setAccessoryType(TableViewCellAccessoryType t) { m_accessory = t; }
    TableViewCellAccessoryType editingAccessoryType() const { return m_editingAccessory; }
    void setEditingAccessoryType(TableViewCellAccessoryType t) { m_editingAccessory = t; }
    View* accessoryView() const { return m_accessoryView.get(); }
    void setAccessoryView(base::RefPtr<View> v);
    View* editingAccessoryView() const { return m_editingAccessoryView.get(); }
    void setEditingAccessoryView(base::RefPtr<View> v) { m_editingAccessoryView = std::move(v); }
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { m_selectionStyle = s; }
    View* backgroundView() const { return m_backgroundView.get(); }
    virtual void setBackgroundView(base::RefPtr<View> v);
    View* selectedBackgroundView() const { return m_selectedBackgroundView.get(); }
    void setSelectedBackgroundView(base::RefPtr<View> v) { m_selectedBackgroundView = std::move(v); }
    float indentationWidth() const { return m_indentationWidth; }
    void setIndentationWidth(float w) { m_indentationWidth = w; }
    int indentationLevel() const { return m_indentationLevel; }
    void setIndentationLevel(int l) { m_indentationLevel = l; }

    bool isSelected() const { return m_selected; }
    virtual void setSelected_animated(bool selected, bool animated);
    void setSelected(bool s) { setSelected_animated(s, false); }
    bool isHighlighted() const { return m_highlighted; }
    // A highlighted cell clears its subviews' background colours and puts them back afterwards.
    virtual void setHighlighted_animated(bool highlighted, bool animated);
    void setHighlighted(bool h) { setHighlighted_animated(h, false); }
    bool isEditing() const { return m_editing; }
    virtual void setEditing_animated(bool editing, bool animated);
    TableViewCellEditingStyle editingStyle() const { return m_editingStyle; }
    void setEditingStyle(TableViewCellEditingStyle s) { m_editingStyle = s; }
    bool showsReorderControl() const { return m_showsReorder; }
    void setShowsReorderControl(bool v) { m_showsReorder = v; }
    unsigned stateMask() const { return m_stateMask; }
    virtual void willTransitionToState(unsigned state) { (void)state; }
    virtual void didTransitionToState(unsigned state) { (void)state; }
    // Moves to a new state mask with the will/did calls (through the layout manager when there is one).
    void transitionToState(unsigned state);
    // Places the background and content views and answers the delete button's
    // place; none gives the standard layout. Kept.
    TableViewCellLayoutManager* layoutManager() const { return m_layoutManager.get(); }
    void setLayoutManager(base::RefPtr<TableViewCellLayoutManager> manager);
    // Where the delete button sits while the delete confirmation shows.
    Rect deleteConfirmationRect();
    int sectionLocation() const { return m_sectionLocation; }
    virtual void setSectionLocation(int location) { m_sectionLocation = location; }

    std::vector<std::string> displayedTexts() const override;
    std::string debugState() const override;

protected:
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);

private:
    TableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    int m_reuseCount = 0;
    base::Ref<View> m_contentView;
    base::RefPtr<Label> m_textLabel, m_detailLabel;
    base::RefPtr<ImageView> m_imageView;
    TableViewCellAccessoryType m_accessory = TableViewCellAccessoryNone, m_editingAccessory = TableViewCellAccessoryNone;
    base::RefPtr<View> m_accessoryView, m_editingAccessoryView, m_backgroundView, m_selectedBackgroundView;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyleBlue;
    float m_indentationWidth = 10;
    int m_indentationLevel = 0;
    bool m_selected = false, m_highlighted = false, m_editing = false, m_showsReorder = false;
    TableViewCellEditingStyle m_editingStyle = TableViewCellEditingStyleNone;
    unsigned m_stateMask = 0;
    int m_sectionLocation = 0;
    base::RefPtr<TableViewCellLayoutManager> m_layoutManager;
    std::vector<std::pair<base::WeakPtr<View>, base::RefPtr<Color>>> m_savedBackgrounds;
};

}  // namespace tk
