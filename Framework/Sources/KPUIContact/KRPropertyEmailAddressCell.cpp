/*
 * Lays out an e-mail row's star and its two transport buttons from the current item, the editing
 * state and the VIP flag. Changes to the flag or the item, and view updates, end in showStar(),
 * which is told how the star stood before so that constraints are renewed only on a real change.
 */
#include "KPUIContact/KRPropertyEmailAddressCell.h"

#include "KPUIContact/KRCachingTableView.h"
#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KRTransportButton.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyEmailAddressCell> registration("KRPropertyEmailAddressCell");
}  // namespace

KRPropertyEmailAddressCell::~KRPropertyEmailAddressCell() = default;

void KRPropertyEmailAddressCell::setVIP(bool vip) {
    m_VIP = vip;
    _updateStar();
}

void KRPropertyEmailAddressCell::updateWithPropertyItem(KRPropertyGroupItem* item) {
    KRPropertySimpleCell::updateWithPropertyItem(item);
    _updateStar();
}

void KRPropertyEmailAddressCell::_updateView() {
    // The simple cell knows only favourites; the star's state before it counts.
    const bool wasHidden = star()->isHidden();
    KRPropertySimpleCell::_updateView();
    showStar(wasHidden);
}

void KRPropertyEmailAddressCell::_updateStar() { showStar(star()->isHidden()); }

void KRPropertyEmailAddressCell::showStar(bool wasHidden) {
    KRPropertyGroupItem* item = propertyItem();
    // Editing hides the star whatever else holds. A VIP row shows it even without an item.
    const bool hidden = isEditing() || !(m_VIP || (item && item->isFavorite()));
    star()->setHidden(hidden);
    // The label's room depends on the star.
    if (hidden != wasHidden) setNeedsUpdateDisplayConstraints();
}

void KRPropertyEmailAddressCell::updateTransportButtons() {
    // While editing, the button types set earlier are left as they are.
    if (isEditing()) return;
    KRPropertyGroupItem* item = propertyItem();
    const bool mail = allowsActions() && item && item->allowsEmail();
    const bool message = allowsActions() && item && item->allowsMsgwave();
    // Both kinds allowed gives mail then message with cellular telephony, and message then mail
    // without it.
    if (mail && message) {
        if (KRCapabilitiesManager::defaultCapabilitiesManager().hasCellularTelephonyCapability())
            setTransportTypes(KRTransportTypeMail, KRTransportTypeMessage);
        else setTransportTypes(KRTransportTypeMessage, KRTransportTypeMail);
    } else {
        // Mail alone ends here as (0, 0), which also clears types left from an earlier item.
        setTransportTypes(message ? int64_t(KRTransportTypeMessage) : 0, 0);
    }
}

bool KRPropertyEmailAddressCell::shouldPerformDefaultAction() {
    KRPropertyGroupItem* item = propertyItem();
    return !isEditing() && item && (item->allowsEmail() || item->allowsMsgwave());
}
