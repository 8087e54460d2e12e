#pragma once
// The row that links another contact to the card (editing only).

#include "Base/Ref.h"
#include "KPUIContact/KRCardGroupItem.h"

class KRCardLinkedCardsPlaceholderGroupItem final : public KRCardGroupItem {
public:
    static base::Ref<KRCardLinkedCardsPlaceholderGroupItem> init() {
        return base::adoptRef(new KRCardLinkedCardsPlaceholderGroupItem);
    }

    std::string title() const;
    std::string cellClass() const override;

private:
    KRCardLinkedCardsPlaceholderGroupItem() = default;
};
