/*
 * Gives the video-call row its own cell class and nothing else; the private constructor leaves
 * init as the way to make one.
 */
#pragma once
// The video-call row of the card.

#include "KPUIContact/KRCardGroupItem.h"
#include "Base/Ref.h"

class KRCardGlimcallGroupItem final : public KRCardGroupItem {
public:
    static base::Ref<KRCardGlimcallGroupItem> init() { return base::adoptRef(new KRCardGlimcallGroupItem); }
    std::string cellClass() const override;

private:
    KRCardGlimcallGroupItem() = default;
};
