#include "ContactsDatabase/KRSearchOperation.h"

#include "Base/Format.h"
#include "ContactsDatabase/KRLinking.h"
#include "DatabaseTestFixture.h"

#include <thread>

namespace {

class Recorder : public base::Object, public KRSearchOperationDelegate {
public:
    struct Batch {
        std::vector<std::string> names;
        bool moreComing;
    };
    void searchOperation_didFindMatches_moreComing(KRSearchOperation*, const std::vector<base::Ref<KRRecord>>& matches,
                                                  bool moreComing) override {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        Batch batch{{}, moreComing};
        for (auto& m : matches) batch.names.push_back(KRRecordCopyCompositeName(m.ptr()).value_or(""));
        batches.push_back(std::move(batch));
    }
    std::vector<std::string> allNames() const {
        std::vector<std::string> out;
        for (auto& b : batches) out.insert(out.end(), b.names.begin(), b.names.end());
        return out;
    }
    std::vector<Batch> batches;
    std::thread::id mainThread = std::this_thread::get_id();
};

class KRSearchOperationThreadedTests : public DatabaseTest {
protected:
    void TearDown() override {
        queue = nullptr;
        DatabaseTest::TearDown();
    }

    // Runs a search to its end and delivers its batches.
    base::Ref<Recorder> search(KRKinrollRef kinroll, const std::string& text, const std::vector<KRRecordRef>& sources = {},
                               base::RefPtr<KRSearchPredicate>* predicateOut = nullptr) {
        auto recorder = base::adoptRef(new Recorder);
        auto operation = start(kinroll, text, recorder.ptr(), sources, predicateOut);
        queue->waitUntilAllOperationsAreFinished();
        base::RunLoop::main().runUntilIdle();
        return recorder;
    }

    base::Ref<KRSearchOperation> start(KRKinrollRef kinroll, const std::string& text, Recorder* recorder,
                                       const std::vector<KRRecordRef>& sources = {},
                                       base::RefPtr<KRSearchPredicate>* predicateOut = nullptr) {
        if (!queue) {
            queue = base::OperationQueue::create();
            queue->setMaxConcurrentOperationCount(1);
        }
        auto operation = KRSearchOperation::init();
        operation->setKinroll(kinroll);
        operation->setSortOrdering(1);
        operation->setDelegate(recorder);
        auto predicate = KRSearchOperation::personPredicateWithNameLike_inGroups_sources_kinroll(text, {}, sources, kinroll);
        if (predicateOut) *predicateOut = predicate.ptr();
        operation->setPredicate(predicate.ptr());
        queue->addOperation(operation);
        return operation;
    }

    base::RefPtr<base::OperationQueue> queue;
};

TEST_F(KRSearchOperationThreadedTests, EveryWordMatchesANamePrefixInListOrder) {
    auto kinroll = open();
    addPerson(kinroll.ptr(), "Ann", "Berg");
    addPerson(kinroll.ptr(), "Émile", "Anders");
    addPerson(kinroll.ptr(), "Bob", "Carlsson");
    addPerson(kinroll.ptr(), "a%b", "Zed");
    auto linkedA = addPerson(kinroll.ptr(), "Annette", "Young");
    auto linkedB = addPerson(kinroll.ptr(), "Netty", "Young");
    ASSERT_TRUE(KRPersonLinkPerson(linkedA.ptr(), linkedB.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"an", {"Émile Anders", "Ann Berg", "Annette Young"}},  // by last name; the link set once
        {"EMI", {"Émile Anders"}},
        {"ann b", {"Ann Berg"}},
        {"b ann", {"Ann Berg"}},
        {"nett", {"Annette Young"}},                             // a linked member's name finds its set
        {"%", {}},                                               // wildcards are text
        {"_nn", {}},                                             // not "any letter, then nn"
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto recorder = search(kinroll.ptr(), c.text);
        EXPECT_EQ(recorder->allNames(), c.names);
        ASSERT_FALSE(recorder->batches.empty());
        EXPECT_FALSE(recorder->batches.back().moreComing);
    }
}

TEST_F(KRSearchOperationThreadedTests, ManyMatchesComeInBatchesEndingWithAFinalOne) {
    auto kinroll = open();
    for (int i = 0; i < 120; ++i) addPerson(kinroll.ptr(), "Sam", base::format("Lee%@", 1000 + i));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    auto recorder = search(kinroll.ptr(), "sam");
    ASSERT_EQ(recorder->batches.size(), 3u);
    EXPECT_EQ(recorder->batches[0].names.size(), kKRSearchBatchSize);
    EXPECT_TRUE(recorder->batches[0].moreComing);
    EXPECT_FALSE(recorder->batches[2].moreComing);
    EXPECT_EQ(recorder->allNames().size(), 120u);
    EXPECT_EQ(recorder->allNames().front(), "Sam Lee1000");

    // A cleared delegate gets nothing.
    auto silent = base::adoptRef(new Recorder);
    auto operation = start(kinroll.ptr(), "sam", silent.ptr());
    queue->waitUntilAllOperationsAreFinished();
    operation->setDelegate(nullptr);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(silent->batches.empty());
}

TEST_F(KRSearchOperationThreadedTests, DirectorySourcesAnswerWithTheirErrorCodes) {
    auto kinroll = open();
    KRTestSourceSeed seed;
    seed.name = "Directory";
    seed.type = kKRSourceTypeLDAP;
    KRRecordRef directory = KRTestSeedSource(kinroll.ptr(), seed);
    base::Ref<KRRecord> remote = base::adoptRef(KRPersonCreateInSource(directory));
    ASSERT_TRUE(KRRecordSetValue(remote.ptr(), kKRPersonFirstNameProperty, base::Value("Dora")));
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), remote.ptr()));
    addPerson(kinroll.ptr(), "Dana");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    // Without the directory in the filter its people stay out of the results.
    EXPECT_EQ(search(kinroll.ptr(), "d")->allNames(), (std::vector<std::string>{"Dana"}));
    struct Case {
        int errorCode;
        std::vector<std::string> names;
    } cases[] = {{0, {"Dana", "Dora"}}, {-1, {"Dana"}}, {-2, {"Dana"}}, {5, {"Dana"}}};
    base::Ref<KRRecord> local = base::adoptRef(KRKinrollCopyLocalSource(kinroll.ptr()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorCode);
        KRTestSetDirectorySource(KRRecordGetRecordID(directory), 0.001, c.errorCode);
        base::RefPtr<KRSearchPredicate> predicate;
        auto recorder = search(kinroll.ptr(), "d", {local.ptr(), directory}, &predicate);
        EXPECT_EQ(recorder->allNames(), c.names);
        EXPECT_EQ(predicate->errorCode(), c.errorCode);
    }
}

TEST_F(KRSearchOperationThreadedTests, CancellingStopsTheSearchAndStillEndsWithAFinalBatch) {
    auto kinroll = open();
    KRTestSourceSeed seed;
    seed.name = "Slow directory";
    seed.type = kKRSourceTypeExchangeGAL;
    KRRecordRef directory = KRTestSeedSource(kinroll.ptr(), seed);
    addPerson(kinroll.ptr(), "Dana");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    KRTestSetDirectorySource(KRRecordGetRecordID(directory), 600.0, 0);

    auto recorder = base::adoptRef(new Recorder);
    auto operation = start(kinroll.ptr(), "da", recorder.ptr(), {directory});
    while (!operation->isExecuting() && !operation->isFinished()) std::this_thread::yield();
    operation->cancel();
    queue->waitUntilAllOperationsAreFinished();  // would take ten minutes without the cancel
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(recorder->batches.size(), 1u);
    EXPECT_FALSE(recorder->batches[0].moreComing);
    EXPECT_TRUE(recorder->batches[0].names.empty());
}

TEST_F(KRSearchOperationThreadedTests, TheInterruptCheckStopsARunningStatement) {
    auto kinroll = open();
    for (int i = 0; i < 300; ++i) addPerson(kinroll.ptr(), base::format("Al%@", i));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    auto store = kr_detail::Store::open(directory(), nullptr);
    ASSERT_TRUE(store);
    std::vector<kr_detail::SearchRow> rows;
    ASSERT_TRUE(store->peopleMatchingNamePrefix("al", 0, rows));
    EXPECT_EQ(rows.size(), 300u);
    store->setInterruptCheck([] { return true; });
    rows.clear();
    EXPECT_FALSE(store->peopleMatchingNamePrefix("al", 0, rows));
    EXPECT_LT(rows.size(), 300u);
}

}  // namespace
