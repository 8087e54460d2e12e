#include "KRActionsController.h"

#include "KPUIContact/KRPropertyGroupEmailAddressItem.h"
#include "KPUIContact/KRPropertyGroupPostalAddressItem.h"
#include "KPUIContact/KRPropertyGroupURLAddressItem.h"
#include "KPUIContact/KRPropertySendMessageAction.h"
#include "KRAddressFormatting.h"
#include "KRCapabilitiesManager.h"
#include "KRFavoritesList.h"
#include "KRFrameworkBundles.h"
#include "KRTelephonyUtilities.h"

#include "Base/Assert.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "Services/TelephonyUtilities.h"
#include "Toolkit/Application.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

KRCapabilitiesManager& capabilities() { return KRCapabilitiesManager::defaultCapabilitiesManager(); }

// A text message is sent by SMS or by the messaging service; nothing else
// (picture messages, a cellular radio) can send one.
bool canSendTextMessages() { return capabilities().hasSMSCapability() || capabilities().isMsgwaveConfigured(); }

constexpr std::array<std::string_view, 7> kActionTitleKeys = {
    "PHONE_ACTION_CALL",
    "PHONE_ACTION_ADD_TO_FAVORITES",
    "PHONE_ACTION_VIDEO_CONFERENCE",
    "PHONE_ACTION_TEXT",
    "EMAIL_ACTION_EMAIL",
    "URL_ACTION_VISIT",
    "ADDRESS_ACTION_GOOGLE_MAPS",
};

// The number as it is dialled: its dialable characters as they stand. Not the
// normalised form of the phone numbers, which is a key for comparing: it
// writes a local number ("555-0100") as an international one that reaches
// nobody.
std::string dialableNumber(std::string_view text) {
    std::string number = KRCreateASCIINumericStringFromString(text);
    return std::any_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ? number
                                                                                                  : std::string();
}

bool isAction(KRActionKind action) { return action >= KRActionCall && action <= KRActionShowOnMap; }

}  // namespace

base::Ref<KRActionsController> KRActionsController::newActionsControllerForProperty(KRPropertyID property) {
    return initWithProperty(property);
}

base::Ref<KRActionsController> KRActionsController::initWithProperty(KRPropertyID property) {
    return base::adoptRef(new KRActionsController(property));
}

base::Ref<KRActionsController> KRActionsController::init() { return initWithProperty(kKRInvalidPropertyID); }

// ---- Which actions -----------------------------------------------------------------------

KRActionKind KRActionsController::defaultActionForProperty(KRPropertyID property) {
    switch (property) {
    case kKRPersonPhoneProperty:
        if (capabilities().hasCellularTelephonyCapability()) return KRActionCall;
        return capabilities().isConferencingAvailable() ? KRActionVideoCall : KRActionNone;
    case kKRPersonEmailProperty: return KRActionEmail;
    case kKRPersonURLProperty: return KRActionVisitWebAddress;
    case kKRPersonAddressProperty: return KRActionShowOnMap;
    default: return KRActionNone;
    }
}

const std::vector<KRActionKind>& KRActionsController::actionsForProperty(KRPropertyID property) {
    if (property == m_lastPropertyForActions) return m_actionsForProperty;
    std::vector<KRActionKind> actions;
    switch (property) {
    case kKRPersonPhoneProperty:
        if (capabilities().hasCellularTelephonyCapability()) actions.push_back(KRActionCall);
        if (capabilities().isConferencingAvailable()) actions.push_back(KRActionVideoCall);
        // Picture messages or a cellular radio alone would list a text that
        // cannot be sent: it is listed only when its URL can be made.
        if ((capabilities().isMMSConfigured() || capabilities().hasCellularTelephonyCapability() ||
             capabilities().isMsgwaveConfigured()) &&
            canSendTextMessages())
            actions.push_back(KRActionTextMessage);
        break;
    case kKRPersonEmailProperty:
        actions.push_back(KRActionEmail);
        if (capabilities().isConferencingAvailable()) actions.push_back(KRActionVideoCall);
        if ((capabilities().isMMSConfigured() || capabilities().isMsgwaveConfigured()) && canSendTextMessages())
            actions.push_back(KRActionTextMessage);
        break;
    case kKRPersonURLProperty: actions.push_back(KRActionVisitWebAddress); break;
    case kKRPersonAddressProperty: actions.push_back(KRActionShowOnMap); break;
    default: break;
    }
    m_actionsForProperty = std::move(actions);
    m_lastPropertyForActions = property;
    return m_actionsForProperty;
}

void KRActionsController::resetPrimaryPropertyActions() {
    m_lastPropertyForActions = kKRInvalidPropertyID;
    m_actionsForProperty.clear();
}

size_t KRActionsController::actionsCountForProperty(KRPropertyID property) { return actionsForProperty(property).size(); }

std::optional<KRActionKind> KRActionsController::actionAtIndex_forProperty(size_t index, KRPropertyID property) {
    const std::vector<KRActionKind>& actions = actionsForProperty(property);
    if (index >= actions.size()) return std::nullopt;
    return actions[index];
}

std::optional<std::string> KRActionsController::titleAtIndex_forProperty(size_t index, KRPropertyID property) {
    std::optional<KRActionKind> action = actionAtIndex_forProperty(index, property);
    return action ? titleForAction(*action) : std::nullopt;
}

std::optional<std::string> KRActionsController::titleForAction(KRActionKind action) {
    if (!isAction(action)) return std::nullopt;
    return KRLocalizedFrameworkString(kActionTitleKeys[size_t(action)]);
}

// ---- Performing --------------------------------------------------------------------------

void KRActionsController::performAction(KRActionKind action) {
    base::Ref keep(*this);
    if (std::optional<base::URL> url = urlForAction_forProperty(action, m_property))
        tk::Application::shared().openURL(url->string());
}

void KRActionsController::performActionAtIndex_forProperty(size_t index, KRPropertyID property) {
    base::Ref keep(*this);
    std::optional<KRActionKind> action = actionAtIndex_forProperty(index, property);
    if (!action) return;
    if (std::optional<base::URL> url = urlForAction_forProperty(*action, property))
        tk::Application::shared().openURL(url->string());
}

std::optional<base::URL> KRActionsController::urlForAction_forProperty(KRActionKind action, KRPropertyID property) {
    switch (action) {
    case KRActionCall: return callURL();
    case KRActionAddToFavorites: addToFavorites(property); return std::nullopt;
    case KRActionVideoCall: return videoCallURL(property);
    case KRActionTextMessage:
        if (!m_stringValue || !canSendTextMessages()) return std::nullopt;
        return KRPropertySendMessageAction::messageURLForDestination(*m_stringValue);
    case KRActionEmail:
        return m_stringValue ? KRPropertyGroupEmailAddressItem::mailURLForAddress(*m_stringValue) : std::nullopt;
    case KRActionVisitWebAddress: return webURL();
    case KRActionShowOnMap: return mapURL();
    default: return std::nullopt;
    }
}

// ---- The URLs ----------------------------------------------------------------------------

std::optional<base::URL> KRActionsController::callURL() const {
    if (!m_stringValue || !capabilities().hasCellularTelephonyCapability()) return std::nullopt;
    const std::string number = dialableNumber(*m_stringValue);
    if (number.empty()) return std::nullopt;
    if (m_person && m_person->hasValidRecordID())
        return KRTelephonyUtilities::kr_URLWithTelephoneNumber_kinrollUID(number, m_person->recordID());
    // A person not saved yet is called through a plain telephone address, made
    // here rather than by the telephony utilities, so that the call does not
    // depend on them being loadable (it has no record identifier to carry).
    // The number is one URL component, escaped as the utilities escape it: a
    // "#" of a service code stays part of the number.
    return base::URL::fromString("tel:" + svc::encodedTelephoneNumber(number));
}

std::optional<base::URL> KRActionsController::videoCallURL(KRPropertyID property) const {
    if (!m_stringValue) return std::nullopt;
    std::optional<std::string> address;
    if (property == kKRPersonPhoneProperty) {
        const std::string number = dialableNumber(*m_stringValue);
        if (number.empty()) return std::nullopt;
        address = capabilities().conferenceURLForPhoneNumber(number);
    } else if (property == kKRPersonEmailProperty) {
        address = capabilities().conferenceURLForDestinationID(*m_stringValue);
    }
    return address ? base::URL::fromString(*address) : std::nullopt;
}

std::optional<base::URL> KRActionsController::webURL() const {
    // The text read as a URL, with "http://" in front when it has no scheme,
    // and, when it does not read, the same for it read as typed: exactly the
    // current card's reading of a typed web address.
    if (!m_stringValue) return std::nullopt;
    return KRPropertyGroupURLAddressItem::URLForTypedAddress(*m_stringValue);
}

std::optional<base::URL> KRActionsController::mapURL() const {
    // The value is the address dictionary as the database stores it, so its
    // line is the one the address formatting writes for map queries (in the
    // country's order, without the country's name), not the current card's
    // line of its address object. A country without a format gives no line:
    // there is nothing to show.
    const base::Dictionary* address = m_value.asDictionary();
    if (!address) return std::nullopt;
    const std::string line = KRCreateStringForAddress(address, false);
    if (line.empty()) return std::nullopt;
    return KRPropertyGroupPostalAddressItem::mapURLForAddress_recordID_identifier(
        line, m_person ? m_person->recordID() : kKRRecordInvalidID, m_multiValueIdentifier);
}

void KRActionsController::addToFavorites(KRPropertyID property) const {
    KR_ASSERT(property == kKRPersonPhoneProperty || property == kKRPersonEmailProperty,
              "expected phone or email for add to favorites");
    if (!m_person) return;
    base::RefPtr<KRFavoritesEntry> entry =
        KRFavoritesEntry::initWithPerson(m_person->record(), property, m_multiValueIdentifier, m_context);
    if (!entry) return;
    if (base::RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstanceWithKinroll(m_person->kinroll()))
        favorites->addEntry(entry.get());
}
