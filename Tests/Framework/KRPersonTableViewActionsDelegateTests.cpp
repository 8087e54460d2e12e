// The legacy card's actions over real people of a database: which built-in
// bottom actions the device and the card's settings allow, which value an
// action runs on (asked in a sheet when there are several), the favourites
// flow with its voice-or-video question, what an open sheet means after the
// card reloaded, and the table updates of client actions.

#include "KRPersonTableViewActionsDelegate.h"

#include "KRCapabilitiesManager.h"
#include "KRFavoritesList.h"
#include "KRFrameworkBundles.h"
#include "KRLQZActionButtonsStyleProvider.h"
#include "KRPersonTableViewDataSource.h"
#include "KRStyleProvider.h"
#include "TableActionFixtures.h"
#include "RecordingDataSourceDelegate.h"

#include "Base/Format.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/Composers.h"
#include "Services/DeviceCapabilities.h"
#include "Services/IdentityService.h"
#include "Services/MessagingSupport.h"
#include "Services/VideoCallService.h"
#include "Testing/DatabaseTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using data_source_fixtures::RecordingDataSourceDelegate;
using data_source_fixtures::Told;

// Expected titles go through the same lookup as the card's own strings, so the comparisons below
// hold in whatever language the test run uses.
std::string text(std::string_view key) { return KRLocalizedFrameworkString(key); }

// What the friend-locating buttons were told, as "message yes with action".
class LQZButtons final : public base::Object, public KRLQZActionButtonsDelegate {
public:
    static Ref<LQZButtons> make() { return base::adoptRef(new LQZButtons); }
    void showLQZMessageButton_withAction(bool show, KRPersonTableAction* action) override {
        record("message", show, action);
    }
    void showLQZGlimcallButton_withAction(bool show, KRPersonTableAction* action) override {
        record("video", show, action);
    }
    void showLQZCallButton_withAction(bool show, KRPersonTableAction* action) override { record("call", show, action); }
    std::vector<std::string> told;

private:
    // The title is appended only for a non-null action. "message yes" therefore means the button
    // was shown without being handed an action, while "message yes with ..." means it received
    // one.
    void record(const std::string& button, bool show, KRPersonTableAction* action) {
        told.push_back(button + (show ? " yes" : " no") + (action ? " with " + action->title() : ""));
    }
};

// Fixture for one card at a time. Tests call `card()` to build the data source, reach the delegate
// under test through `actions()`, and read what came out from `recorder`. Calling `card()` again
// replaces the data source but keeps the recorder, so earlier entries stay in it until a test
// clears them.
class KRPersonTableViewActionsDelegateTest : public testing_support::DatabaseHandleTest {
public:
    // The database comes first because `person()` and `card()` need `kinroll`. The recorder then
    // answers yes when asked whether an action should be shown and is set to show sheets, so a
    // test only has to state what differs from a fully capable device.
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        table_action_fixtures::setUpCallingDevice();
        recorder = RecordingDataSourceDelegate::make();
        recorder->answers["personTableViewDataSource_shouldShowAction"] = true;
        recorder->showsSheets = true;
    }
    // Open sheets go first, while the data source and recorder they report to still exist. The
    // table is detached before the source is released, and the people are dropped before the base
    // class tears down the database their records came from. Resetting the default capabilities
    // manager keeps a static from leaking into the next test.
    void TearDown() override {
        tk::ActionSheet::dismissAllForTesting();
        if (source) source->setTableView(nullptr);
        source = nullptr;
        recorder = nullptr;
        people.clear();
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }

    // Builds a multi-value in the order given, with the home label on each entry. That order is
    // what the index expectations in the tests rely on.
    static Value strings(const std::vector<std::string>& texts) {
        auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const auto& text : texts) KRMultiValueAddValueAndLabel(values.ptr(), Value(text), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(values.ptr()));
    }
    // A saved person with these phone numbers and e-mail addresses.
    Ref<KRUIPerson> person(const std::vector<std::string>& phones, const std::vector<std::string>& emails = {}) {
        // An empty list leaves its property unset instead of storing an empty multi-value, so
        // `person({})` is someone with a first name and nothing an action could run on.
        std::map<KRPropertyID, Value> values{{kKRPersonFirstNameProperty, Value("Ada")}};
        if (!phones.empty()) values[kKRPersonPhoneProperty] = strings(phones);
        if (!emails.empty()) values[kKRPersonEmailProperty] = strings(emails);
        return *KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), nullptr, values));
    }
    // The card of the people (phone and e-mail shown), its delegate the
    // recorder; actions are allowed last, once the settings are made.
    KRPersonTableViewDataSource& card(std::vector<Ref<KRUIPerson>> shown,
                                      Ref<KRStyleProviderProtocol> style = KRStyleProvider::defaultStyleProvider(),
                                      const std::function<void(KRPersonTableViewDataSource&)>& settings = {}) {
        // The fixture keeps its own references, so the people outlive the call for as long as the
        // card shows them.
        people = std::move(shown);
        source = KRPersonTableViewDataSource::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(std::move(style));
        source->setPeople(people);
        source->setDisplayedProperties_andRefreshUI(KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty},
                                                    false);
        source->setAllowsSounds(false);
        source->resetPropertyGroupStores();
        source->setDelegate(recorder.get());
        // The settings run after the delegate is set but before actions are allowed, so the first
        // build of the bottom actions already obeys them. A listener installed here also hears
        // that first build, which the friend-locating test depends on.
        if (settings) settings(*source);
        source->setAllowsActions(true);
        return *source;
    }
    // Needs `card()` to have been called, since it goes through `source`. The reference belongs to
    // the current data source and must not be kept across another `card()` call.
    KRPersonTableViewActionsDelegate& actions() { return *source->actionsDelegate(); }
    KRKinrollRef database() const { return kinroll.get(); }
    std::vector<std::string> bottomTitles() {
        std::vector<std::string> titles;
        // The property -1 stands for an action tied to no single property, which is how the bottom
        // actions are filed. A null list ends up as no titles, so cases that expect nothing pass
        // whether the list is missing or empty.
        auto bottom = actions().actionsForProperty_withActionGrouping(-1, kKRPersonTableActionGroupingBottom);
        if (bottom)
            for (const auto& action : *bottom) titles.push_back(action->title());
        return titles;
    }
    // The bottom action with that title key; the test fails without one.
    Ref<KRPersonTableAction> bottom(std::string_view key) {
        // Looks the action up by its localized title and returns the first match. Actions the
        // delegate hides are still in this list, so finding one here does not mean that it is
        // shown.
        auto list = actions().actionsForProperty_withActionGrouping(-1, kKRPersonTableActionGroupingBottom);
        if (list)
            for (const auto& action : *list)
                if (action->title() == text(key)) return action;
        ADD_FAILURE() << "no bottom action " << key;
        return *KRPersonTableAction::initWithTitle_style_target_selector("none", 0, this->hostForMissing.ptr(),
                                                                         table_action_fixtures::share());
    }
    // The entry identifiers of the person's phone numbers, in order.
    static std::vector<KRMultiValueIdentifier> phoneIdentifiers(const KRUIPerson& person) {
        // A person without phone numbers gives a null list, which the loop condition turns into an
        // empty result. Callers that take `front()` or `[1]` must have made the person with enough
        // numbers.
        Value value = KRRecordCopyValue(person.record(), kKRPersonPhoneProperty);
        RefPtr<KRMultiValue> list = value.asObjectOf<KRMultiValue>();
        std::vector<KRMultiValueIdentifier> identifiers;
        for (KRIndex i = 0; list && i < KRMultiValueGetCount(list.get()); ++i)
            identifiers.push_back(KRMultiValueGetIdentifierAtIndex(list.get(), i));
        return identifiers;
    }
    // Adds a phone number in front of the person's others (not saved).
    static void prependPhone(const KRUIPerson& person, const std::string& number) {
        // The list is copied, changed and set back as a whole. Inserting at index 0 moves each
        // existing number one place on: the number at index 1 is at index 2 afterwards. The person
        // must already have a phone list to copy.
        Value value = KRRecordCopyValue(person.record(), kKRPersonPhoneProperty);
        auto copy = KRMultiValueCreateMutableCopy(value.asObjectOf<KRMultiValue>().get());
        KRMultiValueInsertValueAndLabelAtIndex(copy.ptr(), Value(number), kKRHomeLabel, 0, nullptr);
        KRRecordSetValue(person.record(), kKRPersonPhoneProperty, Value(RefPtr<base::Object>(copy.ptr())));
    }
    // The value an item of the property's group shows.
    std::string shown(KRPropertyID property, int64_t index) {
        // Reads the text from the card's own group, not from the string given to `person()`,
        // because a displayed number may be formatted differently. A missing group or index gives
        // an empty string.
        KRPropertyGroup* group = source->propertyGroupForProperty_context(property, 0);
        return group ? group->stringValueAtIndex(index).value_or("") : "";
    }
    // Comparing this whole vector checks the number of calls and their order together with their
    // kind, so an extra call fails the test as well.
    std::vector<std::string> toldWhat() const {
        std::vector<std::string> what;
        for (const Told& t : recorder->told) what.push_back(t.what);
        return what;
    }

    // Holds the people of the current card; `card()` overwrites it.
    std::vector<Ref<KRUIPerson>> people;
    RefPtr<KRPersonTableViewDataSource> source;
    RefPtr<RecordingDataSourceDelegate> recorder;
    Ref<table_action_fixtures::Host> hostForMissing = base::makeRef<table_action_fixtures::Host>();
};

// ---- Which bottom actions exist

struct BottomCase {
    // One row of the table below: `setUp` prepares the device and builds the card on the fixture
    // it is handed, and `expected` lists title keys in display order. They are kept as keys
    // because the parameters are created before a test runs; the lookup happens in the test body.
    const char* name;
    std::function<void(KRPersonTableViewActionsDelegateTest&)> setUp;
    std::vector<const char*> expected;
};
// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const BottomCase& c, std::ostream* os) { *os << c.name; }

// The base fixture is already a `testing::Test`, so only the parameter interface is mixed in;
// `TestWithParam` would bring in a second `Test` base.
class KRPersonTableViewActionsDelegateBottomTest : public KRPersonTableViewActionsDelegateTest,
                                                   public testing::WithParamInterface<BottomCase> {};

// The comparison is on ordered lists, so a case fails for a wrong order as well as for a missing
// or additional action.
TEST_P(KRPersonTableViewActionsDelegateBottomTest, builds_the_bottom_actions_the_device_and_card_allow) {
    GetParam().setUp(*this);
    std::vector<std::string> expected;
    for (const char* key : GetParam().expected) expected.push_back(text(key));
    EXPECT_EQ(bottomTitles(), expected);
}

// Switches off the messaging service only. Text messages through the device's SMS capability are a
// separate setting, which is why a case can use this and still expect the text action.
void noMessagingService() { svc::Identity::standIn().setAvailability(svc::identity::kMessagingService, 0); }
// These are two of the ways to share a contact. The case without a share action also needs
// `noMessagingService()`, since the messaging service is a third.
void noMailOrPictureMessages() {
    svc::Messaging::standIn().setMailConfigured(false);
    svc::Messaging::standIn().setPictureMessagesConfigured(false);
}

INSTANTIATE_TEST_SUITE_P(
    Families, KRPersonTableViewActionsDelegateBottomTest,
    testing::Values(
        BottomCase{
            "everything_allowed",
            [](KRPersonTableViewActionsDelegateTest& t) { t.card({t.person({"+1 415 555 0100"}, {"ada@example.org"})}); },
            {"PHONE_ACTION_TEXT", "PHONE_ACTION_VIDEO_CONFERENCE", "SHARE_CONTACT_ACTION_BUTTON_TITLE",
             "PHONE_ACTION_ADD_TO_FAVORITES"}},
        BottomCase{"no_phone_or_email_values_only_share",
                   [](KRPersonTableViewActionsDelegateTest& t) { t.card({t.person({})}); },
                   {"SHARE_CONTACT_ACTION_BUTTON_TITLE"}},
        BottomCase{"a_device_that_cannot_call_keeps_email_actions",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       // With telephony off, the e-mail address alone still feeds text, video and
                       // favourites, so the list equals that of a fully capable device.
                       svc::Capabilities::standIn().set(svc::capability::kAnyTelephony, false);
                       t.card({t.person({"+1 415 555 0100"}, {"ada@example.org"})});
                   },
                   {"PHONE_ACTION_TEXT", "PHONE_ACTION_VIDEO_CONFERENCE", "SHARE_CONTACT_ACTION_BUTTON_TITLE",
                    "PHONE_ACTION_ADD_TO_FAVORITES"}},
        BottomCase{"a_device_that_cannot_call_has_no_phone_actions",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       // The same device as in the case before, but without an e-mail address. The
                       // three families that lived on the address go, and only sharing, which
                       // needs no value, remains.
                       svc::Capabilities::standIn().set(svc::capability::kAnyTelephony, false);
                       t.card({t.person({"+1 415 555 0100"})});
                   },
                   {"SHARE_CONTACT_ACTION_BUTTON_TITLE"}},
        BottomCase{
            "no_text_messages_nor_messaging_service",
            [](KRPersonTableViewActionsDelegateTest& t) {
                // Both routes for a text have to be closed before the action disappears. In
                // "nothing_to_share_with" the messaging service is off too, but SMS is not, and
                // the text action stays.
                svc::Capabilities::standIn().set(svc::capability::kSMS, false);
                noMessagingService();
                t.card({t.person({"+1 415 555 0100"})});
            },
            {"PHONE_ACTION_VIDEO_CONFERENCE", "SHARE_CONTACT_ACTION_BUTTON_TITLE", "PHONE_ACTION_ADD_TO_FAVORITES"}},
        BottomCase{
            "text_messages_forbidden_by_the_card",
            [](KRPersonTableViewActionsDelegateTest& t) {
                // Here the device could send texts and the card's setting alone removes the
                // action. The default style is spelled out only to reach the third parameter.
                t.card({t.person({"+1 415 555 0100"})}, KRStyleProvider::defaultStyleProvider(),
                       [](KRPersonTableViewDataSource& card) { card.setAllowsSendingTextMessage(false); });
            },
            {"PHONE_ACTION_VIDEO_CONFERENCE", "SHARE_CONTACT_ACTION_BUTTON_TITLE", "PHONE_ACTION_ADD_TO_FAVORITES"}},
        BottomCase{"no_video_calls_keeps_voice_favourites",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       // Without video calls a phone number can still become a voice favourite, so
                       // the favourites action outlives the video action.
                       svc::Identity::standIn().setAvailability(svc::identity::kVideoCallService, 0);
                       t.card({t.person({"+1 415 555 0100"})});
                   },
                   {"PHONE_ACTION_TEXT", "SHARE_CONTACT_ACTION_BUTTON_TITLE", "PHONE_ACTION_ADD_TO_FAVORITES"}},
        BottomCase{"nothing_to_share_with",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       noMailOrPictureMessages();
                       noMessagingService();
                       t.card({t.person({"+1 415 555 0100"})});
                   },
                   {"PHONE_ACTION_TEXT", "PHONE_ACTION_VIDEO_CONFERENCE", "PHONE_ACTION_ADD_TO_FAVORITES"}},
        BottomCase{"a_location_card_shares_through_a_social_service",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       noMailOrPictureMessages();
                       noMessagingService();
                       svc::Composers::standIn().setSocialServiceAvailable(svc::kSocialServiceTwitter, true);
                       // The recorder's answer turns the card into a location card, which changes
                       // the title of the share action and lets a social service count as a way to
                       // share. It is set before `card()` so that the first build sees it.
                       t.recorder->answers["personTableViewDataSourceIsLocation"] = true;
                       t.card({t.person({})});
                   },
                   {"MAPS_CARD_SHARE_LOCATION"}},
        BottomCase{"a_location_card_without_social_services_shares_nothing",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       noMailOrPictureMessages();
                       noMessagingService();
                       // Both social services are switched off explicitly, leaving the location
                       // card with no channel. The person has no values either, so no other family
                       // fills the row and the expected list is empty.
                       svc::Composers::standIn().setSocialServiceAvailable(svc::kSocialServiceTwitter, false);
                       svc::Composers::standIn().setSocialServiceAvailable(svc::kSocialServiceSinaWeibo, false);
                       t.recorder->answers["personTableViewDataSourceIsLocation"] = true;
                       t.card({t.person({})});
                   },
                   {}},
        BottomCase{"an_unsaved_card_offers_no_favourites",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       // This person is created in the database but not saved, and the phone
                       // number is set on the record directly. Text, video and sharing work from
                       // the values in memory; only favourites drop out.
                       Ref<KRUIPerson> unsaved = KRUIPerson::personInKinroll(t.database());
                       KRRecordSetValue(unsaved->record(), kKRPersonPhoneProperty,
                                        KRPersonTableViewActionsDelegateTest::strings({"+1 415 555 0100"}));
                       t.card({unsaved});
                   },
                   {"PHONE_ACTION_TEXT", "PHONE_ACTION_VIDEO_CONFERENCE", "SHARE_CONTACT_ACTION_BUTTON_TITLE"}},
        BottomCase{"a_number_that_is_both_kinds_of_favourite",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       Ref<KRUIPerson> ada = t.person({"+1 415 555 0100"});
                       auto favorites = KRFavoritesList::sharedInstanceWithKinroll(t.database());
                       const KRMultiValueIdentifier id =
                           KRPersonTableViewActionsDelegateTest::phoneIdentifiers(*ada).front();
                       // Type 0 is a voice favourite and 1 a video favourite. With both entries
                       // present the card's only number has no kind left to become, so the action
                       // goes.
                       for (int type : {0, 1})
                           favorites->addEntry(
                               KRFavoritesEntry::initWithPerson(ada->record(), kKRPersonPhoneProperty, id, type).get());
                       // The card is built after the favourites were added, so its first build
                       // already takes them into account.
                       t.card({ada});
                   },
                   {"PHONE_ACTION_TEXT", "PHONE_ACTION_VIDEO_CONFERENCE", "SHARE_CONTACT_ACTION_BUTTON_TITLE"}},
        BottomCase{"actions_not_allowed",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       // `card()` ends by allowing actions, so the row has been built once before
                       // the next line withdraws the permission. The case thus checks that
                       // existing actions are taken away.
                       t.card({t.person({"+1 415 555 0100"})});
                       t.source->setAllowsActions(false);
                   },
                   {}},
        BottomCase{"the_friend_locating_style_adds_the_call",
                   [](KRPersonTableViewActionsDelegateTest& t) {
                       // Only the style differs from a default card. It inserts the call action in
                       // second place, between text and video; the default style offers no call in
                       // the bottom row.
                       t.card({t.person({"+1 415 555 0100"})}, KRLQZActionButtonsStyleProvider::create());
                   },
                   {"PHONE_ACTION_TEXT", "PHONE_ACTION_CALL", "PHONE_ACTION_VIDEO_CONFERENCE",
                    "SHARE_CONTACT_ACTION_BUTTON_TITLE", "PHONE_ACTION_ADD_TO_FAVORITES"}}));

TEST_F(KRPersonTableViewActionsDelegateTest, the_friend_locating_buttons_get_an_action_only_when_it_is_made) {
    // The buttons delegate is installed through the settings callback, before actions are allowed.
    // Installed after `card()` returned, it would miss the first build, the one that hands over
    // the text and call actions.
    auto buttons = LQZButtons::make();
    card({person({"+1 415 555 0100"})}, KRLQZActionButtonsStyleProvider::create(),
         [&](KRPersonTableViewDataSource& card) { card.actionsDelegate()->setLQZActionButtonsDelegate(buttons.ptr()); });
    const std::string textTitle = text("PHONE_ACTION_TEXT"), video = text("PHONE_ACTION_VIDEO_CONFERENCE"),
                      call = text("PHONE_ACTION_CALL");
    EXPECT_EQ(buttons->told, (std::vector<std::string>{"message yes with " + textTitle, "video yes with " + video,
                                                       "call yes with " + call}));
    buttons->told.clear();
    // Text and call already exist by now, so their buttons are told to stay visible with a null
    // action. A listener therefore has to keep the action it got first and not read null as "no
    // action".
    actions().reloadBottomActions();
    // The video call is refreshed every time and always named.
    EXPECT_EQ(buttons->told, (std::vector<std::string>{"message yes", "video yes with " + video, "call yes"}));
    buttons->told.clear();
    // Withdrawing the permission tells the three buttons to hide, the video button included, and
    // passes no action with any of them.
    source->setAllowsActions(false);
    EXPECT_EQ(buttons->told, (std::vector<std::string>{"message no", "video no", "call no"}));
}

TEST_F(KRPersonTableViewActionsDelegateTest, the_delegate_has_the_last_word_and_the_store_records_what_it_hides) {
    // The recorder answers no for this title. It has to be in place before the card is built,
    // because the decision is made and stored during the build.
    recorder->hiddenActionTitles = {text("SHARE_CONTACT_ACTION_BUTTON_TITLE")};
    card({person({"+1 415 555 0100"})});
    // The hidden action is still found here: hiding marks an action in the store and does not
    // remove it from the list.
    Ref<KRPersonTableAction> share = bottom("SHARE_CONTACT_ACTION_BUTTON_TITLE");
    // Four actions were built (text, video, share, favourites) and one is hidden, which leaves 3.
    // Passing -1 as the property excludes no group from the count.
    EXPECT_EQ(actions().actionCountForBottomGroupingExcludingProperty_excludedPropertyGroupContext(-1, 0), 3);
    EXPECT_TRUE(actions().actionDataSource()->isActionHidden(share.ptr()));
    EXPECT_FALSE(actions().personTableTinyActionCell_shouldShowAction(actions().tinyActionCell(), share.ptr()));
    // Leaving the phone group out of the decision hides what only phone numbers feed.
    Ref<KRPersonTableAction> favorites = bottom("PHONE_ACTION_ADD_TO_FAVORITES");
    // The person has only a phone number, so with the phone group excluded nothing is left that
    // could become a favourite. The call is more than a query: it also records its answer in the
    // store, as the next check shows.
    EXPECT_FALSE(actions().shouldShowAction_excludingProperty_excludedPropertyGroupContext(favorites.ptr(),
                                                                                           kKRPersonPhoneProperty, 0));
    EXPECT_TRUE(actions().actionDataSource()->isActionHidden(favorites.ptr()));
}

// ---- Which value an action runs on

TEST_F(KRPersonTableViewActionsDelegateTest, one_value_runs_at_once_and_several_are_asked_for_in_a_sheet) {
    Ref<KRUIPerson> ada = person({"+1 415 555 0100"});
    card({ada});
    // With a single number there is nothing to choose, so the action reaches the recorder within
    // the click and no sheet is made.
    bottom("PHONE_ACTION_TEXT")->buttonClicked(nullptr);
    ASSERT_EQ(recorder->told.size(), 1u);
    EXPECT_EQ(recorder->told[0].what, "text");
    EXPECT_EQ(recorder->told[0].index, 0);
    EXPECT_EQ(recorder->told[0].group.get(), source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0));
    EXPECT_TRUE(recorder->sheets.empty());

    recorder->told.clear();
    // Two phone numbers and an address make three candidates for a video call, spread over two
    // property groups. This second card has a new data source but reports to the same recorder.
    Ref<KRUIPerson> bea = person({"+1 415 555 0200", "+1 415 555 0201"}, {"bea@example.org"});
    card({bea});
    // The action is kept in a variable because it is clicked twice and because its button is
    // compared with the sheet's source view.
    Ref<KRPersonTableAction> video = bottom("PHONE_ACTION_VIDEO_CONFERENCE");
    video->buttonClicked(nullptr);
    ASSERT_EQ(recorder->sheets.size(), 1u);
    EXPECT_EQ(recorder->sheets[0]->title(), text("PHONE_ACTION_VIDEO_CONFERENCE_SHEET_TITLE"));
    // The buttons follow the order of the groups: phones at 0 and 1, the address at 2 and Cancel
    // at 3. The phone texts come from `shown()` because the sheet uses the card's formatting.
    EXPECT_EQ(recorder->lastSheetButtons(),
              (std::vector<std::string>{shown(kKRPersonPhoneProperty, 0), shown(kKRPersonPhoneProperty, 1),
                                        "bea@example.org", text("CANCEL")}));
    EXPECT_EQ(recorder->sheets[0]->cancelButtonIndex(), 3);
    EXPECT_EQ(recorder->sheetSources[0].get(), video->button());
    EXPECT_EQ(actions().kindOfActionSheet(recorder->sheets[0].ptr()), KRPersonTableActionSheetValueChoice);
    // Button 2 is the first item of the second group, so the sheet's flat index has to be
    // translated to a property and an entry. The recorded property and person below prove that
    // this happened.
    recorder->sheets[0]->tapButtonAtIndex(2);
    ASSERT_EQ(recorder->told.size(), 1u);
    const Told& told = recorder->told[0];
    EXPECT_EQ(told.what, "conference");
    EXPECT_EQ(told.property, kKRPersonEmailProperty);
    EXPECT_TRUE(told.person && told.person->isEqual(bea.ptr()));
    EXPECT_NE(told.identifier, kKRMultiValueInvalidIdentifier);
    // Dismissal finishes only after some time has passed. Until then the delegate still knows the
    // sheet; afterwards it has forgotten it and reports kind None.
    advanceBy(1);
    EXPECT_EQ(recorder->dismissed.size(), 1u);
    EXPECT_EQ(actions().kindOfActionSheet(recorder->sheets[0].ptr()), KRPersonTableActionSheetNone);

    // Cancel runs nothing.
    recorder->told.clear();
    // The second click puts up a fresh sheet at the end of `recorder->sheets`, hence `back()` from
    // here on.
    video->buttonClicked(nullptr);
    recorder->sheets.back()->tapButtonAtIndex(recorder->sheets.back()->cancelButtonIndex());
    EXPECT_TRUE(recorder->told.empty());
}

TEST_F(KRPersonTableViewActionsDelegateTest, the_highlighted_value_is_used_and_a_gone_one_asks_among_all) {
    Ref<KRUIPerson> ada = person({"+1 415 555 0100", "+1 415 555 0101"});
    card({ada});
    // Highlighting alone does not decide anything in this test; this switch makes an action prefer
    // the highlighted value to asking.
    actions().setActionShouldPickHighlightedValue(true);
    const auto ids = phoneIdentifiers(*ada);
    // The second number is highlighted by its entry identifier, not its position. The click below
    // should therefore report index 1 without showing a sheet, although two numbers are available.
    source->setHighlightedItemForProperty_withIdentifier_person_important(kKRPersonPhoneProperty, ids[1], ada->record(),
                                                                          false);
    bottom("PHONE_ACTION_TEXT")->buttonClicked(nullptr);
    ASSERT_EQ(toldWhat(), std::vector<std::string>{"text"});
    EXPECT_EQ(recorder->told[0].index, 1);
    EXPECT_TRUE(recorder->sheets.empty());

    // The highlighted number was deleted meanwhile: the action still asks
    // which number, rather than silently doing nothing.
    recorder->told.clear();
    // An identifier 100 beyond the second one matches neither of the two entries, which gives the
    // same situation as a highlighted number that no longer exists.
    source->setHighlightedItemForProperty_withIdentifier_person_important(kKRPersonPhoneProperty, ids[1] + 100,
                                                                          ada->record(), false);
    bottom("PHONE_ACTION_TEXT")->buttonClicked(nullptr);
    ASSERT_EQ(recorder->sheets.size(), 1u);
    EXPECT_EQ(recorder->lastSheetButtons(), (std::vector<std::string>{shown(kKRPersonPhoneProperty, 0),
                                                                      shown(kKRPersonPhoneProperty, 1), text("CANCEL")}));
    recorder->sheets[0]->tapButtonAtIndex(0);
    ASSERT_EQ(toldWhat(), std::vector<std::string>{"text"});
    EXPECT_EQ(recorder->told[0].index, 0);
}

TEST_F(KRPersonTableViewActionsDelegateTest, a_tapped_action_row_asks_for_a_value_of_its_property_or_runs_for_none) {
    Ref<KRUIPerson> ada = person({"+1 415 555 0100", "+1 415 555 0101"});
    card({ada});
    // The host logs the calls made on it. Client actions run on their own target, so the results
    // are read from this log and not from the recorder.
    auto host = base::makeRef<table_action_fixtures::Host>();
    // Two client actions in sections of their own: this one belongs to the phone property, while
    // the other is added with -1 and so has no property to pick a value from.
    auto onPhone = actions().addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
        "Ring", std::nullopt, host.ptr(), table_action_fixtures::call(), kKRPersonPhoneProperty, 4, 0);
    auto onCard = actions().addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
        "Send card", std::nullopt, host.ptr(), table_action_fixtures::share(), -1, 5, 0);
    ASSERT_TRUE(onPhone && onCard);
    // With no property there is nothing to ask, so the target is called at once and the log has
    // its first entry.
    actions().performPersonTableAction_atIndexPath(onCard.get(), {0, 0});
    ASSERT_EQ(host->log->size(), 1u);
    EXPECT_EQ(host->log->at(0).operation, "share");

    // The property has two numbers, so a sheet comes first and the log stays at one entry until a
    // button is tapped.
    actions().performPersonTableAction_atIndexPath(onPhone.get(), {0, 0});
    ASSERT_EQ(recorder->sheets.size(), 1u);
    recorder->sheets[0]->tapButtonAtIndex(1);
    ASSERT_EQ(host->log->size(), 2u);
    EXPECT_EQ(host->log->at(1).operation, "call");
    EXPECT_EQ(host->log->at(1).property, kKRPersonPhoneProperty);
    // Button 1 must arrive at the target as the identifier of the second number. An identifier
    // keeps naming the same entry when positions shift, which an index would not.
    EXPECT_EQ(host->log->at(1).identifier, phoneIdentifiers(*ada)[1]);
    EXPECT_EQ(host->log->at(1).sender, onPhone.get());
}

// ---- Favourites

TEST_F(KRPersonTableViewActionsDelegateTest, a_number_that_may_be_either_favourite_asks_voice_or_video) {
    Ref<KRUIPerson> ada = person({"+1 415 555 0100"});
    card({ada});
    bottom("PHONE_ACTION_ADD_TO_FAVORITES")->buttonClicked(nullptr);
    // One value: straight to the question.
    ASSERT_EQ(recorder->sheets.size(), 1u);
    // The localized title is a pattern that is filled in with the number as the card shows it, so
    // the question names the value it is about.
    EXPECT_EQ(recorder->sheets[0]->title(),
              base::format(text("PHONE_ACTION_FAVORITES_DIFFERENTIATE"), shown(kKRPersonPhoneProperty, 0)));
    EXPECT_EQ(
        recorder->lastSheetButtons(),
        (std::vector<std::string>{text("PHONE_ACTION_VOICE"), text("PHONE_ACTION_VIDEO_CONFERENCE"), text("CANCEL")}));
    EXPECT_EQ(actions().kindOfActionSheet(recorder->sheets[0].ptr()), KRPersonTableActionSheetFavoritesVoiceOrVideo);
    // Button 0 is voice and 1 is video, as the button list above shows. The favourite is reported
    // only now, with the index and group remembered from before the question.
    recorder->sheets[0]->tapButtonAtIndex(1);
    ASSERT_EQ(toldWhat(), std::vector<std::string>{"favorite"});
    EXPECT_EQ(recorder->told[0].index, 0);
    EXPECT_EQ(recorder->told[0].entryType, kKRPersonTableFavoriteEntryVideo);
    EXPECT_EQ(recorder->told[0].group->property(), kKRPersonPhoneProperty);
}

TEST_F(KRPersonTableViewActionsDelegateTest, several_values_ask_which_first_and_each_offers_only_what_it_can_become) {
    Ref<KRUIPerson> ada = person({"+1 415 555 0100", "+1 415 555 0101"}, {"ada@example.org"});
    auto favorites = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    // The first number is a voice favourite already.
    favorites->addEntry(
        KRFavoritesEntry::initWithPerson(ada->record(), kKRPersonPhoneProperty, phoneIdentifiers(*ada)[0], 0).get());
    // Built after the voice entry exists, so the first number starts out with only the video kind
    // open to it.
    card({ada});
    bottom("PHONE_ACTION_ADD_TO_FAVORITES")->buttonClicked(nullptr);
    ASSERT_EQ(recorder->sheets.size(), 1u);
    EXPECT_EQ(recorder->sheets[0]->title(), text("PHONE_ACTION_FAVORITES_SHEET_TITLE"));
    EXPECT_EQ(recorder->lastSheetButtons(),
              (std::vector<std::string>{shown(kKRPersonPhoneProperty, 0), shown(kKRPersonPhoneProperty, 1),
                                        "ada@example.org", text("CANCEL")}));
    EXPECT_EQ(actions().kindOfActionSheet(recorder->sheets[0].ptr()), KRPersonTableActionSheetFavoritesValue);
    // The voice favourite can only become a video one: no question.
    recorder->sheets[0]->tapButtonAtIndex(0);
    ASSERT_EQ(toldWhat(), std::vector<std::string>{"favorite"});
    EXPECT_EQ(recorder->told[0].entryType, kKRPersonTableFavoriteEntryVideo);
    // The second number may be either: a second sheet.
    recorder->told.clear();
    // The recorder only notes that it was told and adds no favourite. The card's state is
    // therefore unchanged and the new sheet offers the same three values at the same indexes.
    bottom("PHONE_ACTION_ADD_TO_FAVORITES")->buttonClicked(nullptr);
    // `back()` is the value sheet here. The tap puts up the voice-or-video question, so from the
    // next statement on `back()` is that second sheet.
    recorder->sheets.back()->tapButtonAtIndex(1);
    EXPECT_TRUE(recorder->told.empty());
    EXPECT_EQ(actions().kindOfActionSheet(recorder->sheets.back().ptr()), KRPersonTableActionSheetFavoritesVoiceOrVideo);
    recorder->sheets.back()->tapButtonAtIndex(0);
    ASSERT_EQ(toldWhat(), std::vector<std::string>{"favorite"});
    // The index is that of the value chosen in the first sheet, not of the button tapped in the
    // second: value 1, button 0 for voice.
    EXPECT_EQ(recorder->told[0].index, 1);
    EXPECT_EQ(recorder->told[0].entryType, kKRPersonTableFavoriteEntryVoice);
    // An e-mail address is only ever a video favourite.
    recorder->told.clear();
    bottom("PHONE_ACTION_ADD_TO_FAVORITES")->buttonClicked(nullptr);
    recorder->sheets.back()->tapButtonAtIndex(2);
    ASSERT_EQ(toldWhat(), std::vector<std::string>{"favorite"});
    EXPECT_EQ(recorder->told[0].group->property(), kKRPersonEmailProperty);
    EXPECT_EQ(recorder->told[0].entryType, kKRPersonTableFavoriteEntryVideo);
}

// Which buttons of the sheet carry the video-call badge, with both its images.
std::vector<bool> badges(tk::ActionSheet& sheet) {
    // The result has one element per button, Cancel included, so it lines up with
    // `lastSheetButtons()`.
    std::vector<bool> badged;
    for (int64_t i = 0; i < sheet.numberOfButtons(); ++i) {
        const bool has = bool(sheet.badgeImageAtIndex(i));
        if (has) {
            // A badged button also needs an image for its pressed state, or the badge would be
            // lost while a finger is on it. This is an `EXPECT`, so the remaining buttons are
            // still examined.
            EXPECT_TRUE(sheet.buttonAtIndex(i)->imageForState(tk::ControlStateHighlighted)) << "pressed badge";
        }
        badged.push_back(has);
    }
    return badged;
}

TEST_F(KRPersonTableViewActionsDelegateTest,
       only_video_call_buttons_of_destinations_called_by_video_before_get_the_badge) {
    Ref<KRUIPerson> bea = person({"+1 415 555 0200", "+1 415 555 0201"}, {"bea@example.org"});
    card({bea});
    // The history is filled with the text the card shows for the number. This has to follow
    // `card()`, because `shown()` reads from the data source.
    svc::VideoCall::standIn().addToHistory(shown(kKRPersonPhoneProperty, 0));
    svc::VideoCall::standIn().addToHistory("bea@example.org");
    bottom("PHONE_ACTION_VIDEO_CONFERENCE")->buttonClicked(nullptr);
    ASSERT_EQ(recorder->sheets.size(), 1u);
    // In order: the first number was called, the second was not, the address was called, and
    // Cancel carries no badge.
    EXPECT_EQ(badges(*recorder->sheets[0]), (std::vector<bool>{true, false, true, false}));
    recorder->sheets[0]->tapButtonAtIndex(recorder->sheets[0]->cancelButtonIndex());

    // The same destinations offered for a text message carry none.
    bottom("PHONE_ACTION_TEXT")->buttonClicked(nullptr);
    ASSERT_EQ(recorder->sheets.size(), 2u);
    // Confirms that a destination from the call history is really on this sheet, so the absence of
    // badges below comes from the kind of action and not from a different list.
    EXPECT_EQ(recorder->lastSheetButtons().front(), shown(kKRPersonPhoneProperty, 0));
    for (bool badged : badges(*recorder->sheets[1])) EXPECT_FALSE(badged);
}

TEST_F(KRPersonTableViewActionsDelegateTest,
       favourites_badge_video_entries_and_questions_of_destinations_called_by_video_before) {
    // Numbers: neither kind of favourite (asks), a voice favourite (video
    // only), a video favourite (voice only), one never called; an address (video only).
    Ref<KRUIPerson> ada =
        person({"+1 415 555 0100", "+1 415 555 0101", "+1 415 555 0102", "+1 415 555 0103"}, {"ada@example.org"});
    auto favorites = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    const std::vector<KRMultiValueIdentifier> ids = phoneIdentifiers(*ada);
    // Entry type 0 makes the second number a voice favourite and type 1 in the next statement
    // makes the third a video favourite; the first and fourth stay free.
    favorites->addEntry(KRFavoritesEntry::initWithPerson(ada->record(), kKRPersonPhoneProperty, ids[1], 0).get());
    favorites->addEntry(KRFavoritesEntry::initWithPerson(ada->record(), kKRPersonPhoneProperty, ids[2], 1).get());
    card({ada});
    // Only the first three numbers enter the history. The fourth could become either kind of
    // favourite but was not called, so it shows that being eligible is not enough.
    for (int64_t i : {0, 1, 2}) svc::VideoCall::standIn().addToHistory(shown(kKRPersonPhoneProperty, i));
    svc::VideoCall::standIn().addToHistory("ada@example.org");

    bottom("PHONE_ACTION_ADD_TO_FAVORITES")->buttonClicked(nullptr);
    ASSERT_EQ(recorder->sheets.size(), 1u);
    // Four numbers, one address and Cancel make six buttons, none left out for being a favourite
    // of one kind already.
    ASSERT_EQ(recorder->lastSheetButtons().size(), 6u);
    // The third number has no badge although it was called by video: it is a video favourite
    // already, so its button can only add a voice entry. The first is badged because its question
    // still offers video.
    EXPECT_EQ(badges(*recorder->sheets[0]), (std::vector<bool>{true, true, false, false, true, false}));
    // The voice-or-video question that follows is no value choice: no badges.
    recorder->sheets[0]->tapButtonAtIndex(0);
    ASSERT_EQ(recorder->sheets.size(), 2u);
    for (bool badged : badges(*recorder->sheets[1])) EXPECT_FALSE(badged);
}

TEST_F(KRPersonTableViewActionsDelegateTest, an_open_favourites_sheet_adds_the_value_it_showed_after_a_reload) {
    // Voice favourites only: a tap adds at once.
    svc::Identity::standIn().setAvailability(svc::identity::kVideoCallService, 0);
    Ref<KRUIPerson> ada = person({"+1 415 555 0100", "+1 415 555 0101"});
    card({ada});
    bottom("PHONE_ACTION_ADD_TO_FAVORITES")->buttonClicked(nullptr);
    ASSERT_EQ(recorder->sheets.size(), 1u);
    // The sheet is held on its own because it is tapped after the card below it has been reloaded.
    Ref<tk::ActionSheet> sheet = recorder->sheets[0];
    // Captured before the reload, while the second number is still at index 1. Reading it later
    // would give the text of another number.
    const std::string second = shown(kKRPersonPhoneProperty, 1);

    // Another number arrives in front while the sheet is open, and the card reloads.
    prependPhone(*ada, "+1 415 555 0999");
    // Rebuilds the property groups from the changed record. The group is looked up again
    // afterwards, since the one the sheet was made from no longer describes the card.
    source->resetPropertyGroupStores();
    KRPropertyGroup* phones = source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
    ASSERT_EQ(phones->itemCount(), 3);

    sheet->tapButtonAtIndex(1);
    ASSERT_EQ(toldWhat(), std::vector<std::string>{"favorite"});
    // The report has to name the group the card has now, so that the index sent along with it can
    // be used.
    EXPECT_EQ(recorder->told[0].group.get(), phones);
    EXPECT_EQ(phones->stringValueAtIndex(recorder->told[0].index), second);
    // Button 1 was tapped, but a number was inserted in front, so the same value now sits at index
    // 2. Passing the button index through would have added the wrong number.
    EXPECT_EQ(recorder->told[0].index, 2);
    EXPECT_EQ(recorder->told[0].entryType, kKRPersonTableFavoriteEntryVoice);

    // A value gone meanwhile adds nothing.
    recorder->told.clear();
    // This sheet is made from the reloaded card, so its button 0 stands for the number that was
    // put in front.
    bottom("PHONE_ACTION_ADD_TO_FAVORITES")->buttonClicked(nullptr);
    Value value = KRRecordCopyValue(ada->record(), kKRPersonPhoneProperty);
    auto fewer = KRMultiValueCreateMutableCopy(value.asObjectOf<KRMultiValue>().get());
    // Removes exactly the entry behind button 0. Index 0 still exists afterwards but holds a
    // different number, so a lookup by position would add a value the user did not tap.
    KRMultiValueRemoveValueAndLabelAtIndex(fewer.ptr(), 0);
    KRRecordSetValue(ada->record(), kKRPersonPhoneProperty, Value(RefPtr<base::Object>(fewer.ptr())));
    source->resetPropertyGroupStores();
    recorder->sheets.back()->tapButtonAtIndex(0);
    EXPECT_TRUE(recorder->told.empty());
}

// ---- Table updates

class KRPersonTableViewActionsDelegateTableTest : public KRPersonTableViewActionsDelegateTest {
public:
    // Detaches the table before the last reference to it here is dropped, then lets the base class
    // go on. The base detaches again, which simply sets a null table a second time.
    void TearDown() override {
        if (source) source->setTableView(nullptr);
        table = nullptr;
        KRPersonTableViewActionsDelegateTest::TearDown();
    }
    // Attaches a table and loads it at once. From then on its section count reflects incremental
    // updates by the delegate, not a first load that happens to be correct.
    void withTable() {
        table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 2000), tk::TableViewStyleGrouped);
        source->setTableView(table);
        table->reloadData();
    }
    RefPtr<tk::TableView> table;
};

TEST_F(KRPersonTableViewActionsDelegateTableTest, bottom_actions_leaving_reload_the_cell_and_the_last_one_the_section) {
    card({person({"+1 415 555 0100"})});
    withTable();
    const int64_t sections = table->numberOfSections();
    // Starts as not found, so the check below fails if the lookup leaves it untouched. The other
    // results of the long call are not needed and are passed as null.
    int64_t bottomSection = kKRPersonTableNotFound;
    source
        ->indexOfFirstPropertyGroupSection_lastPropertyGroupSection_addFieldSection_linkingUISection_primaryPropertyActionsSection_topGroupingActionSection_bottomGroupingActionSection_cardActionsSection_cardActionsSectionCount_totalSectionCount_whenEditing(
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &bottomSection, nullptr, nullptr, nullptr, false);
    // The section checks below only compare totals, so this first establishes that the bottom
    // actions have a section of their own and that it is the last one.
    ASSERT_EQ(bottomSection, sections - 1);
    // The pointer is kept over the changes below on purpose: the same cell is expected to be
    // updated in place.
    KRPersonTableTinyActionCell* cell = actions().tinyActionCell();
    // Text, video, share and favourites: four buttons in one row of one section.
    EXPECT_EQ(cell->actionsCount(), 4);

    // One family less: the cell shows one button less, the section stays.
    source->setAllowsSharing(false);
    EXPECT_EQ(table->numberOfSections(), sections);
    EXPECT_EQ(cell->actionsCount(), 3);

    // No family left: the section goes.
    source->setAllowsSendingTextMessage(false);
    source->setAllowsConferencing(false);
    // Sharing, text and video are already gone at this point, so this is the step that empties the
    // row and takes the section with it.
    source->setAllowsAddToFavorites(false);
    EXPECT_EQ(table->numberOfSections(), sections - 1);
    // And comes back.
    source->setAllowsSharing(true);
    EXPECT_EQ(table->numberOfSections(), sections);

    // A client's bottom action: adding it refreshes the cell, removing the last deletes the section.
    auto host = base::makeRef<table_action_fixtures::Host>();
    // Empties the row again, so that the client's action added next is the only one and both its
    // arrival and its removal change the section count.
    source->setAllowsSharing(false);
    ASSERT_EQ(table->numberOfSections(), sections - 1);
    auto added = actions().addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
        "Mine", std::nullopt, host.ptr(), table_action_fixtures::share(), -1, kKRPersonTableActionGroupingBottom, 0);
    ASSERT_TRUE(added);
    EXPECT_EQ(table->numberOfSections(), sections);
    // Same target, selector, property and grouping as the action just added. A different title and
    // ordering do not make it a new action, so the call returns null.
    EXPECT_FALSE(actions().addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
        "Mine again", std::nullopt, host.ptr(), table_action_fixtures::share(), -1, kKRPersonTableActionGroupingBottom,
        1));
    actions().removeActionWithSelector_target_property_actionGrouping_ordering(table_action_fixtures::share(), host.ptr(),
                                                                               -1, kKRPersonTableActionGroupingBottom, 0);
    EXPECT_EQ(table->numberOfSections(), sections - 1);
    // Removal also clears the action's link back to the delegate. The test still holds the action,
    // so without that it would keep pointing at a card it no longer belongs to.
    EXPECT_EQ(added->delegate(), nullptr);
}

TEST_F(KRPersonTableViewActionsDelegateTableTest, a_client_section_comes_and_goes_with_its_actions) {
    card({person({"+1 415 555 0100"})});
    withTable();
    const int64_t sections = table->numberOfSections();
    auto host = base::makeRef<table_action_fixtures::Host>();
    // Each selector is named after the title. With one shared selector the second action would be
    // refused as a duplicate, as "Mine again" is in the test above.
    auto add = [&](const std::string& title, int32_t ordering) {
        return actions().addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
            title, std::nullopt, host.ptr(),
            KRPersonTableActionSelector::make<table_action_fixtures::Host>(title, &table_action_fixtures::Host::share),
            -1, 9, ordering);
    };
    ASSERT_TRUE(add("first", 0));
    EXPECT_EQ(table->numberOfSections(), sections + 1);
    ASSERT_TRUE(add("second", 1));
    // The selector is built anew from the title and still matches the one used for adding.
    // Ordering 0 is passed for both removals, although "second" was added with 1.
    auto remove = [&](const std::string& title) {
        actions().removeActionWithSelector_target_property_actionGrouping_ordering_animated(
            KRPersonTableActionSelector::make<table_action_fixtures::Host>(title, &table_action_fixtures::Host::share),
            host.ptr(), -1, 9, 0, true);
    };
    remove("first");
    // One of the two actions is left, so only a row goes; the section goes with the last action.
    EXPECT_EQ(table->numberOfSections(), sections + 1);
    remove("second");
    EXPECT_EQ(table->numberOfSections(), sections);
    // Animations are switched on or off for the whole toolkit, so an update that turned them off
    // would have to turn them on again or affect other views.
    EXPECT_TRUE(tk::View::areAnimationsEnabled());
}

TEST_F(KRPersonTableViewActionsDelegateTableTest, a_table_that_has_not_loaded_yet_follows_the_changes_too) {
    // Only the share action in the bottom row.
    card({person({"+1 415 555 0100"})}, KRStyleProvider::defaultStyleProvider(), [](KRPersonTableViewDataSource& card) {
        card.setAllowsSendingTextMessage(false);
        card.setAllowsConferencing(false);
        card.setAllowsAddToFavorites(false);
    });
    auto host = base::makeRef<table_action_fixtures::Host>();
    // One selector serves both the adding and the later removal, so the two calls name the same
    // action.
    auto selector =
        KRPersonTableActionSelector::make<table_action_fixtures::Host>("mine", &table_action_fixtures::Host::share);
    ASSERT_TRUE(actions().addActionWithTitle_shortTitle_target_selector_property_actionGrouping_ordering(
        "Mine", std::nullopt, host.ptr(), selector, -1, 9, 0));
    // Taken from the data source because no table exists yet. The number includes the bottom
    // section with the share action and the client's own section.
    const int64_t sections = source->numberOfSectionsWhenEditing(false);
    // Unlike `withTable()`, this does not call `reloadData()`, so the next change reaches a table
    // that has not yet asked for its contents. The old table is detached before it is replaced.
    auto unloadedTable = [&] {
        source->setTableView(nullptr);
        table = tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 2000), tk::TableViewStyleGrouped);
        source->setTableView(table);
    };
    unloadedTable();
    // Takes away the only bottom action. The table must end up with one section less, whether it
    // first loads before or after hearing of the change; counting the section twice would give
    // `sections - 2`.
    source->setAllowsSharing(false);
    EXPECT_EQ(table->numberOfSections(), sections - 1);
    // The table above has been asked for its sections by now, so a new one is needed to try the
    // second change on an unloaded table as well.
    unloadedTable();
    actions().removeActionWithSelector_target_property_actionGrouping_ordering(selector, host.ptr(), -1, 9, 0);
    EXPECT_EQ(table->numberOfSections(), sections - 2);
}

TEST_F(KRPersonTableViewActionsDelegateTableTest, adding_a_favourite_reloads_its_row_and_the_favourites_button) {
    // Without video calls a number can only become a voice favourite, so a single entry uses up
    // everything this card could add.
    svc::Identity::standIn().setAvailability(svc::identity::kVideoCallService, 0);
    Ref<KRUIPerson> ada = person({"+1 415 555 0100"});
    card({ada});
    withTable();
    // The helper adds the entry; here the test does, as the delegate is told.
    KRPropertyGroup* phones = source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
    auto favorites = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    favorites->addEntry(
        KRFavoritesEntry::initWithPerson(ada->record(), kKRPersonPhoneProperty, phoneIdentifiers(*ada)[0], 0).get());
    // The entry is already in the list when the delegate is told, so the rebuild this triggers
    // finds nothing left to add. Told first, it would still count the number as free. The
    // arguments are item 0 of the phone group and entry type 0, voice.
    actions().tellDelegateAddToFavoriteWasSelectedForPropertyAtIndex_inPropertyGroup_entryType(0, phones, 0);
    EXPECT_EQ(toldWhat(), std::vector<std::string>{"favorite"});
    // Nothing left to add: the button is gone.
    EXPECT_EQ(bottomTitles(),
              (std::vector<std::string>{text("PHONE_ACTION_TEXT"), text("SHARE_CONTACT_ACTION_BUTTON_TITLE")}));
    // Text and share remain: video is unavailable and favourites has just gone. The cell is
    // checked as well as the list, because it has to be reloaded separately to match.
    EXPECT_EQ(actions().tinyActionCell()->actionsCount(), 2);
}

TEST_F(KRPersonTableViewActionsDelegateTableTest, while_editing_the_bottom_row_is_left_alone) {
    card({person({"+1 415 555 0100"})});
    withTable();
    // The sharing setting changes between the two `setEditing` calls, so it reaches the delegate
    // during editing. The four titles counted afterwards still include the share action.
    source->setEditing(true);
    source->setAllowsSharing(false);
    source->setEditing(false);
    // The family was not rebuilt while editing.
    EXPECT_EQ(bottomTitles().size(), 4u);
}

}  // namespace
