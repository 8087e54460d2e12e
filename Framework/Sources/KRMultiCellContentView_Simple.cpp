/*
 * Shows and edits a single value of a property in one text field placed over the row's value area,
 * with extra checks and typing suggestions when the property is a phone number. Binding a group
 * adjusts the existing field, a full reload replaces the field, and a reload from the model only
 * refills it. The current property decides at each call how the field behaves: on an alert row it
 * is a picker target, elsewhere it takes the keyboard focus. The related-name row reuses all of
 * this and adds a button to the hosting cell.
 */
#include "KRMultiCellContentView_Simple.h"

#include "KRAddressFormatting.h"
#include "KRPropertyGroup.h"

#include "Base/Assert.h"
#include "Base/PhoneNumbers.h"
#include "ContactsDatabase/KRPhoneFormatting.h"

base::Ref<KRMultiCellContentView> KRMultiCellContentView_Simple::make(const tk::Rect& frame, KRPropertyID property) {
    return base::adoptRef(new KRMultiCellContentView_Simple(frame, property));
}

const KRMultiCellContentViewClass& KRMultiCellContentView_Simple::rowClass() {
    static const KRMultiCellContentViewClass simple{
        "KRMultiCellContentView_Simple", &KRMultiCellContentView_Simple::make,
        &KRMultiCellContentView_Simple::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing};
    return simple;
}

tk::Size KRMultiCellContentView_Simple::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
    KRMultiCellContentView* view, const tk::Size& size, KRAbstractPropertyGroup* group, const base::Dictionary* info,
    KRStyleProviderProtocol* styleProvider, bool editing) {
    const tk::Size answer =
        KRMultiCellContentView::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing(
            view, size, group, info, styleProvider, editing);
    // A null view fails the cast, so the function can also be called just to measure. The field is
    // placed after the base layout because its frame derives from the row's value rectangle.
    if (auto* row = dynamic_cast<KRMultiCellContentView_Simple*>(view); row && row->m_textField)
        row->m_textField->setFrame(
            firstValueFrameForValueViewFrame_styleProvider_whenEditing(row->valueViewRect(), styleProvider, editing));
    return answer;
}

KRMultiCellContentView_Simple::~KRMultiCellContentView_Simple() {
    // The field is reference counted and may outlive the row, so it must not keep the row as its
    // delegate.
    if (m_textField) clearTextFieldDelegates(*m_textField);
}

bool KRMultiCellContentView_Simple::canHandleProperty(KRPropertyID asked) const {
    // Any row accepts the phone property and a phone row accepts any property, so a row can change
    // property during its life. Rebinding relies on this and refreshes whatever depends on the
    // property.
    return KRMultiCellContentView::canHandleProperty(asked) || asked == kKRPersonPhoneProperty ||
           property() == kKRPersonPhoneProperty;
}

void KRMultiCellContentView_Simple::setPropertyGroup_andInfo(base::RefPtr<KRAbstractPropertyGroup> group,
                                                             std::optional<base::Dictionary> info) {
    // Both values must be read before the base call replaces the group they are compared against.
    const KRPropertyID before = property();
    const bool wasAlert = isAlertRow();
    KRMultiCellContentView::setPropertyGroup_andInfo(std::move(group), std::move(info));
    // This comes before the early return, so it also applies when the new group has the same
    // property.
    if (tk::View* picker = pickerView()) picker->setUserInteractionEnabled(false);
    if (property() == before) return;
    if (m_textField) setKeyboardSettings_onTextField(fieldKeyboardSettings(), *m_textField);
    if (wasAlert != isAlertRow()) reloadLabelFromModel();
    updateSubviewsForNewStateAnimated(false);
}

base::Dictionary KRMultiCellContentView_Simple::fieldKeyboardSettings() const {
    // A group of another kind yields empty settings instead of failing.
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    return values ? values->keyboardSettingsForKey_info("", propertyGroupInfo().value_or(base::Dictionary()))
                  : base::Dictionary();
}

void KRMultiCellContentView_Simple::dropTextField() {
    if (!m_textField) return;
    clearTextFieldDelegates(*m_textField);
    m_textField->removeFromSuperview();
    // Assigning an empty token ends the text observation before the row lets go of the field.
    m_textChangeObservation = base::ObserverToken();
    m_textField = nullptr;
}

// Builds a new field each time, so the old one is dropped first and never stays behind as a second
// subview. The field must exist before the state update and the model reload, since both skip
// their field work without one.
void KRMultiCellContentView_Simple::reload() {
    KRMultiCellContentView::reload();
    dropTextField();
    m_textField = newTextFieldWithFrame_tag_keyboardSettings_delegate(tk::Rect::zero(), 0, fieldKeyboardSettings(), this);
    if (m_clearButtonHidden) m_textField->setClearButtonMode(tk::TextFieldViewModeNever);
    m_textChangeObservation = observeTextChanges(*m_textField);
    addSubview(m_textField.get());
    updateSubviewsForNewStateAnimated(false);
    reloadFromModel();
    setNeedsLayout();
}

void KRMultiCellContentView_Simple::reloadFromModel() {
    KRMultiCellContentView::reloadFromModel();
    // The remembered suggestion belongs to the old text, so it is forgotten even if there is no
    // field to fill.
    m_previousValue.reset();
    auto* values = dynamic_cast<KRPropertyGroup*>(propertyGroup());
    if (!m_textField || !values) return;
    const base::Dictionary info = propertyGroupInfo().value_or(base::Dictionary());
    m_textField->setPlaceholder(values->placeholderTextForKey_info("", info));
    // A missing value becomes empty text, which also wipes what the field showed before.
    const std::string shown = values->valueForKey_info("", info).stringOr();
    m_textField->setText(shown);
    if (usesCustomPropertyCell())
        if (tk::TableViewCell* hosting = cell()) hosting->detailTextLabel()->setText(shown);
}

void KRMultiCellContentView_Simple::updateSubviewsForNewStateAnimated(bool animated) {
    if (m_textField) {
        const bool editing = isEditing();
        // Outside editing the field is disabled, and in editing it is enabled if the row allows
        // it. A row in editing that does not allow it keeps its present setting.
        if (!(editing && !allowsEditing())) m_textField->setUserInteractionEnabled(editing);
    }
    KRMultiCellContentView::updateSubviewsForNewStateAnimated(animated);
    if (m_textField) updateTextFieldForState(*m_textField);
}

// Complements viewForFirstResponder: an existing field is returned by exactly one of the two.
tk::View* KRMultiCellContentView_Simple::pickerView() const { return isAlertRow() ? m_textField.get() : nullptr; }

tk::View* KRMultiCellContentView_Simple::viewForFirstResponder() const {
    return isAlertRow() ? nullptr : m_textField.get();
}

// With a single field the direction does not matter. False when the field already has the focus
// tells the caller that this row has no further stop.
bool KRMultiCellContentView_Simple::tabToNextResponder_fromView(bool, tk::View*) {
    if (!m_textField || m_textField->isFirstResponder()) return false;
    return m_textField->becomeFirstResponder();
}

// The base class gets the first say; after that a touch anywhere in the value rectangle counts as
// the field, even outside its frame. The local reference keeps the field alive through callbacks
// run while it takes the focus.
tk::View* KRMultiCellContentView_Simple::hitTestForTouches(const std::vector<tk::Touch>& touches) {
    if (tk::View* part = KRMultiCellContentView::hitTestForTouches(touches)) return part;
    if (touches.empty() || !m_textField || !valueViewRect().contains(touchLocation(touches))) return nullptr;
    base::Ref<KRHighlightingTextField> field(*m_textField);
    if (isEditing() && allowsEditing() && field.ptr() != pickerView()) field->becomeFirstResponder();
    return field.ptr();
}

bool KRMultiCellContentView_Simple::shouldSendTouchesToSuperviewForHitView(tk::View* view) const {
    return isAlertRow() || KRMultiCellContentView::shouldSendTouchesToSuperviewForHitView(view);
}

// Only non-empty phone text is checked, so clearing a number remains valid.
bool KRMultiCellContentView_Simple::isValidValue(const base::Value& value) const {
    const std::string* text = value.asString();
    if (!text || text->empty() || property() != kKRPersonPhoneProperty) return true;
    return !KRPhoneFormatting::krCopyPhoneNumberFromString(*text).empty();
}

// The field's callbacks.

bool KRMultiCellContentView_Simple::textFieldShouldClear(tk::TextField*) {
    m_previousValue.reset();
    return true;
}

bool KRMultiCellContentView_Simple::textField_shouldChangeCharactersInRange_replacementString(
    tk::TextField* field, base::Range, const std::string& replacement) {
    // An empty replacement is a deletion and is let through on phone rows too.
    if (replacement.empty() || property() != kKRPersonPhoneProperty) return true;
    return !KRPhoneFormatting::krCopyPhoneNumberFromString(field->text() + replacement).empty();
}

tk::TextSuggestions KRMultiCellContentView_Simple::suggestionsForString_inputIndex(const std::string& typed,
                                                                                   size_t inputIndex) {
    KR_ASSERT(property() == kKRPersonPhoneProperty, "expected proper cleanup when recycling cells");
    std::optional<base::PhoneNumbers::TypingSuggestion> suggestion = base::PhoneNumbers::suggestionWhileTyping(
        typed, inputIndex, m_previousValue.value_or(""), KRDefaultCountryCode());
    if (!suggestion) return {};
    // Kept as the previous text for the next call; when there is no suggestion the older one
    // stays.
    m_previousValue = suggestion->text;
    return tk::TextSuggestions{{suggestion->text}, suggestion->insertionPoint};
}

void KRMultiCellContentView_Simple::setClearButtonHidden(bool hidden) {
    // The flag is stored even without a field, and reload applies it to each new one.
    m_clearButtonHidden = hidden;
    if (m_textField)
        m_textField->setClearButtonMode(hidden ? tk::TextFieldViewModeNever : tk::TextFieldViewModeWhileEditing);
}

// The related-name row.

base::Ref<KRMultiCellContentView> KRMultiCellContentView_RelatedName::make(const tk::Rect& frame, KRPropertyID property) {
    return base::adoptRef(new KRMultiCellContentView_RelatedName(frame, property));
}

const KRMultiCellContentViewClass& KRMultiCellContentView_RelatedName::rowClass() {
    // Simple's layout fits here because the extra button belongs to the cell, and its cast accepts
    // this subclass.
    static const KRMultiCellContentViewClass relatedName{
        "KRMultiCellContentView_RelatedName", &KRMultiCellContentView_RelatedName::make,
        &KRMultiCellContentView_Simple::layoutSubviewsForView_usingSize_propertyGroup_info_styleProvider_whenEditing};
    return relatedName;
}

void KRMultiCellContentView_RelatedName::setupRelatedNamesView_withStyleProvider(KRMultiCellContentView_RelatedName* row,
                                                                                 KRStyleProviderProtocol* styleProvider) {
    if (!row) return;
    // The button is created once and kept, so later calls attach the same one to the current cell.
    // Without a style provider or an earlier button, the cell's accessory is set to null.
    if (!row->m_accessoryButton && styleProvider)
        row->m_accessoryButton = styleProvider->accessoryButtonForRelatedNames();
    if (tk::TableViewCell* hosting = row->cell()) hosting->setEditingAccessoryView(row->m_accessoryButton);
    row->setClearButtonHidden(true);
}

void KRMultiCellContentView_RelatedName::setName(const std::string& name) {
    if (!textField()) return;
    textField()->setText(name);
    // The change is reported explicitly here, with the new name as the value.
    entryField_valueDidChange_forKey(textField(), base::Value(name), base::Value());
}
