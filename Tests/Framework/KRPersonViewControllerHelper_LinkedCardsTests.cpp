/*
 * Checks how a card showing several linked records works with the single-record cards opened from
 * it, and how picking a person fills a related-name row. The base fixture puts the unified card in
 * a navigation controller and pushes a linked card by its row. Tests then act on the linked card's
 * helper and look for the effect on the unified card and on its host's listener. Both cards work
 * on the same list of linked entries, and the linked card reports to the unified card's helper
 * instead of directly to the host. What was saved is read through a second database handle.
 */
#include "KRPersonViewControllerHelper.h"

#include "KRMultiCell.h"
#include "KRMultiCellContentView_Simple.h"
#include "KRNamePropertyGroup.h"
#include "KRPersonTableViewActionsDelegate.h"
#include "LinkedCardFixtures.h"

#include "ContactsDatabase/KRMultiValue.h"
#include "Toolkit/Button.h"
#include "Toolkit/Device.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/Window.h"

namespace {

using base::Ref;
using base::RefPtr;

// What a unified card's host hears from the card.
class EditListener final : public base::Object,
                           public KRPersonEditDelegate,
                           public KRPersonEditDelegate::Opt_personWasDeleted,
                           public KRPersonEditDelegate::Opt_preferredPersonDidChangeToPerson {
public:
    void personWasDeleted() override { ++deletions; }
    void preferredPersonDidChangeToPerson(KRRecordRef person) override { preferred.push_back(person); }
    int deletions = 0;
    // Plain record references, kept only to be compared by identity. The tests hold the records
    // themselves.
    std::vector<KRRecordRef> preferred;
};

// Answers value taps, with the cell, and remembers them.
class TapListener final
    : public base::Object,
      public KRPersonViewControllerDelegate,
      public KRPersonViewControllerDelegate::
          Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell {
public:
    // Ignores the value identifier and the cell, and records which controller was named, because
    // the tests need to know whether the host hears of its own card or of the linked one.
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        KRPersonViewController* controller, KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier,
        tk::TableViewCell*) override {
        asked.push_back({controller, person, property});
        return answer;
    }
    // Can be changed between taps, so that one listener shows both answers coming back through the
    // helper.
    bool answer = true;
    std::vector<std::tuple<KRPersonViewController*, KRRecordRef, KRPropertyID>> asked;
};

// A style provider that puts the card's pickers in popovers.
class PopoverStyle final : public KRStyleProvider {
public:
    static Ref<PopoverStyle> make() { return base::adoptRef(new PopoverStyle); }
    // The related-names test combines this with the tablet idiom before it expects a popover.
    bool presentModalViewInPopover() override { return true; }
};

// A legacy card on screen in a navigation controller (above a list when asked).
class LinkedCardsTest : public testing_support::WindowTest<testing_support::LinkedCardTest> {
protected:
    // Every call makes a new listener, so its counts start from zero even when a test shows
    // several cards in turn. With aboveList the card is pushed over a plain root view controller
    // instead of being the root itself.
    void showOnScreen(KRRecordRef person, bool unified, bool aboveList = false) {
        show(person, unified);
        listener = base::adoptRef(new EditListener);
        card->setEditDelegate(listener.get());
        if (aboveList) {
            list = tk::ViewController::create();
            navigation = tk::NavigationController::initWithRootViewController(list.get());
            navigation->pushViewController_animated(card.get(), false);
        } else {
            navigation = tk::NavigationController::initWithRootViewController(card.get());
        }
        driver->show(navigation.get());
        driver->settle();
    }
    // Sheets go first, then the controllers that hold the card, then the card, and last the
    // listener, which must outlive the card that reports to it.
    void releaseTestObjects() override {
        tk::ActionSheet::dismissAllForTesting();
        navigation = nullptr;
        list = nullptr;
        card = nullptr;
        listener = nullptr;
    }
    // Null when the top controller is not such a card, for example when the plain list is on top.
    KRPersonViewController_Legacy* topCard() {
        return dynamic_cast<KRPersonViewController_Legacy*>(navigation->topViewController());
    }
    // The linked-card row of the record, on the unified card.
    int64_t rowOf(KRRecordRef record) {
        // Skips the unified entry and entries without a person. Records are matched by identity,
        // so the argument must come from the card's own database handle, not from one opened for
        // checking.
        for (int64_t row = 0; row < linking().numberOfLinkedCardRows(); ++row) {
            RefPtr<KRUIPerson> person = linking().linkedInfoAtRow(row)->person();
            if (!linking().linkedInfoAtRow(row)->isUnified() && person && person->record() == record) return row;
        }
        // The fatal assertions of the test library need a function returning void, so this one
        // records a failure and returns -1.
        ADD_FAILURE() << "no row for the record";
        return -1;
    }
    // Enters through the data source callback of the unified card's helper. If no card was pushed,
    // the result is the unified card itself, so a non-null result alone does not prove a push.
    KRPersonViewController_Legacy* pushLinkedCard(KRRecordRef record) {
        card->helper()->personTableViewDataSource_pushLinkedCardAtRow(card->dataSource(), rowOf(record));
        driver->settle();
        return topCard();
    }

    RefPtr<tk::NavigationController> navigation;
    RefPtr<tk::ViewController> list;
    RefPtr<EditListener> listener;
};

// ---- Related names ---------------------------------------------------------------------------

class RelatedNamesTest : public LinkedCardsTest {
protected:
    void SetUp() override {
        LinkedCardsTest::SetUp();
        // Left pending so that the related name set next is stored by the same save as the record.
        ann = addPerson(kinroll.get(), Saving::Pending, "Ann");
        KRRecordSetValue(ann.get(), kKRPersonRelatedNamesProperty, asValue(multiString({{"Charles", nullptr}})));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        bob = addPerson(kinroll.get(), Saving::Saved, "Bob", "Brown");
        runUntilIdle();
        show(ann.get(), false);
        card->setAllowsEditing(true);
        // Limits the card to related names, so that row() finds the row under test among the
        // visible cells.
        card->setDisplayedProperties(KRPropertyList{kKRPersonRelatedNamesProperty});
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        card->setEditing_animated(true, false);
        driver->settle();
        // The user is typing in the row when she taps its button.
        ASSERT_TRUE(row());
        ASSERT_TRUE(row()->textField()->becomeFirstResponder());
    }
    // The device object is shared by the whole process. Without the reset, the tablet idiom set by
    // one test would carry over into the next.
    void releaseTestObjects() override {
        LinkedCardsTest::releaseTestObjects();
        tk::Device::current().reset();
        ann = nullptr;
        bob = nullptr;
    }
    // Searches the visible cells afresh at each call and returns a borrowed pointer. The tests use
    // it at once and do not keep it, since the table owns its cells and may replace them.
    KRMultiCellContentView_RelatedName* row() {
        for (tk::TableViewCell* cell : card->helper()->controllerTableView()->visibleCells())
            if (auto* multi = dynamic_cast<KRMultiCell*>(cell))
                if (auto* found = dynamic_cast<KRMultiCellContentView_RelatedName*>(multi->multiCellContentView()))
                    return found;
        return nullptr;
    }
    // Finds only a picker presented modally. When the picker is in a popover this returns null,
    // and the popover test takes it from the popover's content instead.
    KRPeoplePickerNavigationController* tapButton() {
        row()->accessoryButton()->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
        driver->settle();
        return dynamic_cast<KRPeoplePickerNavigationController*>(navigation->presentedViewController());
    }
    std::vector<std::string> storedRelatedNames() {
        Ref<KRKinroll> other = open();
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(ann.get()));
        // Null when the record has no related names. The loop condition tests for that, so the
        // result is then an empty list.
        RefPtr<KRMultiValue> names = KRRecordCopyValue(stored, kKRPersonRelatedNamesProperty).asObjectOf<KRMultiValue>();
        std::vector<std::string> texts;
        for (KRIndex i = 0; names && i < KRMultiValueGetCount(names.get()); ++i)
            texts.push_back(KRMultiValueCopyValueAtIndex(names.get(), i).stringOr(""));
        return texts;
    }
    // Goes through the window, so the card has to be on screen.
    tk::Responder* firstResponder() { return card->view()->window()->firstResponder(); }

    RefPtr<KRRecord> ann;
    RefPtr<KRRecord> bob;
};

TEST_F(RelatedNamesTest, APickedPersonFillsTheRowEndsPinningAndIsSaved) {
    // Both passes use the same card and the same row. The row goes from Charles to Bob Brown in
    // the modal pass and then to Cora Cole in the popover pass.
    for (const bool inPopover : {false, true}) {
        SCOPED_TRACE(inPopover ? "in a popover" : "modal");
        if (inPopover) {
            tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
            card->setStyleProvider(PopoverStyle::make());
            // Gives the row the keyboard again, the state in which SetUp left it for the first
            // pass.
            ASSERT_TRUE(row()->textField()->becomeFirstResponder());
        }
        RefPtr<KRPeoplePickerNavigationController> picker = tapButton();
        // Held strongly so that its visibility can still be checked once the helper has let go of
        // it.
        RefPtr<tk::PopoverController> popover = card->helper()->presentationPopover();
        if (inPopover) {
            ASSERT_TRUE(popover);
            EXPECT_TRUE(popover->isPopoverVisible());
            picker = dynamic_cast<KRPeoplePickerNavigationController*>(popover->contentViewController());
        }
        ASSERT_TRUE(picker);
        EXPECT_EQ(card->helper()->relatedNamesPeoplePicker(), picker.get());
        EXPECT_EQ(picker->peoplePickerDelegate(),
                  static_cast<KRPeoplePickerNavigationControllerDelegate*>(card->helper()));
        EXPECT_EQ(picker->behavior(), 0);
        // Pinning lasts as long as the picker is up: it is on here and must be off again after the
        // pick or a cancel.
        EXPECT_TRUE(card->dataSource()->isPinning());
        // A second tap while it is up opens nothing more.
        EXPECT_EQ(tapButton(), inPopover ? nullptr : picker.get());
        // In the popover pass tapButton returns null whatever happens, so the helper's unchanged
        // picker is the check that counts there.
        EXPECT_EQ(card->helper()->relatedNamesPeoplePicker(), picker.get());

        // Picking a person shows no card of hers: she becomes the related person.
        RefPtr<KRRecord> picked = inPopover ? addPerson(kinroll.get(), Saving::Saved, "Cora", "Cole") : bob;
        EXPECT_FALSE(card->helper()->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(picker.get(),
                                                                                                         picked.get()));
        driver->settle();
        EXPECT_FALSE(navigation->presentedViewController());
        if (inPopover) {
            EXPECT_FALSE(popover->isPopoverVisible());
            EXPECT_FALSE(card->helper()->presentationPopover());
        }
        EXPECT_FALSE(card->helper()->relatedNamesPeoplePicker());
        EXPECT_FALSE(picker->peoplePickerDelegate());
        // The second pass picks Cora because the row already reads Bob Brown, and picking Bob
        // again would look the same as no change.
        EXPECT_EQ(row()->text(), inPopover ? "Cora Cole" : "Bob Brown");
        EXPECT_FALSE(card->dataSource()->isPinning());
        // The keyboard returns to the row the user was typing in when the picker opened.
        EXPECT_EQ(firstResponder(), row()->textField());
    }

    card->setEditing_animated(false, false);
    driver->settle();
    // Both picks went into the same row, so just the last one is stored, and neither Charles nor
    // Bob Brown is left.
    EXPECT_EQ(storedRelatedNames(), std::vector<std::string>{"Cora Cole"});
}

TEST_F(RelatedNamesTest, CancelKeepsTheRowAndGivesItTheKeyboardBack) {
    // The strong reference allows the late call below, made with a picker that the helper has
    // already forgotten.
    RefPtr<KRPeoplePickerNavigationController> picker = tapButton();
    ASSERT_TRUE(picker);
    card->helper()->peoplePickerNavigationControllerDidCancel(picker.get());
    driver->settle();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_FALSE(card->helper()->relatedNamesPeoplePicker());
    EXPECT_EQ(row()->text(), "Charles");
    EXPECT_FALSE(card->dataSource()->isPinning());
    EXPECT_EQ(firstResponder(), row()->textField());
    // A late pick from the closed picker changes nothing.
    card->helper()->peoplePickerNavigationController_setRelatedPerson(picker.get(),
                                                                      KRUIPerson::personWithKRPerson(bob.get()).get());
    // The picker passed in is no longer the helper's related-names picker, so its person must not
    // reach the row.
    EXPECT_EQ(row()->text(), "Charles");

    card->setEditing_animated(false, false);
    driver->settle();
    EXPECT_EQ(storedRelatedNames(), std::vector<std::string>{"Charles"});
}

TEST_F(RelatedNamesTest, AnotherPickersSelectionGoesOn) {
    RefPtr<KRPeoplePickerNavigationController> picker = tapButton();
    ASSERT_TRUE(picker);
    // This picker is not presented and is not the helper's. A true answer lets it go on with its
    // normal selection, and only the helper's own picker turns a pick into the text of the row.
    Ref<KRPeoplePickerNavigationController> other = KRPeoplePickerNavigationController::initWithKinroll(kinroll.get());
    EXPECT_TRUE(
        card->helper()->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(other.ptr(), bob.get()));
    EXPECT_EQ(row()->text(), "Charles");
    EXPECT_EQ(card->helper()->relatedNamesPeoplePicker(), picker.get());
}

// ---- Opening a linked card -------------------------------------------------------------------

TEST_F(LinkedCardsTest, ALinkedCardSharesTheListAndAnswersToTheUnifiedCardsHelper) {
    std::vector<Ref<KRRecord>> ann = linkedRecords({{"Ann", nullptr}, {"Ann W", work}, {"Ann C", club}});
    showOnScreen(ann[0].ptr(), true);
    // Switched on for the unified card alone, so that finding it on the linked card shows that the
    // setting was passed along.
    card->setAllowsActions(true);
    Ref<TapListener> taps = base::adoptRef(new TapListener);
    card->setPersonViewDelegate(taps.ptr());

    KRPersonViewController_Legacy* linked = pushLinkedCard(ann[1].ptr());
    ASSERT_TRUE(linked);
    // Had nothing been pushed, the top card would be the unified one and the checks below would
    // examine the wrong card.
    ASSERT_NE(linked, card.get());
    EXPECT_EQ(linked->displayedPerson(), ann[1].ptr());
    EXPECT_FALSE(linked->shouldShowLinkedPeople());
    EXPECT_FALSE(linked->shouldShowLinkingUIOnCard());
    EXPECT_TRUE(linked->allowsActions());
    EXPECT_TRUE(linked->allowsSettingAsPreferredCardForName());
    EXPECT_EQ(linked->styleProvider(), card->styleProvider());
    // The unified card's helper stands between the linked card and the host, for value taps here
    // and for edits in the next check.
    EXPECT_EQ(linked->personViewDelegate(), static_cast<KRPersonViewControllerDelegate*>(card->helper()));
    EXPECT_EQ(linked->editDelegate(), static_cast<KRPersonEditDelegate*>(card->helper()));
    // The same list, the linked card's own entry being the one it shows.
    KRPersonTableViewLinkingDelegate& shared = *linked->dataSource()->linkingDelegate();
    EXPECT_EQ(shared.linkedInfos().size(), linking().linkedInfos().size());
    // Compares addresses: both cards must hold the very same entry, not equal copies, or a change
    // made from one would not show in the other.
    EXPECT_EQ(shared.linkedInfos()[2].ptr(), linking().linkedInfos()[2].ptr());
    // The position in the list is not the index in the test's vector: ann[1] is entry 2 here,
    // while the card rows number 3 for the three records.
    EXPECT_EQ(shared.currentIndex(), 2);
    EXPECT_EQ(shared.numberOfLinkedCardRows(), 3);

    // A value tap on the linked card is the question of the unified card's host.
    using Ask =
        KRPersonViewControllerDelegate::Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier;
    // The helper is asked through the callback without a cell, while the host's listener offers
    // only the one with a cell. Passing the question on therefore also means going from one form
    // to the other.
    auto* ask = base::implements<Ask>(linked->personViewDelegate());
    ASSERT_TRUE(ask);
    for (const bool answer : {true, false}) {
        taps->answer = answer;
        EXPECT_EQ(ask->personViewController_shouldPerformDefaultActionForPerson_property_identifier(
                      linked, ann[1].ptr(), kKRPersonPhoneProperty, 0),
                  answer);
    }
    ASSERT_EQ(taps->asked.size(), 2u);
    // The question was asked with the linked card, but the host is told of its own unified card.
    // The record is still the one tapped.
    EXPECT_EQ(std::get<0>(taps->asked[0]), card.get());
    EXPECT_EQ(std::get<1>(taps->asked[0]), ann[1].ptr());
    // A host that asks nothing lets no tap run its action, as on its own card.
    card->setPersonViewDelegate(nullptr);
    EXPECT_FALSE(ask->personViewController_shouldPerformDefaultActionForPerson_property_identifier(
        linked, ann[1].ptr(), kKRPersonPhoneProperty, 0));
}

TEST_F(LinkedCardsTest, InAPickerTheLinkedCardTakesThePickersCardPrompt) {
    std::vector<Ref<KRRecord>> ann = linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
    // Uses show alone because the picker is itself the navigation controller here.
    show(ann[0].ptr(), true);
    RefPtr<KRPeoplePickerNavigationController> picker =
        KRPeoplePickerNavigationController::initWithKinroll(kinroll.get());
    picker->setPrompt_forViewControllerType(std::string("Pick a card"), 2);
    // A second prompt of another type is set so that the final check shows which of the two was
    // chosen.
    picker->setPrompt_forViewControllerType(std::string("Pick a person"), 1);
    picker->pushViewController_animated(card.get(), false);
    driver->show(picker.get());
    driver->settle();
    // Opens the row directly, because pushLinkedCard looks for the top card in the fixture's
    // navigation controller, which this test leaves unset.
    card->helper()->personTableViewDataSource_pushLinkedCardAtRow(card->dataSource(), 1);
    driver->settle();
    auto* linked = dynamic_cast<KRPersonViewController_Legacy*>(picker->topViewController());
    ASSERT_TRUE(linked);
    ASSERT_NE(linked, card.get());
    EXPECT_EQ(linked->navigationItem()->prompt(), "Pick a card");
    // The picker is local to this test and holds the card, so it is taken off the screen and
    // released before the fixture lets go of its own objects.
    driver->show(nullptr);
    picker = nullptr;
}

// Deleting the record of a linked card: the unified card below shows what is left.
TEST_F(LinkedCardsTest, DeletingALinkedCardsRecordUpdatesTheUnifiedCard) {
    // The deleted member is an index into the linked records, and removed tells whether the
    // unified card should then ask to leave the navigation stack.
    struct Case {
        const char* name;
        size_t records;
        size_t deleted;
        size_t peopleLeft;
        bool removed;
    };
    const Case cases[] = {
        {"one of three", 3, 1, 2, false},
        {"the unified card's own record", 3, 0, 2, false},
        {"one of two", 2, 1, 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(++n);
        std::vector<Ref<KRRecord>> ann = c.records == 3
                                             ? linkedRecords({{"Ann", nullptr}, {"Ann W", work}, {"Ann C", club}})
                                             : linkedRecords({{"Ann", nullptr}, {"Ann W", work}});
        // Placed above a list, so that the stack still has a root below the unified card.
        showOnScreen(ann[0].ptr(), true, true);
        ASSERT_EQ(card->helper()->displayedPeople().size(), c.records);
        KRPersonViewController_Legacy* linked = pushLinkedCard(ann[c.deleted].ptr());
        ASSERT_TRUE(linked);
        ASSERT_TRUE(linked->allowsDeletion());

        // Deletes at once, without the confirmation dialog.
        linked->helper()->removeDisplayedPeople();
        driver->settle();
        Ref<KRKinroll> other = open();
        EXPECT_FALSE(KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(ann[c.deleted].ptr())));
        EXPECT_EQ(topCard(), card.get());
        // The deletion happened on the linked card, yet the unified card's host hears of it, once.
        EXPECT_EQ(listener->deletions, 1);
        EXPECT_EQ(card->helper()->displayedPeople().size(), c.peopleLeft);
        for (const Ref<KRUIPerson>& person : card->helper()->displayedPeople())
            EXPECT_NE(person->record(), ann[c.deleted].ptr());
        ASSERT_TRUE(card->displayedPerson());
        // Matters most in the second case, where the record deleted is the one the unified card
        // was opened with and another has to take its place.
        EXPECT_NE(card->displayedPerson(), ann[c.deleted].ptr());
        // With three records and one deleted, two rows remain. With two and one deleted there is
        // nothing left to link, so the rows drop to 0 and not to 1.
        EXPECT_EQ(linking().numberOfLinkedCardRows(), c.removed ? 0 : int64_t(c.peopleLeft));
        EXPECT_EQ(card->helper()->shouldBeRemovedFromNavigationStack(), c.removed);
        // Takes this pass's controllers off the screen before the next pass builds new ones.
        driver->show(nullptr);
        navigation = nullptr;
    }
}

// ---- Preferred card for the name -------------------------------------------------------------

class PreferredNameTest : public LinkedCardsTest {
protected:
    // Looks the action up by its selector and by the shown card's own helper as target, so the
    // same action on another card does not count.
    bool offered(KRPersonViewController_Legacy& shown) {
        return shown.dataSource()->actionsDelegate()->hasActionWithTitle_target_selector_property_actionGrouping_ordering(
            "", shown.helper(), KR_TABLE_ACTION_SELECTOR(KRPersonViewControllerHelper, setAsPreferredCardForName),
            KRPropertyID(-1), 0, 0);
    }
};

TEST_F(PreferredNameTest, OfferedOnlyOnASingleLinkedCardWithThePreferredName) {
    // The preferShown member chooses which of the two linked records gives the person's name. It
    // has no effect when they are not linked.
    struct Case {
        const char* name;
        const char* first;  // of the shown record
        const char* otherFirst;
        bool linked, unified, allows, actions, preferShown;
        bool offered;
    };
    const Case cases[] = {
        {"the other record gives the same name", "Ann", "Ann", true, false, true, true, false, true},
        {"it gives the name", "Ann W", "Ann", true, false, true, true, true, true},
        {"another record gives another name", "Ann W", "Ann", true, false, true, true, false, false},
        {"two records without a name", "", "", true, false, true, true, false, true},
        {"only this one without a name", "", "Ann", true, false, true, true, false, false},
        {"shown together", "Ann W", "Ann", true, true, true, true, true, false},
        {"not linked", "Ann W", "Ann", false, false, true, true, true, false},
        {"not allowed", "Ann W", "Ann", true, false, false, true, true, false},
        {"no actions", "Ann W", "Ann", true, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass adds two new records, so links and preferences from earlier cases do not carry
        // over.
        Ref<KRRecord> shownRecord = addPerson(kinroll.get(), Saving::Saved, c.first, "", work);
        Ref<KRRecord> otherRecord = addPerson(kinroll.get(), Saving::Saved, c.otherFirst, "", club);
        if (c.linked) {
            ASSERT_TRUE(KRPersonLinkPerson(shownRecord.ptr(), otherRecord.ptr()));
            KRPersonSetPreferredLinkedPersonForName(c.preferShown ? shownRecord.ptr() : otherRecord.ptr());
        }
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
        runUntilIdle();
        show(shownRecord.ptr(), c.unified);
        card->setAllowsActions(c.actions);
        card->setAllowsSettingAsPreferredCardForName(c.allows);
        // Called after both settings are made, so that the decision rests on the values of this
        // case.
        card->helper()->updateAllowsSettingAsPreferredCardForName();
        // Names are compared, not just records. Ann against a preferred Ann is offered though the
        // other record is the preferred one, while Ann W against a preferred Ann is not. Two empty
        // names count as the same name.
        EXPECT_EQ(offered(*card), c.offered);
        // A change of the people asks again: showing them together withdraws it.
        if (c.offered) {
            card->setShouldShowLinkedPeople(true);
            EXPECT_FALSE(offered(*card));
        }
        card = nullptr;
    }
}

TEST_F(PreferredNameTest, SettingItTellsTheUnifiedCardAndWithdrawsTheAction) {
    // Both records are called Ann, so the second one qualifies for the action even though the
    // first is the preferred one.
    std::vector<Ref<KRRecord>> ann = linkedRecords({{"Ann", nullptr}, {"Ann", work}});
    KRPersonSetPreferredLinkedPersonForName(ann[0].ptr());
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    runUntilIdle();
    showOnScreen(ann[0].ptr(), true);
    card->setAllowsActions(true);
    KRPersonViewController_Legacy* linked = pushLinkedCard(ann[1].ptr());
    ASSERT_TRUE(linked);
    ASSERT_TRUE(offered(*linked));

    // Changes the preference in memory only. The checks below cover the action, the records of
    // this handle, the host and the unified card, and finally the unchanged stored state.
    linked->helper()->setAsPreferredCardForName(nullptr);
    driver->settle();
    EXPECT_FALSE(offered(*linked));
    EXPECT_EQ(KRPersonCopyPreferredLinkedPersonForName(ann[0].ptr()).ptr(), ann[1].ptr());
    // The unified card takes its name from the new record and tells its host.
    EXPECT_EQ(listener->preferred, std::vector<KRRecordRef>{ann[1].ptr()});
    // The unified card lies under the linked one at this point, and its name group must already
    // have followed the change.
    ASSERT_TRUE(card->dataSource()->namePropertyGroup()->preferredPerson());
    EXPECT_EQ(card->dataSource()->namePropertyGroup()->preferredPerson()->record(), ann[1].ptr());
    // Nothing was saved.
    Ref<KRKinroll> other = open();
    Ref<KRRecord> stored = KRPersonCopyPreferredLinkedPersonForName(
        KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(ann[0].ptr())));
    // Records read through another handle are different objects, so identifiers are compared here
    // instead of pointers. The stored preference is still the first record.
    EXPECT_EQ(KRRecordGetRecordID(stored.ptr()), KRRecordGetRecordID(ann[0].ptr()));
}

}  // namespace
