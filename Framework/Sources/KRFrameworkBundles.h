#pragma once
// The two resource bundles: this framework's and the contacts database library's.

#include "Base/Bundle.h"

// This framework's bundle: every user-visible text (table "KR") and image.
base::Ref<base::Bundle> KRKinrollUIBundle();
// The contacts database library's bundle: labels, country and property names
// (table "Localized").
base::Ref<base::Bundle> KRKinrollBundle();
