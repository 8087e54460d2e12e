// The card's transport buttons: which phone and e-mail rows offer a call, a
// mail or a message, and the messaging identity queries behind the message
// button, driven through a shown card with the identity service's stand-in
// answering (at once, late, or not at all).

#include "KPUIContact/KRContactViewController.h"
#include "KRPersonViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"

#include "CardControllerStandIn.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertySimpleCell.h"
#include "KRTransportButton.h"

#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ServiceStandIns.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using base::Ref;
using base::RefPtr;

// Held as std::string so that tests such as `c.property == kPhones` compare text, whatever type
// the library constants have.
const std::string kPhones(KPContactPhoneNumbersProperty), kEmails(KPContactEmailAddressesProperty);
const std::string kMobile(KPPhoneNumberLabelMobile), kHandix(KPPhoneNumberLabelHandix), kWork(KPLabelWork),
    kHome(KPLabelHome);
const std::string kMessaging(svc::identity::kMessagingService), kListener(kKRIdoraListenerIdentifier);

constexpr int kValid = svc::identity::kStatusValid, kInvalid = svc::identity::kStatusInvalid,
              kUnknown = svc::identity::kStatusUnknown;

using Values = std::vector<std::pair<std::string, std::string>>;  // value, label

// Fixture behind the tests here. A test sets the answers and device state first, then shows a
// card, because the card asks its questions while it loads; afterwards it reads the flags through
// `card`. Helpers such as `rows` and `cells` dereference `card` unchecked, so they may be called
// only between showing a card and `hideCard`.
class TransportTests : public CardWindowTest {
protected:
    // Runs in the middle of a test too, through `hideCard`, so it has to leave the fixture ready
    // for another card and be harmless when repeated; setting the members to null and clearing the
    // list does both. The controllers are let go before the records they display.
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
        person = nullptr;
        people.clear();
        // The manager goes while the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // Lets the card's diagnostic lines through to the log.
    static void acceptDiagnostics() {
        base::Log::setAcceptedLevel(6);
        base::Log::setConsoleMaximum(base::kKRLogFacility, 6);
        base::Log::setDiagnosticsEnabled(true);
    }
    static svc::FakeIdentityService& identity() { return svc::Identity::standIn(); }
    static svc::FakeDeviceCapabilities& device() { return svc::Capabilities::standIn(); }

    // A saved person with these phone numbers and e-mail addresses.
    Ref<KRRecord> addPersonWith(const Values& phones, const Values& emails = {}) {
        // The person is added with its save pending; the save below then writes the name and the
        // values together.
        Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, "Ann", "Lee");
        // The two lists are held by pointer, so walking over them copies neither. An empty list is
        // skipped, which leaves the property unset instead of storing a value list with no
        // entries.
        for (auto [property, values] : {std::pair{kKRPersonPhoneProperty, &phones}, {kKRPersonEmailProperty, &emails}}) {
            if (values->empty()) continue;
            Ref<KRMultiValue> list = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            // The order of adding matters: the tests compare flags by position, so {mobile, work}
            // is expected to come back as {true, false} and not the other way round.
            for (const auto& [value, label] : *values)
                KRMultiValueAddValueAndLabel(list.ptr(), base::Value(value), label, nullptr);
            EXPECT_TRUE(KRRecordSetValue(record.ptr(), property, asValue(list)));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        // The fixture keeps a reference of its own, so a record outlives callers that pass on only
        // its raw pointer, as `showPerson` does.
        people.push_back(record);
        return record;
    }
    Ref<KRContactViewController> makeCard(KRRecordRef record) {
        return KRContactViewController::initWithContact(KPContact::initWithRecord(record).releaseNonNull());
    }
    // The card in a navigation controller in the window, shown (and so loaded).
    void show(Ref<KRContactViewController> shown) {
        // `card` is set before the window loads anything, so the helpers already refer to this
        // card once loading and its queries have run.
        card = shown;
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    // Saves a person, makes its card and shows it. `configure` runs between making and showing, so
    // options such as `setAllowsOnlyPhoneActions` are in force when the card first builds its rows
    // and sends its query.
    void showPerson(const Values& phones, const Values& emails = {},
                    const std::function<void(KRContactViewController&)>& configure = nullptr) {
        Ref<KRContactViewController> made = makeCard(addPersonWith(phones, emails).ptr());
        if (configure) configure(*made);
        show(made);
    }

    // The row items of a property's section in the card's current table.
    std::vector<KRPropertyGroupItem*> rows(const std::string& property) {
        // A property whose group is not in the table has a negative section index and gives an
        // empty list. Items of other kinds in the section are passed over by the cast. The
        // pointers are borrowed from the card, and a reload makes the rows again, so fetch them
        // anew after one.
        std::vector<KRPropertyGroupItem*> items;
        int64_t section = card->indexOfGroup(card->cardGroupForProperty(property));
        if (section < 0) return items;
        for (int64_t row = 0; row < card->contactView()->numberOfRowsInSection(section); ++row)
            if (auto* item = dynamic_cast<KRPropertyGroupItem*>(card->_itemAtIndexPath({section, row})))
                items.push_back(item);
        return items;
    }
    // Whether each row of a property offers the message button, in row order.
    std::vector<bool> messageButtons(const std::string& property) {
        // Comparing the whole vector also checks the number of rows: a missing section gives an
        // empty vector, which equals neither {true} nor {false}.
        std::vector<bool> offered;
        for (KRPropertyGroupItem* item : rows(property)) offered.push_back(item->allowsMsgwave());
        return offered;
    }
    // The cells shown for a property's section (after a layout).
    std::vector<tk::TableViewCell*> cells(const std::string& property) {
        std::vector<tk::TableViewCell*> shown;

        int64_t section = card->indexOfGroup(card->cardGroupForProperty(property));
        KRContactView* table = card->contactView();
        // The layout has to come first, so that a section reloaded since the last pass has its
        // cells in place when they are asked for. An entry can still be null, which `shownCells`
        // and `shownTransports` both allow for.
        table->layoutIfNeeded();
        for (int64_t row = 0; section >= 0 && row < table->numberOfRowsInSection(section); ++row)
            shown.push_back(table->cellForRowAtIndexPath({section, row}));
        return shown;
    }
    // Each shown cell of a property's section with its reuse count: a section
    // made again shows other cells, or the same cells reused once more.
    std::vector<std::pair<tk::TableViewCell*, int>> shownCells(const std::string& property) {
        std::vector<std::pair<tk::TableViewCell*, int>> shown;
        // A row without a cell is recorded with -1, so two snapshots can be compared without
        // dereferencing null.
        for (tk::TableViewCell* cell : cells(property)) shown.emplace_back(cell, cell ? cell->reuseCount() : -1);
        return shown;
    }
    // Takes the card out of the window and lets it go.
    void hideCard() {
        // The window lets go first and the run loop is drained, so work still queued for the card
        // runs while the fixture holds it. Then the fixture's references are dropped, and the
        // second drain runs whatever that release queued. The default capabilities manager goes
        // too, so a loop's next case does not start with this one's.
        window->setRootViewController(nullptr);
        runUntilIdle();
        releaseTestObjects();
        runUntilIdle();
    }

    // Normalizes the number before asking the service for its destination, so spelling does not
    // matter: the linked records test relies on "(555) 0101" and "555-0101" coming to the same
    // destination.
    static std::string phoneDestination(const std::string& number) {
        std::optional<std::string> normalized =
            KPPhoneNumber::phoneNumberWithStringValue(number)->normalizedStringValue();
        return identity().destinationForPhoneNumber(normalized.value_or(""), "", true).value_or("");
    }
    static std::string emailDestination(const std::string& address) {
        return identity().destinationForEmailAddress(address).value_or("");
    }
    // The card's queries for the messaging service (the favourites action asks
    // about video calls for itself).
    static std::vector<svc::StatusQuery> messagingQueries() {
        // The service's record of queries keeps growing through a test, over several cards as
        // well, so tests compare with an earlier count or expect the total since the test began.
        std::vector<svc::StatusQuery> queries;
        for (const svc::StatusQuery& query : identity().queries())
            if (query.service == kMessaging) queries.push_back(query);
        return queries;
    }
    // Every destination asked for, over all messaging queries.
    static std::vector<std::string> askedDestinations() {
        std::vector<std::string> asked;
        for (const svc::StatusQuery& query : messagingQueries())
            asked.insert(asked.end(), query.destinations.begin(), query.destinations.end());
        // Sorted, so the order of asking does not matter, but duplicates stay: a destination asked
        // for twice appears twice and fails the comparison. Expected lists must be written in
        // sorted order, which is why the e-mail destination stands before the phone one.
        std::sort(asked.begin(), asked.end());
        return asked;
    }

    // Performs the item's action on its target directly, as a tap would. A failed ASSERT here
    // returns from this helper only and the calling test goes on, so callers check the resulting
    // state themselves, for example with `isEditing`.
    void tapBarButton(tk::BarButtonItem* item) {
        ASSERT_TRUE(item);
        item->action().perform(*item->target(), item);
        driver->settle();
    }

    RefPtr<KRContactViewController> card;
    // Set only by the test that goes through the person card; elsewhere the contact card is made
    // directly and this stays null.
    RefPtr<KRPersonViewController_Modern> person;
    RefPtr<tk::NavigationController> navigation;
    std::vector<Ref<KRRecord>> people;
};

// ---- Registration --------------------------------------------------------------------

TEST_F(TransportTests, EachCardRegistersItsListenerAndDelegateOnceAndRemovesThemWhenItGoes) {
    Ref<KRRecord> ann = addPersonWith({{"555-0100", kWork}});
    // Two cards for one record share the listener name, so the count of 2 shows that registration
    // goes by card and not by record or name.
    RefPtr<KRContactViewController> first = makeCard(ann.ptr()), second = makeCard(ann.ptr());
    // The favourites action is a query delegate of its own.
    first->setAllowsAddToFavorites(false);
    EXPECT_EQ(identity().queryListeners().count(kListener, kMessaging), 2);
    EXPECT_EQ(identity().queryDelegateCount(), 2u);

    // Showing, reloading and editing register nothing more.
    show(Ref(*first));
    card->reloadData();
    // The first tap starts editing and the second ends it, so the counts below cover both changes
    // of mode.
    tapBarButton(card->navigationItem()->rightBarButtonItem());
    tapBarButton(card->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(identity().queryListeners().count(kListener, kMessaging), 2);
    EXPECT_EQ(identity().queryDelegateCount(), 2u);

    // This was the last reference to a card that was never shown, so it goes at once and takes one
    // listener and one delegate with it: 2 becomes 1.
    second = nullptr;
    EXPECT_EQ(identity().queryListeners().count(kListener, kMessaging), 1);
    EXPECT_EQ(identity().queryDelegateCount(), 1u);

    // The local reference has to go before `hideCard`; otherwise it would keep the card alive and
    // the counts would stay at 1.
    first = nullptr;
    hideCard();
    EXPECT_EQ(identity().queryListeners().count(kListener, kMessaging), 0);
    EXPECT_EQ(identity().queryDelegateCount(), 0u);
}

TEST_F(TransportTests, WithoutTheIdentityLibraryTheCardNeitherRegistersNorQueriesButMobileNumbersStillOffer) {
    // Must come before the card is made, since a card registers its listener as soon as it exists,
    // shown or not.
    base::DynamicLoader::shared().setLoadable(base::framework::kIdentity, false);
    showPerson({{"555-0100", kMobile}, {"555-0101", kWork}});
    EXPECT_EQ(identity().queryListeners().count(kListener, kMessaging), 0);
    EXPECT_TRUE(messagingQueries().empty());
    // Without the identity service the messaging service is not configured,
    // but cellular telephony still sends messages to numbers.
    EXPECT_EQ(messageButtons(kPhones), (std::vector<bool>{true, false}));
}

// ---- The message flag ----------------------------------------------------------------

struct MessageCase {
    const char* name;
    std::string property;
    std::string label;
    bool onlyPhone, onlyGlimcall;
    int answer;
    bool queried, before, after;
};

TEST_F(TransportTests, MessageButtonFollowsTheLabelTheOptionsAndTheAnswer) {
    // The mobile and Handix rows are given an invalid answer on purpose: their button must be
    // there anyway, which shows that it does not depend on the service. The e-mail address
    // labelled mobile shows that this shortcut belongs to phone numbers, as the address is asked
    // for and waits for its answer.
    const std::vector<MessageCase> cases = {
        {"mobile, at once", kPhones, kMobile, false, false, kInvalid, false, true, true},
        {"Handix, at once", kPhones, kHandix, false, false, kInvalid, false, true, true},
        {"mobile, only phone actions", kPhones, kMobile, true, false, kValid, false, false, false},
        {"mobile, only video calls", kPhones, kMobile, false, true, kValid, false, false, false},
        {"work, valid", kPhones, kWork, false, false, kValid, true, false, true},
        {"work, invalid", kPhones, kWork, false, false, kInvalid, true, false, false},
        {"work, unknown", kPhones, kWork, false, false, kUnknown, true, false, false},
        {"work, valid, only phone actions", kPhones, kWork, true, false, kValid, true, false, false},
        {"work, valid, only video calls", kPhones, kWork, false, true, kValid, true, false, false},
        {"e-mail, valid", kEmails, kHome, false, false, kValid, true, false, true},
        {"e-mail, invalid", kEmails, kHome, false, false, kInvalid, true, false, false},
        {"e-mail labelled mobile is asked", kEmails, kMobile, false, false, kValid, true, false, true},
        {"e-mail, valid, only phone actions", kEmails, kHome, true, false, kValid, true, false, false},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool phone = c.property == kPhones;
        const std::string value = phone ? "555-0142" : "ann@example.org";
        const std::string destination = phone ? phoneDestination(value) : emailDestination(value);
        // The status is set before the card is shown because a held answer carries the status from
        // the time of the query, not from the time of its release.
        identity().setStatus(destination, c.answer);
        identity().setHoldsAnswers(true);
        // Queries of earlier cases are still counted, so only growth beyond this number tells that
        // the present card asked.
        const size_t queriesBefore = messagingQueries().size();
        showPerson(phone ? Values{{value, c.label}} : Values{}, phone ? Values{} : Values{{value, c.label}},
                   [&](KRContactViewController& made) {
                       made.setAllowsOnlyPhoneActions(c.onlyPhone);
                       made.setAllowsOnlyGlimcallActions(c.onlyGlimcall);
                   });
        // Asking and offering are separate: "work, valid, only phone actions" does send its query,
        // yet the valid answer must not bring the button.
        EXPECT_EQ(messagingQueries().size() > queriesBefore, c.queried);
        EXPECT_EQ(messageButtons(c.property), std::vector<bool>{c.before});
        // Released while the card is still shown, so the answer reaches its rows; holding is then
        // switched off so that nothing asked later in this case is kept back.
        identity().releaseHeldAnswers();
        identity().setHoldsAnswers(false);
        driver->settle();
        EXPECT_EQ(messageButtons(c.property), std::vector<bool>{c.after});
        hideCard();
    }
}

// Filled by position: six flags for the device and its applications, then five expected ones.
// "cellular only" reads as cellular and the three applications present, with neither messaging
// service nor pictures; so both numbers offer a message, the address does not, and call and mail
// remain.
struct DeviceCase {
    const char* name;
    bool cellular, msgwave, pictures, messagesApp, phoneApp, mailApp;
    // Expected flags of a mobile row, a work row answered valid and an
    // address answered valid.
    bool mobileMessage, workMessage, emailMessage;
    bool call, mail;
};

TEST_F(TransportTests, RowsOfferOnlyTheTransportsTheDeviceAndItsApplicationsHave) {
    const std::vector<DeviceCase> cases = {
        {"everything", true, true, true, true, true, true, true, true, true, true, true},
        {"no cellular telephony", false, true, true, true, true, true, true, true, true, false, true},
        // No way to send a message at all: the send-message action is not made.
        {"no cellular, no messaging service, no pictures", false, false, false, true, true, true, false, false, false,
         false, true},
        // Numbers still go by cellular telephony; addresses need pictures or the service.
        {"cellular only", true, false, false, true, true, true, true, true, false, true, true},
        {"cellular and pictures", true, false, true, true, true, true, true, true, true, true, true},
        {"messages application not allowed", true, true, true, false, true, true, false, false, false, true, true},
        {"phone application not allowed", true, true, true, true, false, true, true, true, true, false, true},
        {"mail application not allowed", true, true, true, true, true, false, true, true, true, true, false},
    };
    // Each case sets the capability, the availability, the pictures and the allow list afresh, so
    // nothing carries over from the case before and the order of the table does not matter.
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        device().set(svc::capability::kCellularTelephony, c.cellular);
        identity().setAvailability(kMessaging, c.msgwave ? svc::identity::kAvailable : 0);
        svc::Messaging::standIn().setPictureMessagesConfigured(c.pictures);
        std::vector<std::string> allowed;
        // With the list in force, an application counts as allowed when it is named here, so
        // leaving one out is how a case forbids it.
        if (c.messagesApp) allowed.push_back("com.orvane.MobileSMS");
        if (c.phoneApp) allowed.push_back("com.orvane.mobilephone");
        if (c.mailApp) allowed.push_back("com.orvane.mobilemail");
        svc::Restrictions::standIn().setApplicationAllowListState(svc::kAllowListInForce);
        svc::Restrictions::standIn().setEffectiveApplicationAllowList(allowed);
        // Both destinations are valid in each case, so where the work row or the address offers no
        // message, the device or its applications are the cause and not the answer.
        identity().setStatus(phoneDestination("555-0101"), kValid);
        identity().setStatus(emailDestination("ann@example.org"), kValid);

        showPerson({{"555-0100", kMobile}, {"555-0101", kWork}}, {{"ann@example.org", kHome}});
        EXPECT_EQ(messageButtons(kPhones), (std::vector<bool>{c.mobileMessage, c.workMessage}));
        EXPECT_EQ(messageButtons(kEmails), std::vector<bool>{c.emailMessage});
        // The call flag is the same for the mobile and the work row: the label decides about
        // messages, not about calls.
        for (KRPropertyGroupItem* item : rows(kPhones)) EXPECT_EQ(item->allowsPhone(), c.call);
        for (KRPropertyGroupItem* item : rows(kEmails)) EXPECT_EQ(item->allowsEmail(), c.mail);
        hideCard();
    }
}

TEST_F(TransportTests, OptionsTakeTheCallAndMailButtonsAway) {
    // `call` and `mail` are the flags expected under the options. Phone actions alone keep the
    // call button and drop mail; video calls alone drop both.
    struct Case {
        const char* name;
        bool onlyPhone, onlyGlimcall, call, mail;
    };
    for (const Case& c : std::vector<Case>{{"none", false, false, true, true},
                                           {"only phone actions", true, false, true, false},
                                           {"only video calls", false, true, false, false}}) {
        SCOPED_TRACE(c.name);
        identity().setStatus(phoneDestination("555-0101"), kValid);
        identity().setStatus(emailDestination("ann@example.org"), kValid);
        showPerson({{"555-0100", kMobile}, {"555-0101", kWork}}, {{"ann@example.org", kHome}},
                   [&](KRContactViewController& made) {
                       made.setAllowsOnlyPhoneActions(c.onlyPhone);
                       made.setAllowsOnlyGlimcallActions(c.onlyGlimcall);
                   });
        for (KRPropertyGroupItem* item : rows(kPhones)) EXPECT_EQ(item->allowsPhone(), c.call);
        for (KRPropertyGroupItem* item : rows(kEmails)) EXPECT_EQ(item->allowsEmail(), c.mail);
        // Messages are checked here for video calls alone, with a mobile row and two valid answers
        // that would otherwise offer them. The table of message cases covers phone actions alone.
        if (c.onlyGlimcall) {
            EXPECT_EQ(messageButtons(kPhones), (std::vector<bool>{false, false}));
            EXPECT_EQ(messageButtons(kEmails), std::vector<bool>{false});
        }
        hideCard();
    }
}

TEST_F(TransportTests, APropertyLeftOutOfTheDisplayedOnesIsNeitherUpdatedNorQueried) {
    identity().setStatus(emailDestination("ann@example.org"), kValid);
    showPerson({{"555-0100", kMobile}, {"555-0101", kWork}}, {{"ann@example.org", kHome}},
               [](KRContactViewController& made) { made.setDisplayedProperties(std::vector<std::string>{kEmails}); });
    EXPECT_EQ(askedDestinations(), std::vector<std::string>{emailDestination("ann@example.org")});
    // Read from the group itself, because `rows` reaches only what the table shows. The mobile
    // number is the telling one: it would get its button without a query, so a false flag means
    // that the group was passed over entirely.
    for (const Ref<KRPropertyGroupItem>& item : card->cardGroupForProperty(kPhones)->propertyItems()) {
        EXPECT_FALSE(item->allowsMsgwave());
        EXPECT_FALSE(item->allowsPhone());
    }
    EXPECT_EQ(messageButtons(kEmails), std::vector<bool>{true});
}

TEST_F(TransportTests, EditingStartsNoQueryAndLeavesTheFlagsAlone) {
    showPerson({{"555-0101", kWork}});
    const size_t queries = messagingQueries().size();
    // The exact count of one is needed here, since the checks below measure from it: still 1 after
    // editing and reloading, then 2 when editing ends.
    ASSERT_EQ(queries, 1u);
    tapBarButton(card->navigationItem()->rightBarButtonItem());
    ASSERT_TRUE(card->isEditing());
    // A reload on display would ask again, as the late answer test shows; while editing it must
    // not.
    card->reloadData();
    EXPECT_EQ(messagingQueries().size(), queries);
    tapBarButton(card->navigationItem()->rightBarButtonItem());
    ASSERT_FALSE(card->isEditing());
    // Back on display the card asks again for the rows it shows now.
    EXPECT_EQ(messagingQueries().size(), queries + 1);
}

// ---- Linked records sharing a value ----------------------------------------------------

TEST_F(TransportTests, ANumberTwoLinkedRecordsShareOffersTheMessageButtonOnItsOneRow) {
    Ref<KRRecord> ann = addPersonWith({{"555-0101", kWork}});
    // The second record spells the shared number differently, so the rows can become one only if
    // the numbers are compared by more than their text.
    Ref<KRRecord> other = addPersonWith({{"(555) 0101", kWork}, {"555-0199", kHome}});
    // Linked and saved before the card is made, so the card finds both records from the start.
    ASSERT_TRUE(KRPersonLinkPerson(ann.ptr(), other.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    identity().setStatus(phoneDestination("555-0101"), kValid);
    show(makeCard(ann.ptr()));

    // One query, one destination per number.
    ASSERT_EQ(messagingQueries().size(), 1u);
    EXPECT_EQ(askedDestinations(),
              (std::vector<std::string>{phoneDestination("555-0101"), phoneDestination("555-0199")}));
    // The two equal numbers are one row, and it offers the button.
    EXPECT_EQ(messageButtons(kPhones), (std::vector<bool>{true, false}));
    // Goes through the group's items and not the table's rows: an item whose number comes to the
    // shared destination must have the flag, whichever record it came from, and the 555-0199 item
    // must not.
    for (const Ref<KRPropertyGroupItem>& item : card->cardGroupForProperty(kPhones)->propertyItems())
        EXPECT_EQ(item->allowsMsgwave(),
                  phoneDestination(*item->normalizedValue().asString()) == phoneDestination("555-0101"));
}

// ---- The identity handler ------------------------------------------------------------

TEST_F(TransportTests, AnAnswerThatRemovesTheButtonReloadsOnlyItsSectionAndAnswersThatChangeNothingReloadNothing) {
    identity().setStatus(emailDestination("ann@example.org"), kValid);
    showPerson({{"555-0100", kMobile}}, {{"ann@example.org", kHome}});
    ASSERT_EQ(messageButtons(kEmails), std::vector<bool>{true});
    // Taken after the first answer has settled, so the reload that brought the e-mail button is
    // not counted as a change later.
    auto phoneCells = shownCells(kPhones), emailCells = shownCells(kEmails);

    // The same answers again, pushed by the service: nothing changes, nothing is reloaded.
    identity().pushStatusUpdate({{emailDestination("ann@example.org"), kValid}}, kMessaging);
    // Unknown after valid leaves the button in place: an unknown answer neither gives nor takes it
    // away, so there is nothing to reload.
    identity().pushStatusUpdate({{emailDestination("ann@example.org"), kUnknown}}, kMessaging);
    driver->settle();
    EXPECT_EQ(shownCells(kPhones), phoneCells);
    EXPECT_EQ(shownCells(kEmails), emailCells);

    // The address turns invalid: its button goes and only its section is made again.
    identity().pushStatusUpdate({{emailDestination("ann@example.org"), kInvalid}}, kMessaging);
    driver->settle();
    EXPECT_EQ(messageButtons(kEmails), std::vector<bool>{false});
    EXPECT_EQ(messageButtons(kPhones), std::vector<bool>{true});
    EXPECT_EQ(shownCells(kPhones), phoneCells);
    EXPECT_NE(shownCells(kEmails), emailCells);
}

TEST_F(TransportTests, PushesOfAnotherServiceOrOfUnknownDestinationsChangeNothing) {
    showPerson({{"555-0101", kWork}});
    ASSERT_EQ(messageButtons(kPhones), std::vector<bool>{false});
    // The right number for the wrong service, then the right service for a number not on the card.
    // The last push has both right and brings the button, which shows that the first two were
    // ignored for their content and not because pushes fail to arrive.
    identity().pushStatusUpdate({{phoneDestination("555-0101"), kValid}}, svc::identity::kVideoCallService);
    identity().pushStatusUpdate({{phoneDestination("555-0999"), kValid}}, kMessaging);
    driver->settle();
    EXPECT_EQ(messageButtons(kPhones), std::vector<bool>{false});
    identity().pushStatusUpdate({{phoneDestination("555-0101"), kValid}}, kMessaging);
    driver->settle();
    EXPECT_EQ(messageButtons(kPhones), std::vector<bool>{true});
}

TEST_F(TransportTests, ALateAnswerOfAnEarlierQueryGoesToTheRowsShownNow) {
    // Holding starts before the card is shown, so the first query is still unanswered when the
    // reload sends the second.
    identity().setHoldsAnswers(true);
    identity().setStatus(phoneDestination("555-0101"), kValid);
    showPerson({{"555-0101", kWork}});
    // The card reloads (a change elsewhere) before the first answer comes: its
    // rows are made again, and a second query asks for them.
    identity().setStatus(phoneDestination("555-0101"), kUnknown);
    card->reloadData();
    ASSERT_EQ(messagingQueries().size(), 2u);
    // Taken after the reload, which replaced the earlier row. The same pointer is expected after
    // the answers, so they must change the flag of the existing item without making the rows
    // again.
    KRPropertyGroupItem* shown = rows(kPhones).at(0);
    // The first query's answer (valid) lands on today's row; the second (unknown) keeps it.
    identity().releaseHeldAnswers();
    driver->settle();
    EXPECT_EQ(rows(kPhones).at(0), shown);
    EXPECT_TRUE(shown->allowsMsgwave());
}

TEST_F(TransportTests, ARefusedQueryIsLoggedAndLeavesTheRowsAsTheyWere) {
    acceptDiagnostics();
    testing_support::LogCapture log;
    // Set before showing, so that the card's very first query is refused. The mobile row offers
    // its button regardless, as it needs no answer.
    identity().setRefusesRequests(true);
    showPerson({{"555-0100", kMobile}, {"555-0101", kWork}});
    EXPECT_TRUE(log.contains("Failed to query Idora for handles"));
    EXPECT_EQ(messageButtons(kPhones), (std::vector<bool>{true, false}));
    // A push for the refused destinations still reaches the pending handler.
    identity().pushStatusUpdate({{phoneDestination("555-0101"), kValid}}, kMessaging);
    driver->settle();
    EXPECT_EQ(messageButtons(kPhones), (std::vector<bool>{true, true}));
}

// There is little to expect here: the test passes if neither the held answer nor the push reaches
// a card that has been destroyed. The delegate count of 0 first confirms that the card has really
// gone and is not kept alive by its own pending query.
TEST_F(TransportTests, AnAnswerAfterTheCardWentAwayTouchesNothing) {
    identity().setHoldsAnswers(true);
    identity().setStatus(phoneDestination("555-0101"), kValid);
    showPerson({{"555-0101", kWork}});
    hideCard();
    EXPECT_EQ(identity().queryDelegateCount(), 0u);
    identity().releaseHeldAnswers();
    identity().pushStatusUpdate({{phoneDestination("555-0101"), kValid}}, kMessaging);
    runUntilIdle();
}

TEST_F(TransportTests, DiagnosticsNeverHoldNumbersAddressesOrDestinations) {
    acceptDiagnostics();
    testing_support::LogCapture log;
    identity().setStatus(phoneDestination("555-0101"), kValid);
    identity().setStatus(emailDestination("ann@example.org"), kInvalid);
    // Three values but two destinations: the mobile number is not asked for, which leaves the work
    // number and the address, and hence the 2 in the messages expected below.
    showPerson({{"555-0100", kMobile}, {"555-0101", kWork}}, {{"ann@example.org", kHome}});
    identity().pushStatusUpdate({{phoneDestination("555-0101"), kInvalid}}, kMessaging);
    driver->settle();
    identity().setRefusesRequests(true);
    // The card asks again on a reload, and this time it is refused, which produces the failure
    // message as the fourth kind of line to check.
    card->reloadData();

    // Checked before the search for private values, because an empty log would pass that search
    // without proving anything.
    for (const char* expected : {"Querying Idora for 2 destinations", "Received 2 Idora responses",
                                 "Received Idora status update", "Failed to query Idora for handles"})
        EXPECT_TRUE(log.contains(expected)) << expected;
    // Fragments such as "0101" and "ann@" are searched for as well as whole destinations, so a
    // shortened or reformatted value in a line is caught too.
    for (const std::string& line : log.messages())
        for (const std::string& secret :
             {std::string("0100"), std::string("0101"), std::string("555"), std::string("ann@"), std::string("example"),
              phoneDestination("555-0101"), emailDestination("ann@example.org")})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// ---- End to end ----------------------------------------------------------------------

// The transport types a row's cell shows, first button first.
std::vector<int64_t> shownTransports(tk::TableViewCell* cell) {
    std::vector<int64_t> types;
    // A null cell, or one of another class, gives an empty list, so a caller's comparison fails
    // instead of crashing.
    auto* simple = dynamic_cast<KRPropertySimpleCell*>(cell);
    if (!simple) return types;
    // Type 0 marks a button that offers nothing and is left out. A row with a call alone therefore
    // gives one entry, and a row with a message too gives two.
    for (KRTransportButton* button : {simple->transportIcon1(), simple->transportIcon2()})
        if (button->transportType() != 0) types.push_back(button->transportType());
    return types;
}

// The same path through the outer person controller, down to the buttons in the cells. `show` is
// not used because it takes a contact card, while here the person controller makes the card
// itself.
TEST_F(TransportTests, OnThePersonCardTheMobileRowOffersMessagesAtOnceAndTheWorkRowOnceTheServiceAnswers) {
    Ref<KRRecord> ann = addPersonWith({{"555-0100", kMobile}, {"555-0101", kWork}}, {{"ann@example.org", kHome}});
    identity().setHoldsAnswers(true);
    identity().setStatus(phoneDestination("555-0101"), kValid);

    RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
    // The initializer hands back the base type; if it made another kind of controller, the cast
    // gives null and the test stops at the next line.
    person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
    ASSERT_TRUE(person);
    person->setDisplayedPerson(ann.ptr());
    navigation = tk::NavigationController::initWithRootViewController(person.get());
    driver->show(navigation.get());
    driver->settle();
    // Fetched once the person card has been shown and settled; from here on the fixture's helpers
    // work on this inner card.
    card = person->contactViewController();
    ASSERT_TRUE(card);

    ASSERT_EQ(messagingQueries().size(), 1u);
    EXPECT_EQ(askedDestinations(),
              (std::vector<std::string>{emailDestination("ann@example.org"), phoneDestination("555-0101")}));
    EXPECT_EQ(messageButtons(kPhones), (std::vector<bool>{true, false}));
    std::vector<tk::TableViewCell*> before = cells(kPhones);
    ASSERT_EQ(before.size(), 2u);
    // The order counts as well: the call button comes first and the message button second.
    EXPECT_EQ(shownTransports(before[0]), (std::vector<int64_t>{KRTransportTypePhone, KRTransportTypeMessage}));
    EXPECT_EQ(shownTransports(before[1]), std::vector<int64_t>{KRTransportTypePhone});

    identity().releaseHeldAnswers();
    driver->settle();
    EXPECT_EQ(messageButtons(kPhones), (std::vector<bool>{true, true}));
    // No status was set for the address, so the released answer does not bring it a button,
    // although it was asked for in the same query as the work number.
    EXPECT_EQ(messageButtons(kEmails), std::vector<bool>{false});
    // Fetched again, because the answer may have remade the section and the cells in `before` may
    // no longer be the ones shown.
    std::vector<tk::TableViewCell*> after = cells(kPhones);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(shownTransports(after[1]), (std::vector<int64_t>{KRTransportTypePhone, KRTransportTypeMessage}));
}

}  // namespace
