#include "KRDatabaseLabels.h"

#include "Base/Bundle.h"

std::string KRLocalizedDatabaseLabel(std::string_view label) {
    const std::string text = base::Bundle::databaseBundle()->localizedStringForKey_value_table(label, label, "Localized");
    // A built-in label the table does not know: its inner name.
    if (text == label && label.size() > 8 && label.substr(0, 4) == "_$!<" && label.substr(label.size() - 4) == ">!$_")
        return std::string(label.substr(4, label.size() - 8));
    return text;
}
