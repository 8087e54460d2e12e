/*
 * Runs name searches on a background queue and checks what reaches the delegate on the main
 * thread. A test queues an operation with a predicate, a handle and a recorder, waits for the
 * queue, and then runs the main loop, which is when the batches are delivered. Every search,
 * cancelled or not, is expected to end with one batch whose moreComing is false. The later tests
 * cover slow directory sources, interrupted statements and the idle connections kept between
 * searches. The queue runs one operation at a time, and the tests on cancelling rely on that.
 */
#include "ContactsDatabase/KRSearchOperation.h"

#include "Base/Format.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRStore.h"
#include "Testing/DatabaseTest.h"

#include <thread>
#include <tuple>

namespace {

// Delegate that stores every batch it is given, in order of arrival. It has to be created on the
// main thread, because it remembers the creating thread as the one on which batches must arrive.
class Recorder : public base::Object, public KRSearchOperationDelegate {
public:
    struct Batch {
        std::vector<std::string> names;
        bool moreComing;
        int64_t context;
        KRSearchMatches rows;
    };
    void searchOperation_didFindMatches_moreComing(KRSearchOperation* operation, KRSearchMatches matches,
                                                   bool moreComing) override {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        // The context number is copied from the operation so that a test sharing one recorder
        // among several searches can tell whose batch this is.
        Batch batch{{}, moreComing, operation->context().intOr(0), {}};
        for (const KRSearchMatch& m : matches) {
            std::string name;
            // Joins the pieces with the row's own delimiter, put before every piece but the first:
            // "Ann", "Berg" and " " give "Ann Berg", while 山田 and 太郎 with an empty delimiter give
            // 山田太郎.
            for (size_t i = 0; i < m.namePieces.size(); ++i) name += (i ? m.delimiter : "") + m.namePieces[i];
            batch.names.push_back(name);
        }
        // Moved only now, since the loop above still reads `matches`.
        batch.rows = std::move(matches);
        batches.push_back(std::move(batch));
    }
    KRSearchMatches allRows() const {
        KRSearchMatches out;
        for (auto& b : batches) out.insert(out.end(), b.rows.begin(), b.rows.end());
        return out;
    }
    std::vector<std::string> allNames() const {
        std::vector<std::string> out;
        for (auto& b : batches) out.insert(out.end(), b.names.begin(), b.names.end());
        return out;
    }
    std::vector<Batch> batches;
    std::thread::id mainThread = std::this_thread::get_id();
};

class KRSearchOperationThreadedTests : public testing_support::DatabaseTest {
protected:
    void TearDown() override {
        // Letting go of the queue cancels and waits for operations still in it, so it has to
        // happen before the base class tears down the database they read.
        queue = nullptr;
        DatabaseTest::TearDown();
    }

    // Runs a search to its end and delivers its batches.
    base::Ref<Recorder> search(KRKinrollRef kinroll, const std::string& text,
                               const std::vector<KRRecordRef>& sources = {},
                               base::RefPtr<KRSearchPredicate>* predicateOut = nullptr, int sortOrdering = 1) {
        auto recorder = base::adoptRef(new Recorder);
        auto operation = start(kinroll, text, recorder.ptr(), sources, predicateOut, 0, sortOrdering);
        // This waits for the work on the queue only. The batches are still pending for the main
        // thread afterwards, and the recorder gets them when the run loop below is run.
        queue->waitUntilAllOperationsAreFinished();
        base::RunLoop::main().runUntilIdle();
        return recorder;
    }

    base::Ref<KRSearchOperation> start(KRKinrollRef kinroll, const std::string& text, Recorder* recorder,
                                       const std::vector<KRRecordRef>& sources = {},
                                       base::RefPtr<KRSearchPredicate>* predicateOut = nullptr, int context = 0,
                                       int sortOrdering = 1) {
        // Made on first use, and again after a test has dropped the queue.
        if (!queue) {
            queue = base::OperationQueue::create();
            // One at a time makes later operations wait behind a slow one, and so makes the order
            // of the final batches predictable.
            queue->setMaxConcurrentOperationCount(1);
        }
        auto operation = KRSearchOperation::init();
        operation->setContext(context);
        operation->setKinroll(kinroll);
        operation->setSortOrdering(sortOrdering);
        operation->setDelegate(recorder);
        auto predicate =
            KRSearchOperation::personPredicateWithNameLike_inGroups_sources_kinroll(text, {}, sources, kinroll);
        // Hands the predicate out so that the caller can read its error code once the search has
        // ended.
        if (predicateOut) *predicateOut = predicate.ptr();
        operation->setPredicate(predicate.ptr());
        // Comes last: the operation may start on another thread at once, so its handle, ordering,
        // delegate and predicate must be in place by then.
        queue->addOperation(operation);
        return operation;
    }

    // A directory source whose search waits until it is cancelled.
    KRRecordRef seedSlowDirectory(KRKinrollRef kinroll) {
        KRTestSourceSeed seed;
        seed.name = "Slow directory";
        seed.type = kKRSourceTypeExchangeGAL;
        KRRecordRef directory = KRTestSeedSource(kinroll, seed);
        // A delay of 600 seconds and error code 0. The delay is far longer than a test may take,
        // so a cancel that did not reach the directory would show as a hang.
        KRTestSetDirectorySource(KRRecordGetRecordID(directory), 600.0, 0);
        return directory;
    }

    // Also stops when the operation has finished, since a short search can start and end between
    // two looks and would otherwise be waited for forever.
    static void waitUntilRunning(KRSearchOperation* operation) {
        while (!operation->isExecuting() && !operation->isFinished()) std::this_thread::yield();
    }

    base::RefPtr<base::OperationQueue> queue;
};

TEST_F(KRSearchOperationThreadedTests, EveryWordMatchesANamePrefixInListOrder) {
    auto kinroll = open();
    addPerson(kinroll.ptr(), Saving::Pending, "Ann", "Berg");
    // Added after Ann Berg but listed before her, as the results go by last name. The accent also
    // lets "EMI" show that case and accents do not matter.
    addPerson(kinroll.ptr(), Saving::Pending, "Émile", "Anders");
    addPerson(kinroll.ptr(), Saving::Pending, "Bob", "Carlsson");
    // Has a percent sign inside a name. A "%" taken as a wildcard would match this person and
    // everybody else, but as text it is the start of no name here.
    addPerson(kinroll.ptr(), Saving::Pending, "a%b", "Zed");
    auto linkedA = addPerson(kinroll.ptr(), Saving::Pending, "Annette", "Young");
    auto linkedB = addPerson(kinroll.ptr(), Saving::Pending, "Netty", "Young");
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
        {"nett", {"Annette Young"}},  // a linked member's name finds its set
        {"%", {}},                    // wildcards are text
        {"_nn", {}},                  // not "any letter, then nn"
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto recorder = search(kinroll.ptr(), c.text);
        EXPECT_EQ(recorder->allNames(), c.names);
        ASSERT_FALSE(recorder->batches.empty());
        // Holds for searches without a match too: "zzz" gets one or more batches, the last marked
        // as final, so a caller always learns that the search is over.
        EXPECT_FALSE(recorder->batches.back().moreComing);
    }
}

// The first batch is small enough to come at once; each later one doubles.
TEST_F(KRSearchOperationThreadedTests, ManyMatchesComeInGrowingBatchesEndingWithAFinalOne) {
    auto kinroll = open();
    // Starting at 1000 gives every number four digits, so text order equals number order and the
    // list runs from "Lee1000" to "Lee1599".
    for (int i = 0; i < 600; ++i) addPerson(kinroll.ptr(), Saving::Pending, "Sam", base::format("Lee%@", 1000 + i));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    auto recorder = search(kinroll.ptr(), "sam");
    std::vector<std::pair<size_t, bool>> sizes;
    for (const auto& batch : recorder->batches) sizes.emplace_back(batch.names.size(), batch.moreComing);
    // The 600 matches split into one first batch, one of twice its size and a rest of 150, which
    // puts the first batch at 150: 150 + 300 + 150 = 600. The third could hold 600 but ends with
    // the matches.
    EXPECT_EQ(sizes, (std::vector<std::pair<size_t, bool>>{
                         {kKRSearchFirstBatchSize, true}, {2 * kKRSearchFirstBatchSize, true}, {150, false}}));
    EXPECT_EQ(recorder->allNames().size(), 600u);
    EXPECT_EQ(recorder->allNames().front(), "Sam Lee1000");
    EXPECT_EQ(recorder->allNames().back(), "Sam Lee1599");

    // A cleared delegate gets nothing.
    auto silent = base::adoptRef(new Recorder);
    auto operation = start(kinroll.ptr(), "sam", silent.ptr());
    queue->waitUntilAllOperationsAreFinished();
    // Cleared after the search has finished but before the run loop runs, so batches already on
    // their way to the main thread have to be dropped at delivery.
    operation->setDelegate(nullptr);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(silent->batches.empty());
}

// The rows handed over carry what the handle itself would answer for the
// person: name pieces and delimiter in the user's name order, the piece and
// the sort section of the search's sort ordering; a link set comes once, as
// its preferred person for the name. Nothing is loaded into the handle.
TEST_F(KRSearchOperationThreadedTests, ReadyRowsCarryTheNamesAndSortKeysOfTheHandle) {
    auto kinroll = open();
    addPerson(kinroll.ptr(), Saving::Pending, "Ann", "Berg");
    addPerson(kinroll.ptr(), Saving::Pending, "Ánders", "Quist");
    addPerson(kinroll.ptr(), Saving::Pending, "太郎", "山田");
    base::Ref<KRRecord> firm = addPerson(kinroll.ptr(), Saving::Pending, "Anna", "Org");
    ASSERT_TRUE(KRRecordSetValue(firm.ptr(), kKRPersonOrganizationProperty, base::Value("Andromeda Ltd")));
    // As an organisation this person is shown as "Andromeda Ltd", although "Anna" and "Org" are
    // set as well.
    ASSERT_TRUE(KRRecordSetValue(firm.ptr(), kKRPersonKindProperty, base::Value(int64_t(kKRPersonKindOrganization))));
    auto annette = addPerson(kinroll.ptr(), Saving::Pending, "Annette", "Young");
    auto netty = addPerson(kinroll.ptr(), Saving::Pending, "Netty", "Young");
    ASSERT_TRUE(KRPersonLinkPerson(annette.ptr(), netty.ptr()));
    // Makes Netty stand for the link set. The searches for "an" match on Annette's name, but the
    // row handed over has to be the preferred person's.
    KRPersonSetPreferredLinkedPersonForName(netty.ptr());
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    struct Case {
        int nameFormat, sortOrdering;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name format " << c.nameFormat << ", sort ordering " << c.sortOrdering);
        KRTestSetNameFormatAndSortOrdering(c.nameFormat, c.sortOrdering);
        for (const char* text : {"an", "太郎", "young"}) {
            SCOPED_TRACE(text);
            // `kinroll` already holds the people it saved, so a fresh handle is needed to show
            // that searching loads none of them into the cache.
            auto searcher = open();  // nothing of these people loaded yet
            const KRSearchMatches rows = search(searcher.ptr(), text, {}, nullptr, c.sortOrdering)->allRows();
            ASSERT_FALSE(rows.empty());
            for (const KRSearchMatch& row : rows) EXPECT_EQ(searcher->cachedRecord(row.recordID), nullptr);
            for (const KRSearchMatch& row : rows) {
                KRRecordRef person = KRKinrollGetPersonWithRecordID(kinroll.ptr(), row.recordID);
                ASSERT_TRUE(person);
                // Built from the loaded person through the ordinary name functions and compared
                // with the row as a whole, so a difference in any compared field fails.
                KRSearchMatch expected;
                expected.recordID = row.recordID;
                expected.namePieces = KRCPersonCopyNamePieces(person, c.sortOrdering, &expected.sortPieceIndex);
                KRPersonGetCompositeNameFormatAndDelimiterForRecord(person, &expected.delimiter);
                const base::Value key = KRRecordCopyValue(person, c.sortOrdering == 0 ? kKRPersonFirstSortSectionProperty
                                                                                      : kKRPersonLastSortSectionProperty);
                ASSERT_TRUE(key.asData());
                expected.sortKey = std::string(key.asData()->begin(), key.asData()->end());
                EXPECT_EQ(row, expected) << testing::PrintToString(row.namePieces);
            }
        }
        auto rows = search(kinroll.ptr(), "young", {}, nullptr, c.sortOrdering)->allRows();
        ASSERT_EQ(rows.size(), 1u);
        // "young" matches both linked people, yet gives a single row, with Netty's ID.
        EXPECT_EQ(rows[0].recordID, KRRecordGetRecordID(netty.ptr()));
        // Holds under both name formats, as the script of the name decides the delimiter.
        EXPECT_EQ(search(kinroll.ptr(), "太郎", {}, nullptr, c.sortOrdering)->allRows().at(0).delimiter, "");
    }
}

TEST_F(KRSearchOperationThreadedTests, DirectorySourcesAnswerWithTheirErrorCodes) {
    auto kinroll = open();
    KRTestSourceSeed seed;
    seed.name = "Directory";
    seed.type = kKRSourceTypeLDAP;
    KRRecordRef directory = KRTestSeedSource(kinroll.ptr(), seed);
    base::Ref<KRRecord> remote = KRPersonCreateInSource(directory);
    ASSERT_TRUE(KRRecordSetValue(remote.ptr(), kKRPersonFirstNameProperty, base::Value("Dora")));
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), remote.ptr()));
    addPerson(kinroll.ptr(), Saving::Pending, "Dana");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    // Without the directory in the filter its people stay out of the results.
    EXPECT_EQ(search(kinroll.ptr(), "d")->allNames(), (std::vector<std::string>{"Dana"}));
    struct Case {
        int errorCode;
        std::vector<std::string> names;
    } cases[] = {{0, {"Dana", "Dora"}}, {-1, {"Dana"}}, {-2, {"Dana"}}, {5, {"Dana"}}};
    base::Ref<KRRecord> local = KRKinrollCopyLocalSource(kinroll.ptr()).releaseNonNull();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorCode);
        // A delay of 0.001 seconds keeps the directory quick here; the last argument is the code
        // its search ends with.
        KRTestSetDirectorySource(KRRecordGetRecordID(directory), 0.001, c.errorCode);
        base::RefPtr<KRSearchPredicate> predicate;
        auto recorder = search(kinroll.ptr(), "d", {local.ptr(), directory}, &predicate);
        EXPECT_EQ(recorder->allNames(), c.names);
        // The code reaches the predicate unchanged, which is how a caller can tell a failed
        // directory from one without matches.
        EXPECT_EQ(predicate->errorCode(), c.errorCode);
    }
}

TEST_F(KRSearchOperationThreadedTests, CancellingStopsTheSearchAndStillEndsWithAFinalBatch) {
    auto kinroll = open();
    KRRecordRef directory = seedSlowDirectory(kinroll.ptr());
    addPerson(kinroll.ptr(), Saving::Pending, "Dana");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    auto recorder = base::adoptRef(new Recorder);
    auto operation = start(kinroll.ptr(), "da", recorder.ptr(), {directory});
    // Cancelling before the operation runs would take another path, tested further down; here the
    // directory search must already be under way.
    waitUntilRunning(operation.ptr());
    operation->cancel();
    queue->waitUntilAllOperationsAreFinished();  // would take ten minutes without the cancel
    base::RunLoop::main().runUntilIdle();
    // Exactly one batch, empty and final: the cancel neither swallows the ending nor sends it
    // twice.
    ASSERT_EQ(recorder->batches.size(), 1u);
    EXPECT_FALSE(recorder->batches[0].moreComing);
    EXPECT_TRUE(recorder->batches[0].names.empty());
}

TEST_F(KRSearchOperationThreadedTests, TheInterruptCheckStopsARunningStatement) {
    auto kinroll = open();
    for (int i = 0; i < 300; ++i) addPerson(kinroll.ptr(), Saving::Pending, base::format("Al%@", i));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // Opens the store directly and without an operation, so the interrupt check can be set by
    // hand.
    auto store = kr_detail::Store::open(directory(), nullptr);
    ASSERT_TRUE(store);
    std::vector<kr_detail::SearchRow> rows;
    // A run without a check first, to show that the statement does find all 300 rows on this
    // connection.
    ASSERT_TRUE(store->peopleMatchingNamePrefix("al", 0, rows));
    EXPECT_EQ(rows.size(), 300u);
    // Always answers yes, so the next statement is stopped the first time the check is asked.
    store->setInterruptCheck([] { return true; });
    rows.clear();
    EXPECT_FALSE(store->peopleMatchingNamePrefix("al", 0, rows));
    // Rows read before the stop may remain in the vector, so callers have to go by the return
    // value and not by whether `rows` is empty.
    EXPECT_LT(rows.size(), 300u);

    // Removing the check makes the connection whole again.
    store->setInterruptCheck({});
    rows.clear();
    EXPECT_TRUE(store->peopleMatchingNamePrefix("al", 0, rows));
    EXPECT_EQ(rows.size(), 300u);
}

TEST_F(KRSearchOperationThreadedTests, OperationsCancelledBeforeTheyRunStillSendTheirFinalBatchInOrder) {
    auto kinroll = open();
    KRRecordRef directory = seedSlowDirectory(kinroll.ptr());
    addPerson(kinroll.ptr(), Saving::Pending, "Dana");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    base::Ref<KRRecord> local = KRKinrollCopyLocalSource(kinroll.ptr()).releaseNonNull();
    auto recorder = base::adoptRef(new Recorder);
    using Batches = std::vector<std::tuple<int64_t, std::vector<std::string>, bool>>;
    // Reduces the batches to context, names and moreComing, so one comparison covers order,
    // content and ending.
    auto seen = [&] {
        Batches out;
        for (auto& b : recorder->batches) out.emplace_back(b.context, b.names, b.moreComing);
        return out;
    };

    // The first one waits on the directory, so the second is still queued when cancelled.
    auto first = start(kinroll.ptr(), "da", recorder.ptr(), {local.ptr(), directory}, nullptr, 1);
    waitUntilRunning(first.ptr());
    auto second = start(kinroll.ptr(), "da", recorder.ptr(), {}, nullptr, 2);
    second->cancel();
    // Proves that the first operation still occupied the queue when the second was cancelled, so
    // the second cannot have started.
    ASSERT_TRUE(first->isExecuting());
    start(kinroll.ptr(), "da", recorder.ptr(), {}, nullptr, 3);
    first->cancel();
    queue->waitUntilAllOperationsAreFinished();
    base::RunLoop::main().runUntilIdle();
    // The first search also covers the local source, which has Dana, but a cancelled search
    // delivers no names. The second never ran and still sends its ending, in its place between the
    // others, and the third is untouched by both cancels.
    EXPECT_EQ(seen(), (Batches{{1, {}, false}, {2, {}, false}, {3, {"Dana"}, false}}));
    EXPECT_TRUE(second->isFinished());

    // The same when the queue goes away with an operation still waiting.
    recorder->batches.clear();
    auto running = start(kinroll.ptr(), "da", recorder.ptr(), {local.ptr(), directory}, nullptr, 4);
    waitUntilRunning(running.ptr());
    start(kinroll.ptr(), "da", recorder.ptr(), {}, nullptr, 5);
    queue = nullptr;  // cancels both and waits for the running one
    base::RunLoop::main().runUntilIdle();
    // Both endings arrive after the queue itself is gone, so delivery must not depend on it.
    EXPECT_EQ(seen(), (Batches{{4, {}, false}, {5, {}, false}}));
}

TEST_F(KRSearchOperationThreadedTests, AKeptConnectionSeesLaterCommitsAndClosesWithTheLastHandle) {
    auto kinroll = open();
    addPerson(kinroll.ptr(), Saving::Pending, "Ann", "Berg");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    EXPECT_EQ(search(kinroll.ptr(), "a")->allNames(), (std::vector<std::string>{"Ann Berg"}));
    // The search's connection is not closed at the end but kept idle for the next one.
    EXPECT_EQ(KRTestIdleSearchConnectionCount(directory()), 1u);

    // Another handle commits; the next search reads through the kept connection.
    {
        auto other = open();
        addPerson(other.ptr(), Saving::Pending, "Abe", "Adler");
        ASSERT_TRUE(KRKinrollSave(other.ptr()));
    }
    // Abe was committed through another handle after the connection was made, so finding him shows
    // that a kept connection does not stick to an old view of the data.
    EXPECT_EQ(search(kinroll.ptr(), "a")->allNames(), (std::vector<std::string>{"Abe Adler", "Ann Berg"}));
    EXPECT_EQ(KRTestIdleSearchConnectionCount(directory()), 1u);

    // The new handle is opened before the assignment lets go of the old one, so the directory is
    // never without a handle and the connection stays.
    kinroll = open();  // the first handle closes after the second one opened
    EXPECT_EQ(KRTestIdleSearchConnectionCount(directory()), 1u);
    // Moving to another directory releases the last handle on the first one, and its idle
    // connection has to go too.
    kinroll = KRKinrollCreateWithDatabaseDirectory(std::string(tempDir().path() / "elsewhere")).releaseNonNull();
    EXPECT_EQ(KRTestIdleSearchConnectionCount(directory()), 0u);

    // A handle opened afterwards searches through a new connection.
    auto again = open();
    // "ab" matches Abe but not Ann, and works although the earlier connection was closed.
    EXPECT_EQ(search(again.ptr(), "ab")->allNames(), (std::vector<std::string>{"Abe Adler"}));
}

TEST_F(KRSearchOperationThreadedTests, ASearchAfterCancelledOnesFindsEverything) {
    auto kinroll = open();
    // Enough rows for a statement to be likely still running when the cancel arrives.
    for (int i = 0; i < 2000; ++i) addPerson(kinroll.ptr(), Saving::Pending, base::format("Al%@", i));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    (void)search(kinroll.ptr(), "al");  // a connection to keep
    for (int round = 0; round < 5; ++round) {
        auto recorder = base::adoptRef(new Recorder);
        auto operation = start(kinroll.ptr(), "al", recorder.ptr());
        waitUntilRunning(operation.ptr());
        // The cancel may come at any moment of the search, so the checks below ask only for a
        // proper ending and not for a certain number of names.
        operation->cancel();  // mostly while its statement runs
        queue->waitUntilAllOperationsAreFinished();
        base::RunLoop::main().runUntilIdle();
        ASSERT_FALSE(recorder->batches.empty());
        EXPECT_FALSE(recorder->batches.back().moreComing);
    }
    {
        auto other = open();
        addPerson(other.ptr(), Saving::Pending, "Alma");
        ASSERT_TRUE(KRKinrollSave(other.ptr()));
    }
    // 2000 seeded people and Alma. An interrupt left over from a cancelled search would cut this
    // one short, and a stale view of the data would miss Alma.
    EXPECT_EQ(search(kinroll.ptr(), "al")->allNames().size(), 2001u);
}

}  // namespace
