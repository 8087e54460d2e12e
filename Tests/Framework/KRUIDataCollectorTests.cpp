#include "KRUIDataCollector.h"

#include "Base/Bundle.h"
#include "Base/Format.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/UsageStatistics.h"
#include "Testing/TestEnvironment.h"

#include <string>
#include <vector>

namespace {

class KRUIDataCollectorTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        // The identifier shows up in keys with its dots turned into hyphens:
        // com.orvane.mobilephone becomes com-orvane-mobilephone, so it stays a single part of a
        // key that is itself split by dots.
        base::Bundle::setMainBundle(tempDir().path(), "com.orvane.mobilephone", {});
        KRDataCollection::resetLog();
        KRDataCollection::setEnabled(true);
    }
    void TearDown() override {
        // The database's switch is process-wide: leave it off, as it starts.
        KRDataCollection::setEnabled(false);
        KRDataCollection::resetLog();
        KRTest::TearDown();
    }
    // What reached the usage-statistics service, in order.
    static std::vector<std::string> calls() {
        // Each record becomes "kind value key", for example "set 7
        // com.orvane.contacts.ui.totalGroups". A kind that is neither AddScalar nor SetScalar is
        // printed as a distribution.
        std::vector<std::string> out;
        for (const svc::UsageRecord& r : svc::Usage::standIn().log()) {
            const char* kind = r.kind == svc::UsageRecord::Kind::AddScalar   ? "add "
                               : r.kind == svc::UsageRecord::Kind::SetScalar ? "set "
                                                                             : "distribution ";
            out.push_back(kind + base::format("%@ ", r.value) + r.key);
        }
        return out;
    }
};

TEST_F(KRUIDataCollectorTest, ContactActionKeys) {
    auto collector = KRUIDataCollector::init();
    EXPECT_EQ(collector->appIdentifier(), "com-orvane-mobilephone");
    // One action with its attributes, and the whole key it must be counted under.
    struct Case {
        std::string_view type;
        base::Dictionary attributes;
        std::string key;
    };
    const std::string app = "com.orvane.contacts.ui.contactAction.com-orvane-mobilephone.";
    // A share key drops the prefix com.orvane.Panekit.activity. and keeps Mail, while other
    // activity types stay whole. In the outside text, the space, slash, line break, quotes and
    // equals sign each become one underscore, and é becomes two because it is two bytes in UTF-8.
    // That gives ex_ample___x____ with four underscores at the end.
    const Case cases[] = {
        {KRUIContactActionTypeShare, {{"activityType", "com.orvane.Panekit.activity.Mail"}}, app + "share.Mail"},
        {KRUIContactActionTypeShare,
         {{"activityType", "org.example.notes.share"}},
         app + "share.org.example.notes.share"},
        // Outside text keeps a safe character set.
        {KRUIContactActionTypeShare, {{"activityType", "ex ample/\n\"x\"=é"}}, app + "share.ex_ample___x____"},
        {KRUIContactActionTypeShare, {}, app + "share"},
        {KRUIContactActionTypeTapProperty, {{"destinationType", "phoneNumber"}}, app + "tapProperty.phoneNumber"},
        {KRUIContactActionTypeTapProperty,
         {{"destinationType", "email"}, {"propertyIdentifier", int64_t(4)}},
         app + "tapProperty.4.email"},
        {KRUIContactActionTypeGlimcall,
         {{"destinationType", "glimcall"}, {"mediaType", "audio"}},
         app + "glimcall.audio.glimcall"},
        // Attributes of other actions are not read.
        {KRUIContactActionTypeSendMessage,
         {{"mediaType", "video"}, {"activityType", "x"}, {"destinationType", "phoneNumber"}},
         app + "sendMessage.phoneNumber"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The log grows through the whole loop, so each case is measured against the size just
        // before it.
        const size_t before = calls().size();
        collector->logContactActionType_attributes(c.type, c.attributes);
        // Exactly one record per action. The assertion also stops the test before back() could be
        // called on an empty list.
        ASSERT_EQ(calls().size(), before + 1);
        EXPECT_EQ(calls().back(), "add 1 " + c.key);
    }
}

TEST_F(KRUIDataCollectorTest, FixedCounters) {
    auto kinroll = KRKinrollCreateWithDatabaseDirectory((tempDir().path() / "db").string()).releaseNonNull();
    auto person = KRPersonCreate();
    // The person is added and saved first so that it has a record ID, which the logged property
    // must carry.
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), person.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    auto collector = KRUIDataCollector::init();
    collector->logPresentation();
    collector->logSearchUsage();
    collector->logRefreshUsage();
    // Shown comes first in the arguments but second in the log: the total of 7 is set before the 3
    // shown. Both are set rather than added, as they are current amounts and not events.
    collector->logGroupsShown_totalGroups(3, 7);
    collector->logAddProperty_contact(kKRPersonPhoneProperty, person.ptr());
    // The logger puts com.orvane.contacts.ui. in front of the bare key, so "x" arrives as
    // com.orvane.contacts.ui.x.
    collector->logger()->setValue_forDistributionKey(1.5, "x");
    // The added property goes to the database's data collection, not to the usage counters.
    EXPECT_EQ(KRDataCollection::loggedProperties(), (std::vector<KRDataCollection::LoggedProperty>{
                                                        {kKRPersonPhoneProperty, KRRecordGetRecordID(person.ptr())}}));
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "add 1 com.orvane.contacts.ui.contactShow.com-orvane-mobilephone",
                           "add 1 com.orvane.contacts.ui.searchesCount",
                           "add 1 com.orvane.contacts.ui.refreshContactsCount",
                           "set 7 com.orvane.contacts.ui.totalGroups",
                           "set 3 com.orvane.contacts.ui.totalGroupsShown",
                           "distribution 1.5 com.orvane.contacts.ui.x",
                       }));
}

TEST_F(KRUIDataCollectorTest, IndexUsageCountsOnceTwoSecondsAfterTheLastOfABurst) {
    auto collector = KRUIDataCollector::init();
    // The calls fall at 0.0 to 0.9 s and the loop ends at 1.0 s. Every call restarts the two
    // seconds, so the count is due at 2.9 s; a delay measured from the first call would already
    // have ended at 2.0 s.
    for (int i = 0; i < 10; ++i) {
        collector->logIndexUsage();
        advanceBy(0.1);
    }
    advanceBy(1.8);  // 1.9 s after the last call
    EXPECT_TRUE(calls().empty());
    advanceBy(0.1);
    EXPECT_EQ(calls(), std::vector<std::string>{"add 1 com.orvane.contacts.ui.indexScrollingCount"});
    // Ten calls give a single count, and no later timer adds another.
    advanceBy(5);
    EXPECT_EQ(calls().size(), 1u);

    // A collector that goes away takes its pending count with it.
    collector->logIndexUsage();
    // The assignment drops the test's reference to the old collector while its count is still
    // pending.
    collector = KRUIDataCollector::init();
    advanceBy(3);
    EXPECT_EQ(calls().size(), 1u);
}

TEST_F(KRUIDataCollectorTest, NothingIsCountedOrScheduledWhileCollectionIsOff) {
    KRDataCollection::setEnabled(false);
    auto collector = KRUIDataCollector::init();
    EXPECT_FALSE(KRUIDataCollector::isEnabled());
    collector->logIndexUsage();
    // The switch is looked at when the call is made, so no timer is even started.
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    collector->logContactActionType_attributes(KRUIContactActionTypeLink, {});
    collector->logPresentation();
    collector->logGroupsShown_totalGroups(1, 2);
    collector->logAddProperty_contact(kKRPersonPhoneProperty, nullptr);
    advanceBy(3);
    EXPECT_TRUE(calls().empty());

    // Collection turned on while a count is not yet due: nothing from before is counted.
    KRDataCollection::setEnabled(true);
    advanceBy(3);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(KRDataCollection::loggedProperties().empty());

    // Collection turned off while an index count waits for its burst to end:
    // the count is not sent.
    collector->logIndexUsage();
    advanceBy(1);
    // The count would be due one second from here, so it is already scheduled when the switch goes
    // off.
    KRDataCollection::setEnabled(false);
    advanceBy(3);
    EXPECT_TRUE(calls().empty());
}

TEST_F(KRUIDataCollectorTest, TheSharedCollectorIsMadeOnce) {
    allowLiveObjects();  // the shared collector lives until the process reset
    // Compares addresses, so two separate collectors with the same content would fail.
    EXPECT_EQ(KRUIDataCollector::sharedCollector().ptr(), KRUIDataCollector::sharedCollector().ptr());
}

}  // namespace
