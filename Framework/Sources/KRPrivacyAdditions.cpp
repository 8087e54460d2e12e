#include "KRPrivacyAdditions.h"

#include "Base/Bundle.h"
#include "KRFrameworkBundles.h"

namespace {

std::string frameworkText(std::string_view key) {
    return KRKinrollUIBundle()->localizedStringForKey_value_table(key, "", "KR");
}

}  // namespace

void KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(KRAccessDeniedView* view,
                                                                       KRAuthorizationStatus status) {
    if (!view) return;
    const bool restricted = status == 1, denied = status == 2;
    view->setTitle(restricted || denied ? std::optional(frameworkText("ACCESS_DENIED_TITLE")) : std::nullopt);
    view->setMessage(denied ? std::optional(frameworkText("ACCESS_DENIED_MESSAGE")) : std::nullopt);
}
