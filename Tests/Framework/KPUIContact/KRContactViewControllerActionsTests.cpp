// The card's actions, driven through a shown card: which actions each mode
// sets up under which conditions, which action a row's transport button
// runs, what the card does when an action reports back, and the actions a
// host files in the card's groups. The device's answers come from the
// services' stand-ins.

#include "KPUIContact/KRContactViewController.h"

#include "CardControllerStandIn.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRCardActionGroupItem.h"
#include "KPUIContact/KRCardGlimcallGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsGroupItem.h"
#include "KPUIContact/KRCardLinkedCardsPlaceholderGroupItem.h"
#include "KPUIContact/KRContactAddFavoriteAction.h"
#include "KPUIContact/KRContactAddLinkedCardAction.h"
#include "KPUIContact/KRContactAddNewFieldAction.h"
#include "KPUIContact/KRContactAddToExistingContactAction.h"
#include "KPUIContact/KRContactCreateNewContactAction.h"
#include "KPUIContact/KRContactDeleteContactAction.h"
#include "KPUIContact/KRContactGroupPickerViewController.h"
#include "KPUIContact/KRContactToggleBlockCallerAction.h"
#include "KRFrameworkBundles.h"
#include "KRFavoritesList.h"
#include "KRPeoplePickerNavigationController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "KPUIContact/KRPropertyGlimcallAction.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KPUIContact/KRPropertyLinkedCardsAction.h"
#include "KPUIContact/KRPropertySendMessageAction.h"
#include "KRTransportButton.h"

#include "Base/RunLoop.h"
#include "Services/BlockList.h"
#include "Services/MessagingSupport.h"
#include "Services/RestrictionsService.h"
#include "Services/VideoCallService.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ServiceStandIns.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/Application.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/PopoverController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using base::Ref;
using base::RefPtr;
using Titles = std::vector<std::string>;

// The constants as std::string objects, so that they can go into the sets, pairs and comparisons
// used below without converting each time.
const std::string kPhones(KPContactPhoneNumbersProperty), kEmails(KPContactEmailAddressesProperty);
const std::string kMessaging(svc::identity::kMessagingService), kVideoCalls(svc::identity::kVideoCallService);

// The host: what the card reports, in order.
class CardHost final : public base::Object,
                       public KRContactViewControllerDelegate,
                       public KRContactViewControllerDelegate::Opt_contactViewController_didCompleteWithContact,
                       public KRContactViewControllerDelegate::Opt_contactViewController_didDeleteContact {
public:
    // A null contact is written as "complete(none)". An unsaved contact is not null: it has record
    // ID -1 and gives "complete -1", so the two outcomes stay distinct.
    void contactViewController_didCompleteWithContact(KRContactViewController*, KPContact* contact) override {
        events.push_back(contact ? "complete " + std::to_string(contact->recordID()) : "complete(none)");
    }
    void contactViewController_didDeleteContact(KRContactViewController*, KPContact* contact) override {
        events.push_back("deleted " + std::to_string(contact->recordID()));
    }
    // Tests compare the whole list, which catches a report made twice. A test that looks at one
    // step only clears it first.
    std::vector<std::string> events;
};

// A host's target for the actions it files on the card.
class HostTarget final : public base::Object {
public:
    int taps = 0;
    void tapped(base::Object*) { ++taps; }
    // Makes a new selector at each call. Filing and removing an action therefore use separate
    // selector objects, and removal has to match them by what they name.
    static tk::Selector selector() { return tk::Selector::make<HostTarget>("tapped:", &HostTarget::tapped); }
};

// What a device has; every answer yes unless a case says otherwise.
struct Device {
    // With these defaults a case names just what is missing: {.mailApp = false} is a device that
    // has everything else.
    bool cellular = true, msgwave = true, pictures = true, conferencing = true, audioCalls = true;
    bool messagesApp = true, phoneApp = true, mailApp = true, glimcallApp = true;
};

// Fixture that puts a real card in a window. A test first sets the device's answers, then calls
// show(), then reads the card's groups and actions or taps its rows; hide() takes the card away so
// that the next case of a table starts afresh.
class ActionsTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        host = base::adoptRef(new CardHost);
        // The recorder is shared by the whole process. Clearing it keeps earlier events out of the
        // URLs that opened() returns.
        tk::Recorder::shared().clear();
    }
    void releaseTestObjects() override {
        // The holders go from the outside in: navigation, card, and last the host, so that the
        // card's delegate is still there while the card goes.
        navigation = nullptr;
        card = nullptr;
        host = nullptr;
        // The manager goes while the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // Writes every answer, also the yes ones, so that no case inherits a refusal from the case
    // before it. It has to run before show(), since the card asks when it sets its actions up.
    static void useDevice(const Device& device) {
        svc::Capabilities::standIn().set(svc::capability::kCellularTelephony, device.cellular);
        svc::Identity::standIn().setAvailability(kMessaging, device.msgwave ? svc::identity::kAvailable : 0);
        svc::Identity::standIn().setAvailability(kVideoCalls, device.conferencing ? svc::identity::kAvailable : 0);
        svc::Messaging::standIn().setPictureMessagesConfigured(device.pictures);
        svc::VideoCall::standIn().setAudioCallingAvailable(device.audioCalls);
        // An application is refused by being left out: with the allow list in force, {.mailApp =
        // false} lists the other three and the mail application is not permitted.
        std::vector<std::string> allowed;
        if (device.messagesApp) allowed.push_back("com.orvane.MobileSMS");
        if (device.phoneApp) allowed.push_back("com.orvane.mobilephone");
        if (device.mailApp) allowed.push_back("com.orvane.mobilemail");
        if (device.glimcallApp) allowed.push_back("com.orvane.glimcall");
        svc::Restrictions::standIn().setApplicationAllowListState(svc::kAllowListInForce);
        svc::Restrictions::standIn().setEffectiveApplicationAllowList(allowed);
    }

    // A saved person with these phone numbers and e-mail addresses (label home).
    Ref<KPMutableContact> savedPerson(const std::vector<std::string>& numbers,
                                      const std::vector<std::string>& addresses = {}) {
        Ref<KPMutableContact> person = KPMutableContact::contact();
        person->setGivenName("Ann");
        person->setFamilyName("Lee");
        setValues(*person, numbers, addresses);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns the person.
        EXPECT_TRUE(person->saveContactInKinroll(kinroll.get()));
        return person;
    }
    static void setValues(KPMutableContact& person, const std::vector<std::string>& numbers,
                          const std::vector<std::string>& addresses) {
        KPLabeledValues phones, mails;
        for (const std::string& number : numbers)
            phones.push_back(KPLabeledValue::labeledValueWithLabel_value(
                std::string(KPLabelHome), base::Value(KPPhoneNumber::phoneNumberWithStringValue(number))));
        for (const std::string& address : addresses)
            mails.push_back(KPLabeledValue::labeledValueWithLabel_value(std::string(KPLabelHome), base::Value(address)));
        // An empty list leaves the person's values as they are. This helper can therefore not
        // clear a property; a test that wants no numbers calls setPhoneNumbers itself.
        if (!phones.empty()) person.setPhoneNumbers(phones);
        if (!mails.empty()) person.setEmailAddresses(mails);
    }
    // A saved person whose mobile number offers the message button without
    // asking, and whose address the identity service answers as reachable.
    Ref<KPMutableContact> messageablePerson(const std::string& number, const std::string& address) {
        Ref<KPMutableContact> person = KPMutableContact::contact();
        person->setGivenName("Ann");
        person->setPhoneNumbers(KPLabeledValues{KPLabeledValue::labeledValueWithLabel_value(
            std::string(KPPhoneNumberLabelMobile), base::Value(KPPhoneNumber::phoneNumberWithStringValue(number)))});
        person->setEmailAddresses(
            KPLabeledValues{KPLabeledValue::labeledValueWithLabel_value(std::string(KPLabelHome), base::Value(address))});
        EXPECT_TRUE(person->saveContactInKinroll(kinroll.get()));
        // The answer is filed under the service's own form of the address and not the plain text,
        // so the address is converted first.
        svc::Identity::standIn().setStatus(svc::Identity::standIn().destinationForEmailAddress(address).value_or(""),
                                           svc::identity::kStatusValid);
        return person;
    }
    // Reads the person back from the fixture's database by record ID, so the card starts from what
    // was saved and not from the test's editable object. The person must have been saved:
    // releaseNonNull needs a contact.
    Ref<KPContact> unified(const KPContact& person) {
        return KPContact::initWithRecord(KRKinrollGetPersonWithRecordID(kinroll.get(), person.recordID()))
            .releaseNonNull();
    }
    // A contact of no database, as a call from an unknown number shows it.
    static Ref<KPContact> unknownPerson(const std::vector<std::string>& numbers) {
        // Built in memory and not saved, which is what makes the card treat it as unknown.
        Ref<KPMutableContact> person = KPMutableContact::contact();
        setValues(*person, numbers, {});
        return person;
    }

    // The card pushed over a first screen, in the window, shown.
    void show(Ref<KPContact> contact, const std::function<void(KRContactViewController&)>& configure = nullptr) {
        // The order matters: the delegate and the options are set before the push, so that they
        // are in force when the card first sets its actions up. The card sits above a plain root
        // screen, which leaves something to pop to when its contact is deleted.
        card = KRContactViewController::initWithContact(std::move(contact));
        card->setContactDelegate(host.get());
        if (configure) configure(*card);
        navigation = tk::NavigationController::initWithRootViewController(tk::ViewController::create().ptr());
        driver->show(navigation.get());
        navigation->pushViewController_animated(card.get(), false);
        driver->settle();
    }
    void hide() {
        window->setRootViewController(nullptr);
        driver->settle();
        navigation = nullptr;
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    void enterEditing() {
        card->toggleEditing(nullptr);
        driver->settle();
    }

    // A null group reads as an empty list, so a group that does not exist and one without actions
    // both equal Titles{}.
    static Titles titles(const KRCardGroup* group) {
        Titles out;
        if (group)
            for (const Ref<KRContactAction>& action : group->actions()) out.push_back(action->title());
        return out;
    }
    // A set, because only the kinds of property matter: two phone numbers give the phone property
    // once. A null action gives the empty set.
    static std::set<std::string> propertiesOf(const KRPropertyAction* action) {
        std::set<std::string> out;
        if (action)
            for (const Ref<KRPropertyGroupItem>& item : action->propertyItems()) out.insert(item->property());
        return out;
    }
    // One entry for each item, in row order; an item without a display value still counts, as an
    // empty string.
    static std::vector<std::string> valuesOf(const KRPropertyAction* action) {
        std::vector<std::string> out;
        if (action)
            for (const Ref<KRPropertyGroupItem>& item : action->propertyItems())
                out.push_back(item->displayValue().value_or(""));
        return out;
    }

    // The index path of the action row titled so in a group of the current mode.
    std::optional<tk::IndexPath> actionRow(const KRCardGroup* group, const std::string& title) {
        // indexOfGroup gives -1 for a group the current mode does not show. An action can be filed
        // in a group and still have no row, so tests check titles() and actionRow() separately.
        int64_t section = card->indexOfGroup(group);
        if (section < 0) return std::nullopt;
        // One row may hold several actions, so all actions of its item are searched and the row
        // that holds the title is returned.
        for (int64_t row = 0; row < card->contactView()->numberOfRowsInSection(section); ++row)
            if (auto* item = dynamic_cast<KRCardActionGroupItem*>(card->_itemAtIndexPath({section, row})))
                for (const Ref<KRContactAction>& action : item->actions())
                    if (action->title() == title) return tk::IndexPath{section, row};
        return std::nullopt;
    }
    // Taps that action row as a finger does.
    void tapAction(const KRCardGroup* group, const std::string& title) {
        std::optional<tk::IndexPath> path = actionRow(group, title);
        // A failed ASSERT leaves only this helper, not the test that called it; the message names
        // the title that had no row.
        ASSERT_TRUE(path) << "no row " << title;
        KRContactView* table = card->contactView();
        // The row is brought on screen and laid out before the tap, without animation, so that its
        // cell exists at once. This also moves the table, which the blocking test relies on.
        table->scrollToRowAtIndexPath_atScrollPosition_animated(*path, tk::TableViewScrollPositionMiddle, false);
        table->layoutIfNeeded();
        table->tapRowAtIndexPath(*path);
        driver->settle();
    }
    // The first row of a group in the current mode whose item passes `match`.
    template <typename Item> std::optional<tk::IndexPath> firstRowOf(const KRCardGroup* group) {
        // The test on an item is its class: Item, or a class derived from it. A group that is not
        // shown has section -1, and the loop condition then stops before the table is asked about
        // it.
        int64_t section = card->indexOfGroup(group);
        for (int64_t row = 0; section >= 0 && row < card->contactView()->numberOfRowsInSection(section); ++row)
            if (dynamic_cast<Item*>(card->_itemAtIndexPath({section, row}))) return tk::IndexPath{section, row};
        return std::nullopt;
    }
    // The cell of a row, laid out on screen.
    tk::TableViewCell* cellAt(tk::IndexPath path) {
        KRContactView* table = card->contactView();
        table->scrollToRowAtIndexPath_atScrollPosition_animated(path, tk::TableViewScrollPositionMiddle, false);
        table->layoutIfNeeded();
        return table->cellForRowAtIndexPath(path);
    }
    // Taps the row's transport button of that type; false when the row offers none.
    bool tapTransport(tk::IndexPath path, int64_t type) {
        tk::TableViewCell* cell = cellAt(path);
        if (!cell) return false;
        KRTransportButton* found = nullptr;
        // A std::function, since the lambda has to call itself for the subviews. It walks the
        // whole cell, because the buttons may sit at any depth.
        std::function<void(tk::View*)> visit = [&](tk::View* view) {
            // A hidden button counts as not offered. The walk does not stop at a match, so with
            // several visible buttons of one type the last one found is used.
            if (auto* button = dynamic_cast<KRTransportButton*>(view);
                button && button->transportType() == type && !button->isHidden())
                found = button;
            for (const Ref<tk::View>& sub : view->subviews()) visit(sub.ptr());
        };
        visit(cell);
        if (!found) return false;
        // Sends the control event to the button's own targets, so the tap takes the path from cell
        // to card that a finger's tap would take.
        found->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
        driver->settle();
        return true;
    }
    // Reading also empties the recorder, of all kinds of event, so each call returns just the URLs
    // opened since the last one.
    static std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events())
            if (event.kind == "openURL") out.push_back(*event.info.get("url").asString());
        tk::Recorder::shared().clear();
        return out;
    }
    // Titles looked up by key go through the framework's own strings, so the comparison holds
    // whatever wording those strings have.
    static std::string text(const char* key) { return KRLocalizedFrameworkString(key); }

    RefPtr<CardHost> host;
    RefPtr<KRContactViewController> card;
    RefPtr<tk::NavigationController> navigation;
};

// ---- Display set-up ------------------------------------------------------------------

TEST_F(ActionsTests, DisplaySetUpFollowsTheDeviceAndTheOptions) {
    // One device and one set of options with the actions they must lead to. cardActions are the
    // rows at the foot of the card, primaryActions those filed with the primary property, and both
    // lists are compared in order.
    struct Case {
        const char* name;
        std::vector<std::string> numbers, addresses;
        Device device;
        // Null means that the card keeps its default options; show() skips the call then.
        std::function<void(KRContactViewController&)> options;
        Titles cardActions, primaryActions;
        std::set<std::string> messaged;  // the properties the send-message action covers
        bool videoCallRow;
    };
    const std::vector<std::string> one{"555-0100"}, mail{"ann@example.org"};
    // The inner lambda copies the property, because it is run by show() long after the parameter
    // of the outer one has gone.
    auto primary = [](const std::string& property) {
        return [property](KRContactViewController& c) { c.setPrimaryProperty(property); };
    };
    // What the primary group holds when nothing heads it. A primary property puts "Call" or
    // "Email" in front, provided the device can do it.
    const Titles calls{"Glimcall", "Glimcall Audio", "Send Message"};
    // Cases differ from "everything" in one respect where possible, so a failure points to one
    // rule. With a primary property, "Send Message" leaves the card actions and the video-call row
    // goes. An address needs picture messages or the messaging service to be messaged; a number
    // can also go by cellular alone.
    const std::vector<Case> cases = {
        {"everything",
         one,
         mail,
         {},
         nullptr,
         {"Send Message", "Share Contact", "Add to Favorites"},
         calls,
         {kPhones, kEmails},
         true},
        {"primary phones: the message goes with the call",
         one,
         mail,
         {},
         primary(kPhones),
         {"Share Contact", "Add to Favorites"},
         {"Call", "Glimcall", "Glimcall Audio", "Send Message"},
         {kPhones, kEmails},
         false},
        {"primary e-mails",
         one,
         mail,
         {},
         primary(kEmails),
         {"Share Contact", "Add to Favorites"},
         {"Email", "Glimcall", "Glimcall Audio", "Send Message"},
         {kPhones, kEmails},
         false},
        {"primary phones, no cellular telephony",
         one,
         mail,
         {.cellular = false},
         primary(kPhones),
         {"Share Contact", "Add to Favorites"},
         calls,
         {kPhones, kEmails},
         false},
        {"primary e-mails, no mail application",
         one,
         mail,
         {.mailApp = false},
         primary(kEmails),
         {"Share Contact", "Add to Favorites"},
         calls,
         {kPhones, kEmails},
         false},
        {"only addresses, neither pictures nor the messaging service",
         {},
         mail,
         {.msgwave = false, .pictures = false},
         nullptr,
         {"Share Contact", "Add to Favorites"},
         {"Glimcall", "Glimcall Audio"},
         {},
         true},
        {"only addresses, picture messages",
         {},
         mail,
         {.msgwave = false},
         nullptr,
         {"Send Message", "Share Contact", "Add to Favorites"},
         calls,
         {kEmails},
         true},
        {"numbers by cellular only: addresses are not messaged",
         one,
         mail,
         {.msgwave = false, .pictures = false},
         nullptr,
         {"Send Message", "Share Contact", "Add to Favorites"},
         calls,
         {kPhones},
         true},
        {"no messages application",
         one,
         mail,
         {.messagesApp = false},
         nullptr,
         {"Share Contact", "Add to Favorites"},
         {"Glimcall", "Glimcall Audio"},
         {},
         true},
        {"no conferencing",
         one,
         mail,
         {.conferencing = false},
         nullptr,
         {"Send Message", "Share Contact", "Add to Favorites"},
         {"Send Message"},
         {kPhones, kEmails},
         false},
        {"no audio-only calls",
         one,
         mail,
         {.audioCalls = false},
         nullptr,
         {"Send Message", "Share Contact", "Add to Favorites"},
         {"Glimcall", "Send Message"},
         {kPhones, kEmails},
         true},
        {"neither phone nor video-call application: no favourites",
         one,
         mail,
         {.phoneApp = false, .glimcallApp = false},
         nullptr,
         {"Send Message", "Share Contact"},
         {"Send Message"},
         {kPhones, kEmails},
         false},
        {"without actions",
         one,
         mail,
         {},
         [](KRContactViewController& c) { c.setAllowsActions(false); },
         {},
         {},
         {},
         false},
        {"without card actions the actions still exist",
         one,
         mail,
         {},
         [](KRContactViewController& c) { c.setAllowsCardActions(false); },
         {},
         calls,
         {kPhones, kEmails},
         true},
        {"without send message, sharing or favourites",
         one,
         mail,
         {},
         [](KRContactViewController& c) {
             // These options only take rows away from the card actions. The send-message action
             // still exists and still covers both properties, since transport buttons and the
             // primary group use it.
             c.setAllowsSendMessage(false);
             c.setAllowsSharing(false);
             c.setAllowsAddToFavorites(false);
         },
         {},
         calls,
         {kPhones, kEmails},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device comes first, then the person, then the card: the card reads both while it is
        // being shown.
        useDevice(c.device);
        show(unified(*savedPerson(c.numbers, c.addresses)), c.options);
        EXPECT_EQ(titles(card->cardActionsGroup()), c.cardActions);
        // The card's own list of actions must agree with the group it fills; a difference would
        // mean that one was updated without the other.
        EXPECT_EQ(card->cardActions().size(), c.cardActions.size());
        EXPECT_EQ(titles(card->cardPrimaryPropertyActionsGroup()), c.primaryActions);
        EXPECT_EQ(propertiesOf(card->sendMessageAction()), c.messaged);
        // The action is absent, not merely empty, when there is nothing to message. Callers can
        // rely on a null check.
        EXPECT_EQ(card->sendMessageAction() != nullptr, !c.messaged.empty());
        // The group must exist and also have a section in the current mode; a group that is kept
        // but not shown counts as no row.
        EXPECT_EQ(card->cardGlimcallGroup() && card->indexOfGroup(card->cardGlimcallGroup()) >= 0, c.videoCallRow);
        if (card->glimcallAudioAction()) {
            EXPECT_EQ(card->glimcallAudioAction()->type(), 1);
        }
        // No editing actions outside editing, and no block row unless asked for.
        EXPECT_FALSE(card->addNewFieldAction());
        EXPECT_FALSE(card->blockAction());
        hide();
    }
}

TEST_F(ActionsTests, UnknownContactsOfferCreatingAndAddingButNoFavourites) {
    // Each case blocks creating and adding, or the other actions, by a different route: the card's
    // options or the access to contacts.
    struct Case {
        const char* name;
        KRAuthorizationStatus access;
        std::function<void(KRContactViewController&)> options;
        Titles cardActions;
    };
    // The two kinds of row are independent. Turning actions off leaves creating and adding;
    // forbidding additions, or having no access to contacts, leaves messaging and sharing.
    const std::vector<Case> cases = {
        {"plain",
         kKRAuthorizationStatusAuthorized,
         nullptr,
         {"Send Message", "Share Contact", "Create New Contact", "Add to Existing Contact"}},
        {"without actions",
         kKRAuthorizationStatusAuthorized,
         [](KRContactViewController& c) { c.setAllowsActions(false); },
         {"Create New Contact", "Add to Existing Contact"}},
        {"adding not allowed",
         kKRAuthorizationStatusAuthorized,
         [](KRContactViewController& c) { c.setAllowsAddingToKinroll(false); },
         {"Send Message", "Share Contact"}},
        {"no access to contacts", kKRAuthorizationStatusDenied, nullptr, {"Send Message", "Share Contact"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the card is made, since the set-up depends on it. The contact shown comes
        // from memory, so it can be built even with access denied.
        KRTestSetAuthorizationStatus(c.access);
        show(unknownPerson({"555-0100"}), c.options);
        EXPECT_EQ(titles(card->cardActionsGroup()), c.cardActions);
        // A favourite refers to a saved contact, so an unsaved one must not offer the action in
        // any of the cases.
        EXPECT_FALSE(card->addFavoriteAction());
        // The action is there in the first two cases only, hence the guard. It must present its
        // editor from this card.
        if (card->createNewContactAction()) {
            EXPECT_EQ(card->createNewContactAction()->presentingViewController(), card.get());
        }
        hide();
    }
}

// ---- Editing set-up ------------------------------------------------------------------

TEST_F(ActionsTests, EditingSetsUpAddFieldAndDeleteByContactAndOptions) {
    // Flags for how the contact is made and what the card allows. readOnly is looked at first;
    // with neither readOnly nor unknown set, the contact is an ordinary saved one.
    struct Case {
        const char* name;
        bool unknown, readOnly, allowsDeletion, allowsActions;
        Titles editingActions, deleteActions;
    };
    // Deletion needs the option, a saved contact and a writable one. Turning off the actions of
    // the display mode has no effect on editing.
    const std::vector<Case> cases = {
        {"deletion allowed", false, false, true, true, {"add field"}, {"Delete Contact"}},
        {"deletion not allowed", false, false, false, true, {"add field"}, {}},
        {"without actions editing still has its actions", false, false, true, false, {"add field"}, {"Delete Contact"}},
        {"unknown contact: nothing to delete", true, false, true, true, {"add field"}, {}},
        {"read-only contact", false, true, true, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as an unknown contact; the branches below replace it for the read-only and the
        // saved cases.
        Ref<KPContact> contact = unknownPerson({"555-0100"});
        if (c.readOnly) {
            // A read-only contact cannot be made through the saving helpers, so a read-only source
            // is seeded and a person put into it.
            KRTestSourceSeed seed;
            seed.name = "Directory";
            seed.readOnly = true;
            KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
            KRRecordRef seeded =
                KRTestSeedPerson(kinroll.get(), source, {{kKRPersonFirstNameProperty, base::Value(std::string("Bo"))}});
            ASSERT_TRUE(seeded);
            contact = KPContact::initWithRecord(seeded).releaseNonNull();
            // Checks the premise: were the contact writable, the empty lists expected for this
            // case would fail for the wrong reason.
            ASSERT_TRUE(contact->isReadonly());
        } else if (!c.unknown) {
            contact = unified(*savedPerson({"555-0100"}));
        }
        // Capturing by reference is fine here because show() runs the function before it returns.
        show(contact, [&](KRContactViewController& made) {
            made.setAllowsDeletion(c.allowsDeletion);
            made.setAllowsActions(c.allowsActions);
        });
        // The editing actions are set up on entering the mode, so they are read after the toggle
        // has settled.
        enterEditing();
        EXPECT_EQ(titles(card->cardEditingActionsGroup()), c.editingActions);
        EXPECT_EQ(titles(card->cardEditingDeleteContactGroup()), c.deleteActions);
        // Without a delete action the group must have no section at all, and not an empty one.
        EXPECT_EQ(card->indexOfGroup(card->cardEditingDeleteContactGroup()) >= 0, !c.deleteActions.empty());
        if (card->deleteContactAction()) {
            EXPECT_TRUE(card->deleteContactAction()->isDestructive());
        }
        if (card->addNewFieldAction()) {
            // The card must be the picker's delegate, because it is the card that adds the field
            // chosen there.
            EXPECT_EQ(card->addNewFieldAction()->groupPickerDelegate(), card.get());
        }
        hide();
    }
}

// ---- Rebuilt at each reload ----------------------------------------------------------

TEST_F(ActionsTests, EachReloadRebuildsTheActionsFromTheRowsShownThen) {
    // The property actions keep the row items they act on. A reload replaces the rows, so the
    // actions have to be made again or they would go on using a number that is no longer shown.
    Ref<KPMutableContact> person = savedPerson({"555-0100", "555-0101"});
    show(unified(*person), [](KRContactViewController& c) { c.setPrimaryProperty(kPhones); });
    // Actions filed by a host are not derived from the rows. One goes into each of the three
    // groups a host can use, to show at the end that rebuilding leaves them alone.
    Ref<HostTarget> target = base::adoptRef(new HostTarget);
    for (KRCardGroup* group : {card->cardTopGroup(), card->cardBottomGroup(), card->cardFooterGroup()})
        card->addActionWithTitle_target_selector_inGroup("Host", target, HostTarget::selector(), group);
    // One message action covers both numbers, in the order of the rows.
    EXPECT_EQ(valuesOf(card->sendMessageAction()), (std::vector<std::string>{"555-0100", "555-0101"}));
    ASSERT_EQ(titles(card->cardPrimaryPropertyActionsGroup()).front(), "Call");

    // The first number goes: the call is for the number now first, and every
    // property action acts on the rows shown now.
    Ref<KPMutableContact> editable = KPMutableContact::initWithRecord(person->originalRecord());
    // A copy of the list is changed and set back as a whole. 555-0100 goes, which leaves 555-0101
    // as the first and only number.
    KPLabeledValues numbers = *editable->phoneNumbers();
    numbers.erase(numbers.begin());
    editable->setPhoneNumbers(numbers);
    ASSERT_TRUE(editable->saveContact());
    card->reloadData();
    driver->settle();
    // The casts bring the four classes to their common base, so that one loop can check that each
    // now holds the remaining number alone.
    for (KRPropertyAction* action : {static_cast<KRPropertyAction*>(card->sendMessageAction()),
                                     static_cast<KRPropertyAction*>(card->glimcallAction()),
                                     static_cast<KRPropertyAction*>(card->glimcallAudioAction()),
                                     static_cast<KRPropertyAction*>(card->addFavoriteAction())})
        EXPECT_EQ(valuesOf(action), std::vector<std::string>{"555-0101"});
    // Tapping shows more than the title does: the row could look right and still dial the number
    // that was removed.
    tapAction(card->cardPrimaryPropertyActionsGroup(), "Call");
    const std::vector<std::string> calls = opened();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("555-0101"), std::string::npos) << calls[0];

    // No number left: no call, no message, no video call.
    editable->setPhoneNumbers(KPLabeledValues{});
    // The empty list was set directly, since setValues would have skipped it.
    ASSERT_TRUE(editable->saveContact());
    card->reloadData();
    EXPECT_EQ(titles(card->cardPrimaryPropertyActionsGroup()), Titles{});
    // With no rows to act on the actions are null and not left over from the last reload.
    EXPECT_FALSE(card->sendMessageAction());
    EXPECT_FALSE(card->glimcallAction());
    // The host's actions stay.
    for (KRCardGroup* group : {card->cardTopGroup(), card->cardBottomGroup(), card->cardFooterGroup()})
        EXPECT_EQ(titles(group), Titles{"Host"});
}

TEST_F(ActionsTests, EditingReloadsDropAddFieldWithNothingLeftAndDeleteNoLongerAllowed) {
    // Both editing groups start with one action, so that the reload below has something to take
    // away from each.
    show(unified(*savedPerson({"555-0100"})), [](KRContactViewController& c) { c.setAllowsDeletion(true); });
    enterEditing();
    ASSERT_EQ(titles(card->cardEditingActionsGroup()), Titles{"add field"});
    ASSERT_EQ(titles(card->cardEditingDeleteContactGroup()), Titles{"Delete Contact"});

    // Every field the picker offers is added through it.
    for (const std::vector<std::string>& section :
         KRContactGroupPickerViewController::pickableGroupsWithPickedGroups(card->alreadyPickedGroups()))
        for (const std::string& field : section) card->contactGroupPickerDidFinish_withGroup(nullptr, field);
    // Changing the option while editing takes effect at the reload. By now the picker has no field
    // left to offer, so one reload removes both actions.
    card->setAllowsDeletion(false);
    card->reloadData();
    EXPECT_EQ(titles(card->cardEditingActionsGroup()), Titles{});
    EXPECT_FALSE(card->addNewFieldAction());
    EXPECT_EQ(titles(card->cardEditingDeleteContactGroup()), Titles{});
    EXPECT_FALSE(card->deleteContactAction());
    // Both groups still exist as objects; -1 says that neither has a section any more.
    EXPECT_EQ(card->indexOfGroup(card->cardEditingActionsGroup()), -1);
    EXPECT_EQ(card->indexOfGroup(card->cardEditingDeleteContactGroup()), -1);
}

// ---- Transport buttons ---------------------------------------------------------------

TEST_F(ActionsTests, TransportButtonsRunTheActionOfTheirTypeAndRow) {
    // "?" and "&" in a number stay part of it: they add no body and no recipient.
    show(unified(*messageablePerson("555-0100?body=hi&to=1", "ann@example.org")));
    // The rows are looked up once, before the taps. None of the taps changes the card's contents,
    // so the index paths stay valid for the whole table.
    KRCardPropertyGroup* phones = card->cardGroupForProperty(kPhones);
    KRCardPropertyGroup* mails = card->cardGroupForProperty(kEmails);
    std::optional<tk::IndexPath> phone = firstRowOf<KRPropertyGroupItem>(phones);
    std::optional<tk::IndexPath> mail = firstRowOf<KRPropertyGroupItem>(mails);
    std::optional<tk::IndexPath> videoRow = firstRowOf<KRCardGlimcallGroupItem>(card->cardGlimcallGroup());
    // The table below dereferences all three paths, so each must have been found.
    ASSERT_TRUE(phone && mail && videoRow);

    struct Case {
        const char* name;
        tk::IndexPath row;
        int64_t transport;
        // The beginning of the URL expected. "tel:" therefore fixes only the scheme, while the
        // message cases spell out the whole recipient.
        std::string opened;
    };
    // In the first case "?", "=" and "&" arrive as %3F, %3D and %26. Unescaped, "?body=hi" would
    // be read as a query with a message text. The phone type means a call on a number's row and an
    // audio call on the video-call row.
    const std::vector<Case> cases = {
        {"message to a number", *phone, KRTransportTypeMessage, "sms:555-0100%3Fbody%3Dhi%26to%3D1"},
        {"message to an address", *mail, KRTransportTypeMessage, "sms:ann@example.org"},
        {"phone button of a number: the call", *phone, KRTransportTypePhone, "tel:"},
        {"video-call row: video call", *videoRow, KRTransportTypeVideoCall, "glimcall:"},
        {"phone button of the video-call row: audio only", *videoRow, KRTransportTypePhone, "glimcall-audio:"},
        {"mail button of an address", *mail, KRTransportTypeMail, "mailto:ann@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tapTransport(c.row, c.transport));
        // One tap, one URL: opened() empties the recorder, so an extra URL would belong to this
        // case and not to an earlier one.
        const std::vector<std::string> urls = opened();
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0].substr(0, c.opened.size()), c.opened) << urls[0];
    }
    // The phone button of the video-call row was tapped after its video button, and the action
    // must be left with the audio type. The type is thus state of the action, to be set before
    // each run.
    EXPECT_EQ(card->glimcallAction()->type(), KRPropertyGlimcallAction::kAudioCallType);
}

TEST_F(ActionsTests, ATransportWhoseActionIsAbsentIsNotOfferedAndDoesNothing) {
    struct Case {
        const char* name;
        Device device;
        // Whether each row offers the message button and whether a message tap on it opens
        // anything; one value must decide both.
        bool numberMessaged, addressMessaged;
    };
    // The messages application is needed for both kinds of row. Without pictures and the messaging
    // service, cellular still carries messages to numbers but not to addresses.
    const std::vector<Case> cases = {
        {"no messages application", {.messagesApp = false}, false, false},
        {"addresses not messaged", {.msgwave = false, .pictures = false}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useDevice(c.device);
        show(unified(*messageablePerson("555-0100", "ann@example.org")));
        for (auto [property, messaged] : {std::pair{kPhones, c.numberMessaged}, {kEmails, c.addressMessaged}}) {
            SCOPED_TRACE(property);
            std::optional<tk::IndexPath> row = firstRowOf<KRPropertyGroupItem>(card->cardGroupForProperty(property));
            ASSERT_TRUE(row);
            auto* item = dynamic_cast<KRPropertyGroupItem*>(card->_itemAtIndexPath(*row));
            // The item's flag is what the cell goes by when it offers the button, so flag and
            // button have to agree.
            EXPECT_EQ(item->allowsMsgwave(), messaged);
            EXPECT_EQ(tapTransport(*row, KRTransportTypeMessage), messaged);
            // A message tap the row did not offer opens nothing either.
            card->propertyCell_performActionForItem_withTransportType(nullptr, item, KRTransportTypeMessage);
            // Two URLs when messaged: one from the button and one from the direct call. Otherwise
            // both ways must open nothing, even though the second passes by the missing button.
            EXPECT_EQ(opened().size(), messaged ? 2u : 0u);
        }
        hide();
    }

    // Without conferencing there is no video-call action: a video-call tap does nothing.
    useDevice({.conferencing = false});
    show(unified(*savedPerson({"555-0100"})));
    // The premise of the last part: the card has no action to run, so it must check for null
    // before using it.
    ASSERT_FALSE(card->glimcallAction());
    auto* item = dynamic_cast<KRPropertyGroupItem*>(
        card->_itemAtIndexPath(*firstRowOf<KRPropertyGroupItem>(card->cardGroupForProperty(kPhones))));
    card->propertyCell_performActionForItem_withTransportType(nullptr, item, KRTransportTypeVideoCall);
    EXPECT_EQ(opened(), std::vector<std::string>{});
}

TEST_F(ActionsTests, LinkedCardRowsShowTheLinkedCardAndThePlaceholderLinksAnother) {
    Ref<KPMutableContact> ann = savedPerson({"555-0100"});
    Ref<KPMutableContact> other = savedPerson({"555-0199"});
    // The link is made between the records and saved before the card reads the contact, so that
    // the card finds both people in one unified contact.
    ASSERT_TRUE(KRPersonLinkPerson(ann->originalRecord(), other->originalRecord()));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    // Linked cards are shown only on request; without the option neither of the two actions
    // asserted next can be counted on.
    show(unified(*ann), [](KRContactViewController& c) { c.setShouldShowLinkedContacts(true); });
    ASSERT_TRUE(card->linkedCardsAction() && card->addLinkedCardAction());

    std::optional<tk::IndexPath> linked = firstRowOf<KRCardLinkedCardsGroupItem>(card->cardLinkedCardsGroup());
    ASSERT_TRUE(linked);
    // Called for its effect: it scrolls to the row and lays it out, so that the tap finds a cell.
    cellAt(*linked);
    card->contactView()->tapRowAtIndexPath(*linked);
    driver->settle();
    auto* pushed = dynamic_cast<KRContactViewController*>(navigation->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_NE(pushed, card.get());
    // The pushed card may change the linked person, so this one is marked to read its contact
    // again.
    EXPECT_TRUE(card->needsReload());
    navigation->popViewControllerAnimated(false);
    driver->settle();

    enterEditing();
    std::optional<tk::IndexPath> placeholder =
        firstRowOf<KRCardLinkedCardsPlaceholderGroupItem>(card->cardLinkedCardsGroup());
    ASSERT_TRUE(placeholder);
    // Commits an insertion on the placeholder, which is what its insert control sends in an
    // editing table. The card must pass it on to the action that links another card.
    card->tableView_commitEditingStyle_forRowAtIndexPath(card->contactView(), tk::TableViewCellEditingStyleInsert,
                                                         *placeholder);
    driver->settle();
    auto* picker = dynamic_cast<KRPeoplePickerNavigationController*>(card->presentedViewController());
    ASSERT_TRUE(picker);
    // The action keeps the picker it has put up, and it is also the one that must close it when
    // the choice is cancelled.
    EXPECT_EQ(card->addLinkedCardAction()->peoplePicker(), picker);
    card->addLinkedCardAction()->peoplePickerNavigationControllerDidCancel(picker);
    driver->settle();
    EXPECT_FALSE(card->presentedViewController());
}

// ---- Results -------------------------------------------------------------------------

TEST_F(ActionsTests, AConfirmedDeleteTellsTheHostAndPopsTheCard) {
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    show(unified(*person), [](KRContactViewController& c) { c.setAllowsDeletion(true); });
    enterEditing();
    // The row only asks; nothing is deleted until the sheet is answered.
    tapAction(card->cardEditingDeleteContactGroup(), "Delete Contact");
    tk::ActionSheet* sheet = card->presentedActionSheet();
    ASSERT_TRUE(sheet);
    // Cancel keeps the card.
    sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), card.get());
    EXPECT_EQ(host->events, std::vector<std::string>{});

    tapAction(card->cardEditingDeleteContactGroup(), "Delete Contact");
    // Each tap puts up a new sheet, so it is fetched again. The pointer from the first round
    // belongs to a sheet that has closed.
    sheet = card->presentedActionSheet();
    ASSERT_TRUE(sheet);
    sheet->tapButtonAtIndex(sheet->destructiveButtonIndex());
    driver->settle();
    // The test's own object still knows its record ID after the record has gone, which makes the
    // expected text possible.
    EXPECT_EQ(host->events, std::vector<std::string>{"deleted " + std::to_string(person->recordID())});
    EXPECT_NE(navigation->topViewController(), card.get());
    // The host's message and the pop could come without any deletion; this asks the database
    // itself.
    EXPECT_FALSE(KRKinrollGetPersonWithRecordID(kinroll.get(), person->recordID()));
}

TEST_F(ActionsTests, TheFavouritesRowGoesOnceTheLastValueIsAFavourite) {
    // With video calls off, the one number can be used up by one choice: the sheet's button files
    // it, and no value is left to add.
    useDevice({.conferencing = false});
    // The favourites list of the handle the card's contact comes from.
    RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    show(unified(*savedPerson({"555-0100"})));
    ASSERT_TRUE(actionRow(card->cardActionsGroup(), "Add to Favorites"));
    tapAction(card->cardActionsGroup(), "Add to Favorites");
    tk::ActionSheet* sheet = card->presentedActionSheet();
    ASSERT_TRUE(sheet);
    // The buttons are the values that can be added, so index 0 is the only number and not the
    // cancel button.
    ASSERT_EQ(sheet->buttonTitleAtIndex(0), "555-0100");
    sheet->tapButtonAtIndex(0);
    driver->settle();
    // The row must go without a reload by the test: the card rebuilds its actions when the action
    // reports that it has finished.
    EXPECT_FALSE(actionRow(card->cardActionsGroup(), "Add to Favorites"));
    EXPECT_EQ(titles(card->cardActionsGroup()), (Titles{"Send Message", "Share Contact"}));
    // A row that was tapped must not stay highlighted once the action is over.
    EXPECT_EQ(card->contactView()->indexPathForSelectedRow(), std::nullopt);
    // The missing row alone could have other causes; the entry shows that the favourite was really
    // filed.
    EXPECT_EQ(favorites->entries().size(), 1u);
}

TEST_F(ActionsTests, CreatingANewContactShowsItAndFollowsItsDatabase) {
    // The primary property is set so that the test can see it dropped once the card changes over
    // to the saved contact.
    show(unknownPerson({"555-0100"}), [](KRContactViewController& c) { c.setPrimaryProperty(kPhones); });
    tapAction(card->cardActionsGroup(), "Create New Contact");
    auto* editor = dynamic_cast<tk::NavigationController*>(card->presentedViewController());
    ASSERT_TRUE(editor);

    // The editor saved the contact.
    Ref<KPMutableContact> saved = savedPerson({"555-0100"});
    card->createNewContactAction()->newPersonViewController_didCompleteWithNewPerson(nullptr, saved->originalRecord());
    driver->settle();
    EXPECT_EQ(host->events, std::vector<std::string>{"complete " + std::to_string(saved->recordID())});
    // The card goes on with the saved contact in place of the unknown one. Its actions change with
    // it: creating is gone and favourites are offered, since the contact now has a record.
    EXPECT_EQ(card->contact()->recordID(), saved->recordID());
    EXPECT_FALSE(card->primaryProperty());
    EXPECT_FALSE(card->createNewContactAction());
    EXPECT_TRUE(card->addFavoriteAction());

    // A change made elsewhere to the new contact reaches the card.
    {
        // A second handle on the same database, in its own scope, so that the change comes from
        // outside the card's handle and the second one is closed before the card looks.
        Ref<KRKinroll> other = open();
        Ref<KPMutableContact> elsewhere =
            KPMutableContact::initWithRecord(KRKinrollGetPersonWithRecordID(other.get(), saved->recordID()));
        setValues(*elsewhere, {"555-0100", "555-0188"}, {});
        ASSERT_TRUE(elsewhere->saveContact());
    }
    // Outside changes are noticed by polling. Two intervals are enough for a poll to fall after
    // the change, wherever the timer stood when it was made.
    base::RunLoop::main().advanceBy(kKRExternalChangePollInterval * 2);
    driver->settle();
    EXPECT_EQ(shownValues(*card, kPhones), (std::vector<std::string>{"555-0100", "555-0188"}));
}

TEST_F(ActionsTests, UnknownContactResultsReachTheHost) {
    // Made before the table, because the cases use its record ID and one of them hands it to the
    // card.
    Ref<KPMutableContact> chosen = savedPerson({"555-0199"});
    struct Case {
        const char* name;
        // Calls the card's own reporting method, as an action would, so that each result is tested
        // without its picker or editor.
        std::function<void(KRContactViewController&)> report;
        std::string event;
        bool showsUnknown;
    };
    // A null contact means different things here. From creating it is a cancellation and reaches
    // the host as none; from adding it means that nothing was chosen, and the host gets the shown
    // contact, whose ID is -1.
    const std::vector<Case> cases = {
        {"create cancelled", [](KRContactViewController& c) { c.createNewContact(nullptr); }, "complete(none)", true},
        {"added to an existing contact", [&](KRContactViewController& c) { c.addToExistingContact(chosen.ptr()); },
         "complete " + std::to_string(chosen->recordID()), true},
        {"nothing chosen: the shown contact", [](KRContactViewController& c) { c.addToExistingContact(nullptr); },
         "complete -1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(unknownPerson({"555-0100"}));
        host->events.clear();
        c.report(*card);
        EXPECT_EQ(host->events, std::vector<std::string>{c.event});
        // In all three cases the card goes on showing the unknown contact, also after it was added
        // to another person.
        EXPECT_EQ(card->contact()->isUnknown(), c.showsUnknown);
        hide();
    }

    // Cancelling the people picker completes nothing.
    show(unknownPerson({"555-0100"}));
    host->events.clear();
    tapAction(card->cardActionsGroup(), "Add to Existing Contact");
    auto* picker = dynamic_cast<KRPeoplePickerNavigationController*>(card->presentedViewController());
    ASSERT_TRUE(picker);
    // Goes through the action's own cancel method, which must end the action without a result.
    // That differs from a cancelled creation, which the host does hear about.
    card->addToExistingContactAction()->peoplePickerNavigationControllerDidCancel(picker);
    driver->settle();
    EXPECT_EQ(host->events, std::vector<std::string>{});
    EXPECT_EQ(card->contactView()->indexPathForSelectedRow(), std::nullopt);
}

// ---- Blocking ------------------------------------------------------------------------

TEST_F(ActionsTests, BlockingFlipsTheTitleWithoutMovingTheCard) {
    std::vector<std::string> numbers;
    // Gives 555-0110 to 555-0121. Twelve rows make the card taller than the window, so the block
    // row is reached only by scrolling.
    for (int i = 0; i < 12; ++i) numbers.push_back("555-01" + std::to_string(10 + i));
    show(unified(*savedPerson(numbers)), [](KRContactViewController& c) { c.setAllowsContactBlocking(true); });
    const std::string block = text("BLOCK_THIS_CALLER"), unblock = text("UNBLOCK_THIS_CALLER");
    EXPECT_EQ(titles(card->cardBlockContactGroup()), Titles{block});

    tapAction(card->cardBlockContactGroup(), block);
    tk::ActionSheet* sheet = card->presentedActionSheet();
    ASSERT_TRUE(sheet);
    KRContactView* table = card->contactView();
    // Taken while the sheet is up, after tapAction has scrolled, so it is the position the user
    // sees when answering.
    const tk::Point offset = table->contentOffset();
    // At offset 0 the comparison below would hold even if the change of title threw the table back
    // to its top.
    ASSERT_GT(offset.y, 0);
    sheet->tapButtonAtIndex(sheet->destructiveButtonIndex());
    driver->settle();
    EXPECT_TRUE(card->blockAction()->isBlocked());
    EXPECT_EQ(titles(card->cardBlockContactGroup()), Titles{unblock});
    // titles() reads the group and actionRow() the table's rows. Both are checked, since the title
    // could change in the group without the row following.
    EXPECT_TRUE(actionRow(card->cardBlockContactGroup(), unblock));
    EXPECT_EQ(table->contentOffset().y, offset.y);

    // Unblocking goes at once.
    tapAction(card->cardBlockContactGroup(), unblock);
    // No sheet is answered here: the tap alone must have unblocked the contact.
    EXPECT_FALSE(card->blockAction()->isBlocked());
    EXPECT_EQ(titles(card->cardBlockContactGroup()), Titles{block});
    EXPECT_TRUE(actionRow(card->cardBlockContactGroup(), block));
}

TEST_F(ActionsTests, ABlockListChangedElsewhereShowsAtTheNextReloadOfTheSection) {
    // A first card is shown and taken away so that observers registered once, for the life of the
    // process, are already in the count taken next.
    show(unified(*savedPerson({"555-0100"})));
    hide();
    const size_t observers = base::NotificationCenter::defaultCenter().observerCount();
    show(unified(*savedPerson({"555-0100"})), [](KRContactViewController& c) { c.setAllowsContactBlocking(true); });
    svc::LocalBlockList& list = svc::Blocking::standIn();
    // Uses the action's own handle, so the list holds the contact's number in the very form the
    // action looks up.
    std::optional<svc::BlockItem> item = list.itemForHandle(card->blockAction()->allNumbersAndEmails().front());
    ASSERT_TRUE(item);
    list.addToAllServices(*item);
    // The list's change reaches the card through the run loop; the action's title follows it
    // before any section is reloaded.
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(titles(card->cardBlockContactGroup()), Titles{text("UNBLOCK_THIS_CALLER")});
    card->reloadCardGroup(card->cardBlockContactGroup());
    EXPECT_TRUE(actionRow(card->cardBlockContactGroup(), text("UNBLOCK_THIS_CALLER")));

    // A card that went away hears no more.
    hide();
    // The count is back to what it was, so the card's action has removed its observer. One that
    // stayed would be called by the change below with its object gone.
    EXPECT_EQ(base::NotificationCenter::defaultCenter().observerCount(), observers);
    list.removeFromAllServices(*item);
    base::RunLoop::main().runUntilIdle();
}

// ---- The card going while an action waits ---------------------------------------------

TEST_F(ActionsTests, ACardTakenAwayWithTheScreenItPutUpLeavesNoActionWaiting) {
    // Each case names the row to tap and how to get its action, so that the action can be watched
    // after the card has let go of it.
    struct Case {
        const char* name;
        const char* title;
        std::function<KRContactAction*(KRContactViewController&)> action;
    };
    const std::vector<Case> cases = {
        {"the people picker of adding to an existing contact", "Add to Existing Contact",
         [](KRContactViewController& c) -> KRContactAction* { return c.addToExistingContactAction(); }},
        {"the editor of a new contact", "Create New Contact",
         [](KRContactViewController& c) -> KRContactAction* { return c.createNewContactAction(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host shows the card in a screen it presented, and takes that
        // screen away while the card's picker or editor is up.
        Ref<tk::ViewController> host = tk::ViewController::create();
        // The local host is a plain screen and hides the fixture's member of that name. show() is
        // not used, because the card must sit inside a screen that was itself presented.
        driver->show(host.ptr());
        card = KRContactViewController::initWithContact(unknownPerson({"555-0100"}));
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        host->presentViewController_animated_completion(navigation.get(), false, nullptr);
        driver->settle();
        tapAction(card->cardActionsGroup(), c.title);
        // Weak pointers to both sides: the action may hold its picker or editor while that screen
        // refers back to the action, and neither may keep the other alive.
        base::WeakPtr<tk::ViewController> screen(card->presentedViewController());
        base::WeakPtr<KRContactAction> action(c.action(*card));
        // Both must be alive now, or their absence at the end would prove nothing.
        ASSERT_TRUE(screen.get() && action.get());
        // Dismissing from the host takes away the navigation screen together with what the card
        // has put over it. The picker or editor gets no answer from the user, so no result ends
        // the action.
        host->dismissViewControllerAnimated_completion(false, nullptr);
        driver->settle();
        navigation = nullptr;
        card = nullptr;
        // Work still queued may hold references, so the loop runs dry before the weak pointers are
        // read.
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(action.get());
        EXPECT_FALSE(screen.get());
        window->setRootViewController(nullptr);
    }
}

TEST_F(ActionsTests, ACardThatGoesWithoutDisappearingClosesTheSheetItsActionPutUp) {
    useDevice({.conferencing = false});
    // Rows whose action puts up a sheet and then waits. inBlockGroup says where the row is filed,
    // since blocking has a group of its own.
    struct Case {
        const char* name;
        std::string title;
        bool inBlockGroup;
    };
    const std::vector<Case> cases = {
        {"the block question", text("BLOCK_THIS_CALLER"), true},
        {"the favourites", "Add to Favorites", false},
        {"the choice of number to message", "Send Message", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A host that puts the card's view into its own by hand forwards no
        // appearance: the card goes without having disappeared.
        Ref<tk::ViewController> host = tk::ViewController::create();
        driver->show(host.ptr());
        // Two numbers, because with a single one there would be no choice to offer and "Send
        // Message" would need no sheet.
        card = KRContactViewController::initWithContact(unified(*savedPerson({"555-0100", "555-0101"})));
        card->setAllowsContactBlocking(true);
        host->view()->addSubview(card->view());
        // Called by hand, as without an appearance nothing else makes the card load its rows and
        // actions.
        card->reloadData();
        tapAction(c.inBlockGroup ? card->cardBlockContactGroup() : card->cardActionsGroup(), c.title);
        base::WeakPtr<tk::ActionSheet> sheet(card->presentedActionSheet());
        ASSERT_TRUE(sheet.get());
        // No disappearance is reported here either, so closing the sheet cannot be left to that
        // event; it has to happen as the card itself goes.
        card->view()->removeFromSuperview();
        card = nullptr;
        base::RunLoop::main().runUntilIdle();
        // The sheet is held weakly by the test, so a null pointer says that it was closed and
        // released and cannot answer to an action that is gone.
        EXPECT_FALSE(sheet.get());
        window->setRootViewController(nullptr);
    }
}

// ---- Host actions --------------------------------------------------------------------

TEST_F(ActionsTests, HostActionsAreFiledTappedAndRemovedThroughTheCard) {
    Ref<KPMutableContact> person = savedPerson({"555-0100"});
    // Goes through the older person screen, which keeps a card inside it and files host actions by
    // a location number.
    Ref<KRPersonViewController_Modern> screen = KRPersonViewController_Modern::initWithKinroll(kinroll.get());
    screen->setDisplayedPerson(person->originalRecord());
    navigation = tk::NavigationController::initWithRootViewController(screen.ptr());
    driver->show(navigation.get());
    driver->settle();
    // The fixture's helpers work on its card member, so the screen's inner card is put there; it
    // must be the same object the screen forwards to.
    card = screen->contactViewController();
    ASSERT_TRUE(card);
    Ref<HostTarget> target = base::adoptRef(new HostTarget);

    struct Case {
        // The table below fixes the meaning of the numbers: 0 is the card's top group, 1 the
        // bottom group and 2 the footer group.
        int64_t location;
        KRCardGroup* group;
    };
    for (const Case& c :
         {Case{0, card->cardTopGroup()}, Case{1, card->cardBottomGroup()}, Case{2, card->cardFooterGroup()}}) {
        SCOPED_TRACE(c.location);
        screen->addActionWithTitle_target_selector_location_destructive("Host", target, HostTarget::selector(),
                                                                        c.location, false);
        EXPECT_EQ(titles(c.group), Titles{"Host"});
        // Filing an action marks the card and does not build rows at once; the row appears after
        // the reload.
        EXPECT_TRUE(card->needsReload());
        driver->settle();
        card->reloadData();  // a reload keeps it
        tapAction(c.group, "Host");
        // The selector is made anew, so the action is found by equal selector and same target
        // within the group of that location.
        screen->removeActionWithSelector_target_location(HostTarget::selector(), target.ptr(), c.location);
        // The group is empty at once, while its section is checked only after settling, when the
        // table has caught up.
        EXPECT_EQ(titles(c.group), Titles{});
        driver->settle();
        EXPECT_EQ(card->indexOfGroup(c.group), -1);
    }
    // One tap in each of the three locations. More would mean that an action had stayed behind or
    // run twice, fewer that a row did not reach the target.
    EXPECT_EQ(target->taps, 3);

    // Directly on the card, destructive.
    card->addActionWithTitle_target_selector_inGroup_destructive("Remove", target, HostTarget::selector(),
                                                                 card->cardBottomGroup(), true);
    ASSERT_EQ(card->cardBottomGroup()->actions().size(), 1u);
    EXPECT_TRUE(card->cardBottomGroup()->actions().front()->isDestructive());
    // The card takes the target before the selector, the screen the other way round. Removal needs
    // no mention of the title or of the action being destructive.
    card->removeActionWithTarget_selector_inGroup(target.ptr(), HostTarget::selector(), card->cardBottomGroup());
    EXPECT_TRUE(card->cardBottomGroup()->actions().empty());
}

}  // namespace
