/*
 * Looks up texts in one table of the framework's bundle; the two string functions differ only in
 * the fallback they pass for a missing key.
 */
#include "KRFrameworkBundles.h"


base::Ref<base::Bundle> KRKinrollUIBundle() { return base::Bundle::frameworkBundle(); }

base::Ref<base::Bundle> KRKinrollBundle() { return base::Bundle::databaseBundle(); }

std::string KRLocalizedFrameworkString(std::string_view key) {
    return KRKinrollUIBundle()->localizedStringForKey_value_table(key, key, "KR");
}

std::string KRLocalizedFrameworkStringOrEmpty(std::string_view key) {
    return KRKinrollUIBundle()->localizedStringForKey_value_table(key, "", "KR");
}
