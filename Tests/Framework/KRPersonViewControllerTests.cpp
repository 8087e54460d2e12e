/*
 * Checks the person controller that a current host receives, driving it through a window and a
 * database as the host and its user would. The fixture saves contacts on one handle, makes the
 * controller through the public class and shows it in a navigation stack. What was stored is read
 * back through a freshly opened handle, so uncommitted edits cannot pass for saved ones. Order
 * matters in several tests: settings go in before the card is built, and the driver is settled
 * after each visible step so that pending work has run before anything is compared.
 */
#include "KRPersonViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"

#include "CardControllerStandIn.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KRHostSwitches.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertySimpleCell.h"
#include "KRStyleProvider.h"

#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/StateRestorationCoder.h"
#include "Toolkit/TextField.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

// The card and its contacts name a property by string, while the record API and the person-view
// delegate use a KRPropertyID. This string and kKRPersonPhoneProperty stand for the same property
// on the two sides, and the tests check the translation between them.
const std::string kPhones(KPContactPhoneNumbersProperty);

// A person-view delegate that records each question and answers `answer`.
class Asker final : public base::Object,
                    public KRPersonViewControllerDelegate,
                    public KRPersonViewControllerDelegate::
                        Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier {
public:
    explicit Asker(bool answer) : answer(answer) {}
    // Stores the person's record ID instead of the reference, so a question can be compared by
    // value with the saved contact's ID and does not depend on which record object the controller
    // passed.
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(
        KRPersonViewController*, KRRecordRef person, KRPropertyID property, KRMultiValueIdentifier identifier) override {
        asked.push_back({KRRecordGetRecordID(person), property, identifier});
        return answer;
    }
    // One call as the delegate received it, in record API terms: the labelled value of the card
    // arrives here as its multi-value identifier.
    struct Question {
        KRRecordID person;
        KRPropertyID property;
        KRMultiValueIdentifier identifier;
    };
    // Fixed for the life of the object; the delegate test makes a new Asker for each answer, which
    // also starts `asked` empty.
    bool answer;
    std::vector<Question> asked;
};

// Takes the delegate role without the optional question interface, so the controller has a
// delegate but nobody to ask. The action test also uses it as a plain target object.
class NoQuestions final : public base::Object, public KRPersonViewControllerDelegate {};

// Keeps the shown controller and its navigation for the helpers below, which all work on `person`.
// A test that works on an unshown controller holds it in a local variable and must not call
// tapRightButton() or card().
class KRPersonViewControllerTests : public CardWindowTest {
protected:
    // Drops the navigation stack first and then the fixture's own reference, so the controllers
    // are gone before the capabilities manager is replaced.
    void releaseTestObjects() override {
        navigation = nullptr;
        person = nullptr;
        // The video-call row asked the capabilities; the manager goes while
        // the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // A saved person with these phone numbers (label home).
    Ref<KPMutableContact> savedPerson(const std::vector<std::string>& numbers) {
        // Each contact is called Ann and has no last name. The restoration test depends on both
        // facts, so a change here changes what it proves.
        Ref<KPMutableContact> saved = KPMutableContact::contact();
        saved->setGivenName("Ann");
        KPLabeledValues values;
        for (const std::string& number : numbers)
            values.push_back(KPLabeledValue::labeledValueWithLabel_value(
                std::string(KPLabelHome), base::Value(KPPhoneNumber::phoneNumberWithStringValue(number))));
        saved->setPhoneNumbers(values);
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and does
        // not compile in a function that returns one.
        EXPECT_TRUE(saved->saveContactInKinroll(kinroll.get()));
        return saved;
    }
    // The public person controller, made as a host makes it.
    Ref<KRPersonViewController_Modern> makePersonController(KRRecordID id = kKRRecordInvalidID) {
        // The public initialiser may answer with a different class than the one named, so the
        // result is cast before use. The Ref built from the cast pointer takes its own reference,
        // which keeps the controller alive when `made` goes out of scope.
        RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
        auto* modern = dynamic_cast<KRPersonViewController_Modern*>(made.get());
        EXPECT_TRUE(modern);
        Ref<KRPersonViewController_Modern> controller(*modern);
        // With the default ID the controller is left without a displayed person, which is how the
        // tests get an empty card.
        if (id != kKRRecordInvalidID) controller->setDisplayedPerson(KRKinrollGetPersonWithRecordID(kinroll.get(), id));
        return controller;
    }
    // Stores the controller before it is shown, since callers pass a pointer from a temporary Ref
    // that dies at the end of their statement. From then on `person` and the navigation stack own
    // it.
    void show(KRPersonViewController_Modern* controller) {
        person = controller;
        navigation = tk::NavigationController::initWithRootViewController(controller);
        driver->show(navigation.get());
        driver->settle();
    }
    // The same button starts editing and, while editing, finishes it, so the tests tap twice for a
    // full edit. A failed ASSERT here leaves only this helper; the calling test goes on.
    void tapRightButton() {
        tk::BarButtonItem* item = person->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(item);
        // Sends the item's action to its own target with the item as sender, so the wiring of the
        // button is tested and not just the method behind it.
        item->action().perform(*item->target(), item);
        driver->settle();
    }
    KRContactViewController* card() { return person->contactViewController(); }
    std::vector<std::string> shownNumbers() { return shownValues(*card(), kPhones); }
    void typeIntoFirstPhoneRow(const std::string& text) { typeIntoFirstRow(*card(), kPhones, text); }
    // Reads through a new handle, so the list holds committed data and nothing that is only
    // pending in the card's handle. A missing record or a record without numbers gives an empty
    // list, on which at(0) throws.
    std::vector<Ref<KPLabeledValue>> storedPhones(KRRecordID id) {
        Ref<KRKinroll> fresh = open();
        RefPtr<KPContact> stored =
            KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), id), false);
        return stored ? stored->phoneNumbers().value_or(KPLabeledValues()) : KPLabeledValues();
    }
    // A value that is no phone number, or a number without a string, becomes "". A comparison with
    // the expected digits then fails normally with no null to follow.
    static std::string numberOf(const KPLabeledValue& value) {
        auto phone = value.value().asObjectOf<KPPhoneNumber>();
        return phone ? phone->stringValue().value_or("") : "";
    }

    // The controller last given to show(). It has to be moved by hand when a test puts another
    // controller on top, as the freed-card test does.
    RefPtr<KRPersonViewController_Modern> person;
    RefPtr<tk::NavigationController> navigation;
};

// ---- Making the public controller ----------------------------------------------------

TEST_F(KRPersonViewControllerTests, ThePublicClassAnswersTheCurrentControllerAndASubclassNothing) {
    // The public class picks its implementation by this setting, so the casts below mean something
    // only while it is off.
    ASSERT_FALSE(KRUIShouldUseLegacyUI());
    RefPtr<KRPersonViewController> made =
        KRPersonViewController::initWithFormfileName_bundle_kinroll_style(std::nullopt, nullptr, kinroll.get(), 1);
    // The factory is declared to return the public type; the cast is what shows which
    // implementation was picked. The style passed as 1 must then come out of style() unchanged.
    auto* modern = dynamic_cast<KRPersonViewController_Modern*>(made.get());
    ASSERT_TRUE(modern);
    EXPECT_EQ(modern->kinroll(), kinroll.get());
    EXPECT_EQ(modern->style(), 1);
    EXPECT_EQ(modern->restorationIdentifier(), "PeoplePickerPersonRestorationIdentifier");
    EXPECT_TRUE(modern->contactViewController());

    // Needs no members: the factory is told the requested class as a type_info, and it is enough
    // that this one differs from KRPersonViewController.
    struct Subclass : KRPersonViewController {};
    testing_support::LogCapture log;
    // A refused creation is a null pointer plus a log line, not an exception, so a host has to
    // test the result.
    EXPECT_FALSE(KRPersonViewController::init(typeid(Subclass)));
    EXPECT_TRUE(log.contains("KRPersonViewController does not support subclassing in Ostra 7.0 and later. A nil "
                             "instance has been returned."));
}

// ---- End to end ----------------------------------------------------------------------

TEST_F(KRPersonViewControllerTests, EditingANumberSavesItUnderItsIdentifierWithoutAddingARecord) {
    Ref<KPMutableContact> saved = savedPerson({"555-0100"});
    // Taken from the store before the edit, so that the comparison at the end can tell an entry
    // changed in place from one removed and added again.
    const KRMultiValueIdentifier identifier = storedPhones(saved->recordID()).at(0)->multiValueIdentifier();
    // Counted on the card's handle before the edit and on a new handle afterwards; equal numbers
    // mean that Done updated Ann's record and did not create a second one.
    const int64_t people = KRKinrollGetPersonCount(kinroll.get());
    show(makePersonController(saved->recordID()).ptr());
    EXPECT_EQ(shownNumbers(), std::vector<std::string>{"555-0100"});

    // First tap: the card goes into editing. The text is typed next, and the second tap is Done,
    // which saves.
    tapRightButton();
    ASSERT_TRUE(card()->isEditing());
    typeIntoFirstPhoneRow("555-0199");
    tapRightButton();

    EXPECT_FALSE(card()->isEditing());
    std::vector<Ref<KPLabeledValue>> stored = storedPhones(saved->recordID());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(numberOf(*stored[0]), "555-0199");
    // The number went from 555-0100 to 555-0199 under the same identifier. Anything that remembers
    // a value by identifier, such as a highlight, would lose it if saving replaced the entry.
    EXPECT_EQ(stored[0]->multiValueIdentifier(), identifier);
    EXPECT_EQ(KRKinrollGetPersonCount(open().get()), people);
    EXPECT_EQ(shownNumbers(), std::vector<std::string>{"555-0199"});
}

TEST_F(KRPersonViewControllerTests, DoneOnTheEmptyCardOfNoPersonAddsNothing) {
    // The card has no person behind it, so Done with nothing typed has no record to update. An
    // unchanged count shows that it does not store a blank one.
    const int64_t people = KRKinrollGetPersonCount(kinroll.get());
    show(makePersonController().ptr());
    tapRightButton();
    ASSERT_TRUE(card()->isEditing());
    tapRightButton();
    EXPECT_FALSE(card()->isEditing());
    EXPECT_EQ(KRKinrollGetPersonCount(open().get()), people);
}

TEST_F(KRPersonViewControllerTests, AFreedCardHearsNothingOfALaterOutsideChange) {
    Ref<KPMutableContact> saved = savedPerson({"555-0100"});
    // The second argument true counts the registrations for external changes. Starting from zero
    // lets the later 2 and 1 be read as numbers of cards.
    ASSERT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get(), true), 0u);
    // Two cards on one handle; the first is shown, then popped and let go with a
    // reload still scheduled.
    {
        Ref<KRPersonViewController_Modern> gone = makePersonController(saved->recordID());
        show(gone.ptr());
        Ref<KRPersonViewController_Modern> kept = makePersonController(saved->recordID());
        // Both controllers are now in the stack on one handle, and each has its own registration.
        navigation->pushViewController_animated(kept.ptr(), false);
        driver->settle();
        EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get(), true), 2u);
        // Leaves only the second card in the stack. The first is still held by `gone` and, since
        // show(), by `person`, so it is not freed yet.
        navigation->setViewControllers_animated({Ref<tk::ViewController>(kept)}, false);
        driver->settle();
        // Asked for after the driver has settled, so the reload is still waiting when the last
        // reference goes. It must not run on a freed card later.
        gone->contactViewController()->setNeedsReload();
        // Moves the fixture's reference to the second card. The end of the block then releases the
        // first one.
        person = kept.ptr();
    }
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get(), true), 1u);

    // The counters cover all that happened so far, so the check below uses the difference and not
    // the total.
    const KRTestCounters before = KRTestGetCounters();
    {
        // A separate handle plays another application. The block closes it before the clock moves,
        // leaving only its committed change behind.
        Ref<KRKinroll> other = open();
        Ref<KPMutableContact> elsewhere =
            KPMutableContact::initWithRecord(KRKinrollGetPersonWithRecordID(other.get(), saved->recordID()));
        // Works on a copy of the list, since setPhoneNumbers takes the full set: handing it the
        // new number alone would drop 555-0100.
        KPLabeledValues values = *elsewhere->phoneNumbers();
        values.push_back(KPLabeledValue::labeledValueWithLabel_value(
            std::string(KPLabelWork), base::Value(KPPhoneNumber::phoneNumberWithStringValue("555-0188"))));
        elsewhere->setPhoneNumbers(values);
        ASSERT_TRUE(elsewhere->saveContact());
    }
    // Two whole intervals pass, so at least one poll falls inside whatever the phase of the timer
    // was at the start.
    base::RunLoop::main().advanceBy(kKRExternalChangePollInterval * 2);
    driver->settle();

    // Only the card still alive was told, and it shows the change.
    EXPECT_EQ(KRTestGetCounters().externalCallbacks - before.externalCallbacks, 1);
    EXPECT_EQ(shownNumbers(), (std::vector<std::string>{"555-0100", "555-0188"}));
}

// ---- Switches ------------------------------------------------------------------------

TEST_F(KRPersonViewControllerTests, SwitchesAreReadWhenTheCardIsBuilt) {
    Ref<KRPersonViewController_Modern> controller = makePersonController(savedPerson({"555-0100"})->recordID());
    // These values must be set before show(), because the card copies them when it is built. The
    // later part of the test shows that a change to editing afterwards has no effect on it.
    controller->setAllowsEditing(false);
    controller->setShouldShowLinkedPeople(true);
    controller->setAllowsContactBlocking(true);
    // Given here as a KRPropertyID and expected on the card as the property's string name, so the
    // controller has to translate the list.
    controller->setDisplayedProperties(std::vector<KRPropertyID>{kKRPersonPhoneProperty});
    controller->setBadgeEmailPropertiesForMailVIP(true);
    show(controller.ptr());
    EXPECT_FALSE(card()->allowsEditing());
    EXPECT_TRUE(card()->shouldShowLinkedContacts());
    EXPECT_TRUE(card()->allowsContactBlocking());
    // Not among the switches set above: the card of a person already stored does not offer to add
    // them.
    EXPECT_FALSE(card()->allowsAddingToKinroll());
    EXPECT_TRUE(card()->isMailVIP());
    EXPECT_EQ(card()->displayedProperties(), std::vector<std::string>{kPhones});
    // Editing is off, so there is no Edit button and its place in the navigation bar stays empty.
    EXPECT_FALSE(person->navigationItem()->rightBarButtonItem());

    // Later changes do not reach the card, except the mail-VIP flag.
    controller->setAllowsEditing(true);
    // The one switch that is passed on to a built card: isMailVIP() follows it at once, while
    // allowsEditing() keeps the value from building time.
    controller->setBadgeEmailPropertiesForMailVIP(false);
    EXPECT_FALSE(card()->allowsEditing());
    EXPECT_FALSE(card()->isMailVIP());
}

// ---- Delegate questions --------------------------------------------------------------

TEST_F(KRPersonViewControllerTests, DefaultActionIsYesUnlessTheDelegateAnswers) {
    Ref<KPMutableContact> saved = savedPerson({"555-0100"});
    Ref<KRPersonViewController_Modern> controller = makePersonController(saved->recordID());
    // Asking for the card builds it, so this test needs no window and no navigation stack.
    KRContactViewController* built = controller->contactViewController();
    KPContact* contact = built->contact();
    // The contact hands out new labelled values: keep the one asked about.
    Ref<KPLabeledValue> value = contact->phoneNumbers()->at(0);
    // Calls the controller the way its card would, with the card's own arguments. The controller
    // must turn the contact, the property name and the labelled value into the record, property ID
    // and identifier the delegate expects.
    auto ask = [&] {
        return controller->contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
            built, contact, kPhones, value.ptr());
    };
    // Three situations follow: no delegate, a delegate without the question, and one that answers.
    // The first two fall back to yes, so a tap keeps working for hosts that take no interest.
    EXPECT_TRUE(ask());
    Ref<NoQuestions> silent = base::adoptRef(new NoQuestions);
    controller->setPersonViewDelegate(silent.ptr());
    EXPECT_TRUE(ask());
    // The pass with false is the telling one, since a true could also come from the default.
    for (bool answer : {false, true}) {
        Ref<Asker> asker = base::adoptRef(new Asker(answer));
        controller->setPersonViewDelegate(asker.ptr());
        EXPECT_EQ(ask(), answer);
        ASSERT_EQ(asker->asked.size(), 1u);
        EXPECT_EQ(asker->asked[0].person, saved->recordID());
        EXPECT_EQ(asker->asked[0].property, kKRPersonPhoneProperty);
        // Compares with the very value kept above, because the contact creates new labelled values
        // on each request while the identifier stays the link to the stored entry.
        EXPECT_EQ(asker->asked[0].identifier, value->multiValueIdentifier());
    }
}

TEST_F(KRPersonViewControllerTests, HighlightMarksTheChosenValuesOfTheDisplayedPersonOnly) {
    Ref<KPMutableContact> saved = savedPerson({"555-0100", "555-0101"});
    // Has a number as well, so a missing colour for this contact cannot be put down to a missing
    // phone property.
    Ref<KPMutableContact> other = savedPerson({"555-0200"});
    show(makePersonController(saved->recordID()).ptr());
    KPLabeledValues values = *card()->contact()->phoneNumbers();
    ASSERT_EQ(values.size(), 2u);
    // Wraps a value in the item the card would ask about and returns the controller's colour for
    // it. Null means no highlight.
    auto colourOf = [&](KPLabeledValue& value, KPContact& holder) {
        Ref<KRPropertyGroupItem> item = KRPropertyGroupItem::propertyGroupItemWithLabeledValue_property_contact(
            Ref<KPLabeledValue>(value), kPhones, &holder);
        return person->contactViewController_highlightColorForPropertyItem_contact(card(), item.ptr(), &holder);
    };
    // Baseline: without a highlight set there is no colour, so the later colours come from the
    // calls in between.
    EXPECT_FALSE(colourOf(*values[0], *card()->contact()));

    // The identifier -1 selects all values of the property, so both of Ann's numbers get a colour.
    person->setHighlightedItemForProperty_withIdentifier(kKRPersonPhoneProperty, -1);
    EXPECT_TRUE(colourOf(*values[0], *card()->contact()));
    EXPECT_TRUE(colourOf(*values[1], *card()->contact()));
    // Same value, other holder: the contact takes part in the decision, otherwise equal
    // identifiers on another person would light up too.
    EXPECT_FALSE(colourOf(*values[0], *other));

    // Replaces the highlight for all values. The first number loses its colour and only the
    // second, whose identifier is given, keeps one.
    person->setHighlightedItemForProperty_withIdentifier_important(kKRPersonPhoneProperty,
                                                                   values[1]->multiValueIdentifier(), true);
    EXPECT_FALSE(colourOf(*values[0], *card()->contact()));
    RefPtr<tk::Color> red = colourOf(*values[1], *card()->contact());
    ASSERT_TRUE(red);
    EXPECT_TRUE(red->isEqual(tk::Color::redColor().ptr()));

    // Unimportant: the tint colour of the controller's view, as it is now.
    person->setHighlightedItemForProperty_withIdentifier(kKRPersonPhoneProperty, values[1]->multiValueIdentifier());
    Ref<tk::Color> green = tk::Color::colorWithRed_green_blue_alpha(0, 1, 0, 1);
    // Set after the highlight was chosen, so getting green back proves that the tint is looked up
    // when the colour is asked for and not stored earlier.
    person->view()->setTintColor(green);
    RefPtr<tk::Color> tint = colourOf(*values[1], *card()->contact());
    ASSERT_TRUE(tint);
    EXPECT_TRUE(tint->isEqual(green.ptr()));
}

// ---- Actions -------------------------------------------------------------------------

TEST_F(KRPersonViewControllerTests, ActionsGoToTheGroupOfTheirLocation) {
    Ref<KRPersonViewController_Modern> controller = makePersonController(savedPerson({"555-0100"})->recordID());
    KRContactViewController* built = controller->contactViewController();
    // An action needs some object as target. Nothing is performed here, so the class of the object
    // does not matter.
    Ref<base::Object> target = base::adoptRef(new NoQuestions);
    // The selectors do nothing and serve as identities: replacing and removing look an action up
    // by target and selector, so two different ones are needed.
    const tk::Selector first("first", [](base::Object&, base::Object*) {});
    const tk::Selector second("second", [](base::Object&, base::Object*) {});
    auto titles = [](KRCardGroup* group) {
        std::vector<std::string> texts;
        for (const auto& action : group->actions()) texts.push_back(action->title());
        return texts;
    };
    using Titles = std::vector<std::string>;

    // Locations 0, 1 and 2 name the top, bottom and footer group. Location 3 names none, and the
    // exact title lists below show that its action was dropped and not put somewhere else.
    controller->addActionWithTitle_target_selector_location_destructive("Top", target, first, 0, false);
    controller->addActionWithTitle_target_selector_location_destructive("Bottom", target, first, 1, false);
    controller->addActionWithTitle_target_selector_location_destructive("Footer", target, first, 2, true);
    controller->addActionWithTitle_target_selector_location_destructive("Nowhere", target, first, 3, false);
    EXPECT_EQ(titles(built->cardTopGroup()), Titles{"Top"});
    EXPECT_EQ(titles(built->cardBottomGroup()), Titles{"Bottom"});
    EXPECT_EQ(titles(built->cardFooterGroup()), Titles{"Footer"});

    // The old action is found by target, selector and location 0. The new one takes `second`, so
    // the old title must be gone and not joined by the new one.
    controller->replaceActionWithTarget_selector_withTitle_target_selector_location_destructive(
        target.ptr(), first, "Top again", target, second, 0, false);
    EXPECT_EQ(titles(built->cardTopGroup()), Titles{"Top again"});
    controller->removeActionWithSelector_target_location(first, target.ptr(), 1);
    EXPECT_EQ(titles(built->cardBottomGroup()), Titles{});

    // The legacy forms: the grouping names the group; an unknown one adds nothing.
    struct Case {
        int64_t grouping;
        KRCardGroup* group;
    };
    // Pairs each grouping with the group it must reach; null means that nothing may be added. The
    // two large values next to each other go to different groups, bottom and footer.
    for (const Case& c : {Case{0, built->cardTopGroup()}, Case{0x7FFFFFFE, built->cardBottomGroup()},
                          Case{0x7FFFFFFF, built->cardFooterGroup()}, Case{5, nullptr}}) {
        SCOPED_TRACE(c.grouping);
        // Sizes are compared instead of titles because the groups do not start empty: top and
        // footer still hold "Top again" and "Footer".
        std::vector<size_t> before;
        for (KRCardGroup* g : {built->cardTopGroup(), built->cardBottomGroup(), built->cardFooterGroup()})
            before.push_back(g->actions().size());
        controller->addActionWithTitle_target_selector_forProperty_withActionGrouping_ordering(
            "Legacy", target, second, kKRPersonPhoneProperty, c.grouping, 7);
        // For 0x7FFFFFFE the sizes go from 1, 0, 1 to 1, 1, 1, so only index 1 grows, the group
        // there is the bottom one and `added` is 1. For grouping 5 nothing grows and `added` stays
        // 0.
        size_t added = 0, index = 0;
        for (KRCardGroup* g : {built->cardTopGroup(), built->cardBottomGroup(), built->cardFooterGroup()}) {
            const size_t grew = g->actions().size() - before[index++];
            added += grew;
            if (grew) {
                EXPECT_EQ(g, c.group);
                // The legacy form has no destructive argument, so its actions must come out as
                // ordinary ones.
                EXPECT_FALSE(g->actions().back()->isDestructive());
            }
        }
        EXPECT_EQ(added, c.group ? 1u : 0u);
        // Undoes the addition with the same grouping and ordering, so the next case starts from
        // the same sizes. It must also be harmless for grouping 5, where nothing was added.
        controller->removeActionWithSelector_target_forProperty_withActionGrouping_ordering(
            second, target.ptr(), kKRPersonPhoneProperty, c.grouping, 7);
    }
    EXPECT_EQ(titles(built->cardBottomGroup()), Titles{});
}

// ---- State restoration ---------------------------------------------------------------

TEST_F(KRPersonViewControllerTests, RestorationFindsThePersonOnlyWhileItsNamesMatch) {
    Ref<KPMutableContact> saved = savedPerson({"555-0100"});
    Ref<KRPersonViewController_Modern> controller = makePersonController(saved->recordID());
    controller->setShouldShowLinkedPeople(true);
    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    controller->encodeRestorableStateWithCoder(*coder);
    EXPECT_EQ(coder->decodeStringForKey("FirstName"), "Ann");
    // A missing name leaves its key out and does not store an empty string. The first restoration
    // below succeeds without the key, so an absent name does not count as a mismatch.
    EXPECT_FALSE(coder->containsValueForKey("LastName"));

    // Goes through the toolkit with the class the controller names for its restoration, as a
    // relaunch would. The later calls use the static method directly.
    RefPtr<tk::ViewController> restored =
        tk::ViewController::viewControllerWithRestorationIdentifierPath_coder(controller->restorationClass(), {}, *coder);
    auto* again = dynamic_cast<KRPersonViewController_Modern*>(restored.get());
    ASSERT_TRUE(again);
    EXPECT_EQ(KRRecordGetRecordID(again->displayedPerson()), saved->recordID());
    EXPECT_TRUE(again->shouldShowLinkedPeople());

    // The stored last name no longer matches the record.
    coder->encodeString_forKey("Lee", "LastName");
    EXPECT_FALSE(KRPersonViewController_Modern::viewControllerWithRestorationIdentifierPath_coder({}, *coder));
    // Nothing displayed: nothing to find again.
    Ref<tk::StateRestorationCoder> empty = tk::StateRestorationCoder::create();
    makePersonController()->encodeRestorableStateWithCoder(*empty);
    // The switch is written even without a person, so the coder is not empty. It is the missing
    // person that makes restoration give null.
    EXPECT_TRUE(empty->containsValueForKey("kKRDisplayedPersonShowLinkedPeople"));
    EXPECT_FALSE(KRPersonViewController_Modern::viewControllerWithRestorationIdentifierPath_coder({}, *empty));
}

// ---- Operations of the legacy card ---------------------------------------------------

TEST_F(KRPersonViewControllerTests, LegacyOperationsAnswerFixedValuesAndLeaveTheCardAsItDecides) {
    Ref<KPMutableContact> saved = savedPerson({"555-0100"});
    Ref<KPMutableContact> other = savedPerson({"555-0177"});
    Ref<KRPersonViewController_Modern> controller = makePersonController(saved->recordID());
    Ref<tk::View> someView = tk::View::create();
    Ref<tk::Font> someFont = tk::Font::systemFontOfSize(30);
    Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProviderForStyle(1);
    // Captured by reference in the attribution selector and in both location callbacks, so one
    // zero at the end covers all three.
    int callbacks = 0;

    // Every setter is given something other than its getter's answer, before
    // and after the card is built.
    auto setEverything = [&] {
        controller->setAppearsInLinkingPeoplePicker(true);
        controller->setShouldShowLinkingUIOnCard(true);
        controller->setEditDelegate(controller.ptr());
        controller->setAllowsDeletion(true);
        controller->setAllowsCancel(true);
        controller->setAllowsSounds(true);
        controller->setAllowsVibrations(true);
        controller->setAllowsSettingAsPreferredCardForName(true);
        controller->setMessage("message");
        controller->setMessageFont(someFont.ptr());
        controller->setMessageDetail("detail");
        controller->setMessageDetailFont(someFont.ptr());
        controller->setCustomMessageView(someView.ptr());
        controller->setCardContentProvider(controller.ptr());
        controller->setShouldAlignPersonHeaderViewToImage(true);
        controller->setCustomHeaderView(someView.ptr());
        controller->setCustomFooterView(someView.ptr());
        controller->setAttribution("attribution");
        controller->setAttribution_target_selector(
            "attribution", controller.ptr(), tk::Selector("tap:", [&](base::Object&, base::Object*) { ++callbacks; }));
        controller->setShareMessageBodyIsHTML(true);
        controller->setShareMessageBody("body");
        controller->setShareMessageSubject("subject");
        controller->setShareLocationURL(base::URL::fromString("https://example.org/here"));
        controller->setWillTweetLocationCallback([&] { ++callbacks; });
        controller->setWillWeiboLocationCallback([&] { ++callbacks; });
        controller->setStyleProvider(provider.ptr());
        // From here on these are operations and not setters. They must be accepted without effect,
        // also with null arguments and also while no card has been built.
        controller->forceUseLinkedInfos_currentIndexInLinkedInfos({KRPersonLinkedInfo::make()}, 0);
        controller->kinrollChangedLocally(nullptr);
        controller->_updateTableDataForExternalChange();
        controller->shareContactByEmail(nullptr);
        controller->personViewController_willSetEditing_animated(controller.ptr(), true, false);
        controller->cancelEditing(nullptr);
    };
    auto expectFixedAnswers = [&] {
        EXPECT_FALSE(controller->appearsInLinkingPeoplePicker());
        EXPECT_FALSE(controller->shouldShowLinkingUIOnCard());
        EXPECT_FALSE(controller->editDelegate());
        EXPECT_FALSE(controller->allowsDeletion());
        EXPECT_FALSE(controller->allowsCancel());
        EXPECT_FALSE(controller->allowsSounds());
        EXPECT_FALSE(controller->allowsVibrations());
        EXPECT_FALSE(controller->allowsSettingAsPreferredCardForName());
        EXPECT_FALSE(controller->displayedUIPerson());
        EXPECT_FALSE(controller->message());
        EXPECT_FALSE(controller->messageFont());
        EXPECT_FALSE(controller->messageDetail());
        EXPECT_FALSE(controller->messageDetailFont());
        EXPECT_FALSE(controller->customMessageView());
        EXPECT_FALSE(controller->tableHeaderView());
        EXPECT_FALSE(controller->shouldAlignPersonHeaderViewToImage());
        EXPECT_FALSE(controller->customHeaderView());
        EXPECT_FALSE(controller->customFooterView());
        EXPECT_FALSE(controller->attribution());
        EXPECT_FALSE(controller->_updatePeopleDataForExternalChange());
        EXPECT_FALSE(controller->_updateAllDataForExternalChange());
        // The one true among the fixed answers.
        EXPECT_TRUE(controller->handleExternalChange());
        EXPECT_FALSE(controller->shareMessageBodyIsHTML());
        EXPECT_FALSE(controller->shareMessageBody());
        EXPECT_FALSE(controller->shareMessageSubject());
        EXPECT_FALSE(controller->shareLocationURL());
        EXPECT_FALSE(controller->shareLocationSnapshotImage());
        EXPECT_FALSE(controller->willTweetLocationCallback());
        EXPECT_FALSE(controller->willWeiboLocationCallback());
        EXPECT_FALSE(controller->styleProvider());
        EXPECT_EQ(controller->kr_heightToFitForViewInPopoverView(), 0);
    };

    setEverything();
    expectFixedAnswers();
    show(controller.ptr());
    // Read after the card is shown and before the second round, so the comparison below notices a
    // style or colour that reaches the card's view.
    const RefPtr<tk::Color> background = card()->contactView()->backgroundColor();
    setEverything();
    expectFixedAnswers();
    EXPECT_EQ(callbacks, 0);

    // Nothing reached the card: it keeps its own deletion switch, message and look.
    EXPECT_FALSE(card()->allowsDeletion());
    EXPECT_FALSE(card()->message());
    EXPECT_EQ(card()->contactView()->backgroundColor(), background);
    // Now the other way round: the card's own switch can be turned on, but neither does the
    // controller's setter turn it off again nor does the controller's getter report it.
    card()->setAllowsDeletion(true);
    controller->setAllowsDeletion(false);
    EXPECT_TRUE(card()->allowsDeletion());
    EXPECT_FALSE(controller->allowsDeletion());

    // Linking and focusing do nothing.
    EXPECT_FALSE(controller->manuallyLinkPerson(KRKinrollGetPersonWithRecordID(kinroll.get(), other->recordID())));
    EXPECT_FALSE(controller->makeFirstFieldBecomeFirstResponder());
    EXPECT_FALSE(driver->firstResponder());
    RefPtr<KPContact> stored = KPContact::initWithRecord(KRKinrollGetPersonWithRecordID(open().get(), saved->recordID()));
    ASSERT_TRUE(stored);
    // Read on a new handle. A person linked to nobody counts as one, so linking with the second
    // contact would have made this 2.
    EXPECT_EQ(stored->linkedContacts().size(), 1u);
    EXPECT_EQ(shownNumbers(), std::vector<std::string>{"555-0100"});
}

}  // namespace
