#pragma once
// The card action behind "add to favourites": a sheet of the contact's phone
// numbers that are not phone favourites yet, then a video-call and an
// audio-call button while the contact has no such favourite, and Cancel. The
// chosen value is stored in the shared favourites list. Shortly after it is
// made the action asks the identity service which of its numbers and
// addresses can take video calls, and keeps the answer (and later updates)
// to choose the value a video-call or audio-call favourite is stored for.
//
//   auto action = KRContactAddFavoriteAction::initWithContact_propertyItems(contact, phonesThenMails);
//   action->setAllowPhoneFavorites(true);
//   action->setDelegate(card);
//   if (action->canPerformAction()) action->performActionWithSender(row);
//
// Main thread only.

#include "KRActionSheet.h"
#include "KPUIContact/KRPropertyAction.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Services/IdentityService.h"

#include <functional>
#include <string_view>

// Favourite types of the favourites list's entries.
inline constexpr int KRFavoriteTypePhone = 0;
inline constexpr int KRFavoriteTypeGlimcall = 1;
inline constexpr int KRFavoriteTypeGlimcallAudio = 2;

class KRContactAddFavoriteAction final : public KRPropertyAction, public svc::IdentityQueryDelegate {
public:
    // The listener the action registers with the identity service, for the video-call service.
    static constexpr std::string_view kIdentityListener = "com.orvane.kinrollui.krcontactaddfavoriteaction";

    // `items`: the card's phone-number items, then its e-mail items, in card order.
    static base::Ref<KRContactAddFavoriteAction> initWithContact_propertyItems(base::RefPtr<KPContact> contact,
                                                                               KRPropertyGroupItems items);
    ~KRContactAddFavoriteAction() override;

    bool allowPhoneFavorites() const { return m_allowPhoneFavorites; }
    void setAllowPhoneFavorites(bool allow) { m_allowPhoneFavorites = allow; }
    bool allowGlimcallFavorites() const { return m_allowGlimcallFavorites; }
    void setAllowGlimcallFavorites(bool allow) { m_allowGlimcallFavorites = allow; }
    // NO whenever the device cannot make audio-only video calls, whatever was set.
    bool allowGlimcallAudioFavorites() const;
    void setAllowGlimcallAudioFavorites(bool allow) { m_allowGlimcallAudioFavorites = allow; }
    // Set once one of the items is found to be such a favourite; never cleared.
    bool hasGlimcallFavorite() const { return m_hasGlimcallFavorite; }
    bool hasGlimcallAudioFavorite() const { return m_hasGlimcallAudioFavorite; }
    // The phone items that are not phone favourites, as of the last filter.
    const KRPropertyGroupItems& filteredPhoneItems() const { return m_filteredPhoneItems; }
    // The items the identity service said can take video calls (empty until it answers).
    const KRPropertyGroupItems& glimcallableItems() const { return m_glimcallableItems; }

    // Whether the sheet would offer anything but Cancel.
    bool canPerformAction() const override;
    // Presents the favourites sheet through the delegate.
    void performActionWithSender(base::Object* sender) override;

    // The sheet: the choice is acted on when it is dismissed (by a tap or by
    // code), so that every ending reports actionDidFinish.
    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override;
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;

    // svc::IdentityQueryDelegate
    void idStatusUpdatedForDestinations_service(const svc::DestinationStatuses& statuses,
                                                const std::string& service) override;

    // The item a video-call or audio-call favourite is stored for: one the
    // identity service can reach before one it cannot, a phone number before
    // an e-mail address, a mobile or "Handix" number before another.
    KRPropertyGroupItem* _bestGlimcallProperty() const;

private:
    KRContactAddFavoriteAction(base::RefPtr<KPContact> contact, KRPropertyGroupItems items);
    void _queryGlimcallStatus();
    // Recomputes the filter state from the items (the has-favourite marks only ever turn on).
    void _filterFavoritedItems() const;
    void _saveFavorite_withType(KRPropertyGroupItem* item, int type);
    void finishSheet(tk::ActionSheet* sheet, int64_t index);

    bool m_allowPhoneFavorites = false, m_allowGlimcallFavorites = false, m_allowGlimcallAudioFavorites = false;
    mutable bool m_hasGlimcallFavorite = false, m_hasGlimcallAudioFavorite = false;
    bool m_registered = false;
    mutable KRPropertyGroupItems m_filteredPhoneItems;
    KRPropertyGroupItems m_glimcallableItems;
    std::function<void(const svc::DestinationStatuses&)> m_idQueryResultHandler;
    // While the sheet is up: the sheet, the phone items its first buttons
    // stand for, and the action itself (the sheet keeps it alive).
    base::RefPtr<KRActionSheet> m_sheet;
    KRPropertyGroupItems m_sheetPhoneItems;
    base::RefPtr<KRContactAddFavoriteAction> m_keptBySheet;
};
