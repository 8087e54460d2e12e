#pragma once
// Phone numbers and e-mail addresses as the services take them (identity
// destinations, block-list items).

#include <optional>
#include <string>
#include <string_view>

namespace svc {

// The digits of a phone number, with a leading "+" kept; nothing when the
// text holds anything but digits, a leading "+" and the separators " -().",
// or no digit at all.
std::optional<std::string> phoneNumberDigits(std::string_view text);
// The address when it is one: a single "@" with text on both sides, no
// blanks or control characters.
std::optional<std::string> validEmailAddress(std::string_view text);

}  // namespace svc
