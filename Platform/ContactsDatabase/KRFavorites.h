#pragma once
// The favourites list of a database: people's phone numbers and e-mail
// addresses to call, in the user's order. It is stored with the database, apart
// from the handle's pending changes: add, remove and move change the list at
// once; `save` writes it a moment later, `saveNow` at once.
//
// Rules of the list:
// - an entry names a stored person (its record identifier), a phone or e-mail
//   property, the identifier of the value in that multi-value, and a call type;
// - the list holds at most kMaximumEntries entries (`isFull`);
// - adding an entry equal to one in the list (same person, property,
//   identifier and type) is refused, so the list has no duplicates;
// - queries with kKRFavoritesEntryTypeAny match an entry of any type;
// - KRFavoritesListChangedNotification is posted, synchronously, inside every
//   add, remove and move (the manager is the sender), and when recaching drops
//   entries.

#include "Base/Bundle.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRTypes.h"

#include <optional>

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view KRFavoritesListChangedNotification = "KRFavoritesListChangedNotification";

inline constexpr int kKRFavoritesEntryTypePhoneCall = 0;
inline constexpr int kKRFavoritesEntryTypeVideoCall = 1;
inline constexpr int kKRFavoritesEntryTypeAudioCall = 2;
// Queries only: an entry of any type.
inline constexpr int kKRFavoritesEntryTypeAny = 3;

class KRFavoritesEntry final : public base::Object {
public:
    // Nothing unless `person` is stored, `property` is the phone or e-mail
    // property and `type` is 0, 1 or 2.
    static base::RefPtr<KRFavoritesEntry> initWithPerson(KRRecordRef person, KRPropertyID property,
                                                         KRMultiValueIdentifier identifier, int type);

    KRRecordRef person() const { return m_person.ptr(); }
    KRPropertyID property() const { return m_property; }
    KRMultiValueIdentifier identifier() const { return m_identifier; }
    int type() const { return m_type; }
    // A text naming the entry in the list: person, property, identifier, type.
    std::string uid() const;
    // The entry's phone number or address; nothing when the person no longer
    // has a value with that identifier.
    std::optional<std::string> value() const;
    std::optional<std::string> label() const;
    // Same person, property and identifier; `type` kKRFavoritesEntryTypeAny
    // matches every type.
    bool matches(int type, const KRRecord* person, KRPropertyID property, KRMultiValueIdentifier identifier) const;

private:
    KRFavoritesEntry(KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier, int type);
    base::Ref<KRRecord> m_person;
    KRPropertyID m_property;
    KRMultiValueIdentifier m_identifier;
    int m_type;
};

class KRFavoritesListManager final : public base::Object {
public:
    static constexpr size_t kMaximumEntries = 50;
    // Seconds between `save` and the write.
    static constexpr double kSaveDelay = 1.0;

    // The one manager of `kinroll`, loaded from the database on first use.
    // Entries whose person is gone are dropped on loading.
    static base::Ref<KRFavoritesListManager> sharedInstanceForKinroll(KRKinrollRef kinroll);
    ~KRFavoritesListManager() override;

    const std::vector<base::Ref<KRFavoritesEntry>>& entries() const { return m_entries; }
    bool isFull() const { return m_entries.size() >= kMaximumEntries; }
    std::vector<base::Ref<KRFavoritesEntry>> entriesForPerson(KRRecordRef person) const;
    bool containsEntryWithType(int type, KRRecordRef person, KRPropertyID property,
                               KRMultiValueIdentifier identifier) const;
    base::RefPtr<KRFavoritesEntry> entryWithType(int type, KRRecordRef person, KRPropertyID property,
                                                 KRMultiValueIdentifier identifier) const;
    // Any entry of the person naming the value `identifier` (any property, any type).
    bool containsEntryWithIdentifier(KRMultiValueIdentifier identifier, KRRecordRef person) const;
    base::RefPtr<KRFavoritesEntry> entryWithIdentifier(KRMultiValueIdentifier identifier, KRRecordRef person) const;

    // Appends `entry`; false when the list is full, the entry is of another
    // database or already in the list.
    bool addEntry(KRFavoritesEntry* entry);
    // Appends a phone-call entry; answers it, or nothing when refused.
    base::RefPtr<KRFavoritesEntry> addEntryForPerson(KRRecordRef person, KRPropertyID property,
                                                     KRMultiValueIdentifier identifier);
    bool removeEntryAtIndex(size_t index);
    bool moveEntryAtIndex(size_t from, size_t to);
    // When another entry earlier in the list calls the same value (the same
    // number or address, of a person linked with the entry's person, with the
    // same type), removes `entry`, fills `oldUid` with its uid and answers true.
    bool entryIsDuplicateAndThusRemoved(KRFavoritesEntry* entry, std::string* oldUid);
    // On the next run of the main loop: drops entries whose person is gone or
    // no longer has the value, then entries made duplicates by linking.
    void recacheIdentitiesSoon();
    void recacheIdentities();

    // Writes the list a moment later (coalesced); `saveNow` writes it at once
    // when it changed since the last write.
    void save();
    bool saveNow(KRErrorOut error = nullptr);

private:
    explicit KRFavoritesListManager(KRKinrollRef kinroll);
    void changed();
    base::RefPtr<KRKinroll> kinroll() const { return m_kinroll.get(); }

    base::WeakPtr<KRKinroll> m_kinroll;
    std::vector<base::Ref<KRFavoritesEntry>> m_entries;
    bool m_dirty = false;
    bool m_saveScheduled = false;
    bool m_recacheScheduled = false;
};

// Data collection: whether the user allowed usage statistics, and the events
// the contact screens log. Tests switch it and read what was logged; the
// process reset turns it off and empties the log.
class KRDataCollection {
public:
    static bool isEnabled();
    // Logged only while enabled.
    static void logPropertyAdded(KRPropertyID property, KRRecordRef contact);

    static void setEnabled(bool enabled);
    struct LoggedProperty {
        KRPropertyID property;
        KRRecordID contact;
        friend bool operator==(const LoggedProperty&, const LoggedProperty&) = default;
    };
    static std::vector<LoggedProperty> loggedProperties();
    static void resetLog();
};

// The library's resources and switches.
// The preferences domain of the people picker.
inline constexpr std::string_view KRPeoplePickerPrefs = "com.orvane.PeoplePicker";
// The library's bundle ("com.orvane.Kinroll"), whose table "Localized" holds
// labels, property names, service names, countries and address labels.
base::Ref<base::Bundle> KRKinrollCopyBundle();
// The text of `key` in the table "Localized"; the key itself when missing.
std::string KRKinrollCopyLocalizedString(std::string_view key);
// Whether diagnostic (level 6) lines of the library are written.
bool KRDiagnosticsEnabled();
