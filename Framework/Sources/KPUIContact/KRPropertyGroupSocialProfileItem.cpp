/*
 * Converts a contact's social profile to row text and back, and picks the address a tap opens. A
 * leading "@" is only decoration: display adds it for Twitter and input strips it, so a typed user
 * name is stored without it. The profile's service also steers the label, the matching of two rows
 * and the application address.
 */
#include "KPUIContact/KRPropertyGroupSocialProfileItem.h"

#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "Toolkit/Application.h"

namespace {

// An empty string counts as missing, so the fallbacks below move on to the next field.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

// Falls from display name to user name to identifier; a value that is not a profile goes to the
// base class. On Twitter "anna" is shown as "@anna", and "@anna" stays as it is.
std::optional<std::string> KRPropertyGroupSocialProfileItem::displayStringForValue(const base::Value& value) const {
    base::RefPtr<KPSocialProfile> profile = value.asObjectOf<KPSocialProfile>();
    if (!profile) return KRPropertyGroupItem::displayStringForValue(value);
    if (std::optional<std::string> name = profile->displayname(); present(name)) return name;
    std::optional<std::string> username = profile->username();
    if (!present(username)) return profile->userIdentifier();
    if (isService(profile->service(), KPSocialProfileServiceTwitter) && !username->starts_with("@"))
        return "@" + *username;
    return username;
}

std::optional<std::string> KRPropertyGroupSocialProfileItem::editingStringValue() const {
    base::RefPtr<KPSocialProfile> current = profile();
    // Without a user name the field starts from the identifier, even when the profile has a
    // display name.
    if (current && !present(current->username())) return current->userIdentifier();
    return displayValue();
}

base::Value KRPropertyGroupSocialProfileItem::valueForDisplayString(const std::string& text) const {
    base::RefPtr<KPSocialProfile> current = profile();
    // Works on a copy, so the service and other fields of the current profile carry over; a row
    // without a profile starts from a new one.
    base::Ref<KPMutableSocialProfile> typed = current ? current->mutableCopy() : KPMutableSocialProfile::socialProfile();
    typed->setUsername(text.starts_with("@") ? text.substr(1) : text);
    return base::Value(base::RefPtr<base::Object>(typed.ptr()));
}

std::optional<std::string> KRPropertyGroupSocialProfileItem::displayLabel() const {
    base::RefPtr<KPSocialProfile> current = profile();
    return serviceLabel(current ? current->service() : std::nullopt, "%@ SERVICE_NAME");
}

bool KRPropertyGroupSocialProfileItem::isEquivalentToItem(const KRPropertyGroupItem* other) const {
    return isEquivalentOrMatches<KPSocialProfile>(other, [](const KPSocialProfile& mine, const KPSocialProfile& theirs) {
        // The first test keeps two missing services from counting as equal. Identifiers are
        // compared only when a user name is missing on either side; two different user names go
        // straight to the web addresses.
        if (mine.service() && mine.service() == theirs.service()) {
            if (mine.username() && theirs.username()) {
                if (mine.username() == theirs.username()) return true;
            } else if (mine.userIdentifier() && mine.userIdentifier() == theirs.userIdentifier()) {
                return true;
            }
        }
        return mine.urlString() && mine.urlString() == theirs.urlString();
    });
}

std::optional<base::URL> KRPropertyGroupSocialProfileItem::defaultActionURL() const {
    base::RefPtr<KPSocialProfile> current = profile();
    if (!current) return std::nullopt;
    std::optional<base::URL> application;
    if (isService(current->service(), KPSocialProfileServiceTwitter) && present(current->username()))
        application =
            base::URL::fromString("twitter://user_timeline?screen_name=" + escapedURLComponent(*current->username()));
    else if (isService(current->service(), KPSocialProfileServiceFacebook) && present(current->userIdentifier()))
        application = base::URL::fromString("fb://profile/" + escapedURLComponent(*current->userIdentifier()));
    if (application && tk::Application::shared().canOpenURL(application->string())) return application;
    // The stored address came with the contact: only a web page opens behind the row.
    std::optional<std::string> page = current->urlString();
    std::optional<base::URL> url = page ? base::URL::fromString(*page) : std::nullopt;
    if (url && (url->isScheme("http") || url->isScheme("https"))) return url;
    return std::nullopt;
}
