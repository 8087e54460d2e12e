// The card's alert groups when the host switches vibrations after the card
// was built: the sound property's groups follow the new contexts, the other
// groups keep their edits, and an attached table shows the new sections.

#include "KRPersonTableViewDataSource.h"

#include "KRCapabilitiesManager.h"
#include "KRStyleProvider.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/TableView.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using Groups = std::vector<std::pair<KRPropertyID, int64_t>>;

class KRPersonTableViewDataSourceAlertsTest : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, true);
        capabilities.set(svc::capability::kSMS, true);
        capabilities.set(svc::capability::kVibrator, true);
    }
    void TearDown() override {
        if (source) source->setTableView(nullptr);
        source = nullptr;
        table = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    // A card of one person with a phone number and a ringtone, showing phones and alerts.
    void makeCard(bool allowsVibrations = true) {
        auto phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        KRMultiValueAddValueAndLabel(phones.ptr(), Value("+1 415 555 0100"), kKRHomeLabel, nullptr);
        KRRecordRef record = KRTestSeedPerson(kinroll.get(), nullptr,
                                              {{kKRPersonFirstNameProperty, Value("Ada")},
                                               {kKRPersonPhoneProperty, Value(RefPtr<base::Object>(phones.ptr()))}});
        ASSERT_TRUE(
            KRPersonSetSoundIdentifierForMultiValueIdentifier(record, kKRPersonRingtoneSoundSlot, "ringtone:Comet"));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        source = KRPersonTableViewDataSource::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        source->setPeople({*KRUIPerson::initWithKRPerson(record)});
        source->setDisplayedProperties_andRefreshUI(KRPropertyList{kKRPersonPhoneProperty, kKRPersonSoundProperty},
                                                    false);
        source->setAllowsVibrations(allowsVibrations);
        source->resetPropertyGroupStores();
    }
    Groups shown(bool editing) {
        Groups groups;
        for (const auto& group : *source->propertyGroupsForEditing(editing))
            groups.emplace_back(group->property(), group->context());
        return groups;
    }
    RefPtr<KRPersonTableViewDataSource> source;
    RefPtr<tk::TableView> table;
};

TEST_F(KRPersonTableViewDataSourceAlertsTest, SwitchingVibrationsAfterTheCardWasBuiltRemakesTheAlertGroups) {
    makeCard();
    ASSERT_TRUE(source->allowsVibrations());
    table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStyleGrouped);
    source->setTableView(table);
    table->reloadData();
    const Groups phone{{kKRPersonPhoneProperty, 0}};
    EXPECT_EQ(shown(true),
              (Groups{{kKRPersonPhoneProperty, 0}, {kKRPersonSoundProperty, 1}, {kKRPersonSoundProperty, 2}}));
    EXPECT_EQ(shown(false), (Groups{{kKRPersonPhoneProperty, 0}, {kKRPersonSoundProperty, 1}}));
    KRPropertyGroup* phones = source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
    ASSERT_TRUE(phones);
    phones->setPropertyValue_atIndex(Value("+1 415 555 0199"), 0);

    // Setting the flag it has changes nothing.
    KRPropertyGroup* calls = source->propertyGroupForProperty_context(kKRPersonSoundProperty, 1);
    source->setAllowsVibrations(true);
    EXPECT_EQ(source->propertyGroupForProperty_context(kKRPersonSoundProperty, 1), calls);

    for (bool vibrations : {false, true}) {
        SCOPED_TRACE(vibrations ? "vibrations on again" : "vibrations off");
        source->setAllowsVibrations(vibrations);
        const Groups alerts = vibrations ? Groups{{kKRPersonSoundProperty, 1}, {kKRPersonSoundProperty, 2}}
                                         : Groups{{kKRPersonSoundProperty, 0}};
        Groups editing = phone, display = phone;
        editing.insert(editing.end(), alerts.begin(), alerts.end());
        display.push_back(alerts.front());
        // The shown lists follow at once, and again when they are next built (as a mode switch does).
        EXPECT_EQ(shown(true), editing);
        source->invalidateAllPropertyGroups();
        EXPECT_EQ(shown(true), editing);
        EXPECT_EQ(shown(false), display);
        KRPropertyGroup* ringtones =
            source->propertyGroupForProperty_context(kKRPersonSoundProperty, alerts.front().second);
        ASSERT_TRUE(ringtones);
        EXPECT_TRUE(ringtones->hasRingtone());
        // The card's flag, not the device's, decides the group's alerts: the
        // call vibration follows the ringtone, or the text tone does.
        EXPECT_EQ(ringtones->allowsVibrations(), vibrations);
        ASSERT_EQ(ringtones->rowCountWhenEditing(true), 2);
        int64_t second = kKRPropertyGroupNotFound;
        ringtones->getIndex_andEditableFlag_forRow_whenEditing(&second, nullptr, 1, true);
        EXPECT_EQ(ringtones->alertIdentifierAtIndex(second),
                  vibrations ? kKRPersonCallVibrationSoundSlot : kKRPersonTextToneSoundSlot);
        // The phone group is the same one, edit and all.
        EXPECT_EQ(source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0), phones);
        EXPECT_TRUE(phones->hasChanges());
        EXPECT_EQ(phones->propertyValueAtIndex(0), Value("+1 415 555 0199"));
        // The table was told.
        EXPECT_EQ(table->numberOfSections(), source->numberOfSectionsWhenEditing(false));
        EXPECT_EQ(table->numberOfRowsInSection(1), source->numberOfRowsInSection_whenEditing(1, false));
    }
}

// A card built with vibrations off on a phone shows no vibration rows, and a
// device that can neither call nor text shows no alert section at all.
TEST_F(KRPersonTableViewDataSourceAlertsTest, TheFirstBuildShowsOnlyTheAlertsTheCardAndDeviceHave) {
    struct Case {
        const char* name;
        bool telephony, texting, allowsVibrations;
        Groups editing;
        int64_t ringtoneRowsWhenEditing;  // 0: no group shown
    };
    const Case cases[] = {
        {"phone, vibrations on", true, true, true,
         Groups{{kKRPersonPhoneProperty, 0}, {kKRPersonSoundProperty, 1}, {kKRPersonSoundProperty, 2}}, 2},
        {"phone, vibrations off", true, true, false, Groups{{kKRPersonPhoneProperty, 0}, {kKRPersonSoundProperty, 0}}, 2},
        {"neither calls nor texts", false, false, false, Groups{{kKRPersonPhoneProperty, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, c.telephony);
        capabilities.set(svc::capability::kSMS, c.texting);
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        makeCard(c.allowsVibrations);
        EXPECT_EQ(shown(true), c.editing);
        if (!c.ringtoneRowsWhenEditing) continue;
        const KRPropertyGroup* ringtones = source->propertyGroupsForEditing(true)->at(1).ptr();
        EXPECT_EQ(ringtones->rowCountWhenEditing(true), c.ringtoneRowsWhenEditing);
        EXPECT_EQ(ringtones->allowsVibrations(), c.allowsVibrations);
    }
}

}  // namespace
