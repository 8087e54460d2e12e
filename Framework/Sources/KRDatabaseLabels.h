#pragma once
// Display text of the contacts database's label strings (built-in labels such
// as "_$!<Home>!$_", address-part labels such as "Postal Code"), from the
// database library's bundle, table "Localized"; a label the table does not know
// is shown as it is. Every framework caller localises labels through here.

#include <optional>
#include <string>
#include <string_view>

std::string KRLocalizedDatabaseLabel(std::string_view label);
