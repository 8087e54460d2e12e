/*
 * Builds a cell's text field and background from a style provider, fits the field's keyboard and
 * placeholder to the property, and hands edits on. The factory constructs the cell first and sets
 * the property afterwards, since setProperty works on the finished text field. An edit arrives as
 * a notification observed for this one field and leaves through textDidChange. The delegate is
 * held weakly, so styling goes through provider(), which has a default to fall back on.
 */
#include "KRPropertyEditingTableViewCell.h"

#include "KRChameleonCellBackgroundView.h"
#include "KRKeyboardSettings.h"
#include "KRStyleProvider.h"

#include "Base/Assert.h"
#include "ContactsDatabase/KRProperties.h"

base::Ref<KRPropertyEditingTableViewCell> KRPropertyEditingTableViewCell::initWithReuseIdentifier_property_delegate(
    std::string reuseIdentifier, KRPropertyID property, KRPropertyEditingTableViewCellDelegate* delegate) {
    KR_ASSERT(delegate, "Delegate is required in order to access styleProvider");
    auto cell = base::adoptRef(new KRPropertyEditingTableViewCell(std::move(reuseIdentifier), delegate));
    cell->setProperty(property);
    return cell;
}

KRPropertyEditingTableViewCell::KRPropertyEditingTableViewCell(std::string reuseIdentifier,
                                                               KRPropertyEditingTableViewCellDelegate* delegate)
    : tk::TableViewCell(tk::TableViewCellStyleDefault, std::move(reuseIdentifier)), m_delegate(delegate),
      m_textField(tk::TextField::create()) {
    setSelectionStyle(tk::TableViewCellSelectionStyleNone);
    base::Ref<KRStyleProviderProtocol> styles = provider();
    m_textField->setAdjustsFontSizeToFitWidth(true);
    if (KRFontRef font = styles->editorViewSmallFont()) m_textField->setFont(*font);
    m_textField->setTextColor(styles->editorViewColor());
    contentView()->addSubview(m_textField.ptr());
    // The cell owns the observation, so the handler holds the cell weakly; a strong reference here
    // would keep the cell alive for good.
    base::WeakPtr<KRPropertyEditingTableViewCell> weak(this);
    m_textObservation = base::NotificationCenter::defaultCenter().addObserver(
        tk::TextFieldTextDidChangeNotification, m_textField.ptr(), [weak](const base::Notification&) {
            if (base::RefPtr<KRPropertyEditingTableViewCell> cell = weak.get()) cell->textDidChange();
        });
    setBackgroundColor(styles->cardCellBackgroundColor());
    KRViewRef background =
        styles->newBackgroundViewForCellStyle_selected(styles->krCellStyleForCardTableWhenEditing(true), false);
    // Only this kind of background is told its place in the section; for another kind, or for
    // none, the cast gives null and the step is skipped.
    if (auto* located = dynamic_cast<KRChameleonCellBackgroundView*>(background.get()))
        located->setSectionLocation(tk::TableViewCellSectionLocationSingle);
    setBackgroundView(std::move(background));
}

KRPropertyEditingTableViewCell::~KRPropertyEditingTableViewCell() {
    // The observation ends before the members are destroyed, so no text change can reach a
    // half-destroyed cell.
    m_textObservation.reset();
    m_delegate = nullptr;
}

base::Ref<KRStyleProviderProtocol> KRPropertyEditingTableViewCell::provider() const {
    // The lock is held in a local while the delegate is asked for its provider. Unlike
    // styleProvider(), this does not answer null when the delegate is gone or has no provider.
    auto delegate = m_delegate.lock();
    if (delegate.get())
        if (KRStyleProviderProtocol* given = delegate->styleProvider()) return base::Ref<KRStyleProviderProtocol>(*given);
    return KRStyleProvider::defaultStyleProvider();
}

KRStyleProviderProtocol* KRPropertyEditingTableViewCell::styleProvider() const {
    auto delegate = m_delegate.lock();
    return delegate.get() ? delegate->styleProvider() : nullptr;
}

void KRPropertyEditingTableViewCell::setProperty(KRPropertyID property) {
    if (property == m_property) return;
    m_property = property;
    // Runs after m_property is assigned, because placeholder() falls back on the name of the
    // current property.
    m_textField->setPlaceholder(placeholder().value_or(""));
    tk::TextInputTraits& traits = m_textField->inputTraits();
    if (property == kKRPropertyEditingNoProperty) {
        traits.keyboardType = 0;
        traits.autocapitalizationType = 0;
        return;
    }
    base::Dictionary settings = KRKeyboardSettings::newKeyboardSettingsForProperty(property);
    traits.keyboardType = KRKeyboardSettings::keyboardTypeFromDictionary(&settings);
    traits.autocapitalizationType = KRKeyboardSettings::autocapitalizationTypeFromDictionary(&settings);
}

std::optional<std::string> KRPropertyEditingTableViewCell::placeholder() const {
    if (m_placeholder) return m_placeholder;
    if (m_property != kKRPropertyEditingNoProperty) return KRPersonCopyLocalizedPropertyName(m_property);
    return std::nullopt;
}

void KRPropertyEditingTableViewCell::setPlaceholder(std::optional<std::string> placeholder) {
    if (placeholder == m_placeholder) return;
    m_placeholder = std::move(placeholder);
    // Asks placeholder() again rather than using the argument: clearing the explicit text brings
    // the property's name back, and only without a property is the field left empty.
    m_textField->setPlaceholder(this->placeholder().value_or(""));
}

bool KRPropertyEditingTableViewCell::usesLargeFont() const {
    KRFontRef large = provider()->editorViewLargeFont();
    // No flag is kept; the answer comes from comparing the field's font with the provider's large
    // one, so it follows whatever font the field really has.
    return large && m_textField->font()->isEqual(large.get());
}

void KRPropertyEditingTableViewCell::setUsesLargeFont(bool large) {
    base::Ref<KRStyleProviderProtocol> styles = provider();
    KRFontRef font = large ? styles->editorViewLargeFont() : styles->editorViewSmallFont();
    // A provider without the wanted font leaves the current one in place, and an equal font costs
    // no new layout.
    if (!font || m_textField->font()->isEqual(font.get())) return;
    m_textField->setFont(*font);
    setNeedsLayout();
}

void KRPropertyEditingTableViewCell::textDidChange() {
    // The delegate may let go of the cell while handling the message, so the cell holds itself
    // until the call is over.
    base::Ref<KRPropertyEditingTableViewCell> keep(*this);
    auto delegate = m_delegate.lock();
    using Opt = KRPropertyEditingTableViewCellDelegate::Opt_propertyEditingTableViewCell_valueDidChange;
    if (auto* d = delegate.optional<Opt>()) d->propertyEditingTableViewCell_valueDidChange(this, m_textField->text());
}

void KRPropertyEditingTableViewCell::layoutSubviews() {
    tk::TableViewCell::layoutSubviews();
    tk::Rect bounds = contentView()->bounds();
    // Both insets are taken off on two sides: in a content view of 320 by 44, with insets of 15
    // and 10, the field sits at (15, 10) and measures 290 by 24.
    float horizontal = indentationWidth();
    float vertical = provider()->personEditorFieldVerticalInset();
    m_textField->setFrame(tk::Rect(bounds.origin.x + horizontal, bounds.origin.y + vertical,
                                   bounds.size.width - 2 * horizontal, bounds.size.height - 2 * vertical));
}
