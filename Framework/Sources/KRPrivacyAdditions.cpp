/*
 * Sets both texts of the access-denied view on each call, passing no text where the status calls
 * for none, so nothing from an earlier status stays behind. A null view is ignored.
 */
#include "KRPrivacyAdditions.h"

#include "Base/Bundle.h"
#include "KRFrameworkBundles.h"

void KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(KRAccessDeniedView* view,
                                                                       KRAuthorizationStatus status) {
    if (!view) return;
    const bool restricted = status == 1, denied = status == 2;
    view->setTitle(restricted || denied ? std::optional(KRLocalizedFrameworkStringOrEmpty("ACCESS_DENIED_TITLE"))
                                        : std::nullopt);
    view->setMessage(denied ? std::optional(KRLocalizedFrameworkStringOrEmpty("ACCESS_DENIED_MESSAGE")) : std::nullopt);
}
