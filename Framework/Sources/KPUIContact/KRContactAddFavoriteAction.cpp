/*
 * Offers a contact's phone numbers and the two call kinds as favourites in an action sheet and
 * stores the one that was tapped. A query scheduled at construction asks the identity service
 * which items can be reached; the answers land in m_glimcallableItems and only steer which item a
 * call favourite is filed under, not whether it is offered. canPerformAction and
 * performActionWithSender both filter the items anew. The dismissal of the sheet leads through
 * finishSheet to _saveFavorite_withType and then to actionDidFinish.
 */
#include "KPUIContact/KRContactAddFavoriteAction.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KRCapabilitiesManager.h"
#include "KRFavoritesList.h"
#include "KRFrameworkBundles.h"
#include "KRUIDataCollector.h"
#include "KRWeakReference.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"

#include <map>

using base::Ref;
using base::RefPtr;

namespace {

bool isPhoneItem(const KRPropertyGroupItem& item) { return item.property() == KPContactPhoneNumbersProperty; }
bool isEmailItem(const KRPropertyGroupItem& item) { return item.property() == KPContactEmailAddressesProperty; }

// Tags of the sheet's video-call and audio-call buttons (the phone buttons
// carry their item); the sheet's own Cancel carries -1.
constexpr int32_t kPhoneButtonTag = 0;

// Gives the destination type to log; a type that is neither call kind counts as a phone number.
std::string_view destinationTypeOfFavorite(int type) {
    switch (type) {
    case KRFavoriteTypeGlimcall: return KRUIContactActionDestinationTypeGlimcall;
    case KRFavoriteTypeGlimcallAudio: return KRUIContactActionDestinationTypeGlimcallAudio;
    default: return KRUIContactActionDestinationTypePhoneNumber;
    }
}

}  // namespace

Ref<KRContactAddFavoriteAction> KRContactAddFavoriteAction::initWithContact_propertyItems(RefPtr<KPContact> contact,
                                                                                          KRPropertyGroupItems items) {
    return base::adoptRef(new KRContactAddFavoriteAction(std::move(contact), std::move(items)));
}

KRContactAddFavoriteAction::KRContactAddFavoriteAction(RefPtr<KPContact> contact, KRPropertyGroupItems items)
    : KRPropertyAction(std::move(contact), std::move(items)) {
    // Without a loaded identity service m_registered stays false and the query later returns at
    // once. Call favourites can still be offered then, just chosen without knowing who is
    // reachable.
    if (svc::IdentityService* identity = svc::Identity::loaded()) {
        identity->addQueryListener(kIdentityListener, svc::identity::kVideoCallService);
        identity->addQueryDelegate(this);
        m_registered = true;
    }
    // Once the card has finished setting up.
    Ref<KRWeakReference> weak = KRWeakReference::weakReferenceWithObject(*this);
    // The block holds a weak reference, so a pending query does not keep the action alive. Passing
    // this as the owner is what lets the destructor cancel it.
    base::RunLoop::main().schedule(
        0,
        [weak] {
            if (auto self = weak->retainedReferenceAs<KRContactAddFavoriteAction>()) self->_queryGlimcallStatus();
        },
        this, "query");
}

KRContactAddFavoriteAction::~KRContactAddFavoriteAction() {
    base::RunLoop::main().cancelAll(this);
    // Undoes just what the constructor registered, and asks for the service again because it may
    // no longer be there.
    if (m_registered) {
        if (svc::IdentityService* identity = svc::Identity::loaded()) {
            identity->removeQueryListener(kIdentityListener, svc::identity::kVideoCallService);
            identity->removeQueryDelegate(this);
        }
    }
    // A copy of the handler may still be held by a running request; it reaches the action through
    // the weak reference and stops when that gives nothing.
    m_idQueryResultHandler = nullptr;
}

bool KRContactAddFavoriteAction::allowGlimcallAudioFavorites() const {
    return m_allowGlimcallAudioFavorites &&
           KRCapabilitiesManager::defaultCapabilitiesManager().isGlimcallAudioAvailable();
}

// ---- Identity query --------------------------------------------------------------------

void KRContactAddFavoriteAction::_queryGlimcallStatus() {
    svc::IdentityService* identity = m_registered ? svc::Identity::loaded() : nullptr;
    if (!identity) return;
    // Keyed by destination, because the answers come back by destination. When two items lead to
    // the same one, emplace keeps the first and it is asked about once.
    std::map<std::string, Ref<KRPropertyGroupItem>> items;
    for (const Ref<KRPropertyGroupItem>& item : propertyItems()) {
        const base::Value value = item->normalizedValue();
        const std::string* text = value.asString();
        // Items whose normalized value is not a string cannot be turned into a destination and are
        // left out, as are those that are neither phone numbers nor email addresses.
        if (!text) continue;
        std::optional<std::string> destination;
        if (isPhoneItem(*item)) destination = identity->destinationForPhoneNumber(*text, "", false);
        else if (isEmailItem(*item)) destination = identity->destinationForEmailAddress(*text);
        if (destination) items.emplace(*destination, item);
    }
    // With nothing to ask, no handler is set either, so later status updates are ignored.
    if (items.empty()) return;
    KR_LOG_DIAGNOSTIC(
        base::format("Add to favourites asks the identity service about %@ destinations", int64_t(items.size())));

    Ref<KRWeakReference> weak = KRWeakReference::weakReferenceWithObject(*this);
    // Kept in a member because idStatusUpdatedForDestinations_service runs it again for later
    // changes. It owns the destination map, but holds the action weakly; a strong reference would
    // be a cycle through that member.
    m_idQueryResultHandler = [weak, items](const svc::DestinationStatuses& statuses) {
        KR_LOG_DIAGNOSTIC(base::format("Add to favourites heard %@ identity answers", int64_t(statuses.size())));
        RefPtr<KRContactAddFavoriteAction> self = weak->retainedReferenceAs<KRContactAddFavoriteAction>();
        if (!self) return;
        // Each batch of answers builds a fresh list that replaces the old one. Destinations that
        // were not asked about are skipped.
        KRPropertyGroupItems reachable;
        for (const auto& [destination, status] : statuses) {
            if (status != svc::identity::kStatusValid) continue;
            if (auto found = items.find(destination); found != items.end()) reachable.push_back(found->second);
        }
        self->m_glimcallableItems = std::move(reachable);
    };
    std::vector<std::string> destinations;
    for (const auto& entry : items) destinations.push_back(entry.first);
    // The request gets its own copy of the handler, so its callback does not depend on the member
    // still being set or on the action being alive.
    auto handler = m_idQueryResultHandler;
    if (!identity->requestStatusForDestinations(
            std::move(destinations), svc::identity::kVideoCallService, kIdentityListener,
            [handler](const svc::DestinationStatuses& statuses) { handler(statuses); }))
        KR_LOG_DIAGNOSTIC("Add to favourites could not ask the identity service");
}

void KRContactAddFavoriteAction::idStatusUpdatedForDestinations_service(const svc::DestinationStatuses& statuses,
                                                                        const std::string& service) {
    // Updates for other services are dropped, and so are those that come before the query has set
    // up a handler.
    if (service != svc::identity::kVideoCallService || !m_idQueryResultHandler) return;
    KR_LOG_DIAGNOSTIC("Add to favourites heard of changed identity statuses");
    // The copy keeps the function alive while it runs, even if the member is cleared or replaced
    // meanwhile.
    auto handler = m_idQueryResultHandler;
    handler(statuses);
}

// ---- Filter and sheet ------------------------------------------------------------------

void KRContactAddFavoriteAction::_filterFavoritedItems() const {
    // Phone favourites are tracked per number, call favourites per contact: one video favourite on
    // any number or address is enough to stop offering video, while each number not yet a phone
    // favourite stays on offer.
    m_filteredPhoneItems.clear();
    for (const Ref<KRPropertyGroupItem>& item : propertyItems()) {
        if (isPhoneItem(*item) && !item->isFavoriteOfType(KRFavoriteTypePhone)) m_filteredPhoneItems.push_back(item);
        if (!isPhoneItem(*item) && !isEmailItem(*item)) continue;
        if (item->isFavoriteOfType(KRFavoriteTypeGlimcall)) m_hasGlimcallFavorite = true;
        if (item->isFavoriteOfType(KRFavoriteTypeGlimcallAudio)) m_hasGlimcallAudioFavorite = true;
    }
}

bool KRContactAddFavoriteAction::canPerformAction() const {
    _filterFavoritedItems();
    // One open choice is enough. A contact whose two numbers are both phone favourites can still
    // perform the action if video is allowed and has no favourite yet.
    return (m_allowPhoneFavorites && !m_filteredPhoneItems.empty()) ||
           (m_allowGlimcallFavorites && !m_hasGlimcallFavorite) ||
           (allowGlimcallAudioFavorites() && !m_hasGlimcallAudioFavorite);
}

void KRContactAddFavoriteAction::performActionWithSender(base::Object* sender) {
    // Without a delegate nobody could present the sheet, so nothing is built and no self-reference
    // is taken.
    auto delegate = lockDelegate();
    if (!delegate) return;
    _filterFavoritedItems();
    Ref<KRActionSheet> sheet = KRActionSheet::init();
    sheet->setTitle(KRLocalizedFrameworkString("PHONE_ACTION_FAVORITES_SHEET_TITLE"));
    m_sheetPhoneItems.clear();
    if (m_allowPhoneFavorites) {
        // The phone buttons have to come first, since finishSheet takes an index below the size of
        // m_sheetPhoneItems for a phone number. With two numbers and both call kinds the indices
        // are 0 and 1 for the numbers, 2 for video, 3 for audio and 4 for Cancel.
        for (const Ref<KRPropertyGroupItem>& item : m_filteredPhoneItems) {
            sheet->kr_addButtonWithTitle_label_tag_tag2_tag3(
                item->displayValue().value_or(""), item->displayLabel().value_or(""), kPhoneButtonTag, 0, item.ptr());
            // Holds a reference to the item for as long as the sheet is up, because the button was
            // handed a bare pointer to it.
            m_sheetPhoneItems.push_back(item);
        }
    }
    if (m_allowGlimcallFavorites && !m_hasGlimcallFavorite)
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("PHONE_ACTION_VIDEO_CONFERENCE"),
                                         KRFavoriteTypeGlimcall);
    if (allowGlimcallAudioFavorites() && !m_hasGlimcallAudioFavorite)
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("PHONE_ACTION_GLIMCALL_AUDIO"),
                                         KRFavoriteTypeGlimcallAudio);
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(KRLocalizedFrameworkString("CANCEL")));
    sheet->setDelegate(this);
    // The sheet and the self-reference are in place before the delegate presents, so a dismissal
    // is recognised however early it comes. The self-reference lasts until finishSheet clears it.
    m_sheet = sheet.ptr();
    m_keptBySheet = this;
    delegate->action_presentActionSheet_sender(this, sheet.ptr(), sender);
}

void KRContactAddFavoriteAction::actionSheet_clickedButtonAtIndex(tk::ActionSheet*, int64_t) {
    // Acted on when the sheet is dismissed, which follows every tap.
}

void KRContactAddFavoriteAction::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) {
    finishSheet(sheet, index);
}

void KRContactAddFavoriteAction::finishSheet(tk::ActionSheet* dismissed, int64_t index) {
    // Handles one dismissal per sheet: m_sheet is moved out below, so a repeated call, or one for
    // a different sheet, ends here.
    if (!m_sheet || dismissed != m_sheet.get()) return;
    // The delegate may let the action go in actionDidFinish, and m_keptBySheet is cleared at the
    // end; this reference carries the action to the end of the method.
    Ref<KRContactAddFavoriteAction> keep(*this);
    RefPtr<KRActionSheet> sheet = std::move(m_sheet);
    // The list moves to a local, which keeps the items alive until the tapped one has been saved.
    KRPropertyGroupItems phoneItems = std::exchange(m_sheetPhoneItems, {});

    if (index >= 0 && index < int64_t(phoneItems.size())) {
        auto* item = static_cast<KRPropertyGroupItem*>(sheet->kr_tag3AtIndex(index));
        _saveFavorite_withType(item, KRFavoriteTypePhone);
    } else if (index >= 0 && index < sheet->numberOfButtons() && index != sheet->cancelButtonIndex()) {
        // The call buttons are told apart by their tags: two translations may read alike.
        const int32_t type = sheet->kr_tagAtIndex(index);
        if (type == KRFavoriteTypeGlimcall || type == KRFavoriteTypeGlimcallAudio)
            _saveFavorite_withType(_bestGlimcallProperty(), type);
        else KR_ASSERT_NOT_REACHED("Unhandled favorite type");
    }

    // Reported after Cancel, and also when nothing could be stored, as finished.
    if (auto delegate = lockDelegate()) delegate->actionDidFinish(this);
    // The sheet stops naming the action before the self-reference goes, as the action may be
    // destroyed once this method returns.
    sheet->setDelegate(nullptr);
    m_keptBySheet = nullptr;
}

// ---- Storing ---------------------------------------------------------------------------

KRPropertyGroupItem* KRContactAddFavoriteAction::_bestGlimcallProperty() const {
    // Scores each item: 4 if reachable, 2 for a phone number and 1 more for one of the two mobile
    // labels. A reachable email address (4) thus beats a mobile number not known to be reachable
    // (3), and a reachable mobile number (7) beats both. Starting from -1 lets an item with score
    // 0 win, so the result is null only when there are no items.
    KRPropertyGroupItem* best = nullptr;
    int bestScore = -1;
    for (const Ref<KRPropertyGroupItem>& item : propertyItems()) {
        int score = 0;
        for (const Ref<KRPropertyGroupItem>& reachable : m_glimcallableItems)
            if (reachable.ptr() == item.ptr()) score += 4;
        if (isPhoneItem(*item)) {
            score += 2;
            const std::optional<std::string>& label = item->labeledValue()->label();
            if (label == KPPhoneNumberLabelMobile || label == KPPhoneNumberLabelHandix) score += 1;
        }
        // Strictly greater, so among equal scores the first item in the contact's order stays.
        if (score > bestScore) {
            best = item.ptr();
            bestScore = score;
        }
    }
    return best;
}

void KRContactAddFavoriteAction::_saveFavorite_withType(KRPropertyGroupItem* item, int type) {
    if (!item || !item->contact()) return;
    // Record, identifier and favourites list are all taken from the item's own contact rather than
    // from contact(), so that they belong together.
    KPContact* holder = item->contact();
    KRRecordRef person = holder->originalRecord();
    const KRPropertyID property = KPContact::propertyIDForProperty(item->property());
    const KRMultiValueIdentifier identifier = item->labeledValue()->multiValueIdentifier();
    RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstanceWithKinroll(holder->kinroll());
    if (!favorites || !person) return;
    // The list may have gained this entry while the sheet was up. The type is part of the
    // comparison, so one number can be both a phone and a video favourite.
    if (favorites->containsEntryWithType_forPerson_property_identifier(type, person, property, identifier)) return;
    RefPtr<KRFavoritesEntry> entry = KRFavoritesEntry::initWithPerson(person, property, identifier, type);
    if (!entry) return;
    // Only a favourite the list took counts as a use.
    if (!favorites->addEntry(entry.get())) return;
    base::Dictionary attributes;
    attributes.set(std::string(KRUIContactActionDestinationType),
                   base::Value(std::string(destinationTypeOfFavorite(type))));
    KRUIDataCollector::sharedCollector()->logContactActionType_attributes(KRUIContactActionTypeAddToFavorites,
                                                                          attributes);
}
