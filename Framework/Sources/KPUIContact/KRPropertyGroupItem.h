#pragma once
// One value row of the current card: one labelled value of one contact
// property, standing for the equal values that one or more linked contacts
// hold. It gives the cell the texts of its label and value, turns an edit into
// a new labelled value for every contact it stands for, writes that into the
// contacts on save (in memory; saving to the database is the caller's) and
// names the URL a tap on the row opens. One subclass per kind of value
// changes formatting, equivalence, the choice of value and label when rows
// merge, and the URL. Main thread only.
//
//   Ref<KRPropertyGroupItem> row = KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(
//       value, "phoneNumbers", contact);          // a KRPropertyGroupPhoneItem
//   row->updateLabeledValueWithValue(row->valueForDisplayString("555-0199"));
//   row->saveChanges();                           // into each writable KPMutableContact

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Base/URL.h"
#include "Base/Value.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KRCardGroupItem.h"
#include "KPUIContact/KRPropertyGroupItemDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using KPContacts = std::vector<base::Ref<KPContact>>;

// The favourite type the card's star stands for (0, 1 and 2 are call,
// video-call and audio-call favourites).
inline constexpr int KRPropertyGroupItemFavoriteType = 3;

class KRPropertyGroupItem : public KRCardGroupItem {
public:
    // A new row of the class for the property. Without a labelled value the row
    // starts from emptyLabeledValue and holds no entries of its contacts.
    static base::Ref<KRPropertyGroupItem> propertyGroupItemWithLabeledValue_property_contact(
        base::RefPtr<KPLabeledValue> labeledValue, std::string_view property, base::RefPtr<KPContact> contact);
    static base::Ref<KRPropertyGroupItem> propertyGroupItemWithLabeledValue_property_contacts(
        base::RefPtr<KPLabeledValue> labeledValue, std::string_view property, const KPContacts& contacts);
    // A new row of the class for the property with only the property set.
    static base::Ref<KRPropertyGroupItem> newPropertyGroupItemForProperty(std::string_view property);
    // Refused: rows are made by the factories (an assertion, and nothing).
    static base::RefPtr<KRPropertyGroupItem> init();
    // A new row of the same class standing for the same entries and contacts
    // (the delegate, the transport flags and `modified` are not copied).
    base::Ref<KRPropertyGroupItem> copy() const;

    std::string cellClass() const override;

    // ---- What the row stands for
    const std::string& property() const { return m_property; }
    const KPContacts& contacts() const { return m_contacts; }
    void setContacts(KPContacts contacts) { m_contacts = std::move(contacts); }
    // Each contact's own entry, in the order of contacts().
    const KPLabeledValues& labeledValues() const { return m_labeledValues; }
    // The row's current label, value and value identifier.
    const base::Ref<KPLabeledValue>& labeledValue() const { return m_labeledValue; }
    // The contact whose entry gives the row its value.
    KPContact* contact() const { return m_contact.get(); }

    KRPropertyGroupItemDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPropertyGroupItemDelegate* delegate) { m_delegate = delegate; }

    // Transports offered for the value (set by the card).
    bool allowsMsgwave() const { return m_allowsMsgwave; }
    void setAllowsMsgwave(bool allows) { m_allowsMsgwave = allows; }
    bool allowsPhone() const { return m_allowsPhone; }
    void setAllowsPhone(bool allows) { m_allowsPhone = allows; }
    bool allowsEmail() const { return m_allowsEmail; }
    void setAllowsEmail(bool allows) { m_allowsEmail = allows; }
    // Edits not yet written into the contacts.
    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // ---- Texts
    // "_$!<Home>!$_", no value, identifier -1.
    virtual base::Ref<KPLabeledValue> emptyLabeledValue() const;
    std::optional<std::string> displayValue() const { return displayStringForValue(m_labeledValue->value()); }
    virtual std::optional<std::string> displayStringForValue(const base::Value& value) const;
    // Whether saving keeps the value: present, with a display text.
    virtual bool hasValueToSave(const base::Value& value) const;
    // The value a typed text stands for.
    virtual base::Value valueForDisplayString(const std::string& text) const;
    virtual std::optional<std::string> editingStringValue() const { return displayValue(); }
    virtual std::optional<std::string> displayLabel() const;
    // The hint of an empty text field: the property's localised name.
    std::optional<std::string> placeholderString() const;
    // What equivalence compares (and the card's identity queries send).
    virtual base::Value normalizedValue() const { return m_labeledValue->value(); }
    // What a tap on the row opens; nothing for most kinds.
    virtual std::optional<base::URL> defaultActionURL() const { return std::nullopt; }
    bool isEmpty() const { return m_labeledValue->value().isAbsent(); }
    // NO without contacts; else YES when every contact of the row is read-only.
    bool isReadonly() const;
    virtual bool canRemove() const { return !isReadonly(); }
    bool isFavoriteOfType(int type) const;
    bool isFavorite() const { return isFavoriteOfType(KRPropertyGroupItemFavoriteType); }
    // Every identifier but -1, which names the tone slot of "ringtone" only.
    bool isValidIdentifier(int32_t identifier) const;

    // ---- Merging rows of linked contacts
    virtual bool isEquivalentToItem(const KRPropertyGroupItem* other) const;
    virtual bool isEquivalentToItem_whenEditing(const KRPropertyGroupItem* other, bool editing) const;
    // Takes the other row's entries and contacts, and the better value and label.
    void mergeItem(const KRPropertyGroupItem* other);
    virtual base::Value bestValue(const KRPropertyGroupItem* other) const;
    virtual std::optional<std::string> bestLabel(const KRPropertyGroupItem* other) const;

    // ---- Editing and saving
    void updateLabeledValueWithValue(const base::Value& value);
    void updateLabeledValueWithLabel(const std::optional<std::string>& label);
    // The row value with label and value replaced; every contact's entry takes
    // them too, each keeping its own identifier.
    base::Ref<KPLabeledValue> updateWithLabel_value(const std::optional<std::string>& label, const base::Value& value);
    // Writes a modified row into each writable contact it stands for.
    void saveChanges();

    // Each contact with its own entry, in order.
    void _enumerateContactsAndValuesWithBlock(const std::function<void(KPContact&, KPLabeledValue&)>& block) const;

    std::string description() const override;

protected:
    explicit KRPropertyGroupItem(std::string property) : m_property(std::move(property)) {}

    // normalizedValue, worked out once per row value: merging compares each
    // row with every row before it.
    const base::Value& cachedNormalizedValue() const;

    // The value as an object of the row's kind, or nothing.
    template <typename T> base::RefPtr<T> valueAs() const { return m_labeledValue->value().asObjectOf<T>(); }
    // Whether the two rows stand for a contact in common.
    bool sharesContactWith(const KRPropertyGroupItem& other) const;
    // The text of a key of the database library's table "Localized" (the
    // assistant's when its localisation is on), else `defaultText`.
    static std::string localizedDatabaseString(std::string_view key, std::string_view defaultText);
    // The contact's localised name of the row's property.
    std::optional<std::string> localizedPropertyName() const;
    // The label of a row of a service: the service's name under the key
    // `keyFormat` ("%@ SERVICE_NAME") of the table "Localized", else the
    // service itself; the property's name for a row without a service.
    std::optional<std::string> serviceLabel(const std::optional<std::string>& service, std::string_view keyFormat) const;
    // The base rule; else, for rows of two contacts whose values are both a T,
    // what `rule` says of the two values.
    template <typename T, typename Rule> bool isEquivalentOrMatches(const KRPropertyGroupItem* other, Rule rule) const {
        if (KRPropertyGroupItem::isEquivalentToItem(other)) return true;
        if (!other || contact() == other->contact()) return false;
        base::RefPtr<T> mine = valueAs<T>(), theirs = other->labeledValue()->value().template asObjectOf<T>();
        return mine && theirs && rule(*mine, *theirs);
    }
    // Services are named without regard to case.
    static bool isService(const std::optional<std::string>& service, std::string_view name);
    // The text as one URL component: every reserved character escaped.
    static std::string escapedURLComponent(std::string_view text);

private:
    void setUp(base::RefPtr<KPLabeledValue> labeledValue, const KPContacts& contacts);

    std::string m_property;
    KPContacts m_contacts;
    KPLabeledValues m_labeledValues;
    base::Ref<KPLabeledValue> m_labeledValue = KPLabeledValue::labeledValueWithLabel_value(std::nullopt, {});
    base::RefPtr<KPContact> m_contact;
    base::WeakDelegate<KRPropertyGroupItemDelegate> m_delegate;
    bool m_allowsMsgwave = false;
    bool m_allowsPhone = false;
    bool m_allowsEmail = false;
    bool m_modified = false;
    // Shared with the row's copies, which start from the same value.
    struct NormalizedValue {
        std::optional<base::Value> of;  // the row value it was worked out from
        base::Value value;
    };
    std::shared_ptr<NormalizedValue> m_normalized = std::make_shared<NormalizedValue>();
};
