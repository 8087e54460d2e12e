#pragma once
// The maps application's look, on the phone and on the tablet: dark grey
// labels and actions and its own video-call action icon.

#include "KRTabletStyleProvider.h"

// The three answers both maps providers give.
#define KR_MAPS_STYLE_ANSWERS                 \
    KRColorRef cardLabelTextColor() override; \
    KRColorRef personActionColor() override;  \
    KRImageRef cardActionConferenceIcon() override;

class KRMapsStyleProvider : public KRStyleProvider {
public:
    KR_STYLE_PROVIDER_FACTORIES(KRMapsStyleProvider)
    KR_MAPS_STYLE_ANSWERS

protected:
    friend class KRStyleProvider;
    KRMapsStyleProvider() = default;
};

class KRMapsTabletStyleProvider : public KRTabletStyleProvider {
public:
    KR_STYLE_PROVIDER_FACTORIES(KRMapsTabletStyleProvider)
    KR_MAPS_STYLE_ANSWERS

protected:
    friend class KRStyleProvider;
    KRMapsTabletStyleProvider() = default;
};
