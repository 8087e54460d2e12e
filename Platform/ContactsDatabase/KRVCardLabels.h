#pragma once
// How vCard type parameters and the database's labels correspond.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr_vcard {

enum class LabelKind { Phone, Email, URL, Address, Generic };

// The label for a property's TYPE values (upper case); nullopt when they name
// none.
std::optional<std::string> labelForTypes(LabelKind kind, const std::vector<std::string>& types);

// The TYPE values that carry a label, or an empty list when the label has to
// be written as a custom label.
std::vector<std::string> typesForLabel(LabelKind kind, std::string_view label);

}  // namespace kr_vcard
