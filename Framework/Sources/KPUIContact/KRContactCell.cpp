/*
 * Gives card rows their shared layout: a hairline placed by hand at the bottom, and a text label
 * fitted between the content margins. layoutSubviews works both out from the margins, the editing
 * state and the layout direction. The row item arrives through configureForCard and is released
 * when the cell returns to its pool.
 */
#include "KPUIContact/KRContactCell.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRCardGroupItem.h"
#include "KRPixelAlignment.h"

#include "Toolkit/Color.h"

namespace {
// Constructing this static object registers the class under its name, so no other code here has to
// do it.
const KRCachingTableView::RegisterViewClass<KRContactCell> registration("KRContactCell");

// The content inset of a cell in editing.
constexpr float kEditingContentMargin = 8;
// Room the text label leaves at its trailing edge in display.
constexpr float kTextLabelTrailingRoom = 15;
}  // namespace

KRContactCell::KRContactCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : tk::TableViewCell(style, std::move(reuseIdentifier)), m_separatorView(tk::View::initWithFrame(tk::Rect{})) {
    m_separatorView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    m_separatorView->setBackgroundColor(KRUIDefaultColors::cardCellSeparatorColor());
    contentView()->addSubview(m_separatorView.ptr());
}

KRContactCell::~KRContactCell() = default;

base::Ref<tk::LayoutConstraint> KRContactCell::constraint(tk::View* first, tk::LayoutAttribute attribute,
                                                          tk::LayoutRelation relation, tk::View* second,
                                                          tk::LayoutAttribute secondAttribute, float constant) {
    return tk::LayoutConstraint::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
        first, attribute, relation, second, secondAttribute, 1, constant);
}

void KRContactCell::replaceContentViewConstraints(const std::vector<base::Ref<tk::LayoutConstraint>>& constraints) {
    tk::View* content = contentView();
    // Passes a copy, so the list being worked through cannot change while its constraints are
    // removed.
    content->removeConstraints(std::vector<base::Ref<tk::LayoutConstraint>>(content->constraints()));
    content->addConstraints(constraints);
}

void KRContactCell::setCardGroupItem(base::RefPtr<KRCardGroupItem> item) { m_cardGroupItem = std::move(item); }

void KRContactCell::configureForCard(const KRCardCellConfiguration& configuration) {
    setCardGroupItem(configuration.item);
}

void KRContactCell::setShowSeparator(bool show) {
    m_showSeparator = show;
    m_separatorView->setHidden(!show);
}

void KRContactCell::setContactSeparatorColor(KRColorRef color) {
    m_contactSeparatorColor = std::move(color);
    m_separatorView->setBackgroundColor(m_contactSeparatorColor);
}

void KRContactCell::setLeftContentMargin(float margin) {
    // An unchanged margin asks for no new constraint pass.
    if (margin == m_leftContentMargin) return;
    m_leftContentMargin = margin;
    setNeedsUpdateConstraints();
}

// Only the row item is dropped here; margins, separator settings and the displayed flag stay with
// the cell.
void KRContactCell::prepareForPool() { m_cardGroupItem = nullptr; }

void KRContactCell::setEditing_animated(bool editing, bool animated) {
    // Compared before the base call, which changes the state. The margin is also set first, so
    // that any layout the base call starts already uses 8.
    if (editing == isEditing()) return;
    if (editing) setLeftContentMargin(kEditingContentMargin);
    tk::TableViewCell::setEditing_animated(editing, animated);
}

void KRContactCell::setNeedsLayout() {
    if (m_hasBeenDisplayed) return;
    tk::TableViewCell::setNeedsLayout();
}

void KRContactCell::layoutSubviews() {
    tk::TableViewCell::layoutSubviews();
    const float hairline = KRUIRoundToViewScale(0.5f, this);
    const bool rightToLeft = effectiveUserInterfaceLayoutDirection() == tk::UserInterfaceLayoutDirectionRightToLeft;
    // The margins trade places in a right-to-left layout. With the defaults of 35 and 0 and a
    // width of 320, the separator is 285 wide and starts at 35, or at 0 when right to left.
    const float leading = rightToLeft ? m_rightContentMargin : m_leftContentMargin;
    const float trailing = rightToLeft ? m_leftContentMargin : m_rightContentMargin;
    const tk::Rect content = contentView()->bounds();
    const float width = content.size.width, height = content.size.height;

    if (isEditing()) m_separatorView->setFrame(tk::makeRect(kEditingContentMargin, height - hairline, width, hairline));
    else m_separatorView->setFrame(tk::makeRect(leading, height - hairline, width - leading - trailing, hairline));

    tk::Label* label = textLabel();
    tk::Rect frame = label->frame();
    // Stops the label short of the hairline so the text does not cover it.
    frame.size.height = height - hairline;
    if (isEditing()) {
        // In editing only the origin moves; the width stays as the base layout left it.
        frame.origin.x = kEditingContentMargin;
    } else {
        frame.origin.x = m_leftContentMargin;
        // With the default margins, a width of 320 gives a label 270 wide: 320 - 35 - 0 - 15.
        frame.size.width = width - m_leftContentMargin - m_rightContentMargin - kTextLabelTrailingRoom;
    }
    label->setFrame(KRUIPixelAlignedRect(frame, this));

    // Repeated on each layout, since subviews added to the content view later would otherwise
    // cover the line.
    contentView()->bringSubviewToFront(m_separatorView.ptr());
}
