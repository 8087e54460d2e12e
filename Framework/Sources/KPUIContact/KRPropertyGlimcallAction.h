#pragma once
// Starts a video call, or an audio call for type 1, with one of the
// contact's phone numbers or e-mail addresses. An item of another property
// (the card's video-call row, which carries no value) calls the contact's
// first phone number, else its first e-mail address, and so does the card's
// video-call row itself.

#include "KPUIContact/KRPropertyAction.h"

#include <cstdint>

class KRCardGlimcallGroupItem;

class KRPropertyGlimcallAction : public KRPropertyAction {
public:
    static constexpr int64_t kAudioCallType = 1;

    static base::Ref<KRPropertyGlimcallAction> initWithContact_propertyItems(base::RefPtr<KPContact> contact,
                                                                             KRPropertyGroupItems items);

    // 1 audio call; any other value a video call.
    int64_t type() const { return m_type; }
    void setType(int64_t type) { m_type = type; }

    void performActionForItem_sender(KRPropertyGroupItem* item, base::Object* sender) override;
    // The card's video-call row: the contact's first number, else its first address.
    void performActionForItem_sender(KRCardGlimcallGroupItem* item, base::Object* sender);

protected:
    using KRPropertyAction::KRPropertyAction;

private:
    std::optional<Destination> destinationForCall(const KRPropertyGroupItem& item) const;
    std::optional<Destination> firstDestinationOfContact() const;
    void callDestination(const Destination& destination);

    int64_t m_type = 0;
};
