// The service pickers of both card generations: the service lists, made once
// per process and frozen, and the legacy pickers driven as the legacy card
// opens them (its pickers delegate and its controller layer played by small
// stand-ins): rows, selection, the add row's entry screen and what is reported.

#include "KPUIContact/KRInstantMessagePickerController.h"
#include "KRInstantMessageServicePickerViewController.h"
#include "KPUIContact/KRSocialProfileServicePickerController.h"
#include "KRSocialProfileServicePickerViewController.h"

#include "KRGlimcallStyleProvider.h"
#include "KRSimpleTextInputViewController.h"
#include "KRTabletStyleProvider.h"
#include "LegacyPickerStandIns.h"

#include "Base/PhoneNumbers.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Device.h"

namespace {

using testing_support::PickerDismisserStandIn;
using testing_support::PickersDelegateStandIn;
using testing_support::ToolkitTest;
using Services = std::vector<std::string>;

const Services kIMOutsideChina = {"Skype", "MSN", "GoogleTalk", "Facebook", "AIM",
                                  "Yahoo", "ICQ", "Jabber",     "QQ",       "GaduGadu"};
// The same ten names as above with QQ moved from ninth place to the front; the other nine keep
// their relative order.
const Services kIMInChina = {"QQ", "Skype", "MSN", "GoogleTalk", "Facebook", "AIM", "Yahoo", "ICQ", "Jabber", "GaduGadu"};
// Serves both generations, because with "cn" they agree. Outside China they differ in their first
// two entries, so those lists are written out in the "fr" case.
const Services kSocialInChina = {"sinaweibo", "twitter", "facebook", "flickr", "linkedin", "myspace"};

// One reading of both generations. The values are filled by position here, in readLists() and in
// kListsCases, so a reordered field must be reordered in all three; four fields share a type and
// the compiler would not notice a swap.
struct Lists {
    Services currentIM, currentSocial, legacyIM, legacySocial;
    // Optional to match defaultService(), which gives no value on the base picker. The two
    // defaults are the first entries of the legacy lists in both cases.
    std::optional<std::string> legacyIMDefault, legacySocialDefault;
};
Lists readLists() {
    // A braced list is evaluated from left to right, so the first call made under a country is the
    // one that fixes that list's order.
    return {KRInstantMessagePickerController::defaultServices(),
            KRSocialProfileServicePickerController::defaultServices(),
            KRInstantMessageServicePickerViewController::defaultServices(),
            KRSocialProfileServicePickerViewController::defaultServices(),
            KRInstantMessageServicePickerViewController::defaultService(),
            KRSocialProfileServicePickerViewController::defaultService()};
}

struct ListsCase {
    // Set before the lists are first read. It also becomes the test's name suffix, so it must be
    // unique among the cases and hold only characters a test name allows.
    const char* country;
    // The country of the other case. The expected lists of "cn" and "fr" all differ, so a list
    // built anew after the switch would show up as a mismatch.
    const char* laterCountry;
    Lists expected;
};
// With "cn" the generations give equal lists. With "fr" the current social list starts twitter,
// facebook and the legacy one facebook, twitter, and sinaweibo drops from first to last in both.
const ListsCase kListsCases[] = {
    {"cn", "fr", {kIMInChina, kSocialInChina, kIMInChina, kSocialInChina, "QQ", "sinaweibo"}},
    {"fr",
     "cn",
     {kIMOutsideChina,
      {"twitter", "facebook", "flickr", "linkedin", "myspace", "sinaweibo"},
      kIMOutsideChina,
      {"facebook", "twitter", "flickr", "linkedin", "myspace", "sinaweibo"},
      "Skype",
      "facebook"}},
};

// googletest finds this by argument-dependent lookup and prints the country in a failure instead
// of the raw bytes of the struct.
void PrintTo(const ListsCase& c, std::ostream* os) { *os << c.country; }

class ServiceListsTests : public testing_support::KRTest, public testing::WithParamInterface<ListsCase> {};

// The order is fixed by whichever country is set at the first read, so a case holds only if
// nothing has read the lists earlier in the same process under a country with another order.
TEST_P(ServiceListsTests, TheOrderFollowsTheDefaultCountryAndIsFrozenAtFirstUse) {
    const ListsCase& c = GetParam();
    // Asked again after the country changed, every list keeps its first order.
    for (const char* country : {c.country, c.laterCountry}) {
        SCOPED_TRACE(country);
        // Must come before readLists(): in the first round this is the country that decides the
        // order, in the second it is the change that must have no effect.
        base::PhoneNumbers::setDefaultCountryCode(country);
        const Lists lists = readLists();
        // Both rounds compare with the same expected lists. For "cn", the round under "fr" still
        // wants QQ and sinaweibo in front.
        EXPECT_EQ(lists.currentIM, c.expected.currentIM);
        EXPECT_EQ(lists.currentSocial, c.expected.currentSocial);
        EXPECT_EQ(lists.legacyIM, c.expected.legacyIM);
        EXPECT_EQ(lists.legacySocial, c.expected.legacySocial);
        EXPECT_EQ(lists.legacyIMDefault, c.expected.legacyIMDefault);
        EXPECT_EQ(lists.legacySocialDefault, c.expected.legacySocialDefault);
    }
    // The base lists nothing.
    EXPECT_TRUE(KRServicePickerViewController::defaultServices().empty());
    EXPECT_EQ(KRServicePickerViewController::defaultService(), std::nullopt);
}

// The generator replaces the numeric suffix, so the tests end in /cn and /fr and can be picked by
// country.
INSTANTIATE_TEST_SUITE_P(Countries, ServiceListsTests, testing::ValuesIn(kListsCases),
                         [](const testing::TestParamInfo<ListsCase>& info) { return std::string(info.param.country); });

class KRServicePickerViewControllerTests : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // Set before a picker is made, because the lists are fixed at first use. The row numbers
        // in the tests below rely on the order outside China, with Skype and facebook first.
        base::PhoneNumbers::setDefaultCountryCode("us");
        card = tk::ViewController::create();
        delegate = PickersDelegateStandIn::create();
        dismisser = PickerDismisserStandIn::create();
        // The card has to be on screen before it can present anything, so it is shown and settled
        // here and not in present().
        driver().show(card.get());
        driver().settle();
    }
    void TearDown() override {
        // Some tests end with the picker still up. It is taken down without animation while the
        // members still hold the controllers.
        if (card->presentedViewController()) card->dismissViewControllerAnimated_completion(false, nullptr);
        driver().settle();
        // Members would otherwise live until the fixture is destroyed, which is after the base's
        // TearDown() has run.
        navigation = nullptr;
        picker = nullptr;
        card = nullptr;
        delegate = nullptr;
        dismisser = nullptr;
        ToolkitTest::TearDown();
    }

    // What the legacy card does: a picker for the row's service, presented
    // in a navigation controller.
    KRServicePickerViewController& present(base::Ref<KRServicePickerViewController> made,
                                           const std::optional<std::string>& service) {
        // Kept in the fixture so that table(), rows() and the tests reach the same picker that is
        // on screen.
        picker = made.ptr();
        picker->setDelegate(delegate.get());
        picker->setDismissDelegate(dismisser.get());
        // Replaces the first service, which a new instant message picker selects by itself.
        // Passing no value clears that selection too.
        picker->setSelectedService(service);
        navigation = tk::NavigationController::initWithRootViewController(picker.get());
        card->presentViewController_animated_completion(navigation.get(), true, nullptr);
        // Lets the animated presentation finish; the tests tap rows and read cells right after
        // present() returns.
        driver().settle();
        return *picker;
    }
    tk::TableView* table() { return picker->tableView(); }
    // Each section's rows as shown, with "*" after a row styled as selected.
    std::vector<Services> rows() {
        std::vector<Services> sections;
        for (int64_t s = 0; s < table()->numberOfSections(); ++s) {
            // Added before the rows are read, so a section without rows still appears, as an empty
            // list, and section numbers stay equal to vector indexes.
            sections.emplace_back();
            for (int64_t r = 0; r < table()->numberOfRowsInSection(s); ++r) {
                tk::TableViewCell* shown = table()->cellForRowAtIndexPath(tk::IndexPath{s, r});
                EXPECT_TRUE(shown) << s << "," << r;
                // A missing cell fails the expectation above and is left out rather than
                // dereferenced; the texts after it in that section then sit one index too low.
                if (!shown) continue;
                // For a picker on "twitter" this gives "twitter SERVICE_NAME*" for the chosen row
                // and plain "flickr SERVICE_NAME" for the next one.
                sections.back().push_back(shown->textLabel()->text() +
                                          (shown->accessoryType() == tk::TableViewCellAccessoryCheckmark ? "*" : ""));
            }
        }
        return sections;
    }
    // Compares with the navigation controller from present(). Before present() both sides are null
    // and this would answer true, so it means something only afterwards, once the driver has
    // settled.
    bool pickerIsUp() const { return card->presentedViewController() == navigation.get(); }

    base::RefPtr<tk::ViewController> card;
    base::RefPtr<PickersDelegateStandIn> delegate;
    base::RefPtr<PickerDismisserStandIn> dismisser;
    base::RefPtr<KRServicePickerViewController> picker;
    base::RefPtr<tk::NavigationController> navigation;
};

TEST_F(KRServicePickerViewControllerTests, AListedServiceIsMarkedInSectionZeroAndSectionOneHoldsOnlyTheAddRow) {
    present(KRSocialProfileServicePickerViewController::init(), "twitter");
    EXPECT_EQ(picker->title(), "Service");
    // Asserted rather than expected, because the next line dereferences the item.
    ASSERT_TRUE(picker->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(picker->navigationItem()->leftBarButtonItem()->systemItem(), tk::BarButtonSystemItemCancel);
    // Both kinds show the database's "%@ SERVICE_NAME" text of the service.
    EXPECT_EQ(rows(), (std::vector<Services>{{"facebook SERVICE_NAME", "twitter SERVICE_NAME*", "flickr SERVICE_NAME",
                                              "linkedin SERVICE_NAME", "myspace SERVICE_NAME", "sinaweibo SERVICE_NAME"},
                                             {"Add Custom Service"}}));
    // facebook is row 0 and twitter row 1 of the list used outside China.
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{0, 1}));
    // A listed service does not count as custom, which is why section one shows just the add row
    // here.
    EXPECT_EQ(picker->customService(), std::nullopt);
    EXPECT_EQ(table()->cellForRowAtIndexPath(tk::IndexPath{0, 0})->reuseIdentifier(), "KRServicePickerReuseCell");
}

TEST_F(KRServicePickerViewControllerTests, AServiceOutsideTheListIsTheFirstRowOfSectionOneSelected) {
    base::Ref<KRInstantMessageServicePickerViewController> made = KRInstantMessageServicePickerViewController::init();
    // Made, it selects the first service.
    EXPECT_EQ(made->selectedService(), "Skype");
    EXPECT_EQ(made->selectedIndexPath(), (tk::IndexPath{0, 0}));
    present(made, "Signal");
    // The custom service takes row 0 and pushes the add row to row 1. A test that taps the add row
    // at {1, 0} therefore needs a picker without a custom service.
    EXPECT_EQ(rows()[1], (Services{"Signal*", "Add Custom Service"}));
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{1, 0}));
    EXPECT_EQ(picker->customService(), "Signal");
    // No "*" here: the mark that the new picker had on Skype is gone.
    EXPECT_EQ(rows()[0].front(), "Skype SERVICE_NAME");

    // Tapping the custom row reports it, and the picker is dismissed.
    table()->tapRowAtIndexPath(tk::IndexPath{1, 0});
    EXPECT_EQ(delegate->reports, (Services{"item Signal"}));
    // This is the table's own highlighted row, not the picker's selectedIndexPath(). It is cleared
    // by the time the tap returns, before the picker leaves the screen.
    EXPECT_EQ(table()->indexPathForSelectedRow(), std::nullopt);
    driver().settle();
    EXPECT_FALSE(pickerIsUp());
}

// Selecting nothing differs from not setting a service: a new picker would otherwise stand on
// Skype at {0, 0}.
TEST_F(KRServicePickerViewControllerTests, SelectingNoServiceMarksNoRow) {
    present(KRInstantMessageServicePickerViewController::init(), std::nullopt);
    EXPECT_EQ(picker->selectedService(), std::nullopt);
    EXPECT_EQ(picker->selectedIndexPath(), std::nullopt);
    const std::vector<Services> shown = rows();
    // Guards the index in the next line; a missing section ends the test instead of reading past
    // the vector.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (Services{"Add Custom Service"}));
    for (const auto& section : shown)
        for (const auto& text : section) EXPECT_EQ(text.find('*'), std::string::npos) << text;

    // A later listed choice restyles only that row.
    table()->tapRowAtIndexPath(tk::IndexPath{0, 2});
    // Row 2 after Skype and MSN. The report carries the bare service name, not the "GoogleTalk
    // SERVICE_NAME" text that the row shows.
    EXPECT_EQ(delegate->reports, (Services{"item GoogleTalk"}));
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{0, 2}));
}

TEST_F(KRServicePickerViewControllerTests, AListedTapMovesTheMarkAndReportsAndANoKeepsThePickerUp) {
    // Set before the tap, since the delegate is asked while the tap is handled.
    delegate->answer = false;
    present(KRInstantMessageServicePickerViewController::init(), "MSN");
    // MSN is row 1 and Facebook row 3, so the checks below cover both the row that loses the mark
    // and the row that gains it.
    table()->tapRowAtIndexPath(tk::IndexPath{0, 3});
    EXPECT_EQ(delegate->reports, (Services{"item Facebook"}));
    EXPECT_EQ(picker->selectedService(), "Facebook");
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{0, 3}));
    EXPECT_EQ(rows()[0][1], "MSN SERVICE_NAME");
    EXPECT_EQ(rows()[0][3], "Facebook SERVICE_NAME*");
    // A dismissal would finish in here; without settling, the picker could still look up although
    // it was on its way out.
    driver().settle();
    EXPECT_TRUE(pickerIsUp());
    EXPECT_EQ(dismisser->dismissals, 0);

    // Cancel reports no service.
    picker->navigationItem()->leftBarButtonItem()->sendAction();
    EXPECT_EQ(delegate->reports.back(), "item (nothing)");
}

TEST_F(KRServicePickerViewControllerTests, TheAddRowTakesACustomServiceFromAPresentedEntryScreen) {
    present(KRInstantMessageServicePickerViewController::init(), "AIM");
    // AIM is in the list, so section one holds no custom row and the add row is at {1, 0}.
    table()->tapRowAtIndexPath(tk::IndexPath{1, 0});
    driver().settle();
    EXPECT_TRUE(delegate->reports.empty());
    // On the phone the entry screen comes in a navigation controller of its own.
    auto* wrapper = dynamic_cast<tk::NavigationController*>(picker->presentedViewController());
    ASSERT_TRUE(wrapper);
    auto* entry = dynamic_cast<KRSimpleTextInputViewController*>(wrapper->topViewController());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title(), "Custom Service");
    EXPECT_EQ(entry->placeholder(), "Service");
    // The picker sits between the two screens: the entry screen reports to it, and it passes the
    // result on to its own delegate.
    EXPECT_EQ(entry->delegate(), picker.get());
    // The add row is not the selection.
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{0, 4}));

    // Typing goes to the first responder, which is the entry field once the presentation has
    // settled.
    driver().type("Signal");
    // sendAction() also tells whether the button acted; with an empty field Save is disabled and
    // this would stop the test.
    ASSERT_TRUE(entry->navigationItem()->rightBarButtonItem()->sendAction());
    EXPECT_EQ(delegate->reports, (Services{"item Signal"}));
    EXPECT_EQ(picker->customService(), "Signal");
    // The same index path as the add row tapped above, but it now belongs to the custom service,
    // and the add row has moved down to {1, 1}.
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{1, 0}));
    driver().settle();
    EXPECT_FALSE(pickerIsUp());
}

TEST_F(KRServicePickerViewControllerTests, CancellingTheEntryScreenReportsThePreviousService) {
    present(KRSocialProfileServicePickerViewController::init(), "linkedin");
    // The provider has to be in place before the tap, because the choice between pushing and
    // presenting is made when the entry screen opens.
    picker->setStyleProvider(KRTabletStyleProvider::defaultStyleProvider());
    table()->tapRowAtIndexPath(tk::IndexPath{1, 0});
    driver().settle();
    // A provider that pushes the label creator gets the entry screen pushed.
    auto* entry = dynamic_cast<KRSimpleTextInputViewController*>(navigation->topViewController());
    ASSERT_TRUE(entry);
    EXPECT_FALSE(picker->presentedViewController());
    entry->navigationItem()->leftBarButtonItem()->sendAction();
    // Cancel gives the picker no value, and the picker turns that into a report of the service it
    // already had. Cancel on the picker itself reports nothing instead.
    EXPECT_EQ(delegate->reports, (Services{"item linkedin"}));
    EXPECT_EQ(picker->customService(), std::nullopt);
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{0, 3}));
}

TEST_F(KRServicePickerViewControllerTests, TheEntryScreenIsPushedInASheetOrForAProviderThatPushesElsePresented) {
    // The phone provider (style 3) never pushes; the tablet one always does.
    enum class Provider { Default, NonPushing, Tablet };
    // One way of showing the picker and the expected route of its entry screen. The last two cases
    // share idiom and style, so the provider alone makes the difference between presenting and
    // pushing.
    struct Case {
        const char* name;
        tk::UserInterfaceIdiom idiom;
        tk::ModalPresentationStyle style;
        Provider provider;
        bool pushed;
    };
    const Case cases[] = {
        {"phone, full screen", tk::UserInterfaceIdiomPhone, tk::ModalPresentationFullScreen, Provider::Default, false},
        {"phone, pushing provider", tk::UserInterfaceIdiomPhone, tk::ModalPresentationFullScreen, Provider::Tablet, true},
        {"tablet form sheet", tk::UserInterfaceIdiomTablet, tk::ModalPresentationFormSheet, Provider::NonPushing, true},
        {"tablet full screen", tk::UserInterfaceIdiomTablet, tk::ModalPresentationFullScreen, Provider::NonPushing,
         false},
        {"tablet, its own provider", tk::UserInterfaceIdiomTablet, tk::ModalPresentationFullScreen, Provider::Default,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the picker is made, so that the picker runs under the case's idiom from the
        // start.
        tk::Device::current().setUserInterfaceIdiom(c.idiom);
        // Made directly rather than through present(), because the modal style must be set on the
        // container before presentation. The picker keeps its first service, Skype, so the add row
        // is at {1, 0}.
        picker = KRInstantMessageServicePickerViewController::init();
        if (c.provider == Provider::NonPushing)
            picker->setStyleProvider(KRStyleProvider::defaultStyleProviderForStyle(3));
        if (c.provider == Provider::Tablet) picker->setStyleProvider(KRTabletStyleProvider::defaultStyleProvider());
        navigation = tk::NavigationController::initWithRootViewController(picker.get());
        navigation->setModalPresentationStyle(c.style);
        card->presentViewController_animated_completion(navigation.get(), false, nullptr);
        driver().settle();
        table()->tapRowAtIndexPath(tk::IndexPath{1, 0});
        driver().settle();
        // A pushed entry screen joins the picker on the same stack, giving 2; a presented one
        // leaves the picker alone there, giving 1.
        EXPECT_EQ(navigation->viewControllers().size(), c.pushed ? 2u : 1u);
        EXPECT_EQ(picker->presentedViewController() != nullptr, !c.pushed);
        // Takes down the picker together with anything it presented, so the card is free to
        // present the next case.
        card->dismissViewControllerAnimated_completion(false, nullptr);
        driver().settle();
    }
}

TEST_F(KRServicePickerViewControllerTests, AProviderWithoutAnOpaqueBackgroundTakesTheTablesBackgroundViewAway) {
    base::Ref<KRInstantMessageServicePickerViewController> made = KRInstantMessageServicePickerViewController::init();
    // Put there by hand so that there is something to lose; otherwise the last check could pass
    // without the provider having done anything.
    made->tableView()->setBackgroundView(tk::View::create());
    made->setStyleProvider(KRStyleProvider::defaultStyleProvider());
    // The default provider leaves the view in place, which ties its later removal to the second
    // provider and not to setting a provider as such.
    EXPECT_TRUE(made->tableView()->backgroundView());
    made->setStyleProvider(KRGlimcallStyleProvider::defaultStyleProvider());
    EXPECT_FALSE(made->tableView()->backgroundView());
}

}  // namespace
