// The unknown-person screen, end to end through the headless toolkit: a host
// shows a record outside the database, or vCard data of several people, and
// adds them as new contacts or merges them into the contacts they match.

#include "KRUnknownPersonViewController.h"
#include "KRUnknownPersonViewController_Legacy.h"
#include "KPUIContact/KRUnknownPersonViewController_Modern.h"

#include "CardControllerStandIn.h"

#include "Categories/ViewController+KRViewControllerType.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KRHostSwitches.h"
#include "KRNewPersonViewController.h"
#include "KPUIContact/KRContactCreateNewContactAction.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Label.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/StateRestorationCoder.h"
#include "Toolkit/TableViewCell.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using base::Ref;
using base::RefPtr;

// The card side names a property by string, the record side by an integer id such as
// kKRPersonPhoneProperty. Tests that cross from one to the other need both names for the phone
// numbers.
const std::string kPhones(KPContactPhoneNumbersProperty);

// One person of a vCard fixture.
struct Card {
    // The tables below fill this positionally as first, last, phone, middle, organization,
    // isOrganization, so the order of the fields matters: {"Anna", "", "", "Maria"} is a person
    // with a middle name and no phone.
    std::string first, last, phone;
    std::string middle = {}, organization = {};
    bool isOrganization = false;
};

// Concatenates one vCard per person into a single block of data, which is how a host hands over
// several people at once. Values go in as they are, without vCard escaping, so a fixture's names
// must hold no semicolon, comma or line break.
base::Data vCardData(const std::vector<Card>& cards) {
    std::string text;
    for (const Card& card : cards) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        // The structured name puts the last name first, then first, middle, and two empty parts.
        // Anna Berg becomes "N:Berg;Anna;;;".
        text += "N:" + card.last + ";" + card.first + ";" + card.middle + ";;\r\n";
        // The space goes in only when both names are there, so a card with just the last name
        // "Berg" is shown as "Berg" and not " Berg".
        std::string shown = card.first + (card.first.empty() || card.last.empty() ? "" : " ") + card.last;
        text += "FN:" + (card.isOrganization ? card.organization : shown) + "\r\n";
        if (!card.organization.empty()) text += "ORG:" + card.organization + "\r\n";
        // ORG alone describes a person who has an employer. This extra line is what makes the card
        // itself an organization, a difference the matching of organizations depends on.
        if (card.isOrganization) text += "X-ABShowAs:COMPANY\r\n";
        if (!card.phone.empty()) text += "TEL;TYPE=HOME:" + card.phone + "\r\n";
        text += "END:VCARD\r\n";
    }
    return base::Data(text.begin(), text.end());
}

const std::vector<Card> kThreePeople = {{"Anna", "Berg", "555-0101"},
                                        {"Bruno", "Castell", "555-0102"},
                                        {"Cleo", "Dahl", "555-0103"}};

// Answers nullopt, not an empty string, when the record holds no string for the property. Each
// caller picks its own fallback, and a comparison with "Anna" fails cleanly on a missing name.
std::optional<std::string> text(KRRecordRef record, KRPropertyID property) {
    base::Value value = KRRecordCopyValue(record, property);
    return value.asString() ? std::optional<std::string>(*value.asString()) : std::nullopt;
}

// An unknown-person delegate that records every resolution and answers the
// default-action question with `answer`.
class Resolver final : public base::Object,
                       public KRUnknownPersonViewControllerDelegate,
                       public KRUnknownPersonViewControllerDelegate::
                           Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier {
public:
    explicit Resolver(bool answer = true) : answer(answer) {}
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef person) override {
        // A person without a first name is recorded as "" and no person at all as nullopt, so the
        // two outcomes stay distinguishable. Both vectors grow by one on each call, which keeps a
        // name and its id at the same index.
        resolved.push_back(person ? std::optional<std::string>(text(person, kKRPersonFirstNameProperty).value_or(""))
                                  : std::nullopt);
        resolvedIDs.push_back(person ? KRRecordGetRecordID(person) : kKRRecordInvalidID);
    }
    bool unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier(
        KRUnknownPersonViewController*, KRRecordRef, KRPropertyID property, KRMultiValueIdentifier identifier) override {
        // The question is logged whatever the answer is, so a test can check what was asked even
        // when the default action is refused.
        asked.emplace_back(property, identifier);
        return answer;
    }
    bool answer;
    std::vector<std::optional<std::string>> resolved;  // first names; none for no person
    std::vector<KRRecordID> resolvedIDs;
    std::vector<std::pair<KRPropertyID, KRMultiValueIdentifier>> asked;
};

// Answers no question; hears a resolution, as every delegate must.
class Silent final : public base::Object, public KRUnknownPersonViewControllerDelegate {
public:
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef) override {}
};

// Fixture for the tests below. show() fills the three members at the end, and the helpers
// listRows(), addAll() and isShown() work on them, so a test that doesn't call show() has to set
// the ones its helpers use. Stored results are read back through a fresh handle, separate from the
// one the screen works on.
class KRUnknownPersonViewControllerTests : public CardWindowTest {
protected:
    // The navigation stack and the screen are let go before the resolver that serves as the
    // screen's delegate.
    void releaseTestObjects() override {
        navigation = nullptr;
        screen = nullptr;
        resolver = nullptr;
        // The video-call row asked the capabilities; the manager goes while
        // the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // The screen as a host makes it, on the fixture's handle.
    Ref<KRUnknownPersonViewController_Modern> make(RefPtr<KRUnknownPersonViewController> made) {
        // The initialisers answer the public type, while the tests need the concrete class for its
        // handle, its list and its card.
        auto* modern = dynamic_cast<KRUnknownPersonViewController_Modern*>(made.get());
        EXPECT_TRUE(modern);
        Ref<KRUnknownPersonViewController_Modern> controller(*modern);
        // The screen works on the very handle the test holds, so a test can save that handle
        // afterwards and see whether the screen left changes pending on it.
        controller->setKinroll(kinroll.get());
        return controller;
    }
    Ref<KRUnknownPersonViewController_Modern> makeForVCards(const std::vector<Card>& cards) {
        return make(KRUnknownPersonViewController::initWithVCardData(vCardData(cards)));
    }
    // Pushed above a list, as a host shows it, so that closing it pops it.
    void show(KRUnknownPersonViewController_Modern* controller) {
        // Keeping a reference here lets a test pass a temporary, as in
        // show(makeForVCards(...).ptr()); without it that screen would depend on the navigation
        // stack alone, and closing it would pop it.
        screen = controller;
        if (!resolver) resolver = base::adoptRef(new Resolver());
        // The delegate has to be in place before the view is loaded, because the card binds it
        // when it is built and ignores one set later. A delegate the test has already set is kept.
        if (!controller->unknownPersonViewDelegate()) controller->setUnknownPersonViewDelegate(resolver.get());
        navigation = tk::NavigationController::initWithRootViewController(tk::ViewController::create().ptr());
        driver->show(navigation.get());
        navigation->pushViewController_animated(controller, false);
        driver->settle();
    }
    bool isShown() const { return navigation->topViewController() == screen.get(); }

    // A record the host builds, outside any database.
    static Ref<KRRecord> outsidePerson(const std::string& first, const std::string& phone) {
        Ref<KRRecord> person = KRPersonCreate();
        EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(first)));
        EXPECT_TRUE(
            KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(multiString({{phone.c_str(), nullptr}}))));
        return person;
    }
    // A stored person with these names.
    Ref<KRRecord> stored(const std::string& first, const std::string& last, const std::string& middle = {},
                         KRKinrollRef handle = nullptr) {
        // Without a handle of its own the person goes into the fixture's database.
        KRKinrollRef into = handle ? handle : kinroll.get();
        // The record is added but left unsaved, so the names and the optional middle name reach
        // the database together in the one save below.
        Ref<KRRecord> person = addPerson(into, Saving::Pending, first, last);
        if (!middle.empty()) {
            EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonMiddleNameProperty, base::Value(middle)));
        }
        EXPECT_TRUE(KRKinrollSave(into));
        return person;
    }

    // The stored people as a fresh handle reads them: "first last" each, sorted.
    std::vector<std::string> storedNames() {
        // The fixture's own handle could also hold changes that are not saved yet. A newly opened
        // one shows what really reached the database.
        Ref<KRKinroll> fresh = open();
        std::vector<std::string> names;
        for (const Ref<KRRecord>& person : KRKinrollCopyArrayOfAllPeople(fresh.get()))
            names.push_back(text(person.ptr(), kKRPersonFirstNameProperty).value_or("") + " " +
                            text(person.ptr(), kKRPersonLastNameProperty).value_or(""));
        // Sorting makes the result independent of the database's order. It compares bytes, so
        // "ANNA berg" comes before "Anna Berg". A missing name leaves its side empty: a person
        // with just the first name Ines reads as "Ines " with a trailing space.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The numbers of a stored person, read with a fresh handle.
    std::vector<std::string> storedNumbers(KRRecordID id) {
        Ref<KRKinroll> fresh = open();
        RefPtr<KPContact> contact =
            KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.get(), id), false);
        // The list stays empty when no contact could be made for the id, which looks the same as a
        // person without numbers. Tests that expect an empty list should therefore use an id they
        // know to be stored.
        std::vector<std::string> numbers;
        if (contact)
            for (const Ref<KPLabeledValue>& value : contact->phoneNumbers().value_or(KPLabeledValues()))
                if (auto phone = value->value().asObjectOf<KPPhoneNumber>())
                    numbers.push_back(phone->stringValue().value_or(""));
        return numbers;
    }

    // The vCard list's rows as shown: each row's text, "›" marking a disclosure.
    std::vector<std::string> listRows() {
        std::vector<std::string> rows;
        // Needs a screen made from several people, since a screen showing a single person has no
        // list.
        tk::TableView* table = screen->vCardTableView();
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
                tk::TableViewCell* cell = table->cellForRowAtIndexPath(tk::IndexPath{section, row});
                // A row the table has no cell for is left out, so the result may be shorter than
                // the data behind the table.
                if (!cell) continue;
                rows.push_back(cell->textLabel()->text() +
                               (cell->accessoryType() == tk::TableViewCellAccessoryDisclosureIndicator ? " ›" : ""));
            }
        return rows;
    }
    // Taps the add-all row and then a button of its sheet; `settle` lets a
    // second pass of the run loop's clock go by.
    void addAll(int64_t button, bool settle = true) {
        // Section 0 holds the add-all row, and the people follow in section 1. As the tests use
        // the sheet, button 0 creates everyone as new contacts and button 1 merges them into
        // existing ones.
        screen->vCardTableView()->tapRowAtIndexPath(tk::IndexPath{0, 0});
        driver->settle();
        tk::ActionSheet* sheet = screen->addAllVCardsSheet();
        // A failed assertion here ends this helper but not the test that called it, so later
        // checks in that test still run and may fail as a consequence.
        ASSERT_TRUE(sheet && sheet->isVisible());
        sheet->tapButtonAtIndex(button);
        // Settling moves the clock past the half second after which people without a match are
        // offered as new contacts. Tests that look at the state before that question pass false
        // and advance the clock themselves.
        if (settle) driver->settle();
    }
    // The numbers a contact holds.
    static std::vector<std::string> numbersOf(const KPContact& contact) {
        // Reads a contact in memory, such as the one on a card, where storedNumbers() goes to the
        // database.
        std::vector<std::string> numbers;
        for (const Ref<KPLabeledValue>& value : contact.phoneNumbers().value_or(KPLabeledValues()))
            if (auto phone = value->value().asObjectOf<KPPhoneNumber>())
                numbers.push_back(phone->stringValue().value_or(""));
        return numbers;
    }

    // The screen under test, kept alive even after it has been popped, so its lists and sheets can
    // still be inspected. Set by show() or directly by a test.
    RefPtr<KRUnknownPersonViewController_Modern> screen;
    // Stays null in tests that don't call show(), and isShown() can't be used there.
    RefPtr<tk::NavigationController> navigation;
    // Created by the first show() unless the test has made one, and left in place after that, so
    // its records accumulate over the whole test.
    RefPtr<Resolver> resolver;
};

// ---- Making the public screen --------------------------------------------------------

TEST_F(KRUnknownPersonViewControllerTests, ThePublicClassAnswersTheCurrentScreenAndASubclassNothing) {
    // The rest depends on the current interface being in force, so a wrong setting should stop the
    // test here and not show up as a failed cast.
    ASSERT_FALSE(KRUIShouldUseLegacyUI());
    RefPtr<KRUnknownPersonViewController> made = KRUnknownPersonViewController::initWithStyle(1);
    auto* modern = dynamic_cast<KRUnknownPersonViewController_Modern*>(made.get());
    ASSERT_TRUE(modern);
    EXPECT_EQ(modern->style(), 1);
    EXPECT_EQ(modern->title(), "Info");
    EXPECT_TRUE(modern->allowsAddingToKinroll());
    EXPECT_FALSE(modern->allowsActions());
    EXPECT_TRUE(modern->allowsConferencing());
    // The type test of the public class, and the people picker's prompt.
    EXPECT_TRUE(dynamic_cast<KRUnknownPersonViewController*>(static_cast<tk::ViewController*>(modern)));
    EXPECT_EQ(KRViewControllerType::krViewControllerType(*modern), 4);

    // The initialiser learns the class from the type information passed to it, so even an empty
    // subclass is enough to be refused.
    struct Subclass : KRUnknownPersonViewController {};
    // The capture has to exist before the initialiser runs, or the warning would be missed.
    testing_support::LogCapture log;
    EXPECT_FALSE(KRUnknownPersonViewController::init(typeid(Subclass)));
    std::vector<base::LogLine> lines = log.lines();
    auto warned = std::find_if(lines.begin(), lines.end(), [](const base::LogLine& line) {
        return line.message == "KRUnknownPersonViewController does not support subclassing in Ostra 7.0 and later. A "
                               "nil instance has been returned.";
    });
    // The search answers the end iterator when the warning is absent, and that must not be
    // dereferenced for the level below.
    ASSERT_NE(warned, lines.end());
    EXPECT_EQ(warned->level, 4);
}

TEST_F(KRUnknownPersonViewControllerTests, WithTheLegacyInterfaceTheVCardInitialiserStillGivesTheCurrentCard) {
    base::Dictionary info;
    info.set(std::string(base::Bundle::kBundleVersionKey), int64_t(0));
    // Installing a main bundle whose version is 0 switches this process to the legacy interface.
    // It has to happen before the first initialiser is called, since that is where the class is
    // chosen.
    base::Bundle::setMainBundle(mainBundleRoot(), "com.orvane.loqui1", std::move(info));
    ASSERT_TRUE(KRUIShouldUseLegacyUI());
    EXPECT_TRUE(dynamic_cast<KRUnknownPersonViewController_Legacy*>(KRUnknownPersonViewController::init().get()));
    // In the same setting where plain init() answers the legacy class, vCard data still leads to
    // the current one.
    Ref<KRUnknownPersonViewController> fromData =
        KRUnknownPersonViewController::initWithVCardData(vCardData({kThreePeople[0]}));
    auto* modern = dynamic_cast<KRUnknownPersonViewController_Modern*>(fromData.ptr());
    ASSERT_TRUE(modern);
    ASSERT_TRUE(modern->displayedPerson());
    EXPECT_EQ(text(modern->displayedPerson(), kKRPersonFirstNameProperty), "Anna");
}

// ---- One person ----------------------------------------------------------------------

TEST_F(KRUnknownPersonViewControllerTests, ARecordOutsideTheDatabaseIsShownOnACardThatCannotBeEdited) {
    Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
    controller->setDisplayedPerson(outsidePerson("Ines", "555-0150").ptr());
    controller->setAllowsActions(true);
    show(controller.ptr());

    KRContactViewController* card = controller->contactViewController();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->contact()->isUnknown());
    EXPECT_FALSE(card->allowsEditing());
    EXPECT_FALSE(card->allowsAddToFavorites());
    EXPECT_TRUE(card->allowsActions());
    EXPECT_TRUE(card->allowsAddingToKinroll());
    EXPECT_EQ(shownValues(*card, kPhones), std::vector<std::string>{"555-0150"});
    // The card is a child controller of the screen, not a screen pushed on its own.
    EXPECT_EQ(card->parentViewController(), controller.ptr());
    // Nothing outside the database to hear changes from.
    EXPECT_EQ(KRTestChangeCallbackRegistrationCount(kinroll.get(), true), 0u);
    // Showing the person must not store it; that takes an explicit action by the user.
    EXPECT_EQ(storedNames(), std::vector<std::string>{});
}

// Setters called after the card exists change the screen's own state but not the card, so a host
// has to configure everything first. The test takes one value of each kind, message, switch and
// delegate, and sets it too late.
TEST_F(KRUnknownPersonViewControllerTests, SwitchesAndTheDelegateAreReadOnlyWhenTheCardIsBuilt) {
    Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
    controller->setDisplayedPerson(outsidePerson("Ines", "555-0150").ptr());
    controller->setMessage(std::string("From the front desk"));
    // show() would supply a delegate, and this test needs the card built without one. Asking for
    // the view is enough to build it.
    screen = controller;
    controller->view();
    KRContactViewController* card = controller->contactViewController();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->message(), std::optional<std::string>("From the front desk"));
    // No delegate was set before the card was built, and one set after is
    // not bound: the card asks nobody.
    EXPECT_FALSE(card->contactDelegate());
    Ref<Resolver> late = base::adoptRef(new Resolver());
    controller->setUnknownPersonViewDelegate(late.ptr());
    controller->setAllowsSharing(true);
    controller->setMessage(std::string("Later"));
    // The same card is answered as before: the late setters did not make the screen build another.
    EXPECT_EQ(controller->contactViewController(), card);
    EXPECT_FALSE(card->contactDelegate());
    EXPECT_FALSE(card->allowsSharing());
    EXPECT_EQ(card->message(), std::optional<std::string>("From the front desk"));
    // `late` is declared after the controller and so is released first. Detaching it here keeps
    // the controller from going on with a delegate that is gone.
    controller->setUnknownPersonViewDelegate(nullptr);
}

TEST_F(KRUnknownPersonViewControllerTests, ValueTapsAskTheDelegateAndADelegateThatAnswersNothingLetsThemAct) {
    struct Case {
        bool implements, answer, performs;
    };
    // Three combinations are enough: a delegate without the optional method counts as a yes, and
    // one that has it decides with its answer. The case without the method sets answer to false,
    // so a default taken from there would be noticed.
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "implements " << c.implements << " answer " << c.answer);
        Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
        controller->setDisplayedPerson(outsidePerson("Ines", "555-0150").ptr());
        Ref<Resolver> asking = base::adoptRef(new Resolver(c.answer));
        Ref<Silent> silent = base::adoptRef(new Silent());
        if (c.implements) controller->setUnknownPersonViewDelegate(asking.ptr());
        else controller->setUnknownPersonViewDelegate(silent.ptr());
        // The first request for the card builds it and binds the delegate, so the delegate is set
        // just above.
        KRContactViewController* card = controller->contactViewController();
        ASSERT_TRUE(card);
        using Opt = KRContactViewControllerDelegate::
            Opt_contactViewController_shouldPerformDefaultActionForContact_property_labeledValue;
        // The card's delegate is not the host's object but a translator set by the screen. The
        // card speaks of contacts and labeled values, and the host is asked about records,
        // property ids and value identifiers.
        auto* translation = dynamic_cast<Opt*>(card->contactDelegate());
        ASSERT_TRUE(translation);
        Ref<KPLabeledValue> phone = card->contact()->phoneNumbers()->at(0);
        EXPECT_EQ(translation->contactViewController_shouldPerformDefaultActionForContact_property_labeledValue(
                      card, card->contact(), kPhones, phone.ptr()),
                  c.performs);
        if (c.implements) {
            ASSERT_EQ(asking->asked.size(), 1u);
            // The string key the card passed arrives at the host as the record property's integer
            // id, and the labeled value as its identifier within the multi-value.
            EXPECT_EQ(asking->asked[0].first, kKRPersonPhoneProperty);
            EXPECT_EQ(asking->asked[0].second, phone->multiValueIdentifier());
        }
        // A silent delegate hears of no resolution either.
        using Done = KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact;
        // Completing without a contact is passed on as a null person, which the resolver counts as
        // one resolution.
        dynamic_cast<Done*>(card->contactDelegate())->contactViewController_didCompleteWithContact(card, nullptr);
        EXPECT_EQ(asking->resolved.size(), c.implements ? 1u : 0u);
    }
}

// An unknown person's card has no stored version to fall back to, so cancelling leaves it in
// editing mode. The host is told that nobody was chosen and decides what happens next.
TEST_F(KRUnknownPersonViewControllerTests, CancelKeepsTheUnknownCardEditingAndResolvesToNoPerson) {
    Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
    controller->setDisplayedPerson(outsidePerson("Ines", "555-0150").ptr());
    show(controller.ptr());
    KRContactViewController* card = controller->contactViewController();
    card->setEditing_animated(true, false);
    driver->settle();
    card->editCancel(nullptr);
    driver->settle();
    EXPECT_TRUE(card->isEditing());
    EXPECT_EQ(resolver->resolved, std::vector<std::optional<std::string>>{std::nullopt});

    // The card completing with a contact resolves to its record.
    using Done = KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact;
    // This person really is in the database, so it has an id that can be compared after the trip
    // from record to contact and back.
    Ref<KRRecord> saved = stored("Ines", "Ortega");
    RefPtr<KPContact> contact = KPContact::contactWithRecord(saved.ptr());
    dynamic_cast<Done*>(card->contactDelegate())->contactViewController_didCompleteWithContact(card, contact.get());
    EXPECT_EQ(resolver->resolvedIDs.back(), KRRecordGetRecordID(saved.ptr()));
}

// Create New Contact starts the editor with the unknown person's values:
// Done stores them as they are, and the host hears of the new person.
TEST_F(KRUnknownPersonViewControllerTests, CreateNewContactThenDoneStoresTheUnknownPersonAndResolvesToIt) {
    Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
    controller->setDisplayedPerson(outsidePerson("Ines", "555-0150").ptr());
    show(controller.ptr());
    KRContactViewController* card = controller->contactViewController();
    ASSERT_TRUE(card && card->createNewContactAction());
    card->createNewContactAction()->performActionWithSender(nullptr);
    driver->settle();
    // The action presents the editor inside a navigation controller of its own, so the editor is
    // that controller's top screen and not the presented one itself.
    auto* presented = dynamic_cast<tk::NavigationController*>(card->presentedViewController());
    ASSERT_TRUE(presented);
    auto* editor = dynamic_cast<KRNewPersonViewController*>(presented->topViewController());
    ASSERT_TRUE(editor);
    tk::BarButtonItem* done = editor->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(done);
    // Sends the button's action to its target just as a tap would, which runs the editor's real
    // saving path.
    done->action().perform(*done->target(), done);
    driver->settle();

    // One Done must give one resolution, although the news passes from the editor through the card
    // to the screen before it reaches the host.
    ASSERT_EQ(resolver->resolvedIDs.size(), 1u);
    ASSERT_NE(resolver->resolvedIDs[0], kKRRecordInvalidID);
    EXPECT_EQ(resolver->resolved[0], std::optional<std::string>("Ines"));
    // The trailing space comes from the missing last name, since the helper joins first and last
    // with a space.
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Ines "});
    EXPECT_EQ(storedNumbers(resolver->resolvedIDs[0]), std::vector<std::string>{"555-0150"});
}

// With a primary property set, its value takes the place of the alternate name, and without a
// value the card gets no alternate name at all: "Front Desk" is dropped, not used as a fallback.
// With the country "gb", the number "+44 20 7946 0958" is shown as "020 7946 0958", the country
// prefix replaced by the national 0.
TEST_F(KRUnknownPersonViewControllerTests, ThePrimaryPropertyNamesThePersonOnlyWhenItHasAValue) {
    struct Case {
        const char* name;
        KRPropertyID primary;  // 0: none
        std::string phone;
        std::optional<std::string> alternate, shown;
        std::optional<std::string> country = std::nullopt;
    };
    const Case cases[] = {
        {"no primary property", 0, "555-0150", std::string("Front Desk"), std::string("Front Desk")},
        {"phone numbers", kKRPersonPhoneProperty, "555-0150", std::string("Front Desk"), std::string("555-0150")},
        {"phone numbers, none held", kKRPersonPhoneProperty, "", std::string("Front Desk"), std::nullopt},
        {"no alternate name and nothing else", 0, "", std::nullopt, std::nullopt},
        {"a number of the primary country, in its national form", kKRPersonPhoneProperty, "+44 20 7946 0958",
         std::nullopt, std::string("020 7946 0958"), std::string("gb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
        Ref<KRRecord> person = KRPersonCreate();
        if (!c.phone.empty()) {
            ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty,
                                         asValue(multiString({{c.phone.c_str(), nullptr}}))));
        }
        // The record is set even when it holds nothing, because an empty person is still enough
        // for a card, and a null one is not.
        controller->setDisplayedPerson(person.ptr());
        controller->setAlternateName(c.alternate);
        // Both settings must precede the request for the card, which reads them while it is built.
        if (c.primary) controller->setPrimaryProperty_countryCode(c.primary, c.country);
        KRContactViewController* card = controller->contactViewController();
        ASSERT_TRUE(card);
        EXPECT_EQ(card->alternateName(), c.shown);
        EXPECT_EQ(card->primaryProperty(), c.primary ? std::optional<std::string>(kPhones) : std::nullopt);
    }
}

// Data that can't be read as vCards leaves the screen with no person, no card and an empty view.
// Building the card directly in that state trips an assertion, so callers go through
// contactViewController(), which answers null.
TEST_F(KRUnknownPersonViewControllerTests, WithoutAPersonOrAnAlternateNameThereIsNoCard) {
    Ref<KRUnknownPersonViewController_Modern> controller =
        make(KRUnknownPersonViewController::initWithVCardData(base::Data{'n', 'o', 'p', 'e'}));
    EXPECT_TRUE(controller->vCards().empty());
    EXPECT_FALSE(controller->contactViewController());
    EXPECT_TRUE(controller->view()->subviews().empty());
    EXPECT_ASSERTION(controller->loadContactViewController(), "We should always have a person here.");

    // An alternate name alone is enough for a card of a new person.
    controller->setAlternateName(std::string("Front Desk"));
    // The earlier null answer is not remembered: the next request tries again and now succeeds,
    // although the view was loaded before.
    ASSERT_TRUE(controller->contactViewController());
    EXPECT_TRUE(controller->contactViewController()->contact()->isUnknown());
}

// State restoration carries the person as vCard data, so the restored screen holds a new record
// with equal values. The checks therefore compare the name and the number, not the record
// pointers.
TEST_F(KRUnknownPersonViewControllerTests, TheDisplayedPersonIsRestoredFromItsVCard) {
    Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
    controller->setDisplayedPerson(outsidePerson("Ines", "555-0150").ptr());
    Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    controller->encodeRestorableStateWithCoder(*coder);
    ASSERT_TRUE(coder->containsValueForKey("kKRUnknownPersonRecordKey"));

    Ref<KRUnknownPersonViewController_Modern> restored = make(KRUnknownPersonViewController::init());
    // Decoding comes before the card is asked for, so the card is built from the restored person.
    restored->decodeRestorableStateWithCoder(*coder);
    ASSERT_TRUE(restored->displayedPerson());
    EXPECT_EQ(text(restored->displayedPerson(), kKRPersonFirstNameProperty), "Ines");
    EXPECT_EQ(numbersOf(*restored->contactViewController()->contact()), std::vector<std::string>{"555-0150"});

    // Nothing displayed: nothing saved.
    Ref<tk::StateRestorationCoder> empty = tk::StateRestorationCoder::create();
    make(KRUnknownPersonViewController::init())->encodeRestorableStateWithCoder(*empty);
    // An absent key, not an empty value, is what marks a screen that displayed nobody.
    EXPECT_FALSE(empty->containsValueForKey("kKRUnknownPersonRecordKey"));
}

// These setters accept a value and drop it, so the getters still answer false after true was set.
// The card check at the end shows that the mail badge was not passed on behind the getter's back
// either.
TEST_F(KRUnknownPersonViewControllerTests, LegacyOnlyOperationsAnswerNothingAndChangeNothing) {
    Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
    controller->setDisplayedPerson(outsidePerson("Ines", "555-0150").ptr());
    controller->setAllowsSendingTextMessage(true);
    controller->setBadgeEmailPropertiesForMailVIP(true);
    Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    controller->setStyleProvider(provider);
    EXPECT_FALSE(controller->allowsSendingTextMessage());
    EXPECT_FALSE(controller->badgeEmailPropertiesForMailVIP());
    EXPECT_FALSE(controller->actionsDelegate());
    EXPECT_FALSE(controller->sharingDelegate());
    EXPECT_FALSE(controller->canShareContact());
    EXPECT_EQ(controller->styleProvider(), provider.ptr());
    EXPECT_FALSE(controller->contactViewController()->isMailVIP());
}

// ---- Actions the host adds -----------------------------------------------------------

TEST_F(KRUnknownPersonViewControllerTests, HostActionsGoToTheGroupOfTheirLocationAndNowhereElse) {
    Ref<KRUnknownPersonViewController_Modern> controller = make(KRUnknownPersonViewController::init());
    controller->setDisplayedPerson(outsidePerson("Ines", "555-0150").ptr());
    KRContactViewController* card = controller->contactViewController();
    // The target just has to be some object. The selector does nothing, because the test counts
    // actions and performs none.
    Ref<base::Object> target = base::adoptRef(new Silent());
    tk::Selector selector("callBack:", [](base::Object&, base::Object*) {});
    // Counts all three groups, so an action that landed in the wrong one would be noticed as well.
    auto total = [card] {
        return card->cardBottomGroup()->actionItems().size() + card->cardTopGroup()->actionItems().size() +
               card->cardFooterGroup()->actionItems().size();
    };
    // The card brings actions of its own, so the test compares with the counts before and not with
    // fixed numbers.
    const size_t before = card->cardBottomGroup()->actionItems().size(), beforeTotal = total();
    controller->addActionWithTitle_target_selector_forProperty_withActionGrouping_ordering("Call back", target, selector,
                                                                                           0, 0x7FFFFFFE, 0);
    EXPECT_EQ(card->cardBottomGroup()->actionItems().size(), before + 1);
    controller->addActionWithTitle_target_selector_forProperty_withActionGrouping_ordering("Ignored", target, selector, 0,
                                                                                           5, 0);
    // The grouping 5 belongs to no group and its action is dropped. The total stays one above the
    // start, for the "Call back" action alone.
    EXPECT_EQ(total(), beforeTotal + 1);
    // Removal names the bottom group by location 1, whereas the action was added with the grouping
    // 0x7FFFFFFE. Both have to lead to the same group for the count to return to its start.
    controller->removeActionWithSelector_target_location(selector, target.ptr(), 1);
    EXPECT_EQ(card->cardBottomGroup()->actionItems().size(), before);
}

// ---- Several people ------------------------------------------------------------------

TEST_F(KRUnknownPersonViewControllerTests, OnePersonOfVCardDataIsShownOnTheCardAndSeveralInAList) {
    // A single person skips the list entirely: it becomes the displayed person right away, still
    // outside any database.
    Ref<KRUnknownPersonViewController_Modern> one = makeForVCards({kThreePeople[0]});
    ASSERT_TRUE(one->displayedPerson());
    EXPECT_FALSE(KRRecordGetKinroll(one->displayedPerson()));
    ASSERT_TRUE(one->contactViewController());
    EXPECT_EQ(numbersOf(*one->contactViewController()->contact()), std::vector<std::string>{"555-0101"});
    EXPECT_FALSE(one->vCardTableView());

    Ref<KRUnknownPersonViewController_Modern> three = makeForVCards(kThreePeople);
    show(three.ptr());
    EXPECT_FALSE(three->displayedPerson());
    ASSERT_TRUE(three->vCardTableView());
    // The table is the screen's view itself, not a subview of it.
    EXPECT_EQ(three->view(), three->vCardTableView());
    // The count in the first row comes from the data. That row has no disclosure mark, since it
    // opens a sheet and not another screen.
    EXPECT_EQ(listRows(),
              (std::vector<std::string>{"Add All 3 Contacts", "Anna Berg ›", "Bruno Castell ›", "Cleo Dahl ›"}));

    // A person's row opens that person on a screen of its own that offers adding.
    three->vCardTableView()->tapRowAtIndexPath(tk::IndexPath{1, 1});
    driver->settle();
    auto* pushed = dynamic_cast<KRUnknownPersonViewController_Modern*>(navigation->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_NE(pushed, three.ptr());
    // The new screen gets the same record object the list holds, not a copy of it.
    EXPECT_EQ(pushed->displayedPerson(), three->vCards()[1].ptr());
    EXPECT_TRUE(pushed->allowsAddingToKinroll());
    EXPECT_TRUE(pushed->allowsActions());
    // The row is deselected, so no highlight is left when the user comes back.
    EXPECT_FALSE(three->vCardTableView()->indexPathForSelectedRow());
    navigation->popViewControllerAnimated(false);
    driver->settle();
}

TEST_F(KRUnknownPersonViewControllerTests, CreatingAllAddsEveryPersonAndReportsEach) {
    show(makeForVCards(kThreePeople).ptr());
    addAll(0);

    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Anna Berg", "Bruno Castell", "Cleo Dahl"}));
    // The host hears of the people in the order of the data, one call each, and the ids below can
    // be used by position: index 2 is Cleo.
    EXPECT_EQ(resolver->resolved, (std::vector<std::optional<std::string>>{"Anna", "Bruno", "Cleo"}));
    for (KRRecordID id : resolver->resolvedIDs) EXPECT_NE(id, kKRRecordInvalidID);
    EXPECT_EQ(storedNumbers(resolver->resolvedIDs[2]), std::vector<std::string>{"555-0103"});
    EXPECT_FALSE(isShown());
}

TEST_F(KRUnknownPersonViewControllerTests, MergingAllAddsTheValuesToTheMatchingPeopleWithoutAddingRecords) {
    // Each has a namesake that differs in one of the six fields, found first
    // or last by the name search; only the exact (case-blind) one matches.
    Ref<KRRecord> anna = stored("ANNA", "berg");
    stored("Anna", "Berg", "Maria");
    Ref<KRRecord> bruno = stored("Bruno", "Castell");
    Ref<KRRecord> cleo = stored("cleo", "DAHL");
    // Taken just before the merge, so the comparison afterwards shows that no record was added and
    // none was renamed to the vCard's spelling.
    const std::vector<std::string> before = storedNames();
    show(makeForVCards(kThreePeople).ptr());
    addAll(1);

    EXPECT_EQ(storedNames(), before);
    EXPECT_EQ(resolver->resolvedIDs,
              (std::vector<KRRecordID>{KRRecordGetRecordID(anna.ptr()), KRRecordGetRecordID(bruno.ptr()),
                                       KRRecordGetRecordID(cleo.ptr())}));
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(anna.ptr())), std::vector<std::string>{"555-0101"});
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(cleo.ptr())), std::vector<std::string>{"555-0103"});
    EXPECT_FALSE(isShown());

    // Merging again adds nothing twice.
    Ref<KRUnknownPersonViewController_Modern> again = makeForVCards(kThreePeople);
    // Calls the merge directly, without screen or sheet, as the question here is only what it does
    // to the numbers. It reports success although there is nothing left to add.
    ASSERT_TRUE(again->addToExistingContacts());
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(anna.ptr())), std::vector<std::string>{"555-0101"});
}

// Merging works in two steps. Matches are saved and reported at once, and the rest wait in
// unmergedRecords() until a question appears half a second later. The screen stays open until
// those have been dealt with too.
TEST_F(KRUnknownPersonViewControllerTests, PeopleWithoutAMatchAreOfferedAsNewContactsHalfASecondLater) {
    Ref<KRRecord> anna = stored("Anna", "Berg");
    Ref<KRRecord> bruno = stored("Bruno", "Castell");
    show(makeForVCards(kThreePeople).ptr());
    // Nothing moves the clock here, so the checks that follow see the state between the two steps:
    // two people merged, Cleo waiting, no question yet.
    addAll(1, false);
    EXPECT_EQ(resolver->resolvedIDs.size(), 2u);
    EXPECT_TRUE(isShown());
    ASSERT_EQ(screen->unmergedRecords().size(), 1u);
    EXPECT_FALSE(screen->unmergedAlertSheet());
    base::RunLoop::main().advanceBy(0.5);
    tk::ActionSheet* question = screen->unmergedAlertSheet();
    ASSERT_TRUE(question && question->isVisible());
    // A single person gets a sentence of its own with the number written out; for several the
    // title starts with the digit.
    EXPECT_EQ(question->title(), "One contact did not match an existing contact.");
    EXPECT_EQ(question->buttonTitleAtIndex(0), "Create New Contact");

    question->tapButtonAtIndex(0);
    driver->settle();
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Anna Berg", "Bruno Castell", "Cleo Dahl"}));
    // Cleo's resolution comes after the two from the merge, so it is the last in the list.
    EXPECT_EQ(resolver->resolved.back(), std::optional<std::string>("Cleo"));
    EXPECT_TRUE(screen->unmergedRecords().empty());
    EXPECT_FALSE(isShown());
}

// A save that fails must leave no trace: no report to the host, no closing of the screen, no
// change waiting on the shared handle for some later save to store. The same screen is used
// throughout, which also shows that the user can simply try again.
TEST_F(KRUnknownPersonViewControllerTests, ARefusedSaveReportsNothingAndLeavesNothingPending) {
    // Creating all, refused when the people are added or when they are saved.
    show(makeForVCards(kThreePeople).ptr());
    for (KRTestOperation refused : {KRTestOperation::AddRecord, KRTestOperation::Save}) {
        SCOPED_TRACE(int(refused));
        // The failure is used up by the operation it hits: the plain save further down succeeds
        // without any reset. It therefore has to be set again for each round.
        KRTestFailOperation(refused);
        addAll(0);
        EXPECT_EQ(storedNames(), std::vector<std::string>{});
        EXPECT_TRUE(resolver->resolved.empty());
        EXPECT_TRUE(isShown());
        // The people are as they were read, and no later save of the handle stores them.
        for (const Ref<KRRecord>& person : screen->vCards()) EXPECT_FALSE(KRRecordGetKinroll(person.ptr()));
        EXPECT_EQ(text(screen->vCards()[0].ptr(), kKRPersonFirstNameProperty), "Anna");
        // Saves whatever might still be pending. If a person had been left on the handle, it would
        // appear in the list read next.
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        EXPECT_EQ(storedNames(), std::vector<std::string>{});
    }

    // Merging all: the first match cannot be saved.
    Ref<KRRecord> anna = stored("Anna", "Berg");
    KRTestFailOperation(KRTestOperation::Save);
    addAll(1);
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(anna.ptr())), std::vector<std::string>{});
    EXPECT_TRUE(resolver->resolved.empty());
    EXPECT_TRUE(isShown());
    // Well past the half second after which the question would appear. Bruno and Cleo have no
    // match, but after a failed save the merge stops and offers nobody.
    base::RunLoop::main().advanceBy(1.0);
    EXPECT_FALSE(screen->unmergedAlertSheet());
    EXPECT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(storedNumbers(KRRecordGetRecordID(anna.ptr())), std::vector<std::string>{});

    // Once the database takes it, creating all works on what was read.
    addAll(0);
    // Creating does not look for matches, so Anna is now there twice: the stored person and the
    // one from the vCard.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Anna Berg", "Anna Berg", "Bruno Castell", "Cleo Dahl"}));
    // Exactly three, which also confirms that none of the failed attempts had been reported
    // earlier.
    EXPECT_EQ(resolver->resolved.size(), 3u);
}

TEST_F(KRUnknownPersonViewControllerTests, TheUnmergedPeopleStayWhenTheirCreationIsRefused) {
    show(makeForVCards(kThreePeople).ptr());
    addAll(1, false);
    // The database is empty, so nobody matches and all three wait for the question.
    ASSERT_EQ(screen->unmergedRecords().size(), 3u);
    base::RunLoop::main().advanceBy(0.5);
    ASSERT_TRUE(screen->unmergedAlertSheet());
    EXPECT_EQ(screen->unmergedAlertSheet()->title(), "3 contacts did not match existing contacts.");
    // Set after the merge step, so the failure hits the creation that the button starts.
    KRTestFailOperation(KRTestOperation::Save);
    screen->unmergedAlertSheet()->tapButtonAtIndex(0);
    driver->settle();
    EXPECT_EQ(storedNames(), std::vector<std::string>{});
    // The waiting people are removed from the list only once they are stored, so a failure here
    // does not lose them.
    EXPECT_EQ(screen->unmergedRecords().size(), 3u);
    EXPECT_TRUE(resolver->resolved.empty());
    EXPECT_TRUE(isShown());
}

// A screen in a popover has no navigation stack to be popped from, so finishing has to dismiss the
// popover instead.
TEST_F(KRUnknownPersonViewControllerTests, AScreenInAPopoverClosesThePopoverOnceAllAreCreated) {
    Ref<KRUnknownPersonViewController_Modern> controller = makeForVCards(kThreePeople);
    // Without show() the test fills the members that addAll() needs and sets the delegate itself,
    // before presenting the popover loads the view.
    screen = controller;
    resolver = base::adoptRef(new Resolver());
    controller->setUnknownPersonViewDelegate(resolver.get());
    Ref<tk::ViewController> host = tk::ViewController::create();
    driver->show(host.ptr());
    Ref<tk::PopoverController> popover = tk::PopoverController::initWithContentViewController(controller.ptr());
    popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(tk::makeRect(10, 10, 20, 20), host->view(),
                                                                             15, false);
    driver->settle();
    ASSERT_TRUE(popover->isPopoverVisible());
    addAll(0);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(resolver->resolved.size(), 3u);
}

// ---- Matching ------------------------------------------------------------------------

TEST_F(KRUnknownPersonViewControllerTests, APersonMatchesOnlyWhenTheSixNameFieldsAgreeIgnoringCase) {
    // Each row pairs a vCard with one stored person and says whether they match. A field that is
    // empty on one side and filled on the other counts as a difference, and a person without any
    // name matches nobody.
    struct Case {
        const char* name;
        Card vCard;
        Card storedPerson;
        bool matches;
    };
    // The rows with signs guard against names being taken as search patterns. In a database
    // pattern "Ann_" would match "Anna" and "A%" would match "Abe"; here both have to fail, while
    // "50%" must still find "50%".
    const Case cases[] = {
        {"first name only, other case", {"Anna", "", ""}, {"ANNA", "", ""}, true},
        {"a middle name on one side only", {"Anna", "", ""}, {"Anna", "", "", "Maria"}, false},
        {"first and last name", {"Anna", "Berg", ""}, {"anna", "BERG", ""}, true},
        {"another last name", {"Anna", "Berg", ""}, {"Anna", "Bergman", ""}, false},
        {"last name only", {"", "Berg", ""}, {"", "berg", ""}, true},
        {"a wildcard is a letter like any other", {"Ann_", "", ""}, {"Anna", "", ""}, false},
        {"a percent sign matches no run of letters", {"A%", "", ""}, {"Abe", "", ""}, false},
        {"a name of signs only is searched for nothing", {"%", "", ""}, {"Anna", "", ""}, false},
        {"signs in the name, equal", {"50%", "", ""}, {"50%", "", ""}, true},
        {"no name at all", {"", "", ""}, {"", "", ""}, false},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A database of its own for each case, so a person stored for an earlier row can't turn up
        // as a match in a later one.
        Ref<KRKinroll> handle = open("case" + std::to_string(folder++));
        Ref<KRRecord> person = addPerson(handle.ptr(), Saving::Pending, c.storedPerson.first, c.storedPerson.last);
        for (auto [property, value] : {std::pair{kKRPersonMiddleNameProperty, c.storedPerson.middle},
                                       std::pair{kKRPersonOrganizationProperty, c.storedPerson.organization}})
            if (!value.empty()) {
                // Empty values are skipped, so a field the table leaves blank is not set on the
                // record at all.
                ASSERT_TRUE(KRRecordSetValue(person.ptr(), property, base::Value(value)));
            }
        ASSERT_TRUE(KRKinrollSave(handle.ptr()));

        Ref<KRUnknownPersonViewController_Modern> controller = makeForVCards({c.vCard});
        // makeForVCards() set the fixture's handle; the search has to run on the database of this
        // case instead.
        controller->setKinroll(handle.ptr());
        ASSERT_EQ(controller->vCards().size(), 1u);
        std::vector<Ref<KRRecord>> found = controller->findMatchingCardsForRecord(controller->vCards()[0].ptr());
        EXPECT_EQ(found.size(), c.matches ? 1u : 0u);
        if (c.matches && !found.empty()) {
            // The screen shares the handle with the test, so the match is the same record object
            // and the pointers can be compared.
            EXPECT_EQ(found[0].ptr(), person.ptr());
        }
    }
}

// Both stored records have empty names and an organization that equals "acme" apart from case, so
// nothing but the kind tells the company from its employee. The search must give the company
// alone.
TEST_F(KRUnknownPersonViewControllerTests, AnOrganizationMatchesOnlyAnOrganization) {
    Ref<KRRecord> company = addPerson(kinroll.get(), Saving::Pending, "", "");
    ASSERT_TRUE(KRRecordSetValue(company.ptr(), kKRPersonOrganizationProperty, base::Value("Acme")));
    // The employee below gets no such kind, which leaves it a person who merely has an
    // organization.
    ASSERT_TRUE(KRRecordSetValue(company.ptr(), kKRPersonKindProperty, base::Value(int64_t(kKRPersonKindOrganization))));
    Ref<KRRecord> employee = addPerson(kinroll.get(), Saving::Pending, "", "");
    ASSERT_TRUE(KRRecordSetValue(employee.ptr(), kKRPersonOrganizationProperty, base::Value("ACME")));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));

    // The last field marks the vCard as an organization, so the record read from it is of the same
    // kind as the stored company.
    Ref<KRUnknownPersonViewController_Modern> controller = makeForVCards({Card{"", "", "", "", "acme", true}});
    std::vector<Ref<KRRecord>> found = controller->findMatchingCardsForRecord(controller->vCards()[0].ptr());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ptr(), company.ptr());
}

}  // namespace
