/*
 * Makes the row on first request and wraps it in a new list each time.
 */
#include "KPUIContact/KRCardGlimcallGroup.h"

std::optional<KRCardGroupItems> KRCardGlimcallGroup::displayItems() {
    if (!m_item) m_item = KRCardGlimcallGroupItem::init().ptr();
    return KRCardGroupItems{*m_item};
}
