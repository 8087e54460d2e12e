/*
 * Builds, reads, compares and edits a social profile held as a dictionary. The factories with
 * separate arguments gather them through profileParts and then take the same path as the
 * dictionary factory. Getters read the dictionary afresh on each call, and isEqual works from
 * those getters. In the mutable subclass, changing the user name, user identifier or service drops
 * the stored URL, so a caller that wants a URL must set it last.
 */
#include "KPUIContact/KPSocialProfile.h"

#include "Base/Format.h"
#include "Base/URL.h"
#include "KPUIContact/KPValueKeys.h"

namespace {

// An argument of none leaves its key out, so the matching getter later returns none. An empty
// string is stored as a value and counts as present in isEqual.
base::Dictionary profileParts(std::optional<std::string> urlString, std::optional<std::string> username,
                              std::optional<std::string> userIdentifier, std::optional<std::string> service,
                              std::optional<std::string> displayname) {
    base::Dictionary d;
    if (urlString) d.set(std::string(kp_keys::kSocialProfileURL), std::move(*urlString));
    if (username) d.set(std::string(kp_keys::kSocialProfileUsername), std::move(*username));
    if (userIdentifier) d.set(std::string(kp_keys::kSocialProfileUserIdentifier), std::move(*userIdentifier));
    if (service) d.set(std::string(kp_keys::kSocialProfileService), std::move(*service));
    if (displayname) d.set(std::string(kp_keys::kSocialProfileDisplayName), std::move(*displayname));
    return d;
}

}  // namespace

base::Ref<KPSocialProfile> KPSocialProfile::socialProfile() {
    return base::adoptRef(new KPSocialProfile(base::Dictionary()));
}

base::Ref<KPSocialProfile> KPSocialProfile::socialProfileWithDictionary(const base::Dictionary& dictionary) {
    return base::adoptRef(new KPSocialProfile(dictionary));
}

// Stores no URL, so until one is set such a profile can equal another just through its service and
// user.
base::Ref<KPSocialProfile> KPSocialProfile::socialProfileWithUsername_service(std::optional<std::string> username,
                                                                              std::optional<std::string> service) {
    return socialProfileWithDictionary(
        profileParts(std::nullopt, std::move(username), std::nullopt, std::move(service), std::nullopt));
}

base::Ref<KPSocialProfile> KPSocialProfile::socialProfileWithUrlString_username_service(
    std::optional<std::string> urlString, std::optional<std::string> username, std::optional<std::string> service) {
    return socialProfileWithDictionary(
        profileParts(std::move(urlString), std::move(username), std::nullopt, std::move(service), std::nullopt));
}

base::Ref<KPSocialProfile> KPSocialProfile::socialProfileWithUrlString_username_userIdentifier_service_displayname(
    std::optional<std::string> urlString, std::optional<std::string> username, std::optional<std::string> userIdentifier,
    std::optional<std::string> service, std::optional<std::string> displayname) {
    return socialProfileWithDictionary(profileParts(std::move(urlString), std::move(username), std::move(userIdentifier),
                                                    std::move(service), std::move(displayname)));
}

std::optional<std::string> KPSocialProfile::urlString() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kSocialProfileURL);
}
std::optional<std::string> KPSocialProfile::username() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kSocialProfileUsername);
}
std::optional<std::string> KPSocialProfile::userIdentifier() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kSocialProfileUserIdentifier);
}
std::optional<std::string> KPSocialProfile::service() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kSocialProfileService);
}
std::optional<std::string> KPSocialProfile::displayname() const {
    return kp_keys::stringIn(dictionaryRef(), kp_keys::kSocialProfileDisplayName);
}

// Gives a plain KPSocialProfile even when called on a mutable one; mutableCopy is the way to a
// copy that has setters.
base::Ref<KPSocialProfile> KPSocialProfile::copy() const { return base::adoptRef(new KPSocialProfile(m_dictionary)); }

base::Ref<KPMutableSocialProfile> KPSocialProfile::mutableCopy() const {
    return KPMutableSocialProfile::socialProfileWithDictionary(m_dictionary);
}

// Tries service and user first, then the URL. A missing or different service, or a user that does
// not match, does not settle the answer: equal URLs still make the profiles equal.
bool KPSocialProfile::isEqual(const base::Object* other) const {
    const auto* profile = dynamic_cast<const KPSocialProfile*>(other);
    if (!profile) return false;
    // The local variable hides the method of the same name, even within its own initialiser, so
    // this-> is needed.
    const std::optional<std::string> service = this->service(), otherService = profile->service();
    if (service && otherService && *service == *otherService) {
        const std::optional<std::string> name = username(), otherName = profile->username();
        // One choice serves both sides, so a user name is never compared with an identifier. With
        // names "ann" and "bob" and identifier "1" on both, the names decide and this step finds
        // no match. If one side has no name, the identifiers are compared and "1" matches "1".
        const bool byName = name && otherName;
        const std::optional<std::string> a = byName ? name : userIdentifier();
        const std::optional<std::string> b = byName ? otherName : profile->userIdentifier();
        if (a && b && *a == *b) return true;
    }
    const std::optional<std::string> url = urlString(), otherUrl = profile->urlString();
    if (!url || !otherUrl) return false;
    // Parsed URLs are compared instead of raw strings. Text that does not parse matches nothing,
    // not even the same text.
    const std::optional<base::URL> x = base::URL::fromString(*url), y = base::URL::fromString(*otherUrl);
    return x && y && *x == *y;
}

// On one service, take A with name "ann" and identifier "1", B with just identifier "1", and C
// with name "bob" and identifier "1". A equals B and B equals C, yet A and C differ by name, so a
// hash using names or identifiers could separate equal profiles. The number itself does not matter
// as long as it is shared. Hashed containers of profiles put them all in one bucket and search it
// with isEqual.
size_t KPSocialProfile::hash() const { return 0x50c1a1; }

std::string KPSocialProfile::description() const {
    return base::format("<%@ %p> %@ (%@)", className(), base::FormatArg::pointer(this), username().value_or("(null)"),
                        service().value_or("(null)"));
}

base::Ref<KPMutableSocialProfile> KPMutableSocialProfile::socialProfile() {
    return base::adoptRef(new KPMutableSocialProfile(base::Dictionary()));
}

base::Ref<KPMutableSocialProfile> KPMutableSocialProfile::socialProfileWithDictionary(
    const base::Dictionary& dictionary) {
    return base::adoptRef(new KPMutableSocialProfile(dictionary));
}

// Call this after setUsername, setUserIdentifier and setService. Setting a URL and then the user
// name "ann" leaves a profile with the name and no URL.
void KPMutableSocialProfile::setUrlString(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kSocialProfileURL, std::move(v));
}
void KPMutableSocialProfile::setDisplayname(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kSocialProfileDisplayName, std::move(v));
}
// The URL goes even when the new name is none or the same as before. If it stayed, isEqual could
// still match this profile to the former user through the URL. The user identifier is kept, so a
// caller switching to another user must set that as well.
void KPMutableSocialProfile::setUsername(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kSocialProfileUsername, std::move(v));
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kSocialProfileURL, std::nullopt);
}
void KPMutableSocialProfile::setUserIdentifier(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kSocialProfileUserIdentifier, std::move(v));
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kSocialProfileURL, std::nullopt);
}
// The same user name on another service is another account as far as isEqual goes, so the old URL
// is removed here too. Name and identifier stay.
void KPMutableSocialProfile::setService(std::optional<std::string> v) {
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kSocialProfileService, std::move(v));
    kp_keys::setStringIn(dictionaryRef(), kp_keys::kSocialProfileURL, std::nullopt);
}
