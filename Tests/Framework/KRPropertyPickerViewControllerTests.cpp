// The legacy card's add-field picker, driven as the card opens it (its
// pickers delegate and its controller layer played by small stand-ins): which
// properties are offered for the policies of the card's accounts and in which
// sections, what a tap reports through the legacy picker base, and the
// controller's own setup.

#include "KRPropertyPickerViewController.h"

#include "KRGlimcallStyleProvider.h"
#include "KRStyleProvider.h"
#include "LegacyPickerStandIns.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/Label.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

#include <string>
#include <vector>

namespace {

using testing_support::PickerDismisserStandIn;
using testing_support::PickersDelegateStandIn;
using testing_support::ToolkitTest;
using Rows = std::vector<std::vector<std::string>>;
using Reports = std::vector<std::string>;

// What the card's data source offers (every optional property, in its own
// order), with properties that are never optional mixed in.
const std::vector<KRPropertyID> kOffered = {
    kKRPersonNoteProperty,
    kKRPersonPhoneProperty,
    kKRPersonDateProperty,
    kKRPersonJobTitleProperty,
    kKRPersonSocialProfileProperty,
    kKRPersonBirthdayProperty,
    kKRPersonNicknameProperty,
    kKRPersonEmailProperty,
    kKRPersonPrefixProperty,
    kKRPersonInstantMessageProperty,
    kKRPersonRelatedNamesProperty,
    kKRPersonAddressProperty,
    kKRPersonDepartmentProperty,
    kKRPersonFirstNameProperty,
    kKRCardPropertyPickerTwitterProperty,
    kKRPersonSuffixProperty,
    kKRPersonMiddleNameProperty,
    kKRPersonFirstNamePhoneticProperty,
    kKRPersonLastNamePhoneticProperty,
};

// Every offered optional property, filed.
const Rows kEverything = {
    {"Nickname", "Prefix", "Suffix", "Middle name", "Phonetic first name", "Phonetic last name"},
    {"Job title", "Department"},
    {"Twitter"},
    {"Social profile"},
    {"Instant message"},
    {"Date", "Birthday"},
    {"Related name"},
    {"Notes"},
};

// A policy with the given maximum for each property; any other property is not limited.
base::RefPtr<KRPolicy> policyLimiting(const std::vector<std::pair<KRPropertyID, int>>& maxima) {
    // Turns each pair into one rule for person records: {{kKRPersonNoteProperty, 0}} becomes the
    // single rule {kKRPersonType, kKRPersonNoteProperty, 0, nullopt}. A maximum of 0 is how the
    // tests make an account refuse a property.
    std::vector<kr_detail::PolicyRule> rules;
    for (auto [property, maximum] : maxima) rules.push_back({kKRPersonType, property, maximum, std::nullopt});
    return KRPolicy::create(std::move(rules));
}
// Gives each entry of kOffered a maximum of 0, so an account with this policy refuses whatever the
// card can offer in these tests. It is built from kOffered itself, so a property added there is
// refused here too. Properties outside that list stay unlimited.
base::RefPtr<KRPolicy> policyAllowingNothing() {
    std::vector<std::pair<KRPropertyID, int>> maxima;
    for (KRPropertyID property : kOffered) maxima.emplace_back(property, 0);
    return policyLimiting(maxima);
}

// Hears the choice and the default value the picker carries while it is reported.
class AddFieldDelegateStandIn : public PickersDelegateStandIn {
public:
    static base::Ref<AddFieldDelegateStandIn> create() { return base::adoptRef(new AddFieldDelegateStandIn); }
    bool pickerViewController_shouldDismissAfterSelectingItem(KRPickerViewController* picker,
                                                              const base::Value& item) override {
        // The default value is read from the picker inside the call, because it belongs to the tap
        // being reported and a later tap changes it. Item and default go into one string, so the
        // tests check them as a pair, as in "item 25 default twitter".
        reports.push_back("item " + describe(item) + " default " + describe(picker->defaultValue()));
        return answer;
    }
};

// Plays the card: a plain view controller on screen, from which present() puts up a new picker
// inside a navigation controller. The delegate and the dismisser live as long as the fixture, so
// what they record adds up over several presentations until a test clears it.
class KRPropertyPickerViewControllerTests : public ToolkitTest {
protected:
    // The base class goes first because driver() belongs to it. The card is shown and settled
    // here, so that a test can present on it at once.
    void SetUp() override {
        ToolkitTest::SetUp();
        card = tk::ViewController::create();
        driver().show(card.get());
        driver().settle();
    }
    // Lets go of the objects from the presented side inwards, the card last. The delegate and the
    // dismisser are not dropped here; they go with the fixture and so are still there while the
    // picker is released.
    void releaseTestObjects() override {
        navigation = nullptr;
        picker = nullptr;
        card = nullptr;
    }

    // What the card does when its add-field row is tapped: the picker with
    // the policies and properties, presented in a navigation controller.
    void present(KRCardPropertyPickerPolicies policies, std::vector<KRPropertyID> properties = kOffered,
                 base::RefPtr<KRStyleProviderProtocol> provider = nullptr) {
        // Starts from a new picker on each call, replacing the one of an earlier call. Policies,
        // properties and delegates are all given before the picker is presented, so the first rows
        // a test reads already reflect them.
        picker = KRPropertyPickerViewController::initWithFormfileName_bundle(std::nullopt, nullptr);
        picker->setStyleProvider(std::move(provider));
        picker->setPolicies(std::move(policies));
        picker->setProperties(std::move(properties));
        picker->setDelegate(delegate.ptr());
        picker->setDismissDelegate(dismisser.ptr());
        navigation = tk::NavigationController::initWithRootViewController(picker.get());
        // The navigation controller is what the card presents, not the picker itself, and
        // pickerIsUp() relies on that. The presentation is animated, so the settle after it is
        // needed before rows are read or tapped.
        card->presentViewController_animated_completion(navigation.get(), true, nullptr);
        driver().settle();
    }
    tk::TableView* table() { return picker->tableView(); }
    // The cell of the row, scrolled into view as the user would.
    tk::TableViewCell* shownCell(tk::IndexPath path) {
        // Not animated, so the row is already in place when the next line asks the table for its
        // cell.
        table()->scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionMiddle, false);
        return table()->cellForRowAtIndexPath(path);
    }
    // Each section's rows as the table shows them.
    Rows rows() {
        // An empty section is kept as an empty inner list. That keeps {{}}, one section without
        // rows, apart from {}, no section at all, and several tests depend on the difference.
        Rows sections;
        for (int64_t s = 0; s < table()->numberOfSections(); ++s) {
            sections.emplace_back();
            for (int64_t r = 0; r < table()->numberOfRowsInSection(s); ++r) {
                tk::TableViewCell* shown = shownCell(tk::IndexPath{s, r});
                // EXPECT does not stop the test, so the next line checks the cell again. A row
                // without a cell fails the test and is left out of the result instead of being
                // dereferenced.
                EXPECT_TRUE(shown) << s << "," << r;
                if (shown) sections.back().push_back(shown->textLabel()->text());
            }
        }
        return sections;
    }
    // Scrolls to the row showing the text and taps it.
    void tap(const std::string& text) {
        // Looks the row up through shownCell(), which also scrolls it into view, and only then
        // hands the text to the driver for the tap. The first row with that text ends the search;
        // the failure below is reached when no row has it.
        for (int64_t s = 0; s < table()->numberOfSections(); ++s)
            for (int64_t r = 0; r < table()->numberOfRowsInSection(s); ++r)
                if (tk::TableViewCell* shown = shownCell(tk::IndexPath{s, r});
                    shown && shown->textLabel()->text() == text)
                    return testing_support::tapRowWithText(driver(), *table(), text);
        ADD_FAILURE() << "no row " << text;
    }
    // After present() the navigation pointer is never null, so a card that presents nothing gives
    // false here.
    bool pickerIsUp() const { return card->presentedViewController() == navigation.get(); }

    base::RefPtr<tk::ViewController> card;
    base::RefPtr<KRPropertyPickerViewController> picker;
    base::RefPtr<tk::NavigationController> navigation;
    // Each test gets its own fixture object, so the reports start empty and an answer set to false
    // in one test does not carry over to the next.
    base::Ref<AddFieldDelegateStandIn> delegate = AddFieldDelegateStandIn::create();
    base::Ref<PickerDismisserStandIn> dismisser = PickerDismisserStandIn::create();
};

TEST_F(KRPropertyPickerViewControllerTests, OffersTheOptionalPropertiesSomeAccountAcceptsInFixedSections) {
    // The policies are held as functions, so a case's policy objects are made when its turn comes
    // in the loop and not while the table is filled in. The expected rows are compared with their
    // sections, so both the filing and the order count.
    struct Case {
        const char* name;
        std::function<KRCardPropertyPickerPolicies()> policies;
        Rows expected;
    } cases[] = {
        {"no accounts: one empty section", [] { return KRCardPropertyPickerPolicies{}; }, {{}}},
        {"an account that accepts nothing", [] { return KRCardPropertyPickerPolicies{policyAllowingNothing()}; }, {{}}},
        {"an account without a policy accepts everything", [] { return KRCardPropertyPickerPolicies{nullptr}; },
         kEverything},
        {"no social profiles: neither the Twitter nor the social-profile row",
         [] {
             // Just the social-profile property is limited, yet the Twitter row goes as well: that
             // row stands or falls with the social-profile rule. Entries 2 and 3 of kEverything
             // drop out and the later sections move up, as no empty section is kept between them.
             return KRCardPropertyPickerPolicies{policyLimiting({{kKRPersonSocialProfileProperty, 0}})};
         },
         {kEverything[0], kEverything[1], kEverything[4], kEverything[5], kEverything[6], kEverything[7]}},
        {"one value is enough",
         [] {
             // The boundary next to the case above: a maximum of 0 hides both rows, a maximum of 1
             // brings both back.
             return KRCardPropertyPickerPolicies{policyLimiting({{kKRPersonSocialProfileProperty, 1}})};
         },
         kEverything},
        {"mixed: a property is offered when any account accepts it",
         [] {
             // Three accounts, traced by property: notes and nickname have 0 in each of them and
             // go. Date has 0, 0 and 2, so the third account keeps it. Birthday is unlimited in
             // the first and 0 in the other two, so the first keeps it. The Notes section
             // disappears whole, while the first section loses just its Nickname row.
             return KRCardPropertyPickerPolicies{
                 policyLimiting({{kKRPersonNoteProperty, 0}, {kKRPersonNicknameProperty, 0}, {kKRPersonDateProperty, 0}}),
                 policyAllowingNothing(),
                 policyLimiting({{kKRPersonNoteProperty, 0},
                                 {kKRPersonNicknameProperty, 0},
                                 {kKRPersonDateProperty, 2},
                                 {kKRPersonBirthdayProperty, 0}}),
             };
         },
         {{"Prefix", "Suffix", "Middle name", "Phonetic first name", "Phonetic last name"},
          {"Job title", "Department"},
          {"Twitter"},
          {"Social profile"},
          {"Instant message"},
          {"Date", "Birthday"},
          {"Related name"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        present(c.policies());
        EXPECT_EQ(rows(), c.expected);
        // The card has to be free again before the next case presents on it, so the dismissal is
        // not animated and is settled at once.
        card->dismissViewControllerAnimated_completion(false, nullptr);
        driver().settle();
    }
}

TEST_F(KRPropertyPickerViewControllerTests, ThePropertyListFollowsTheGivenListWhenSetAgain) {
    // {nullptr} is a list with one account that has no policy, not an empty list, so nothing is
    // filtered by policy here. The phone number is dropped because it is not an optional property,
    // which leaves one empty section.
    present({nullptr}, {kKRPersonPhoneProperty});
    EXPECT_EQ(rows(), (Rows{{}})) << "nothing optional given";
    // Set while the picker is on screen: the table has to show the new rows without being
    // presented again.
    picker->setProperties(std::vector<KRPropertyID>{kKRPersonBirthdayProperty, kKRPersonNoteProperty});
    EXPECT_EQ(rows(), (Rows{{"Birthday"}, {"Notes"}}));
    picker->setProperties(std::nullopt);
    EXPECT_EQ(rows(), (Rows{{"Birthday"}, {"Notes"}})) << "no list changes nothing";
    // An empty list, unlike no list, does replace the old one, and the table falls back to its
    // single empty section.
    picker->setProperties(std::vector<KRPropertyID>{});
    EXPECT_EQ(rows(), (Rows{{}}));
}

// The Twitter row is no property of its own once tapped. Both it and the social-profile row report
// item 25, and just the default value, "twitter" or nothing, tells the delegate which of them was
// chosen.
TEST_F(KRPropertyPickerViewControllerTests, ATapReportsThePropertyAndTheTwitterRowItsService) {
    struct Case {
        const char* row;
        Reports reports;
    } cases[] = {
        {"Twitter", {"item 25 default twitter"}},
        {"Social profile", {"item 25 default (nothing)"}},
        {"Notes", {"item 13 default (nothing)"}},
        {"Phonetic first name", {"item 6 default (nothing)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The delegate and the dismisser are shared by the cases, so their records are reset
        // before each one; otherwise the second case would also see the first one's report.
        delegate->reports.clear();
        dismisser->dismissals = 0;
        present({nullptr});
        tap(c.row);
        EXPECT_EQ(delegate->reports, c.reports);
        // The dismissal is counted right after the tap. Whether the picker has left the screen is
        // asked after the settle, when the transition is over.
        EXPECT_EQ(dismisser->dismissals, 1);
        driver().settle();
        EXPECT_FALSE(pickerIsUp());
    }
}

TEST_F(KRPropertyPickerViewControllerTests, ATurnedDownChoiceKeepsThePickerUpAndLeavesNoServiceBehind) {
    // With this answer the picker stays up after a choice, so one presentation can take several
    // taps in a row.
    delegate->answer = false;
    present({nullptr});
    // The order matters: Twitter goes first, so a service left behind by the refused choice would
    // show up as the default value in the report of the second tap.
    tap("Twitter");
    tap("Social profile");
    // The left button is Cancel. It goes through the same delegate call with no item, and here it
    // is turned down like a choice, so the picker stays up after it too.
    picker->navigationItem()->leftBarButtonItem()->sendAction();
    EXPECT_EQ(delegate->reports,
              (Reports{"item 25 default twitter", "item 25 default (nothing)", "item (nothing) default (nothing)"}));
    EXPECT_EQ(dismisser->dismissals, 0);
    driver().settle();
    EXPECT_TRUE(pickerIsUp());

    // Shown again, the row tapped last is no longer selected.
    table()->selectRowAtIndexPath_animated_scrollPosition(tk::IndexPath{0, 0}, false, tk::TableViewScrollPositionNone);
    // Called by hand in place of a real reappearance. The row was selected just before, so an
    // empty selection afterwards is the work of this call.
    picker->viewWillAppear(false);
    EXPECT_EQ(table()->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(KRPropertyPickerViewControllerTests, TheControllerTitlesItselfAndDressesItsRowsFromTheStyleProvider) {
    base::Ref<KRStyleProvider> glimcall = KRGlimcallStyleProvider::defaultStyleProvider();
    // The clear background and the absent background view expected further down hold for a
    // provider that asks for no opaque background, so the test stops here if that does not apply.
    ASSERT_FALSE(glimcall->labelPickerUsesOpaqueBackground()) << "on the phone";
    present({nullptr}, {kKRPersonSocialProfileProperty}, glimcall);
    EXPECT_EQ(picker->title(), "Add Field");
    EXPECT_TRUE(picker->hidesBottomBarWhenPushed());
    ASSERT_TRUE(picker->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(picker->navigationItem()->leftBarButtonItem()->systemItem(), tk::BarButtonSystemItemCancel);
    EXPECT_EQ(picker->view(), picker->propertyPicker());
    // The cast turns the controller into its delegate base, so that the comparison is made between
    // pointers of the same type.
    EXPECT_EQ(picker->propertyPicker()->delegate(), static_cast<KRCardPropertyPickerDelegate*>(picker.get()));
    EXPECT_EQ(picker->propertyPicker()->styleProvider(), glimcall.ptr());
    EXPECT_EQ(picker->view()->frame().size.width, navigation->view()->bounds().size.width) << "it follows its parent";
    EXPECT_GT(picker->view()->frame().size.height, 0);
    EXPECT_EQ(table()->frame().size, picker->view()->bounds().size);
    EXPECT_TRUE(tk::Color::clearColor()->isEqual(picker->view()->backgroundColor()));
    EXPECT_FALSE(table()->backgroundView());
    EXPECT_GT(table()->contentSize().height, 0);
    EXPECT_EQ(picker->contentSizeForViewInPopover().height, table()->contentSize().height) << "a popover fits the rows";

    // The single property given above yields two sections: Twitter at {0, 0} and the social
    // profile at {1, 0}. The tag holds the row's own identifier, so the Twitter cell can be told
    // from the other, although a tap on either reports the same property.
    struct Row {
        tk::IndexPath path;
        int64_t tag;
    } shownRows[] = {{{0, 0}, kKRCardPropertyPickerTwitterProperty}, {{1, 0}, kKRPersonSocialProfileProperty}};
    for (const Row& row : shownRows) {
        tk::TableViewCell* cell = table()->cellForRowAtIndexPath(row.path);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), kKRCardPropertyPickerReuseIdentifier);
        EXPECT_EQ(cell->tag(), row.tag);
        EXPECT_TRUE(glimcall->personLabelColor()->isEqual(cell->textLabel()->textColor()));
        EXPECT_TRUE(glimcall->cardCellBackgroundColor()->isEqual(cell->backgroundColor()));
    }

    // The caller owns the struct and the controller fills it in.
    tk::RotationContentSettings settings;
    picker->getRotationContentSettings(&settings);
    EXPECT_EQ(settings.rotationDuration, 32.0f);
    EXPECT_TRUE(settings.shouldRasterize);
}

// A delegate of the property list alone, that hears plain choices only.
class PlainListDelegate : public base::Object,
                          public KRCardPropertyPickerDelegate,
                          public KRCardPropertyPickerDelegate::Opt_propertyPicker_selectedProperty {
public:
    static base::Ref<PlainListDelegate> create() { return base::adoptRef(new PlainListDelegate); }
    // The test below fills and taps the list with no style provider at all.
    KRStyleProviderProtocol* styleProvider() const override { return nullptr; }
    // The one optional method this delegate has. It cannot be told a default value, so the list
    // has to fall back to this method, for the Twitter row as well.
    void propertyPicker_selectedProperty(KRCardPropertyPicker*, KRPropertyID property) override {
        heard.push_back(property);
    }
    std::vector<KRPropertyID> heard;
};

TEST_F(KRPropertyPickerViewControllerTests, AListDelegateWithoutTheDefaultValueHearsTheSocialProfileProperty) {
    base::Ref<KRCardPropertyPicker> list = KRCardPropertyPicker::initWithFrame(tk::Rect{0, 0, 320, 480});
    base::Ref<PlainListDelegate> hearer = PlainListDelegate::create();
    list->setDelegate(hearer.ptr());
    list->setProperties(std::vector<KRPropertyID>{kKRPersonSocialProfileProperty});
    // Without accounts nobody accepts the property, so sections() is empty. The table in the first
    // test still shows one empty section in that state, so the two are not interchangeable.
    EXPECT_EQ(list->sections(), (KRCardPropertyPicker::Sections{})) << "made without policies";
    // A new list with one account that has no policy. It replaces the first one, so the delegate
    // and the properties have to be set again.
    list = KRCardPropertyPicker::initWithFrame_policies(tk::Rect{0, 0, 320, 480}, {nullptr});
    list->setDelegate(hearer.ptr());
    list->setProperties(std::vector<KRPropertyID>{kKRPersonSocialProfileProperty});
    // {0, 0} is the Twitter row and {1, 0} the social-profile row. Both are heard as the
    // social-profile property, so this delegate cannot tell them apart.
    list->tableView()->tapRowAtIndexPath(tk::IndexPath{0, 0});
    list->tableView()->tapRowAtIndexPath(tk::IndexPath{1, 0});
    EXPECT_EQ(hearer->heard, (std::vector<KRPropertyID>{kKRPersonSocialProfileProperty, kKRPersonSocialProfileProperty}));
}

// The policies a card hands the picker, read from its people's accounts.
class CardPoliciesTests : public testing_support::DatabaseHandleTest {};

TEST_F(CardPoliciesTests, APersonInAnAccountWithoutAPolicyKeepsEveryPropertyOffered) {
    // Two accounts: "Local" has no policy, "Strict" has one whose single rule sets the maximum for
    // notes to 0.
    KRTestSourceSeed withoutPolicy;
    withoutPolicy.name = "Local";
    KRTestSourceSeed noNotes;
    noNotes.name = "Strict";
    noNotes.type = kKRSourceTypeExchange;
    noNotes.hasPolicy = true;
    noNotes.policyRules = {{kKRPersonType, kKRPersonNoteProperty, 0, std::nullopt}};
    KRRecordRef local = KRTestSeedSource(kinroll.get(), withoutPolicy);
    KRRecordRef strict = KRTestSeedSource(kinroll.get(), noNotes);
    ASSERT_TRUE(local && strict);
    base::RefPtr<KRUIPerson> atHome =
        KRUIPerson::personWithKRPerson(KRTestSeedPerson(kinroll.get(), local, {{kKRPersonFirstNameProperty, "Ann"}}));
    base::RefPtr<KRUIPerson> atWork =
        KRUIPerson::personWithKRPerson(KRTestSeedPerson(kinroll.get(), strict, {{kKRPersonFirstNameProperty, "Ann"}}));
    ASSERT_TRUE(atHome && atWork);

    struct Case {
        const char* name;
        const KRUIPerson* person;
        bool noteOffered;
    } cases[] = {
        {"in the account without a policy", atHome.get(), true},
        {"in the account that takes no note", atWork.get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is empty because nothing is laid out; the list is made to be asked about its
        // policies. The two people are not linked yet, so each is judged by the account it is in.
        base::Ref<KRCardPropertyPicker> list = KRCardPropertyPicker::initWithFrame_policies(
            tk::Rect{}, KRCardPropertyPicker::policiesForAllLinkedPeopleOfPerson(*c.person));
        EXPECT_EQ(list->propertyIsAllowed(kKRPersonNoteProperty), c.noteOffered);
        // The strict policy has no rule for the nickname, so this holds in both accounts.
        EXPECT_TRUE(list->propertyIsAllowed(kKRPersonNicknameProperty));
    }

    // Linked, the note is still offered: the account without a policy takes it.
    ASSERT_TRUE(atHome->linkToPerson(*atWork));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    // The person is made again from the record after the save, so that it is read with the link in
    // place. The count of 2 below includes the person itself.
    base::RefPtr<KRUIPerson> linked = KRUIPerson::personWithKRPerson(atHome->record());
    ASSERT_TRUE(linked);
    ASSERT_EQ(linked->linkedPeopleCount(), 2u);
    base::Ref<KRCardPropertyPicker> list = KRCardPropertyPicker::initWithFrame_policies(
        tk::Rect{}, KRCardPropertyPicker::policiesForAllLinkedPeopleOfPerson(*linked));
    // One entry for each linked person, the one without a policy included. If that entry were left
    // out, the strict policy alone would decide and the note would no longer be offered.
    EXPECT_EQ(list->policies().size(), 2u);
    EXPECT_TRUE(list->propertyIsAllowed(kKRPersonNoteProperty));
}

}  // namespace
