#pragma once
// The phone application's look: voice favourites, no video-call favourites.

#include "KRStyleProvider.h"

class KRPhoneStyleProvider : public KRStyleProvider {
public:
    KR_STYLE_PROVIDER_FACTORIES(KRPhoneStyleProvider)

    bool cardActionsAllowVoiceFavorites() override { return true; }
    bool cardActionsAllowGlimcallFavorites() override { return false; }

protected:
    friend class KRStyleProvider;
    KRPhoneStyleProvider() = default;
};
