// The legacy card's changes over real people of a database: what counts as a
// change, the write-back into the records (the test saves, as the controller
// does) read through a second handle, the new record of a card whose people
// are all read-only, failures of the write-back, reloads after a change made
// elsewhere, the notices the card observes and what it tells its delegate.

#include "KRPersonTableViewDataSource.h"

#include "PictureFixtures.h"
#include "RecordingDataSourceDelegate.h"

#include "KRCapabilitiesManager.h"
#include "KRStyleProvider.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Services/ToneLibrary.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/TableView.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using data_source_fixtures::RecordingDataSourceDelegate;
using People = std::vector<Ref<KRUIPerson>>;

// The tone library as the card sees it, keeping count of who observes the
// vibration list.
class ObservedToneLibrary final : public svc::ToneLibrary {
public:
    std::vector<svc::ToneEntry> tones(svc::AlertType type) const override { return library.tones(type); }
    bool toneExists(std::string_view identifier) const override { return library.toneExists(identifier); }
    std::string toneName(std::string_view identifier) const override { return library.toneName(identifier); }
    std::vector<svc::ToneEntry> vibrations() const override { return library.vibrations(); }
    std::vector<svc::ToneEntry> userVibrations() const override { return library.userVibrations(); }
    bool vibrationExists(std::string_view identifier) const override { return library.vibrationExists(identifier); }
    std::string vibrationName(std::string_view identifier) const override { return library.vibrationName(identifier); }
    void refreshVibrations() override { library.refreshVibrations(); }
    // Counts the registration and then forwards it, so the inner library delivers real notices
    // while the test can see how many observers are registered.
    void addVibrationsChangedObserver(void* observer, svc::VibrationsChangedCallback callback) override {
        ++observers;
        library.addVibrationsChangedObserver(observer, callback);
    }
    void removeVibrationsChangedObserver(void* observer) override {
        --observers;
        library.removeVibrationsChangedObserver(observer);
    }

    // Public so that a test can add a user vibration straight to the library, as a change made by
    // someone else would.
    svc::LocalToneLibrary library;
    // Goes up on each add and down on each remove without looking at who calls: a second
    // registration by the same card would show as 2, and an unmatched removal as -1.
    int observers = 0;
};

// A card style without video-call favourites.
class VoiceFavoritesOnly final : public KRStyleProvider {
public:
    static Ref<VoiceFavoritesOnly> make() { return base::adoptRef(new VoiceFavoritesOnly); }
    bool cardActionsAllowGlimcallFavorites() override { return false; }
};

// The context is the address of the test's int, so that int must outlive the registration.
// Function and address together name the registration, and both are given again to unregister.
void countChange(KRKinrollRef, const base::Dictionary*, void* count) { ++*static_cast<int*>(count); }

// Runs a card without a table over a real database. A test makes people with person, shows them
// with card, edits through the property groups, and calls writeAndSave; stored, storedPersonCount
// and storedLinksOf then read the result through a newly opened handle, so what they see has
// really been saved.
class KRPersonTableViewDataSourceWriteBackTest : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        setDevice(false);
        delegate = RecordingDataSourceDelegate::make();
    }
    // The card goes before its people, delegate and second handle, and the base comes last because
    // it owns the database handle that these still refer to.
    void TearDown() override {
        source = nullptr;
        people.clear();
        delegate = nullptr;
        other = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    static void setDevice(bool vibrator) {
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kAnyTelephony, true);
        capabilities.set(svc::capability::kCellularTelephony, true);
        capabilities.set(svc::capability::kVibrator, vibrator);
    }

    static Value phones(const std::vector<std::string>& numbers) {
        auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const auto& number : numbers)
            KRMultiValueAddValueAndLabel(values.ptr(), Value(number), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }
    // Returns an empty list when the value is missing or is not a multi-value, so a record without
    // phones compares as no numbers instead of failing.
    static std::vector<std::string> numbersIn(const Value& value) {
        std::vector<std::string> numbers;
        if (auto list = value.asObjectOf<KRMultiValue>())
            for (const auto& entry : list->entries()) numbers.push_back(entry.value.stringOr());
        return numbers;
    }
    // A saved person in `from` (the default source when none) with a first
    // name and these phone numbers.
    Ref<KRUIPerson> person(const std::string& first, const std::vector<std::string>& numbers,
                           KRRecordRef from = nullptr) {
        std::map<KRPropertyID, Value> values{{kKRPersonFirstNameProperty, Value(first)}};
        // A person without numbers has no phone value at all, not an empty list.
        if (!numbers.empty()) values[kKRPersonPhoneProperty] = phones(numbers);
        if (!from) from = KRKinrollCopyDefaultSource(kinroll.get()).get();
        return *KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), from, values));
    }
    // The card of the people, showing the default properties, its groups read
    // and its delegate the recording one.
    KRPersonTableViewDataSource& card(People shown,
                                      Ref<KRStyleProviderProtocol> style = KRStyleProvider::defaultStyleProvider()) {
        // The fixture keeps the same wrappers as the card, so a test that builds them inline can
        // still reach them as people[0] and people[1].
        people = std::move(shown);
        source = KRPersonTableViewDataSource::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(std::move(style));
        source->setDelegate(delegate.get());
        source->setPeople(people);
        source->setDisplayedProperties_andRefreshUI(KRPersonAdditions::copyDefaultDisplayedProperties(), false);
        // Comes last because the groups are read from the people and the properties set above.
        source->resetPropertyGroupStores();
        return *source;
    }
    KRPropertyGroup& phoneGroup() {
        // Created if empty, so a person without a number still has a group to type into. The group
        // is looked up on each call because a reload of the property data replaces it, which would
        // leave a stored pointer dangling.
        KRPropertyGroup* group = source->propertyGroupForProperty_context_createIfEmpty(kKRPersonPhoneProperty, 0, true);
        EXPECT_TRUE(group);
        return *group;
    }
    // A new number typed into the add row of the phones.
    void addNumber(const std::string& number) {
        // Two steps as in the table: the text is set on the new-item index, and adding the
        // preinserted item turns it into an ordinary entry of the group.
        phoneGroup().setPropertyValue_atIndex(Value(number), kKRPropertyGroupNewItemIndex);
        phoneGroup().addPreinsertedItem();
    }
    // The card's write-back and the controller's save.
    bool writeAndSave() {
        // updateRecord moves the edits into the records in memory and the save puts them in the
        // database, so the order matters. The save runs and must succeed even when the write-back
        // failed; the result tells of the write-back alone.
        bool written = source->updateRecord();
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return written;
    }
    // Through a second handle: the person with that identifier.
    KRRecordRef stored(KRRecordID id) {
        // A new handle each time, so that nothing cached by an earlier read is returned. The
        // fixture keeps it open because the record is a bare pointer into it; use the record
        // before the next call replaces the handle.
        other = open();
        return KRKinrollGetPersonWithRecordID(other.get(), id);
    }
    int64_t storedPersonCount() {
        other = open();
        return KRKinrollGetPersonCount(other.get());
    }
    // Through a second handle: the people linked with the person, herself apart.
    std::vector<Ref<KRRecord>> storedLinksOf(const KRUIPerson& who) {
        // The list of linked people includes the person asked about, so she is left out by record
        // identifier. It is empty when the person is not in the database.
        std::vector<Ref<KRRecord>> linked;
        KRRecordRef record = stored(who.recordID());
        if (!record) return linked;
        for (Ref<KRRecord>& each : KRPersonCopyArrayOfAllLinkedPeople(record))
            if (KRRecordGetRecordID(each.ptr()) != who.recordID()) linked.push_back(std::move(each));
        return linked;
    }

    RefPtr<RecordingDataSourceDelegate> delegate;
    RefPtr<KRPersonTableViewDataSource> source;
    People people;
    RefPtr<KRKinroll> other;
};

TEST_F(KRPersonTableViewDataSourceWriteBackTest, edits_through_the_groups_reach_the_records_and_clear_the_changes) {
    Ref<KRUIPerson> ada = person("Ada", {"+1 415 555 0100"});
    card({ada});
    EXPECT_FALSE(source->hasChanges());
    EXPECT_TRUE(source->canSave());

    phoneGroup().setPropertyValue_atIndex(Value("+1 415 555 0199"), 0);
    // One existing number is changed and one is added, so the write-back has to handle both and
    // keep their order: the edited one stays first.
    addNumber("+1 415 555 0123");
    KRNamePropertyGroup* names = source->namePropertyGroup();
    // The name group is addressed by row, so the row of the first name is looked up and not
    // assumed.
    names->setValue_atRow(Value("Augusta"), names->rowForProperty(kKRPersonFirstNameProperty));
    EXPECT_TRUE(source->hasChanges());
    EXPECT_TRUE(source->hasNameChanges());
    EXPECT_FALSE(source->hasImageChanges());
    // False because there are other changes besides alerts; a read-only card uses this distinction
    // to decide about a new record.
    EXPECT_FALSE(source->hasOnlyRingtoneChanges());

    EXPECT_TRUE(writeAndSave());
    EXPECT_FALSE(source->hasChanges());
    KRRecordRef record = stored(ada->recordID());
    ASSERT_TRUE(record);
    EXPECT_EQ(KRRecordCopyValue(record, kKRPersonFirstNameProperty), Value("Augusta"));
    EXPECT_EQ(numbersIn(KRRecordCopyValue(record, kKRPersonPhoneProperty)),
              (std::vector<std::string>{"+1 415 555 0199", "+1 415 555 0123"}));
    EXPECT_EQ(storedPersonCount(), 1) << "a writable card makes no record";
}

// canSave needs at least one person, and then a name or a value. A change flag on a group is not
// enough by itself.
TEST_F(KRPersonTableViewDataSourceWriteBackTest, save_is_possible_only_with_people_and_something_to_keep) {
    card({});
    source->propertyGroupForProperty_context_createIfEmpty(kKRPersonPhoneProperty, 0, true)->setHasChanges(true);
    EXPECT_FALSE(source->canSave()) << "no people, whatever a group reports";

    Ref<KRUIPerson> blank = *KRUIPerson::initWithKRPerson(
        KRTestSeedPerson(kinroll.get(), KRKinrollCopyDefaultSource(kinroll.get()).get(), {}));
    card({blank});
    EXPECT_FALSE(source->canSave()) << "neither a name nor a value";
    // The number is still just in the group, not in the record, and already counts as something to
    // keep.
    addNumber("+1 415 555 0100");
    EXPECT_TRUE(source->canSave());
}

// Every linked person read-only: which changes make the new record.
TEST_F(KRPersonTableViewDataSourceWriteBackTest, a_read_only_card_makes_a_linked_record_only_for_name_and_value_edits) {
    KRTestSourceSeed seed;
    seed.name = "Directory copy";
    // The source is seeded writable and becomes read-only further down, once the people, the photo
    // and the link have been stored in it.
    KRRecordRef directory = KRTestSeedSource(kinroll.get(), seed);
    // The second copy has a photo and the first none: the card shows the
    // second one's, which changes the preferred person for the photo.
    Ref<KRUIPerson> copy = person("Grace", {"+1 415 555 0100"}, directory);
    Ref<KRUIPerson> pictured = person("Grace", {}, directory);
    ASSERT_TRUE(picture_fixtures::storePhoto(pictured->record(), 80, {4, 4, 60, 60}));
    ASSERT_TRUE(copy->linkToPerson(*pictured));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, true));
    const int64_t before = storedPersonCount();

    enum class Edit { Nothing, ShownPhoto, Alert, Number, Name };
    struct Case {
        const char* name;
        Edit edit;
        // Name and value edits are what creates the record; an alert or the card's own photo
        // choice does not.
        bool makesRecord;
    } cases[] = {
        {"nothing", Edit::Nothing, false},     {"only the photo the card chose to show", Edit::ShownPhoto, false},
        {"only an alert", Edit::Alert, false}, {"a new number", Edit::Number, true},
        {"the name", Edit::Name, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous case left unsaved in memory, so that the same two stored records
        // are the start of each case.
        KRKinrollRevert(kinroll.get());
        // Fresh wrappers: a wrapper keeps the links it saw first.
        delegate->answers["personTableViewDataSourceShouldShowLinkedPeople"] = true;
        card({*KRUIPerson::initWithKRPerson(copy->record()), *KRUIPerson::initWithKRPerson(pictured->record())});
        // A card of read-only people prepares a new person in advance to receive the edits; it is
        // not in the database yet.
        ASSERT_TRUE(source->preinsertedPerson());
        KRRecordRef preinserted = source->preinsertedPerson()->record();
        switch (c.edit) {
        case Edit::Nothing: break;
        case Edit::ShownPhoto:
            // The card picked the second person by itself, because the first has no photo. That
            // already counts as a change of the preferred person, though nobody edited anything.
            EXPECT_TRUE(source->imageDataDelegate()->personForImageData()->isEqual(people[1].ptr()));
            EXPECT_TRUE(source->imageDataDelegate()->didChangePreferredPersonForImage());
            EXPECT_TRUE(source->hasChanges());
            break;
        case Edit::Alert:
            // The flag alone stands in for an edited alert, with no other change beside it.
            source->propertyGroupForProperty_context_createIfEmpty(kKRPersonSoundProperty, 0, true)->setHasChanges(true);
            EXPECT_TRUE(source->hasOnlyRingtoneChanges());
            break;
        case Edit::Number: addNumber("+1 415 555 0177"); break;
        case Edit::Name: {
            KRNamePropertyGroup* names = source->namePropertyGroup();
            names->setValue_atRow(Value("Grace B."), names->rowForProperty(kKRPersonFirstNameProperty));
            break;
        }
        }
        // Having nothing to create is a success too: the write-back returns true in all five
        // cases, and the person count tells them apart.
        EXPECT_TRUE(writeAndSave());
        EXPECT_EQ(storedPersonCount(), before + (c.makesRecord ? 1 : 0));
        if (!c.makesRecord) {
            EXPECT_EQ(source->preinsertedPerson()->record(), preinserted) << "kept for a later edit";
            continue;
        }
        EXPECT_FALSE(source->preinsertedPerson()) << "dropped once it is in the database";
        std::vector<Ref<KRRecord>> links = storedLinksOf(*people[0]);
        // Two links seen from the first copy: the other copy that was linked at the start and the
        // record just made.
        ASSERT_EQ(links.size(), 2u);
        // The order of the links is not assumed; the one that is not the pictured copy must be the
        // new record.
        KRRecordRef made = KRRecordGetRecordID(links[0].ptr()) == pictured->recordID() ? links[1].ptr() : links[0].ptr();
        // The record goes to the default source and not into the read-only directory. The
        // comparison uses the handle that storedLinksOf left open.
        EXPECT_EQ(KRRecordGetRecordID(KRPersonCopySource(made).get()),
                  KRRecordGetRecordID(KRKinrollCopyDefaultSource(other.get()).get()));
        // The new record carries the name even when just a number was added, so it is not left
        // nameless among the linked copies.
        EXPECT_EQ(KRRecordCopyValue(made, kKRPersonFirstNameProperty),
                  Value(c.edit == Edit::Name ? "Grace B." : "Grace"));
        // Just the added number is in the new record; the one that the read-only copy already
        // holds is not repeated.
        if (c.edit == Edit::Number) {
            EXPECT_EQ(numbersIn(KRRecordCopyValue(made, kKRPersonPhoneProperty)),
                      std::vector<std::string>{"+1 415 555 0177"});
        }
        // The read-only records are left as they were.
        EXPECT_EQ(numbersIn(KRRecordCopyValue(stored(copy->recordID()), kKRPersonPhoneProperty)),
                  std::vector<std::string>{"+1 415 555 0100"});
        // The next case starts from the card without the record made here.
        ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.get(),
                                          KRKinrollGetPersonWithRecordID(kinroll.get(), KRRecordGetRecordID(made))));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    }
}

// The write-back for a read-only card adds a record and then links it. Whichever step fails, the
// database must end without the record and the card must keep both the edits and the preinserted
// person, so that a second try can succeed.
TEST_F(KRPersonTableViewDataSourceWriteBackTest, a_failed_add_or_link_is_reported_and_the_edits_wait_for_the_next_try) {
    KRRecordRef directory = KRTestSeedReadonlySource(kinroll.get());
    Ref<KRUIPerson> copy = person("Grace", {"+1 415 555 0100"}, directory);
    const int64_t before = storedPersonCount();
    for (KRTestOperation failing : {KRTestOperation::AddRecord, KRTestOperation::Link}) {
        SCOPED_TRACE(failing == KRTestOperation::AddRecord ? "add" : "link");
        card({*KRUIPerson::initWithKRPerson(copy->record())});
        addNumber("+1 415 555 0177");

        // Armed after the card is built, so the failure hits the write-back and not the setup. It
        // applies to one operation: the second try below succeeds without being disarmed.
        KRTestFailOperation(failing);
        testing_support::LogCapture log;
        EXPECT_FALSE(writeAndSave());
        EXPECT_EQ(log.messages(),
                  std::vector<std::string>{failing == KRTestOperation::AddRecord
                                               ? "the new record of a read-only card could not be added to the database"
                                               : "the new record of a read-only card could not be linked to the card"});
        // The telling case is the failed link, where the record had already been added and has to
        // be taken out again before the save.
        EXPECT_EQ(storedPersonCount(), before) << "no record the card does not show";
        EXPECT_TRUE(source->hasChanges());
        ASSERT_TRUE(source->preinsertedPerson());

        EXPECT_TRUE(writeAndSave());
        std::vector<Ref<KRRecord>> links = storedLinksOf(*people[0]);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(numbersIn(KRRecordCopyValue(links[0].ptr(), kKRPersonPhoneProperty)),
                  std::vector<std::string>{"+1 415 555 0177"});
        // Removed again so that the next round starts with the same number of people and no links.
        ASSERT_TRUE(KRKinrollRemoveRecord(
            kinroll.get(), KRKinrollGetPersonWithRecordID(kinroll.get(), KRRecordGetRecordID(links[0].ptr()))));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    }

    // A database whose new records would land in a read-only source takes none.
    ASSERT_TRUE(KRTestSetDefaultSource(kinroll.get(), directory));
    // No failure is armed here; the read-only default source alone must make the write-back return
    // false, with the edits kept.
    card({*KRUIPerson::initWithKRPerson(copy->record())});
    addNumber("+1 415 555 0178");
    EXPECT_FALSE(writeAndSave());
    EXPECT_TRUE(source->hasChanges());
    EXPECT_EQ(storedPersonCount(), before);
}

TEST_F(KRPersonTableViewDataSourceWriteBackTest, a_refused_photo_is_reported_and_stays_pending) {
    Ref<KRUIPerson> ada = person("Ada", {});
    card({ada});
    // Image data without any bytes is accepted as a pending change and refused when it is written.
    KRImageData empty = KRMakeImageData({});
    source->imageDataDelegate()->setImageData_withFormat_cropRect_forPerson(empty, kKRImageFormatLargeFullScreen, {},
                                                                            ada.ptr());
    EXPECT_TRUE(source->hasImageChanges());
    // A failed photo makes the whole write-back report failure, and its change stays set so the
    // controller does not take the card for saved.
    EXPECT_FALSE(writeAndSave());
    EXPECT_TRUE(source->hasImageChanges());
    EXPECT_TRUE(source->hasChanges());
}

// Reloads after another handle changed the card's person.
TEST_F(KRPersonTableViewDataSourceWriteBackTest, a_reload_reads_what_was_changed_elsewhere) {
    Ref<KRUIPerson> ada = person("Ada", {"+1 415 555 0100"});
    int externalChanges = 0;
    // Registered once for all four rounds; the count shows that each outside save really reached
    // this handle before the reload is tested.
    KRKinrollRegisterExternalChangeCallback(kinroll.get(), &countChange, &externalChanges);
    struct Case {
        bool header, propertyData;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header ? "header" : "no header") + (c.propertyData ? ", property data" : ""));
        card({*KRUIPerson::initWithKRPerson(ada->record())});
        // Weak pointers show whether the group objects were replaced: expired means made again,
        // alive means the old group with its pending edit is still in use.
        base::WeakPtr<KRPropertyGroup> phonesBefore(&phoneGroup());
        base::WeakPtr<KRNamePropertyGroup> namesBefore(source->namePropertyGroup());
        // Sets a photo choice and below it a phone edit, so there is pending state for each flag
        // to drop or keep.
        source->imageDataDelegate()->setPersonForImageData(people[0].ptr());
        phoneGroup().setPropertyValue_atIndex(Value("+1 415 555 0155"), 0);

        // Different in each round, 0210 up to 0213, so a value left from the round before cannot
        // pass as freshly read.
        const std::string number = "+1 415 555 02" + std::to_string(10 + round++);
        const std::string name = "Ada " + number;
        Ref<KRKinroll> elsewhere = open();
        KRRecordRef there = KRKinrollGetPersonWithRecordID(elsewhere.ptr(), ada->recordID());
        ASSERT_TRUE(KRRecordSetValue(there, kKRPersonPhoneProperty, phones({number})));
        ASSERT_TRUE(KRRecordSetValue(there, kKRPersonFirstNameProperty, Value(name)));
        ASSERT_TRUE(KRKinrollSave(elsewhere.ptr()));
        const int seen = externalChanges;
        // The check finds the other handle's save, and the notice arrives through the run loop, so
        // the loop has to run before the count can rise.
        KRTestCheckForExternalChanges(kinroll.get());
        base::RunLoop::main().runUntilIdle();
        ASSERT_EQ(externalChanges, seen + 1);
        // Drops what this handle holds in memory, so that a reload reads the values saved
        // elsewhere.
        KRKinrollRevert(kinroll.get());

        delegate->calls.clear();
        source->reloadDataIncludingHeaderView_invalidatePropertyData(c.header, c.propertyData);
        // Compared as a whole list: the reload notice comes once and, with no table set, no other
        // call goes with it.
        EXPECT_EQ(delegate->calls, std::vector<std::string>{"personTableViewDataSourceDidReloadData"});
        EXPECT_EQ(phonesBefore.expired(), c.propertyData) << "the groups are made again";
        EXPECT_EQ(namesBefore.expired(), c.header) << "the name group is made again";
        EXPECT_EQ(source->imageDataDelegate()->didChangePreferredPersonForImage(), !c.header)
            << "the photo choice is forgotten with the header";
        if (c.propertyData) {
            EXPECT_EQ(phoneGroup().propertyValueAtIndex(0), Value(number));
            EXPECT_FALSE(phoneGroup().hasChanges());
        }
        if (c.header) {
            EXPECT_EQ(source->namePropertyGroup()->valueForProperty(kKRPersonFirstNameProperty), name);
            EXPECT_FALSE(source->hasNameChanges());
        }
        if (c.header && c.propertyData) {
            // Expected just when both flags are on, since each flag clears its own share of the
            // changes: the phone edit goes with the property data, the photo choice with the
            // header.
            EXPECT_FALSE(source->hasChanges()) << "pending edits are dropped";
        }
    }
    // Must happen before the counter goes out of scope, since the registration holds its address.
    KRKinrollUnregisterExternalChangeCallback(kinroll.get(), &countChange, &externalChanges);
}

TEST_F(KRPersonTableViewDataSourceWriteBackTest, buttons_and_photo_saves_reach_the_delegate_while_it_lives) {
    Ref<KRUIPerson> ada = person("Ada", {});
    card({ada});
    source->deleteButtonClicked(nullptr);
    source->addToContactsButtonClicked(source.get());
    // A photo save changes the database from within the card, so the delegate is asked to ignore
    // the local change that follows.
    source->imageDataDelegate()->imageWillSave();
    // Without an answer prepared the recording delegate says no; both questions are recorded,
    // hence the name twice at the end of the list.
    EXPECT_FALSE(source->imageDataShouldShowLinkedPeople());
    delegate->answers["personTableViewDataSourceShouldShowLinkedPeople"] = true;
    EXPECT_TRUE(source->imageDataShouldShowLinkedPeople());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"personTableViewDataSourceSelectedDeletePerson",
                                                         "personTableViewDataSourceSelectedAddToContacts",
                                                         "personTableViewDataSourceShouldIgnoreNextLocalChange",
                                                         "personTableViewDataSourceShouldShowLinkedPeople",
                                                         "personTableViewDataSourceShouldShowLinkedPeople"}));

    // The data source does not keep its delegate.
    EXPECT_EQ(delegate->retainCount(), 1);
    // Replacing the fixture's reference destroys the old delegate, as it was the last one. The new
    // one is never given to the source, so the calls below must reach nobody and the question
    // falls back to false.
    delegate = RecordingDataSourceDelegate::make();
    EXPECT_FALSE(source->delegate());
    source->deleteButtonClicked(nullptr);
    source->reloadData();
    EXPECT_FALSE(source->imageDataShouldShowLinkedPeople());
    EXPECT_TRUE(delegate->calls.empty());
}

// ---- The vibration list

class KRPersonTableViewDataSourceVibrationsTest : public KRPersonTableViewDataSourceWriteBackTest {
protected:
    void SetUp() override {
        KRPersonTableViewDataSourceWriteBackTest::SetUp();
        // After the base, which has just set a device without a vibrator; the card would then not
        // register with the counting library.
        setDevice(true);
        svc::Tones::install(tones);
    }
    void TearDown() override {
        // The base destroys the card first, and with it the registration, while the library it has
        // to unregister from is still there.
        KRPersonTableViewDataSourceWriteBackTest::TearDown();
        tones.reset();
    }
    // A user-made vibration added elsewhere, its notice delivered.
    void vibrationAddedElsewhere(const std::string& identifier) {
        // Adding posts the notice and the run loop delivers it. A test that wants the notice still
        // under way adds to the library directly instead.
        tones->library.addUserVibration({identifier, identifier});
        base::RunLoop::main().runUntilIdle();
    }
    // Whether the call alerts' group read the records again since it was marked.
    bool callAlertsReloaded() {
        // Works with markCallAlerts: that sets the change flag by hand, and reading the records
        // again clears it. A flag still set therefore means that the group was left alone.
        return !source->propertyGroupForProperty_context(kKRPersonSoundProperty, 1)->hasChanges();
    }
    void markCallAlerts() {
        // Context 1 is the second of the sound groups, and callAlertsReloaded looks at the same
        // one.
        source->propertyGroupForProperty_context_createIfEmpty(kKRPersonSoundProperty, 1, true)->setHasChanges(true);
    }

    std::shared_ptr<ObservedToneLibrary> tones = std::make_shared<ObservedToneLibrary>();
};

TEST_F(KRPersonTableViewDataSourceVibrationsTest, a_change_made_elsewhere_reloads_the_alerts_until_the_card_is_gone) {
    Ref<KRUIPerson> ada = person("Ada", {});
    card({ada});
    source->setAllowsSounds(true);
    source->setEditing(true);
    // The groups are made again now that sounds and editing are on, so the alert groups exist
    // before the observer and the marking are checked.
    source->invalidateAllPropertyGroups();
    EXPECT_TRUE(source->isObservingVibrationsChanged());
    EXPECT_EQ(tones->observers, 1);

    markCallAlerts();
    vibrationAddedElsewhere("first");
    EXPECT_TRUE(callAlertsReloaded());
    EXPECT_EQ(tones->userVibrations().size(), 1u) << "the library was refreshed";

    // The card's own vibration picker.
    source->setIgnoreVibrationsDidChangeNotification(true);
    markCallAlerts();
    vibrationAddedElsewhere("second");
    EXPECT_FALSE(callAlertsReloaded());
    source->setIgnoreVibrationsDidChangeNotification(false);

    // Vibrations switched off and on again.
    source->setAllowsVibrations(false);
    EXPECT_EQ(tones->observers, 0);
    source->setAllowsVibrations(true);
    // The second call changes nothing and must not register again, or one removal would no longer
    // balance it.
    source->setAllowsVibrations(true);
    EXPECT_EQ(tones->observers, 1);

    // A notice on its way when the card goes reaches nobody.
    tones->library.addUserVibration({"third", "third"});
    // The notice is queued but not delivered when the card dies. The destructor unregisters, and
    // running the loop afterwards must not call into the destroyed card.
    source = nullptr;
    EXPECT_EQ(tones->observers, 0);
    base::RunLoop::main().runUntilIdle();
}

TEST_F(KRPersonTableViewDataSourceVibrationsTest, a_device_without_vibrator_observes_nothing) {
    setDevice(false);
    card({person("Ada", {})});
    EXPECT_FALSE(source->isObservingVibrationsChanged());
    // Asking for vibrations does not help: the missing hardware outweighs the setting.
    source->setAllowsVibrations(true);
    EXPECT_EQ(tones->observers, 0);
}

// ---- Through the toolkit

class KRPersonTableViewDataSourceWriteBackTableTest
    : public testing_support::WindowTest<KRPersonTableViewDataSourceVibrationsTest> {
protected:
    void releaseTestObjects() override {
        root = nullptr;
        table = nullptr;
        if (source) source->setTableView(nullptr);
    }
    // Needs a source from card first. The table is reloaded and laid out, so the recorder has to
    // be cleared before the batches that a test wants to see.
    void showTable() {
        root = tk::ViewController::create();
        driver->show(root.get());
        table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStyleGrouped);
        root->view()->addSubview(table.get());
        source->setTableView(table);
        table->reloadData();
        table->layoutIfNeeded();
    }
    // The sections of the current mode whose group has one of the properties.
    base::Array sectionsOf(std::initializer_list<KRPropertyID> properties) {
        // Collected as an array of integer values in rising order, the same form in which the
        // recorder lists reloaded sections, so the two can be compared directly.
        base::Array sections;
        const bool editing = source->isEditing();
        for (int64_t section = 0; section < source->numberOfSectionsWhenEditing(editing); ++section) {
            RefPtr<KRPropertyGroup> group;
            std::optional<KRPersonTableViewDataSource::ActionList> actions;
            // A section holds either a property group or a list of actions; for an action section
            // the group stays null and the section is passed over.
            source->propertyGroup_orActions_forSection_whenEditing(&group, &actions, section, editing);
            if (group && std::find(properties.begin(), properties.end(), group->property()) != properties.end())
                sections.push_back(Value(section));
        }
        return sections;
    }
    // What the table's batch updates reloaded since the recorder was cleared, without animation.
    std::vector<base::Array> reloadedSections() {
        // One array for each batch, so a test also sees whether sections were reloaded together or
        // in several batches.
        std::vector<base::Array> batches;
        for (const tk::RecordedEvent& batch : tk::Recorder::shared().events("table.batch")) {
            EXPECT_EQ(batch.info.get("animation"), Value(int64_t(tk::TableViewRowAnimationNone)));
            batches.push_back(*batch.info.get("reloadedSections").asArray());
        }
        return batches;
    }

    RefPtr<tk::ViewController> root;
    RefPtr<tk::TableView> table;
};

TEST_F(KRPersonTableViewDataSourceWriteBackTableTest, favourites_and_vibration_changes_reload_only_their_sections) {
    Ref<KRUIPerson> ada = person("Ada", {"+1 415 555 0100", "+1 415 555 0101"});
    card({ada}, VoiceFavoritesOnly::make());
    // The e-mail group is filled by hand so that an e-mail section exists in display mode. Without
    // it, its absence from the reloaded sections would prove nothing about the style.
    KRPropertyGroup* emails = source->propertyGroupForProperty_context_createIfEmpty(kKRPersonEmailProperty, 0, true);
    emails->setPropertyValue_atIndex(Value("ada@example.org"), kKRPropertyGroupNewItemIndex);
    emails->addPreinsertedItem();
    source->setAllowsActions(true);
    source->setAllowsSounds(true);
    showTable();
    ASSERT_EQ(sectionsOf({kKRPersonEmailProperty}).size(), 1u);

    // Display mode: the phones show voice favourites, the e-mail addresses no video ones.
    tk::Recorder::shared().clear();
    source->reloadFavoritesData();
    EXPECT_EQ(reloadedSections(), std::vector<base::Array>{sectionsOf({kKRPersonPhoneProperty})});
    // The reload runs without animation, and the global animation switch must be on again
    // afterwards.
    EXPECT_TRUE(tk::View::areAnimationsEnabled());

    // Edit mode: no badges, but the alert sections follow the vibration list.
    source->setEditing(true);
    // Changing the mode needs the groups made again and the table reloaded, so that its sections
    // match before single ones are reloaded; the recorder is cleared after that.
    source->invalidateAllPropertyGroups();
    table->reloadData();
    tk::Recorder::shared().clear();
    source->reloadFavoritesData();
    EXPECT_TRUE(reloadedSections().empty());
    vibrationAddedElsewhere("first");
    // Both alert sections come in a single batch; the line below makes sure that there are two of
    // them and the match is not between empty lists.
    EXPECT_EQ(reloadedSections(), std::vector<base::Array>{sectionsOf({kKRPersonSoundProperty})});
    EXPECT_EQ(sectionsOf({kKRPersonSoundProperty}).size(), 2u);

    // A full reload reloads the table once and tells the delegate.
    tk::Recorder::shared().clear();
    delegate->calls.clear();
    source->reloadData();
    EXPECT_EQ(tk::Recorder::shared().count("table.reload"), 1u);
    // The header is placed again on the way (its own notices), and the rebuilt actions ask their own questions; the
    // reload notice comes once, last.
    ASSERT_FALSE(delegate->calls.empty());
    EXPECT_EQ(delegate->calls.back(), "personTableViewDataSourceDidReloadData");
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "personTableViewDataSourceDidReloadData"), 1);
    // The controller's main view is found from the table, which here is a direct subview of the
    // root controller's view.
    EXPECT_EQ(source->controllerMainView(), root->view());
}

}  // namespace
