#pragma once
// The contacts database's keys of the dictionaries that postal addresses,
// social profiles and instant-message addresses are stored as.

#include "Base/Value.h"
#include "ContactsDatabase/KRConstants.h"

#include <optional>
#include <string>
#include <string_view>

namespace kp_keys {
inline constexpr std::string_view kAddressStreet = kKRPersonAddressStreetKey;
inline constexpr std::string_view kAddressCity = kKRPersonAddressCityKey;
inline constexpr std::string_view kAddressState = kKRPersonAddressStateKey;
inline constexpr std::string_view kAddressZIP = kKRPersonAddressZIPKey;
inline constexpr std::string_view kAddressCountry = kKRPersonAddressCountryKey;
inline constexpr std::string_view kAddressCountryCode = kKRPersonAddressCountryCodeKey;
inline constexpr std::string_view kInstantMessageService = kKRPersonInstantMessageServiceKey;
inline constexpr std::string_view kInstantMessageUsername = kKRPersonInstantMessageUsernameKey;
inline constexpr std::string_view kSocialProfileService = kKRPersonSocialProfileServiceKey;
inline constexpr std::string_view kSocialProfileURL = kKRPersonSocialProfileURLKey;
inline constexpr std::string_view kSocialProfileUsername = kKRPersonSocialProfileUsernameKey;
inline constexpr std::string_view kSocialProfileUserIdentifier = kKRPersonSocialProfileUserIdentifierKey;
inline constexpr std::string_view kSocialProfileDisplayName = kKRPersonSocialProfileDisplayNameKey;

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
