#pragma once
// An instant-message address: a user name on a service. Immutable: a copy is
// the same object. Equal addresses hash alike.

#include "Base/Ref.h"
#include "Base/Value.h"

#include <optional>
#include <string>

class KPInstantMessageAddress final : public base::Object {
public:
    static base::Ref<KPInstantMessageAddress> instantMessageAddressWithUsername_service(
        std::optional<std::string> username, std::optional<std::string> service);
    static base::Ref<KPInstantMessageAddress> initWithUsername_service(std::optional<std::string> username,
                                                                       std::optional<std::string> service);

    const std::optional<std::string>& username() const { return m_username; }
    const std::optional<std::string>& service() const { return m_service; }
    // The stored form: "username" and "service", each only when present.
    base::Dictionary addressDictionary() const;

    base::Ref<KPInstantMessageAddress> copy() const {
        return base::Ref<KPInstantMessageAddress>(const_cast<KPInstantMessageAddress&>(*this));
    }

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

private:
    KPInstantMessageAddress(std::optional<std::string> username, std::optional<std::string> service)
        : m_username(std::move(username)), m_service(std::move(service)) {}
    std::optional<std::string> m_username;
    std::optional<std::string> m_service;
};
