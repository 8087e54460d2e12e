// The people picker: how it is made, what it passes down its stack, the
// questions it asks its delegate before a card and on a value tap, the rule
// for offering editing on a card, prompts, Cancel, and the mark it keeps while
// the navigation bar animates.

#include "KRPeoplePickerNavigationController.h"

#include "Categories/ViewController+KRViewControllerType.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRCapabilitiesManager.h"
#include "KRModel.h"
#include "KRPersonViewController_Legacy.h"
#include "KRUnknownPersonViewController_Legacy.h"
#include "KRContactsFilter.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Toolkit/NavigationItem.h"
#include "KRPeoplePickerNavigationControllerPromptHandler.h"
#include "KRStyleProvider.h"
#include "KRMembersViewController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonTableViewLinkingDelegate.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"

#include "Base/Bundle.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using Delegate = KRPeoplePickerNavigationControllerDelegate;

// A controller on the picker's stack that answers every informal message and
// records what it heard.
class StackMember : public tk::ViewController,
                    public KRViewControllerTyped,
                    public KRPeoplePickerStackMember::Opt_setStyleProvider,
                    public KRPeoplePickerStackMember::Opt_setKinroll,
                    public KRPeoplePickerStackMember::Opt_updateNavigationButtons,
                    public KRPeoplePickerStackMember::Opt_saveState,
                    public KRPeoplePickerStackMember::Opt_peoplePickerNavigationControllerNavigationBarStoppedAnimating {
public:
    // The default kind of -1 lies outside the kinds 0 to 4 that take a prompt, so a member made
    // without a type is left out of prompting.
    static Ref<StackMember> create(int32_t type = -1) {
        Ref<StackMember> member = base::adoptRef(new StackMember);
        member->type = type;
        return member;
    }
    int32_t type = -1;
    std::vector<std::string> heard;
    // Held strongly, so the pointer comparisons in the tests cannot run against a provider that
    // has gone.
    RefPtr<KRStyleProviderProtocol> styleProvider;
    // Starts as true, the failing value: a member that is never told of the stop fails the check
    // instead of passing by default.
    bool barWasAnimatingWhenStopped = true;

    int32_t krViewControllerType() const override { return type; }
    void setStyleProvider(KRStyleProviderProtocol* provider) override {
        styleProvider = provider;
        heard.push_back("setStyleProvider");
    }
    void setKinroll(KRKinrollRef) override { heard.push_back("setKinroll"); }
    void updateNavigationButtons() override { heard.push_back("updateNavigationButtons"); }
    void saveState() override { heard.push_back("saveState"); }
    void peoplePickerNavigationControllerNavigationBarStoppedAnimating(
        KRPeoplePickerNavigationController* picker) override {
        // Sampled inside the message, which shows that the picker has cleared its mark before it
        // tells the stack and not merely some time later.
        barWasAnimatingWhenStopped = picker->navigationBarIsAnimating();
        heard.push_back("stopped");
    }
    // Counts one message among the others, so a test need not care which further messages a push
    // or a setting sent in between.
    size_t count(const std::string& message) const { return std::count(heard.begin(), heard.end(), message); }
};

// Records which question it was asked and answers `answer`. It answers only
// Cancel; the classes below add question parts, as a host's delegate would.
class RecordingDelegate : public base::Object, public Delegate {
public:
    std::vector<std::string> asked;
    // The same answer serves the question parts of the derived classes. Tests set it to false
    // where a true result must then mean that nobody was asked.
    bool answer = true;
    // Runs inside the cancel message, after it was recorded, so a test can act as a host that
    // drops the picker in the middle of the call.
    std::function<void()> onCancel;
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) override {
        asked.push_back("cancel");
        if (onCancel) onCancel();
    }
};

// Answers all five optional questions, two of which overlap with a richer form. Each override
// records its own word, so the list shows which form the picker chose and that it asked no second
// one.
class Everything
    : public RecordingDelegate,
      public Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson,
      public Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople,
      public Delegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople_memberCell,
      public Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier,
      public Delegate::
          Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_withMemberCell {
public:
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController*,
                                                                             KRRecordRef) override {
        asked.push_back("plain");
        return answer;
    }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople(
        KRPeoplePickerNavigationController*, KRRecordRef, const std::vector<Ref<KRRecord>>& linked) override {
        // The size goes into the recorded word, so the same comparison checks the choice of
        // question and the list of linked people handed over.
        asked.push_back("linked:" + std::to_string(linked.size()));
        return answer;
    }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople_memberCell(
        KRPeoplePickerNavigationController*, KRRecordRef, const std::vector<Ref<KRRecord>>& linked,
        KRMemberCell*) override {
        asked.push_back("linkedCell:" + std::to_string(linked.size()));
        return answer;
    }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        KRPeoplePickerNavigationController*, KRRecordRef, KRPropertyID, KRMultiValueIdentifier) override {
        asked.push_back("value");
        return answer;
    }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier_withMemberCell(
        KRPeoplePickerNavigationController*, KRRecordRef, KRPropertyID, KRMultiValueIdentifier, KRMemberCell*) override {
        asked.push_back("valueCell");
        return answer;
    }
};

// Knows the simplest form of both questions, one before a card and one on a value tap, without
// cells or linked people.
class PlainOnly
    : public RecordingDelegate,
      public Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson,
      public Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier {
public:
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController*,
                                                                             KRRecordRef) override {
        asked.push_back("plain");
        return answer;
    }
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        KRPeoplePickerNavigationController*, KRRecordRef, KRPropertyID, KRMultiValueIdentifier) override {
        asked.push_back("value");
        return answer;
    }
};

// Adds the linked form to the plain one but not the form with a cell, which puts it in the middle
// of the picker's order of preference.
class LinkedAndPlain
    : public PlainOnly,
      public Delegate::Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople {
public:
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson_withLinkedPeople(
        KRPeoplePickerNavigationController*, KRRecordRef, const std::vector<Ref<KRRecord>>& linked) override {
        asked.push_back("linked:" + std::to_string(linked.size()));
        return answer;
    }
};

class PickerTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    // The picker and the record depend on the fixture's handle and window, so they are dropped in
    // this hook rather than left to the fixture's own destruction.
    void releaseTestObjects() override {
        picker = nullptr;
        person = nullptr;
        // A legacy card asked the capabilities; the manager goes with the test.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    // Replaces the picker of an earlier round. Behaviour 0 is the normal one; the case names
    // further down call 1 insertion, 2 select only and 3 linking.
    void makePicker(int64_t behavior = 0) {
        picker = KRPeoplePickerNavigationController::initWithKinroll(kinroll.get());
        picker->setBehavior(behavior);
    }
    // Turns the run loop until it is idle, so work queued by the appearance is finished before a
    // test starts to count or to push.
    void showInWindow() {
        window->setRootViewController(picker.get());
        base::RunLoop::main().runUntilIdle();
    }
    // Saves one person and keeps a reference in the fixture, so the bare pointer it returns stays
    // valid for the test. The linked list that the picker passes to a delegate for this person has
    // one entry.
    KRRecordRef addLinkedPair() {
        person = addPerson(kinroll.get(), Saving::Saved, "John", "Appleseed");
        return person.get();
    }

    RefPtr<KRPeoplePickerNavigationController> picker;
    RefPtr<KRRecord> person;
};

TEST_F(PickerTest, InitialisersChooseTheModeAndTheHandle) {
    // `application` is the mode that the initialiser should choose, and `givenHandle` says whether
    // the picker should work on the handle passed in or on one of its own.
    struct Case {
        const char* name;
        std::function<Ref<KRPeoplePickerNavigationController>(KRKinrollRef)> make;
        bool application;
        bool givenHandle;
    } cases[] = {
        {"init", [](KRKinrollRef) { return KRPeoplePickerNavigationController::init(); }, false, false},
        {"initWithFormfileName:bundle:",
         [](KRKinrollRef) { return KRPeoplePickerNavigationController::initWithFormfileName_bundle("Ignored", nullptr); },
         false, false},
        {"initWithKinroll:", [](KRKinrollRef k) { return KRPeoplePickerNavigationController::initWithKinroll(k); }, false,
         true},
        {"initWithStyle:", [](KRKinrollRef) { return KRPeoplePickerNavigationController::initWithStyle(1); }, false,
         false},
        {"initAsKinroll:", [](KRKinrollRef) { return KRPeoplePickerNavigationController::initAsKinroll(true); }, true,
         false},
        {"initAsKinroll:withKinroll:",
         [](KRKinrollRef k) { return KRPeoplePickerNavigationController::initAsKinroll_withKinroll(true, k); }, true,
         true},
        {"initAsKinroll:withStyle:",
         [](KRKinrollRef) { return KRPeoplePickerNavigationController::initAsKinroll_withStyle(false, 3); }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<KRPeoplePickerNavigationController> made = c.make(kinroll.get());
        ASSERT_TRUE(made->kinroll());
        // An initialiser that takes no handle must still end up with one, and it must not be the
        // fixture's. The model has to share whichever handle the picker uses.
        EXPECT_EQ(made->kinroll() == kinroll.get(), c.givenHandle);
        EXPECT_EQ(made->model()->kinroll(), made->kinroll());
        EXPECT_TRUE(made->model()->autoInvalidateOnDatabaseChange());
        // Four switches follow the mode, and Cancel is the one that runs against it. With
        // `initAsKinroll(true)` editing, actions and conferencing are on and Cancel is off; with
        // `initAsKinroll_withStyle(false, 3)` it is the other way round.
        EXPECT_EQ(made->allowsCardEditing(), c.application);
        EXPECT_EQ(made->allowsCancel(), !c.application);
        EXPECT_EQ(made->allowsActions(), c.application);
        EXPECT_EQ(made->allowsConferencing(), c.application);
        EXPECT_TRUE(made->allowsSounds());
        EXPECT_TRUE(made->allowsVibrations());
        EXPECT_FALSE(made->hidesSearchableSources());
        // The property list is absent, not empty, outside application mode, so the size is read
        // only where the optional holds a value.
        EXPECT_EQ(made->displayedProperties().has_value(), c.application);
        if (c.application) {
            EXPECT_EQ(made->displayedProperties()->size(), 11u);
        }
        EXPECT_TRUE(made->styleProvider());
        // Without an insertion value the property is -1.
        EXPECT_EQ(made->insertionProperty(), -1);
        // Lets queued work run while this picker still exists, before the next initialiser is
        // tried.
        base::RunLoop::main().runUntilIdle();
    }
}

TEST_F(PickerTest, HandleAndStyleProviderReachTheStackOnlyWhenTheyChange) {
    makePicker();
    Ref<StackMember> member = StackMember::create();
    picker->pushViewController_animated(member.ptr(), false);
    base::RunLoop::main().runUntilIdle();
    // A pushed controller first gets the picker's provider.
    EXPECT_EQ(member->styleProvider.get(), picker->styleProvider());
    // The push itself sent messages. Clearing them makes the lists below hold only what the
    // setters send.
    member->heard.clear();

    // Null leaves the handle as it is. Had it replaced the handle, setting the old one again would
    // count as a change and the member would hear "setKinroll".
    picker->setKinroll(nullptr);
    picker->setKinroll(kinroll.get());
    picker->setStyleProvider(picker->styleProvider());
    EXPECT_TRUE(member->heard.empty());

    Ref<KRKinroll> second = open();
    picker->setKinroll(second.ptr());
    EXPECT_EQ(picker->kinroll(), second.ptr());
    EXPECT_EQ(picker->model()->kinroll(), second.ptr());
    Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProviderForStyle(3);
    picker->setStyleProvider(provider.ptr());
    EXPECT_EQ(member->styleProvider.get(), provider.ptr());
    // One message for each real change, in the order the changes were made, and none repeated.
    EXPECT_EQ(member->heard, (std::vector<std::string>{"setKinroll", "setStyleProvider"}));

    // Editing and Cancel refresh the buttons once per change.
    member->heard.clear();
    // Four calls make two changes: the picker starts with editing off and Cancel on, so the second
    // call of each pair sets what is already there and must not refresh the buttons.
    picker->setAllowsCardEditing(true);
    picker->setAllowsCardEditing(true);
    picker->setAllowsCancel(false);
    picker->setAllowsCancel(false);
    EXPECT_EQ(member->count("updateNavigationButtons"), 2u);
    picker->saveState();
    EXPECT_EQ(member->count("saveState"), 1u);
}

TEST_F(PickerTest, TheQuestionBeforeACardIsTheRichestTheDelegateAnswers) {
    KRRecordRef john = addLinkedPair();
    // The expected list has at most one entry. A richer question replaces the simpler ones, so a
    // delegate with all variants hears "linkedCell:1" and not "plain" as well.
    struct Case {
        const char* name;
        Ref<RecordingDelegate> delegate;
        std::vector<std::string> asked;
    } cases[] = {
        {"none answered", base::adoptRef(new RecordingDelegate), {}},
        {"plain only", base::adoptRef<RecordingDelegate>(new PlainOnly), {"plain"}},
        {"linked and plain", base::adoptRef<RecordingDelegate>(new LinkedAndPlain), {"linked:1"}},
        {"every variant", base::adoptRef<RecordingDelegate>(new Everything), {"linkedCell:1"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePicker();
        picker->setPeoplePickerDelegate(c.delegate.ptr());
        // Both answers are tried because the result should be the delegate's own. With the plain
        // delegate, false gives false; with the delegate that has no question part, false still
        // gives true, since there was nobody to ask.
        for (bool answer : {true, false}) {
            c.delegate->asked.clear();
            c.delegate->answer = answer;
            // A delegate that answers nothing lets the card through.
            EXPECT_EQ(picker->shouldContinueAfterSelectingPerson_cell(john, nullptr), answer || c.asked.empty());
            EXPECT_EQ(c.delegate->asked, c.asked);
        }
    }
}

TEST_F(PickerTest, ValueTapsAskOnlyInTheNormalBehaviour) {
    KRRecordRef john = addLinkedPair();
    struct Case {
        const char* name;
        Ref<RecordingDelegate> delegate;
        int64_t behavior;
        std::vector<std::string> asked;
    } cases[] = {
        {"none answered", base::adoptRef(new RecordingDelegate), 0, {}},
        {"plain", base::adoptRef<RecordingDelegate>(new PlainOnly), 0, {"value"}},
        {"with cell preferred", base::adoptRef<RecordingDelegate>(new Everything), 0, {"valueCell"}},
        {"insertion", base::adoptRef<RecordingDelegate>(new Everything), 1, {}},
        {"select only", base::adoptRef<RecordingDelegate>(new Everything), 2, {}},
        {"linking", base::adoptRef<RecordingDelegate>(new Everything), 3, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePicker(c.behavior);
        picker->setPeoplePickerDelegate(c.delegate.ptr());
        // A refusal makes the two outcomes differ: the default action is allowed only if the
        // question was not put. Behaviour 0 with a question part gives false, while behaviours 1
        // to 3 give true and leave `asked` empty.
        c.delegate->answer = false;
        EXPECT_EQ(picker->shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
                      john, kKRPersonPhoneProperty, 0, nullptr),
                  c.asked.empty());
        EXPECT_EQ(c.delegate->asked, c.asked);
    }
}

TEST_F(PickerTest, BehaviourOneShowsTheCardWithoutAsking) {
    KRRecordRef john = addLinkedPair();
    Ref<Everything> delegate = base::adoptRef(new Everything);
    // The delegate refuses in both rounds. Behaviour 0 asks, is refused and shows nothing;
    // behaviour 1 does not ask and shows the card all the same.
    delegate->answer = false;
    for (int64_t behavior : {0, 1}) {
        SCOPED_TRACE(behavior);
        makePicker(behavior);
        picker->setPeoplePickerDelegate(delegate.ptr());
        delegate->asked.clear();
        const bool shown =
            picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(john, nullptr, false, false);
        EXPECT_EQ(shown, behavior == 1);
        EXPECT_EQ(delegate->asked.empty(), behavior == 1);
        // The return value is checked against the stack itself: a refused card must not be on top,
        // and a reported one must.
        EXPECT_EQ(dynamic_cast<KRContactViewController*>(picker->topViewController()) != nullptr, shown);
        // Gives a push that has begun time to finish before the next round replaces the picker.
        base::RunLoop::main().advanceBy(1);
    }
}

TEST_F(PickerTest, AnOlderHostGetsTheLegacyCardAndHearsItsValueTaps) {
    // The linked SDK version decides between the legacy card and the current one, so it is set
    // before the picker is made.
    base::setLinkedSDKVersion(6);
    KRRecordRef john = addLinkedPair();
    Ref<Everything> delegate = base::adoptRef(new Everything);
    delegate->answer = true;
    for (int64_t behavior : {0, 1}) {
        SCOPED_TRACE(behavior);
        makePicker(behavior);
        picker->setAllowsCardEditing(true);
        picker->setAllowsActions(true);
        picker->setPeoplePickerDelegate(delegate.ptr());
        showInWindow();
        // The delegate agrees in this test, so behaviour 0 gets past its question and both
        // behaviours reach the card.
        ASSERT_TRUE(picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(john, nullptr, false, false));
        base::RunLoop::main().advanceBy(1);
        auto* card = dynamic_cast<KRPersonViewController_Legacy*>(picker->topViewController());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->displayedPerson(), john);
        EXPECT_TRUE(card->shouldShowLinkedPeople());
        EXPECT_FALSE(card->observesExternalChanges());
        EXPECT_FALSE(card->dataSource()->linkingDelegate()->appearsInLinkingPeoplePicker());
        // The list hears the card's saves and deletion, and answers its insertion.
        EXPECT_EQ(card->helper()->editDelegate(), static_cast<KRPersonEditDelegate*>(picker->membersViewController()));
        EXPECT_TRUE(card->allowsEditing());
        // The picker allows actions in both rounds, yet the insertion behaviour takes them away
        // from the card.
        EXPECT_EQ(card->allowsActions(), behavior == 0);
        // Adding to an existing contact opens the card editing.
        EXPECT_EQ(card->isEditing(), behavior == 1);
        ASSERT_EQ(card->personViewDelegate(), picker.get());

        // A value tap on the card is the picker's question to its delegate.
        delegate->asked.clear();
        using Opt = KRPersonViewControllerDelegate::
            Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell;
        // Looks up the optional part on the delegate and yields null where it is not implemented.
        // The call is then made as the card would make it on a tap.
        auto* taps = base::implements<Opt>(card->personViewDelegate());
        ASSERT_TRUE(taps);
        EXPECT_TRUE(taps->personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
            card, john, kKRPersonPhoneProperty, 0, nullptr));
        // The tap is allowed in both rounds for different reasons: under behaviour 0 the delegate
        // was asked and said yes, under behaviour 1 no question was put.
        EXPECT_EQ(delegate->asked, behavior == 0 ? std::vector<std::string>{"valueCell"} : std::vector<std::string>{});
        // Takes the picker out of the window and lets pending transitions end before the next
        // round installs another.
        window->setRootViewController(nullptr);
        base::RunLoop::main().advanceBy(1);
    }
}

// A directory person is not a contact: an older host gets the legacy unknown
// card, whose offer to add her follows the picker's editing and behaviour.
TEST_F(PickerTest, AnOlderHostGetsTheLegacyUnknownCardForADirectoryPerson) {
    base::setLinkedSDKVersion(6);
    KRRecordRef directory = addDirectorySource(kinroll.get());
    KRRecordRef dana = KRTestSeedPerson(kinroll.get(), directory, {{kKRPersonFirstNameProperty, base::Value("Dana")}});
    ASSERT_TRUE(dana);
    // The first three inputs are the picker's behaviour, its editing switch and the force flag of
    // the call; `adding` and `actions` are what the card should then offer. Adding survives
    // behaviour 1 but not behaviour 3, while actions are lost under 1 alone.
    struct Case {
        const char* name;
        int64_t behavior;
        bool allowsEditing, force;
        bool adding, actions;
    } cases[] = {
        {"she may be added", 0, true, false, true, true},
        {"not when editing is off", 0, false, false, false, true},
        {"nor when forced off", 0, true, true, false, true},
        {"nor while linking", 3, true, false, false, true},
        {"adding a value offers no actions", 1, true, false, true, false},
    };
    Ref<Everything> delegate = base::adoptRef(new Everything);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePicker(c.behavior);
        picker->setAllowsCardEditing(c.allowsEditing);
        picker->setAllowsActions(true);
        picker->setPeoplePickerDelegate(delegate.ptr());
        // Two kinds get different prompts so that the check below can tell them apart: this card
        // must take the one for kind 4, not the one for kind 2 that the card of a contact takes.
        picker->setPrompt_forViewControllerType(std::string("Unknown"), 4);
        picker->setPrompt_forViewControllerType(std::string("Card"), 2);
        // The list is switched to the directory before the card is shown, as it would be when she
        // is picked from there.
        picker->showMembersOfContactsFilter(
            KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.get()).ptr());
        showInWindow();
        ASSERT_TRUE(picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(dana, nullptr, false, c.force));
        base::RunLoop::main().advanceBy(1);
        auto* card = dynamic_cast<KRUnknownPersonViewController_Legacy*>(picker->topViewController());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->displayedPerson(), dana);
        EXPECT_EQ(card->kinroll(), kinroll.get());
        EXPECT_EQ(card->allowsAddingToKinroll(), c.adding);
        EXPECT_EQ(card->allowsActions(), c.actions);
        EXPECT_EQ(card->navigationItem()->prompt(), "Unknown");
        ASSERT_EQ(card->unknownPersonViewDelegate(), picker.get());
        window->setRootViewController(nullptr);
        base::RunLoop::main().advanceBy(1);
    }

    // Her value taps are the picker's questions; once added, her contact shows in all contacts.
    makePicker(0);
    picker->setPeoplePickerDelegate(delegate.ptr());
    picker->showMembersOfContactsFilter(
        KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.get()).ptr());
    showInWindow();
    ASSERT_TRUE(picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(dana, nullptr, false, false));
    base::RunLoop::main().advanceBy(1);
    auto* card = dynamic_cast<KRUnknownPersonViewController_Legacy*>(picker->topViewController());
    ASSERT_TRUE(card);
    using Tap = KRUnknownPersonViewControllerDelegate::
        Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell;
    auto* taps = base::implements<Tap>(card->unknownPersonViewDelegate());
    ASSERT_TRUE(taps);
    // The delegate was shared by all the rounds above and has recorded their questions, so its
    // list is emptied before the tap is counted.
    delegate->asked.clear();
    delegate->answer = false;
    EXPECT_FALSE(taps->unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        card, dana, kKRPersonPhoneProperty, 0, nullptr));
    EXPECT_EQ(delegate->asked, std::vector<std::string>{"valueCell"});

    // Showing a contact's card asks the delegate under behaviour 0. With the refusal from the tap
    // still in place the card of the added contact could not appear.
    delegate->answer = true;
    Ref<KRRecord> added = addPerson(kinroll.get(), Saving::Saved, "Dana", "Added");
    KRUnknownPersonViewControllerDelegate* resolve = card->unknownPersonViewDelegate();
    ASSERT_TRUE(resolve);
    // Stands for the card reporting that the person was added. The picker answers by leaving the
    // directory list and putting the new contact's card on top.
    resolve->unknownPersonViewController_didResolveToPerson(card, added.ptr());
    base::RunLoop::main().advanceBy(1);
    EXPECT_FALSE(picker->model()->displayedContactsFilter()->isDirectory());
    auto* shown = dynamic_cast<KRPersonViewController_Legacy*>(picker->topViewController());
    ASSERT_TRUE(shown);
    // Compared by identifier, as the picker may reach the contact through another record object
    // than the one the test holds.
    EXPECT_EQ(KRRecordGetRecordID(shown->displayedPerson()), KRRecordGetRecordID(added.ptr()));
    window->setRootViewController(nullptr);
    base::RunLoop::main().advanceBy(1);
}

TEST_F(PickerTest, CardEditingRule) {
    // `force` is the flag that turns editing off for one call, `editable` describes the person and
    // `allows` is the picker's switch. The rule is a static function of these and the behaviour,
    // so no picker is needed.
    struct Case {
        bool force, editable, allows;
        int64_t behavior;
        bool expected;
    } cases[] = {
        {false, true, true, 0, true},   {true, true, true, 0, false},    {false, false, true, 0, false},
        {false, true, false, 0, false}, {false, true, false, 1, true},   {false, true, true, 3, false},
        {false, true, true, 2, true},   {false, false, false, 1, false}, {true, true, false, 1, false},
    };
    // Behaviour 1 stands in for a switch that is off: {false, true, false, 1} allows editing where
    // the same row with behaviour 0 does not. It overrides neither the force flag nor a person who
    // cannot be edited. Behaviour 3 refuses even with everything else in favour, and behaviour 2
    // acts like 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.force << c.editable << c.allows << c.behavior);
        EXPECT_EQ(KRPeoplePickerNavigationController::cardEditingAllowed(c.force, c.editable, c.allows, c.behavior),
                  c.expected);
    }
}

TEST_F(PickerTest, TheCurrentCardIsPushedAnimatedWithItsSettings) {
    KRRecordRef john = addLinkedPair();
    makePicker();
    picker->setAllowsCardEditing(true);
    picker->setAllowsContactBlocking(true);
    picker->setPrompt_forViewControllerType("Choose a number", 2);
    showInWindow();
    // The third argument asks for no animation, and the push is still expected to animate in this
    // picker.
    ASSERT_TRUE(picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(john, nullptr, false, false));
    auto* card = dynamic_cast<KRContactViewController*>(picker->topViewController());
    ASSERT_TRUE(card);
    // Checked before the run loop turns: the mark and the card's settings are in place as soon as
    // the call returns.
    EXPECT_TRUE(picker->navigationBarIsAnimating());
    EXPECT_TRUE(card->allowsEditing());
    EXPECT_TRUE(card->allowsContactBlocking());
    EXPECT_EQ(card->navigationItem()->prompt(), "Choose a number");
    // The model keeps the very record that was passed in. The displayed person is compared by
    // identifier instead, since the card may answer with another object for the same contact.
    EXPECT_EQ(picker->model()->selectedPerson(), john);
    ASSERT_TRUE(picker->displayedPerson());
    EXPECT_EQ(KRRecordGetRecordID(picker->displayedPerson()), KRRecordGetRecordID(john));
    // Animated: still moving after an unanimated push would have finished.
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(picker->isTransitioning());
    // Just past the length of a transition, which leaves room for the work that follows its end.
    base::RunLoop::main().advanceBy(tk::kNavigationTransitionDuration + 0.01);
    EXPECT_FALSE(picker->navigationBarIsAnimating());
}

TEST_F(PickerTest, TheBarMarkClearsOneTurnAfterTheBarStopped) {
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        makePicker();
        showInWindow();
        Ref<StackMember> member = StackMember::create();
        picker->pushViewController_animated(member.ptr(), animated);
        // Even a push without animation sets the mark; it then stays up until the run loop has
        // turned.
        EXPECT_TRUE(picker->navigationBarIsAnimating());
        if (animated) {
            // Halfway through, the bar still moves and nothing has been reported. The full
            // duration added below brings the total to one and a half, well past the end.
            base::RunLoop::main().advanceBy(tk::kNavigationTransitionDuration / 2);
            EXPECT_TRUE(picker->navigationBarIsAnimating());
            EXPECT_EQ(member->count("stopped"), 0u);
        }
        base::RunLoop::main().advanceBy(tk::kNavigationTransitionDuration);
        EXPECT_FALSE(picker->navigationBarIsAnimating());
        // The member hears of one stop for the one push, and the mark had been taken down by then.
        EXPECT_EQ(member->count("stopped"), 1u);
        EXPECT_FALSE(member->barWasAnimatingWhenStopped);

        // A second push while the first still moves reports once, after both.
        member->heard.clear();
        Ref<StackMember> third = StackMember::create(), fourth = StackMember::create();
        picker->pushViewController_animated(third.ptr(), true);
        base::RunLoop::main().advanceBy(0.1);
        picker->pushViewController_animated(fourth.ptr(), true);
        // The first push started at 0 and the second at 0.1, and this brings the clock to the
        // duration plus 0.05. The first transition's time is over and the second's is not, so the
        // mark must still be up and no stop reported.
        base::RunLoop::main().advanceBy(tk::kNavigationTransitionDuration - 0.05);
        EXPECT_TRUE(picker->navigationBarIsAnimating());
        EXPECT_EQ(member->count("stopped"), 0u);
        base::RunLoop::main().advanceBy(1);
        EXPECT_EQ(member->count("stopped"), 1u);
        EXPECT_FALSE(picker->navigationBarIsAnimating());
        window->setRootViewController(nullptr);
        base::RunLoop::main().runUntilIdle();
    }
}

TEST_F(PickerTest, PromptsByScreenKind) {
    makePicker();
    // Kinds 1 and 2 take prompts and -1 does not, which lets one stack show both the effect of a
    // prompt and its absence.
    Ref<StackMember> list = StackMember::create(1), card = StackMember::create(2), other = StackMember::create(-1);
    picker->setViewControllers_animated({list, card, other}, false);
    base::RunLoop::main().runUntilIdle();

    picker->setPrompt("Everyone");
    for (int32_t type : {0, 1, 2, 3, 4})
        EXPECT_EQ(picker->promptForViewControllerType_orientation(type, 1), std::optional<std::string>("Everyone"));
    // Kinds outside 0 to 4 have no prompt even when a general one is set. The picker answers with
    // an empty optional, and the navigation item then shows an empty string.
    for (int32_t type : {-1, 5, 6, 7}) EXPECT_EQ(picker->promptForViewControllerType_orientation(type, 1), std::nullopt);
    EXPECT_EQ(list->navigationItem()->prompt(), "Everyone");
    EXPECT_EQ(card->navigationItem()->prompt(), "Everyone");
    EXPECT_EQ(other->navigationItem()->prompt(), "");

    // A prompt for one kind wins over the general one for that kind alone: the list changes to
    // "Pick one" and the card keeps "Everyone".
    picker->setPrompt_forViewControllerType("Pick one", 1);
    // Setting a prompt for a kind that takes none has no effect, so the member of kind -1 still
    // shows an empty prompt.
    picker->setPrompt_forViewControllerType("ignored", 5);
    picker->setPrompt_forViewControllerType("ignored", -1);
    EXPECT_EQ(list->navigationItem()->prompt(), "Pick one");
    EXPECT_EQ(card->navigationItem()->prompt(), "Everyone");
    EXPECT_EQ(other->navigationItem()->prompt(), "");

    // Landscape hides them only when asked to.
    EXPECT_EQ(picker->promptForViewControllerType_orientation(1, 3), std::optional<std::string>("Pick one"));
    picker->setHidesPromptInLandscape(true);
    EXPECT_EQ(picker->promptForViewControllerType_orientation(1, 3), std::nullopt);
    EXPECT_EQ(picker->promptForViewControllerType_orientation(1, 4), std::nullopt);
    // The change of the switch alone is not checked on the items; the rotation brings them up to
    // date. Orientation 3 empties the list's prompt, and 1 brings "Pick one" back from what the
    // picker remembers.
    picker->willRotateToInterfaceOrientation_duration(3, 0);
    EXPECT_EQ(list->navigationItem()->prompt(), "");
    picker->willRotateToInterfaceOrientation_duration(1, 0.3);
    EXPECT_EQ(list->navigationItem()->prompt(), "Pick one");

    // Clearing the general prompt also clears the one set for a single kind. Otherwise kind 1
    // would still answer "Pick one".
    picker->setPrompt(std::nullopt);
    for (int32_t type : {0, 1, 2, 3, 4})
        EXPECT_EQ(picker->promptForViewControllerType_orientation(type, 1), std::nullopt);
    EXPECT_EQ(list->navigationItem()->prompt(), "");
}

TEST_F(PickerTest, CancelKeepsThePickerAliveWhileTheDelegateReleasesIt) {
    makePicker();
    base::RunLoop::main().runUntilIdle();  // nothing but the host holds the picker now
    Ref<RecordingDelegate> delegate = base::adoptRef(new RecordingDelegate);
    picker->setPeoplePickerDelegate(delegate.ptr());
    // Watches the picker without keeping it alive, which is the only way to see from outside when
    // it goes.
    base::WeakPtr<KRPeoplePickerNavigationController> weak = picker.get();
    bool aliveAfterRelease = false;
    delegate->onCancel = [&] {
        picker = nullptr;  // the host lets go of the picker from inside the call
        aliveAfterRelease = static_cast<bool>(weak.get());
    };
    // A reference is taken just to obtain the bare pointer and is dropped again before the call.
    // The fixture's member is then the last holder, and the callback clears that one too.
    RefPtr<KRPeoplePickerNavigationController> sender = picker;
    KRPeoplePickerNavigationController* raw = sender.get();
    sender = nullptr;
    // Called through the bare pointer, so no reference of the test protects the picker. It has to
    // hold itself for as long as its own method runs.
    raw->_performCancel(nullptr);
    EXPECT_EQ(delegate->asked, std::vector<std::string>{"cancel"});
    EXPECT_TRUE(aliveAfterRelease);
    // Whatever the picker used to stay alive must end by the time the loop is idle. A picker that
    // still exists here would be held for good.
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(weak.get());
}

}  // namespace

namespace {

// The filter of a restored state comes from outside the process.
TEST_F(PickerTest, ARestoredFilterIsReadOnlyWhenWellFormedAndNeverADirectory) {
    KRRecordRef friends = addGroup(kinroll.get(), "Friends", nullptr);
    KRRecordRef directory = addDirectorySource(kinroll.get());
    const int64_t groupID = KRRecordGetRecordID(friends);
    // `stored` is the raw value as it would be read back, and `showsGroup` says whether it is good
    // enough to select the group. Everything else has to fall back to all contacts.
    struct Case {
        const char* name;
        base::Value stored;
        bool showsGroup;
    } cases[] = {
        {"absent", base::Value(), false},
        {"a string", base::Value("Friends"), false},
        {"a number", base::Value(int64_t(7)), false},
        {"a list", base::Value(base::Array{base::Value(groupID)}), false},
        {"a group identifier as text", base::Value(base::Dictionary{{"GroupID", base::Value("7")}}), false},
        {"excluded sources that are not numbers",
         base::Value(
             base::Dictionary{{kKRContactsFilterExcludedSourceIDsKey, base::Value(base::Array{base::Value("x")})}}),
         false},
        {"a directory",
         base::Value(base::Dictionary{
             {kKRContactsFilterDirectorySourceIDKey, base::Value(int64_t(KRRecordGetRecordID(directory)))}}),
         false},
        {"a group", base::Value(base::Dictionary{{"GroupID", base::Value(groupID)}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is a usable filter even for malformed input. A group identifier given as the
        // text "7" is not converted, and a directory's own valid identifier is turned down as
        // well: both give all contacts.
        Ref<KRContactsFilter> filter =
            KRPeoplePickerNavigationController::restoredContactsFilter(c.stored, kinroll.get());
        EXPECT_FALSE(filter->isDirectory());
        EXPECT_EQ(filter->showsAllContacts(), !c.showsGroup);
        if (c.showsGroup) {
            // Checked before the list is used, because a filter may have no group list at all.
            ASSERT_TRUE(filter->groups());
            ASSERT_EQ(filter->groups()->size(), 1u);
            EXPECT_EQ(KRRecordGetRecordID(filter->groups()->front().ptr()), groupID);
        }
    }

    // The state a picker stores brings the next one back to the same list.
    makePicker();
    // The group pointer is borrowed from the handle, so it is wrapped in a counted reference for
    // the filter to hold.
    Ref<KRContactsFilter> group =
        KRContactsFilter::initWithGroups_sources_kinroll({Ref<KRRecord>(*friends)}, {}, kinroll.get());
    picker->model()->setSelectedContactsFilter(group.ptr());
    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    picker->encodeRestorableStateWithCoder(*coder);
    // A fresh picker replaces the one that stored its state, so the coder is the only thing that
    // can carry the filter across.
    makePicker();
    picker->decodeRestorableStateWithCoder(*coder);
    ASSERT_TRUE(picker->model()->displayedContactsFilter());
    // The restored filter is rebuilt from stored values and is another object, so it is compared
    // by content.
    EXPECT_TRUE(picker->model()->displayedContactsFilter()->isEqual(group.ptr()));
    base::RunLoop::main().runUntilIdle();
}

}  // namespace

namespace {

// What the current card offers, by behaviour, the picker's switches, the
// force flag and whether the list shows a directory.
TEST_F(PickerTest, TheCardsOffersFollowTheBehaviourAndTheList) {
    KRRecordRef john = addLinkedPair();
    KRRecordRef directory = addDirectorySource(kinroll.get());
    // The first five values after the name are the inputs: the list, the behaviour, two switches
    // and the force flag. The last four are what the card should offer.
    struct Case {
        const char* name;
        bool directory;
        int64_t behavior;
        bool allowsEditing, allowsActions, force;
        bool editing, actions, deletion, adding;
    } cases[] = {
        {"a list person", false, 0, true, true, false, true, true, true, false},
        {"editing off", false, 0, false, true, false, false, true, false, false},
        {"forced off", false, 0, true, true, true, false, true, true, false},
        {"adding a value edits without actions", false, 1, false, true, false, true, false, false, false},
        {"linking never edits", false, 3, true, true, false, false, true, true, false},
        {"a directory person may be added", true, 0, true, true, false, false, true, false, true},
        {"not when editing is off", true, 0, false, false, false, false, false, false, false},
        {"nor when forced off", true, 0, true, true, true, false, true, false, false},
        {"nor while linking", true, 3, true, true, false, false, true, false, false},
    };
    // In the list rows deletion follows the editing switch and not the result for editing: "forced
    // off" and "linking never edits" still offer it. "Adding a value" is the reverse, with editing
    // on and deletion off. In the directory rows both are off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePicker(c.behavior);
        picker->setAllowsCardEditing(c.allowsEditing);
        picker->setAllowsActions(c.allowsActions);
        // The person is the same saved contact in every row. What the card offers therefore
        // depends on the list being shown as a directory, not on where the record itself is kept.
        if (c.directory)
            picker->showMembersOfContactsFilter(
                KRContactsFilter::initWithDirectorySource_kinroll(directory, kinroll.get()).ptr());
        ASSERT_TRUE(picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(john, nullptr, false, c.force));
        auto* card = dynamic_cast<KRContactViewController*>(picker->topViewController());
        ASSERT_TRUE(card);
        EXPECT_EQ(card->allowsEditing(), c.editing);
        EXPECT_EQ(card->allowsActions(), c.actions);
        EXPECT_EQ(card->allowsDeletion(), c.deletion);
        // A list person's card keeps its own answer: it is in the database already.
        if (c.directory) {
            EXPECT_EQ(card->allowsAddingToKinroll(), c.adding);
        }
        // Linked contacts are left out while the list shows a directory, whatever the switches
        // say.
        EXPECT_EQ(card->shouldShowLinkedContacts(), !c.directory);
        base::RunLoop::main().advanceBy(1);
    }
}

// An insertion value for another property opens the card in editing as it is.
TEST_F(PickerTest, OnlyAPhoneNumberIsAddedToTheCardBeforeEditing) {
    KRRecordRef john = addLinkedPair();
    struct Case {
        KRPropertyID property;
        size_t phones;
    } cases[] = {{kKRPersonPhoneProperty, 1}, {kKRPersonEmailProperty, 0}};
    // Both rounds use the same person and the same value and differ in the property alone. The
    // phone round should find one number on the card, the email round none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        makePicker(1);
        showInWindow();
        // Set before the card is shown, because the value is put on the contact on the way into
        // editing.
        picker->setInsertionValue_property(base::Value("555-0100"), c.property);
        ASSERT_TRUE(picker->showCardForPerson_withMemberCell_animate_forceDisableEditing(john, nullptr, false, false));
        auto* card = dynamic_cast<KRContactViewController*>(picker->topViewController());
        ASSERT_TRUE(card);
        base::RunLoop::main().advanceBy(1);
        EXPECT_TRUE(card->isEditing());
        // A contact without phone numbers may have no list at all, which counts as zero here. In
        // the email round this shows that the value was not filed under phone numbers.
        EXPECT_EQ(card->contact()->phoneNumbers().value_or(KPLabeledValues{}).size(), c.phones);
        window->setRootViewController(nullptr);
        base::RunLoop::main().advanceBy(1);
        KRKinrollRevert(kinroll.get());  // the added number waits on the handle for the card's Done
    }
}

}  // namespace

namespace {

// A filter another process saved is taken up only while the picker is off screen.
TEST_F(PickerTest, SavedPreferencesChangeTheListOnlyOffScreen) {
    KRRecordRef friends = addGroup(kinroll.get(), "Friends", nullptr);
    Ref<KRContactsFilter> group =
        KRContactsFilter::initWithGroups_sources_kinroll({Ref<KRRecord>(*friends)}, {}, kinroll.get());
    makePicker();
    showInWindow();
    // The picker starts on all contacts, so a change to the group can be told from the starting
    // state.
    ASSERT_TRUE(picker->model()->displayedContactsFilter()->showsAllContacts());
    Ref<base::Preferences> preferences = base::Preferences::peoplePicker();
    // Stored in the dictionary form that a filter can be rebuilt from, under the key the picker
    // reads for its displayed group.
    preferences->setValue(kKRDisplayedGroupRepresentationKey, base::Value(group->copyDictionaryRepresentation()));
    // Makes the new value available before the picker is told, since the picker reads it from the
    // shared preferences and not from this test.
    preferences->synchronize();

    picker->notePreferencesChanged();
    EXPECT_TRUE(picker->model()->displayedContactsFilter()->showsAllContacts());

    // Takes the picker off the screen and lets its disappearance finish. The stored value stays
    // the same between the two notices, so the picker's place is the one thing that differs.
    window->setRootViewController(nullptr);
    base::RunLoop::main().runUntilIdle();
    // The notice given on screen was passed over, so the picker is told again now.
    picker->notePreferencesChanged();
    ASSERT_TRUE(picker->model()->displayedContactsFilter());
    EXPECT_TRUE(picker->model()->displayedContactsFilter()->isEqual(group.ptr()));
}

}  // namespace
