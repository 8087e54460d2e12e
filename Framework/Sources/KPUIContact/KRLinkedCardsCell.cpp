/*
 * Shows a linked contact's source and name in a table row, with separate constraint sets for
 * display and editing. Setting the group item fills the labels, while changes of text attributes
 * or editing state request a constraint pass. updateConstraints then installs the set for the
 * current state unless its flag says it is already in place. A tap goes to the delegate, which
 * configureForCard sets and prepareForPool clears.
 */
#include "KPUIContact/KRLinkedCardsCell.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "Categories/Image+Tinting.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"

#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Image.h"

#include <cmath>

namespace {
const KRCachingTableView::RegisterViewClass<KRLinkedCardsCell> registration("KRLinkedCardsCell");

constexpr float kEditingHeight = 44;
constexpr float kSourceTop = 17;
constexpr float kNameBelowSource = 11;
constexpr float kBottomRoom = 15;
constexpr float kChevronTrailing = 15;
constexpr float kEditingSourceLeading = 8;
constexpr float kEditingSourceTrailing = 62;
constexpr float kEditingNameAfterSource = 12;
constexpr float kEditingNameTrailing = 15;

// A missing font counts as 0, so the height falls back to the fixed spacing alone.
float capHeightOf(const char* textStyle) {
    KRFontRef font = KRFonts::kr_preferredFontForTextStyle(textStyle);
    return font ? font->capHeight() : 0;
}

void setUpLabel(tk::Label& label) {
    label.setTranslatesAutoresizingMaskIntoConstraints(false);
    label.setTextAlignment(tk::TextAlignmentNatural);
    // Required vertically, so a label is not squeezed below the height of its text.
    label.setContentCompressionResistancePriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisVertical);
}
}  // namespace

float KRLinkedCardsCell::cellHeightForEditing(bool editing) {
    if (editing) return kEditingHeight;
    // The spacing adds up to 17 + 11 + 15 = 43, and the two cap heights come on top: with 12 and
    // 11 the row is 66 high. The fonts are those of the text styles, not of a cell's labels,
    // because this is static and runs without a cell.
    return capHeightOf(tk::FontTextStyleBody) + capHeightOf(tk::FontTextStyleSubheadline) + kSourceTop +
           kNameBelowSource + kBottomRoom;
}

KRLinkedCardsCell::KRLinkedCardsCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRContactCell(style, std::move(reuseIdentifier)), m_sourceLabel(tk::Label::create()),
      m_nameLabel(tk::Label::create()), m_chevron(tk::ImageView::create()) {
    setUpLabel(*m_sourceLabel);
    setUpLabel(*m_nameLabel);
    // The source label keeps to its text's width, leaving spare room to the others. In editing its
    // two edges are pinned, which sets the width instead.
    m_sourceLabel->setContentHuggingPriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisHorizontal);
    m_sourceLabel->setContentHuggingPriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisVertical);

    KRImageRef chevron = Tinting::kr_tintedImageNamed_withTint("card-edit-label-chevron",
                                                               KRUIDefaultColors::cardCellSeparatorColor().get());
    KRImageRef highlighted =
        Tinting::kr_tintedImageNamed_withTint("card-edit-label-chevron", tk::Color::whiteColor().get());
    // The chevron points the other way in right-to-left layout.
    if (effectiveUserInterfaceLayoutDirection() == tk::UserInterfaceLayoutDirectionRightToLeft) {
        // Either image may be null, so each is checked before it is flipped.
        if (chevron) chevron = chevron->imageWithHorizontallyFlippedOrientation();
        if (highlighted) highlighted = highlighted->imageWithHorizontallyFlippedOrientation();
    }
    m_chevron->setImage(chevron);
    m_chevron->setHighlightedImage(highlighted);
    m_chevron->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_chevron->setContentHuggingPriority_forAxis(tk::LayoutPriorityRequired, tk::LayoutConstraintAxisHorizontal);

    for (tk::View* view : {static_cast<tk::View*>(m_sourceLabel.ptr()), static_cast<tk::View*>(m_nameLabel.ptr()),
                           static_cast<tk::View*>(m_chevron.ptr())})
        contentView()->addSubview(view);
}

void KRLinkedCardsCell::setCardGroupItem(base::RefPtr<KRCardGroupItem> item) {
    // Setting the same item again does nothing, so changes inside its contact do not refresh the
    // labels.
    if (item.get() == cardGroupItem()) return;
    KRContactCell::setCardGroupItem(std::move(item));
    // Read back from the base class, since item has been moved from. An item of another type, or
    // none, gives a null row and clears both labels, so no text from the previous item remains.
    auto* row = dynamic_cast<KRCardLinkedCardsGroupItem*>(cardGroupItem());
    KPContact* linked = row ? row->contact() : nullptr;
    m_sourceLabel->setText(linked ? linked->primarySourceName() : std::string());
    m_nameLabel->setText(linked ? linked->displayName().value_or(std::string()) : std::string());
}

void KRLinkedCardsCell::setSourceTextAttributes(const base::Dictionary& attributes) {
    if (attributes == m_sourceTextAttributes) return;
    m_sourceTextAttributes = attributes;
    TextAttributes::setTextAttributes(*m_sourceLabel, attributes);
    // The attributes may change the font, and the display offsets are computed from the labels'
    // font metrics, so the set has to be rebuilt.
    setNeedsUpdateDisplayConstraints();
}

void KRLinkedCardsCell::setNameTextAttributes(const base::Dictionary& attributes) {
    if (attributes == m_nameTextAttributes) return;
    m_nameTextAttributes = attributes;
    TextAttributes::setTextAttributes(*m_nameLabel, attributes);
    setNeedsUpdateDisplayConstraints();
}

void KRLinkedCardsCell::setBackgroundColor(base::RefPtr<tk::Color> color) {
    KRContactCell::setBackgroundColor(color);
    m_sourceLabel->setBackgroundColor(color);
    m_nameLabel->setBackgroundColor(color);
}

void KRLinkedCardsCell::setNeedsUpdateDisplayConstraints() {
    // Only the display flag is cleared. During editing the installed set stays, as it uses no font
    // metrics, and the display set is built afresh when editing ends.
    m_displayConstraintsActive = false;
    setNeedsUpdateConstraints();
}

void KRLinkedCardsCell::setEditing_animated(bool editing, bool animated) {
    if (editing == isEditing()) return;
    KRContactCell::setEditing_animated(editing, animated);
    // Both flags stay as they are: the flag of the state being entered is already false, so the
    // next pass swaps the sets.
    setNeedsUpdateConstraints();
}

// The two flags are never true together: installing one set raises its flag and lowers the other.
// Both are false before the first pass and after a request to rebuild the display set.
void KRLinkedCardsCell::updateConstraints() {
    KRContactCell::updateConstraints();
    using namespace tk;
    View* content = contentView();
    View* source = m_sourceLabel.ptr();
    View* name = m_nameLabel.ptr();
    View* chevron = m_chevron.ptr();
    if (isEditing()) {
        if (m_editingConstraintsActive) return;
        // The source takes a fixed column from 8 to 62, which is 54 wide, and the name starts 12
        // after it, at 74.
        replaceContentViewConstraints({
            equal(source, LayoutAttributeLeading, content, LayoutAttributeLeading, kEditingSourceLeading),
            equal(source, LayoutAttributeTrailing, content, LayoutAttributeLeading, kEditingSourceTrailing),
            equal(name, LayoutAttributeLeading, source, LayoutAttributeTrailing, kEditingNameAfterSource),
            equal(name, LayoutAttributeTrailing, content, LayoutAttributeTrailing, -kEditingNameTrailing),
            equal(chevron, LayoutAttributeTrailing, content, LayoutAttributeTrailing, -kChevronTrailing),
            equal(source, LayoutAttributeCenterY, content, LayoutAttributeCenterY),
            equal(name, LayoutAttributeCenterY, content, LayoutAttributeCenterY),
            equal(chevron, LayoutAttributeCenterY, content, LayoutAttributeCenterY),
        });
        m_editingConstraintsActive = true;
        m_displayConstraintsActive = false;
        return;
    }
    if (m_displayConstraintsActive) return;
    // Taken from the labels, so fonts set through the text attributes count; without a font the
    // metrics are 0.
    const Font* sourceFont = m_sourceLabel->font();
    const Font* nameFont = m_nameLabel->font();
    const float sourceLeading = sourceFont ? sourceFont->leading() : 0;
    const float sourceDescender = sourceFont ? sourceFont->descender() : 0;
    const float nameLeading = nameFont ? nameFont->leading() : 0;
    // The spacing is corrected by the fonts' own metrics and rounded to whole points. With a
    // source leading of 1.4 the source starts at round(15.6) = 16; with a source descender of -4
    // and a name leading of 1.4 the name starts round(5.6) = 6 below the source's bottom edge.
    replaceContentViewConstraints({
        equal(source, LayoutAttributeTop, content, LayoutAttributeTop, std::round(kSourceTop - sourceLeading)),
        equal(name, LayoutAttributeTop, source, LayoutAttributeBottom,
              std::round(sourceDescender + kNameBelowSource - nameLeading)),
        equal(name, LayoutAttributeLeading, content, LayoutAttributeLeading, leftContentMargin()),
        equal(source, LayoutAttributeLeading, name, LayoutAttributeLeading),
        equal(chevron, LayoutAttributeCenterY, content, LayoutAttributeCenterY),
        equal(chevron, LayoutAttributeTrailing, content, LayoutAttributeTrailing, -kChevronTrailing),
    });
    // Set only after the constraints are installed; lowering the editing flag makes the next
    // switch to editing install its own set again.
    m_displayConstraintsActive = true;
    m_editingConstraintsActive = false;
}

void KRLinkedCardsCell::performDefaultAction() {
    // Opening the linked card may cause the table to let go of this cell, so it holds itself until
    // the delegate returns.
    base::Ref<KRLinkedCardsCell> keep(*this);
    if (auto delegate = m_delegate.lock())
        delegate->propertyCell_performActionForItem_withTransportType(this, cardGroupItem(), 0);
}

void KRLinkedCardsCell::prepareForPool() {
    KRContactCell::prepareForPool();
    // The delegate belongs to the card just left; a pooled cell must not report taps to it.
    m_delegate = nullptr;
}

void KRLinkedCardsCell::configureForCard(const KRCardCellConfiguration& configuration) {
    KRContactCell::configureForCard(configuration);
    setDelegate(configuration.delegate);
}
