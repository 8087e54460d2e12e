// Alert groups over real people of a database: where each alert stands and
// which rows show by context, device and vibrations; what a row shows when
// linked people agree or not; choosing sounds for every linked person,
// read-only ones included, saved and read back through another handle; and
// sound identifiers that the tone library no longer knows.

#include "KRPropertyGroup.h"

#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/DeviceCapabilities.h"
#include "Services/IdentityService.h"
#include "Services/ToneLibrary.h"
#include "Testing/DatabaseTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::Value;
using Alert = KRMultiValueIdentifier;
using Sounds = std::map<Alert, std::string>;

constexpr Alert kRing = kKRPersonRingtoneSoundSlot, kCallVib = kKRPersonCallVibrationSoundSlot,
                kText = kKRPersonTextToneSoundSlot, kTextVib = kKRPersonTextVibrationSoundSlot;
// Stands both for the position of an alert that is not in the group and for the item of a row past
// the last one.
constexpr int64_t kNone = kKRPropertyGroupNotFound;

class KRPropertyGroupAlertsTests : public testing_support::DatabaseHandleTest {
protected:
    // Each test starts on a device that can do everything; a test then names only what it changes.
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        setDevice(true, true, true);
    }
    void TearDown() override {
        // The manager that listened to the messaging service lets it go while the service is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    // SMS and the messaging service are set apart because either one is enough to keep the text
    // rows. An availability of 0 stands for a service that cannot be used.
    static void setDevice(bool telephony, bool sms, bool vibrator, bool messagingService = true) {
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, telephony);
        capabilities.set(svc::capability::kSMS, sms);
        capabilities.set(svc::capability::kVibrator, vibrator);
        svc::Identity::standIn().setAvailability(svc::identity::kMessagingService,
                                                 messagingService ? svc::identity::kAvailable : 0);
    }
    // A saved person with these alert sounds, in `source` (none: the default source).
    Ref<KRUIPerson> person(const Sounds& sounds, KRRecordRef source = nullptr) {
        KRRecordRef record = KRTestSeedPerson(kinroll.get(), source, {{kKRPersonFirstNameProperty, Value("Ada")}});
        // The sounds go straight onto the record, not through a group, so the starting state does
        // not depend on the code under test.
        for (const auto& [alert, sound] : sounds)
            EXPECT_TRUE(KRPersonSetSoundIdentifierForMultiValueIdentifier(record, alert, sound));
        // Saving comes before the person is handed out: storedSound looks the person up by record
        // ID through another handle, which needs the person to be in the database.
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return *KRUIPerson::initWithKRPerson(record);
    }
    static Ref<KRPropertyGroup> alerts(int64_t context, const std::vector<Ref<KRUIPerson>>& people,
                                       bool vibrations = true) {
        auto group = KRPropertyGroup::initWithProperty_context(kKRPersonSoundProperty, context);
        // Vibrations are chosen before the people are set, so the group has its final set of
        // alerts from the start. Switching them on a loaded group has a test of its own.
        group->setAllowsVibrations(vibrations);
        group->setPeople(people);
        return group;
    }
    // The dictionary by which a group is asked about one item: its position among the alerts, not
    // its row on screen, and the editable flag.
    static base::Dictionary rowInfo(int64_t index) {
        return base::Dictionary{{std::string(kKRMultiCellContentViewDataProviderIndexKey), Value(index)},
                                {std::string(kKRMultiCellContentViewDataProviderEditableKey), Value(true)}};
    }
    // Finds the alert by its identifier because its position varies: the text tone stands at 2 in
    // a group of all alerts, at 1 without vibrations and at 0 in a group of texts. An absent alert
    // gives a text that no expectation matches, so the failure explains itself.
    static std::string shown(KRPropertyGroup& group, Alert alert) {
        for (int64_t index = 0; index < group.itemCount(); ++index)
            if (group.alertIdentifierAtIndex(index) == alert)
                return group.valueForKey_info("", rowInfo(index)).stringOr();
        return "(not in the group)";
    }
    // The alerts shown, row by row; every row maps back to its row.
    static std::vector<Alert> rows(const KRPropertyGroup& group, bool editing) {
        std::vector<Alert> alerts;
        for (int64_t row = 0; row < group.rowCountWhenEditing(editing); ++row) {
            // Both start with values that a real row does not give, so an output the group left
            // unwritten shows up as a failure.
            int64_t index = -1;
            bool editable = false;
            group.getIndex_andEditableFlag_forRow_whenEditing(&index, &editable, row, editing);
            EXPECT_TRUE(editable) << "row " << row;
            // The flag passed here is false although the row was reported as editable; the lookup
            // must find the same row regardless.
            EXPECT_EQ(group.rowForIndex_editableFlag_whenEditing(index, false, editing), row);
            alerts.push_back(group.alertIdentifierAtIndex(index));
        }
        return alerts;
    }
    // The sound stored for the person, read through a second handle.
    std::optional<std::string> storedSound(const KRUIPerson& who, Alert alert) {
        // The second handle sees what is in the database, not what is pending in the first, so
        // tests save before they call this.
        auto other = open();
        KRRecordRef record = KRKinrollGetPersonWithRecordID(other.ptr(), who.recordID());
        return record ? KRPersonCopySoundIdentifierForMultiValueIdentifier(record, alert) : std::nullopt;
    }
};

// Runs one table of cases through positions, labels, rows, saving and the change between display
// and editing. Items and rows are separate matters: context and vibrations decide which alerts
// have a position, while telephony, texting and the sounds that are set decide which of those get
// a row.
TEST_F(KRPropertyGroupAlertsTests, AlertsStandAndShowByContextDeviceAndVibrations) {
    // The flags are the input and the last three lists the expected result. Without telephony, for
    // example, a ringtone and a call vibration that are set keep positions 0 and 1 in `items`, but
    // `display` is empty and `editing` holds only the two text alerts. A missing vibrator differs:
    // it takes the vibrations out of `items` too.
    struct Case {
        const char* name;
        int64_t context;
        bool vibrations;  // asked of the group
        bool vibrator, telephony, sms, messagingService;
        Sounds sounds;
        std::vector<Alert> items;  // the alert at each position
        std::vector<Alert> display, editing;
    } cases[] = {
        {"all alerts with vibrations",
         0,
         true,
         true,
         true,
         true,
         true,
         {},
         {kRing, kCallVib, kText, kTextVib},
         {},
         {kRing, kCallVib, kText, kTextVib}},
        {"all alerts without vibrations", 0, false, true, true, true, true, {}, {kRing, kText}, {}, {kRing, kText}},
        {"a device without a vibrator keeps them off",
         0,
         true,
         false,
         true,
         true,
         true,
         {{kCallVib, "vibration:Drum"}},
         {kRing, kText},
         {},
         {kRing, kText}},
        {"calls",
         1,
         true,
         true,
         true,
         true,
         true,
         {{kRing, "ringtone:Comet"}},
         {kRing, kCallVib},
         {kRing},
         {kRing, kCallVib}},
        {"calls without vibrations", 1, false, true, true, true, true, {}, {kRing}, {}, {kRing}},
        {"texts",
         2,
         true,
         true,
         true,
         true,
         true,
         {{kTextVib, "vibration:Wave"}},
         {kText, kTextVib},
         {kText, kTextVib},
         {kText, kTextVib}},
        {"texts without vibrations", 2, false, true, true, true, true, {}, {kText}, {}, {kText}},
        {"no context of its own", 3, true, true, true, true, true, {{kRing, "ringtone:Comet"}}, {}, {}, {}},
        {"no telephony: no call rows, even set",
         0,
         true,
         true,
         false,
         true,
         true,
         {{kRing, "ringtone:Comet"}, {kCallVib, "vibration:Drum"}},
         {kRing, kCallVib, kText, kTextVib},
         {},
         {kText, kTextVib}},
        {"the messaging service alone keeps the text rows",
         0,
         true,
         true,
         true,
         false,
         true,
         {},
         {kRing, kCallVib, kText, kTextVib},
         {},
         {kRing, kCallVib, kText, kTextVib}},
        {"no way to text: no text rows",
         0,
         true,
         true,
         true,
         false,
         false,
         {{kText, "texttone:Chime"}},
         {kRing, kCallVib, kText, kTextVib},
         {},
         {kRing, kCallVib}},
        {"a vibration alone brings its tone row",
         0,
         true,
         true,
         true,
         true,
         true,
         {{kCallVib, "vibration:Drum"}},
         {kRing, kCallVib, kText, kTextVib},
         {kRing, kCallVib},
         {kRing, kCallVib, kText, kTextVib}},
        {"a tone alone shows alone",
         0,
         true,
         true,
         true,
         true,
         true,
         {{kText, "texttone:Chime"}},
         {kRing, kCallVib, kText, kTextVib},
         {kText},
         {kRing, kCallVib, kText, kTextVib}},
        {"set vibrations of a group without vibrations are not shown",
         0,
         false,
         true,
         true,
         true,
         true,
         {{kTextVib, "vibration:Wave"}},
         {kRing, kText},
         {},
         {kRing, kText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is set before the group is built, because the group's alerts depend on
        // whether there is a vibrator.
        setDevice(c.telephony, c.sms, c.vibrator, c.messagingService);
        auto group = alerts(c.context, {person(c.sounds)}, c.vibrations);

        ASSERT_EQ(group->itemCount(), int64_t(c.items.size()));
        // Derives the expected position from the case's item list. For texts with vibrations,
        // kText gives 0, kTextVib gives 1 and kRing gives kNone.
        auto positionOf = [&](Alert alert) {
            auto found = std::find(c.items.begin(), c.items.end(), alert);
            return found == c.items.end() ? kNone : int64_t(found - c.items.begin());
        };
        EXPECT_EQ(group->indexOfRingtoneInAlertEquivalentMultiValue(), positionOf(kRing));
        EXPECT_EQ(group->indexOfCallVibrationInAlertEquivalentMultiValue(), positionOf(kCallVib));
        EXPECT_EQ(group->indexOfTextToneInAlertEquivalentMultiValue(), positionOf(kText));
        EXPECT_EQ(group->indexOfTextVibrationInAlertEquivalentMultiValue(), positionOf(kTextVib));
        for (size_t position = 0; position < c.items.size(); ++position) {
            EXPECT_EQ(group->alertIdentifierAtIndex(int64_t(position)), c.items[position]);
            EXPECT_EQ(group->labelTextForInfo(rowInfo(int64_t(position))),
                      KRLocalizedFrameworkString(c.items[position] == kRing   ? "RINGTONE_CARD_ITEM_LABEL"
                                                 : c.items[position] == kText ? "TEXTTONE_CARD_ITEM_LABEL"
                                                                              : "VIBRATION_CARD_ITEM_LABEL"));
        }
        // One position past the last item there is no alert, which reads as 0.
        EXPECT_EQ(group->alertIdentifierAtIndex(int64_t(c.items.size())), 0);

        EXPECT_EQ(rows(*group, false), c.display);
        EXPECT_EQ(rows(*group, true), c.editing);
        EXPECT_EQ(group->shouldShowAlertsWhenEditing(false), !c.display.empty());
        // Something to save: a sound set for an alert of the group, whether the device shows it or not.
        EXPECT_EQ(group->canSave(), std::any_of(c.sounds.begin(), c.sounds.end(),
                                                [&](const auto& sound) { return positionOf(sound.first) != kNone; }));
        // Entering editing inserts the rows display mode hides; leaving deletes them.
        std::vector<int64_t> inserted;
        // Inserted rows are numbered as in editing mode. For calls with only a ringtone set,
        // display has kRing and editing has kRing and kCallVib, so the list is {1}. The same
        // numbers serve for deletion on the way back, as those rows are then still numbered as in
        // editing.
        for (size_t row = 0; row < c.editing.size(); ++row)
            if (std::find(c.display.begin(), c.display.end(), c.editing[row]) == c.display.end())
                inserted.push_back(int64_t(row));
        EXPECT_EQ(group->rowsToInsertInTransition(true), inserted);
        EXPECT_EQ(group->rowsToDeleteInTransition(false), inserted);
        EXPECT_TRUE(group->rowsToInsertInTransition(false).empty());
        // Past the last row: no item, and writable all the same.
        int64_t index = 0;
        // Index 0 and a false flag are both wrong answers here, so the call has to write each
        // output. With context 3 there are no editing rows, and row 0 is already past the end.
        bool editable = false;
        group->getIndex_andEditableFlag_forRow_whenEditing(&index, &editable, int64_t(c.editing.size()), true);
        EXPECT_EQ(index, kNone);
        EXPECT_TRUE(editable);
    }
}

// Follows a choice from the group to the records and on to the database, for one writable and one
// read-only person shown together.
TEST_F(KRPropertyGroupAlertsTests, ChosenSoundsGoToEveryLinkedPersonReadOnlyOnesIncluded) {
    auto ann = person({{kRing, "ringtone:Lantern"}, {kText, "texttone:Chime"}});
    auto reader =
        person({{kRing, "ringtone:Driftwood"}, {kText, "texttone:Chime"}}, KRTestSeedReadonlySource(kinroll.get()));
    // If the seeded source did not make the person read-only, the rest would prove nothing about
    // read-only people, so the test stops here.
    ASSERT_TRUE(reader->isReadonly());
    auto group = alerts(0, {ann, reader});
    for (int64_t index = 0; index < group->itemCount(); ++index)
        EXPECT_EQ(group->allRecordInfosAtIndex(index).size(), 2u) << "every person is in every alert";

    // The people disagree about the ringtone only.
    EXPECT_TRUE(group->hasMultipleAlertsAtIndex(0));
    // Position 2 is the text tone, which both people have set to the same sound.
    EXPECT_FALSE(group->hasMultipleAlertsAtIndex(2));
    // Disagreement shows a placeholder instead of either person's sound. Agreement shows the
    // tone's name, so "texttone:Chime" reads as "Chime", and an alert nobody has set shows the
    // default text.
    EXPECT_EQ(shown(*group, kRing), KRLocalizedFrameworkString("MULTIPLE_PROPERTY Ringtone"));
    EXPECT_EQ(shown(*group, kText), "Chime");
    EXPECT_EQ(shown(*group, kCallVib), KRLocalizedFrameworkString("RINGTONE_CARD_ITEM_DEFAULT_VALUE"));

    group->setPropertyValue_atIndex(Value("ringtone:Meadow"), 0);
    group->setPropertyValue_atIndex(Value("vibration:Drum"), 1);
    // An empty value clears the sound for both people instead of storing an empty identifier; the
    // saved result below is nullopt.
    group->setPropertyValue_atIndex(Value(), 2);  // no text tone
    EXPECT_TRUE(group->hasChanges());
    // One choice replaces both people's ringtones, so the disagreement ends before anything is
    // saved.
    EXPECT_FALSE(group->hasMultipleAlertsAtIndex(0));
    EXPECT_EQ(shown(*group, kRing), "Meadow");
    EXPECT_EQ(shown(*group, kCallVib), "Drum");
    EXPECT_EQ(shown(*group, kText), KRLocalizedFrameworkString("RINGTONE_CARD_ITEM_DEFAULT_VALUE"));
    // An alert stays when its sound goes: same items, same rows.
    EXPECT_EQ(group->itemCount(), 4);
    EXPECT_EQ(rows(*group, false), (std::vector<Alert>{kRing, kCallVib}));
    // Alerts cannot be removed as items: the call answers false and the count stays at 4. Clearing
    // the sound is how an alert is emptied.
    EXPECT_FALSE(group->removeItemAtRow_whenEditing(0, true));
    EXPECT_EQ(group->itemCount(), 4);

    // Saving takes two steps: updateRecord moves the pending choices into the people's records and
    // ends the group's changes, and only the save that follows brings them to the database.
    group->updateRecord();
    EXPECT_FALSE(group->hasChanges());
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    for (const auto* who : {ann.ptr(), reader.ptr()}) {
        SCOPED_TRACE(who == ann.ptr() ? "writable" : "read-only");
        EXPECT_EQ(storedSound(*who, kRing), "ringtone:Meadow");
        EXPECT_EQ(storedSound(*who, kCallVib), "vibration:Drum");
        EXPECT_EQ(storedSound(*who, kText), std::nullopt);
        // The text vibration was never chosen, so the update must not have created a value for it.
        EXPECT_EQ(storedSound(*who, kTextVib), std::nullopt);
    }

    // A group of the texts writes only its own alerts.
    auto texts = alerts(2, {ann, reader});
    // Position 1 is the text vibration in a group of texts, whereas in the group of all alerts
    // above it was the call vibration.
    texts->setPropertyValue_atIndex(Value("vibration:Wave"), 1);
    texts->updateRecord();
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(storedSound(*reader, kTextVib), "vibration:Wave");
    // The ringtone saved earlier must survive, since this group has no position for it and so
    // nothing to write.
    EXPECT_EQ(storedSound(*reader, kRing), "ringtone:Meadow");
}

// The stored identifier stays on the person, but the group treats it as a sound only while the
// tone library can resolve it.
TEST_F(KRPropertyGroupAlertsTests, AnIdentifierTheToneLibraryNoLongerKnowsCountsAsUnset) {
    auto& tones = svc::Tones::standIn();
    tones.addUserVibration({"user:Knock", "Knock"});
    // The added vibration counts once the list has been refreshed, so this must come before the
    // group looks it up.
    tones.refreshVibrations();
    // The ringtone is one the library does not have, while the vibration is the one just added; a
    // single person thus covers an unknown and a known identifier.
    auto group = alerts(0, {person({{kRing, "ringtone:Withdrawn"}, {kCallVib, "user:Knock"}})});

    EXPECT_FALSE(group->hasRingtone());
    EXPECT_TRUE(group->hasCallVibration());
    // The ringtone row stands for the vibration, showing no ringtone.
    EXPECT_EQ(rows(*group, false), (std::vector<Alert>{kRing, kCallVib}));
    EXPECT_EQ(shown(*group, kRing), KRLocalizedFrameworkString("RINGTONE_CARD_ITEM_DEFAULT_VALUE"));
    EXPECT_EQ(shown(*group, kCallVib), "Knock");

    // The user's vibration is deleted elsewhere; the group reads the list again.
    tones.removeUserVibration("user:Knock");
    EXPECT_TRUE(group->hasCallVibration()) << "the list stays as it was until refreshed";
    group->refreshVibrations();
    EXPECT_FALSE(group->hasCallVibration());
    // Neither stored identifier resolves any more, so no tone or vibration is left to bring a row
    // into display mode.
    EXPECT_TRUE(rows(*group, false).empty());
    EXPECT_FALSE(group->canSave()) << "nothing to show in display mode";
    EXPECT_EQ(shown(*group, kCallVib), KRLocalizedFrameworkString("RINGTONE_CARD_ITEM_DEFAULT_VALUE"));
    // Editing still offers all four alerts, so a new sound can be chosen in place of the unknown
    // ones.
    EXPECT_EQ(rows(*group, true), (std::vector<Alert>{kRing, kCallVib, kText, kTextVib}));
}

TEST_F(KRPropertyGroupAlertsTests, SwitchingVibrationsRereadsTheAlertsOfALoadedGroup) {
    auto ann = person({{kRing, "ringtone:Comet"}, {kText, "texttone:Pebble"}, {kTextVib, "vibration:Wave"}});
    auto group = alerts(0, {ann});
    // Asking for the count first makes sure the alerts have been read with vibrations, so that the
    // switch has to replace them.
    ASSERT_EQ(group->itemCount(), 4);
    group->setAllowsVibrations(false);
    EXPECT_FALSE(group->allowsVibrations());
    // The text tone now stands at 1, and its row shows the text tone, not the call vibration.
    EXPECT_EQ(group->itemCount(), 2);
    EXPECT_EQ(rows(*group, false), (std::vector<Alert>{kRing, kText}));
    EXPECT_EQ(shown(*group, kText), "Pebble");
    // The position is asked for, not written as a number, because the switch moved the text tone
    // from 2 to 1. A position kept from before would miss it.
    group->setPropertyValue_atIndex(Value("texttone:Ripple"), group->indexOfTextToneInAlertEquivalentMultiValue());
    group->updateRecord();
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(storedSound(*ann, kText), "texttone:Ripple");
    EXPECT_EQ(storedSound(*ann, kTextVib), "vibration:Wave") << "an alert outside the group is left alone";

    // Without a vibrator nothing switches.
    setDevice(true, true, false);
    group->setAllowsVibrations(true);
    EXPECT_FALSE(group->allowsVibrations());
    EXPECT_EQ(group->itemCount(), 2);
}

}  // namespace
