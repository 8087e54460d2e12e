// Sharing a legacy card: the ways offered (at once or in a sheet), the
// attachments the composers get (mode, type, safe file name), what the host
// may veto or supply, linked records in one vCard, and the post's text.

#include "KRPersonTableViewSharingDelegate.h"

#include "KRActionSheetDelegate.h"
#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRPersonTableAction.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelper.h"
#include "KRShareContactActivityItem.h"
#include "KRStyleProvider.h"
#include "KRUIPerson.h"

#include "Base/Preferences.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "ContactsDatabase/KRVCardExporter.h"
#include "Services/Composers.h"
#include "Services/IdentityService.h"
#include "Services/MessagingSupport.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/ActionSheet.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;
using Kind = svc::ComposerRecord::Kind;

// A host delegate of either card: answers the message question as scripted
// and may supply the record to share.
class HostDelegate final
    : public base::Object,
      public KRPersonViewControllerDelegate,
      public KRPersonViewControllerDelegate::Opt_personViewController_shouldPresentMessageCompositionWithVCard_filename,
      public KRPersonViewControllerDelegate::Opt_personForVCardRepresentation,
      public KRUnknownPersonViewControllerDelegate,
      public KRUnknownPersonViewControllerDelegate::
          Opt_unknownPersonViewController_shouldPresentMessageCompositionWithVCard_filename {
public:
    // The new object's first reference passes to the returned Ref, so nothing has to be released
    // by hand.
    static Ref<HostDelegate> make() { return base::adoptRef(new HostDelegate); }
    void unknownPersonViewController_didResolveToPerson(KRUnknownPersonViewController*, KRRecordRef) override {}
    // Notes the question and its arguments before answering, so a veto still leaves a trace to
    // check. The tag "person" tells this route from the unknown-person one, which the same object
    // also answers.
    bool personViewController_shouldPresentMessageCompositionWithVCard_filename(KRPersonViewController*,
                                                                                const base::Data& vCard,
                                                                                const std::string& fileName) override {
        asked.push_back("person");
        askedData = vCard;
        askedName = fileName;
        return answer;
    }
    // Leaves the vCard out, so askedData keeps whatever it held before; only the name can be
    // checked on this route.
    bool unknownPersonViewController_shouldPresentMessageCompositionWithVCard_filename(
        KRUnknownPersonViewController*, const base::Data&, const std::string& fileName) override {
        asked.push_back("unknown");
        askedName = fileName;
        return answer;
    }
    // Null until a test sets a record, and then the card's own record is what gets shared. The
    // pointer is lent: supplied keeps the ownership.
    KRRecordRef personForVCardRepresentation() override { return supplied.get(); }

    // True by default, so a test that is not about the veto gets its composer without setting
    // anything.
    bool answer = true;
    RefPtr<KRRecord> supplied;
    // Keeps the questions in order. Comparing the whole list also catches a second question or one
    // sent by the wrong route.
    std::vector<std::string> asked;
    base::Data askedData;
    std::string askedName;
};

// Offers the person delegate and not the unknown-person one. Since HostDelegate can answer for
// both, the kind of card decides which question arrives.
class PersonCard final : public tk::ViewController, public KRPersonViewControllerHelperOwner::Opt_personViewDelegate {
public:
    // Lends the pointer; the field below keeps the host alive as long as the card. It is null
    // until card() has set it.
    KRPersonViewControllerDelegate* personViewDelegate() const override { return delegate.get(); }
    RefPtr<HostDelegate> delegate;
};

class UnknownCard final : public tk::ViewController,
                          public KRPersonViewControllerHelperOwner::Opt_unknownPersonViewDelegate {
public:
    KRUnknownPersonViewControllerDelegate* unknownPersonViewDelegate() const override { return delegate.get(); }
    RefPtr<HostDelegate> delegate;
};

// Each way is off unless named, so {.mail = true} means mail and nothing else.
struct Ways {
    bool mail = false;
    bool pictureMessages = false;
    bool twitter = false;
    bool weibo = false;
};

// Holds one card at a time, built by card() from the host up to the sharing delegate. A test calls
// allow() to set what the device can do and card() or adaCard() before it touches sharing or
// helper, which are null until then.
class KRPersonTableViewSharingDelegateTest : public testing_support::DatabaseHandleTest {
public:
    // Sheets go first, while the objects behind them still exist. The card is then let go from the
    // sharing delegate down to the host, and the base class comes last because the source was
    // given its kinroll. Resetting the capabilities manager keeps one test's answers out of the
    // next.
    void TearDown() override {
        tk::ActionSheet::dismissAllForTesting();
        sharing = nullptr;
        helper = nullptr;
        source = nullptr;
        controller = nullptr;
        host = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }

    // Each number gets the home label, in the order given. An empty list gives a multi-value with
    // no entries, not a null value.
    static Value phones(std::vector<const char*> numbers) {
        auto list = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const char* number : numbers) KRMultiValueAddValueAndLabel(list.ptr(), Value(number), kKRHomeLabel, nullptr);
        return Value(RefPtr<base::Object>(list.ptr()));
    }
    // Makes the record in the test's own kinroll and wraps it for display. Callers dereference the
    // result at once, so seeding has to succeed.
    RefPtr<KRUIPerson> seed(std::map<KRPropertyID, Value> values) {
        return KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), nullptr, std::move(values)));
    }

    void allow(const Ways& ways) {
        // Drops the manager in use, so that answers it may have kept do not outlive the change of
        // settings below.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        advanceBy(31);  // past the kept mail answer
        // Off is written as well as on, so in a loop a case starts from its own ways and not from
        // those of the case before.
        svc::Messaging::standIn().setMailConfigured(ways.mail);
        svc::Messaging::standIn().setPictureMessagesConfigured(ways.pictureMessages);
        svc::Identity::standIn().setAvailability(svc::identity::kMessagingService, 0);
        svc::Composers::standIn().setSocialServiceAvailable(svc::kSocialServiceTwitter, ways.twitter);
        svc::Composers::standIn().setSocialServiceAvailable(svc::kSocialServiceSinaWeibo, ways.weibo);
    }

    // A card of the given people, owned by a person card (or an unknown-person
    // card) whose host delegate is `host`.
    void card(std::vector<Ref<KRUIPerson>> people, bool unknown = false, bool location = false) {
        // A new host for each card means an empty list of questions and an answer of true.
        // Anything a test sets on the host has to be set after this call.
        host = HostDelegate::make();
        if (unknown) {
            auto owner = base::adoptRef(new UnknownCard);
            owner->delegate = host;
            controller = owner;
        } else {
            auto owner = base::adoptRef(new PersonCard);
            owner->delegate = host;
            controller = owner;
        }
        // The source gets its kinroll and style before the helper takes it and is told whom to
        // show.
        source = KRPersonTableViewDataSource::init();
        source->setKinroll(kinroll.get());
        source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        helper = KRPersonViewControllerHelper::initWithViewController_style(controller.get(), 0);
        helper->setDataSource(source.get());
        // Set before the person is shown. The flag decides whether a post is offered, which title
        // the sheet has and whether the file name gets ".loc".
        helper->setIsLocation(location);
        // The first person leads the card, so the list must hold at least one.
        helper->setDisplayedPerson(people.front().ptr());
        // Linked records are shown together.
        if (people.size() > 1) helper->setDisplayedPeople_forceReload(people, false);
        // Belongs to the helper just made, so a pointer taken from sharing before another card()
        // call is about the old card.
        sharing = helper->sharingDelegate();
    }
    // First and last name are both set because the attachment name is built from them: "Ada
    // Lovelace.vcf".
    void adaCard(bool unknown = false, bool location = false) {
        card({*seed({{kKRPersonFirstNameProperty, Value("Ada")},
                     {kKRPersonLastNameProperty, Value("Lovelace")},
                     {kKRPersonPhoneProperty, phones({"+1 415 555 0100"})}})},
             unknown, location);
    }

    // Returns a snapshot, so it has to be fetched again after each share. The list grows during a
    // test, which is why looping tests compare it with an earlier count.
    static std::vector<std::shared_ptr<const svc::ComposerRecord>> composed() {
        return svc::Composers::standIn().records();
    }
    // Lists the buttons by index with the cancel button among them, so one comparison checks both
    // wording and order.
    static std::vector<std::string> titles(const tk::ActionSheet& sheet) {
        std::vector<std::string> out;
        for (int64_t i = 0; i < sheet.numberOfButtons(); ++i) out.push_back(sheet.buttonTitleAtIndex(i));
        return out;
    }
    KRRecordRef displayedRecord() const { return helper->displayedPerson()->record(); }
    // Copies the bytes one for one without decoding, which is enough to search a vCard for plain
    // text.
    static std::string text(const base::Data& data) { return std::string(data.begin(), data.end()); }

    RefPtr<HostDelegate> host;
    RefPtr<tk::ViewController> controller;
    RefPtr<KRPersonTableViewDataSource> source;
    RefPtr<KRPersonViewControllerHelper> helper;
    RefPtr<KRPersonTableViewSharingDelegate> sharing;
};

// ---- The ways offered

TEST_F(KRPersonTableViewSharingDelegateTest, one_way_runs_at_once_and_two_or_more_make_a_sheet_in_order) {
    // At most one of sheet and atOnce is filled. With both empty the card cannot be shared, and
    // canShareContact() is expected to be false.
    struct Case {
        const char* name;
        Ways ways;
        bool location;
        std::vector<const char*> sheet;  // empty: no sheet
        std::optional<Kind> atOnce;
    };
    // The third case turns on both social services and still expects nothing, because the card is
    // not a location card. The last offers three ways, so its sheet has four buttons with cancel
    // at index 3.
    const Case cases[] = {
        {"nothing configured", {}, false, {}, std::nullopt},
        {"mail only", {.mail = true}, false, {}, Kind::Mail},
        {"a post needs a location card", {.twitter = true, .weibo = true}, false, {}, std::nullopt},
        {"only Weibo on a location card", {.weibo = true}, true, {}, Kind::Social},
        {"mail and messages",
         {.mail = true, .pictureMessages = true},
         false,
         {"SHARE_CONTACT_VIA_EMAIL", "SHARE_CONTACT_VIA_TEXT_MESSAGE", "CANCEL"},
         std::nullopt},
        {"a location card with Twitter",
         {.mail = true, .pictureMessages = true, .twitter = true},
         true,
         {"SHARE_CONTACT_VIA_EMAIL", "SHARE_CONTACT_VIA_TEXT_MESSAGE", "SHARE_LOCATION_ON_TWITTER", "CANCEL"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        allow(c.ways);
        // Built after allow(), so the card is made under this case's settings.
        adaCard(false, c.location);
        const size_t before = composed().size();
        EXPECT_EQ(sharing->canShareContact(), !c.sheet.empty() || c.atOnce.has_value());
        // Enters through the helper, as the data source does, so the way from helper to sharing
        // delegate is covered too.
        helper->personTableViewDataSource_shareContact(source.get(), nullptr);
        const auto records = composed();
        if (c.atOnce) {
            ASSERT_EQ(records.size(), before + 1);
            EXPECT_EQ(records.back()->kind, *c.atOnce);
            if (*c.atOnce == Kind::Social) {
                EXPECT_EQ(records.back()->socialService, svc::kSocialServiceSinaWeibo);
            }
        } else {
            EXPECT_EQ(records.size(), before);
        }
        if (c.sheet.empty()) {
            EXPECT_TRUE(tk::ActionSheet::visibleSheets().empty());
            continue;
        }
        ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
        Ref<tk::ActionSheet> sheet = tk::ActionSheet::visibleSheets()[0];
        std::vector<std::string> expected;
        // Looked up by key, so the comparison holds in whatever language the test runs.
        for (const char* key : c.sheet) expected.push_back(KRLocalizedFrameworkString(key));
        EXPECT_EQ(titles(*sheet), expected);
        EXPECT_EQ(sheet->cancelButtonIndex(), int64_t(c.sheet.size() - 1));
        EXPECT_EQ(sheet->title(),
                  KRLocalizedFrameworkString(c.location ? "SHARE_LOCATION_SHEET_TITLE" : "SHARE_CONTACT_SHEET_TITLE"));
        EXPECT_EQ(helper->activeDialog(), sheet.ptr());
        // The sheet and the helper's hold on it both go before the next round, which expects to
        // find exactly one visible sheet or none.
        tk::ActionSheet::dismissAllForTesting();
        helper->clearActiveDialog();
    }
}

// With mail and messages on, the buttons are mail at 0, message at 1 and cancel at 2. The sheet's
// delegate has to live while the sheet is up and be gone after either kind of tap.
TEST_F(KRPersonTableViewSharingDelegateTest, a_sheet_button_runs_its_way_once_and_cancel_runs_none) {
    allow({.mail = true, .pictureMessages = true});
    adaCard();
    sharing->shareContact(nullptr);
    ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
    EXPECT_TRUE(sharing->sheetDelegate());
    tk::ActionSheet::visibleSheets()[0]->tapButtonAtIndex(2);
    // Time moves on before the checks, so that work put off until the sheet has gone would show up
    // as a composer.
    advanceBy(1);
    EXPECT_TRUE(composed().empty());
    EXPECT_FALSE(sharing->sheetDelegate());

    // Asking again on the same card shows that a cancelled sheet does not block the next one.
    sharing->shareContact(nullptr);
    ASSERT_EQ(tk::ActionSheet::visibleSheets().size(), 1u);
    tk::ActionSheet::visibleSheets()[0]->tapButtonAtIndex(1);
    advanceBy(1);
    ASSERT_EQ(composed().size(), 1u);
    EXPECT_EQ(composed()[0]->kind, Kind::Message);
    EXPECT_FALSE(sharing->sheetDelegate());
}

// Both questions go to the same card and the same action; only the device settings change between
// them. The answer must therefore be worked out on each call and not kept from when the card was
// built.
TEST_F(KRPersonTableViewSharingDelegateTest, the_share_action_exists_only_when_the_card_can_be_shared) {
    allow({});
    adaCard();
    Ref<KRPersonTableAction> share = KRPersonTableAction::initWithTitle_style_target_selector(
        "", kKRPersonTableActionStyleDefault, sharing.get(),
        KR_TABLE_ACTION_SELECTOR(KRPersonTableViewSharingDelegate, shareContact));
    EXPECT_FALSE(helper->personTableViewDataSource_shouldShowAction(source.get(), share.ptr()));
    allow({.mail = true});
    EXPECT_TRUE(helper->personTableViewDataSource_shouldShowAction(source.get(), share.ptr()));
}

// ---- The attachments

TEST_F(KRPersonTableViewSharingDelegateTest, mail_gets_the_ordinary_vcard_and_messages_follow_the_carrier) {
    allow({.mail = true, .pictureMessages = true});
    adaCard();
    // The round without the setting has to come first: the second writes the carrier preference,
    // and nothing in this test takes it back.
    for (bool version21 : {false, true}) {
        SCOPED_TRACE(version21 ? "carrier asks for 2.1" : "no carrier setting");
        if (version21)
            base::Preferences::carrier()->setValue("MMS",
                                                   Value(base::Dictionary{{"vCard21ExportModeEnabled", Value(true)}}));
        const size_t before = composed().size();
        // Mail goes before the message, which fixes their places in the records: before and before
        // + 1.
        sharing->shareContactByEmail(nullptr);
        sharing->shareContactByTextMessage(nullptr);
        const auto records = composed();
        ASSERT_EQ(records.size(), before + 2);
        const svc::ComposerRecord& mail = *records[before];
        const svc::ComposerRecord& message = *records[before + 1];

        // Compared as a whole, in both rounds, with the default export. The carrier setting must
        // leave mail at version 3.0.
        const svc::ComposerAttachment mailAttachment{
            KRVCardExporter::vCardRepresentationOfRecord(displayedRecord(), kKRVCardExportModeDefault), "text/x-vcard",
            "Ada Lovelace.vcf"};
        ASSERT_EQ(mail.attachments.size(), 1u);
        EXPECT_EQ(mail.attachments[0], mailAttachment);
        EXPECT_NE(text(mail.attachments[0].data).find("VERSION:3.0"), std::string::npos);
        EXPECT_EQ(mail.subject, KRLocalizedFrameworkString("SHARE_CONTACT_EMAIL_SUBJECT"));
        EXPECT_TRUE(mail.showsKeyboard);

        ASSERT_EQ(message.attachments.size(), 1u);
        // The message carries a type identifier where the mail carries the MIME type
        // "text/x-vcard".
        EXPECT_EQ(message.attachments[0].type, KRVCardDataTypeIdentifier);
        EXPECT_EQ(message.attachments[0].fileName, "Ada Lovelace.vcf");
        EXPECT_NE(text(message.attachments[0].data).find(version21 ? "VERSION:2.1" : "VERSION:3.0"), std::string::npos);
    }
}

TEST_F(KRPersonTableViewSharingDelegateTest, composers_are_held_until_they_finish) {
    allow({.mail = true, .pictureMessages = true});
    adaCard();
    sharing->shareContactByTextMessage(nullptr);
    sharing->shareContactByEmail(nullptr);
    // Weak pointers do not keep the composers alive. When they turn null after finish(), the
    // sharing delegate has let go and nobody else holds on.
    base::WeakPtr<svc::MessageComposer> message(sharing->messageComposer());
    base::WeakPtr<svc::MailComposer> mail(sharing->mailComposer());
    ASSERT_TRUE(message.get());
    ASSERT_TRUE(mail.get());
    // The message ends while the mail is still open. The mail composer is used again below, so
    // finishing one must not release the other.
    message.get()->finish(svc::ComposeResult::Sent);
    EXPECT_FALSE(sharing->messageComposer());
    EXPECT_FALSE(message.get());
    mail.get()->finish(svc::ComposeResult::Cancelled);
    EXPECT_FALSE(sharing->mailComposer());
    EXPECT_FALSE(mail.get());
}

TEST_F(KRPersonTableViewSharingDelegateTest, the_host_may_veto_the_message_and_the_unknown_card_is_asked_first) {
    allow({.pictureMessages = true});
    for (bool unknown : {false, true}) {
        SCOPED_TRACE(unknown ? "unknown-person card" : "person card");
        adaCard(unknown);
        // Has to follow adaCard(), which brings a new host whose answer is true.
        host->answer = false;
        sharing->shareContactByTextMessage(nullptr);
        EXPECT_TRUE(composed().empty());
        EXPECT_EQ(host->asked, std::vector<std::string>{unknown ? "unknown" : "person"});
        EXPECT_EQ(host->askedName, "Ada Lovelace.vcf");
    }
    // Still the unknown-person card from the last round. Nothing was composed during the vetoes,
    // so the count is exactly one once the host agrees.
    host->answer = true;
    sharing->shareContactByTextMessage(nullptr);
    EXPECT_EQ(composed().size(), 1u);
}

TEST_F(KRPersonTableViewSharingDelegateTest, linked_records_share_one_vcard_and_the_host_may_supply_the_record) {
    allow({.mail = true});
    card({*seed({{kKRPersonFirstNameProperty, Value("Ada")}, {kKRPersonPhoneProperty, phones({"+1 415 555 0100"})}}),
          *seed({{kKRPersonFirstNameProperty, Value("Ada")}, {kKRPersonPhoneProperty, phones({"+1 415 555 0199"})}})});
    base::Data data;
    std::string name;
    sharing->getVCardData_exportMode_fileName(&data, kKRVCardExportModeDefault, &name);
    const std::string card = text(data);
    // The first and the last place found are the same, so there is one vCard and not one per
    // record. The two numbers below show that both records went into it.
    EXPECT_EQ(card.find("BEGIN:VCARD"), card.rfind("BEGIN:VCARD"));
    EXPECT_NE(card.find("555 0100"), std::string::npos);
    EXPECT_NE(card.find("555 0199"), std::string::npos);
    EXPECT_EQ(name, "Ada.vcf");

    RefPtr<KRUIPerson> grace = seed({{kKRPersonFirstNameProperty, Value("Grace")}});
    // From now on the host's record replaces the linked pair, in the data as well as in the file
    // name.
    host->supplied = grace->record();
    sharing->getVCardData_exportMode_fileName(&data, kKRVCardExportModeDefault, &name);
    EXPECT_EQ(data, KRVCardExporter::vCardRepresentationOfRecord(grace->record(), kKRVCardExportModeDefault));
    EXPECT_EQ(name, "Grace.vcf");
}

TEST_F(KRPersonTableViewSharingDelegateTest, the_attachment_name_is_a_safe_file_name_after_the_contact) {
    struct Case {
        const char* name;
        // Without a value the first name is left out of the record altogether, which makes the
        // contact nameless.
        std::optional<const char*> first;
        bool location;
        std::string expected;
    };
    const std::string fallback = KRLocalizedFrameworkString("VCARD_DEFAULT_FILE_NAME");
    // Must outlive the cases, because one of them keeps a pointer into this string.
    const std::string longName(300, 'a');
    // Dropping the slashes from "../../etc/passwd" leaves "....etcpasswd", and the leading dots go
    // as well. The dot inside "fdp.exe" stays. A name with nothing left falls back to the default.
    // The length limit applies before ".vcf" is added, so the longest result is four characters
    // over it.
    const Case cases[] = {
        {"plain", "Ada", false, "Ada.vcf"},
        {"location card", "Ada", true, "Ada.loc.vcf"},
        {"nameless", std::nullopt, false, fallback + ".vcf"},
        {"path separators", "../../etc/passwd", false, "etcpasswd.vcf"},
        {"direction override", "Ada\u202Efdp.exe", false, "Adafdp.exe.vcf"},
        {"control characters", "Ada\n\t\x01", false, "Ada.vcf"},
        {"only separators", "///", false, fallback + ".vcf"},
        {"too long", longName.c_str(), false,
         std::string(KRShareContactActivityItem::kMaximumAttachmentNameLength, 'a') + ".vcf"},
    };
    allow({.mail = true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<KRPropertyID, Value> values;
        if (c.first) values[kKRPersonFirstNameProperty] = Value(*c.first);
        card({*seed(values)}, false, c.location);
        std::string name;
        // The data pointer may be null when just the name is wanted.
        sharing->getVCardData_exportMode_fileName(nullptr, kKRVCardExportModeDefault, &name);
        EXPECT_EQ(name, c.expected);
    }
}

// ---- The post

TEST_F(KRPersonTableViewSharingDelegateTest, a_post_keeps_140_characters_and_cuts_longer_ones_between_characters) {
    // Ten characters a time until 200, with a space at indexes 9, 19 and so on up to 199. The
    // cases below rely on the one at 129.
    const std::string words = [] {
        std::string out;
        while (out.size() < 200) out += "abcdefghi ";
        return out;
    }();
    // Eight bytes in UTF-8, so a count of bytes or code points would cut far too early.
    const std::string flag = "\U0001F1EB\U0001F1F7";  // one character of two code points
    const std::string accented = "e\u0301";           // e with a combining accent
    auto repeat = [](const std::string& unit, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += unit;
        return out;
    };
    struct Case {
        const char* name;
        std::string subject;
        std::string expected;
    };
    // A cut text keeps at most 138 characters, and the space and ellipsis bring it to 140. Of the
    // 141 characters of words, the first 138 end at index 137; the last space among them is at
    // 129, so 129 characters stay. With no space to cut at, all 138 are kept.
    const Case cases[] = {
        {"140 stay whole", words.substr(0, 140), words.substr(0, 140)},
        {"141 cut at the last space within 138", words.substr(0, 141), words.substr(0, 129) + " …"},
        {"no space: 138 characters", std::string(141, 'x'), std::string(138, 'x') + " …"},
        {"flags stay whole", repeat(flag, 141), repeat(flag, 138) + " …"},
        {"accents stay with their letters", repeat(accented, 140), repeat(accented, 140)},
        {"accents cut as letters", repeat(accented, 141), repeat(accented, 138) + " …"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KRPersonTableViewSharingDelegate::postText(c.subject), c.expected);
    }
}

// Twitter is the one way open, so shareContact() composes at once without a sheet. The text, link
// and callback are set after adaCard(), because that call replaces the sharing delegate.
TEST_F(KRPersonTableViewSharingDelegateTest, a_location_post_carries_the_link_and_the_callback_sees_the_composer) {
    allow({.twitter = true});
    adaCard(false, true);
    sharing->setShareMessageSubject("Dinner at the pier");
    sharing->setShareLocationURL("https://maps.example.org/?q=pier");
    svc::SocialComposer* seen = nullptr;
    // Writes to a local through a reference, so the callback must not run after this test has
    // ended.
    sharing->setWillTweetLocationCallback([&](svc::SocialComposer* composer) { seen = composer; });
    sharing->shareContact(nullptr);
    const auto records = composed();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->socialService, svc::kSocialServiceTwitter);
    // At 18 characters the text is below the limit and stays as it is. The link travels in its own
    // list and not in the body.
    EXPECT_EQ(records[0]->body, "Dinner at the pier");
    EXPECT_EQ(records[0]->urls, std::vector<std::string>{"https://maps.example.org/?q=pier"});
    EXPECT_EQ(seen, sharing->socialComposer());
    ASSERT_TRUE(seen);
    // The delegate lets the composer go here, so seen must not be used afterwards.
    seen->finish(svc::ComposeResult::Sent);
    EXPECT_FALSE(sharing->socialComposer());
}

}  // namespace
