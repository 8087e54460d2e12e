/*
 * Resolves localized text by asking the database bundle on each call, caching nothing here.
 */
#include "ContactsDatabase/KRStringTable.h"

#include "Base/Bundle.h"

namespace kr_detail {

std::string localizedString(std::string_view key, std::string_view fallback) {
    return base::Bundle::databaseBundle()->localizedStringForKey_value_table(key, fallback, "Localized");
}

}  // namespace kr_detail
