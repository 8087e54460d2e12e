#pragma once
// The contacts database's keys of the dictionaries that postal addresses,
// social profiles and instant-message addresses are stored as.

#include "Base/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace kp_keys {
inline constexpr std::string_view kAddressStreet = "Street";
inline constexpr std::string_view kAddressCity = "City";
inline constexpr std::string_view kAddressState = "State";
inline constexpr std::string_view kAddressZIP = "ZIP";
inline constexpr std::string_view kAddressCountry = "Country";
inline constexpr std::string_view kAddressCountryCode = "CountryCode";
inline constexpr std::string_view kInstantMessageService = "service";
inline constexpr std::string_view kInstantMessageUsername = "username";
inline constexpr std::string_view kSocialProfileService = "service";
inline constexpr std::string_view kSocialProfileURL = "url";
inline constexpr std::string_view kSocialProfileUsername = "username";
inline constexpr std::string_view kSocialProfileUserIdentifier = "identifier";
inline constexpr std::string_view kSocialProfileDisplayName = "displayname";

// A string entry of such a dictionary; an entry of another type reads as absent.
inline std::optional<std::string> stringIn(const base::Dictionary& dictionary, std::string_view key) {
    const base::Value* value = dictionary.find(key);
    const std::string* text = value ? value->asString() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}
// Stores the string, or removes the key for none.
inline void setStringIn(base::Dictionary& dictionary, std::string_view key, std::optional<std::string> value) {
    if (value) dictionary.set(std::string(key), std::move(*value));
    else dictionary.remove(key);
}
}  // namespace kp_keys
