#pragma once
// Usage counters of the contact screens: which contact actions are taken in
// which host, how often a card is shown, the list index and search used,
// refreshes and how many groups are shown. KRUIDataCollector builds the keys;
// KRUIDataCollectorLogger prefixes them with "com.orvane.contacts.ui." and hands
// them to the platform's usage-statistics service (svc::Usage). Nothing is
// counted while the contacts database's data collection is off.
//
// Keys never carry personal data: only fixed words, the host's identifier,
// action types and attribute values. A part that comes from outside text (the
// activity type of a third-party share) keeps only the service's key
// characters [A-Za-z0-9_.-]; every other byte (a blank, a line break, a
// slash, non-ASCII text) becomes "_" before the key is built.

#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// Contact action types.
inline constexpr std::string_view KRUIContactActionTypeSendMessage = "sendMessage";
inline constexpr std::string_view KRUIContactActionTypeGlimcall = "glimcall";
inline constexpr std::string_view KRUIContactActionTypeShare = "share";
inline constexpr std::string_view KRUIContactActionTypeTapProperty = "tapProperty";
inline constexpr std::string_view KRUIContactActionTypeAddToFavorites = "addToFavorites";
inline constexpr std::string_view KRUIContactActionTypeLink = "link";
inline constexpr std::string_view KRUIContactActionTypeUnlink = "unlink";
// Attribute keys and their values.
inline constexpr std::string_view KRUIContactActionDestinationType = "destinationType";
inline constexpr std::string_view KRUIContactActionDestinationTypeEmail = "email";
inline constexpr std::string_view KRUIContactActionDestinationTypePhoneNumber = "phoneNumber";
inline constexpr std::string_view KRUIContactActionDestinationTypeGlimcall = "glimcall";
inline constexpr std::string_view KRUIContactActionDestinationTypeGlimcallAudio = "glimcallAudio";
inline constexpr std::string_view KRUIContactActionShareActivityType = "activityType";
inline constexpr std::string_view KRUIContactActionTapPropertyIdentifier = "propertyIdentifier";
inline constexpr std::string_view KRUIContactActionGlimcallMediaType = "mediaType";
inline constexpr std::string_view KRUIContactActionGlimcallMediaTypeVideo = "video";
inline constexpr std::string_view KRUIContactActionGlimcallMediaTypeAudioOnly = "audio";

class KRUIDataCollectorLogger final : public base::Object {
public:
    static constexpr std::string_view kKeyPrefix = "com.orvane.contacts.ui.";
    static base::Ref<KRUIDataCollectorLogger> create() { return base::adoptRef(new KRUIDataCollectorLogger); }
    void addValue_forScalarKey(int64_t value, std::string_view key);
    void setValue_forScalarKey(int64_t value, std::string_view key);
    void setValue_forDistributionKey(double value, std::string_view key);

private:
    KRUIDataCollectorLogger() = default;
};

class KRUIDataCollector final : public base::Object {
public:
    // The contacts database's data-collection switch (KRDataCollection).
    static bool isEnabled();
    // The shared instance, made once (the process reset forgets it).
    static base::Ref<KRUIDataCollector> sharedCollector();
    // A collector of its own, with a new logger.
    static base::Ref<KRUIDataCollector> init();
    ~KRUIDataCollector() override;

    const base::Ref<KRUIDataCollectorLogger>& logger() const { return m_logger; }
    // The host's bundle identifier with every "." replaced by "-".
    const std::string& appIdentifier() const { return m_appIdentifier; }

    void logContactActionType_attributes(std::string_view type, const base::Dictionary& attributes);
    void logPresentation();
    // Counts once, 2.0 seconds after the last call of a burst, when collection
    // is still on then.
    void logIndexUsage();
    void logSearchUsage();
    void logRefreshUsage();
    void logGroupsShown_totalGroups(int64_t shown, int64_t total);
    // Hands the added property to the database's data collection.
    void logAddProperty_contact(KRPropertyID property, KRRecordRef contact);

    static constexpr double kIndexUsageDelay = 2.0;

private:
    KRUIDataCollector();
    base::Ref<KRUIDataCollectorLogger> m_logger;
    std::string m_appIdentifier;
};
