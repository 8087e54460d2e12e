// The car-display list on a car screen: who can be chosen (and is drawn so),
// what a tap opens, the banner over the list and its rule, and the data
// source that marks no row as the user's card.

#include "DashlineFixtures.h"

#include "KRDashlineKnobTransportButton.h"
#include "KRDashlineNoContentBannerView.h"

#include "Base/Preferences.h"
#include "ContactsDatabase/KRTestSupport.h"

namespace {

using KRDashlineContactsListTests = DashlineTest;

TEST_F(KRDashlineContactsListTests, OnlyPeopleWithAPhoneOrAnAddressCanBeChosen) {
    connectKnobScreen();
    addPersonWith("Phone", {"555-0100"});
    addPersonWith("Mail", {}, {"ann@example.com"});
    addPersonWith("Street", {}, {}, {"1 Main Street"});
    const KRRecordID refused = addPersonWith("Refused", {"555-0101"});
    base::Ref<DashlineHost> host = DashlineHost::create();
    host->refused = {refused};
    showBrowser(host.ptr());

    EXPECT_TRUE(drawnSelectable("Phone"));
    EXPECT_FALSE(drawnSelectable("Mail"));
    EXPECT_TRUE(drawnSelectable("Street"));
    // The host's NO wins over the phone number.
    EXPECT_FALSE(drawnSelectable("Refused"));
    EXPECT_NE(std::find(host->asked.begin(), host->asked.end(), refused), host->asked.end());

    // Rows that cannot be chosen open nothing and do not stay selected.
    for (const char* last : {"Mail", "Refused"}) {
        EXPECT_FALSE(tapRow(last)) << last;
        EXPECT_EQ(browser->viewControllers().size(), 1u) << last;
        EXPECT_FALSE(list()->tableView()->indexPathForSelectedRow()) << last;
    }

    // The address is enough where the country supports the car: its row
    // offers the map on a knob display.
    KRDashlineContactViewController* card = tapRow("Street");
    ASSERT_TRUE(card);
    std::vector<KRPropertySimpleCell*> rows = cardCells(*card, std::string(KPContactPostalAddressesProperty));
    ASSERT_EQ(rows.size(), 1u);
    auto* map = dynamic_cast<KRDashlineKnobTransportButton*>(rows[0]->transportIcon1());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->transportType(), KRTransportTypeMap);
    EXPECT_EQ(map->currentTitle(), "map");
    EXPECT_FALSE(map->isHidden());
    map->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_NE(opened()[0].find("1%20Main%20Street"), std::string::npos) << opened()[0];
}

TEST_F(KRDashlineContactsListTests, WithoutCarIntegrationInTheCountryAddressesDoNotCount) {
    svc::CarDisplay::standIn().setCountrySupportsCarIntegration(false);
    connectKnobScreen();
    addPersonWith("Street", {}, {}, {"1 Main Street"});
    addPersonWith("Both", {"555-0100"}, {}, {"2 Main Street"});
    showBrowser();

    EXPECT_EQ(KRDashlineContactsListViewController::displayedProperties(),
              std::vector<std::string>{std::string(KPContactPhoneNumbersProperty)});
    EXPECT_FALSE(drawnSelectable("Street"));
    EXPECT_FALSE(tapRow("Street"));

    KRDashlineContactViewController* card = tapRow("Both");
    ASSERT_TRUE(card);
    EXPECT_EQ(cardCells(*card, std::string(KPContactPhoneNumbersProperty)).size(), 1u);
    EXPECT_TRUE(cardCells(*card, std::string(KPContactPostalAddressesProperty)).empty());
}

// The banner: the restriction's text, else "NO_CONTACTS" over an empty list,
// else none; a covered list neither scrolls nor selects.
TEST_F(KRDashlineContactsListTests, TheBannerFollowsTheRestrictionAndTheEmptyList) {
    struct Case {
        const char* name;
        bool limited;
        bool withPerson;
        const char* banner;  // none: no banner shown
    } cases[] = {
        {"limited, empty", true, false, "Contacts access is limited"},
        {"limited, with a person", true, true, "Contacts access is limited"},
        {"free, empty", false, false, "No Contacts"},
        {"free, with a person", false, true, nullptr},
    };
    for (const Case& c : cases) {
        if (c.withPerson && recordOf("Phone") < 0) addPersonWith("Phone", {"555-0100"});
        if (!c.withPerson && recordOf("Phone") >= 0) {
            ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.get(), people.back().ptr()));
            ASSERT_TRUE(KRKinrollSave(kinroll.get()));
            people.clear();
            ids.clear();
        }
        connectTouchScreen(c.limited);
        window->setRootViewController(nullptr);
        browser = nullptr;
        runUntilIdle();
        showBrowser();

        KRDashlineNoContentBannerView* banner = list()->overlayView();
        tk::TableView* table = list()->tableView();
        EXPECT_EQ(list()->limitedUI(), c.limited) << c.name;
        if (!c.banner) {
            EXPECT_TRUE(!banner || banner->isHidden()) << c.name;
            EXPECT_TRUE(table->isScrollEnabled() && table->allowsSelection() && table->isUserInteractionEnabled())
                << c.name;
            continue;
        }
        ASSERT_TRUE(banner) << c.name;
        EXPECT_FALSE(banner->isHidden()) << c.name;
        EXPECT_EQ(banner->titleString(), c.banner) << c.name;
        EXPECT_EQ(banner->frame(), table->bounds()) << c.name;
        EXPECT_EQ(banner->superview(), table) << c.name;
        EXPECT_EQ(table->subviews().back().ptr(), banner) << c.name;
        EXPECT_FALSE(table->isScrollEnabled() || table->allowsSelection() || table->isUserInteractionEnabled()) << c.name;
    }
}

TEST_F(KRDashlineContactsListTests, TheEmptyListBannerStaysAfterTheFreeFlagArrivesAndFollowsTheDatabase) {
    // The car reports a free interface: the flag comes on the main queue
    // after the list appeared, and leaves the empty list's banner standing.
    connectTouchScreen(false);
    showBrowser();
    ASSERT_TRUE(list()->overlayView());
    EXPECT_FALSE(list()->overlayView()->isHidden());
    EXPECT_EQ(list()->overlayView()->titleString(), "No Contacts");

    // Another handle adds a person: the list shows her and the banner goes.
    base::Ref<KRKinroll> other = open();
    base::Ref<KRRecord> added = addPerson(other.ptr(), Saving::Saved, "Ann", "Later");
    base::Ref<KRRecord> phoneless = addPerson(other.ptr(), Saving::Saved, "Bob", "Other");
    base::RunLoop::main().advanceBy(kKRExternalChangePollInterval);
    driver->settle();
    EXPECT_TRUE(list()->overlayView()->isHidden());
    EXPECT_TRUE(list()->tableView()->isScrollEnabled());
    EXPECT_EQ(list()->model()->numberOfDisplayedMembers(), 2u);

    // The restriction covers the list whatever it shows, and gives way to the rule again.
    svc::CarDisplay::standIn().setLimitsUserInterface(true);
    EXPECT_TRUE(list()->overlayView()->isHidden()) << "the change waits for the main queue";
    driver->settle();
    EXPECT_FALSE(list()->overlayView()->isHidden());
    EXPECT_EQ(list()->overlayView()->titleString(), "Contacts access is limited");
    svc::CarDisplay::standIn().setLimitsUserInterface(false);
    driver->settle();
    EXPECT_TRUE(list()->overlayView()->isHidden());

    // Every person gone: the banner comes back.
    ASSERT_TRUE(KRKinrollRemoveRecord(other.ptr(), added.ptr()));
    ASSERT_TRUE(KRKinrollRemoveRecord(other.ptr(), phoneless.ptr()));
    ASSERT_TRUE(KRKinrollSave(other.ptr()));
    base::RunLoop::main().advanceBy(kKRExternalChangePollInterval);
    driver->settle();
    EXPECT_FALSE(list()->overlayView()->isHidden());
    EXPECT_EQ(list()->overlayView()->titleString(), "No Contacts");
}

TEST_F(KRDashlineContactsListTests, TheListMarksNoRowAsTheUsersCardAndCollatesByItsDatabase) {
    connectTouchScreen();
    addPersonWith("Mine", {"555-0100"});
    ASSERT_TRUE(KRTestSetMe(kinroll.get(), people.back().ptr()));
    showBrowser();

    KRMembersDataSource* dataSource = list()->dataSource();
    ASSERT_TRUE(dataSource);
    EXPECT_FALSE(dataSource->kinroll());
    EXPECT_FALSE(dataSource->meCard());
    EXPECT_EQ(dataSource->collationKinroll(), list()->model()->kinroll());
    ASSERT_TRUE(rowOf("Mine"));
    EXPECT_FALSE(rowOf("Mine")->isMeCard());
}

TEST_F(KRDashlineContactsListTests, ADatabaseThatCannotBeOpenedLeavesAnEmptyListUnderTheBanner) {
    KRTestFailOperation(KRTestOperation::Open);
    showBrowser();
    EXPECT_FALSE(list()->model());
    EXPECT_FALSE(list()->dataSource());
    EXPECT_EQ(list()->tableView()->numberOfSections(), 0);
    ASSERT_TRUE(list()->overlayView());
    EXPECT_EQ(list()->overlayView()->titleString(), "No Contacts");
}

}  // namespace
