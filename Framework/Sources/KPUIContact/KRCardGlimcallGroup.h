#pragma once
// The group of the card's one video-call row.

#include "KPUIContact/KRCardGlimcallGroupItem.h"
#include "KPUIContact/KRCardGroup.h"

class KRCardGlimcallGroup final : public KRCardGroup {
public:
    static base::Ref<KRCardGlimcallGroup> groupForContact(base::RefPtr<KPContact> contact) {
        return base::adoptRef(new KRCardGlimcallGroup(std::move(contact)));
    }

    // The same row on every request.
    std::optional<KRCardGroupItems> displayItems() override;

private:
    using KRCardGroup::KRCardGroup;
    base::RefPtr<KRCardGlimcallGroupItem> m_item;
};
