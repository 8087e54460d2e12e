/*
 * Edits one name item in a text field. Giving the cell an item fills the field and sets up the
 * keyboard for that property; after that, each text change notification turns the field's text
 * into a value and writes it to the item at once, with no separate commit step. The field's
 * position is worked out twice, by constraints and by a direct frame, and the two must agree.
 */
#include "KPUIContact/KRPropertyNameCell.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRHostSwitches.h"
#include "KRKeyboardSettings.h"
#include "KRPixelAlignment.h"

#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/LayoutConstraint.h"

namespace {

// Registers the class under its name during static initialisation, before any table asks for it.
const KRCachingTableView::RegisterViewClass<KRPropertyNameCell> registration("KRPropertyNameCell");

// The field's distance from the content's leading and trailing edges.
constexpr float kFieldLeading = 12;
constexpr float kFieldTrailing = 15;

}  // namespace

KRPropertyNameCell::KRPropertyNameCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRContactCell(style, std::move(reuseIdentifier)), m_textField(tk::TextField::create()) {
    setShowSeparator(false);
    m_textField->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_textField->setFont(*KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleBody));
    m_textField->setTextColor(KRUIDefaultColors::cardValueTextColor());
    tk::TextInputTraits& traits = m_textField->inputTraits();
    traits.autocapitalizationType = 0;
    traits.autocorrectionType = 1;
    traits.returnKeyType = tk::ReturnKeyNext;
    if (KRUIIsGlimcall()) traits.keyboardAppearance = tk::KeyboardAppearanceDark;
    m_textField->setClearButtonMode(tk::TextFieldViewModeWhileEditing);
    contentView()->addSubview(m_textField.ptr());
    // Observes this cell's field only. The weak pointer keeps the observer from holding the cell
    // alive, and the token lives as long as the cell.
    m_textChangeObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::TextFieldTextDidChangeNotification, m_textField.ptr(),
        [weak = base::WeakPtr<KRPropertyNameCell>(this)](const base::Notification&) {
            if (auto cell = weak.get()) cell->textFieldChanged();
        });
}

KRPropertyNameCell::~KRPropertyNameCell() = default;

void KRPropertyNameCell::setCardGroupItem(base::RefPtr<KRCardGroupItem> item) {
    // Setting the same item again must not refill the field, as that would replace the text while
    // the user types.
    if (item.get() == cardGroupItem()) return;
    KRContactCell::setCardGroupItem(std::move(item));
    // Read after the base class has stored the item, since propertyItem looks at the stored one.
    // An item of another kind comes back as null and leaves the field blank.
    KRPropertyGroupItem* name = propertyItem();
    if (!name) {
        m_textField->setText("");
        m_textField->setPlaceholder("");
        return;
    }
    m_textField->setText(name->editingStringValue().value_or(""));
    m_textField->setPlaceholder(name->placeholderString().value_or(""));
    // Cells are reused for different properties, so the keyboard traits are set again for each new
    // item.
    const base::Dictionary settings =
        KRKeyboardSettings::newKeyboardSettingsForProperty(KPContact::propertyIDForProperty(name->property()));
    tk::TextInputTraits& traits = m_textField->inputTraits();
    traits.keyboardType = KRKeyboardSettings::keyboardTypeFromDictionary(&settings);
    traits.autocapitalizationType = KRKeyboardSettings::autocapitalizationTypeFromDictionary(&settings);
    traits.autocorrectionType = KRKeyboardSettings::autocorrectionTypeFromDictionary(&settings);
}

void KRPropertyNameCell::textFieldChanged() {
    // Updating the item can reach its delegate, which may reload the table; the cell and the item
    // are both held until the update returns.
    base::Ref<KRPropertyNameCell> keep(*this);
    base::RefPtr<KRPropertyGroupItem> item = propertyItem();
    if (!item) return;
    item->updateLabeledValueWithValue(item->valueForDisplayString(m_textField->text()));
}

void KRPropertyNameCell::updateConstraints() {
    KRContactCell::updateConstraints();
    tk::View* content = contentView();
    // Runs over a copy, because removing a constraint changes the view's own list. Only
    // constraints that start from the text field go; without this step each pass would add four
    // more.
    for (const base::Ref<tk::LayoutConstraint>& held :
         std::vector<base::Ref<tk::LayoutConstraint>>(content->constraints()))
        if (held->firstItem() == m_textField.ptr()) content->removeConstraint(held.ptr());
    using C = tk::LayoutConstraint;
    // The trailing constant is negative because it is measured inwards from the content's
    // right-hand end: in left-to-right layout, content 320 wide puts the field from 12 to 305.
    content->addConstraints({
        C::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
            m_textField.ptr(), tk::LayoutAttributeCenterY, tk::LayoutRelationEqual, content, tk::LayoutAttributeCenterY,
            1, 0),
        C::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
            m_textField.ptr(), tk::LayoutAttributeLeading, tk::LayoutRelationEqual, content, tk::LayoutAttributeLeading,
            1, kFieldLeading),
        C::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
            m_textField.ptr(), tk::LayoutAttributeTrailing, tk::LayoutRelationEqual, content, tk::LayoutAttributeTrailing,
            1, -kFieldTrailing),
        C::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
            m_textField.ptr(), tk::LayoutAttributeHeight, tk::LayoutRelationEqual, content, tk::LayoutAttributeHeight, 1,
            0),
    });
}

void KRPropertyNameCell::layoutSubviews() {
    KRContactCell::layoutSubviews();
    // The constraints above, solved: centred, as tall as the content.
    const tk::Rect content = contentView()->bounds();
    // Content 320 wide gives 320 - 12 - 15 = 293; content narrower than 27 gives 0 instead of a
    // negative width.
    const float width = std::max(0.f, content.size.width - kFieldLeading - kFieldTrailing);
    m_textField->setFrame(KRUIPixelAlignedRect(tk::makeRect(kFieldLeading, 0, width, content.size.height), this));
}

// The colour is moved only into the last call, as the two before it still need it.
void KRPropertyNameCell::setBackgroundColor(base::RefPtr<tk::Color> color) {
    KRContactCell::setBackgroundColor(color);
    m_textField->setBackgroundColor(color);
    contentView()->setBackgroundColor(std::move(color));
}
