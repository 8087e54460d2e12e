#pragma once
// The two resource bundles: this framework's and the contacts database library's.

#include "Base/Bundle.h"

#include <string>
#include <string_view>

// This framework's bundle: every user-visible text (table "KR") and image.
base::Ref<base::Bundle> KRKinrollUIBundle();
// A text of this framework's table "KR"; the key itself when the table has none.
std::string KRLocalizedFrameworkString(std::string_view key);
// The same, empty when the table has none.
std::string KRLocalizedFrameworkStringOrEmpty(std::string_view key);
// The contacts database library's bundle: labels, country and property names
// (table "Localized").
base::Ref<base::Bundle> KRKinrollBundle();
