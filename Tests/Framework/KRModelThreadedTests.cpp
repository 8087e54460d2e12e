#include "KRModel.h"

#include "Base/Locale.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRPersonList.h"
#include "Testing/DatabaseTest.h"

#include <future>
#include <thread>

namespace {

// The loader on real threads. Each load runs on a thread of the test's own,
// started when the test opens its gate, and joined before the test ends.
class KRModelThreadedTests : public testing_support::ContactListTest {
protected:
    void SetUp() override {
        ContactListTest::SetUp();
        KRModel::setBackgroundThreadStarter([this](std::function<void()> task) {
            // Every load started before the gate opens waits on the same gate.
            std::shared_future<void> gate = m_gateOpened;
            m_threads.emplace_back([task = std::move(task), gate] {
                gate.wait();
                task();
            });
            return true;
        });
    }
    void TearDown() override {
        openGate();
        joinLoads();
        ContactListTest::TearDown();
    }
    void openGate() {
        if (!m_gateOpen) m_gate.set_value();
        m_gateOpen = true;
    }
    void joinLoads() {
        for (std::thread& t : m_threads) t.join();
        m_threads.clear();
        m_gate = std::promise<void>();
        m_gateOpened = m_gate.get_future().share();
        m_gateOpen = false;
    }

    std::promise<void> m_gate;
    std::shared_future<void> m_gateOpened = m_gate.get_future().share();
    bool m_gateOpen = false;
    std::vector<std::thread> m_threads;
};

TEST_F(KRModelThreadedTests, PrefetchMergesOnTheLoaderThread) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 600);
    base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
    model->displayedMembersInRange({300, 10});
    model->displayedMembersInRange({330, 1});  // 35 cached rows after it
    ASSERT_TRUE(model->isLoadingInBackground());
    // Reading inside the cache while the loader runs needs no waiting.
    openGate();
    EXPECT_EQ(model->displayedMembersInRange({250, 20}).size(), 20u);
    joinLoads();
    EXPECT_FALSE(model->isLoadingInBackground());
    // The load prepared 244 to 441; a read that came after its merge, close to
    // the start, may have fetched further back on a second load.
    const KRModelRange prepared = model->displayedMemberPreparedRange();
    EXPECT_LE(prepared.location, 244u);
    EXPECT_GE(prepared.end(), 441u);

    // Reading past the cache while a load runs waits for it, then fetches.
    model->displayedMembersInRange({420, 1});
    ASSERT_TRUE(model->isLoadingInBackground());
    openGate();
    KRModel::Rows rows = model->displayedMembersInRange({560, 5});
    EXPECT_EQ(rows.size(), 5u);
    joinLoads();
    const KRModelRange cached = model->displayedMemberPreparedRange();
    EXPECT_LE(cached.location, 244u);
    EXPECT_GE(cached.end(), 565u);
    EXPECT_EQ(model->allCachedModelRecords().size(), 600u);
}

// Invalidation races a load that is starting or running: when it returns the
// load has finished or been cancelled, and nothing it read joins the new rows.
TEST_F(KRModelThreadedTests, InvalidationWhileALoadRuns) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 600);
    base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        model->displayedMembersInRange({300, 10});
        model->displayedMembersInRange({330, 1});
        ASSERT_TRUE(model->isLoadingInBackground());
        openGate();
        model->invalidateDisplayedMembers();
        EXPECT_EQ(model->displayedMemberPreparedRange(), (KRModelRange{0, 0}));
        joinLoads();
        EXPECT_EQ(model->displayedMemberPreparedRange(), (KRModelRange{0, 0}));
        EXPECT_FALSE(model->isLoadingInBackground());
        EXPECT_EQ(model->numberOfDisplayedMembers(), 600u);
    }
}

// The model may go while its loader is scheduled or running; the loader
// only touches what it shares with the model and keeps it alive.
TEST_F(KRModelThreadedTests, TeardownWithALoaderScheduledOrRunning) {
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 300);
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        {
            base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
            model->displayedMembersInRange({100, 1});
            model->displayedMembersInRange({150, 1});
            ASSERT_TRUE(model->isLoadingInBackground());
            if (started) openGate();
        }
        openGate();
        joinLoads();
    }
}

// Sort data of another locale is made again on a thread of its own while the
// main thread goes on reading and writing the database through its handle.
TEST_F(KRModelThreadedTests, SortDataIsMadeAgainOnAWorkerWhileTheListIsRead) {
    base::Locale::setCurrentIdentifier("zh_CN");
    base::Ref<KRKinroll> kinroll = open();
    seedPeople(kinroll.ptr(), 300);
    addPerson(kinroll.ptr(), Saving::Saved, "", "王");
    base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
    auto headers = [&] {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < model->displayedMemberSectionListsCount(); ++i)
            out.push_back(model->displayedMemberSectionLists().entries[i].header);
        return out;
    };
    ASSERT_FALSE(headers().empty());
    EXPECT_EQ(headers().front(), "A");

    base::Locale::setCurrentIdentifier("zh_TW");
    openGate();
    // Before and after the worker's commit, and before its notice reaches
    // the main thread (the old collator's headers then repeat over the new
    // data), the list answers whole pages.
    for (int i = 0; i < 20; ++i) {
        model->invalidateDisplayedMembers();
        EXPECT_EQ(model->displayedMembersInRange({0, 20}).size(), 20u);
    }
    // The worker has committed; its notice waits on the main queue.
    joinLoads();
    for (int i = 0; i < 3; ++i) {
        model->invalidateDisplayedMembers();
        EXPECT_EQ(model->displayedMembersInRange({0, 20}).size(), 20u);
    }
    addPerson(kinroll.ptr(), Saving::Saved, "", "張");
    joinLoads();
    base::RunLoop::main().runUntilIdle();
    // Han names in stroke sections, before the Latin ones.
    EXPECT_EQ(headers().front(), "4劃");
    EXPECT_EQ(model->numberOfDisplayedMembers(), 302u);
    EXPECT_EQ(model->displayedMembersInRange({0, 20}).size(), 20u);
    EXPECT_FALSE(KRKinrollSortDataIsOutdated(kinroll.ptr()));
}

}  // namespace
