// The legacy card's actions: what each property offers on a device, the URL
// each action makes of a value, and adding a value to the favourites.

#include "KRActionsController.h"

#include "KRCapabilitiesManager.h"
#include "KRFavoritesList.h"

#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/DeviceCapabilities.h"
#include "Services/IdentityService.h"
#include "Services/MessagingSupport.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/Recorder.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

// What the device can do, as the capabilities manager reads it.
struct Device {
    // Everything is on by default, so a case names just what the device lacks: {.cellular = false}
    // leaves SMS, picture messages, messaging and video calls on.
    bool cellular = true;
    bool sms = true;
    bool pictureMessages = true;
    bool messagingService = true;
    bool videoCalls = true;
};
constexpr Device kPhone{};
constexpr Device kNothing{false, false, false, false, false};

// None gives a null person, Unsaved a record that was added but not saved, Saved one that went
// through KRKinrollSave before it was wrapped.
enum class Holder { None, Unsaved, Saved };

class KRActionsControllerTest : public testing_support::DatabaseHandleTest {
protected:
    void TearDown() override {
        // The manager goes while the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }

    // Writes all five settings each time, so nothing carries over from the case before. It does
    // not touch controllers that already exist; a list of actions they have built stays as it was
    // until they rebuild it.
    static void setDevice(const Device& device) {
        auto& capabilities = svc::Capabilities::standIn();
        capabilities.set(svc::capability::kCellularTelephony, device.cellular);
        capabilities.set(svc::capability::kSMS, device.sms);
        svc::Messaging::standIn().setPictureMessagesConfigured(device.pictureMessages);
        auto& identity = svc::Identity::standIn();
        identity.setAvailability(svc::identity::kMessagingService, device.messagingService ? 1 : 0);
        identity.setAvailability(svc::identity::kVideoCallService, device.videoCalls ? 1 : 0);
    }

    // A person with two phone numbers and an e-mail address; saved or not.
    RefPtr<KRUIPerson> person(Holder holder) {
        if (holder == Holder::None) return nullptr;
        // The record is added as pending in both cases; the save below is what separates Saved
        // from Unsaved, and the values must be set before it to be stored with the person.
        Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, "Ada", "Byron");
        EXPECT_TRUE(
            KRRecordSetValue(record.ptr(), kKRPersonPhoneProperty,
                             asValue(multiString({{"(415) 555-2671", "_$!<Mobile>!$_"}, {"555-0100", nullptr}}))));
        EXPECT_TRUE(
            KRRecordSetValue(record.ptr(), kKRPersonEmailProperty, asValue(multiString({{"ada@example.org", nullptr}}))));
        if (holder == Holder::Saved) {
            EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        }
        return KRUIPerson::initWithKRPerson(record.ptr());
    }

    // The titles of a property's list, in order.
    static std::vector<std::string> titles(KRActionsController& controller, KRPropertyID property) {
        std::vector<std::string> out;
        for (size_t i = 0; i < controller.actionsCountForProperty(property); ++i)
            out.push_back(controller.titleAtIndex_forProperty(i, property).value_or("(none)"));
        return out;
    }

    // The URLs opened so far, oldest first. The recorder is shared, so openings by different
    // controllers end up in one sequence until it is cleared.
    static std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("openURL"))
            out.push_back(*event.info.get("url").asString());
        return out;
    }

    static std::string text(std::optional<base::URL> url) { return url ? url->string() : "(none)"; }
};

TEST_F(KRActionsControllerTest, ActionListsAndDefaultActionsFollowTheDevice) {
    struct Case {
        const char* name;
        KRPropertyID property;
        Device device;
        std::vector<std::string> titles;
        // Not always the first title: a phone number that can merely be sent messages lists "Send
        // Message" but has no default action.
        KRActionKind defaultAction;
    };
    // On a phone number, Call needs the cellular radio, and video calls need their service.
    // Messages go through the messaging service, or through SMS with picture messages configured:
    // {false, true, false, false, false} has SMS alone and offers nothing. Without a radio the
    // default moves from Call to the video call. An e-mail address keeps Email even on a device
    // with nothing, while messaging and video calls are added as the services allow.
    const Case cases[] = {
        {"phone on a phone", kKRPersonPhoneProperty, kPhone, {"Call", "Glimcall", "Send Message"}, KRActionCall},
        {"phone without a cellular radio",
         kKRPersonPhoneProperty,
         {.cellular = false, .sms = false, .pictureMessages = false},
         {"Glimcall", "Send Message"},
         KRActionVideoCall},
        {"phone with nothing", kKRPersonPhoneProperty, kNothing, {}, KRActionNone},
        // Neither a cellular radio nor picture messages can send a text.
        {"phone, radio and picture messages without SMS",
         kKRPersonPhoneProperty,
         {.sms = false, .messagingService = false, .videoCalls = false},
         {"Call"},
         KRActionCall},
        {"phone, SMS and picture messages without a radio",
         kKRPersonPhoneProperty,
         {.cellular = false, .messagingService = false, .videoCalls = false},
         {"Send Message"},
         KRActionNone},
        {"phone, SMS alone", kKRPersonPhoneProperty, {false, true, false, false, false}, {}, KRActionNone},
        {"e-mail on a phone", kKRPersonEmailProperty, kPhone, {"Email", "Glimcall", "Send Message"}, KRActionEmail},
        {"e-mail, picture messages without SMS",
         kKRPersonEmailProperty,
         {.cellular = false, .sms = false, .messagingService = false, .videoCalls = false},
         {"Email"},
         KRActionEmail},
        {"e-mail, messaging service alone",
         kKRPersonEmailProperty,
         {false, false, false, true, false},
         {"Email", "Send Message"},
         KRActionEmail},
        {"e-mail with nothing", kKRPersonEmailProperty, kNothing, {"Email"}, KRActionEmail},
        {"web address", kKRPersonURLProperty, kNothing, {"Visit Website"}, KRActionVisitWebAddress},
        {"postal address", kKRPersonAddressProperty, kNothing, {"Show on Map"}, KRActionShowOnMap},
        {"note", kKRPersonNoteProperty, kPhone, {}, KRActionNone},
        {"no property", kKRInvalidPropertyID, kPhone, {}, KRActionNone},
    };
    for (const Case& c : cases) {
        // The device is set before the controller is made, and each case gets a new controller,
        // because a list once built for a property is kept.
        setDevice(c.device);
        Ref<KRActionsController> controller = KRActionsController::newActionsControllerForProperty(c.property);
        EXPECT_EQ(titles(*controller, c.property), c.titles) << c.name;
        EXPECT_EQ(KRActionsController::defaultActionForProperty(c.property), c.defaultAction) << c.name;
        EXPECT_EQ(controller->defaultAction(), c.defaultAction) << c.name;
    }
}

TEST_F(KRActionsControllerTest, TheListIsKeptForTheLastPropertyUntilReset) {
    setDevice(kPhone);
    Ref<KRActionsController> controller = KRActionsController::init();
    const std::vector<std::string> onAPhone{"Call", "Glimcall", "Send Message"};
    EXPECT_EQ(titles(*controller, kKRPersonPhoneProperty), onAPhone);

    setDevice({.cellular = false});
    // The radio is gone, yet the list for phone numbers was built before and is still served, with
    // "Call" in it.
    EXPECT_EQ(titles(*controller, kKRPersonPhoneProperty), onAPhone);
    // A single list is kept. Asking for the e-mail property replaces it, so the next request for
    // phone numbers builds anew and loses "Call".
    EXPECT_EQ(titles(*controller, kKRPersonEmailProperty),
              (std::vector<std::string>{"Email", "Glimcall", "Send Message"}));
    EXPECT_EQ(titles(*controller, kKRPersonPhoneProperty), (std::vector<std::string>{"Glimcall", "Send Message"}));

    setDevice(kNothing);
    // Two is the length of the list from before the change, "Glimcall" and "Send Message"; the
    // reset throws it away and the next count finds nothing.
    EXPECT_EQ(controller->actionsCountForProperty(kKRPersonPhoneProperty), 2u);
    controller->resetPrimaryPropertyActions();
    EXPECT_EQ(controller->actionsCountForProperty(kKRPersonPhoneProperty), 0u);
}

TEST_F(KRActionsControllerTest, EveryActionHasItsTitleAndNumbersBeyondThemDoNothing) {
    // In the order of the KRActionKind numbers 0 to 6; a kind inserted in the enumeration would
    // shift the titles here.
    const std::vector<std::optional<std::string>> expected{"Call",  "Add to Favorites", "Glimcall",   "Send Message",
                                                           "Email", "Visit Website",    "Show on Map"};
    for (int kind = 0; kind < 7; ++kind)
        EXPECT_EQ(KRActionsController::titleForAction(KRActionKind(kind)), expected[size_t(kind)]) << kind;

    setDevice(kPhone);
    Ref<KRActionsController> controller = KRActionsController::newActionsControllerForProperty(kKRPersonPhoneProperty);
    controller->setStringValue("(415) 555-2671");
    // Values on both sides of the range 0 to 6, next to it and far off. performAction has to
    // ignore them, which the check of the opened URLs at the end confirms.
    for (int kind : {-2, -1, 7, 1000}) {
        EXPECT_EQ(KRActionsController::titleForAction(KRActionKind(kind)), std::nullopt) << kind;
        EXPECT_EQ(controller->urlForAction_forProperty(KRActionKind(kind), kKRPersonPhoneProperty), std::nullopt) << kind;
        controller->performAction(KRActionKind(kind));
    }
    // The phone's list has three entries, so 3 is the first index past its end.
    EXPECT_EQ(controller->titleAtIndex_forProperty(3, kKRPersonPhoneProperty), std::nullopt);
    controller->performActionAtIndex_forProperty(3, kKRPersonPhoneProperty);
    EXPECT_TRUE(opened().empty());
}

TEST_F(KRActionsControllerTest, ActionURLsByPropertyAndValue) {
    base::Dictionary address;
    // The street holds characters that could upset a URL or a format string. In the expected URL
    // "%d" becomes %25d, "#4" becomes %234 and "&" becomes %26, so the whole address stays one
    // query value.
    address.set(std::string(kKRPersonAddressStreetKey), base::Value("Apt %d #4 & 1 Main St"));
    address.set(std::string(kKRPersonAddressCityKey), base::Value("Springfield"));
    address.set(std::string(kKRPersonAddressStateKey), base::Value("IL"));
    address.set(std::string(kKRPersonAddressZIPKey), base::Value("62701"));
    address.set(std::string(kKRPersonAddressCountryCodeKey), base::Value("us"));
    // The same address with a different country code, so the country is the sole reason for its
    // case to give no URL.
    base::Dictionary unformatted = address;
    unformatted.set(std::string(kKRPersonAddressCountryCodeKey), base::Value("zz"));

    struct Case {
        const char* name;
        KRActionKind action;
        KRPropertyID property;
        std::optional<std::string> stringValue;
        // "{id}" stands for the saved person's record identifier.
        std::string url;
        // These come last with defaults, so that a row states a holder, a device or a value just
        // where it matters. A row that needs a later one has to spell out those before it.
        Holder holder = Holder::None;
        Device device = kPhone;
        base::Value value = {};
    };
    // The same text is treated differently per action. "(415) 555-2671" is reduced to its digits
    // for tel: and glimcall:, whereas sms: keeps the punctuation and escapes it: "+1 (415)
    // 555-2671" gives +1%20%28415%29%20555-2671. Characters that would start a query or a fragment
    // are escaped as well, so "?cc=" in a mail address becomes %3Fcc%3D. A web address is the
    // exception: "?b=c#d" stays as it is. For maps the dictionary in value counts and the string
    // is ignored; the last row has the string alone and yields nothing.
    const Case cases[] = {
        // Calls: the dialable number; the record identifier rides along only
        // for a saved person, through the telephony utilities.
        {"call, no person", KRActionCall, kKRPersonPhoneProperty, "(415) 555-2671", "tel:4155552671"},
        {"call, person not saved", KRActionCall, kKRPersonPhoneProperty, "(415) 555-2671", "tel:4155552671",
         Holder::Unsaved},
        {"call, saved person", KRActionCall, kKRPersonPhoneProperty, "(415) 555-2671", "tel:4155552671;krid={id}",
         Holder::Saved},
        {"call, a service code keeps its '#' in the number", KRActionCall, kKRPersonPhoneProperty, "*#06#",
         "tel:%2A%2306%23"},
        {"call, international", KRActionCall, kKRPersonPhoneProperty, "+44 20 7946 0958", "tel:+442079460958"},
        {"call, pauses stay in the number", KRActionCall, kKRPersonPhoneProperty, "555-0100,,12", "tel:5550100%2C%2C12"},
        {"call, without a radio", KRActionCall, kKRPersonPhoneProperty, "(415) 555-2671", "(none)", Holder::None,
         Device{.cellular = false}},
        {"call, no digits", KRActionCall, kKRPersonPhoneProperty, "call me", "(none)"},
        {"call, no value", KRActionCall, kKRPersonPhoneProperty, std::nullopt, "(none)"},
        // Video calls.
        {"video call, phone", KRActionVideoCall, kKRPersonPhoneProperty, "(415) 555-2671",
         "glimcall://4155552671?forceassist=1"},
        {"video call, e-mail", KRActionVideoCall, kKRPersonEmailProperty, "ada@example.org",
         "glimcall://ada%40example.org"},
        {"video call, web address", KRActionVideoCall, kKRPersonURLProperty, "example.org", "(none)"},
        // Text messages: the value as shown, one URL component.
        {"text, phone", KRActionTextMessage, kKRPersonPhoneProperty, "+1 (415) 555-2671",
         "sms:+1%20%28415%29%20555-2671"},
        {"text, a stored value cannot add a body", KRActionTextMessage, kKRPersonEmailProperty,
         "ada@example.org?body=hi&to=eve#x", "sms:ada@example.org%3Fbody%3Dhi%26to%3Deve%23x"},
        {"text, neither SMS nor the messaging service", KRActionTextMessage, kKRPersonPhoneProperty, "555-0100", "(none)",
         Holder::None, Device{.sms = false, .messagingService = false}},
        {"text, the messaging service alone", KRActionTextMessage, kKRPersonPhoneProperty, "555-0100", "sms:555-0100",
         Holder::None, Device{false, false, false, true, false}},
        // Mail: nothing in the stored address adds headers or recipients.
        {"e-mail", KRActionEmail, kKRPersonEmailProperty, "ada@example.org", "mailto:ada@example.org"},
        {"e-mail, headers and a fragment stay in the address", KRActionEmail, kKRPersonEmailProperty,
         "ada@example.org?cc=eve@example.org&subject=x#y/z",
         "mailto:ada@example.org%3Fcc%3Deve@example.org%26subject%3Dx%23y%2Fz"},
        {"e-mail, no value", KRActionEmail, kKRPersonEmailProperty, std::nullopt, "(none)"},
        // Web addresses.
        {"web, with a scheme", KRActionVisitWebAddress, kKRPersonURLProperty, "https://example.org/a?b=c#d",
         "https://example.org/a?b=c#d"},
        {"web, without a scheme", KRActionVisitWebAddress, kKRPersonURLProperty, "example.org/about",
         "http://example.org/about"},
        {"web, not a URL as it stands", KRActionVisitWebAddress, kKRPersonURLProperty, " example.org/a b ",
         "http://example.org/a%20b"},
        {"web, not a URL, with a scheme", KRActionVisitWebAddress, kKRPersonURLProperty, "ftp://example.org/\xC3\xA4",
         "ftp://example.org/%C3%A4"},
        {"web, blank", KRActionVisitWebAddress, kKRPersonURLProperty, "  ", "(none)"},
        // Maps: the address on one line as one query value, filled into the
        // format by substitution only.
        {"map, saved person", KRActionShowOnMap, kKRPersonAddressProperty, "1 Main St",
         "https://maps.friendgrid.net/?q=Apt%20%25d%20%234%20%26%201%20Main%20St%20Springfield%20IL%2062701"
         "&krid={id}&entry=3",
         Holder::Saved, kPhone, base::Value(address)},
        {"map, no person", KRActionShowOnMap, kKRPersonAddressProperty, "1 Main St",
         "https://maps.friendgrid.net/?q=Apt%20%25d%20%234%20%26%201%20Main%20St%20Springfield%20IL%2062701"
         "&krid=-1&entry=3",
         Holder::None, kPhone, base::Value(address)},
        {"map, a country without a format", KRActionShowOnMap, kKRPersonAddressProperty, "1 Main St", "(none)",
         Holder::None, kPhone, base::Value(unformatted)},
        {"map, no address", KRActionShowOnMap, kKRPersonAddressProperty, "1 Main St", "(none)"},
    };
    for (const Case& c : cases) {
        setDevice(c.device);
        RefPtr<KRUIPerson> holder = person(c.holder);
        Ref<KRActionsController> controller = KRActionsController::newActionsControllerForProperty(c.property);
        controller->setPerson(holder);
        controller->setStringValue(c.stringValue);
        controller->setValue(c.value);
        controller->setMultiValueIdentifier(3);
        // The identifier is known only after the save, so it is filled into the expected URL here.
        // A row without {id} is not affected, such as the unsaved person, whose call URL is plain
        // tel:4155552671. With no holder the number is -1, the same that the map row without a
        // person spells out as krid=-1.
        const std::string expected =
            base::replacingOccurrences(c.url, "{id}", std::to_string(holder ? holder->recordID() : -1));
        EXPECT_EQ(text(controller->urlForAction_forProperty(c.action, c.property)), expected) << c.name;
    }
}

TEST_F(KRActionsControllerTest, PerformingOpensTheActionsURL) {
    setDevice(kPhone);
    Ref<KRActionsController> phone = KRActionsController::newActionsControllerForProperty(kKRPersonPhoneProperty);
    phone->setStringValue("555-0100");
    // The default for a phone number on this device is Call, which reduces 555-0100 to 5550100.
    // Index 2 in the list is "Send Message", after "Call" and "Glimcall", and keeps the hyphen.
    phone->performDefaultAction();
    phone->performActionAtIndex_forProperty(2, kKRPersonPhoneProperty);

    Ref<KRActionsController> mail = KRActionsController::newActionsControllerForProperty(kKRPersonEmailProperty);
    mail->setStringValue("ada@example.org");
    mail->performAction(KRActionEmail);
    EXPECT_EQ(opened(), (std::vector<std::string>{"tel:5550100", "sms:555-0100", "mailto:ada@example.org"}));

    // A phone with neither a radio nor video calls has no default action.
    setDevice(kNothing);
    // Drops the three openings from above; otherwise the check for an empty list could not pass.
    // The same phone controller is used again, so a default worked out before the device changed
    // must not be acted on.
    tk::Recorder::shared().clear();
    phone->performDefaultAction();
    EXPECT_TRUE(opened().empty());
}

TEST_F(KRActionsControllerTest, AddingToTheFavoritesFilesTheValueWithTheContextAsItsType) {
    setDevice(kPhone);
    RefPtr<KRUIPerson> ada = person(Holder::Saved);
    RefPtr<KRFavoritesList> favorites = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    ASSERT_TRUE(favorites);

    struct Case {
        KRPropertyID property;
        KRMultiValueIdentifier identifier;
        int context;
    };
    // Property, identifier and context differ between the two cases, so an entry filed under the
    // wrong one would not be found.
    for (const Case& c : {Case{kKRPersonPhoneProperty, 1, 2}, Case{kKRPersonEmailProperty, 0, 0}}) {
        Ref<KRActionsController> controller = KRActionsController::newActionsControllerForProperty(c.property);
        controller->setPerson(ada);
        controller->setMultiValueIdentifier(c.identifier);
        controller->setContext(c.context);
        controller->performAction(KRActionAddToFavorites);
        EXPECT_TRUE(favorites->containsEntryWithType_forPerson_property_identifier(c.context, ada->record(), c.property,
                                                                                   c.identifier))
            << c.property;
    }
    EXPECT_EQ(favorites->entries().size(), 2u);
    EXPECT_TRUE(opened().empty());

    // A person not saved yet cannot be a favourite; nothing is filed.
    Ref<KRActionsController> unsaved = KRActionsController::newActionsControllerForProperty(kKRPersonPhoneProperty);
    unsaved->setPerson(person(Holder::Unsaved));
    unsaved->setMultiValueIdentifier(0);
    // There is no URL for this action here, and asking for it must leave the two entries from
    // above as they were.
    EXPECT_EQ(unsaved->urlForAction_forProperty(KRActionAddToFavorites, kKRPersonPhoneProperty), std::nullopt);
    EXPECT_EQ(favorites->entries().size(), 2u);

    Ref<KRActionsController> web = KRActionsController::newActionsControllerForProperty(kKRPersonURLProperty);
    web->setPerson(ada);
    // The person is saved, so it is the property that is refused: a web address is neither a phone
    // number nor an e-mail address, and the controller asserts instead of filing it.
    EXPECT_ASSERTION(web->performAction(KRActionAddToFavorites), "expected phone or email for add to favorites");
}

}  // namespace
