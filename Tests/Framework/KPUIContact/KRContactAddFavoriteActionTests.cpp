// The add-to-favourites action: which values its sheet offers as favourites
// already stand, what a choice stores (and counts), its identity query and
// its registration with the identity service.

#include "KPUIContact/KRContactAddFavoriteAction.h"

#include "PropertyActionFixtures.h"

#include "Base/Bundle.h"
#include "Base/Locale.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCapabilitiesManager.h"
#include "KRFavoritesList.h"
#include "KRFrameworkBundles.h"
#include "KPUIContact/KRPropertyGroupItem.h"
#include "KRUIDataCollector.h"
#include "Services/IdentityService.h"
#include "Services/UsageStatistics.h"
#include "Services/VideoCallService.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;

const std::string kMobile(KPPhoneNumberLabelMobile);

// Counted uses, by key.
class CountingUsage final : public svc::UsageStatistics {
public:
    // All three ways of counting note just the key, so a test sees that a use was counted however
    // it was reported, and the amounts are ignored.
    void addValueForScalarKey(int64_t, std::string_view key) override { keys.emplace_back(key); }
    void setValueForScalarKey(int64_t, std::string_view key) override { keys.emplace_back(key); }
    void setValueForDistributionKey(double, std::string_view key) override { keys.emplace_back(key); }
    std::vector<std::string> keys;
};

// The card's side: shows the sheet it is asked to present and hears the end.
class Card : public base::Object, public KRContactActionDelegate {
public:
    // Keeps only a reference to the window, so the card has to be released before the window goes.
    explicit Card(tk::Window& window) : m_window(window) {}
    void action_presentViewController_sender(KRContactAction*, tk::ViewController*, base::Object*) override {}
    void action_pushViewController_sender(KRContactAction*, tk::ViewController*, base::Object*) override {}
    void action_presentActionSheet_sender(KRContactAction*, tk::ActionSheet* sheet, base::Object*) override {
        // Kept so that a test can tap its buttons later; it becomes null if the sheet is of
        // another class. Each new sheet replaces the one before.
        shown = dynamic_cast<KRActionSheet*>(sheet);
        sheet->showInView(&m_window);
    }
    void actionDidFinish(KRContactAction*) override { heard.push_back("finished"); }
    void actionWasCanceled(KRContactAction*) override { heard.push_back("canceled"); }

    std::vector<std::string> heard;
    RefPtr<KRActionSheet> shown;

private:
    tk::Window& m_window;
};

class KRContactAddFavoriteActionTests : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        // Comes first, because the card below needs the window and the favourites list needs the
        // open database.
        WindowTest::SetUp();
        property_action_fixtures::runAsThePhoneApplication(tempDir().path());
        // Shared between the service and the fixture, so the tests can read the keys that the
        // action reports.
        usage = std::make_shared<CountingUsage>();
        svc::Usage::install(usage);
        card = base::adoptRef(new Card(*window));
        favorites = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    }
    void settleForTearDown() override { driver->settle(); }
    void releaseTestObjects() override {
        // The card and the list are let go first, then the run loop is emptied so that work still
        // queued ends while the services exist. Only then are the process-wide settings put back
        // for the next test.
        card = nullptr;
        favorites = nullptr;
        base::RunLoop::main().runUntilIdle();
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        svc::Usage::install(nullptr);
        KRDataCollection::setEnabled(false);
    }

    // A saved person with these phone numbers (the first one mobile, the others
    // home) and e-mail addresses.
    Ref<KPMutableContact> person(std::vector<const char*> numbers, std::vector<const char*> addresses = {}) {
        Ref<KPMutableContact> contact = KPMutableContact::contact();
        contact->setGivenName("Ann");
        KPLabeledValues phones, mails;
        // `phones` is empty only for the first number, so {"555-0100", "555-0101"} becomes one
        // mobile and one home number.
        for (const char* number : numbers)
            phones.push_back(KPLabeledValue::labeledValueWithLabel_value(
                phones.empty() ? kMobile : std::string(KPLabelHome),
                Value(RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue(number).ptr()))));
        for (const char* address : addresses)
            mails.push_back(KPLabeledValue::labeledValueWithLabel_value(std::string(KPLabelHome), Value(address)));
        if (!phones.empty()) contact->setPhoneNumbers(phones);
        if (!mails.empty()) contact->setEmailAddresses(mails);
        // The save is needed before any favourite can be made, since a favourite refers to the
        // stored record and to the identifier of the value within it.
        EXPECT_TRUE(contact->saveContactInKinroll(kinroll.get()));
        return contact;
    }
    static KRPropertyGroupItems rows(const Ref<KPMutableContact>& contact) {
        return property_action_fixtures::phoneThenMailRows(*contact);
    }
    Ref<KRContactAddFavoriteAction> action(const Ref<KPMutableContact>& contact, bool phones, bool calls) {
        // The one `calls` flag switches video and audio together; a test that wants them apart has
        // to change one afterwards.
        Ref<KRContactAddFavoriteAction> made =
            KRContactAddFavoriteAction::initWithContact_propertyItems(contact.ptr(), rows(contact));
        made->setAllowPhoneFavorites(phones);
        made->setAllowGlimcallFavorites(calls);
        made->setAllowGlimcallAudioFavorites(calls);
        made->setDelegate(card.get());
        return made;
    }
    // A favourite of `type` for a value of the contact, as another screen adds it.
    void addFavorite(const KPContact& contact, const KPLabeledValue& value, std::string_view property, int type) {
        // A favourite is named by person, property, value identifier and type. The same number can
        // therefore be a phone favourite and a call favourite as two separate entries.
        RefPtr<KRFavoritesEntry> entry = KRFavoritesEntry::initWithPerson(
            contact.originalRecord(), KPContact::propertyIDForProperty(std::string(property)),
            value.multiValueIdentifier(), type);
        ASSERT_TRUE(entry);
        ASSERT_TRUE(favorites->addEntry(entry.get()));
    }
    bool isFavorite(const KPContact& contact, const KPLabeledValue& value, std::string_view property, int type) {
        return favorites->containsEntryWithType_forPerson_property_identifier(
            type, contact.originalRecord(), KPContact::propertyIDForProperty(std::string(property)),
            value.multiValueIdentifier());
    }
    static std::vector<std::string> titles(const tk::ActionSheet& sheet) {
        return property_action_fixtures::sheetTitles(sheet);
    }
    // The expected titles are looked up just as the framework's own strings are, so the tests do
    // not depend on their wording.
    static std::string video() { return KRLocalizedFrameworkString("PHONE_ACTION_VIDEO_CONFERENCE"); }
    static std::string audio() { return KRLocalizedFrameworkString("PHONE_ACTION_GLIMCALL_AUDIO"); }
    static std::string cancel() { return KRLocalizedFrameworkString("CANCEL"); }
    size_t favoriteCounts() const {
        // Matches a part of the key, so whatever stands before or after it does not matter.
        return size_t(std::count_if(usage->keys.begin(), usage->keys.end(),
                                    [](const std::string& key) { return key.find("addToFavorites") != key.npos; }));
    }

    std::shared_ptr<CountingUsage> usage;
    RefPtr<Card> card;
    RefPtr<KRFavoritesList> favorites;
};

// ---- What the sheet offers -----------------------------------------------------------

TEST_F(KRContactAddFavoriteActionTests, TheSheetOffersWhatIsNotAFavouriteYet) {
    Ref<KPMutableContact> ann = person({"555-0100", "555-0101"}, {"ann@example.org"});
    const KPLabeledValues phones = *ann->phoneNumbers();
    addFavorite(*ann, *phones[0], KPContactPhoneNumbersProperty, KRFavoriteTypePhone);

    Ref<KRContactAddFavoriteAction> both = action(ann, true, true);
    ASSERT_TRUE(both->canPerformAction());
    // The first number is already a phone favourite and drops out; the second is the only one left
    // to offer.
    ASSERT_EQ(both->filteredPhoneItems().size(), 1u);
    EXPECT_EQ(both->filteredPhoneItems()[0]->labeledValue()->multiValueIdentifier(), phones[1]->multiValueIdentifier());
    both->performActionWithSender(nullptr);
    ASSERT_TRUE(card->shown);
    EXPECT_EQ(card->shown->title(), KRLocalizedFrameworkString("PHONE_ACTION_FAVORITES_SHEET_TITLE"));
    // The order is fixed: the remaining numbers, then the video call, the audio call and Cancel.
    // The phone favourite on the first number does not take the call buttons away, since those are
    // other types.
    EXPECT_EQ(titles(*card->shown), (std::vector<std::string>{"555-0101", video(), audio(), cancel()}));
    // Cancelling the sheet is reported as "finished", not "canceled"; the list at the end of the
    // test expects that for all three sheets.
    card->shown->tapButtonAtIndex(card->shown->cancelButtonIndex());
    driver->settle();

    // Without phone favourites (no cellular telephony) only the calls and Cancel.
    Ref<KRContactAddFavoriteAction> calls = action(ann, false, true);
    calls->performActionWithSender(nullptr);
    EXPECT_EQ(titles(*card->shown), (std::vector<std::string>{video(), audio(), cancel()}));
    card->shown->tapButtonAtIndex(card->shown->cancelButtonIndex());
    driver->settle();

    // Without audio calls on the device there is no audio button, whatever the card set.
    svc::VideoCall::standIn().setAudioCallingAvailable(false);
    // The card did allow audio, but the getter also asks the device, so the answer changes without
    // the setting being touched.
    EXPECT_FALSE(calls->allowGlimcallAudioFavorites());
    calls->performActionWithSender(nullptr);
    EXPECT_EQ(titles(*card->shown), (std::vector<std::string>{video(), cancel()}));
    card->shown->tapButtonAtIndex(card->shown->cancelButtonIndex());
    driver->settle();
    // The service is shared beyond this test, so the device setting is put back.
    svc::VideoCall::standIn().setAudioCallingAvailable(true);
    EXPECT_EQ(card->heard, (std::vector<std::string>{"finished", "finished", "finished"}));
}

TEST_F(KRContactAddFavoriteActionTests, NothingLeftToAddMakesTheActionUnavailable) {
    Ref<KPMutableContact> ann = person({"555-0100", "555-0101"}, {"ann@example.org"});
    const KPLabeledValues phones = *ann->phoneNumbers();
    // Both actions are made before any favourite exists and are asked again later, so
    // canPerformAction has to look at the current list each time.
    Ref<KRContactAddFavoriteAction> phonesOnly = action(ann, true, false);
    Ref<KRContactAddFavoriteAction> callsOnly = action(ann, false, true);
    EXPECT_TRUE(phonesOnly->canPerformAction());
    EXPECT_TRUE(callsOnly->canPerformAction());

    // With both numbers taken, nothing is left for the action limited to phones. The e-mail
    // address does not help it, while the call action is untouched because no call favourite
    // exists yet.
    for (const Ref<KPLabeledValue>& phone : phones)
        addFavorite(*ann, *phone, KPContactPhoneNumbersProperty, KRFavoriteTypePhone);
    EXPECT_FALSE(phonesOnly->canPerformAction());
    EXPECT_TRUE(callsOnly->canPerformAction());

    // The call favourites may stand on the e-mail address as well.
    addFavorite(*ann, *phones[1], KPContactPhoneNumbersProperty, KRFavoriteTypeGlimcall);
    // The video favourite is on the second number and the audio one on the e-mail address. One
    // entry of each type anywhere on the contact is enough, so nothing is left to add.
    addFavorite(*ann, *ann->emailAddresses()->front(), KPContactEmailAddressesProperty, KRFavoriteTypeGlimcallAudio);
    EXPECT_FALSE(callsOnly->canPerformAction());
    EXPECT_TRUE(callsOnly->hasGlimcallFavorite());
    EXPECT_TRUE(callsOnly->hasGlimcallAudioFavorite());
    // Phone numbers that are not phone favourites do not count without phone favourites.
    ASSERT_TRUE(favorites->removeEntryAtIndex(0));
    // The entry removed was the first added, the phone favourite of the first number. That number
    // can be offered again, but only by the action that allows phone favourites.
    EXPECT_FALSE(callsOnly->canPerformAction());
    EXPECT_TRUE(phonesOnly->canPerformAction());
}

// ---- What a choice stores ------------------------------------------------------------

TEST_F(KRContactAddFavoriteActionTests, APhoneChosenOnTheSheetIsStoredOnceAndCountedOnce) {
    Ref<KPMutableContact> ann = person({"555-0100", "555-0101"});
    const KPLabeledValues phones = *ann->phoneNumbers();
    Ref<KRContactAddFavoriteAction> made = action(ann, true, false);
    // A weak pointer watches the action without keeping it alive, so the test can tell when the
    // last owner lets go.
    base::WeakPtr<KRContactAddFavoriteAction> weak(RefPtr<KRContactAddFavoriteAction>(made.ptr()));
    made->performActionWithSender(nullptr);
    RefPtr<KRActionSheet> sheet = card->shown;
    ASSERT_TRUE(sheet);
    // The sheet keeps the action alive until a button is chosen.
    made = action(ann, false, false);
    // `made` now refers to another action, so the test no longer holds the first one and the open
    // sheet is what keeps it.
    EXPECT_TRUE(weak.get());
    // Neither number is a favourite yet, so the buttons are 555-0100, 555-0101 and Cancel, and
    // index 1 is the second number.
    sheet->tapButtonAtIndex(1);
    driver->settle();
    EXPECT_FALSE(weak.get());
    EXPECT_EQ(card->heard, std::vector<std::string>{"finished"});
    EXPECT_FALSE(isFavorite(*ann, *phones[0], KPContactPhoneNumbersProperty, KRFavoriteTypePhone));
    EXPECT_TRUE(isFavorite(*ann, *phones[1], KPContactPhoneNumbersProperty, KRFavoriteTypePhone));
    EXPECT_EQ(favoriteCounts(), 1u);

    // Stored for good: another handle on the database reads it after suspension.
    driver->suspend();
    {
        // The second handle lives in a block of its own, so it is let go before the test goes on
        // with the first one.
        Ref<KRKinroll> other = open();
        bool stored = false;
        for (const auto& entry : KRFavoritesListManager::sharedInstanceForKinroll(other.get())->entries())
            stored = stored ||
                     (entry->type() == KRFavoriteTypePhone && entry->identifier() == phones[1]->multiValueIdentifier());
        EXPECT_TRUE(stored);
    }

    // A favourite already there is neither added again nor counted.
    Ref<KRContactAddFavoriteAction> again = action(ann, true, false);
    again->performActionWithSender(nullptr);
    RefPtr<KRActionSheet> offered = card->shown;
    EXPECT_EQ(titles(*offered), (std::vector<std::string>{"555-0100", cancel()}));
    const size_t entries = favorites->entries().size();
    // The sheet of this action is opened while 555-0100 can still be added, and the favourite is
    // then added behind its back. Its button 0 is out of date when tapped.
    Ref<KRContactAddFavoriteAction> stale = action(ann, true, false);
    stale->performActionWithSender(nullptr);
    addFavorite(*ann, *phones[0], KPContactPhoneNumbersProperty, KRFavoriteTypePhone);
    card->shown->tapButtonAtIndex(0);
    driver->settle();
    // The single extra entry is the one added directly; the tap added none, which would have made
    // two. The count likewise stays at the 1 from the first choice.
    EXPECT_EQ(favorites->entries().size(), entries + 1);
    EXPECT_EQ(favoriteCounts(), 1u);
    // The earlier sheet is still open, since `card->shown` had moved on to the newer one, so it is
    // closed through its own pointer.
    offered->tapButtonAtIndex(offered->cancelButtonIndex());
    driver->settle();
}

TEST_F(KRContactAddFavoriteActionTests, AFavouriteTheListRefusesIsNotCounted) {
    Ref<KPMutableContact> ann = person({"555-0100"});
    std::vector<Ref<KPMutableContact>> others;
    // Fills the list to its limit, whatever that is. Each round saves a new person, so each entry
    // is a different favourite although the number is always the same.
    while (!favorites->isFull()) {
        others.push_back(person({"555-0199"}));
        addFavorite(*others.back(), *others.back()->phoneNumbers()->front(), KPContactPhoneNumbersProperty,
                    KRFavoriteTypePhone);
    }
    Ref<KRContactAddFavoriteAction> made = action(ann, true, false);
    // A full list does not keep the sheet from opening; the refusal comes only once a number is
    // chosen. The card must hear "finished" all the same, and no use may be counted.
    made->performActionWithSender(nullptr);
    ASSERT_TRUE(card->shown);
    card->shown->tapButtonAtIndex(0);
    driver->settle();
    EXPECT_EQ(card->heard, std::vector<std::string>{"finished"});
    EXPECT_FALSE(isFavorite(*ann, *ann->phoneNumbers()->front(), KPContactPhoneNumbersProperty, KRFavoriteTypePhone));
    EXPECT_EQ(favoriteCounts(), 0u);
}

TEST_F(KRContactAddFavoriteActionTests, CallButtonsAreToldApartByTheirTagsNotTheirTitles) {
    // A translation where both call buttons read alike.
    const std::filesystem::path root = tempDir().path() / "Framework";
    std::filesystem::create_directories(root / "en.lproj");
    // The unnamed stream closes at the end of the statement, so the strings file is complete
    // before the bundle path is pointed at it.
    std::ofstream(root / "en.lproj" / "KR.strings") << "\"PHONE_ACTION_VIDEO_CONFERENCE\" = \"Call\";\n"
                                                       "\"PHONE_ACTION_GLIMCALL_AUDIO\" = \"Call\";\n";
    base::Bundle::setFrameworkBundlePath(root);
    // The premise of the test: if the two titles still differed, choosing by title would work too
    // and nothing would be shown.
    ASSERT_EQ(video(), audio());
    Ref<KPMutableContact> ann = person({"555-0100", "555-0101"}, {"ann@example.org"});
    const KPLabeledValues phones = *ann->phoneNumbers();
    Ref<KRContactAddFavoriteAction> made = action(ann, false, true);
    made->performActionWithSender(nullptr);
    ASSERT_TRUE(card->shown);
    // Video call, audio call and Cancel; the numbers are missing because phone favourites are not
    // allowed here.
    ASSERT_EQ(card->shown->numberOfButtons(), 3);
    EXPECT_EQ(card->shown->kr_tagAtIndex(0), KRFavoriteTypeGlimcall);
    EXPECT_EQ(card->shown->kr_tagAtIndex(1), KRFavoriteTypeGlimcallAudio);
    // The button at index 1 is the audio call whatever it reads.
    card->shown->tapButtonAtIndex(1);
    driver->settle();
    // Without an identity answer the mobile number is the best one.
    EXPECT_TRUE(isFavorite(*ann, *phones[0], KPContactPhoneNumbersProperty, KRFavoriteTypeGlimcallAudio));
    // The same number must not have become a video favourite, which would happen if the shared
    // title "Call" were matched to the first button.
    EXPECT_FALSE(isFavorite(*ann, *phones[0], KPContactPhoneNumbersProperty, KRFavoriteTypeGlimcall));
    EXPECT_EQ(card->heard, std::vector<std::string>{"finished"});
}

TEST_F(KRContactAddFavoriteActionTests, ASheetClosedByTheCardStoresNothingAndStillFinishes) {
    Ref<KPMutableContact> ann = person({"555-0100"});
    Ref<KRContactAddFavoriteAction> made = action(ann, true, true);
    made->performActionWithSender(nullptr);
    ASSERT_TRUE(card->shown);
    // Closes the sheet from outside with the index of Cancel instead of tapping a button. The
    // action still has to tell the card that it is done, or the card would wait for it.
    card->shown->dismissWithClickedButtonIndex_animated(card->shown->cancelButtonIndex(), false);
    driver->settle();
    EXPECT_EQ(card->heard, std::vector<std::string>{"finished"});
    EXPECT_TRUE(favorites->entries().empty());
    EXPECT_EQ(favoriteCounts(), 0u);
}

// ---- The identity query --------------------------------------------------------------

TEST_F(KRContactAddFavoriteActionTests, TheIdentityAnswerChoosesTheValueOfACallFavourite) {
    svc::FakeIdentityService& identity = svc::Identity::standIn();
    Ref<KPMutableContact> ann = person({"555-0100", "555-0101"}, {"ann@example.org", "ann@example.com"});
    const KPLabeledValues phones = *ann->phoneNumbers();
    // The answers are set before the action exists, as it asks on its own soon after being made.
    // Only the second e-mail address is reachable; the second number is explicitly not.
    identity.setStatus("mailto:ann@example.com", svc::identity::kStatusValid);
    identity.setStatus("tel:+15550101", svc::identity::kStatusInvalid);

    Ref<KRContactAddFavoriteAction> made = action(ann, false, true);
    EXPECT_EQ(
        identity.queryListeners().count(KRContactAddFavoriteAction::kIdentityListener, svc::identity::kVideoCallService),
        1);
    // Asked once the card has finished setting up, not before.
    EXPECT_TRUE(identity.queries().empty());
    // The query waits on the run loop, so one pass sends it, and a single query covers all values
    // of the contact.
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(identity.queries().size(), 1u);
    EXPECT_EQ(identity.queries()[0].service, svc::identity::kVideoCallService);
    EXPECT_EQ(identity.queries()[0].listener, KRContactAddFavoriteAction::kIdentityListener);
    // The destinations come in text order and not in the contact's: ".com" precedes ".org"
    // although it was added second. The numbers are asked for in international form, so "555-0100"
    // becomes "tel:+15550100".
    EXPECT_EQ(
        identity.queries()[0].destinations,
        (std::vector<std::string>{"mailto:ann@example.com", "mailto:ann@example.org", "tel:+15550100", "tel:+15550101"}));
    driver->settle();
    ASSERT_EQ(made->glimcallableItems().size(), 1u);
    EXPECT_EQ(made->_bestGlimcallProperty(), made->glimcallableItems()[0].ptr());
    EXPECT_EQ(made->_bestGlimcallProperty()->property(), KPContactEmailAddressesProperty);

    // A later update for the video-call service replaces the answer; one for another service is ignored.
    identity.pushStatusUpdate({{"tel:+15550101", svc::identity::kStatusValid}}, svc::identity::kVideoCallService);
    identity.pushStatusUpdate({{"tel:+15550100", svc::identity::kStatusValid}}, svc::identity::kMessagingService);
    driver->settle();
    // Still one item: the e-mail address from the first answer is gone, so the update replaces the
    // answer instead of adding to it. Had the messaging update counted, the first number would
    // appear as well.
    ASSERT_EQ(made->glimcallableItems().size(), 1u);
    EXPECT_EQ(made->glimcallableItems()[0]->labeledValue()->multiValueIdentifier(), phones[1]->multiValueIdentifier());

    made->performActionWithSender(nullptr);
    // Without phone numbers on the sheet, button 0 is the video call. It is stored on the second
    // number, the reachable one, and not on the mobile number that is used when there is no
    // answer.
    card->shown->tapButtonAtIndex(0);
    driver->settle();
    EXPECT_TRUE(isFavorite(*ann, *phones[1], KPContactPhoneNumbersProperty, KRFavoriteTypeGlimcall));
}

TEST_F(KRContactAddFavoriteActionTests, EachActionRegistersOnceAndAnAnswerAfterItIsGoneChangesNothing) {
    svc::FakeIdentityService& identity = svc::Identity::standIn();
    const auto registrations = [&] {
        return identity.queryListeners().count(KRContactAddFavoriteAction::kIdentityListener,
                                               svc::identity::kVideoCallService);
    };
    Ref<KPMutableContact> ann = person({"555-0100"});
    identity.setStatus("tel:+15550100", svc::identity::kStatusValid);
    // Answers are held back so that they can be released after the actions are destroyed.
    identity.setHoldsAnswers(true);
    {
        Ref<KRContactAddFavoriteAction> first = action(ann, true, true);
        Ref<KRContactAddFavoriteAction> second = action(ann, true, true);
        // Two actions under the same listener name count as two registrations, so one going away
        // must not remove the other's.
        EXPECT_EQ(registrations(), 2);
        EXPECT_EQ(identity.queryDelegateCount(), 2u);
        base::RunLoop::main().runUntilIdle();
        EXPECT_EQ(identity.queries().size(), 2u);
    }
    // Leaving the block destroys both actions, although their queries are unanswered. Had a
    // waiting query kept an action alive, its registration and delegate would still be counted
    // here.
    EXPECT_EQ(registrations(), 0);
    EXPECT_EQ(identity.queryDelegateCount(), 0u);
    // The held answers arrive for actions that are gone.
    identity.releaseHeldAnswers();
    driver->settle();

    // A contact without a number or address asks nothing.
    Ref<KPMutableContact> nobody = person({});
    Ref<KRContactAddFavoriteAction> quiet = action(nobody, true, true);
    driver->settle();
    // The number of queries stays at the two from before, so the contact without values sent none,
    // not even an empty one.
    EXPECT_EQ(identity.queries().size(), 2u);
}

}  // namespace
