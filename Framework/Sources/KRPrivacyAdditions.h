#pragma once
// The texts of the view shown in place of the contacts while access to them
// is missing. Main thread only.

#include "ContactsDatabase/KRTypes.h"
#include "KRAccessDeniedView.h"

class KRPrivacyAdditions {
public:
    KRPrivacyAdditions() = delete;

    // Restricted (1): the title only; denied (2): title and message; any other
    // status: neither. Texts come from the framework's string table "KR".
    static void updateAccessDeniedView_forAuthorizationStatus(KRAccessDeniedView* view, KRAuthorizationStatus status);
};
