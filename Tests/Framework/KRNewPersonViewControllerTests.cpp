/*
 * Drives the new-person editor through its public type: a test makes one, gives it a database,
 * source, group or person to start from, presents it, types into its card and taps its bar
 * buttons. Results are checked in two places: the delegate, which records what it was told, and
 * the database, read back through a freshly opened handle so that changes not yet saved do not
 * count. The fixture keeps the editor and the controllers around it between helper calls, so
 * present() has to run before the helpers that type or tap. A second, parameterised fixture
 * repeats the Done and Cancel scenarios for a person placed in a group and for one placed directly
 * in a source.
 */
#include "KRNewPersonViewController.h"
#include "KPUIContact/KRNewPersonViewController_Modern.h"

#include "CardControllerStandIn.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "ContactsDatabase/KRVCardRecord.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KRHostSwitches.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KRStyleProvider.h"

#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/StateRestorationCoder.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

const std::string kPhones(KPContactPhoneNumbersProperty);

// The host's new-person delegate: the identifier of each record it heard of
// (kKRRecordInvalidID for none).
class NewPersonHost final : public base::Object, public KRNewPersonViewControllerDelegate {
public:
    // Adds one entry per call, with or without a person, so a test can tell silence (heard is
    // empty) from a completion without a person (one kKRRecordInvalidID).
    void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController* controller,
                                                          KRRecordRef person) override {
        EXPECT_TRUE(controller);
        heard.push_back(person ? KRRecordGetRecordID(person) : kKRRecordInvalidID);
        // Holds a reference to the record so that a test can compare its identity later. Nothing
        // is added for a null person, so people can be shorter than heard and their indexes need
        // not match.
        if (person) people.emplace_back(*person);
    }
    std::vector<KRRecordID> heard;
    std::vector<Ref<KRRecord>> people;
};

class KRNewPersonViewControllerTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        host = base::adoptRef(new NewPersonHost);
    }
    // Dismisses what is still presented and drains the main run loop before the references go, so
    // that work queued by the dismissal runs while the controllers and the host are still held.
    void releaseTestObjects() override {
        if (root && root->presentedViewController()) root->dismissViewControllerAnimated_completion(false, nullptr);
        base::RunLoop::main().runUntilIdle();
        navigation = nullptr;
        editor = nullptr;
        root = nullptr;
        host = nullptr;
        // The video-call row asked the capabilities; the manager goes while
        // the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // The public editor, made as a host makes it.
    Ref<KRNewPersonViewController_Modern> makeEditor() {
        // Asks the public class, as a host would, and lets the cast check at run time that the
        // modern editor came back. The returned Ref keeps the object alive once made goes out of
        // scope.
        RefPtr<KRNewPersonViewController> made = KRNewPersonViewController::init();
        auto* modern = dynamic_cast<KRNewPersonViewController_Modern*>(made.get());
        EXPECT_TRUE(modern);
        return Ref<KRNewPersonViewController_Modern>(*modern);
    }
    // Presents the editor in a navigation controller, as hosts do.
    void present(KRNewPersonViewController_Modern* controller) {
        // The other helpers reach the card and the bar buttons through this member. It also keeps
        // the editor alive when a test passes the pointer of a temporary, as in
        // present(makeEditor().ptr()).
        editor = controller;
        // A new root for each call. A test that presents several editors in turn dismisses the
        // earlier one itself, because releaseTestObjects() sees just the last root.
        root = tk::ViewController::create();
        driver->show(root.get());
        navigation = tk::NavigationController::initWithRootViewController(controller);
        root->presentViewController_animated_completion(navigation.get(), false, nullptr);
        driver->settle();
    }
    void tapBarButton(tk::BarButtonItem* item) {
        // An ASSERT returns from this helper alone; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(item);
        // Performs the item's action on its target with the item as the sender. Settling
        // afterwards lets work started by the tap finish before the caller looks at the result.
        item->action().perform(*item->target(), item);
        driver->settle();
    }
    // The buttons are read from the navigation item at each tap, so the item in place at that
    // moment is the one used: Done on the right, Cancel on the left.
    void tapDone() { tapBarButton(editor->navigationItem()->rightBarButtonItem()); }
    void tapCancel() { tapBarButton(editor->navigationItem()->leftBarButtonItem()); }
    KRContactViewController* card() { return editor->contactViewController(); }

    // Types a phone number into the placeholder row of the phone section.
    void typePhone(const std::string& number) {
        // The section is looked up on each call instead of being a fixed number, since it depends
        // on where the phone group stands on the card. Row 0 is the placeholder as long as the
        // card shows no number yet, so this helper is meant for a card without phone numbers.
        const int64_t section = card()->indexOfGroup(card()->cardGroupForProperty(kPhones));
        ASSERT_GE(section, 0);
        card()->addEditingItemAtIndexPath(tk::IndexPath{section, 0});
        driver->settle();
        typeIntoFirstRow(*card(), kPhones, number);
    }
    // Enters a given name into the name row, as the card header does.
    void enterGivenName(const std::string& name) { enterGivenNameOnCard(*card(), name); }

    // What a fresh handle holds of a person: given name and phone numbers.
    struct Stored {
        // Stays empty both for a person without a name and for an identifier that finds no record,
        // so a check that expects no name needs the phones or the identifier to tell the two
        // apart.
        std::optional<std::string> givenName;
        std::vector<std::string> phones;
    };
    Stored stored(KRRecordID id) {
        Ref<KRKinroll> fresh = open();
        Stored out;
        RefPtr<KPContact> contact =
            KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), id), false);
        if (!contact) return out;
        out.givenName = contact->givenName();
        // A contact without numbers yields an empty list. Values that are not phone numbers are
        // skipped, and a number without text is kept as an empty string so that it still counts.
        for (const Ref<KPLabeledValue>& value : contact->phoneNumbers().value_or(KPLabeledValues()))
            if (auto phone = value->value().asObjectOf<KPPhoneNumber>())
                out.phones.push_back(phone->stringValue().value_or(""));
        return out;
    }
    // Identifiers of the stored members of a group, read through a fresh handle.
    std::vector<KRRecordID> storedMembers(KRRecordID group) {
        // A group that cannot be found gives the same empty list as a group without members.
        Ref<KRKinroll> fresh = open();
        std::vector<KRRecordID> ids;
        if (KRRecordRef stored = KRKinrollGetGroupWithRecordID(fresh.get(), group))
            for (const Ref<KRRecord>& member : KRGroupCopyArrayOfAllMembers(stored))
                ids.push_back(KRRecordGetRecordID(member.ptr()));
        return ids;
    }
    // Counts through a handle opened for this one call; the temporary lives until the full
    // expression ends, so the count is taken before the handle is released.
    int64_t storedPeople() { return KRKinrollGetPersonCount(open().get()); }

    RefPtr<NewPersonHost> host;
    // The navigation controller is presented on this one, so a dismissal sent to root takes the
    // editor down with it.
    RefPtr<tk::ViewController> root;
    RefPtr<tk::NavigationController> navigation;
    RefPtr<KRNewPersonViewController_Modern> editor;
};

// ---- Making the public editor --------------------------------------------------------

TEST_F(KRNewPersonViewControllerTests, ThePublicClassAnswersTheCurrentEditorAndASubclassNothing) {
    // The expectations below are for the current editor, so the test stops here if the legacy one
    // is switched on.
    ASSERT_FALSE(KRUIShouldUseLegacyUI());
    // Three ways of making the editor, with and without a form file name and with an explicit
    // style. None of these arguments may change the class, the title or the editing state.
    for (RefPtr<KRNewPersonViewController> made :
         {KRNewPersonViewController::init(), KRNewPersonViewController::initWithFormfileName_bundle("Form", nullptr),
          KRNewPersonViewController::initWithFormfileName_bundle_style(std::nullopt, nullptr, 3)}) {
        auto* modern = dynamic_cast<KRNewPersonViewController_Modern*>(made.get());
        ASSERT_TRUE(modern);
        EXPECT_EQ(modern->title(), "New Contact");
        // What the contact actions rely on, through the public type.
        EXPECT_TRUE(made->contactViewController());
        EXPECT_TRUE(made->contactViewController()->isEditing());
    }

    struct Subclass : KRNewPersonViewController {};
    // The capture has to exist before init is called, or the message would be missed.
    testing_support::LogCapture log;
    // The type passed in stands for the class being made. No Subclass object is ever constructed;
    // the derived type alone is enough to get null back and a line in the log.
    EXPECT_FALSE(KRNewPersonViewController::init(typeid(Subclass)));
    EXPECT_TRUE(log.contains("KRNewPersonViewController does not support subclassing in Ostra 7.0 and later. A nil "
                             "instance has been returned."));
}

// ---- What the editor reads when it builds its card -----------------------------------

TEST_F(KRNewPersonViewControllerTests, OnlyADelegateSetBeforeTheCardIsBuiltHearsOfIt) {
    struct Case {
        const char* name;
        bool beforeTheCard;
        size_t heard;
    };
    for (const Case& c : {Case{"before", true, 1}, Case{"after", false, 0}}) {
        SCOPED_TRACE(c.name);
        // A new listener for each case, so that a completion from the first does not count in the
        // second.
        Ref<NewPersonHost> listener = base::adoptRef(new NewPersonHost);
        Ref<KRNewPersonViewController_Modern> made = makeEditor();
        made->setKinroll(kinroll.get());
        if (c.beforeTheCard) made->setNewPersonViewDelegate(listener.ptr());
        present(made.ptr());
        // Runs in both cases. For "before" it repeats the delegate already set, and one completion
        // is heard; for "after" it is the first delegate set, but present() has already built the
        // card, so none is heard.
        made->setNewPersonViewDelegate(listener.ptr());
        typePhone("555-0140");
        tapDone();
        EXPECT_EQ(listener->heard.size(), c.heard);
        // Takes this case's editor down before the next present() replaces root.
        root->dismissViewControllerAnimated_completion(false, nullptr);
        driver->settle();
    }
}

TEST_F(KRNewPersonViewControllerTests, AskedToLeaveEditingTheEditorStaysEditing) {
    present(makeEditor().ptr());
    // The request to stop editing has to be refused as a whole: the editor and its card each still
    // answer that they are editing, and Cancel stays in the bar.
    editor->setEditing_animated(false, true);
    EXPECT_TRUE(editor->isEditing());
    EXPECT_TRUE(card()->isEditing());
    EXPECT_TRUE(editor->navigationItem()->leftBarButtonItem());
}

TEST_F(KRNewPersonViewControllerTests, TheGroupDecidesTheAccountAndTheDatabase) {
    KRTestSourceSeed first, second;
    first.name = "Home";
    second.name = "Work";
    KRRecordRef home = KRTestSeedSource(kinroll.get(), first);
    KRRecordRef work = KRTestSeedSource(kinroll.get(), second);
    KRRecordRef team = addGroup(kinroll.get(), "Team", work);

    Ref<KRNewPersonViewController_Modern> made = makeEditor();
    // The two placements disagree on purpose: Home is set as the source, while the group belongs
    // to Work. The person has to end up in Work, and the editor, which is given no database here,
    // has to take the one of the group.
    made->setParentSource(home);
    made->setParentGroup(team);
    EXPECT_EQ(made->kinroll(), kinroll.get());
    ASSERT_TRUE(made->contactViewController());
    ASSERT_TRUE(made->displayedPerson());
    RefPtr<KRRecord> account = KRPersonCopySource(made->displayedPerson());
    ASSERT_TRUE(account);
    EXPECT_EQ(KRRecordGetRecordID(account.get()), KRRecordGetRecordID(work));
}

TEST_F(KRNewPersonViewControllerTests, StartsFromTheDisplayedPersonWithTheHostsPresenterAndStyle) {
    Ref<KRRecord> person = KRPersonCreate();
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(std::string("Ann"))));
    Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    Ref<KRNewPersonViewController_Modern> made = makeEditor();
    made->setKinroll(kinroll.get());
    made->setDisplayedPerson(person.ptr());
    made->setStyleProvider(provider.ptr());
    // Needed just for its identity: the check below asks whether the card got this very object
    // from the editor.
    Ref<CardControllerStandIn> presenter = CardControllerStandIn::create();
    made->setPresentingDelegate(presenter.ptr());
    made->setNewPersonViewDelegate(host.get());
    present(made.ptr());
    EXPECT_EQ(card()->presentingDelegate(), presenter.ptr());
    ASSERT_TRUE(card()->contactView()->backgroundColor());
    // Compares by value, so an equal colour held in another object passes too.
    EXPECT_TRUE(card()->contactView()->backgroundColor()->isEqual(provider->cardCellBackgroundColor().get()));

    typePhone("555-0111");
    tapDone();
    ASSERT_EQ(host->heard.size(), 1u);
    // The completion hands back the same record object the host supplied, not a copy of it.
    EXPECT_EQ(host->people.front().ptr(), person.ptr());
    // Typing just a number must not lose the name the record already had.
    EXPECT_EQ(stored(host->heard.front()).givenName, "Ann");
}

TEST_F(KRNewPersonViewControllerTests, LegacyOperationsChangeNothing) {
    Ref<KRNewPersonViewController_Modern> made = makeEditor();
    made->setKinroll(kinroll.get());
    made->setSavesNewContactOnSuspend(true);
    made->setShowsCancelButton(true);
    // Both setters were called with true, so false here means that the values were ignored and not
    // that they were defaults.
    EXPECT_FALSE(made->savesNewContactOnSuspend());
    EXPECT_FALSE(made->showsCancelButton());
    EXPECT_FALSE(made->helper());
    EXPECT_FALSE(made->dataSource());
    Ref<KRContactsFilter> filter = KRContactsFilter::initWithKinroll(kinroll.get());
    made->setParentContactsFilter(filter.ptr());
    // Unlike the two flags above, the filter is kept and handed back as it was given.
    EXPECT_EQ(made->parentContactsFilter(), filter.ptr());

    present(made.ptr());
    const int64_t before = storedPeople();
    typePhone("555-0122");
    // A number is waiting in the card at this point, so an unchanged count shows that save() does
    // not write the edits the way Done does.
    made->save(nullptr);
    EXPECT_EQ(storedPeople(), before);
}

// ---- Access --------------------------------------------------------------------------

TEST_F(KRNewPersonViewControllerTests, WithoutAccessTheDeniedViewShowsUntilAccessIsGranted) {
    // Has to be in force before present(), so that the editor's view is loaded for the first time
    // without access.
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusDenied);
    present(makeEditor().ptr());
    ASSERT_TRUE(editor->accessDeniedView());
    EXPECT_EQ(editor->view(), editor->accessDeniedView());
    EXPECT_FALSE(editor->isRealViewLoaded());
    EXPECT_TRUE(editor->accessDeniedView()->title());
    // The card exists (editing asked for it) but is not shown.
    EXPECT_TRUE(card()->isEditing());
    EXPECT_FALSE(card()->isViewLoaded());

    // Still denied: only the texts follow.
    KRTestSetAuthorizationStatus(kKRAuthorizationStatusRestricted);
    // Called by hand after each change of status, so that the editor looks at the new status at a
    // known point of the test.
    editor->accessChanged();
    ASSERT_TRUE(editor->accessDeniedView());
    // With the restricted status the denied view stays up but carries no message.
    EXPECT_FALSE(editor->accessDeniedView()->message());

    KRTestSetAuthorizationStatus(kKRAuthorizationStatusAuthorized);
    editor->accessChanged();
    driver->settle();
    // Granted access swaps the views in place: the denied view is gone, the card's view is loaded
    // directly under the editor's, and the editing begun while access was denied goes on.
    EXPECT_TRUE(editor->isRealViewLoaded());
    EXPECT_FALSE(editor->accessDeniedView());
    ASSERT_TRUE(card()->isViewLoaded());
    EXPECT_EQ(card()->view()->superview(), editor->view());
    EXPECT_TRUE(card()->isEditing());
}

// ---- State restoration ---------------------------------------------------------------

TEST_F(KRNewPersonViewControllerTests, RestorationBringsBackThePersonBeingEntered) {
    Ref<KRRecord> person = KRPersonCreate();
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(std::string("Ann"))));
    ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(multiString({{"555-0188", nullptr}}))));
    Ref<KRNewPersonViewController_Modern> saving = makeEditor();
    saving->setDisplayedPerson(person.ptr());
    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    saving->encodeRestorableStateWithCoder(*coder);
    EXPECT_TRUE(coder->containsValueForKey("kKRNewPersonRecordKey"));

    // A second editor plays the part of the one made at restoration; all it shares with the first
    // is what the coder holds.
    Ref<KRNewPersonViewController_Modern> restored = makeEditor();
    restored->decodeRestorableStateWithCoder(*coder);
    ASSERT_TRUE(restored->displayedPerson());
    // The person is rebuilt from encoded data, so it is a new record with the same values, and it
    // belongs to no database yet.
    EXPECT_NE(restored->displayedPerson(), person.ptr());
    EXPECT_EQ(firstName(restored->displayedPerson()), "Ann");
    EXPECT_FALSE(KRRecordGetKinroll(restored->displayedPerson()));

    // Unreadable data, or none, leaves the person as it was.
    Ref<tk::StateRestorationCoder> garbage = tk::StateRestorationCoder::create();
    garbage->encodeData_forKey(base::Data{'x', 'y'}, "kKRNewPersonRecordKey");
    restored->decodeRestorableStateWithCoder(*garbage);
    EXPECT_EQ(firstName(restored->displayedPerson()), "Ann");
    Ref<tk::StateRestorationCoder> nothing = tk::StateRestorationCoder::create();
    Ref<KRNewPersonViewController_Modern> empty = makeEditor();
    // This editor was neither given a person nor presented, so it has nothing to encode and leaves
    // the key out instead of writing an empty value.
    empty->encodeRestorableStateWithCoder(*nothing);
    EXPECT_FALSE(nothing->containsValueForKey("kKRNewPersonRecordKey"));
}

// ---- Done and Cancel, end to end ------------------------------------------------------

// The record a host gives is the new person: Done stores what it holds even
// when nothing was typed. Only an empty record is left out.
TEST_F(KRNewPersonViewControllerTests, DoneStoresAGivenRecordThatHoldsValuesWithNothingTyped) {
    struct Case {
        const char* name;
        std::optional<std::string> givenName;
        std::vector<std::string> phones;
    };
    // The second case shows that a record needs no name to be stored; a single number is enough.
    const Case cases[] = {
        {"a name and a number", "Ann", {"555-0188"}},
        {"a number alone", std::nullopt, {"555-0189"}},
        {"nothing", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is shared by the cases, and the size check below expects exactly one completion
        // per case.
        host->heard.clear();
        Ref<KRRecord> person = KRPersonCreate();
        if (c.givenName) {
            ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(*c.givenName)));
        }
        for (const std::string& phone : c.phones) {
            ASSERT_TRUE(
                KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(multiString({{phone.c_str(), nullptr}}))));
        }
        const int64_t before = storedPeople();
        Ref<KRNewPersonViewController_Modern> made = makeEditor();
        made->setKinroll(kinroll.get());
        made->setDisplayedPerson(person.ptr());
        made->setNewPersonViewDelegate(host.get());
        present(made.ptr());
        tapDone();

        ASSERT_EQ(host->heard.size(), 1u);
        // An empty phone list singles out the case "nothing", because the other two each have a
        // number. There Done still completes, but without a person, and the count stays at before;
        // in the other two it rises by one.
        if (c.phones.empty()) {
            EXPECT_EQ(host->heard.front(), kKRRecordInvalidID);
            EXPECT_EQ(storedPeople(), before);
        } else {
            ASSERT_NE(host->heard.front(), kKRRecordInvalidID);
            EXPECT_EQ(storedPeople(), before + 1);
            const Stored saved = stored(host->heard.front());
            // For "a number alone" both sides are empty. The phones compared next prove that the
            // record was found at all.
            EXPECT_EQ(saved.givenName, c.givenName);
            EXPECT_EQ(saved.phones, c.phones);
        }
        root->dismissViewControllerAnimated_completion(false, nullptr);
        driver->settle();
    }
}

// Where a host puts the new person: in a group (its source gives the account)
// or directly in a source.
struct Placement {
    const char* name;
    bool inGroup;
};
// gtest finds this overload through the argument's namespace and prints the case name in failure
// messages instead of the bytes of the struct.
void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

// Runs each TEST_P below once per Placement. The editor is given a group or a source but no
// database handle, so it has to get to the database from that placement.
class KRNewPersonPlacementTests : public KRNewPersonViewControllerTests, public testing::WithParamInterface<Placement> {
protected:
    void SetUp() override {
        KRNewPersonViewControllerTests::SetUp();
        KRTestSourceSeed seed;
        seed.name = "Work";
        source = KRTestSeedSource(kinroll.get(), seed);
        ASSERT_TRUE(source);
        // The group lies in the same source, so both placements expect the new person in "Work"
        // and differ only in the membership.
        group = addGroup(kinroll.get(), "Team", source);
    }
    // A fresh editor placed as the case asks, told to the host, presented.
    void presentPlacedEditor(KPContact* merge = nullptr) {
        Ref<KRNewPersonViewController_Modern> made = makeEditor();
        if (GetParam().inGroup) made->setParentGroup(group);
        else made->setParentSource(source);
        // Null, the default, means that there is nothing to merge. The merge contact and the
        // delegate are set before present(), because the editor reads its setup when it builds the
        // card.
        made->setMergeContact(merge);
        made->setNewPersonViewDelegate(host.get());
        present(made.ptr());
    }
    std::vector<KRRecordID> groupMembers() { return storedMembers(KRRecordGetRecordID(group)); }
    // Answers an identifier and not a record, because the record comes from a handle that is gone
    // when the function returns. A person without a source gives kKRRecordInvalidID.
    KRRecordID sourceOf(KRRecordID person) {
        Ref<KRKinroll> fresh = open();
        RefPtr<KRRecord> stored = KRPersonCopySource(KRKinrollGetPersonWithRecordID(fresh.get(), person));
        return stored ? KRRecordGetRecordID(stored.get()) : kKRRecordInvalidID;
    }

    // Plain pointers that do not keep the records alive.
    KRRecordRef source = nullptr;
    KRRecordRef group = nullptr;
};

TEST_P(KRNewPersonPlacementTests, DoneStoresWhatWasTypedWhereTheHostAskedAndStaysEditing) {
    const int64_t before = storedPeople();
    presentPlacedEditor();
    ASSERT_TRUE(editor->isRealViewLoaded());
    ASSERT_TRUE(card()->isEditing());
    enterGivenName("Ann");
    typePhone("555-0123");
    tapDone();

    ASSERT_EQ(host->heard.size(), 1u);
    const KRRecordID id = host->heard.front();
    ASSERT_NE(id, kKRRecordInvalidID);
    EXPECT_EQ(storedPeople(), before + 1);
    const Stored saved = stored(id);
    EXPECT_EQ(saved.givenName, "Ann");
    EXPECT_EQ(saved.phones, std::vector<std::string>{"555-0123"});
    EXPECT_EQ(sourceOf(id), KRRecordGetRecordID(source));
    // For InAGroup the new person has to be the one and only member. For InASource the group
    // exists just the same and has to stay empty.
    EXPECT_EQ(groupMembers(), GetParam().inGroup ? std::vector<KRRecordID>{id} : std::vector<KRRecordID>{});
    // Done reports the person but does not end editing.
    EXPECT_TRUE(card()->isEditing());
    EXPECT_TRUE(editor->isEditing());
}

TEST_P(KRNewPersonPlacementTests, CancelLeavesTheDatabaseAsItWasAndReportsNoPerson) {
    const int64_t before = storedPeople();
    presentPlacedEditor();
    enterGivenName("Ann");
    typePhone("555-0123");
    tapCancel();

    EXPECT_EQ(host->heard, std::vector<KRRecordID>{kKRRecordInvalidID});
    // Nothing waits on the handle for its next save either.
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    // The save just above would have written a person left pending on the handle, so an unchanged
    // count rules out both a stored person and a waiting one.
    EXPECT_EQ(storedPeople(), before);
    EXPECT_TRUE(groupMembers().empty());
    EXPECT_TRUE(card()->isEditing());
}

TEST_P(KRNewPersonPlacementTests, RefusedSaveKeepsTheEditsAndSendsNoCompletionUntilASaveSucceeds) {
    const int64_t before = storedPeople();
    presentPlacedEditor();
    enterGivenName("Ann");
    typePhone("555-0123");
    // Set after the typing so that it meets the save started by Done. It is used up by that one
    // failure: the later saves in this test succeed without a reset.
    KRTestFailOperation(KRTestOperation::Save);
    tapDone();

    EXPECT_TRUE(host->heard.empty());
    EXPECT_TRUE(card()->isEditing());
    std::vector<Ref<tk::AlertView>> alerts = tk::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "Unable to Save Contact");
    // Drops the references held here before the alerts are dismissed, so that the vector does not
    // keep them alive.
    alerts.clear();
    tk::AlertView::dismissAllForTesting();
    EXPECT_EQ(shownValues(*card(), kPhones).front(), "555-0123");
    // A save on the same handle now goes through and adds nothing, which shows that the refused
    // attempt left neither a person nor a membership behind for a later save to pick up.
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(storedPeople(), before);
    EXPECT_TRUE(groupMembers().empty());

    // The edits are still there: Done again stores them, in the group.
    tapDone();
    // One and not two, because the refused Done sent no completion.
    ASSERT_EQ(host->heard.size(), 1u);
    const KRRecordID id = host->heard.front();
    ASSERT_NE(id, kKRRecordInvalidID);
    EXPECT_EQ(stored(id).phones, std::vector<std::string>{"555-0123"});
    EXPECT_EQ(groupMembers(), GetParam().inGroup ? std::vector<KRRecordID>{id} : std::vector<KRRecordID>{});
}

TEST_P(KRNewPersonPlacementTests, DoneWithNothingEnteredAddsNoEmptyPerson) {
    const int64_t before = storedPeople();
    presentPlacedEditor();
    tapDone();
    // Done still completes once; the invalid identifier tells the host that no person was made.
    EXPECT_EQ(host->heard, std::vector<KRRecordID>{kKRRecordInvalidID});
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(storedPeople(), before);
    EXPECT_TRUE(groupMembers().empty());
}

TEST_P(KRNewPersonPlacementTests, MergedValuesAreShownStoredByDoneAndDroppedByCancel) {
    Ref<KPMutableContact> other = KPMutableContact::contact();
    other->setGivenName("Bob");
    other->setPhoneNumbers(KPLabeledValues{KPLabeledValue::labeledValueWithLabel_value(
        std::string(KPLabelHome), base::Value(KPPhoneNumber::phoneNumberWithStringValue("555-0177")))});
    ASSERT_TRUE(other->saveContactInKinroll(kinroll.get()));
    // Taken after the merge contact was saved, so that contact is already in the count and the
    // sums below cover just what the editor adds.
    const int64_t before = storedPeople();

    // Cancel: the merged number was shown, and nothing of it reached the database.
    presentPlacedEditor(other.ptr());
    EXPECT_EQ(shownValues(*card(), kPhones), std::vector<std::string>{"555-0177"});
    tapCancel();
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(storedPeople(), before);
    EXPECT_TRUE(groupMembers().empty());
    // The contact merged from keeps its number; cancelling must not touch it either.
    EXPECT_EQ(stored(other->recordID()).phones, std::vector<std::string>{"555-0177"});
    root->dismissViewControllerAnimated_completion(false, nullptr);
    driver->settle();

    // Done: the merged number is stored with the name typed, the name of the
    // merged contact is not taken.
    presentPlacedEditor(other.ptr());
    enterGivenName("Ann");
    tapDone();
    // The host is not cleared between the three parts: Cancel left the first entry, this Done the
    // second, and the last Done will leave the third.
    ASSERT_EQ(host->heard.size(), 2u);
    const KRRecordID id = host->heard.back();
    ASSERT_NE(id, kKRRecordInvalidID);
    // Merging brings the number into a new person; it does not write to the contact it came from.
    EXPECT_NE(id, other->recordID());
    EXPECT_EQ(stored(id).givenName, "Ann");
    EXPECT_EQ(stored(id).phones, std::vector<std::string>{"555-0177"});
    EXPECT_EQ(storedPeople(), before + 1);
    root->dismissViewControllerAnimated_completion(false, nullptr);
    driver->settle();

    // Done with nothing typed: what was merged in is what was entered.
    presentPlacedEditor(other.ptr());
    tapDone();
    ASSERT_EQ(host->heard.size(), 3u);
    const KRRecordID mergedOnly = host->heard.back();
    ASSERT_NE(mergedOnly, kKRRecordInvalidID);
    EXPECT_EQ(stored(mergedOnly).phones, std::vector<std::string>{"555-0177"});
    // Three rounds, two of them ended by Done: Cancel added nothing and each Done one person,
    // hence before + 2.
    EXPECT_EQ(storedPeople(), before + 2);
}

// The last argument names each instance after its placement, so a failure reads InAGroup or
// InASource instead of an index. gtest wants these names unique and free of spaces and
// punctuation, which a new Placement has to respect.
INSTANTIATE_TEST_SUITE_P(Placements, KRNewPersonPlacementTests,
                         testing::Values(Placement{"InAGroup", true}, Placement{"InASource", false}),
                         [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

}  // namespace
