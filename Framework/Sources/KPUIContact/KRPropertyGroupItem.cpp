/*
 * Implements a contact card row that shows one property value on behalf of one or more contacts.
 * The factory picks the row type and setUp() fills it; mergeItem() folds in an equivalent row,
 * edits replace the labeled values, and saveChanges() writes them to each writable contact.
 * m_contacts and m_labeledValues run in parallel, entry i being the value of contact i, while
 * m_labeledValue and m_contact are what the row shows. A change to one of the two lists must keep
 * the other in step.
 */
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRProperties.h"
#include "KPUIContact/KPMutableContact.h"
#include "KRAssistantLocalization.h"
#include "KPUIContact/KRContactView.h"
#include "KRFavoritesList.h"
#include "KRFrameworkBundles.h"
#include "KPUIContact/KRPropertyGroupAlertItem.h"
#include "KPUIContact/KRPropertyGroupDateItem.h"
#include "KPUIContact/KRPropertyGroupEmailAddressItem.h"
#include "KPUIContact/KRPropertyGroupInstantMessageItem.h"
#include "KPUIContact/KRPropertyGroupNoteItem.h"
#include "KPUIContact/KRPropertyGroupPhoneItem.h"
#include "KPUIContact/KRPropertyGroupPostalAddressItem.h"
#include "KPUIContact/KRPropertyGroupSocialProfileItem.h"
#include "KPUIContact/KRPropertyGroupURLAddressItem.h"
#include "KRUIDataCollector.h"

#include <algorithm>

using base::Ref;
using base::RefPtr;

namespace {

// The same value: the same object, or an equal plain value.
bool isSameValue(const base::Value& a, const base::Value& b) {
    // Objects count as the same only by identity, so a new object with equal contents is treated
    // as a change. Strings and other plain values are compared by content.
    if (a.isObject() || b.isObject()) return a.isObject() && b.isObject() && a.asObject().get() == b.asObject().get();
    return a == b;
}

}  // namespace

// ---- Making rows -----------------------------------------------------------------------

Ref<KRPropertyGroupItem> KRPropertyGroupItem::newPropertyGroupItemForProperty(std::string_view property) {
    std::string name(property);
    KRPropertyGroupItem* item = nullptr;
    // The tests read `property`, not `name`, because `name` is moved into the row that is made. A
    // property without a type of its own gets the plain base row. The row has no contacts yet;
    // setUp() or copy() supplies them.
    if (property == KPContactPhoneNumbersProperty) item = new KRPropertyGroupPhoneItem(std::move(name));
    else if (property == KPContactEmailAddressesProperty) item = new KRPropertyGroupEmailAddressItem(std::move(name));
    else if (property == KPContactDatesProperty || property == KPContactBirthdayProperty)
        item = new KRPropertyGroupDateItem(std::move(name));
    else if (property == KPContactInstantMessageAddressesProperty)
        item = new KRPropertyGroupInstantMessageItem(std::move(name));
    else if (property == KPContactPostalAddressesProperty) item = new KRPropertyGroupPostalAddressItem(std::move(name));
    else if (property == KPContactSocialProfilesProperty) item = new KRPropertyGroupSocialProfileItem(std::move(name));
    else if (property == KPContactUrlAddressesProperty) item = new KRPropertyGroupURLAddressItem(std::move(name));
    else if (property == KPContactRingtoneProperty || property == KPContactTextToneProperty)
        item = new KRPropertyGroupAlertItem(std::move(name));
    else if (property == KPContactNoteProperty) item = new KRPropertyGroupNoteItem(std::move(name));
    else item = new KRPropertyGroupItem(std::move(name));
    // Hands the new object's first reference to the Ref, so it must not be adopted again.
    return base::adoptRef(item);
}

Ref<KRPropertyGroupItem> KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(
    RefPtr<KPLabeledValue> labeledValue, std::string_view property, RefPtr<KPContact> contact) {
    KPContacts contacts;
    // A null contact becomes an empty list, which makes a row that belongs to no contact.
    if (contact) contacts.push_back(contact.releaseNonNull());
    return propertyGroupItemWithLabeledValue_property_contacts(std::move(labeledValue), property, contacts);
}

Ref<KRPropertyGroupItem> KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contacts(
    RefPtr<KPLabeledValue> labeledValue, std::string_view property, const KPContacts& contacts) {
    Ref<KRPropertyGroupItem> item = newPropertyGroupItemForProperty(property);
    item->setUp(std::move(labeledValue), contacts);
    return item;
}

RefPtr<KRPropertyGroupItem> KRPropertyGroupItem::init() {
    KR_ASSERT_NOT_REACHED("Use the factory method to create instances of this class.");
    return nullptr;
}

Ref<KRPropertyGroupItem> KRPropertyGroupItem::copy() const {
    // Going through the factory gives the copy the same row type as this one.
    Ref<KRPropertyGroupItem> item = newPropertyGroupItemForProperty(m_property);
    item->m_contacts = m_contacts;
    item->m_labeledValues = m_labeledValues;
    item->m_labeledValue = m_labeledValue;
    item->m_contact = m_contact;
    // The cached result stays usable if the two rows later differ, because cachedNormalizedValue()
    // checks which value it was made from. The delegate and the modified flag are not taken over,
    // so the copy starts with nothing to save.
    item->m_normalized = m_normalized;
    return item;
}

void KRPropertyGroupItem::setUp(RefPtr<KPLabeledValue> labeledValue, const KPContacts& contacts) {
    m_contacts = contacts;
    // The first contact becomes the one the row shows and is compared by.
    m_contact = contacts.empty() ? nullptr : contacts.front().ptr();
    m_labeledValues.clear();
    if (labeledValue) {
        m_labeledValue = labeledValue.releaseNonNull();
        // Each contact gets an entry pointing at the same labeled value: two contacts give two
        // entries. Later edits replace the entries one by one.
        m_labeledValues.assign(contacts.size(), m_labeledValue);
    } else {
        m_labeledValue = emptyLabeledValue();
    }
}

std::string KRPropertyGroupItem::cellClass() const { return KRContactView::cellIdentifierForProperty(m_property); }

// ---- Texts -------------------------------------------------------------------------------

Ref<KPLabeledValue> KRPropertyGroupItem::emptyLabeledValue() const {
    // The identifier -1 marks a value that is not stored yet; the value is absent and the label is
    // home.
    return KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(-1, std::string(KPLabelHome), {});
}

// Absent gives nothing, a string is used as it is, an object gives its description, and the rest
// gives debug text. Row types override this, and hasValueToSave() relies on the result.
std::optional<std::string> KRPropertyGroupItem::displayStringForValue(const base::Value& value) const {
    if (value.isAbsent()) return std::nullopt;
    if (const std::string* text = value.asString()) return *text;
    if (RefPtr<base::Object> object = value.asObject()) return object->description();
    return value.debugText();
}

base::Value KRPropertyGroupItem::valueForDisplayString(const std::string& text) const { return base::Value(text); }

std::optional<std::string> KRPropertyGroupItem::localizedPropertyName() const {
    return m_contact ? m_contact->localizedNameForProperty(m_property)
                     : KRPersonCopyLocalizedPropertyName(KPContact::propertyIDForProperty(m_property));
}

std::optional<std::string> KRPropertyGroupItem::displayLabel() const {
    std::optional<std::string> label = m_labeledValue->localizedLabel();
    // An empty label is treated like a missing one, so the row falls back to the property's name.
    if (label && !label->empty()) return label;
    return localizedPropertyName();
}

std::optional<std::string> KRPropertyGroupItem::placeholderString() const {
    return KRPersonCopyLocalizedPropertyName(KPContact::propertyIDForProperty(m_property));
}

std::string KRPropertyGroupItem::localizedDatabaseString(std::string_view key, std::string_view defaultText) {
    return KRUILocalizedDatabaseString(key, defaultText);
}

std::optional<std::string> KRPropertyGroupItem::serviceLabel(const std::optional<std::string>& service,
                                                             std::string_view keyFormat) const {
    // The service name serves twice: it is put into the lookup key and is also the text used when
    // the key has no entry.
    if (!service) return localizedPropertyName();
    return localizedDatabaseString(base::format(keyFormat, *service), *service);
}

bool KRPropertyGroupItem::isService(const std::optional<std::string>& service, std::string_view name) {
    return service && base::compareStrings(*service, name, base::kCaseInsensitiveCompare) == 0;
}

std::string KRPropertyGroupItem::escapedURLComponent(std::string_view text) {
    // "@" is escaped too, so "a@b" becomes "a%40b" and the text stays a single component.
    return base::percentEscaped(text, "!*'();:@&=+$,/?#[]");
}

// ---- Answers -----------------------------------------------------------------------------

bool KRPropertyGroupItem::isReadonly() const {
    // all_of() is true for an empty list, so without this test a row with no contacts would be
    // read-only.
    if (m_contacts.empty()) return false;
    // One writable contact is enough to make the row editable; saveChanges() skips the read-only
    // ones.
    return std::all_of(m_contacts.begin(), m_contacts.end(), [](const Ref<KPContact>& c) { return c->isReadonly(); });
}

bool KRPropertyGroupItem::isFavoriteOfType(int type) const {
    if (m_property != KPContactPhoneNumbersProperty && m_property != KPContactEmailAddressesProperty) return false;
    RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstance();
    if (!favorites) return false;
    const KRPropertyID property = KPContact::propertyIDForProperty(m_property);
    bool found = false;
    _enumerateContactsAndValuesWithBlock([&](KPContact& contact, KPLabeledValue& entry) {
        // The enumeration cannot be stopped early, so `found ||` spares further lookups after the
        // first hit. Each contact is looked up with its own entry's identifier.
        found = found || favorites->containsEntryWithType_forPerson_property_identifier(type, contact.record(), property,
                                                                                        entry.multiValueIdentifier());
    });
    return found;
}

bool KRPropertyGroupItem::isValidIdentifier(int32_t identifier) const {
    // -1 means "no identifier" except for the ringtone, where it is a real slot.
    return identifier != -1 || m_property == KPContactRingtoneProperty;
}

// ---- Merging -------------------------------------------------------------------------------

bool KRPropertyGroupItem::sharesContactWith(const KRPropertyGroupItem& other) const {
    for (const Ref<KPContact>& mine : m_contacts)
        for (const Ref<KPContact>& theirs : other.m_contacts)
            if (mine.ptr() == theirs.ptr()) return true;
    return false;
}

const base::Value& KRPropertyGroupItem::cachedNormalizedValue() const {
    // The cache remembers the value it was computed from, so replacing m_labeledValue needs no
    // separate reset. The returned reference is good only until the next refresh.
    if (!m_normalized->of || !isSameValue(*m_normalized->of, m_labeledValue->value())) {
        m_normalized->value = normalizedValue();
        m_normalized->of = m_labeledValue->value();
    }
    return m_normalized->value;
}

bool KRPropertyGroupItem::isEquivalentToItem(const KRPropertyGroupItem* other) const {
    // Rows with the same shown contact never match, so a contact that holds one number twice keeps
    // both rows. Two rows without a contact do not match either.
    if (!other || m_contact.get() == other->m_contact.get()) return false;
    return cachedNormalizedValue() == other->cachedNormalizedValue();
}

bool KRPropertyGroupItem::isEquivalentToItem_whenEditing(const KRPropertyGroupItem* other, bool editing) const {
    // While editing, both rows must also be writable, since an edit to the merged row could not be
    // saved to a read-only contact.
    if (editing) return other && !isReadonly() && !other->isReadonly() && isEquivalentToItem(other);
    return isEquivalentToItem(other);
}

base::Value KRPropertyGroupItem::bestValue(const KRPropertyGroupItem* other) const {
    const base::Value& mine = m_labeledValue->value();
    const base::Value& theirs = other->m_labeledValue->value();
    // This row's value is kept unless it is absent and the other's is not. `other` must not be
    // null.
    if (mine.isAbsent() && !theirs.isAbsent()) return theirs;
    return mine;
}

std::optional<std::string> KRPropertyGroupItem::bestLabel(const KRPropertyGroupItem* other) const {
    const std::optional<std::string>& mine = m_labeledValue->label();
    const std::optional<std::string>& theirs = other->m_labeledValue->label();
    if (!mine && theirs) return theirs;
    // The catch-all "other" label gives way to the other row's label, whatever its letter case.
    if (mine && base::compareStrings(*mine, KPLabelOther, base::kCaseInsensitiveCompare) == 0) return theirs;
    return mine;
}

void KRPropertyGroupItem::mergeItem(const KRPropertyGroupItem* other) {
    // The caller's editing state is not known here, so being equivalent in either state is enough.
    KR_ASSERT(other && (isEquivalentToItem_whenEditing(other, false) || isEquivalentToItem_whenEditing(other, true)),
              "These two items can’t be merged");
    if (!other) return;
    // Both lists are extended in the same order to keep them parallel: contacts A and B, C become
    // A, B, C, with their values in the same places. The entries keep their own identifiers for
    // saving.
    m_labeledValues.insert(m_labeledValues.end(), other->m_labeledValues.begin(), other->m_labeledValues.end());
    m_contacts.insert(m_contacts.end(), other->m_contacts.begin(), other->m_contacts.end());
    base::Value value = bestValue(other);
    std::optional<std::string> label = bestLabel(other);
    int32_t identifier = m_labeledValue->multiValueIdentifier();
    const base::Value& theirs = other->m_labeledValue->value();
    // The shown contact and identifier move to the other row only when its value was chosen and
    // differs from this one. For example, a birthday without a year that meets one with a year
    // takes over that row's contact. With equal values this row's own stay.
    if (!value.isAbsent() && isSameValue(value, theirs) && !isSameValue(value, m_labeledValue->value())) {
        m_contact = other->m_contact;
        identifier = other->m_labeledValue->multiValueIdentifier();
    }
    // This replaces only what is shown. m_modified is not set, so merging alone saves nothing.
    m_labeledValue =
        KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(identifier, std::move(label), std::move(value));
}

// ---- Editing and saving ----------------------------------------------------------------------

void KRPropertyGroupItem::updateLabeledValueWithValue(const base::Value& value) {
    // Setting the same value again neither calls the delegate nor marks the row for saving.
    if (isSameValue(value, m_labeledValue->value())) return;
    // The delegate may drop the last outside reference to this row during the call; this one keeps
    // it alive until the method ends.
    Ref keep(*this);
    if (auto delegate = m_delegate.lock()) {
        using Opt = KRPropertyGroupItemDelegate::Opt_propertyItem_willChangeValue;
        // The delegate is called before the change, so it can still read the old value from the
        // row.
        if (auto* d = delegate.optional<Opt>()) d->propertyItem_willChangeValue(this, value);
    }
    m_labeledValue = updateWithLabel_value(m_labeledValue->label(), value);
    m_modified = true;
}

void KRPropertyGroupItem::updateLabeledValueWithLabel(const std::optional<std::string>& label) {
    // Unlike a change of value, a change of label is not told to the delegate.
    if (label == m_labeledValue->label()) return;
    m_labeledValue = updateWithLabel_value(label, m_labeledValue->value());
    m_modified = true;
}

Ref<KPLabeledValue> KRPropertyGroupItem::updateWithLabel_value(const std::optional<std::string>& label,
                                                               const base::Value& value) {
    Ref<KPLabeledValue> updated = m_labeledValue->labeledValueBySettingLabel_value(label, value);
    // Each entry is derived from itself, not from the shown value, so that saveChanges() can still
    // find it by its own identifier. The arguments may refer into m_labeledValue, so that is left
    // alone here; the caller must store the returned value, or the row would show something other
    // than its entries.
    for (Ref<KPLabeledValue>& entry : m_labeledValues) entry = entry->labeledValueBySettingLabel_value(label, value);
    return updated;
}

void KRPropertyGroupItem::_enumerateContactsAndValuesWithBlock(
    const std::function<void(KPContact&, KPLabeledValue&)>& block) const {
    KR_ASSERT(m_contacts.size() == m_labeledValues.size(),
              "We should have the same number of contacts and labeled values");
    // If the lists ever differ in length, the surplus is left out instead of reading past the
    // shorter one.
    const size_t count = std::min(m_contacts.size(), m_labeledValues.size());
    for (size_t i = 0; i < count; ++i) block(*m_contacts[i], *m_labeledValues[i]);
}

bool KRPropertyGroupItem::hasValueToSave(const base::Value& value) const {
    if (value.isAbsent()) return false;
    // Uses the row type's own display rule: a value that would be shown as nothing or as empty
    // text counts as no value, and saving then clears or removes it.
    std::optional<std::string> shown = displayStringForValue(value);
    return shown && !shown->empty();
}

void KRPropertyGroupItem::saveChanges() {
    if (!m_modified) return;
    const base::Value& current = m_labeledValue->value();
    const bool hasValue = hasValueToSave(current);
    const bool multiValue = KRContactView::isMultiValueProperty(m_property);
    const KRPropertyID propertyID = KPContact::propertyIDForProperty(m_property);
    const auto logAdded = [&] {
        KRUIDataCollector::sharedCollector()->logAddProperty_contact(propertyID,
                                                                     m_contact ? m_contact->record() : nullptr);
    };
    _enumerateContactsAndValuesWithBlock([&](KPContact& contact, KPLabeledValue& entry) {
        auto* writable = dynamic_cast<KPMutableContact*>(&contact);
        // Contacts that are not mutable or are read-only are passed over; the others are still
        // written.
        if (!writable || contact.isReadonly()) return;
        const base::Value stored = contact.valueForProperty(m_property);
        if (!multiValue) {
            // A single-valued property is cleared by storing an absent value. The return leaves
            // only this block, and the enumeration goes on to the next contact.
            if (!hasValue) return writable->setValue_forProperty({}, m_property);
            // Only filling a property that was absent or an empty string is logged as an addition,
            // not replacing a value.
            if (stored.isAbsent() || (stored.isString() && stored.asString()->empty())) logAdded();
            return writable->setValue_forProperty(current, m_property);
        }
        // The list is edited as a copy and written back whole at the end of the block. A property
        // without a list starts from an empty one.
        base::Array list = stored.asArray() ? *stored.asArray() : base::Array();
        const int32_t identifier = entry.multiValueIdentifier();
        auto match = list.end();
        // An entry without a valid identifier is not searched for, so it is appended as new and
        // cannot overwrite a stored one.
        if (isValidIdentifier(identifier)) {
            match = std::find_if(list.begin(), list.end(), [&](const base::Value& element) {
                RefPtr<KPLabeledValue> value = element.asObjectOf<KPLabeledValue>();
                return value && value->multiValueIdentifier() == identifier;
            });
        }
        // With stored identifiers 1, 3, 5 and an entry for 3, a value replaces the middle element
        // and an empty one leaves 1, 5. An entry not found is appended if it has a value, and
        // otherwise adds nothing.
        if (match != list.end()) {
            if (hasValue) *match = base::Value(RefPtr<base::Object>(&entry));
            else list.erase(match);
        } else if (hasValue) {
            list.emplace_back(RefPtr<base::Object>(&entry));
            logAdded();
        }
        writable->setValue_forProperty(base::Value(std::move(list)), m_property);
    });
    // Cleared once the contacts have been visited, so a second call without a new edit does
    // nothing.
    m_modified = false;
}

// ---- Debugging ---------------------------------------------------------------------------

std::string KRPropertyGroupItem::description() const {
    // "RO" appears only when the row has contacts and all of them are read-only.
    return base::format("<%@ %p> [%@] %@: %@ (%d contacts%@)", className(), base::FormatArg::pointer(this), m_property,
                        m_labeledValue->label().value_or("(null)"), displayValue().value_or("(null)"),
                        int(m_contacts.size()), isReadonly() ? ", RO" : "");
}
