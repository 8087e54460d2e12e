/*
 * Renders a row item as a label text and a value text, placed by one of two constraint sets. A new
 * item is stored first; its texts are then copied to the labels. A change of mode or fonts only
 * asks for a constraint pass, in which updateConstraints builds whatever is missing or stale and
 * installs it. Both sets go on the same inner view, so at most one of the two active flags may be
 * true.
 */
#include "KPUIContact/KRPropertyCell.h"

#include "Categories/Font+KRFonts.h"
#include "Categories/Label+TextAttributes.h"
#include "KRPixelAlignment.h"
#include "KPUIContact/KRPropertyAction.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Toolkit/Font.h"
#include "Toolkit/Pasteboard.h"

#include <algorithm>
#include <cmath>

namespace {
// The first frame of the inner view, before the cell is put into a table.
constexpr float kInitialInnerWidth = 320, kInitialInnerHeight = 44;
// A display row first or last in its group gives this much to the group's edge.
constexpr float kGroupEdgeInset = 3.5f;
constexpr float kDefaultLabelWidth = 80, kMinimumLabelWidth = 44;
constexpr float kEditingLabelLeading = 8, kEditingValueTrailing = 15;

float fontLeading(const tk::Label& label) { return label.font()->leading(); }
}  // namespace

// Half a body line, rounded to whole points: a line height of 20 and a leading of 1 give
// round(10.5) = 11.
float KRPropertyCell::labelsPadding() {
    KRFontRef body = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleBody);
    return std::round((body->lineHeight() + body->leading()) * 0.5f);
}

float KRPropertyCell::cellHeight() {
    KRFontRef body = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleBody);
    KRFontRef subheadline = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleSubheadline);
    // Cap heights, not line heights, are added to three paddings: caps of 12 and 10 with a padding
    // of 11 give 12 + 10 + 33 = 55.
    return body->capHeight() + subheadline->capHeight() + 3 * labelsPadding();
}

KRPropertyCell::KRPropertyCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRContactCell(style, std::move(reuseIdentifier)),
      m_innerContentView(tk::View::initWithFrame(tk::makeRect(0, 0, kInitialInnerWidth, kInitialInnerHeight))),
      m_labelLabel(tk::Label::create()), m_valueLabel(tk::Label::create()) {
    m_innerContentView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    contentView()->addSubview(m_innerContentView.ptr());

    for (tk::Label* label : {m_labelLabel.ptr(), m_valueLabel.ptr()}) {
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setTextAlignment(tk::TextAlignmentNatural);
        label->setContentCompressionResistancePriority_forAxis(tk::LayoutPriorityRequired,
                                                               tk::LayoutConstraintAxisVertical);
        m_innerContentView->addSubview(label);
    }
    m_labelLabel->setContentHuggingPriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisHorizontal);
    // The display set chains both texts from the inner view's top to its bottom, so the label's
    // firm height sends spare space to the value.
    m_labelLabel->setContentHuggingPriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisVertical);
    // Only a pass is requested: building a set in the constructor would call this class's make
    // functions, as a subclass's overrides are not yet in effect.
    setNeedsUpdateConstraints();
}

KRPropertyCell::~KRPropertyCell() = default;

// ---- The row item

KRPropertyGroupItem* KRPropertyCell::propertyItem() const { return dynamic_cast<KRPropertyGroupItem*>(cardGroupItem()); }

void KRPropertyCell::setPropertyItem(base::RefPtr<KRPropertyGroupItem> item) { setCardGroupItem(std::move(item)); }

void KRPropertyCell::setCardGroupItem(base::RefPtr<KRCardGroupItem> item) {
    if (item.get() == cardGroupItem()) return;
    // An equal item in another object is dropped too: the cell keeps the object it has, and
    // propertyItem() goes on returning that one.
    if (item && cardGroupItem() && item->isEqual(cardGroupItem())) return;
    KRContactCell::setCardGroupItem(item);
    // The item is read back after the store, so null or an item of another type arrives as null
    // and empties both texts.
    updateWithPropertyItem(propertyItem());
}

void KRPropertyCell::updateWithPropertyItem(KRPropertyGroupItem* item) {
    std::string label = item ? item->displayLabel().value_or("") : "";
    std::string value = item ? item->displayValue().value_or("") : "";
    if (m_labelLabel->text() != label) m_labelLabel->setText(label);
    if (m_valueLabel->text() != value) m_valueLabel->setText(value);
}

// ---- Label column

float KRPropertyCell::labelWidth() const { return m_labelWidth > 0 ? m_labelWidth : kDefaultLabelWidth; }

void KRPropertyCell::setLabelWidth(float width) {
    // Written as a negation so that NaN is turned away too; std::clamp would not catch it.
    if (!(width > 0)) return;
    m_labelWidth = std::clamp(width, kMinimumLabelWidth, kDefaultLabelWidth);
    // The constraint exists only once the editing set has been built; until then the stored width
    // is enough, since makeEditingConstraints reads it through labelWidth().
    if (m_labelWidthConstraint) m_labelWidthConstraint->setConstant(m_labelWidth);
}

// ---- Text attributes

// The display set is built from the labels' font metrics: other fonts make it stale.
void KRPropertyCell::setLabelTextAttributes(const base::Dictionary& attributes) {
    // Compared before the store below; afterwards the two would be equal and the set would stay.
    if (attributes != m_labelTextAttributes) setNeedsUpdateDisplayConstraints();
    m_labelTextAttributes = attributes;
    TextAttributes::setTextAttributes(*m_labelLabel, m_labelTextAttributes);
}

void KRPropertyCell::setValueTextAttributes(const base::Dictionary& attributes) {
    if (attributes != m_valueTextAttributes) setNeedsUpdateDisplayConstraints();
    m_valueTextAttributes = attributes;
    TextAttributes::setTextAttributes(*m_valueLabel, m_valueTextAttributes);
}

void KRPropertyCell::setBackgroundColor(base::RefPtr<tk::Color> color) {
    KRContactCell::setBackgroundColor(color);
    m_labelLabel->setBackgroundColor(color);
    m_valueLabel->setBackgroundColor(color);
}

void KRPropertyCell::tintColorDidChange() {
    KRContactCell::tintColorDidChange();
    m_labelLabel->setTextColor(tintColor());
}

// ---- Constraints

KRLayoutConstraints KRPropertyCell::makeDisplayConstraints() {
    using namespace tk;
    View* inner = m_innerContentView.ptr();
    Label* label = m_labelLabel.ptr();
    Label* value = m_valueLabel.ptr();
    const float padding = labelsPadding();
    // A padding of 11 and a label leading of 0.6 put the label round(10.4) = 10 points down. The
    // value's last baseline, not its bottom edge, is held above the inner bottom, so descenders
    // reach into the padding. The trailing inequality only stops the label from running past the
    // value.
    return {
        equal(label, LayoutAttributeTop, inner, LayoutAttributeTop, std::round(padding - fontLeading(*label))),
        equal(value, LayoutAttributeTop, label, LayoutAttributeBottom, std::round(fontLeading(*value))),
        equal(value, LayoutAttributeLastBaseline, inner, LayoutAttributeBottom, -padding),
        equal(value, LayoutAttributeLeading, inner, LayoutAttributeLeading, leftContentMargin()),
        equal(label, LayoutAttributeLeading, value, LayoutAttributeLeading),
        constraint(label, LayoutAttributeTrailing, LayoutRelationLessThanOrEqual, value, LayoutAttributeTrailing, 0),
    };
}

KRLayoutConstraints KRPropertyCell::makeEditingConstraints() {
    using namespace tk;
    View* inner = m_innerContentView.ptr();
    Label* label = m_labelLabel.ptr();
    Label* value = m_valueLabel.ptr();
    // The distance from the label's leading to its trailing edge is its width, so setLabelWidth
    // can change the constant in place. labelWidth() is virtual: a subclass's own default and
    // range apply.
    m_labelWidthConstraint = equal(label, LayoutAttributeTrailing, label, LayoutAttributeLeading, labelWidth());
    return {
        equal(label, LayoutAttributeLeading, inner, LayoutAttributeLeading, kEditingLabelLeading),
        base::Ref<LayoutConstraint>(*m_labelWidthConstraint),
        equal(value, LayoutAttributeTrailing, inner, LayoutAttributeTrailing, -kEditingValueTrailing),
        equal(label, LayoutAttributeCenterY, inner, LayoutAttributeCenterY),
        equal(value, LayoutAttributeCenterY, inner, LayoutAttributeCenterY),
    };
}

// The reference points into the optional, so it is good only until the set is dropped. The
// measures are noted while building, for updateConstraints to compare later.
const KRLayoutConstraints& KRPropertyCell::contentViewConstraints() {
    if (!m_displayConstraints) {
        m_displayLeftMargin = leftContentMargin();
        m_displayRightMargin = rightContentMargin();
        m_displayPadding = labelsPadding();
        m_displayConstraints = makeDisplayConstraints();
    }
    return *m_displayConstraints;
}

const KRLayoutConstraints& KRPropertyCell::contentViewEditingConstraints() {
    if (!m_editingConstraints) m_editingConstraints = makeEditingConstraints();
    return *m_editingConstraints;
}

void KRPropertyCell::setNeedsUpdateDisplayConstraints() {
    m_displayConstraints.reset();
    // With the flag left true, updateConstraints would take the dropped set for installed and skip
    // the rebuild.
    m_displayConstraintsActive = false;
    setNeedsUpdateConstraints();
}

void KRPropertyCell::setNeedsUpdateEditingConstraints() {
    m_editingConstraints.reset();
    m_editingConstraintsActive = false;
    setNeedsUpdateConstraints();
}

void KRPropertyCell::installConstraints(const KRLayoutConstraints& constraints, bool editing) {
    // Clears every constraint the inner view holds, not only the other set, so one added outside
    // the make functions is lost at the next install.
    m_innerContentView->removeConstraints(KRLayoutConstraints(m_innerContentView->constraints()));
    m_innerContentView->addConstraints(constraints);
    m_editingConstraintsActive = editing;
    m_displayConstraintsActive = !editing;
}

void KRPropertyCell::updateConstraints() {
    KRContactCell::updateConstraints();
    if (isEditing()) {
        if (!m_editingConstraintsActive) installConstraints(contentViewEditingConstraints(), true);
        return;
    }
    // The display set holds the margins and the padding of the text size; new ones make it stale.
    if (m_displayConstraints && (m_displayLeftMargin != leftContentMargin() ||
                                 m_displayRightMargin != rightContentMargin() || m_displayPadding != labelsPadding())) {
        m_displayConstraints.reset();
        // Clearing the flag makes the line below reinstall in the same mode: a padding going from
        // 11 to 13 takes effect in this pass.
        m_displayConstraintsActive = false;
    }
    if (!m_displayConstraintsActive) installConstraints(contentViewConstraints(), false);
}

// ---- Mode and frame

void KRPropertyCell::updateInnerContentFrame() {
    tk::Rect frame = contentView()->bounds();
    if (!isEditing()) {
        const int location = sectionLocation();
        // A single row meets this test and the next: of 60 points a top row keeps 56.5 from y 3.5,
        // a bottom row 56.5 from y 0, a single row 53 from y 3.5.
        if (location == tk::TableViewCellSectionLocationTop || location == tk::TableViewCellSectionLocationSingle) {
            frame.origin.y += kGroupEdgeInset;
            frame.size.height -= kGroupEdgeInset;
        }
        if (location == tk::TableViewCellSectionLocationBottom || location == tk::TableViewCellSectionLocationSingle)
            frame.size.height -= kGroupEdgeInset;
        frame = KRUIPixelAlignedRect(frame, this);
    }
    m_innerContentView->setFrame(frame);
}

void KRPropertyCell::setEditing_animated(bool editing, bool animated) {
    if (editing == isEditing()) return;
    KRContactCell::setEditing_animated(editing, animated);
    updateInnerContentFrame();
    if (editing ? !m_editingConstraintsActive : !m_displayConstraintsActive) setNeedsUpdateConstraints();
}

void KRPropertyCell::didMoveToSuperview() {
    KRContactCell::didMoveToSuperview();
    if (superview()) updateInnerContentFrame();
}

// ---- Actions

void KRPropertyCell::prepareForPool() {
    KRContactCell::prepareForPool();
    // A pooled cell must not report to the card it came from; configureForCard sets both again.
    m_delegate = nullptr;
    m_presentingDelegate = nullptr;
}

void KRPropertyCell::copy(base::Object*) {
    KRPropertyGroupItem* item = propertyItem();
    if (!item) return;
    tk::Pasteboard::generalPasteboard().setString(item->displayValue().value_or(""));
}

void KRPropertyCell::performDefaultAction() {
    KRPropertyAction::performDefaultActionForItem_sender(propertyItem(), nullptr);
}

void KRPropertyCell::configureForCard(const KRCardCellConfiguration& configuration) {
    KRContactCell::configureForCard(configuration);
    setDelegate(configuration.delegate);
    setPresentingDelegate(configuration.presentingDelegate);
    setAllowsEditing(configuration.allowsEditing);
    // A configuration without a width leaves the earlier one in place, also on a reused cell.
    if (configuration.labelWidth) setLabelWidth(*configuration.labelWidth);
}
