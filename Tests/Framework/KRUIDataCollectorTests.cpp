#include "KRUIDataCollector.h"

#include "Base/Bundle.h"
#include "Testing/TestEnvironment.h"

#include <string>
#include <vector>

namespace {

class RecordingBackend final : public KRUsageCountersBackend {
public:
    bool enabled = true;
    std::vector<std::string> calls;
    bool isDataCollectionEnabled() override { return enabled; }
    void logPropertyAdded_forContact(int32_t property, const base::Object*) override {
        calls.push_back("property " + std::to_string(property));
    }
    void addValue_forScalarKey(int64_t value, std::string_view key) override {
        calls.push_back("add " + std::to_string(value) + " " + std::string(key));
    }
    void setValue_forScalarKey(int64_t value, std::string_view key) override {
        calls.push_back("set " + std::to_string(value) + " " + std::string(key));
    }
    void setValue_forDistributionKey(double value, std::string_view key) override {
        calls.push_back("distribution " + std::to_string(value) + " " + std::string(key));
    }
};

class KRUIDataCollectorTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        base::Bundle::setMainBundle(tempDir().path(), "com.orvane.mobilephone", {});
        KRSetUsageCountersBackend(backend);
    }
    std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
};

TEST_F(KRUIDataCollectorTest, ContactActionKeys) {
    auto collector = KRUIDataCollector::init();
    EXPECT_EQ(collector->appIdentifier(), "com-orvane-mobilephone");
    struct Case {
        std::string_view type;
        base::Dictionary attributes;
        std::string key;
    };
    const std::string app = "com.orvane.contacts.ui.contactAction.com-orvane-mobilephone.";
    const Case cases[] = {
        {KRUIContactActionTypeShare, {{"activityType", "com.orvane.Panekit.activity.Mail"}}, app + "share.Mail"},
        {KRUIContactActionTypeShare, {{"activityType", "org.example.notes.share"}}, app + "share.org.example.notes.share"},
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
        backend->calls.clear();
        collector->logContactActionType_attributes(c.type, c.attributes);
        EXPECT_EQ(backend->calls, std::vector<std::string>{"add 1 " + c.key});
    }
}

TEST_F(KRUIDataCollectorTest, FixedCounters) {
    auto collector = KRUIDataCollector::init();
    collector->logPresentation();
    collector->logSearchUsage();
    collector->logRefreshUsage();
    collector->logGroupsShown_totalGroups(3, 7);
    collector->logAddProperty_contact(3, nullptr);
    collector->logger()->setValue_forDistributionKey(1.5, "x");
    EXPECT_EQ(backend->calls, (std::vector<std::string>{
                                  "add 1 com.orvane.contacts.ui.contactShow.com-orvane-mobilephone",
                                  "add 1 com.orvane.contacts.ui.searchesCount",
                                  "add 1 com.orvane.contacts.ui.refreshContactsCount",
                                  "set 7 com.orvane.contacts.ui.totalGroups",
                                  "set 3 com.orvane.contacts.ui.totalGroupsShown",
                                  "property 3",
                                  "distribution 1.500000 com.orvane.contacts.ui.x",
                              }));
}

TEST_F(KRUIDataCollectorTest, IndexUsageCountsOnceTwoSecondsAfterTheLastOfABurst) {
    auto collector = KRUIDataCollector::init();
    for (int i = 0; i < 10; ++i) {
        collector->logIndexUsage();
        advanceBy(0.1);
    }
    advanceBy(1.8);  // 1.9 s after the last call
    EXPECT_TRUE(backend->calls.empty());
    advanceBy(0.1);
    EXPECT_EQ(backend->calls, std::vector<std::string>{"add 1 com.orvane.contacts.ui.indexScrollingCount"});
    advanceBy(5);
    EXPECT_EQ(backend->calls.size(), 1u);

    // A collector that goes away takes its pending count with it.
    collector->logIndexUsage();
    collector = KRUIDataCollector::init();
    advanceBy(3);
    EXPECT_EQ(backend->calls.size(), 1u);
}

TEST_F(KRUIDataCollectorTest, NothingIsCountedOrScheduledWhileCollectionIsOff) {
    backend->enabled = false;
    auto collector = KRUIDataCollector::init();
    EXPECT_FALSE(KRUIDataCollector::isEnabled());
    collector->logIndexUsage();
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
    collector->logContactActionType_attributes(KRUIContactActionTypeLink, {});
    collector->logPresentation();
    collector->logGroupsShown_totalGroups(1, 2);
    collector->logAddProperty_contact(3, nullptr);
    advanceBy(3);
    EXPECT_TRUE(backend->calls.empty());
}

TEST_F(KRUIDataCollectorTest, TheSharedCollectorIsMadeOnce) {
    allowLiveObjects();  // the shared collector lives until the process reset
    EXPECT_EQ(KRUIDataCollector::sharedCollector().ptr(), KRUIDataCollector::sharedCollector().ptr());
}

}  // namespace
