#pragma once
// Display text of the contacts database's label strings. Built-in labels (such
// as "_$!<Home>!$_") are the database library's own localisation
// (KRKinrollCopyLocalizedLabel); any other text (a custom label, an address
// part's label of a country format such as "Postal Code") is looked up in the
// library's bundle, table "Localized", and shown as it is when the table does
// not know it. Every framework caller localises labels through here.

#include <string>
#include <string_view>

std::string KRLocalizedDatabaseLabel(std::string_view label);
