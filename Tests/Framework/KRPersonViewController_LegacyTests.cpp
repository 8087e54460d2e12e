/*
 * Exercises the legacy person card, from the choice between legacy and current controllers down to
 * the keyboard during a push. One fixture drives the card without a window and counts its reloads;
 * another shows it in a window for an older host, and a third extends that one with pushes, focus
 * and the assistant. Changes reach the card in two ways: a save through its own handle is
 * delivered when the run loop runs, a save through a second handle when the first one checks for
 * external changes. While the card is editing, both are held, so many tests compare reload counts
 * before and after editing ends.
 */
#include "KRPersonViewController_Legacy.h"

#include "KPUIContact/KRNewPersonViewController_Modern.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "KPUIContact/KRUnknownPersonViewController_Modern.h"
#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRPersonContainerView.h"
#include "KRPersonNameDisplayView.h"
#include "KRPersonTableHeaderView.h"
#include "TableActionFixtures.h"
#include "KRNamePropertyGroup.h"
#include "KRNewPersonViewController.h"
#include "KRNewPersonViewController_Legacy.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "KRPersonTableViewDataSource.h"
#include "KRMultiCell.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableViewLinkingDelegate.h"
#include "KRPersonViewControllerHelper.h"
#include "KRUnknownPersonViewController.h"
#include "KRUnknownPersonViewController_Legacy.h"

#include "Base/Bundle.h"
#include "Base/DynamicLoader.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/VoiceAssistant.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/TableView.h"
#include "Toolkit/StateRestorationCoder.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;

// Counts what the card asks of its linked-cards section: reloadLinkedInfos
// comes with every reload of the card's table, reloadLinkingUI alone is a
// reload of the linking rows only.
class CountingLinkingDelegate final : public KRPersonTableViewLinkingDelegate {
public:
    // The only way to get an instance, since the constructor is private and the objects are
    // reference counted.
    static Ref<CountingLinkingDelegate> make() { return base::adoptRef(new CountingLinkingDelegate); }
    void reloadLinkingUI() override { ++linkingReloads; }
    bool reloadLinkedInfos() override {
        ++tableReloads;
        return false;
    }
    // Both counters are public and reset by the tests, so a check covers only the step just before
    // it.
    int linkingReloads = 0;
    int tableReloads = 0;

private:
    // Has no data source behind it. That is enough because the two overrides above count and do
    // nothing else.
    CountingLinkingDelegate() : KRPersonTableViewLinkingDelegate(nullptr) {}
};

// Records the direction of each announced switch in order. An announcement does not mean that the
// switch happened: it is also heard when the end of editing is then refused.
class EditingListener final : public base::Object,
                              public KRPersonViewControllerDelegate,
                              public KRPersonViewControllerDelegate::Opt_personViewController_willSetEditing_animated {
public:
    void personViewController_willSetEditing_animated(KRPersonViewController*, bool editing, bool) override {
        switches.push_back(editing);
    }
    std::vector<bool> switches;
};

// Decides whether the card may leave editing after Done. It refuses until a test sets `allow`, and
// `asked` shows whether the card came to the question at all.
class EditGate final
    : public base::Object,
      public KRPersonEditDelegate,
      public KRPersonEditDelegate::Opt_personViewController_shouldContinueAfterEditingConfirmed_forPerson {
public:
    bool personViewController_shouldContinueAfterEditingConfirmed_forPerson(KRPersonViewController*, bool,
                                                                            KRRecordRef) override {
        ++asked;
        return allow;
    }
    bool allow = false;
    int asked = 0;
};

// Hears the edit delegate's save messages.
class SaveListener final : public base::Object,
                           public KRPersonEditDelegate,
                           public KRPersonEditDelegate::Opt_nameUpdatedForPerson,
                           public KRPersonEditDelegate::Opt_imageUpdatedForPerson {
public:
    // Keeps the IDs so that a test can check who was named and how often. For images a number is
    // enough, since the tests expect none.
    void nameUpdatedForPerson(KRRecordRef person) override { names.push_back(KRRecordGetRecordID(person)); }
    void imageUpdatedForPerson(KRRecordRef) override { ++images; }
    std::vector<KRRecordID> names;
    int images = 0;
};

// The first name as the card's name group holds it, typed as the header's editor would.
void typeFirstName(KRPersonTableViewDataSource& source, const std::string& first) {
    // The text goes into the card's name group and not into the record, so it stays an unsaved
    // edit until Done. If there is no name group, the ASSERT leaves this helper and the test
    // continues without the edit.
    KRNamePropertyGroup* names = source.namePropertyGroup();
    ASSERT_TRUE(names);
    names->setValue_atRow(base::Value(first), names->rowForProperty(kKRPersonFirstNameProperty));
}

// Drives the card without a window. The run loop and the clock are advanced by hand, so a test
// decides when a pending change is delivered.
class KRPersonViewController_LegacyTests : public testing_support::DatabaseHandleTest {
protected:
    // The card goes before the base class takes the database handle down, because it has callbacks
    // registered on that handle.
    void TearDown() override {
        linking = nullptr;
        controller = nullptr;
        // The helpers asked the capabilities; the manager goes with the test.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }

    // A legacy card on `kinroll` showing a saved person, its linked-cards
    // section counted.
    void makeCard(KRRecordRef person) {
        controller = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        linking = CountingLinkingDelegate::make();
        // Data source and helper both get the same counter, so a reload is counted whichever of
        // the two asks for it. This comes before the person is set, so the card never works with
        // another delegate in between.
        controller->dataSource()->setLinkingDelegate(*linking);
        controller->helper()->setLinkingDelegate(linking.get());
        controller->setDisplayedPerson(person);
        // Setting the first person can reload as well. Zeroing here makes the counts start with
        // the test's own steps.
        linking->tableReloads = linking->linkingReloads = 0;
    }
    // A saved person shown on a new card (her saving's own change already delivered).
    Ref<KRRecord> cardOf(const std::string& first) {
        Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Saved, first);
        // Delivers the change from saving while no card is registered. Otherwise it would arrive
        // in the middle of the test and be counted as a reload.
        runUntilIdle();
        makeCard(person.ptr());
        return person;
    }
    // The card's view loaded and its edit delegate a new listener.
    Ref<SaveListener> listenOnShownCard() {
        // Called for its effect: asking for the view loads it. The view has to exist before the
        // edits are typed and saved.
        controller->view();
        Ref<SaveListener> listener = base::adoptRef(new SaveListener);
        controller->setEditDelegate(listener.ptr());
        return listener;
    }
    // A change saved through the card's own handle, as another part of the
    // application makes it: the card hears it as a local change.
    void renameThroughCardHandle(KRRecordRef person, const std::string& first) {
        // Only saves; the card hears of it when the run loop runs next, so callers follow this
        // with runUntilIdle(). The gap is what lets a test place a change before or after the end
        // of editing.
        ASSERT_TRUE(KRRecordSetValue(person, kKRPersonFirstNameProperty, base::Value(first)));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    }
    // The first name stored, as a second handle reads it.
    std::string storedFirstName(KRRecordID id) {
        // A second handle sees committed data only, so a name that is merely pending in the card's
        // handle does not show up here.
        Ref<KRKinroll> fresh = open();
        return firstName(KRKinrollGetPersonWithRecordID(fresh.ptr(), id));
    }
    // A change committed by another handle, seen at once.
    void renameThroughOtherHandle(KRRecordID id, const std::string& first) {
        Ref<KRKinroll> other = open();
        KRRecordRef person = KRKinrollGetPersonWithRecordID(other.ptr(), id);
        ASSERT_TRUE(person);
        ASSERT_TRUE(KRRecordSetValue(person, kKRPersonFirstNameProperty, base::Value(first)));
        ASSERT_TRUE(KRKinrollSave(other.ptr()));
        // Makes the card's handle look for foreign changes right away, so no polling interval has
        // to pass.
        KRTestCheckForExternalChanges(kinroll.get());
    }

    // The sole lasting reference to the card in the tests that count registrations: setting it to
    // null is meant to free the card.
    RefPtr<KRPersonViewController_Legacy> controller;
    RefPtr<CountingLinkingDelegate> linking;
};

// ---- Which implementation the public controllers give ----------------------------------

TEST_F(KRPersonViewController_LegacyTests, ThePublicControllersChooseTheirImplementationAtEveryCreation) {
    // Left empty because no instance is made: its type_info alone tells the factories that a
    // subclass was asked for.
    struct Subclass {};
    // Also the index into `messages` below, so the two must stay in the same order.
    enum Kind { Person, NewPerson, UnknownPerson };
    // Nothing stands for a null result, which is how a refused subclass is reported.
    enum Answer { Legacy, Current, Nothing };
    struct Case {
        // The version the host was linked against, 6 for an older host and 16 for a current one in
        // the cases below.
        uint32_t linkedVersion;
        bool modernPreference;  // the "KROldAppsUseModernUI" switch
        Kind kind;
        bool subclass;
        Answer answer;
        int logLevel;  // of the subclass message; 0: none
    };
    // Reading one row: {6, true, Person, true, Nothing, 3} is an older host with the switch on
    // that asks for a subclass. It is treated like a current host, so it gets null and one message
    // at level 3. The unknown-person controller is the exception in level, with 4.
    const Case cases[] = {
        // An older host gets the legacy controllers, also for a subclass, without a message.
        {6, false, Person, false, Legacy, 0},
        {6, false, Person, true, Legacy, 0},
        {6, false, NewPerson, false, Legacy, 0},
        {6, false, NewPerson, true, Legacy, 0},
        {6, false, UnknownPerson, false, Legacy, 0},
        {6, false, UnknownPerson, true, Legacy, 0},
        // A current host, or an older one with the switch on: the current
        // card for the class itself, nothing and a message for a subclass.
        {16, false, Person, false, Current, 0},
        {16, false, Person, true, Nothing, 3},
        {6, true, Person, false, Current, 0},
        {6, true, Person, true, Nothing, 3},
        {16, false, NewPerson, false, Current, 0},
        {16, false, NewPerson, true, Nothing, 3},
        {16, false, UnknownPerson, false, Current, 0},
        {16, false, UnknownPerson, true, Nothing, 4},
    };
    // One text for each Kind, in the order of the enum.
    const char* messages[] = {
        "KRPersonViewController does not support subclassing in Ostra 7.0 and later. A nil instance has been returned.",
        "KRNewPersonViewController does not support subclassing in Ostra 7.0 and later. A nil instance has been "
        "returned.",
        "KRUnknownPersonViewController does not support subclassing in Ostra 7.0 and later. A nil instance has been "
        "returned.",
    };
    // Each case is a new process: the switch is read once per process.
    auto newProcess = [this] {
        // The reset wipes the process-wide state, so everything the controllers rely on has to be
        // set again after it: preferences, the main bundle and the database directory.
        base::resetProcessStateForTesting();
        base::Preferences::setRoot(preferencesRoot());
        base::Bundle::setMainBundle(mainBundleRoot(), "com.example.host", {});
        KRTestSetDatabaseHomeDirectory(directory());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.linkedVersion << " " << c.modernPreference << " " << c.kind << " "
                                        << c.subclass);
        // The switch and the link level are set after the reset, which would otherwise clear them,
        // and before the first controller, because the switch is read once and then kept.
        newProcess();
        base::Preferences::anyApplication()->setValue("KROldAppsUseModernUI", base::Value(c.modernPreference));
        base::setLinkedSDKVersion(c.linkedVersion);
        // Starts after the set-up, so the lines counted below come from making the controller and
        // not from preparing the process.
        testing_support::LogCapture log;
        // Holds any of the three kinds through their common base, so the null check below is
        // written once.
        RefPtr<tk::ViewController> made;
        bool isLegacy = false, isCurrent = false;
        switch (c.kind) {
        case Person: {
            // The requested class travels as a type_info argument; the factory compares it with
            // its own class and does not see a real subclass here.
            RefPtr<KRPersonViewController> card = KRPersonViewController::initWithFormfileName_bundle_kinroll_style(
                std::nullopt, nullptr, kinroll.get(), 0, c.subclass ? typeid(Subclass) : typeid(KRPersonViewController));
            // A dynamic_cast of a null pointer gives null, so a refused creation leaves both flags
            // false without a separate test.
            isLegacy = dynamic_cast<KRPersonViewController_Legacy*>(card.get());
            isCurrent = dynamic_cast<KRPersonViewController_Modern*>(card.get());
            made = card;
            break;
        }
        case NewPerson: {
            RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::initWithFormfileName_bundle_style(
                std::nullopt, nullptr, 0, c.subclass ? typeid(Subclass) : typeid(KRNewPersonViewController));
            isLegacy = dynamic_cast<KRNewPersonViewController_Legacy*>(editor.get());
            isCurrent = dynamic_cast<KRNewPersonViewController_Modern*>(editor.get());
            made = editor;
            break;
        }
        case UnknownPerson: {
            RefPtr<KRUnknownPersonViewController> unknown =
                KRUnknownPersonViewController::initWithFormfileName_bundle_style(
                    std::nullopt, nullptr, 0, c.subclass ? typeid(Subclass) : typeid(KRUnknownPersonViewController));
            isLegacy = dynamic_cast<KRUnknownPersonViewController_Legacy*>(unknown.get());
            isCurrent = dynamic_cast<KRUnknownPersonViewController_Modern*>(unknown.get());
            made = unknown;
            break;
        }
        }
        // The three checks together fix the result: one flag for a made controller, no flag and a
        // null pointer for Nothing.
        EXPECT_EQ(isLegacy, c.answer == Legacy);
        EXPECT_EQ(isCurrent, c.answer == Current);
        EXPECT_EQ(bool(made), c.answer != Nothing);
        std::vector<base::LogLine> lines = log.lines();
        if (c.logLevel) {
            // Fatal, because the next lines read lines[0]. Exactly one line is allowed, so a
            // repeated message fails too.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, c.logLevel);
            EXPECT_EQ(lines[0].message, messages[c.kind]);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }

    // The host's link level is asked at each creation, not once.
    newProcess();
    base::setLinkedSDKVersion(16);
    EXPECT_TRUE(
        dynamic_cast<KRPersonViewController_Modern*>(KRPersonViewController::initWithKinroll(kinroll.get()).get()));
    // No new process in between: with a remembered answer the second controller would be a current
    // one again.
    base::setLinkedSDKVersion(6);
    EXPECT_TRUE(
        dynamic_cast<KRPersonViewController_Legacy*>(KRPersonViewController::initWithKinroll(kinroll.get()).get()));
}

// ---- Wiring and handles -----------------------------------------------------------------

TEST_F(KRPersonViewController_LegacyTests, TheCardIsWiredToItsHelperAndItsCallbacksFollowTheHandle) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    makeCard(ann.ptr());
    KRPersonViewControllerHelper* helper = controller->helper();
    // The links run both ways: the data source reports to the helper and the helper reads from the
    // data source. They also share one handle and one style provider, or parts of the card would
    // work on different data or looks.
    EXPECT_EQ(controller->dataSource()->delegate(), helper);
    EXPECT_EQ(helper->dataSource(), controller->dataSource());
    EXPECT_EQ(controller->dataSource()->kinroll(), kinroll.get());
    EXPECT_EQ(controller->dataSource()->styleProvider(), helper->styleProvider());
    EXPECT_EQ(controller->title(), KRLocalizedFrameworkString("INFO"));
    EXPECT_EQ(controller->krViewControllerType(), 2);
    // Without the second argument the count is of local-change callbacks, with true of external
    // ones. The card holds one of each on its handle.
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get()), 1u);
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get(), true), 1u);

    // The host's own actions go to the data source's actions delegate.
    struct Host final : base::Object {
        // Does nothing, since only the registration of the action is tested and the action is not
        // sent.
        void call(base::Object*) {}
    };
    Ref<Host> host = base::adoptRef(new Host);
    const auto selector = KR_TABLE_ACTION_SELECTOR(Host, call);
    KRPersonTableViewActionsDelegate* actions = controller->dataSource()->actionsDelegate();
    EXPECT_TRUE(controller->addActionWithTitle_target_selector_forProperty_withActionGrouping_ordering(
        "Call back", host.ptr(), selector, kKRPersonPhoneProperty, kKRPersonTableActionGroupingBottom, 2));
    EXPECT_TRUE(actions->hasActionWithTitle_target_selector_property_actionGrouping_ordering(
        "Call back", host.ptr(), selector, kKRPersonPhoneProperty, kKRPersonTableActionGroupingBottom, 2));
    // Removal must name the same property, grouping and ordering as the addition. hasAction takes
    // the same arguments, so its answer going from true to false belongs to this action.
    controller->removeActionWithSelector_target_forProperty_withActionGrouping_ordering(
        selector, host.ptr(), kKRPersonPhoneProperty, kKRPersonTableActionGroupingBottom, 2);
    EXPECT_FALSE(actions->hasActionWithTitle_target_selector_property_actionGrouping_ordering(
        "Call back", host.ptr(), selector, kKRPersonPhoneProperty, kKRPersonTableActionGroupingBottom, 2));
    controller->setActionShouldPickHighlightedItem(true);
    EXPECT_TRUE(actions->actionShouldPickHighlightedValue());

    // Setting the same handle changes no registration.
    controller->setKinroll(kinroll.get());
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get()), 1u);

    // A person of another handle brings her handle to the card, through the
    // controller: the callbacks move with it.
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob");
    Ref<KRKinroll> other = open();
    // The record comes from the second handle while the card is still on the first. Card, helper
    // and data source must all switch, because a record belongs to the handle it was read from.
    controller->setDisplayedPerson(KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(bob.ptr())));
    EXPECT_EQ(helper->existingKinroll(), other.ptr());
    EXPECT_EQ(controller->dataSource()->kinroll(), other.ptr());
    // Both callbacks have to leave the first handle. One left behind would go on calling the card
    // for a handle it no longer shows.
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get()), 0u);
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get(), true), 0u);
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(other.ptr()), 1u);
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(other.ptr(), true), 1u);

    // No longer observing external changes unregisters only that callback.
    controller->setObservesExternalChanges(false);
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(other.ptr()), 1u);
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(other.ptr(), true), 0u);

    // The card lets go of every registration when it goes.
    controller = nullptr;
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(other.ptr()), 0u);
}

TEST_F(KRPersonViewController_LegacyTests, AHelperWithoutHandleTakesTheDisplayedPersonsBeforeOpeningOne) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    // A helper of no controller: it keeps the handle itself.
    Ref<KRPersonViewControllerHelper> helper = KRPersonViewControllerHelper::initWithViewController_style(nullptr, 0);
    // Gives the helper a person but no handle; the handle has to come from the record itself.
    helper->setDisplayedPerson(KRUIPerson::personWithKRPerson(ann.ptr()));
    // existingKinroll() answers without opening anything, while kinroll() opens a handle if there
    // is none. Here both give the handle of the displayed person, so no second one is opened
    // beside it.
    EXPECT_EQ(helper->existingKinroll(), kinroll.get());
    EXPECT_EQ(helper->kinroll(), kinroll.get());

    Ref<KRPersonViewControllerHelper> empty = KRPersonViewControllerHelper::initWithViewController_style(nullptr, 0);
    EXPECT_FALSE(empty->existingKinroll());
    // With neither controller nor person there is nothing to take a handle from, so this call
    // opens one. The second call below must return the same handle, or records from two calls
    // would not belong together.
    KRKinrollRef opened = empty->kinroll();
    ASSERT_TRUE(opened);
    EXPECT_NE(opened, kinroll.get());
    EXPECT_EQ(empty->kinroll(), opened);
}

// ---- Displayed people -------------------------------------------------------------------

TEST_F(KRPersonViewController_LegacyTests, TheSamePeopleReloadNothingUnlessForced) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    makeCard(ann.ptr());
    controller->view();  // the card's table exists
    // Loading the table can reload it, so the count starts again here.
    linking->tableReloads = 0;
    KRPersonViewControllerHelper* helper = controller->helper();
    // Serves as a second sign of whether the helper took the people for changed: it drops its
    // dialog when another person is shown and keeps it otherwise.
    Ref<tk::ActionSheet> dialog =
        tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
            "", nullptr, "Cancel", "", {});
    helper->setActiveDialog(dialog.ptr());

    // A new wrapper of the same record is the same person.
    helper->setDisplayedPerson(KRUIPerson::personWithKRPerson(ann.ptr()));
    EXPECT_EQ(linking->tableReloads, 0);
    EXPECT_EQ(helper->activeDialog(), dialog.ptr());

    // The forced way: it reloads although the people are the same, and must leave exactly one
    // person on the card.
    helper->updateDisplayedPeopleAndReloadData();
    EXPECT_EQ(linking->tableReloads, 1);
    ASSERT_EQ(helper->displayedPeople().size(), 1u);
    EXPECT_EQ(helper->displayedPeople()[0]->record(), ann.ptr());
    EXPECT_EQ(controller->dataSource()->people().size(), 1u);

    // Another person: a reload, and the dialog goes.
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob");
    controller->setDisplayedPerson(bob.ptr());
    // One reload from the forced update and one for Bob. The count was not reset in between.
    EXPECT_EQ(linking->tableReloads, 2);
    EXPECT_FALSE(helper->activeDialog());
    EXPECT_EQ(controller->dataSource()->people().at(0)->record(), bob.ptr());
}

TEST_F(KRPersonViewController_LegacyTests, ALocalChangeReloadsTheTableForAShownPersonAndTheLinkingRowsForALinkedOne) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann");
    // Shares the first name and differs in the last. What ties the two together is the link made
    // below, not the names.
    Ref<KRRecord> annAtWork = addPerson(kinroll.get(), Saving::Saved, "Ann", "Work");
    ASSERT_TRUE(
        KRUIPerson::personWithKRPerson(ann.ptr())->linkToPerson(*KRUIPerson::personWithKRPerson(annAtWork.ptr())));
    // Linking changes the records, so it has to be saved, and the changes of all this set-up are
    // delivered below before the card exists.
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob");
    runUntilIdle();
    // Linked people are not shown together: the card shows Ann alone.
    makeCard(ann.ptr());
    ASSERT_EQ(controller->helper()->displayedPeople().size(), 1u);

    // She is linked to the shown person but has no rows of her own on the card, so it is enough to
    // reload the linking rows.
    renameThroughCardHandle(annAtWork.ptr(), "Annie");
    runUntilIdle();
    EXPECT_EQ(linking->linkingReloads, 1);
    EXPECT_EQ(linking->tableReloads, 0);

    // Bob is neither shown nor linked, so both counts stay where they were. Without this step a
    // card that reloads on any change would pass.
    renameThroughCardHandle(bob.ptr(), "Robert");
    runUntilIdle();
    EXPECT_EQ(linking->linkingReloads, 1);
    EXPECT_EQ(linking->tableReloads, 0);

    // The shown person herself: her rows are out of date, so the whole table is reloaded.
    renameThroughCardHandle(ann.ptr(), "Anne");
    runUntilIdle();
    EXPECT_EQ(linking->tableReloads, 1);
}

TEST_F(KRPersonViewController_LegacyTests, AnExternalChangeReloadsNothingWhenTheEditDelegateWantsTheCardGone) {
    Ref<KRRecord> ann = cardOf("Ann");
    // Called directly, as if the notice had come in. Without an edit delegate the card reports
    // true and refreshes its linking rows.
    EXPECT_TRUE(controller->handleExternalChange());
    EXPECT_EQ(linking->linkingReloads, 1);

    // Implements just the optional question whether the card should leave the navigation stack,
    // and answers yes.
    struct Leaver final : base::Object,
                          KRPersonEditDelegate,
                          KRPersonEditDelegate::Opt_shouldBeRemovedFromNavigationStack {
        bool shouldBeRemovedFromNavigationStack() override { return true; }
    };
    Ref<Leaver> leaver = base::adoptRef(new Leaver);
    controller->setEditDelegate(leaver.ptr());
    linking->tableReloads = linking->linkingReloads = 0;
    // False tells the caller that the change was not taken over. The sum below covers both kinds
    // of reload, as refreshing a card about to go would be wasted.
    EXPECT_FALSE(controller->handleExternalChange());
    EXPECT_EQ(linking->tableReloads + linking->linkingReloads, 0);
}

// ---- Holding back while editing ---------------------------------------------------------

TEST_F(KRPersonViewController_LegacyTests, ChangesMadeWhileEditingArriveWhenEditingEnds) {
    Ref<KRRecord> ann = cardOf("Ann");
    const KRRecordID id = KRRecordGetRecordID(ann.ptr());

    // Not animated: delivered at once on Done.
    controller->setEditing_animated(true, false);
    renameThroughCardHandle(ann.ptr(), "Anne");
    runUntilIdle();
    // A local change has already been held at this point. This adds an external one, so both kinds
    // are waiting when editing ends.
    renameThroughOtherHandle(id, "Annie");
    runUntilIdle();
    EXPECT_EQ(linking->tableReloads, 0);
    controller->setEditing_animated(false, false);
    // The held local change and the held table reload of the external one.
    EXPECT_EQ(linking->tableReloads, 2);

    // Animated: 0.3 s later.
    linking->tableReloads = 0;
    controller->setEditing_animated(true, true);
    // An edit of the record is needed for a change message; going back to the first spelling is as
    // good as a new name.
    renameThroughCardHandle(ann.ptr(), "Ann");
    runUntilIdle();
    controller->setEditing_animated(false, true);
    // The hold lasts 0.3 s after an animated end. At 0.29 s nothing may arrive, and 0.02 s more
    // makes 0.31 s, just past the limit, so the test brackets the delay from both sides.
    advanceBy(0.29);
    EXPECT_EQ(linking->tableReloads, 0);
    advanceBy(0.02);
    EXPECT_EQ(linking->tableReloads, 1);
    EXPECT_FALSE(controller->isDelayingChangeNotifications());

    // Editing again before the timer: the messages wait for the next end.
    linking->tableReloads = 0;
    controller->setEditing_animated(true, true);
    renameThroughCardHandle(ann.ptr(), "Anne");
    runUntilIdle();
    controller->setEditing_animated(false, true);
    // Only 0.1 s of the 0.3 s has passed when editing starts again, so the delivery is still
    // pending.
    advanceBy(0.1);
    controller->setEditing_animated(true, true);
    // Goes well past the moment the first timer would have fired. Had it not been called off, the
    // reload would hit the table in the middle of the new edit.
    advanceBy(1.0);
    EXPECT_EQ(linking->tableReloads, 0);
    EXPECT_TRUE(controller->isDelayingChangeNotifications());
    controller->setEditing_animated(false, false);
    // The message held since the first round arrives now, once, and is neither lost nor doubled by
    // the interrupted end.
    EXPECT_EQ(linking->tableReloads, 1);
}

TEST_F(KRPersonViewController_LegacyTests, ARefusedEndOfEditingKeepsTheCardEditingWithItsHeldMessages) {
    Ref<KRRecord> ann = cardOf("Ann");
    Ref<EditingListener> listener = base::adoptRef(new EditingListener);
    // Refuses at first, because `allow` starts out false.
    Ref<EditGate> gate = base::adoptRef(new EditGate);
    controller->setPersonViewDelegate(listener.ptr());
    controller->setEditDelegate(gate.ptr());

    controller->setEditing_animated(true, false);
    renameThroughCardHandle(ann.ptr(), "Anne");
    runUntilIdle();
    // The listener hears of the switch before the gate is asked, so its record ends with false
    // although the card goes on editing. A host must not take that message as proof that editing
    // is over.
    controller->setEditing_animated(false, false);
    EXPECT_EQ(gate->asked, 1);
    EXPECT_EQ(listener->switches, (std::vector<bool>{true, false}));
    EXPECT_TRUE(controller->isEditing());
    EXPECT_TRUE(controller->dataSource()->isEditing());
    // Controller, data source and hold have to agree. If the refusal ended the hold alone, the
    // waiting change would reload the table under the user's edits.
    EXPECT_TRUE(controller->isDelayingChangeNotifications());
    EXPECT_EQ(linking->tableReloads, 0);

    gate->allow = true;
    // The gate now agrees, and the single change held since before the refusal is delivered.
    controller->setEditing_animated(false, false);
    EXPECT_FALSE(controller->isEditing());
    EXPECT_EQ(linking->tableReloads, 1);
}

TEST_F(KRPersonViewController_LegacyTests, ASwipeOrANoteEditedInViewModeHoldsChangesUntilItEnds) {
    Ref<KRRecord> ann = cardOf("Ann");
    KRPersonViewControllerHelper* helper = controller->helper();
    // Writes all four messages into one list, so the check at the end covers their order as well
    // as their number.
    struct Rows final : base::Object,
                        KRPersonEditDelegate,
                        KRPersonEditDelegate::Opt_willShowDeleteButtonAtIndexPath,
                        KRPersonEditDelegate::Opt_didRemoveDeleteButtonAtIndexPath,
                        KRPersonEditDelegate::Opt_notesFieldWillBecomeFirstResponderForPerson,
                        KRPersonEditDelegate::Opt_notesFieldDidResignFirstResponderForPerson {
        void willShowDeleteButtonAtIndexPath(tk::IndexPath) override { heard.push_back("show"); }
        void didRemoveDeleteButtonAtIndexPath(tk::IndexPath) override { heard.push_back("remove"); }
        void notesFieldWillBecomeFirstResponderForPerson(KRRecordRef) override { heard.push_back("note begins"); }
        void notesFieldDidResignFirstResponderForPerson(KRRecordRef) override { heard.push_back("note ends"); }
        std::vector<std::string> heard;
    };
    Ref<Rows> rows = base::adoptRef(new Rows);
    controller->setEditDelegate(rows.ptr());

    // The helper is called as the table would call it when a row is swiped. The card is not in
    // editing mode, so this alone has to start the hold.
    helper->tableView_willBeginEditingRowAtIndexPath(nullptr, tk::IndexPath{1, 0});
    EXPECT_TRUE(controller->isDelayingChangeNotifications());
    renameThroughCardHandle(ann.ptr(), "Anne");
    runUntilIdle();
    EXPECT_EQ(linking->tableReloads, 0);
    // The end of the swipe releases the hold at once, without the delay of an animated Done.
    helper->tableView_didEndEditingRowAtIndexPath(nullptr, tk::IndexPath{1, 0});
    EXPECT_FALSE(controller->isDelayingChangeNotifications());
    EXPECT_EQ(linking->tableReloads, 1);

    // Only the note counts.
    helper->personTableViewDataSource_didBeginEditingProperty(controller->dataSource(), kKRPersonPhoneProperty);
    EXPECT_FALSE(controller->isDelayingChangeNotifications());
    helper->personTableViewDataSource_didBeginEditingProperty(controller->dataSource(), kKRPersonNoteProperty);
    EXPECT_TRUE(controller->isDelayingChangeNotifications());
    renameThroughCardHandle(ann.ptr(), "Annie");
    runUntilIdle();
    // Still the one from the swipe: the new change is waiting for the note to be finished.
    EXPECT_EQ(linking->tableReloads, 1);
    helper->personTableViewDataSource_didFinishEditingProperty(controller->dataSource(), kKRPersonNoteProperty);
    EXPECT_FALSE(controller->isDelayingChangeNotifications());
    EXPECT_EQ(linking->tableReloads, 2);
    EXPECT_EQ(rows->heard, (std::vector<std::string>{"show", "remove", "note begins", "note ends"}));
}

TEST_F(KRPersonViewController_LegacyTests, ANewHandleWhileEditingDropsTheHeldMessages) {
    Ref<KRRecord> ann = cardOf("Ann");
    // Held messages speak about records of the handle the card has now. The next steps replace
    // that handle while such a message is waiting.
    controller->setEditing_animated(true, false);
    renameThroughCardHandle(ann.ptr(), "Anne");
    runUntilIdle();
    Ref<KRKinroll> other = open();
    controller->setKinroll(other.ptr());
    // The hold belongs to editing and not to the handle, so it outlives the switch. Only the
    // messages of the old handle are thrown away.
    EXPECT_TRUE(controller->isDelayingChangeNotifications());
    controller->setEditing_animated(false, false);
    EXPECT_EQ(linking->tableReloads, 0);
}

// ---- Saving -------------------------------------------------------------------------------

TEST_F(KRPersonViewController_LegacyTests, DoneSavesTheEditsAndSwallowsOnlyTheCardsOwnChange) {
    Ref<KRRecord> ann = cardOf("Ann");
    const KRRecordID id = KRRecordGetRecordID(ann.ptr());
    Ref<SaveListener> listener = listenOnShownCard();

    // Nothing changed: nothing is written, nobody hears of it.
    const int savesBefore = KRTestGetCounters().saves;
    controller->setEditing_animated(true, false);
    controller->setEditing_animated(false, false);
    EXPECT_EQ(KRTestGetCounters().saves, savesBefore);
    // The helper counts in advance how many local changes it will cause itself. If it counted one
    // without saving, the next change by somebody else would be taken for its own and ignored.
    EXPECT_EQ(controller->helper()->ignoredLocalChangeCount(), 0u);
    EXPECT_TRUE(listener->names.empty());

    controller->setEditing_animated(true, false);
    typeFirstName(*controller->dataSource(), "Anne");
    controller->setEditing_animated(false, false);
    EXPECT_FALSE(controller->isEditing());
    EXPECT_EQ(storedFirstName(id), "Anne");
    // One message for the one save, naming the record that was edited. The picture was not
    // touched, so its listener method must stay silent.
    EXPECT_EQ(listener->names, std::vector<KRRecordID>{id});
    EXPECT_EQ(listener->images, 0);
    // Leaving editing may reload the table for its own reasons. The count starts again here, so
    // what follows is due to the delivered change alone.
    linking->tableReloads = 0;
    // The change from the card's own save arrives only now. It must use up the expected one and
    // reload nothing, since the card already shows these values.
    runUntilIdle();
    // The card's own change, swallowed.
    EXPECT_EQ(linking->tableReloads, 0);
    EXPECT_EQ(controller->helper()->ignoredLocalChangeCount(), 0u);
    // The next one is somebody else's.
    renameThroughCardHandle(ann.ptr(), "Annie");
    runUntilIdle();
    EXPECT_EQ(linking->tableReloads, 1);
}

TEST_F(KRPersonViewController_LegacyTests, AFailedSaveKeepsTheCardEditingAndSwallowsNoForeignChange) {
    Ref<KRRecord> ann = cardOf("Ann");
    const KRRecordID id = KRRecordGetRecordID(ann.ptr());
    Ref<SaveListener> listener = listenOnShownCard();

    controller->setEditing_animated(true, false);
    typeFirstName(*controller->dataSource(), "Anne");
    // Makes one save fail; the later save in this test goes through again without a reset.
    KRTestFailOperation(KRTestOperation::Save);
    testing_support::LogCapture log;
    // Animated on purpose: the failure has to stop the switch before a delayed delivery is set up.
    controller->setEditing_animated(false, true);
    EXPECT_TRUE(controller->isEditing());
    EXPECT_TRUE(controller->dataSource()->isEditing());
    EXPECT_TRUE(listener->names.empty());
    // The expected change was counted before saving and has to be taken back after the failure,
    // because a failed save sends none. A leftover count would swallow the rename at the end of
    // the test.
    EXPECT_EQ(controller->helper()->ignoredLocalChangeCount(), 0u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, 3);
    // find() gives npos when the text is absent: the message reports the failure without the name
    // the user typed.
    EXPECT_EQ(log.lines()[0].message.find("Anne"), std::string::npos);
    EXPECT_EQ(storedFirstName(id), "Ann");

    // The user gives up; a change saved elsewhere through the handle is then heard.
    KRKinrollRevert(kinroll.get());
    controller->editCancel(nullptr);
    // Longer than the 0.3 s hold after an animated end, so the card is out of editing and no
    // longer holding when the next change comes.
    advanceBy(0.5);
    EXPECT_FALSE(controller->isEditing());
    linking->tableReloads = 0;
    renameThroughCardHandle(ann.ptr(), "Annie");
    runUntilIdle();
    EXPECT_EQ(linking->tableReloads, 1);
}

TEST_F(KRPersonViewController_LegacyTests, EditsThatCannotBeWrittenKeepTheCardEditingWithoutSaving) {
    // A read-only card takes its edits into a new linked record, which the database refuses here.
    KRRecordRef directory = KRTestSeedReadonlySource(kinroll.get());
    KRRecordRef grace = KRTestSeedPerson(kinroll.get(), directory, {{kKRPersonFirstNameProperty, Value("Grace")}});
    ASSERT_TRUE(grace);
    runUntilIdle();
    makeCard(grace);
    Ref<SaveListener> listener = listenOnShownCard();
    const int savesBefore = KRTestGetCounters().saves;

    controller->setEditing_animated(true, false);
    typeFirstName(*controller->dataSource(), "Gracie");
    // Fails earlier than in the test before: the edits do not even reach the records, so there is
    // nothing to save. It counts for one attempt only.
    KRTestFailOperation(KRTestOperation::AddRecord);
    testing_support::LogCapture log;
    controller->setEditing_animated(false, false);
    EXPECT_TRUE(controller->isEditing());
    EXPECT_TRUE(controller->dataSource()->hasChanges()) << "the edits wait for another try";
    // The card must stop before saving. A save here could store half of the edits.
    EXPECT_EQ(KRTestGetCounters().saves, savesBefore);
    EXPECT_EQ(controller->helper()->ignoredLocalChangeCount(), 0u);
    EXPECT_TRUE(listener->names.empty());
    EXPECT_TRUE(log.contains("Saving the person card failed: its edits could not be written into the records"));

    // Nothing is typed again: the second Done works from the edits that the card kept, and this
    // time the new record is accepted.
    controller->setEditing_animated(false, false);
    EXPECT_FALSE(controller->isEditing());
    EXPECT_EQ(listener->names.size(), 1u);
}

// ---- State restoration ------------------------------------------------------------------

TEST_F(KRPersonViewController_LegacyTests, RestorationFindsTheStoredPersonOnlyUnderHerNames) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann", "Lee");
    Ref<KRRecord> bob = addPerson(kinroll.get(), Saving::Saved, "Bob");
    // Lets the changes from saving run out before a card is registered, as they are no part of
    // this test.
    runUntilIdle();
    const KRRecordID annID = KRRecordGetRecordID(ann.ptr());
    makeCard(ann.ptr());
    controller->setShouldShowLinkedPeople(true);
    Ref<tk::StateRestorationCoder> stored = tk::StateRestorationCoder::create();
    controller->encodeRestorableStateWithCoder(*stored);
    EXPECT_EQ(stored->decodeStringForKey("FirstName"), "Ann");
    EXPECT_EQ(stored->decodeStringForKey("LastName"), "Lee");
    // The identifier finds the record and the names confirm it. All three are stored, since the
    // same number may mean another person in a different database.
    EXPECT_EQ(stored->decodeIntegerForKey("Identifier"), annID);

    RefPtr<KRPersonViewController_Legacy> restored =
        KRPersonViewController_Legacy::viewControllerWithRestorationIdentifierPath_coder({}, *stored);
    ASSERT_TRUE(restored);
    EXPECT_EQ(KRRecordGetRecordID(restored->displayedPerson()), annID);
    // Was not set on the card that was stored, so a restored card gets it from the restoration
    // itself. The linked-people switch below, by contrast, comes from the stored state.
    EXPECT_TRUE(restored->allowsCancel());
    EXPECT_TRUE(restored->shouldShowLinkedPeople());
    EXPECT_FALSE(restored->shouldShowLinkingUIOnCard());
    // Lets the restored card go before the loop below starts counting live objects.
    restored = nullptr;

    // An absent optional means that the key is not written at all, which is different from an
    // empty name.
    struct Case {
        std::optional<std::string> first, last;
        KRRecordID identifier;
        bool found;
    };
    // For {"Bob", "Lee", Bob's ID} the record is found and the first name fits, but the record has
    // no last name to set against "Lee", so the result is null. The identifiers 0 and 9999 fail
    // already at the look-up.
    const Case cases[] = {
        {"Ann", "Lee", annID, true},
        // A name that was not stored always matches.
        {"Ann", std::nullopt, annID, true},
        {std::nullopt, std::nullopt, annID, true},
        {"Anne", "Lee", annID, false},
        {"Ann", "Li", annID, false},
        // A stored name against a record without one.
        {"Bob", "Lee", KRRecordGetRecordID(bob.ptr()), false},
        {"Ann", "Lee", 0, false},
        {"Ann", "Lee", 9999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first.value_or("-") << " " << c.last.value_or("-") << " " << c.identifier);
        Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
        if (c.first) coder->encodeString_forKey(*c.first, "FirstName");
        if (c.last) coder->encodeString_forKey(*c.last, "LastName");
        coder->encodeInteger_forKey(c.identifier, "Identifier");
        testing_support::LogCapture log;
        // Taken after the coder and the log exist, so the difference at the end comes from the
        // restoration alone.
        const size_t liveBefore = base::Object::liveObjectCount();
        RefPtr<KRPersonViewController_Legacy> made =
            KRPersonViewController_Legacy::viewControllerWithRestorationIdentifierPath_coder({}, *coder);
        EXPECT_EQ(bool(made), c.found);
        made = nullptr;
        // Runs work that may still hold references, so the count below does not depend on when
        // such work is done.
        runUntilIdle();
        // The handle opened for the look-up is let go on every path.
        EXPECT_EQ(base::Object::liveObjectCount(), liveBefore);
        for (const std::string& line : log.messages()) {
            // A failed restoration may be logged, but without names or record ID. The check on the
            // ID is strict for the case 0, where any line containing the digit 0 fails.
            EXPECT_EQ(line.find("Ann"), std::string::npos) << line;
            EXPECT_EQ(line.find("Lee"), std::string::npos) << line;
            EXPECT_EQ(line.find(std::to_string(c.identifier)), std::string::npos) << line;
        }
    }
}

TEST_F(KRPersonViewController_LegacyTests, AnAttributionSetWithoutATargetIsShownEnabled) {
    cardOf("Ann");
    // No target and no selector are given, so the text cannot do anything when tapped; it still
    // has to be drawn as enabled and not greyed out.
    controller->setAttribution(std::string("From the company directory"));
    EXPECT_EQ(controller->attribution(), std::optional<std::string>("From the company directory"));
    EXPECT_TRUE(controller->dataSource()->isAttributionEnabled());
    controller->setAttribution(std::nullopt);
    EXPECT_EQ(controller->attribution(), std::nullopt);
}

// ---- End to end ---------------------------------------------------------------------

class KRPersonViewController_LegacyWindowTests : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    // The link level is set after the base class has prepared the process and before any test
    // makes a controller, because it is asked at each creation.
    void SetUp() override {
        WindowTest::SetUp();
        // An older host: the legacy card.
        base::setLinkedSDKVersion(6);
    }
    // The navigation stack goes first, then the card it showed. The card has asked the
    // capabilities, so their manager is dropped last.
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    // Also checks that the item is enabled, since a disabled Edit or Done could not be tapped by a
    // user. The action goes out the way the toolkit sends it.
    void tapRightButton() {
        tk::BarButtonItem* item = card->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        ASSERT_TRUE(item->sendAction());
        driver->settle();
    }
    // Builds the multi-value that a phone property stores, with the home label on each number. The
    // last argument would return the new identifier, which no caller here needs.
    static Value phones(const std::vector<std::string>& numbers) {
        Ref<KRMultiValue> values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const std::string& number : numbers)
            KRMultiValueAddValueAndLabel(values.ptr(), Value(number), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }

    // Held by the fixture so that its helpers can reach it; tests clear their own `made` to leave
    // no second reference on the stack.
    RefPtr<KRPersonViewController_Legacy> card;
    RefPtr<tk::NavigationController> navigation;
};

TEST_F(KRPersonViewController_LegacyWindowTests, AnOlderHostEditsALinkedContactAndHearsOfChangesMadeMeanwhile) {
    KRRecordRef local = KRKinrollCopyDefaultSource(kinroll.get()).get();
    KRRecordRef ann = KRTestSeedPerson(
        kinroll.get(), local,
        {{kKRPersonFirstNameProperty, Value("Ann")}, {kKRPersonPhoneProperty, phones({"+1 415 555 0100"})}});
    // A second card of the same person without a number. Once linked, the two form one contact
    // with two records, so the test can see that edits go to the record shown.
    KRRecordRef annAtWork = KRTestSeedPerson(kinroll.get(), local, {{kKRPersonFirstNameProperty, Value("Ann")}});
    ASSERT_TRUE(ann && annAtWork);
    ASSERT_TRUE(KRUIPerson::personWithKRPerson(ann)->linkToPerson(*KRUIPerson::personWithKRPerson(annAtWork)));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    runUntilIdle();
    const KRRecordID id = KRRecordGetRecordID(ann);

    // Made through the public class, unlike in the fixture without a window, so the choice for an
    // older host is part of the path tested here.
    RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
    card = dynamic_cast<KRPersonViewController_Legacy*>(made.get());
    ASSERT_TRUE(card);
    made = nullptr;
    Ref<SaveListener> listener = base::adoptRef(new SaveListener);
    card->setEditDelegate(listener.ptr());
    card->setAllowsEditing(true);
    // Delegate, editing switch and person are all set before the view loads, in the way a host
    // prepares a card.
    card->setDisplayedPerson(ann);
    navigation = tk::NavigationController::initWithRootViewController(card.get());
    driver->show(navigation.get());
    driver->settle();
    ASSERT_TRUE(card->isViewLoaded());
    KRPersonTableViewDataSource* source = card->dataSource();
    // Data source, helper and container must refer to one and the same table, or rows would be
    // filled in one view and shown in another.
    EXPECT_EQ(source->tableView(), card->helper()->controllerTableView());
    KRPersonContainerView* container = card->helper()->personContainerView();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->tableView(), card->helper()->controllerTableView());
    EXPECT_EQ(container->tableView()->helper(), card->helper());
    // The linked record does not add a second person to the card, since showing linked people was
    // not asked for.
    EXPECT_EQ(source->people().size(), 1u);

    tapRightButton();
    ASSERT_TRUE(card->isEditing());
    EXPECT_TRUE(source->isEditing());
    // Cancel takes the left place while editing; it is the helper's reusable button and not a new
    // one each time.
    EXPECT_EQ(card->navigationItem()->leftBarButtonItem(), card->helper()->reusableCancelButton());
    typeFirstName(*source, "Anne");

    // Meanwhile, another handle changes the number.
    {
        Ref<KRKinroll> other = open();
        // A different property than the one being typed, so both changes can survive: the name
        // from the card and the number from the other handle.
        ASSERT_TRUE(KRRecordSetValue(KRKinrollGetPersonWithRecordID(other.ptr(), id), kKRPersonPhoneProperty,
                                     phones({"+1 415 555 0199"})));
        ASSERT_TRUE(KRKinrollSave(other.ptr()));
    }
    KRTestCheckForExternalChanges(kinroll.get());
    driver->settle();
    KRPropertyGroup* numbers = source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
    ASSERT_TRUE(numbers);
    // The external change has been noticed by now, yet the card still shows the old number,
    // because a reload would disturb the row being edited.
    EXPECT_EQ(numbers->propertyValueAtIndex(0), Value("+1 415 555 0100")) << "held while editing";

    tapRightButton();
    EXPECT_FALSE(card->isEditing());
    EXPECT_FALSE(source->isEditing());
    {
        Ref<KRKinroll> second = open();
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(second.ptr(), id);
        // Read on a new handle, so Done really committed the name while a foreign change was
        // waiting.
        EXPECT_EQ(KRRecordCopyValue(stored, kKRPersonFirstNameProperty), Value("Anne"));
    }
    EXPECT_EQ(listener->names, std::vector<KRRecordID>{id});
    // Asked for again and not reused, because a reload may replace the property groups.
    numbers = source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->propertyValueAtIndex(0), Value("+1 415 555 0199")) << "delivered after Done";
}

// The host's answer to a tapped number: YES opens its telephone address, NO
// runs nothing; the card shows its header with the name and its footer.
class TapAnswer : public base::Object,
                  public KRPersonViewControllerDelegate,
                  public KRPersonViewControllerDelegate::
                      Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier {
public:
    // Starts with the default a host without this question would get. The test flips it between
    // taps without making a new delegate.
    bool answer = true;
    std::vector<KRPropertyID> asked;
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(KRPersonViewController*,
                                                                                      KRRecordRef, KRPropertyID property,
                                                                                      KRMultiValueIdentifier) override {
        asked.push_back(property);
        return answer;
    }
};

TEST_F(KRPersonViewController_LegacyWindowTests, ATappedNumberOpensItsAddressOnlyWhenTheHostSaysYes) {
    // Calling has to be possible on the simulated device, or a tapped number would open nothing
    // whatever the host answers.
    table_action_fixtures::setUpCallingDevice();
    KRRecordRef local = KRKinrollCopyDefaultSource(kinroll.get()).get();
    KRRecordRef ann = KRTestSeedPerson(kinroll.get(), local,
                                       {{kKRPersonFirstNameProperty, Value("Ann")},
                                        {kKRPersonLastNameProperty, Value("Lee")},
                                        {kKRPersonPhoneProperty, phones({"+1 415 555 0100"})}});
    KRRecordRef annAtWork = KRTestSeedPerson(kinroll.get(), local, {{kKRPersonFirstNameProperty, Value("Ann")}});
    ASSERT_TRUE(ann && annAtWork);
    ASSERT_TRUE(KRUIPerson::personWithKRPerson(ann)->linkToPerson(*KRUIPerson::personWithKRPerson(annAtWork)));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    runUntilIdle();

    RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
    card = dynamic_cast<KRPersonViewController_Legacy*>(made.get());
    ASSERT_TRUE(card);
    made = nullptr;
    Ref<TapAnswer> host = base::makeRef<TapAnswer>();
    card->setPersonViewDelegate(host.ptr());
    card->setDisplayedPerson(ann);
    navigation = tk::NavigationController::initWithRootViewController(card.get());
    driver->show(navigation.get());
    driver->settle();
    KRPersonTableViewDataSource* source = card->dataSource();
    tk::TableView* table = source->tableView();
    ASSERT_TRUE(table);
    ASSERT_TRUE(source->tableHeaderView());
    KRPersonTableHeaderView* header = source->tableHeaderView();
    EXPECT_TRUE(header->window());
    // The header is not the table's header view itself: it sits inside another view, and that
    // outer one is what the table holds.
    EXPECT_EQ(table->tableHeaderView(), header->superview());
    ASSERT_TRUE(header->displayView()->namePropertyGroup());
    // Built from the first and last name of the shown record, "Ann" and "Lee". The linked record
    // has a first name only.
    EXPECT_EQ(header->displayView()->namePropertyGroup()->copyCompositeName(), std::optional<std::string>("Ann Lee"));
    EXPECT_TRUE(table->tableFooterView());

    const KRPropertyGroupList* groups = source->propertyGroupsForEditing(false);
    ASSERT_TRUE(groups);
    // The section is looked up and not written as a number, since its position depends on which
    // groups the card shows in this mode.
    const int64_t section = source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
        kKRPersonPhoneProperty, 0, *groups, false);
    ASSERT_NE(section, kKRPersonTableNotFound);
    // The row must be loaded before it is selected below; this also catches a section that exists
    // but is empty.
    ASSERT_TRUE(table->cellForRowAtIndexPath({section, 0}));
    auto openedURLs = [] {
        std::vector<std::string> out;
        // Collects the addresses the toolkit was asked to open, in order. They are recorded and
        // not opened, so the test can read them.
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("openURL"))
            out.push_back(*event.info.get("url").asString());
        return out;
    };
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        // Recorder and question list are both cleared for each pass, so the counts belong to the
        // single tap that follows.
        tk::Recorder::shared().clear();
        host->answer = answer;
        host->asked.clear();
        // Selects the row the way the table would after a tap.
        source->tableView_didSelectRowAtIndexPath(table, {section, 0});
        driver->settle();
        // The host is asked once in both passes. With no, the question is the only trace of the
        // tap.
        EXPECT_EQ(host->asked, std::vector<KRPropertyID>{kKRPersonPhoneProperty});
        const std::vector<std::string> opened = openedURLs();
        if (!answer) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        // rfind with start 0 returns 0 only if the text begins with "tel:", so this is a prefix
        // check.
        EXPECT_EQ(opened[0].rfind("tel:", 0), 0u) << opened[0];
        // The number is stored as "+1 415 555 0100". The digits searched for have no spaces, so
        // the address must have been built without the separators.
        EXPECT_NE(opened[0].find("4155550100"), std::string::npos) << opened[0];
    }
}

// ---- On screen: the Link button, the assistant's context, sliding away, dismissals ---------

class LinkRequests final : public base::Object,
                           public KRPersonViewControllerDelegate,
                           public KRPersonViewControllerDelegate::Opt_personViewController_requestedLinkForPerson {
public:
    // Keeps bare pointers to compare identity with the card and its person. They are read while
    // both are still alive.
    void personViewController_requestedLinkForPerson(KRPersonViewController* controller, KRUIPerson* person) override {
        requests.push_back({controller, person});
    }
    std::vector<std::pair<KRPersonViewController*, KRUIPerson*>> requests;
};

// Records which scroll view the card reports and how often; a test clears the list to see only the
// reports of one step.
class ScrollViewLoads final : public base::Object,
                              public KRPersonViewControllerDelegate,
                              public KRPersonViewControllerDelegate::Opt_personViewController_didLoadScrollView {
public:
    void personViewController_didLoadScrollView(KRPersonViewController* controller, tk::ScrollView* view) override {
        loads.push_back({controller, view});
    }
    std::vector<std::pair<KRPersonViewController*, tk::ScrollView*>> loads;
};

// Adds a plain controller below the card, so that the card can be popped as well as covered, and
// helpers for the row that holds the keyboard.
class KRPersonViewController_LegacyScreenTests : public KRPersonViewController_LegacyWindowTests {
protected:
    void releaseTestObjects() override {
        root = nullptr;
        KRPersonViewController_LegacyWindowTests::releaseTestObjects();
    }
    // A legacy card of a saved person with one number (or the numbers given), not yet shown.
    KRRecordRef makeCardOfAnn(const std::vector<std::string>& numbers = {"+1 415 555 0100"}) {
        KRRecordRef ann =
            KRTestSeedPerson(kinroll.get(), nullptr,
                             {{kKRPersonFirstNameProperty, Value("Ann")}, {kKRPersonPhoneProperty, phones(numbers)}});
        // A non-fatal check, because the function returns a record and a fatal gtest assertion
        // cannot be used there.
        EXPECT_TRUE(ann && KRKinrollSave(kinroll.get()));
        runUntilIdle();
        // Makes the legacy class directly. Which class the public one picks is tested elsewhere
        // and does not matter for these tests.
        card = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        card->setDisplayedPerson(ann);
        return ann;
    }
    // The card pushed over a plain root controller.
    void pushCard() {
        // The card goes on top without animation, so it is on screen once the driver has settled.
        root = tk::ViewController::create();
        navigation = tk::NavigationController::initWithRootViewController(root.get());
        driver->show(navigation.get());
        navigation->pushViewController_animated(card.get(), false);
        driver->settle();
    }
    // The editing card's row of a number.
    tk::IndexPath numberRow(int64_t row) {
        KRPersonTableViewDataSource* source = card->dataSource();
        // Passes true twice, for the editing groups and for the editing layout. The section number
        // of the view mode could be a different one.
        return {source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
                    kKRPersonPhoneProperty, 0, *source->propertyGroupsForEditing(true), true),
                row};
    }
    KRMultiCellContentView* numberView(int64_t row) {
        // Null if the row is scrolled away and not loaded, or if its cell is of another kind.
        // Callers have to check before using it.
        auto* cell = dynamic_cast<KRMultiCell*>(card->dataSource()->tableView()->cellForRowAtIndexPath(numberRow(row)));
        return cell ? cell->multiCellContentView() : nullptr;
    }
    // The editing card's number row takes the keyboard.
    void focusNumber() {
        KRMultiCellContentView* view = numberView(0);
        ASSERT_TRUE(view);
        // Making the number's view the last active one also gives it the keyboard; the tests
        // confirm this by looking at the keyboard right after.
        card->dataSource()->setLastActiveMultiCellContentView(view);
    }
    // The view holding the keyboard, when it is inside the card's table.
    tk::View* focusInTable() {
        auto* view = dynamic_cast<tk::View*>(window->firstResponder());
        // A first responder outside the table gives null as well, so an empty result means that no
        // field of this card has the focus, not that nothing has.
        return view && view->isDescendantOfView(card->dataSource()->tableView()) ? view : nullptr;
    }
    static svc::FakeVoiceAssistantService& assistant() { return svc::VoiceAssistant::standIn(); }

    RefPtr<tk::ViewController> root;
};

TEST_F(KRPersonViewController_LegacyScreenTests, OnlyInALinkingPickerTheCardHasALinkButtonAndItsTapReachesTheHost) {
    for (bool linking : {false, true}) {
        SCOPED_TRACE(linking);
        makeCardOfAnn();
        Ref<LinkRequests> host = base::makeRef<LinkRequests>();
        card->setPersonViewDelegate(host.ptr());
        // Set before the card is pushed, because the button is expected as soon as the card
        // appears.
        card->setAppearsInLinkingPeoplePicker(linking);
        pushCard();
        tk::BarButtonItem* link = card->navigationItem()->rightBarButtonItem();
        // Editing was not allowed either, so the right side stays empty and no Edit button can be
        // mistaken for the Link button.
        if (!linking) {
            EXPECT_FALSE(link);
            continue;
        }
        ASSERT_TRUE(link);
        EXPECT_EQ(link->title(), KRLocalizedFrameworkString("LINK_BAR_BUTTON_ITEM_TITLE"));
        EXPECT_EQ(link->style(), tk::BarButtonItemStyleDone);
        // The picker sets every card's buttons again: the Link button stays.
        card->updateNavigationButtons();
        ASSERT_TRUE(card->navigationItem()->rightBarButtonItem());
        // Fetched anew, since updating the buttons may have created another item. The check is on
        // the title and not on the same object.
        link = card->navigationItem()->rightBarButtonItem();
        EXPECT_EQ(link->title(), KRLocalizedFrameworkString("LINK_BAR_BUTTON_ITEM_TITLE"));

        ASSERT_TRUE(link->sendAction());
        ASSERT_EQ(host->requests.size(), 1u);
        EXPECT_EQ(host->requests[0].first, card.get());
        // The host receives the very person object the card displays, so it can link without
        // looking the record up again.
        EXPECT_EQ(host->requests[0].second, card->displayedUIPerson());
    }
}

TEST_F(KRPersonViewController_LegacyScreenTests, TheLinkButtonCannotShareItsSpotWithEditingOrCancel) {
    makeCardOfAnn();
    card->setAppearsInLinkingPeoplePicker(true);
    card->setAllowsEditing(true);
    // EXPECT_ASSERTION runs the call and compares the text of the assertion it raises. Two buttons
    // cannot have one place, so the combination is treated as a programming mistake.
    EXPECT_ASSERTION(card->helper()->updateLinkBarButtonItem(),
                     "Should not allow both card editing and the link bar button item, since they both need that "
                     "spot on the nav bar.");
    // Editing has to be switched off first. With it still on, the assertion about editing could
    // come before the one about Cancel.
    card->setAllowsEditing(false);
    card->setAllowsCancel(true);
    EXPECT_ASSERTION(card->helper()->updateLinkBarButtonItem(),
                     "Should not allow both a cancel bar button item and the link bar button item, since they both "
                     "need that spot on the nav bar.");
}

TEST_F(KRPersonViewController_LegacyScreenTests, TheAssistantHearsOfTheShownPersonOnlyWhileTheCardIsOnScreen) {
    // Sets up an assistant with its context manager present and a loadable contacts plug-in, the
    // conditions under which the card is expected to register.
    assistant().setContextManagerClassBuiltIn(true);
    base::DynamicLoader::shared().setLoadable(base::framework::kAssistantContactsPlugin, true);
    KRRecordRef ann = makeCardOfAnn();
    assistant().setPersonRecord(KRRecordGetRecordID(ann), base::Dictionary{{"name", "Ann"}});
    const svc::AssistantContextProvider* provider = card.get();
    // The card has its person already but is not on screen, so it must not offer a context yet.
    EXPECT_TRUE(assistant().providers().empty());

    pushCard();
    EXPECT_EQ(assistant().providers(), std::vector<const svc::AssistantContextProvider*>{provider});
    EXPECT_TRUE(card->allowContextProvider());
    EXPECT_EQ(card->getCurrentContext(), (base::Array{Value(base::Dictionary{{"name", "Ann"}})}));
    // The assistant gets the card's own handle to read the person with, and not a newly opened
    // one.
    EXPECT_EQ(assistant().databaseHandlesGiven().back(), kinroll.get());

    // Covered by another screen, then back.
    navigation->pushViewController_animated(tk::ViewController::create().ptr(), false);
    driver->settle();
    EXPECT_TRUE(assistant().providers().empty());
    navigation->popViewControllerAnimated(false);
    driver->settle();
    EXPECT_EQ(assistant().providers(), std::vector<const svc::AssistantContextProvider*>{provider});

    // Without a person there is nothing to tell.
    card->setDisplayedUIPerson(nullptr);
    // No value at all and not an empty list: the card is still registered but has nothing to say.
    EXPECT_EQ(card->getCurrentContext(), std::nullopt);

    // A card that goes away while shown is removed with it.
    navigation->popViewControllerAnimated(false);
    card = nullptr;
    driver->settle();
    EXPECT_TRUE(assistant().providers().empty());
}

TEST_F(KRPersonViewController_LegacyScreenTests, APushOrAPopSendsTheKeyboardAwayWithTheCard) {
    struct Case {
        const char* name;
        // The operation number of the navigation controller, which the data source is expected to
        // take over: 1 for a push, 2 for a pop.
        int direction;
    };
    for (const Case& c : {Case{"covered by a push", 1}, Case{"popped", 2}}) {
        SCOPED_TRACE(c.name);
        makeCardOfAnn();
        card->setAllowsEditing(true);
        pushCard();
        card->setEditing_animated(true, false);
        driver->settle();
        KRPersonTableViewDataSource* source = card->dataSource();
        focusNumber();
        ASSERT_TRUE(tk::Keyboard::shared().isVisible());
        // Starts without a held notice, so the one found below must come from sliding out.
        ASSERT_FALSE(source->cachedKeyboardInfo());

        // Animated, and checked before the driver settles, so the expectations describe the card
        // while it is still moving.
        if (c.direction == 1) navigation->pushViewController_animated(tk::ViewController::create().ptr(), true);
        else navigation->popViewControllerAnimated(true);
        // The keyboard left with the card; its notice waits for the card's next appearance.
        EXPECT_FALSE(tk::Keyboard::shared().isVisible());
        EXPECT_EQ(source->customKeyboardOutDirection(), c.direction);
        EXPECT_TRUE(source->cachedKeyboardInfo());
        // The flag is set only while the keyboard is being sent away. If it stayed on, a later
        // ordinary keyboard change would be taken for a slide too.
        EXPECT_FALSE(source->viewControllerWillSlideOut());
        driver->settle();
        if (c.direction == 1) {
            // Back on screen the held notice is applied: no keyboard inset is left.
            ASSERT_GT(source->tableView()->contentInset().bottom, 0);
            navigation->popViewControllerAnimated(false);
            driver->settle();
            EXPECT_FALSE(source->cachedKeyboardInfo());
            EXPECT_EQ(source->tableView()->contentInset().bottom, 0);
        }
        // Each pass ends with stack and card gone, so the pop case starts with a new card and no
        // keyboard left from the push.
        navigation = nullptr;
        card = nullptr;
        driver->settle();
    }
}

TEST_F(KRPersonViewController_LegacyScreenTests, ACardThatGoesWithItsNavigationKeepsNoKeyboardNotice) {
    makeCardOfAnn();
    card->setAllowsEditing(true);
    // The card is the root of a presented navigation controller. Dismissing takes away the whole
    // stack, with neither push nor pop of the card.
    navigation = tk::NavigationController::initWithRootViewController(card.get());
    root = tk::ViewController::create();
    driver->show(root.get());
    root->presentViewController_animated_completion(navigation.get(), false, nullptr);
    driver->settle();
    // The last change of its navigation was a pop, but not of the card.
    navigation->pushViewController_animated(tk::ViewController::create().ptr(), false);
    driver->settle();
    navigation->popViewControllerAnimated(false);
    driver->settle();
    // Makes sure the trap is set: the navigation still reports a pop, although it concerned
    // another controller and is long over.
    ASSERT_EQ(navigation->lastOperation(), 2);
    card->setEditing_animated(true, false);
    driver->settle();
    KRPersonTableViewDataSource* source = card->dataSource();
    focusNumber();
    ASSERT_TRUE(tk::Keyboard::shared().isVisible());

    // Remembered before the dismissal, so that the check is for no change and does not depend on
    // what the starting value is.
    const int64_t direction = source->customKeyboardOutDirection();
    root->dismissViewControllerAnimated_completion(true, nullptr);
    EXPECT_FALSE(tk::Keyboard::shared().isVisible());
    EXPECT_EQ(source->customKeyboardOutDirection(), direction) << "not the pop's";
    // A notice is held for a card that will appear again. This one leaves for good, so the notice
    // must be handled and not kept.
    EXPECT_FALSE(source->cachedKeyboardInfo());
    driver->settle();
}

TEST_F(KRPersonViewController_LegacyScreenTests, ALinkingPickerDismissedThroughTheCardIsForgottenAtOnce) {
    makeCardOfAnn();
    pushCard();
    card->helper()->presentLinkingPeoplePickerForPersonTableViewDataSource(card->dataSource());
    driver->settle();
    // Keeps the picker alive after the helper has let go of it, so its cleared delegate can still
    // be checked.
    RefPtr<KRPeoplePickerNavigationController> picker = card->helper()->linkingPeoplePicker();
    ASSERT_TRUE(picker);
    ASSERT_EQ(navigation->presentedViewController(), picker.get());

    card->dismissModalViewControllerAnimated(true);
    // Checked before the driver settles: the animation is still running, but the helper must
    // already have dropped the picker, so a new one could be asked for.
    EXPECT_FALSE(card->helper()->linkingPeoplePicker());
    // Without a delegate the disappearing picker can no longer report a choice to a helper that
    // has finished with it.
    EXPECT_FALSE(picker->peoplePickerDelegate());
    driver->settle();
    EXPECT_FALSE(navigation->presentedViewController());
}

// ---- Coming back on screen ------------------------------------------------------------------

TEST_F(KRPersonViewController_LegacyScreenTests, AfterItsOwnPushTheCardIsLaidOutOnceForTheWidthItComesBackAt) {
    makeCardOfAnn();
    Ref<ScrollViewLoads> host = base::makeRef<ScrollViewLoads>();
    card->setPersonViewDelegate(host.ptr());
    pushCard();
    KRPersonTableViewDataSource* source = card->dataSource();
    tk::TableView* table = source->tableView();
    ASSERT_TRUE(table && source->realHeaderView());
    const float width = float(table->frame().size.width);
    // Covers the card, gives its table another width meanwhile, and uncovers it. The flag decides
    // whether the push goes through the card's helper or straight to the navigation controller,
    // which is the difference under test.
    auto narrowWhileCovered = [&](float narrower, bool byTheCard) {
        Ref<tk::ViewController> over = tk::ViewController::create();
        if (byTheCard) card->helper()->pushViewController_animated(over.ptr(), false);
        else navigation->pushViewController_animated(over.ptr(), false);
        driver->settle();
        tk::Rect frame = table->frame();
        frame.size.width = narrower;
        table->setFrame(frame);
        // Emptied while the card is covered, so what it holds afterwards was reported on the way
        // back.
        host->loads.clear();
        navigation->popViewControllerAnimated(false);
        driver->settle();
    };

    // With a table 320 wide, the first round narrows it to 280 and the header follows to 280. The
    // second round narrows it to 240, but the header stays at 280, because that push was not the
    // card's own.
    narrowWhileCovered(width - 40, true);
    EXPECT_EQ(source->realHeaderView()->frame().size.width, width - 40);
    // Back on screen, the host hears of the card's scroll view again.
    ASSERT_FALSE(host->loads.empty());
    for (const auto& [controller, view] : host->loads) {
        // Several reports are allowed, but each must name this card and its table.
        EXPECT_EQ(controller, card.get());
        EXPECT_EQ(view, table);
    }

    // Covered by the host's own push: the card is not laid out again for it.
    narrowWhileCovered(width - 80, false);
    EXPECT_EQ(source->realHeaderView()->frame().size.width, width - 40);
}

TEST_F(KRPersonViewController_LegacyScreenTests,
       BackOnTheCardThePinnedFieldHasTheKeyboardAndTheLastFieldIsOnlyScrolledTo) {
    std::vector<std::string> numbers;
    // Gives 30 different numbers from 0110 (i = 0) to 0139 (i = 29), enough rows that the last one
    // lies off screen and is not loaded.
    for (int i = 0; i < 30; ++i) numbers.push_back("+1 415 555 01" + std::to_string(10 + i));
    makeCardOfAnn(numbers);
    card->setAllowsEditing(true);
    pushCard();
    card->setEditing_animated(true, false);
    driver->settle();
    KRPersonTableViewDataSource* source = card->dataSource();
    tk::TableView* table = source->tableView();

    // A picker pushed while a number is edited: the user goes back with the Back button.
    focusNumber();
    // Kept as a reference: after the return, the table must leave the same room for the keyboard
    // and not lose it or add it twice.
    const float keyboardInset = table->contentInset().bottom;
    ASSERT_GT(keyboardInset, 0);
    // Pinning marks the focused field as the one to get the keyboard back. It is started before
    // the push, because the focus is lost once the card is covered.
    source->beginPinning();
    ASSERT_TRUE(source->isPinning());
    card->helper()->pushViewController_animated(tk::ViewController::create().ptr(), false);
    driver->settle();
    navigation->popViewControllerAnimated(false);
    driver->settle();
    // The pin is used up by coming back, so the next return in this test is not affected by it.
    EXPECT_FALSE(source->isPinning());
    ASSERT_TRUE(focusInTable());
    // Some focus in the table is not enough: it has to be inside the row that was pinned, number
    // 0.
    EXPECT_TRUE(focusInTable()->isDescendantOfView(numberView(0)));
    // The keyboard stayed up for the pinned field: the table still clears it.
    ASSERT_TRUE(tk::Keyboard::shared().isVisible());
    EXPECT_EQ(table->contentInset().bottom, keyboardInset);

    // The field last made active is far down and its row not loaded: the card
    // comes back scrolled to it, and the keyboard does not come up for it, then
    // or when scrolling brings its row in.
    source->setLastActiveMultiCellContentView(nullptr);
    ASSERT_FALSE(focusInTable());
    const tk::IndexPath last = numberRow(29);
    // The row has no cell at this point, so the card can only know it by its index path. That is
    // the case the next steps need.
    ASSERT_FALSE(table->cellForRowAtIndexPath(last));
    // Sets the position alone, without a view and without pinning, so the card knows where to
    // scroll but has no claim on the keyboard.
    source->setLastActiveMultiCellIndexPath(last);
    navigation->pushViewController_animated(tk::ViewController::create().ptr(), false);
    driver->settle();
    navigation->popViewControllerAnimated(false);
    driver->settle();
    // Any overlap of the row with the visible area counts; the test does not fix where on the
    // screen the row ends up.
    EXPECT_TRUE(table->rectForRowAtIndexPath(last).intersects(table->bounds()));
    EXPECT_FALSE(focusInTable());
    // False shows that no focus request was left waiting. One left behind would raise the keyboard
    // later, when its row comes into view.
    EXPECT_FALSE(source->attemptDelayedBecomeFirstResponder());
    // Sends the scroll message by hand, since scrolling is the other moment at which a delayed
    // focus could be carried out.
    source->scrollViewDidScroll(table);
    EXPECT_FALSE(focusInTable());
    EXPECT_FALSE(tk::Keyboard::shared().isVisible());
}

}  // namespace
