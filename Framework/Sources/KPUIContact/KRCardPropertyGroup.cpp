/*
 * Turns one property of the card's linked contacts into rows and writes edits back. Loading makes
 * one item per value and contact; each mode then merges copies of equivalent items into its own
 * cached rows. The editing rows are also the working state: adding and removing change them in
 * place, removed items wait in a separate list, and saveChanges writes both. reloadData throws all
 * of this away and reads the contacts again, so unsaved edits must be saved before it.
 */
#include "KPUIContact/KRCardPropertyGroup.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRInstantMessagePickerController.h"
#include "KPUIContact/KRPropertyPlaceholderItem.h"
#include "KPUIContact/KRSocialProfileServicePickerController.h"

#include <algorithm>
#include <limits>
#include <set>

using base::Ref;
using base::RefPtr;

namespace {

bool contains(const std::vector<std::string>& list, std::string_view key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// Null for a row of another kind, such as an action row, so callers can test and skip in one step.
KRPropertyGroupItem* propertyItem(const Ref<KRCardGroupItem>& row) {
    return dynamic_cast<KRPropertyGroupItem*>(const_cast<KRCardGroupItem*>(row.ptr()));
}

bool isPlaceholder(const Ref<KRCardGroupItem>& row) {
    return dynamic_cast<const KRPropertyPlaceholderItem*>(row.ptr()) != nullptr;
}

}  // namespace

Ref<KRCardPropertyGroup> KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(std::string property,
                                                                                          RefPtr<KPContact> contact,
                                                                                          KPContacts contacts) {
    return base::adoptRef(new KRCardPropertyGroup(std::move(property), std::move(contact), std::move(contacts)));
}

KRCardPropertyGroup::KRCardPropertyGroup(std::string property, RefPtr<KPContact> contact, KPContacts contacts)
    : KRCardGroup(std::move(contact)), m_property(std::move(property)), m_contacts(std::move(contacts)) {
    // Runs in the body because loading reads the property, the contacts and the base class's
    // contact, which must be set by then.
    _loadPropertyItems();
}

// ---- What the property is --------------------------------------------------------------

bool KRCardPropertyGroup::isMultiValue() const { return KRContactView::isMultiValueProperty(m_property); }
bool KRCardPropertyGroup::isFixedValue() const { return KRContactView::isFixedValueProperty(m_property); }

bool KRCardPropertyGroup::isMultiLine() const {
    return m_property == KPContactPostalAddressesProperty || m_property == KPContactNoteProperty;
}

bool KRCardPropertyGroup::isRequired() const {
    if (contains(KRContactView::requiredNameProperties(), m_property)) return true;
    // The note is required only for a known contact; an unknown one, or no contact at all, gets no
    // empty note row on this ground.
    return m_property == KPContactNoteProperty && contact() && !contact()->isUnknown();
}

// A single-valued property can be added only while no property row is displayed; action rows do
// not count. Asking may build and cache the display rows.
bool KRCardPropertyGroup::allowsAdding() {
    if (isFixedValue()) return false;
    if (isMultiValue()) return true;
    std::optional<KRCardGroupItems> rows = displayItems();
    return !rows ||
           std::none_of(rows->begin(), rows->end(), [](const Ref<KRCardGroupItem>& r) { return propertyItem(r); });
}

// ---- Rows ------------------------------------------------------------------------------

void KRCardPropertyGroup::_loadPropertyItems() {
    m_propertyItems.clear();
    const bool multiValue = isMultiValue();
    // Keeps an item for a contact that lacks a single value, so there is a row to type into. With
    // two linked contacts, one lacking a required name, both get an item. A multi-valued property
    // gains nothing from it, as there is no element to loop over.
    const bool keepEmpty = isRequired() || m_isAdded;
    for (const Ref<KPContact>& linked : m_contacts) {
        const base::Value value = linked->valueForProperty(m_property);
        if (value.isAbsent() && !keepEmpty) continue;
        if (multiValue) {
            // Elements that are not labeled values are skipped.
            for (const base::Value& element : value.asArray() ? *value.asArray() : base::Array())
                if (RefPtr<KPLabeledValue> entry = element.asObjectOf<KPLabeledValue>())
                    m_propertyItems.push_back(KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(
                        entry, m_property, linked.ptr()));
            continue;
        }
        // A single value is wrapped without a label, so that merging, editing and saving handle
        // both kinds of property alike.
        m_propertyItems.push_back(KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(
            KPLabeledValue::labeledValueWithLabel_value(std::nullopt, value), m_property, linked.ptr()));
    }
}

KRPropertyGroupItem* KRCardPropertyGroup::_itemToBeMergedWith_fromItems_forEditing(const KRPropertyGroupItem& item,
                                                                                   const KRCardGroupItems& items,
                                                                                   bool editing) {
    // The first equivalent row in list order wins. What counts as equivalent depends on the mode,
    // so display and editing can end up with different numbers of rows.
    for (const Ref<KRCardGroupItem>& row : items)
        if (KRPropertyGroupItem* candidate = propertyItem(row))
            if (candidate->isEquivalentToItem_whenEditing(&item, editing)) return candidate;
    return nullptr;
}

KRCardGroupItems KRCardPropertyGroup::_mergeItems_forEditing(bool editing) const {
    KRCardGroupItems merged;
    if (!_shoulShowGroupWhenEditing(editing)) return merged;
    for (const Ref<KRPropertyGroupItem>& item : m_propertyItems) {
        // Each mode merges rows of its own: a row that absorbed others for
        // display must not absorb them a second time for editing.
        Ref<KRPropertyGroupItem> row = item->copy();
        // The first of several equivalent items becomes the row and absorbs the later ones, so two
        // linked contacts with an equivalent number show one row. Order follows first appearance.
        if (KRPropertyGroupItem* into = _itemToBeMergedWith_fromItems_forEditing(*row, merged, editing))
            into->mergeItem(row.ptr());
        else merged.push_back(row);
    }
    return merged;
}

bool KRCardPropertyGroup::_shoulShowGroupWhenEditing(bool editing) const {
    // Editing hides nothing, so a value can be entered where display shows none.
    if (editing) return true;
    if (m_property == KPContactRingtoneProperty || m_property == KPContactTextToneProperty)
        return std::any_of(m_propertyItems.begin(), m_propertyItems.end(),
                           [](const Ref<KRPropertyGroupItem>& item) { return !item->isEmpty(); });
    // For an unknown contact an empty note is hidden; text on one of the linked contacts is enough
    // to show the rows.
    if (m_property == KPContactNoteProperty && contact() && contact()->isUnknown())
        return std::any_of(m_propertyItems.begin(), m_propertyItems.end(), [](const Ref<KRPropertyGroupItem>& item) {
            return !item->labeledValue()->value().stringOr().empty();
        });
    return true;
}

std::optional<KRCardGroupItems> KRCardPropertyGroup::displayItems() {
    if (m_displayItems) return m_displayItems;
    KRCardGroupItems rows = _mergeItems_forEditing(false);
    // This empty list is not cached, so the next request merges again. With m_showActionsWhenEmpty
    // set, the action rows are returned on their own.
    if (rows.empty() && !m_showActionsWhenEmpty) return KRCardGroupItems();
    const KRCardGroupItems& actions = actionItems();
    // The action rows are copied into the cached list, so an action filed after this shows only
    // once reloadData has dropped the list.
    rows.insert(rows.end(), actions.begin(), actions.end());
    m_displayItems = std::move(rows);
    return m_displayItems;
}

std::optional<KRCardGroupItems> KRCardPropertyGroup::editingItems() {
    if (m_editingItems) return m_editingItems;
    KRCardGroupItems rows = _mergeItems_forEditing(true);
    // The placeholder goes last and only while there is room for another value; the counting and
    // inserting code below depends on that position.
    if (!_arrayContainsMaxAllowedItems(rows)) rows.push_back(KRPropertyPlaceholderItem::initWithProperty(m_property));
    m_editingItems = std::move(rows);
    return m_editingItems;
}

// Pending deletions are dropped along with the edited rows, and the items are read afresh from the
// contacts.
void KRCardPropertyGroup::reloadData() {
    m_displayItems.reset();
    m_editingItems.reset();
    m_deletedItems.clear();
    _loadPropertyItems();
}

// ---- Editing ---------------------------------------------------------------------------

bool KRCardPropertyGroup::_arrayContainsMaxAllowedItems(const KRCardGroupItems& rows) const {
    size_t count = rows.size();
    // The placeholder is not a value. With a maximum of 2, one value plus placeholder counts 1 and
    // leaves room; two values plus placeholder count 2 and are full.
    if (count > 0 && isPlaceholder(rows.back())) --count;
    if (isFixedValue() || !isMultiValue()) return count > 0;
    const int maximum =
        contact() ? contact()->maximumNumberOfValuesForProperty(m_property) : std::numeric_limits<int32_t>::max();
    // A negative maximum is raised to 0 first, since as a size_t it would become a huge limit; 0
    // means full from the start. Without a contact the limit is practically absent.
    return count >= size_t(std::max(maximum, 0));
}

bool KRCardPropertyGroup::canAddEditingItem() const {
    // Rows not requested yet count as none, so the answer is then based on an empty list.
    return !_arrayContainsMaxAllowedItems(m_editingItems.value_or(KRCardGroupItems()));
}

bool KRCardPropertyGroup::addEditingItem() {
    if (!canAddEditingItem()) return false;
    // With no editing rows yet there is nothing to insert into. The added flag is set before the
    // reload so that loading keeps an empty single value, and the rows appear when editingItems is
    // next asked.
    if (!m_editingItems || m_editingItems->empty()) {
        setIsAdded(true);
        reloadData();
        return true;
    }
    // The new value is tied to the linked contacts that can be written; read-only ones are left
    // out.
    KPContacts writable;
    std::copy_if(m_contacts.begin(), m_contacts.end(), std::back_inserter(writable),
                 [](const Ref<KPContact>& c) { return !c->isReadonly(); });
    Ref<KRPropertyGroupItem> item = KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contacts(
        emptyLabeledValue().ptr(), m_property, writable);
    KRCardGroupItems& rows = *m_editingItems;
    // Goes in above the placeholder. With a maximum of 3, two values plus placeholder become three
    // values plus placeholder, and the next line then takes the placeholder away.
    rows.insert(isPlaceholder(rows.back()) ? rows.end() - 1 : rows.end(), item);
    if (_arrayContainsMaxAllowedItems(rows) && isPlaceholder(rows.back())) rows.pop_back();
    return true;
}

void KRCardPropertyGroup::removeEditingItem(KRPropertyGroupItem* item) {
    if (!item) return;
    // Erasing the row may drop the last other reference, and the item is still needed for the
    // deletion below.
    Ref<KRPropertyGroupItem> keep(*item);
    if (m_editingItems) {
        KRCardGroupItems& rows = *m_editingItems;
        auto found =
            std::find_if(rows.begin(), rows.end(), [&](const Ref<KRCardGroupItem>& r) { return r.ptr() == item; });
        if (found != rows.end()) {
            rows.erase(found);
            // Removing a value can make room again: three values of a maximum of 3 have no
            // placeholder, and after one is removed it comes back at the end.
            if (!_arrayContainsMaxAllowedItems(rows) && (rows.empty() || !isPlaceholder(rows.back())))
                rows.push_back(KRPropertyPlaceholderItem::initWithProperty(m_property));
        }
    }
    // The absent value is what saving later writes to the contact; nothing is written until
    // saveChanges. This happens even if the item was not among the editing rows.
    item->updateLabeledValueWithValue(base::Value());
    m_deletedItems.push_back(keep);
}

// ---- Saving ----------------------------------------------------------------------------

void KRCardPropertyGroup::_updateNameValuesForItems(const KRCardGroupItems& items) {
    if (!contains(KRContactView::nameProperties(), m_property)) return;
    // The first modified row decides for all. If rows hold Ann and Anne and the second is changed
    // to Anna, both become Anna; if both were changed, the upper one wins.
    auto first = std::find_if(items.begin(), items.end(), [](const Ref<KRCardGroupItem>& row) {
        KRPropertyGroupItem* item = propertyItem(row);
        return item && item->modified();
    });
    if (first == items.end()) return;
    // A cleared name is passed on too, so that no linked record keeps its own.
    const base::Value value = propertyItem(*first)->labeledValue()->value();
    // The value was copied beforehand, because this loop also updates the row it came from.
    for (const Ref<KRCardGroupItem>& row : items)
        if (KRPropertyGroupItem* item = propertyItem(row)) item->updateLabeledValueWithValue(value);
}

void KRCardPropertyGroup::saveChangesForItems(const KRCardGroupItems& items) {
    // Comes before the loop, which saves only items that report a change, so names passed on to
    // other rows are saved as well.
    _updateNameValuesForItems(items);
    for (const Ref<KRCardGroupItem>& row : items)
        if (KRPropertyGroupItem* item = propertyItem(row); item && item->modified()) item->saveChanges();
}

void KRCardPropertyGroup::saveChanges() {
    KRCardGroupItems deleted(m_deletedItems.begin(), m_deletedItems.end());
    // Removed items are no longer among the editing rows, so they need a pass of their own. As a
    // separate list, a cleared name spreads only among the removed items, not to the rows that
    // remain.
    saveChangesForItems(deleted);
    if (m_editingItems) saveChangesForItems(*m_editingItems);
    // Emptied so that a second save does not write the same deletions again.
    m_deletedItems.clear();
}

// ---- New values ------------------------------------------------------------------------

std::optional<std::string> KRCardPropertyGroup::_nextAvailableLabelInLabels_withValueSelector(
    const std::vector<std::string>& labels, const ValueSelector& selector) const {
    // Also guards the modulo at the end, which would divide by zero for an empty list.
    if (labels.empty()) return std::nullopt;
    std::set<std::string> used;
    // Used labels are read from the editing rows, unsaved ones included, so values added one after
    // another get different labels. Before those rows exist, the first label is chosen.
    for (const Ref<KRCardGroupItem>& row : m_editingItems.value_or(KRCardGroupItems())) {
        KRPropertyGroupItem* item = propertyItem(row);
        if (!item) continue;
        std::optional<std::string> key;
        if (selector) {
            const base::Value& value = item->labeledValue()->value();
            if (value.isAbsent()) continue;
            // Two levels of optional: an empty outer one means the value is of the wrong kind, an
            // empty inner one means it has no service and marks nothing as used.
            std::optional<std::optional<std::string>> answer = selector(value);
            KR_ASSERT(answer.has_value(), "A valueSelector has been specified but the value doesn’t support it.");
            if (answer) key = *answer;
        } else {
            key = item->labeledValue()->label();
        }
        if (key) used.insert(*key);
    }
    for (const std::string& label : labels)
        if (!used.count(label)) return label;
    // When all labels are taken, one is repeated. With three labels all in use and one custom
    // label besides, 4 % 3 gives index 1, the second label.
    return labels[used.size() % labels.size()];
}

std::optional<std::string> KRCardPropertyGroup::_nextAvailableSocialService() const {
    return _nextAvailableLabelInLabels_withValueSelector(
        KRSocialProfileServicePickerController::defaultServices(),
        [](const base::Value& value) -> std::optional<std::optional<std::string>> {
            RefPtr<KPSocialProfile> profile = value.asObjectOf<KPSocialProfile>();
            if (!profile) return std::nullopt;
            return profile->service();
        });
}

std::optional<std::string> KRCardPropertyGroup::_nextAvailableInstantMessageService() const {
    // No service is suggested when the contact does not support them.
    if (!contact() || !contact()->supportsInstantMessageService()) return std::nullopt;
    return _nextAvailableLabelInLabels_withValueSelector(
        KRInstantMessagePickerController::defaultServices(),
        [](const base::Value& value) -> std::optional<std::optional<std::string>> {
            RefPtr<KPInstantMessageAddress> address = value.asObjectOf<KPInstantMessageAddress>();
            if (!address) return std::nullopt;
            return address->service();
        });
}

std::optional<std::string> KRCardPropertyGroup::_nextAvailableLabel() const {
    if (m_property == KPContactSocialProfilesProperty) return _nextAvailableSocialService();
    if (m_property == KPContactInstantMessageAddressesProperty) return _nextAvailableInstantMessageService();
    // With no selector the rows' own labels are compared. Without a contact the list is empty, and
    // so is the result.
    return _nextAvailableLabelInLabels_withValueSelector(
        contact() ? contact()->supportedLabelsForProperty(m_property) : std::vector<std::string>(), nullptr);
}

Ref<KPLabeledValue> KRCardPropertyGroup::emptyLabeledValue() const {
    // Chosen before the new value joins the rows, so it cannot count itself as used. For social
    // profiles and instant messages this is a service name, which serves both as the service and
    // as the label.
    std::optional<std::string> label = nextAvailableLabel();
    // Stays absent for other properties, so their new row starts without a value.
    base::Value value;
    if (m_property == KPContactSocialProfilesProperty)
        value = base::Value(RefPtr<base::Object>(KPSocialProfile::socialProfileWithUsername_service("", label).ptr()));
    else if (m_property == KPContactInstantMessageAddressesProperty)
        value = base::Value(
            RefPtr<base::Object>(KPInstantMessageAddress::instantMessageAddressWithUsername_service("", label).ptr()));
    return KPLabeledValue::labeledValueWithLabel_value(std::move(label), value);
}

std::string KRCardPropertyGroup::description() const {
    // Reports the rows built so far without building any: 0 can also mean that the mode was not
    // requested yet.
    return base::format("<%@ %p> [%@]: %d/%d items, %d actions", className(), base::FormatArg::pointer(this), m_property,
                        int(m_displayItems ? m_displayItems->size() : 0),
                        int(m_editingItems ? m_editingItems->size() : 0), int(actions().size()));
}
