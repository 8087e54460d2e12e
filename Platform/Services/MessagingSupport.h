#pragma once
// Messaging support: whether the device can send picture messages and mail,
// the home country of the phone number, and phone-number formatting by
// country (display form, and as-you-type suggestions that keep the insertion
// point where the user typed).

#include "Services/ServiceRegistry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace svc {

struct PhoneSuggestion {
    std::string text;
    size_t insertionIndex = 0;  // in bytes of `text`
    friend bool operator==(const PhoneSuggestion&, const PhoneSuggestion&) = default;
};

class MessagingSupport {
public:
    virtual ~MessagingSupport() = default;
    // NO when the messages UI cannot be loaded.
    virtual bool canSendPictureMessages() const = 0;
    // NO when the mail composer cannot be loaded.
    virtual bool canSendMail() const = 0;
    // Lower-case ISO code.
    virtual std::string homeCountryCode() const = 0;
    // The display form of a number for a country (empty: the home country).
    virtual std::string formattedPhoneNumber(std::string_view number, std::string_view countryCode) const = 0;
    // Formats `typed` as the user types. `inputIndex` is the insertion point in
    // `typed` after the edit (bytes); `previousSuggestion` the text shown before
    // it. Deleting only a formatting character deletes the digit before it.
    virtual PhoneSuggestion suggestionForTypedText(std::string_view typed, size_t inputIndex,
                                                   std::string_view previousSuggestion,
                                                   std::string_view countryCode) const = 0;
};

class LocalMessagingSupport final : public MessagingSupport {
public:
    bool canSendPictureMessages() const override;
    bool canSendMail() const override;
    std::string homeCountryCode() const override;
    std::string formattedPhoneNumber(std::string_view number, std::string_view countryCode) const override;
    PhoneSuggestion suggestionForTypedText(std::string_view typed, size_t inputIndex, std::string_view previousSuggestion,
                                           std::string_view countryCode) const override;

    // Script.
    void setPictureMessagesConfigured(bool configured) { m_mms = configured; }
    void setMailConfigured(bool configured) { m_mail = configured; }
    // Nothing: the base layer's home country.
    void setHomeCountryCode(std::optional<std::string> countryCode) { m_country = std::move(countryCode); }

private:
    bool m_mms = true;
    bool m_mail = true;
    std::optional<std::string> m_country;
};

using Messaging = ServiceSlot<MessagingSupport, LocalMessagingSupport>;

}  // namespace svc
