// Property actions: choosing a value through the disambiguation sheet, the
// message and video-call actions, and the order of counting and opening.

#include "KPUIContact/KRPropertyAction.h"
#include "KPUIContact/KRPropertyDisambiguationSheet.h"
#include "KPUIContact/KRCardGroup.h"
#include "KPUIContact/KRPropertyGlimcallAction.h"
#include "KPUIContact/KRPropertyLinkedCardsAction.h"
#include "KPUIContact/KRPropertySendMessageAction.h"
#include "PropertyActionFixtures.h"

#include "Base/Bundle.h"
#include "Base/Locale.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "Services/UsageStatistics.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Application.h"

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using testing_support::ToolkitDriver;

// Counted uses go to the toolkit's recorder, so that their order against the
// opened addresses shows.
class RecordingUsage final : public svc::UsageStatistics {
public:
    // The number is dropped in all three methods. The tests ask which key was counted and when,
    // not how much was added.
    void addValueForScalarKey(int64_t, std::string_view key) override { record(key); }
    void setValueForScalarKey(int64_t, std::string_view key) override { record(key); }
    void setValueForDistributionKey(double, std::string_view key) override { record(key); }

private:
    static void record(std::string_view key) {
        base::Dictionary info;
        info.set("key", Value(std::string(key)));
        // The key goes into the same recorder that notes opened addresses, and only a shared list
        // can show which of the two came first.
        tk::Recorder::shared().record("usage", nullptr, std::move(info));
    }
};

// The card's side: shows the sheets it is asked to present and hears the end.
class Card : public base::Object, public KRContactActionDelegate {
public:
    static Ref<Card> create(tk::Window& window) { return base::adoptRef(new Card(window)); }
    void action_presentViewController_sender(KRContactAction*, tk::ViewController*, base::Object*) override {
        heard.push_back("present");
    }
    void action_pushViewController_sender(KRContactAction*, tk::ViewController* controller, base::Object*) override {
        heard.push_back("push");
        // The reference keeps the pushed controller alive for the test, which must clear it before
        // checking what else is released.
        pushed = controller;
    }
    void action_presentActionSheet_sender(KRContactAction*, tk::ActionSheet* sheet, base::Object*) override {
        heard.push_back("sheet");
        shown = sheet;
        // The sheet is really shown in the test's window, so its buttons can be tapped and its
        // dismissal runs. The reference kept above has to be cleared where a test checks the
        // lifetime of an action.
        sheet->showInView(&m_window);
    }
    void actionDidFinish(KRContactAction*) override { heard.push_back("finished"); }
    void actionWasCanceled(KRContactAction*) override { heard.push_back("canceled"); }

    std::vector<std::string> heard;
    RefPtr<tk::ActionSheet> shown;
    RefPtr<tk::ViewController> pushed;

private:
    explicit Card(tk::Window& window) : m_window(window) {}
    // The window is held by reference only and must outlive the card, which is why the fixture
    // drops the card in releaseTestObjects.
    tk::Window& m_window;
};

class KRPropertyActionTests : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The usage keys the tests expect contain the name of the phone application, so the
        // process has to pass for it before any action runs.
        property_action_fixtures::runAsThePhoneApplication(tempDir().path());
        svc::Usage::install(std::make_shared<RecordingUsage>());
        window->setFrame(tk::Rect(0, 0, 768, 1024));
        card = Card::create(*window);
        // Clearing comes last, so that nothing recorded while setting up gets into a test's list.
        tk::Recorder::shared().clear();
    }
    void settleForTearDown() override { driver->settle(); }
    void releaseTestObjects() override {
        // The usage recorder is installed globally and is taken out again here, so that it does
        // not count for later tests.
        svc::Usage::install(nullptr);
        KRDataCollection::setEnabled(false);
        card = nullptr;
    }

    // A saved person with these phone numbers and e-mail addresses.
    Ref<KPMutableContact> person(std::vector<const char*> numbers, std::vector<const char*> addresses) {
        Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setGivenName("Ann");
        KPLabeledValues phones, mails;
        for (const char* number : numbers)
            phones.push_back(labeled(
                Value(RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue(std::string(number)).ptr()))));
        for (const char* address : addresses) mails.push_back(labeled(Value(std::string(address))));
        if (!phones.empty()) contact->setPhoneNumbers(phones);
        if (!mails.empty()) contact->setEmailAddresses(mails);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. Saving
        // matters to the video-call test, which puts the contact's record ID into the address it
        // expects.
        EXPECT_TRUE(contact->saveContactInKinroll(kinroll.get()));
        return contact;
    }
    static Ref<KPLabeledValue> labeled(Value value) {
        return KPLabeledValue::labeledValueWithMultiValueIdentifier_label_value(-1, std::string(KPLabelHome),
                                                                                std::move(value));
    }
    // Numbers come before e-mail addresses: for two numbers and one address, items 0 and 1 are the
    // numbers and item 2 is the address.
    static KRPropertyGroupItems rows(const Ref<KPMutableContact>& contact) {
        return property_action_fixtures::phoneThenMailRows(*contact);
    }
    // The kinds and texts recorded for counting and opening, in order.
    static std::vector<std::string> countedAndOpened() {
        std::vector<std::string> out;
        // Events of other kinds are skipped, while those kept stay in the order in which they were
        // recorded.
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events()) {
            if (event.kind == "usage") out.push_back("count " + *event.info.get("key").asString());
            if (event.kind == "openURL") out.push_back("open " + *event.info.get("url").asString());
        }
        return out;
    }
    static std::vector<std::string> titles(const tk::ActionSheet& sheet) {
        return property_action_fixtures::sheetTitles(sheet);
    }

    RefPtr<Card> card;
};

TEST_F(KRPropertyActionTests, OneValueIsMessagedAtOnceCountedBeforeItOpens) {
    Ref<KPMutableContact> ann = person({"555-0100"}, {});
    auto action = KRPropertySendMessageAction::initWithContact_propertyItems(ann.ptr(), rows(ann));
    action->setDelegate(card.get());
    action->performActionWithSender(nullptr);
    // "finished" alone means that no sheet was asked for: a single value leaves nothing to choose.
    EXPECT_EQ(card->heard, (std::vector<std::string>{"finished"}));
    EXPECT_EQ(countedAndOpened(),
              (std::vector<std::string>{
                  "count com.orvane.contacts.ui.contactAction.com-orvane-mobilephone.sendMessage.phoneNumber",
                  "open sms:555-0100"}));
}

TEST_F(KRPropertyActionTests, SeveralValuesAreChosenOnTheSheetAndTheSenderIsPassedOn) {
    Ref<KPMutableContact> ann = person({"555-0100"}, {"ann@example.com"});
    RefPtr<KRPropertyAction> action = KRPropertySendMessageAction::initWithContact_propertyItems(ann.ptr(), rows(ann));
    action->setDelegate(card.get());
    // The weak pointer watches the action without keeping it alive, so the test can tell when the
    // last real reference goes.
    base::WeakPtr<KRContactAction> weakAction(RefPtr<KRContactAction>(action.get()));
    // The sender can be any object, as only its identity is checked. A second card serves here and
    // is never used as a delegate.
    Ref<base::Object> cell = Card::create(*window);
    action->performActionWithSender(cell.ptr());
    ASSERT_EQ(card->heard, (std::vector<std::string>{"sheet"}));
    auto* sheet = dynamic_cast<KRPropertyDisambiguationSheet*>(card->shown.get());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // The number's title is taken from its row, since the sheet shows the formatted number and not
    // the text that was saved. Cancel comes after the two values, hence index 2 below.
    EXPECT_EQ(titles(*sheet),
              (std::vector<std::string>{rows(ann)[0]->displayValue().value_or("?"), "ann@example.com", "Cancel"}));
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->sender().get(), cell.ptr());
    EXPECT_TRUE(sheet->needsDisambiguation());
    // With two values there is no default item, so asking for one is a programming error and must
    // assert.
    EXPECT_ASSERTION(sheet->defaultPropertyItem(), "The default item is only valid if disambiguation is not needed.");

    // The sheet alone keeps the action while it is shown.
    action = nullptr;
    ASSERT_TRUE(weakAction.get());
    // Button 1 is the second value, the e-mail address. The key counted below therefore ends in
    // "email" and not in "phoneNumber".
    sheet->tapButtonAtIndex(1);
    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "finished"}));
    EXPECT_EQ(
        countedAndOpened(),
        (std::vector<std::string>{"count com.orvane.contacts.ui.contactAction.com-orvane-mobilephone.sendMessage.email",
                                  "open sms:ann@example.com"}));
    // The sheet keeps the action, and the card keeps the sheet. The card's reference is dropped
    // and the dismissal allowed to finish before the weak pointer is read.
    card->shown = nullptr;
    driver->settle();
    EXPECT_FALSE(weakAction.get()) << "the action is given up once the choice is made";
}

TEST_F(KRPropertyActionTests, CancellingTheSheetActsOnNothing) {
    Ref<KPMutableContact> ann = person({"555-0100", "555-0101"}, {});
    auto action = KRPropertySendMessageAction::initWithContact_propertyItems(ann.ptr(), rows(ann));
    action->setDelegate(card.get());
    action->performActionWithSender(nullptr);
    ASSERT_TRUE(card->shown);
    // The sheet answers its own cancel index, so the test does not depend on how many values come
    // before it.
    card->shown->tapButtonAtIndex(card->shown->cancelButtonIndex());
    driver->settle();
    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "canceled"}));
    EXPECT_TRUE(countedAndOpened().empty());
}

TEST_F(KRPropertyActionTests, ASheetDismissedWithoutATapEndsAsACancel) {
    Ref<KPMutableContact> ann = person({"555-0100"}, {"ann@example.com"});
    auto action = KRPropertySendMessageAction::initWithContact_propertyItems(ann.ptr(), rows(ann));
    action->setDelegate(card.get());
    action->performActionWithSender(nullptr);
    ASSERT_TRUE(card->shown);
    // Index 0 is the button of the first value, yet no one tapped it. The index given to a
    // dismissal must not be taken for a choice, so nothing is counted or opened.
    card->shown->dismissWithClickedButtonIndex_animated(0, false);
    driver->settle();
    EXPECT_EQ(card->heard, (std::vector<std::string>{"sheet", "canceled"}));
    EXPECT_TRUE(countedAndOpened().empty());
}

TEST_F(KRPropertyActionTests, TheMessageAddressEscapesTheValueAsOneComponent) {
    // A "?" or "&" in a value must not start a body or add recipients.
    struct Case {
        const char* value;
        const char* url;
    } cases[] = {
        {"+1 555 0100", "sms:+1%20555%200100"},
        {"555-0100?body=hi", "sms:555-0100%3Fbody%3Dhi"},
        {"ann&bob@example.com", "sms:ann%26bob@example.com"},
        {"555#0100;x", "sms:555%230100%3Bx"},
    };
    // A space, "?", "=", "&", "#" and ";" are escaped, while "+" and "@" stay as they are.
    // "555-0100?body=hi" thus remains one destination, with "%3F" and "%3D" in the places where a
    // query would otherwise begin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::optional<base::URL> url = KRPropertySendMessageAction::messageURLForDestination(c.value);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->string(), c.url);
    }
}

TEST_F(KRPropertyActionTests, AVideoCallGoesToTheTappedValueOrForARowWithoutOneToTheFirstNumberElseAddress) {
    Ref<KPMutableContact> both = person({"555-0100", "555-0101"}, {"ann@example.com"});
    Ref<KPMutableContact> mailOnly = person({}, {"bea@example.com"});
    // The database gives out the record IDs when the contacts are saved, so the expected addresses
    // are put together from them at run time.
    const std::string id = std::to_string(both->recordID()), mailId = std::to_string(mailOnly->recordID());
    // This row stands for the call itself and has no number or address of its own, so the action
    // has to find one in the contact.
    Ref<KRPropertyGroupItem> videoRow = KRPropertyGroupItem::newPropertyGroupItemForProperty("glimcall");
    // Type 3 opens a video call and type 1 an audio call, each to the value of its row. Type 0 on
    // the row without a value opens a video call to the first number, or to the e-mail address
    // when the contact has no number. Here "@" becomes "%40", although the message address leaves
    // it alone.
    struct Case {
        RefPtr<KPMutableContact> contact;
        RefPtr<KRPropertyGroupItem> item;
        int64_t type;
        std::string url, key;
    } cases[] = {
        {both.ptr(), rows(both)[1].ptr(), 3, "glimcall://555-0101?krid=" + id, "glimcall.video.phoneNumber"},
        {both.ptr(), rows(both)[2].ptr(), 1, "glimcall-audio://ann%40example.com?krid=" + id, "glimcall.audio.email"},
        {both.ptr(), videoRow.ptr(), 0, "glimcall://555-0100?krid=" + id, "glimcall.video.phoneNumber"},
        {mailOnly.ptr(), videoRow.ptr(), 0, "glimcall://bea%40example.com?krid=" + mailId, "glimcall.video.email"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Each case starts with an empty recorder, or its list would still hold the counts and
        // addresses of the cases before.
        tk::Recorder::shared().clear();
        auto action = KRPropertyGlimcallAction::initWithContact_propertyItems(c.contact, {Ref(*c.item)});
        action->setType(c.type);
        action->setDelegate(card.get());
        action->performActionWithSender(nullptr);
        EXPECT_EQ(countedAndOpened(),
                  (std::vector<std::string>{"count com.orvane.contacts.ui.contactAction.com-orvane-mobilephone." + c.key,
                                            "open " + c.url}));
    }
}

TEST_F(KRPropertyActionTests, ALinkedCardOffersItsNameOnlyWhenNotPreferredAndDifferentAndDropsTheOfferOnceTaken) {
    Ref<KPMutableContact> ann = KPMutableContact::contact();
    ann->setGivenName("Ann");
    ann->setFamilyName("Smith");
    ASSERT_TRUE(ann->saveContactInKinroll(kinroll.get()));
    Ref<KPMutableContact> annie = KPMutableContact::contact();
    annie->setGivenName("Annie");
    ASSERT_TRUE(annie->saveContactInKinroll(kinroll.get()));
    ASSERT_TRUE(ann->linkToContact(annie.ptr()));
    // The unified contact is read after the link is made, so that it covers both cards.
    RefPtr<KPContact> unified = KPContact::contactWithRecord(ann->record());
    ASSERT_TRUE(unified);
    const std::string setName = "Use This Name";
    // Within this test the lambda hides the fixture's function of the same name, which takes a
    // sheet. This one lists the titles of the actions in a card's top group.
    auto titles = [](KRContactViewController* controller) {
        std::vector<std::string> out;
        for (const Ref<KRContactAction>& action : controller->cardTopGroup()->actions()) out.push_back(action->title());
        return out;
    };
    auto action = KRPropertyLinkedCardsAction::initWithContact_propertyItems(unified, {});
    action->setDelegate(card.get());

    std::vector<Ref<KPContact>> linked = unified->linkedContacts();
    ASSERT_EQ(linked.size(), 2u);
    // The test looks for the preferred card instead of assuming which one it is, so it does not
    // depend on the order of the linked contacts.
    auto preferred = std::find_if(linked.begin(), linked.end(), [](auto& c) { return c->isPreferredForName(); });
    ASSERT_NE(preferred, linked.end());
    // The reference points into the vector, which therefore has to stay unchanged until the end of
    // the test.
    const Ref<KPContact>& other = *preferred == linked[0] ? linked[1] : linked[0];

    action->performActionForItem_sender(KRCardLinkedCardsGroupItem::initWithContact(*preferred).ptr(), nullptr);
    ASSERT_TRUE(action->contactController());
    EXPECT_EQ(titles(action->contactController()), std::vector<std::string>{}) << "already preferred for the name";

    // The second tap pushes a new card, so the controller is fetched again. The names "Ann Smith"
    // and "Annie" differ and this card is not preferred, so both conditions for the offer hold.
    action->performActionForItem_sender(KRCardLinkedCardsGroupItem::initWithContact(other).ptr(), nullptr);
    KRContactViewController* pushed = action->contactController();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(card->pushed.get(), pushed);
    EXPECT_EQ(card->heard, (std::vector<std::string>{"push", "push"}));
    EXPECT_EQ(pushed->title(), other->primarySourceName());
    ASSERT_TRUE(action->linkedContact());
    EXPECT_EQ(action->linkedContact()->fullName(), other->fullName());
    ASSERT_EQ(titles(pushed), std::vector<std::string>{setName});

    // Taking the offer makes that contact preferred and takes the action off the card.
    Ref<KRContactAction> offer = pushed->cardTopGroup()->actions().front();
    // The test holds its own reference to the offer, because performing it removes it from the
    // group that listed it.
    offer->performActionWithSender(nullptr);
    EXPECT_EQ(titles(pushed), std::vector<std::string>{});
    EXPECT_TRUE(other->isPreferredForName());

    // The pushed card does not keep the action alive.
    base::WeakPtr<KRPropertyLinkedCardsAction> weak(action);
    card->pushed = nullptr;
    // Assigning another action drops the test's reference to the first one, so the weak pointer is
    // null unless something else still holds it.
    action = KRPropertyLinkedCardsAction::initWithContact_propertyItems(nullptr, {});
    EXPECT_FALSE(weak.get());
}

}  // namespace
