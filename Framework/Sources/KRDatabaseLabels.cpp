/*
 * Picks one of two sources for a label's display text, with the label itself as the fallback.
 */
#include "KRDatabaseLabels.h"

#include "Base/Bundle.h"
#include "ContactsDatabase/KRProperties.h"

std::string KRLocalizedDatabaseLabel(std::string_view label) {
    if (KRLabelIsBuiltIn(label)) return KRKinrollCopyLocalizedLabel(label).value_or(std::string(label));
    return base::Bundle::databaseBundle()->localizedStringForKey_value_table(label, label, "Localized");
}
