/*
 * Builds a sheet with one button per item and maps a pressed button back to its item. The button's
 * tag, not its index, leads back into m_items, which the sheet keeps for as long as it lives. A
 * caller asks needsDisambiguation() first: if it is false the default item can be used without
 * showing anything, otherwise the pressed index goes to propertyItemForButtonIndex().
 */
#include "KPUIContact/KRPropertyDisambiguationSheet.h"

#include "Base/Assert.h"
#include "KRFrameworkBundles.h"

base::Ref<KRPropertyDisambiguationSheet> KRPropertyDisambiguationSheet::initWithContact_propertyItems(
    base::RefPtr<KPContact> contact, const KRPropertyGroupItems& items) {
    return base::adoptRef(new KRPropertyDisambiguationSheet(std::move(contact), items));
}

KRPropertyDisambiguationSheet::KRPropertyDisambiguationSheet(base::RefPtr<KPContact> contact,
                                                             const KRPropertyGroupItems& items)
    : m_contact(std::move(contact)), m_items(items) {
    // The first tag of each button is the position of its item.
    for (size_t i = 0; i < m_items.size(); ++i)
        kr_addButtonWithTitle_label_tag(m_items[i]->displayValue().value_or(""), m_items[i]->displayLabel().value_or(""),
                                        int32_t(i));
    // One item gives one button and no Cancel, so needsDisambiguation() stays false; two items
    // give three buttons.
    if (numberOfButtons() > 1) setCancelButtonIndex(addButtonWithTitle(KRLocalizedFrameworkString("CANCEL")));
}

KRPropertyGroupItem* KRPropertyDisambiguationSheet::defaultPropertyItem() const {
    if (needsDisambiguation()) {
        KR_ASSERT_NOT_REACHED("The default item is only valid if disambiguation is not needed.");
        return nullptr;
    }
    return propertyItemForButtonIndex(0);
}

KRPropertyGroupItem* KRPropertyDisambiguationSheet::propertyItemForButtonIndex(int64_t index) const {
    if (index < 0 || index >= numberOfButtons()) return nullptr;
    const int32_t tag = kr_tagAtIndex(index);
    // The tag is checked before it indexes m_items; a button whose tag names no item gives null.
    if (tag < 0 || size_t(tag) >= m_items.size()) return nullptr;
    return m_items[size_t(tag)].ptr();
}
