#pragma once
// A social profile over the database's profile dictionary. A copy is a new
// profile over a copy of the dictionary; the mutable subclass adds setters.
//
// Two profiles are equal when they are on the same service and name the same
// user (by user name when both have one, else by user identifier), or when
// their web addresses are the same. That relation is not transitive, so the
// only hash that agrees with it for every pair is one shared by all profiles.

#include "Base/Ref.h"
#include "Base/Value.h"

#include <optional>
#include <string>
#include <string_view>

class KPMutableSocialProfile;

class KPSocialProfile : public base::Object {
public:
    static base::Ref<KPSocialProfile> socialProfile();
    static base::Ref<KPSocialProfile> init() { return socialProfile(); }
    static base::Ref<KPSocialProfile> socialProfileWithDictionary(const base::Dictionary& dictionary);
    static base::Ref<KPSocialProfile> initWithDictionary(const base::Dictionary& dictionary) {
        return socialProfileWithDictionary(dictionary);
    }
    static base::Ref<KPSocialProfile> socialProfileWithUsername_service(std::optional<std::string> username,
                                                                        std::optional<std::string> service);
    static base::Ref<KPSocialProfile> socialProfileWithUrlString_username_service(std::optional<std::string> urlString,
                                                                                  std::optional<std::string> username,
                                                                                  std::optional<std::string> service);
    static base::Ref<KPSocialProfile> socialProfileWithUrlString_username_userIdentifier_service_displayname(
        std::optional<std::string> urlString, std::optional<std::string> username,
        std::optional<std::string> userIdentifier, std::optional<std::string> service,
        std::optional<std::string> displayname);

    const base::Dictionary& profileDictionary() const { return m_dictionary; }
    void setProfileDictionary(base::Dictionary dictionary) { m_dictionary = std::move(dictionary); }

    std::optional<std::string> urlString() const;
    std::optional<std::string> username() const;
    std::optional<std::string> userIdentifier() const;
    std::optional<std::string> service() const;
    std::optional<std::string> displayname() const;

    base::Ref<KPSocialProfile> copy() const;
    base::Ref<KPMutableSocialProfile> mutableCopy() const;

    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

protected:
    explicit KPSocialProfile(base::Dictionary dictionary) : m_dictionary(std::move(dictionary)) {}
    base::Dictionary& dictionaryRef() { return m_dictionary; }
    const base::Dictionary& dictionaryRef() const { return m_dictionary; }

private:
    base::Dictionary m_dictionary;
};

class KPMutableSocialProfile final : public KPSocialProfile {
public:
    static base::Ref<KPMutableSocialProfile> socialProfile();
    static base::Ref<KPMutableSocialProfile> socialProfileWithDictionary(const base::Dictionary& dictionary);

    // None removes the key.
    void setUrlString(std::optional<std::string> value);
    void setDisplayname(std::optional<std::string> value);
    // These also remove the stored web address, which named the old user.
    void setUsername(std::optional<std::string> value);
    void setUserIdentifier(std::optional<std::string> value);
    void setService(std::optional<std::string> value);

private:
    using KPSocialProfile::KPSocialProfile;
};
