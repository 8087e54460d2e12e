// What a tapped value of a legacy card does: whether the card's delegate lets
// the default action run (per kind of card), and the addresses the actions
// open: calls and texts, chats, social profiles and their post-or-view
// sheet, video calls.

#include "KRPersonViewControllerHelper.h"

#include "KPUIContact/KRPropertyGroupInstantMessageItem.h"
#include "KRCapabilitiesManager.h"
#include "KRFavoritesList.h"
#include "KRFrameworkBundles.h"
#include "KRPersonTableViewDataSource.h"
#include "KRStyleProvider.h"
#include "TableActionFixtures.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/Composers.h"
#include "Services/DeviceCapabilities.h"
#include "Services/IdentityService.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/Application.h"
#include "Toolkit/Recorder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;

// A person card's delegate: asks are counted, answered as scripted.
class PersonCardDelegate final : public base::Object,
                                 public KRPersonViewControllerDelegate,
                                 public KRPersonViewControllerDelegate::
                                     Opt_personViewController_shouldPerformDefaultActionForPerson_property_identifier {
public:
    static Ref<PersonCardDelegate> make(bool answer) { return base::adoptRef(new PersonCardDelegate(answer)); }
    // Person and property are kept so that a test can see the question was about the tapped row;
    // the identifier is not looked at.
    bool personViewController_shouldPerformDefaultActionForPerson_property_identifier(KRPersonViewController*,
                                                                                      KRRecordRef person,
                                                                                      KRPropertyID property,
                                                                                      KRMultiValueIdentifier) override {
        ++asked;
        lastPerson = person;
        lastProperty = property;
        return answer;
    }
    bool answer;
    int asked = 0;
    KRRecordRef lastPerson = nullptr;
    KRPropertyID lastProperty = -1;

private:
    explicit PersonCardDelegate(bool answer) : answer(answer) {}
};

// The same for the unknown-person card, with the row's cell.
class UnknownCardDelegate final
    : public base::Object,
      public KRUnknownPersonViewControllerDelegate,
      public KRUnknownPersonViewControllerDelegate::
          Opt_unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell {
public:
    static Ref<UnknownCardDelegate> make(bool answer) { return base::adoptRef(new UnknownCardDelegate(answer)); }
    // The protocol requires this method, so it is here although no test resolves a person.
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef) override {}
    bool unknownPersonViewController_shouldPerformDefaultActionForPerson_property_identifier_withMemberCell(
        KRUnknownPersonViewController*, KRRecordRef, KRPropertyID, KRMultiValueIdentifier, tk::TableViewCell*) override {
        ++asked;
        return answer;
    }
    bool answer;
    int asked = 0;

private:
    explicit UnknownCardDelegate(bool answer) : answer(answer) {}
};

// A delegate that answers no question.
class SilentDelegate final : public base::Object,
                             public KRPersonViewControllerDelegate,
                             public KRUnknownPersonViewControllerDelegate {
public:
    // It serves either kind of card, because it has both delegate protocols but none of their
    // optional questions. This separates a delegate that does not answer from no delegate at all.
    static Ref<SilentDelegate> make() { return base::adoptRef(new SilentDelegate); }
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef) override {}
};

enum class Kind { PersonCard, UnknownPersonCard, NewPersonCard };

// The controllers that own a helper, as far as a value tap asks them.
class CardController : public tk::ViewController {
public:
    static Ref<CardController> make(Kind kind);
    // Owned here and untyped. Each card casts it to its own protocol, so a delegate of the other
    // kind comes out as null.
    base::RefPtr<base::Object> delegate;
    // The unknown-person card's own question before anything else; nothing: not asked.
    std::optional<bool> preCheck;
    int preChecks = 0;
};

class PersonCard final : public CardController, public KRPersonViewControllerHelperOwner::Opt_personViewDelegate {
public:
    KRPersonViewControllerDelegate* personViewDelegate() const override {
        // Cast on every call, which lets a test set the delegate after the helper has been built.
        return dynamic_cast<KRPersonViewControllerDelegate*>(delegate.get());
    }
};

// Inheriting an optional owner interface is what offers a question to the helper. This card offers
// a check before the tap is acted on, which the other kinds do not.
class UnknownPersonCard final
    : public CardController,
      public KRPersonViewControllerHelperOwner::Opt_unknownPersonViewDelegate,
      public KRPersonViewControllerHelperOwner::
          Opt_personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup {
public:
    KRUnknownPersonViewControllerDelegate* unknownPersonViewDelegate() const override {
        return dynamic_cast<KRUnknownPersonViewControllerDelegate*>(delegate.get());
    }
    bool personViewControllerHelper_shouldContinueAfterSelectingPropertyAtIndex_inPropertyGroup(
        KRPersonViewControllerHelper*, int64_t, KRPropertyGroup*) override {
        // Counted even when no answer is set; in that case the tap goes on.
        ++preChecks;
        return preCheck.value_or(true);
    }
};

// A new-person card is the plain controller. It has none of the owner's optional interfaces, so
// the helper cannot reach a delegate through it.
Ref<CardController> CardController::make(Kind kind) {
    switch (kind) {
    case Kind::PersonCard: return base::adoptRef(new PersonCard);
    case Kind::UnknownPersonCard: return base::adoptRef(new UnknownPersonCard);
    case Kind::NewPersonCard: break;
    }
    return base::adoptRef(new CardController);
}

class KRPersonViewControllerHelperActionsTest : public testing_support::DatabaseHandleTest {
public:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        // The device must be able to call before any card is built. The recorder is cleared after
        // that, so nothing from the set-up shows among the opened addresses.
        table_action_fixtures::setUpCallingDevice();
        tk::Recorder::shared().clear();
    }
    void TearDown() override {
        // Sheets and alerts are listed for the whole application, so one left up here would be
        // counted by the next test.
        tk::ActionSheet::dismissAllForTesting();
        tk::AlertView::dismissAllForTesting();
        // The helper goes before the data source and the controller it was joined to. The base is
        // torn down last, because the person and the data source work on its kinroll handle.
        helper = nullptr;
        source = nullptr;
        controller = nullptr;
        ada = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }

    // No identifiers are collected while adding. A test that needs one reads it back from the
    // stored list by index.
    static Value multi(KRPropertyType type, const std::vector<Value>& values) {
        auto list = KRMultiValueCreateMutable(type);
        for (const Value& value : values) KRMultiValueAddValueAndLabel(list.ptr(), value, kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(list.ptr()));
    }
    // An address or identifier not given is left out of the dictionary altogether, so the code
    // under test meets a missing entry and not an empty one.
    static Value profile(const char* service, const char* username, std::optional<std::string> url = std::nullopt,
                         const char* identifier = nullptr) {
        base::Dictionary entries{{std::string(kKRPersonSocialProfileServiceKey), Value(service)},
                                 {std::string(kKRPersonSocialProfileUsernameKey), Value(username)}};
        if (url) entries.set(std::string(kKRPersonSocialProfileURLKey), Value(*url));
        if (identifier) entries.set(std::string(kKRPersonSocialProfileUserIdentifierKey), Value(identifier));
        return Value(std::move(entries));
    }
    static Value chat(const char* service, const char* username) {
        return Value(base::Dictionary{{std::string(kKRPersonInstantMessageServiceKey), Value(service)},
                                      {std::string(kKRPersonInstantMessageUsernameKey), Value(username)}});
    }

    // Ada's card: two phone numbers, an e-mail address and the given profiles,
    // owned by a controller of that kind.
    void card(Kind kind, std::vector<Value> profiles = {}) {
        // The two numbers differ only in the last digit, and the tests tell from it which row an
        // action used.
        std::map<KRPropertyID, Value> values{
            {kKRPersonFirstNameProperty, Value("Ada")},
            {kKRPersonPhoneProperty,
             multi(kKRMultiStringPropertyType, {Value("+1 415 555 0100"), Value("+1 415 555 0101")})},
            {kKRPersonEmailProperty, multi(kKRMultiStringPropertyType, {Value("ada@example.org")})}};
        // Without profiles the property is not stored at all, though it stays among the displayed
        // ones.
        if (!profiles.empty()) values[kKRPersonSocialProfileProperty] = multi(kKRMultiDictionaryPropertyType, profiles);
        ada = KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), nullptr, values));
        controller = CardController::make(kind);
        source = KRPersonTableViewDataSource::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        source->setPeople({*ada});
        source->setDisplayedProperties_andRefreshUI(
            KRPropertyList{kKRPersonPhoneProperty, kKRPersonEmailProperty, kKRPersonSocialProfileProperty}, false);
        // The groups are rebuilt once kinroll, style, person and properties are all in place,
        // since the rows come from them.
        source->resetPropertyGroupStores();
        helper = KRPersonViewControllerHelper::initWithViewController_style(controller.get(), 0);
        // The two are joined in both directions: the helper reads the values from the data source,
        // which in turn reports taps to the helper as its delegate.
        helper->setDataSource(source.get());
        source->setDelegate(helper.get());
    }
    // The group belongs to the data source. tap() asks for it anew each time, so a rebuild between
    // two taps does no harm.
    KRPropertyGroup& group(KRPropertyID property) {
        KRPropertyGroup* found = source->propertyGroupForProperty_context(property, 0);
        EXPECT_TRUE(found);
        return *found;
    }
    // True means that the tap is dealt with, even if nothing was allowed to run. False hands it
    // back to the data source, which then edits the value. No cell is passed, so a delegate that
    // takes one is given none.
    bool tap(KRPropertyID property, int64_t index, bool editing = false) {
        return helper->personTableViewDataSource_selectedPropertyAtIndex_inPropertyGroup_withMemberCell_forEditing(
            source.get(), index, &group(property), nullptr, editing);
    }
    // Everything asked to open since the recorder was last cleared, so a test that counts
    // addresses clears it between steps.
    static std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("openURL"))
            out.push_back(*event.info.get("url").asString());
        return out;
    }

    RefPtr<KRUIPerson> ada;
    RefPtr<CardController> controller;
    RefPtr<KRPersonTableViewDataSource> source;
    RefPtr<KRPersonViewControllerHelper> helper;
};

// ---- The default-action rule

enum class Answer { NoDelegate, Silent, Yes, No };

// One row of the rule: who owns the helper, what its delegate says, and whether the tapped number
// is then called.
struct RuleCase {
    const char* name;
    Kind kind;
    Answer answer;
    bool runs;
};
// googletest finds this by the argument's type and prints the case's name in a failure instead of
// its raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class KRPersonViewControllerHelperRuleTest : public KRPersonViewControllerHelperActionsTest,
                                             public testing::WithParamInterface<RuleCase> {};

TEST_P(KRPersonViewControllerHelperRuleTest, a_tap_runs_the_default_action_as_the_card_kind_and_delegate_say) {
    const RuleCase& c = GetParam();
    card(c.kind);
    // The controller holds its delegate untyped, so these keep the counting ones reachable. They
    // stay null in the cases without one, and the checks below are skipped by that.
    RefPtr<PersonCardDelegate> personDelegate;
    RefPtr<UnknownCardDelegate> unknownDelegate;
    if (c.answer == Answer::Silent) controller->delegate = SilentDelegate::make();
    if (c.answer == Answer::Yes || c.answer == Answer::No) {
        if (c.kind == Kind::UnknownPersonCard)
            controller->delegate = unknownDelegate = UnknownCardDelegate::make(c.answer == Answer::Yes);
        else controller->delegate = personDelegate = PersonCardDelegate::make(c.answer == Answer::Yes);
    }
    // True in every case, also when the action is refused. Only the opened addresses tell whether
    // it ran.
    EXPECT_TRUE(tap(kKRPersonPhoneProperty, 1));
    const std::vector<std::string> urls = opened();
    if (c.runs) {
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_TRUE(urls[0].starts_with("tel:")) << urls[0];
    } else {
        EXPECT_TRUE(urls.empty());
    }
    // The new-person card is given this delegate too but has no way to offer it, so there is no
    // question to look at.
    if (personDelegate && c.kind == Kind::PersonCard) {
        EXPECT_EQ(personDelegate->asked, 1);
        EXPECT_EQ(personDelegate->lastPerson, ada->record());
        EXPECT_EQ(personDelegate->lastProperty, kKRPersonPhoneProperty);
    }
    if (unknownDelegate) {
        EXPECT_EQ(unknownDelegate->asked, 1);
    }
    // While editing no one is asked and the data source edits the value.
    tk::Recorder::shared().clear();
    EXPECT_FALSE(tap(kKRPersonPhoneProperty, 1, true));
    EXPECT_TRUE(opened().empty());
    if (personDelegate) {
        // The count must be the same as after the first tap: 1 for the person card, and 0 for the
        // new-person card, whose delegate was never reached.
        EXPECT_EQ(personDelegate->asked, c.kind == Kind::PersonCard ? 1 : 0);
    }
    if (unknownDelegate) {
        EXPECT_EQ(unknownDelegate->asked, 1);
    }
}

// The kinds differ when nobody answers. A person card takes a silent or missing delegate for a no,
// an unknown-person card takes it for a yes. A new-person card runs nothing even though its
// delegate would say yes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KRPersonViewControllerHelperRuleTest,
    testing::Values(RuleCase{"person_card_yes", Kind::PersonCard, Answer::Yes, true},
                    RuleCase{"person_card_no", Kind::PersonCard, Answer::No, false},
                    RuleCase{"person_card_silent_delegate", Kind::PersonCard, Answer::Silent, false},
                    RuleCase{"person_card_without_delegate", Kind::PersonCard, Answer::NoDelegate, false},
                    RuleCase{"unknown_card_yes", Kind::UnknownPersonCard, Answer::Yes, true},
                    RuleCase{"unknown_card_no", Kind::UnknownPersonCard, Answer::No, false},
                    RuleCase{"unknown_card_silent_delegate", Kind::UnknownPersonCard, Answer::Silent, true},
                    RuleCase{"unknown_card_without_delegate", Kind::UnknownPersonCard, Answer::NoDelegate, true},
                    RuleCase{"new_person_card", Kind::NewPersonCard, Answer::Yes, false}));

TEST_F(KRPersonViewControllerHelperActionsTest, the_card_own_check_comes_first_even_while_editing) {
    card(Kind::UnknownPersonCard);
    controller->preCheck = false;
    // Refused: handled, nothing runs, and even in edit mode the value is not edited.
    EXPECT_TRUE(tap(kKRPersonPhoneProperty, 0, true));
    EXPECT_TRUE(tap(kKRPersonPhoneProperty, 0));
    // One tap in each mode, and the check was asked both times.
    EXPECT_EQ(controller->preChecks, 2);
    EXPECT_TRUE(opened().empty());
    controller->preCheck = true;
    // With the check passed the usual rule holds again: in edit mode the value is handed back for
    // editing, so only the second tap opens an address.
    EXPECT_FALSE(tap(kKRPersonPhoneProperty, 0, true));
    EXPECT_TRUE(tap(kKRPersonPhoneProperty, 0));
    EXPECT_EQ(opened().size(), 1u);
}

// ---- Addresses opened

TEST_F(KRPersonViewControllerHelperActionsTest, calls_and_texts_open_their_addresses_for_the_value) {
    card(Kind::PersonCard);
    // The call uses row 1 and the text row 0. A mixed-up or ignored index would show in the
    // endings 0101 and 0100 below.
    helper->personTableViewDataSource_selectedCallActionForPropertyAtIndex_inPropertyGroup(
        source.get(), 1, &group(kKRPersonPhoneProperty));
    helper->personTableViewDataSource_selectedSMSActionForPropertyAtIndex_inPropertyGroup(source.get(), 0,
                                                                                          &group(kKRPersonPhoneProperty));
    const std::vector<std::string> urls = opened();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_TRUE(urls[0].starts_with("tel:")) << urls[0];
    // Only the ending is compared, which leaves the formatting of the number open.
    EXPECT_NE(urls[0].find("0101"), std::string::npos) << urls[0];
    EXPECT_TRUE(urls[1].starts_with("sms:")) << urls[1];
    EXPECT_NE(urls[1].find("0100"), std::string::npos) << urls[1];
}

TEST_F(KRPersonViewControllerHelperActionsTest, chats_go_to_the_social_network_only_for_its_own_addresses) {
    const std::string host(KRInstantMessageComposeHost);
    struct Case {
        const char* service;
        const char* username;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"Facebook", "ada.byron", "https://" + host + "/compose_message?uid=ada.byron"},
        {"facebook", "a&b c", "https://" + host + "/compose_message?uid=a%26b%20c"},
        {"Jabber", "ada@chat.friendgrid.net", "https://" + host + "/compose_message?uid=ada"},
        {"jabber", "a+b@chat.friendgrid.net", "https://" + host + "/compose_message?uid=a%2Bb"},
        // Ends with the host but is no address there.
        {"Jabber", "adachat.friendgrid.net", std::nullopt},
        {"Jabber", "ada@xchat.friendgrid.net", std::nullopt},
        // Only the host, or shorter than it.
        {"Jabber", "@chat.friendgrid.net", std::nullopt},
        {"Jabber", "t.net", std::nullopt},
        {"Jabber", "ada@example.org", std::nullopt},
        {"Skype", "ada.byron", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRPersonViewControllerHelper::_chatURLWithPropertyValue(chat(c.service, c.username)), c.url)
            << c.service << " " << c.username;
    // A value that is not a dictionary has no service or user name to read and gives no address.
    EXPECT_EQ(KRPersonViewControllerHelper::_chatURLWithPropertyValue(Value("ada")), std::nullopt);
}

TEST_F(KRPersonViewControllerHelperActionsTest, a_profile_opens_a_web_address_or_one_made_of_service_and_name) {
    card(Kind::PersonCard);
    struct Case {
        const char* name;
        Value profile;
        // Decides whether the twitter scheme is among those the application can open.
        bool twitterAppOpens;
        std::optional<std::string> opened;
    };
    // A stored address counts only if it leads to a web page; otherwise one is built from the
    // service and the escaped name, so "ada b" ends in ada%20b. For Twitter the application comes
    // first when it can open, even before a stored web address, and the web is the fallback.
    const Case cases[] = {
        {"stored web address", profile("flickr", "ada", "https://example.org/ada"), false, "https://example.org/ada"},
        {"stored address of no web page", profile("flickr", "ada b", "javascript:alert(1)"), false,
         "https://www.flickr.com/photos/ada%20b"},
        {"the database's own made-up address", profile("linkedin", "ada", "x-orvane:profile:linkedin:ada"), false,
         "https://www.linkedin.com/in/ada"},
        {"no address, the identifier for an empty name", profile("facebook", "", std::nullopt, "12345"), false,
         "https://www.facebook.com/12345"},
        {"the service's application, the name escaped", profile("Twitter", "ada b&c", "https://twitter.com/x"), true,
         "twitter://user_timeline?screen_name=ada%20b%26c"},
        {"the application cannot open: the web address", profile("twitter", "ada", std::nullopt), false,
         "https://twitter.com/ada"},
        {"nothing that opens: an alert", profile("myfriends", "ada", std::nullopt), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Addresses and alerts are both counted per case, so what the case before left has to go.
        tk::Recorder::shared().clear();
        tk::AlertView::dismissAllForTesting();
        // Web addresses can be opened in every case, so the alert in the last one comes from
        // having no address and not from a blocked scheme.
        std::set<std::string> schemes{"http", "https"};
        if (c.twitterAppOpens) schemes.insert("twitter");
        tk::Application::shared().setOpenableURLSchemes(schemes);
        helper->openSocialProfile(c.profile);
        if (c.opened) {
            EXPECT_EQ(opened(), std::vector<std::string>{*c.opened});
            // A profile ends in one of two ways, an address or an alert, and each branch also
            // checks that the other did not happen.
            EXPECT_TRUE(tk::AlertView::visibleAlerts().empty());
        } else {
            EXPECT_TRUE(opened().empty());
            ASSERT_EQ(tk::AlertView::visibleAlerts().size(), 1u);
            EXPECT_EQ(tk::AlertView::visibleAlerts()[0]->title(), KRLocalizedFrameworkString("Cannot Open Profile"));
        }
    }
}

TEST_F(KRPersonViewControllerHelperActionsTest, a_twitter_profile_asks_post_or_view_and_the_sheet_keeps_its_profile) {
    // An unknown-person card runs the default action without a delegate, so the tap gets through
    // here with none set.
    card(Kind::UnknownPersonCard, {profile("twitter", "ada", "https://twitter.com/ada")});
    // The choice is offered only while posting is possible; the last part of this test turns it
    // off again.
    svc::Composers::standIn().setSocialServiceAvailable(svc::kSocialServiceTwitter, true);
    EXPECT_TRUE(tap(kKRPersonSocialProfileProperty, 0));
    ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
    Ref<tk::ActionSheet> sheet = tk::ActionSheet::visibleSheets()[0];
    // The order matters, because the taps below go by index: 0 posts, 1 views and 2 cancels.
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), KRLocalizedFrameworkString("TWITTER_ACTION_TWEET"));
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), KRLocalizedFrameworkString("TWITTER_ACTION_VIEW_TWEETS"));
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);

    // The card reloads with another profile while the sheet is up.
    KRRecordSetValue(ada->record(), kKRPersonSocialProfileProperty,
                     multi(kKRMultiDictionaryPropertyType, {profile("twitter", "bea", "https://twitter.com/bea")}));
    // After this the row stands for the new profile. A sheet that looked its profile up again by
    // row would open the wrong one.
    source->resetPropertyGroupStores();
    sheet->tapButtonAtIndex(1);
    // Time moves on so that the sheet can finish closing before the result is read.
    advanceBy(1);
    // The address is the one from the moment of the first tap, although the record now names
    // another profile.
    EXPECT_EQ(opened(), std::vector<std::string>{"https://twitter.com/ada"});

    // Posting starts at the profile's name.
    EXPECT_TRUE(tap(kKRPersonSocialProfileProperty, 0));
    ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
    tk::ActionSheet::visibleSheets()[0]->tapButtonAtIndex(0);
    advanceBy(1);
    auto records = svc::Composers::standIn().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->socialService, svc::kSocialServiceTwitter);
    // This sheet was opened after the reload, so it carries the new name. The space at the end
    // lets the user type on directly.
    EXPECT_EQ(records[0]->body, "@bea ");
    // The helper keeps hold of the composer while it is up.
    EXPECT_TRUE(helper->socialComposer());

    // Without the service the profile opens at once.
    tk::Recorder::shared().clear();
    svc::Composers::standIn().setSocialServiceAvailable(svc::kSocialServiceTwitter, false);
    EXPECT_TRUE(tap(kKRPersonSocialProfileProperty, 0));
    EXPECT_TRUE(tk::ActionSheet::visibleSheets().empty());
    EXPECT_EQ(opened(), std::vector<std::string>{"https://twitter.com/bea"});
}

TEST_F(KRPersonViewControllerHelperActionsTest, adding_a_favourite_swallows_its_own_notice_and_no_later_one) {
    // Voice favourites only, so that one entry leaves nothing more to add for a number.
    svc::Identity::standIn().setAvailability(svc::identity::kVideoCallService, 0);
    card(Kind::PersonCard);
    source->setAllowsActions(true);
    // The actions are asked for as the card has them now, and an absent list counts as empty. The
    // button thus tells whether the card has reloaded since the favourites changed.
    auto hasFavoritesButton = [&] {
        auto bottom =
            source->actionsDelegate()->actionsForProperty_withActionGrouping(-1, kKRPersonTableActionGroupingBottom);
        for (const auto& action : bottom.value_or(KRPersonTableViewDataSource::ActionList{}))
            if (action->title() == KRLocalizedFrameworkString("PHONE_ACTION_ADD_TO_FAVORITES")) return true;
        return false;
    };
    // The button has to be there at the start, or its staying would prove nothing.
    ASSERT_TRUE(hasFavoritesButton());
    KRPropertyGroup& phones = group(kKRPersonPhoneProperty);
    // Each number gets one entry, after which no number is left to add. A reload from here on
    // would take the button away.
    for (int64_t index : {0, 1})
        helper->personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
            source.get(), index, &phones, 0);
    auto favorites = KRFavoritesList::sharedInstanceWithKinroll(kinroll.get());
    ASSERT_EQ(favorites->entries().size(), 2u);
    // The list's own notices came during the actions: the card did not reload for them.
    EXPECT_TRUE(hasFavoritesButton());
    // Adding one again changes nothing and announces nothing: no notice is left to swallow.
    helper->personTableViewDataSource_selectedAddToFavoritesActionForPropertyAtIndex_inPropertyGroup_entryType(
        source.get(), 0, &phones, 0);
    // The size stays at 2 because the entry was already there. If the helper expected a notice for
    // this attempt all the same, it would swallow the next real one and miss the change below.
    ASSERT_EQ(favorites->entries().size(), 2u);
    // The next change of the list is someone else's: the card follows it.
    ASSERT_TRUE(favorites->moveEntryAtIndex_toIndex(0, 1));
    // Moving an entry goes past the helper, so its notice is not swallowed. The card reloads,
    // finds both numbers already added and drops the button.
    EXPECT_FALSE(hasFavoritesButton());
}

TEST_F(KRPersonViewControllerHelperActionsTest,
       a_video_call_opens_the_value_of_the_person_and_nothing_for_an_unknown_one) {
    card(Kind::PersonCard);
    Value phones = KRRecordCopyValue(ada->record(), kKRPersonPhoneProperty);
    // An entry is named by its identifier, which need not equal its index, so it is read from the
    // stored list.
    const KRMultiValueIdentifier second = KRMultiValueGetIdentifierAtIndex(phones.asObjectOf<KRMultiValue>().get(), 1);
    helper->conference_person_property_identifier(ada.get(), kKRPersonPhoneProperty, second);
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    // The expected address comes from the same manager that the helper can ask. The test thus
    // checks that the second number was chosen, without fixing the form of the address.
    const std::optional<std::string> expected = capabilities.conferenceURLForPhoneNumber("+1 415 555 0101");
    ASSERT_TRUE(expected);
    EXPECT_EQ(opened(), std::vector<std::string>{*expected});

    tk::Recorder::shared().clear();
    // The list has no entry with this identifier, and the next call asks for a note that the
    // person does not have. Both must end quietly, without falling back to another number.
    helper->conference_person_property_identifier(ada.get(), kKRPersonPhoneProperty, second + 100);
    helper->conference_person_property_identifier(ada.get(), kKRPersonNoteProperty, second);
    EXPECT_TRUE(opened().empty());
}

}  // namespace
