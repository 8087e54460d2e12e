// Speed of the contact list's reads and of name search at 100k people, each
// beside its floor measured in the same run: section offsets beside a bare
// grouped count over the list index, pages of 75 rows at offsets 0, 50,000 and
// 99,925 (on a fresh handle, and as the list model reads them) beside a bare
// indexed SQLite query of the same rows without and with their names, and name search
// for one, two and three typed letters (p50 and p99 over repetitions) beside a
// bare indexed prefix query of the name tokens and beside the search's own
// statement on a bare connection; and the time from cancelling a running
// search to its end, beside sqlite3_interrupt of that statement running bare.
#include "Base/OperationQueue.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPersonList.h"
#include "ContactsDatabase/KRSearchOperation.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int kPeople = 100000;
constexpr int kPage = 75;

const char* const kFirst[] = {"Anna",  "Bob",  "Carla", "David", "Emma", "Frank", "Greta", "Hugo", "Ida",  "Jonas",
                              "Karin", "Lars", "Maria", "Nils",  "Olga", "Paul",  "Rosa",  "Sam",  "Tina", "Victor"};
const char* const kLast[] = {"Adler", "Berg",  "Dahl", "Engel", "Falk", "Graf",  "Hahn",  "Jung", "Kern",  "Lang",
                             "Mohr",  "Nagel", "Ott",  "Pohl",  "Roth", "Sauer", "Thiel", "Vogt", "Weber", "Zimmer"};

struct Database {
    std::string directory;
    base::RefPtr<KRKinroll> kinroll;
    sqlite3* raw = nullptr;
    Database() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinroll-list-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        directory = pattern;
        KRInitialize();
        kinroll = KRKinrollCreateWithDatabaseDirectory(directory);
        // Deterministic names: every first name with every last name and a number.
        for (int i = 0; i < kPeople; ++i) {
            base::Ref<KRRecord> person = KRPersonCreate();
            KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(std::string(kFirst[i % 20])));
            KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty,
                             base::Value(std::string(kLast[(i / 20) % 20]) + std::to_string(i / 400)));
            KRKinrollAddRecord(kinroll.get(), person.ptr());
        }
        if (!KRKinrollSave(kinroll.get())) std::abort();
        kinroll = KRKinrollCreateWithDatabaseDirectory(directory);
        sqlite3_open_v2((std::filesystem::path(directory) / "Kinroll.sqlitedb").c_str(), &raw, SQLITE_OPEN_READONLY,
                        nullptr);
    }
    ~Database() {
        sqlite3_close(raw);
        kinroll = nullptr;
        std::filesystem::remove_all(directory);
    }
};

Database& database() {
    static Database db;
    return db;
}

void BM_SectionOffsets(benchmark::State& state) {
    Database& db = database();
    for (auto _ : state) {
        state.PauseTiming();
        // A commit of another handle: a new generation, read from scratch.
        auto writer = KRKinrollCreateWithDatabaseDirectory(db.directory).releaseNonNull();
        KRKinrollSave(writer.ptr());
        state.ResumeTiming();
        auto offsets = KRCopyArrayOfSectionListOffsets(db.kinroll.get(), 1);
        if (!offsets) state.SkipWithError("no offsets");
        benchmark::DoNotOptimize(offsets);
    }
}
BENCHMARK(BM_SectionOffsets)->Unit(benchmark::kMillisecond);

void BM_FloorGroupedSectionCount(benchmark::State& state) {
    Database& db = database();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db.raw, "SELECT last_section, count(*) FROM persons WHERE listed = 1 GROUP BY last_section", -1,
                       &s, nullptr);
    for (auto _ : state) {
        int64_t total = 0;
        while (sqlite3_step(s) == SQLITE_ROW) total += sqlite3_column_int64(s, 1);
        sqlite3_reset(s);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_FloorGroupedSectionCount)->Unit(benchmark::kMillisecond);

void BM_PageOf75(benchmark::State& state) {
    Database& db = database();
    // The loader's own handle, after the model read the offsets.
    auto loader = KRKinrollCreateWithDatabaseDirectory(db.directory).releaseNonNull();
    (void)KRCopyArrayOfSectionListOffsets(db.kinroll.get(), 1);
    for (auto _ : state) {
        auto rows = KRCopyArrayOfPreferredNamePeopleAtOffset(loader.ptr(), state.range(0), kPage, 1);
        if (rows.size() != kPage) state.SkipWithError("short page");
        benchmark::DoNotOptimize(rows);
        state.PauseTiming();
        loader = KRKinrollCreateWithDatabaseDirectory(db.directory).releaseNonNull();  // rows not cached
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PageOf75)->Arg(0)->Arg(50000)->Arg(99925)->Unit(benchmark::kMicrosecond);

// The list model's read: the same rows as snapshots with their names, on a
// handle that has read pages before (its statements are prepared).
void BM_RowsPageOf75(benchmark::State& state) {
    Database& db = database();
    auto loader = KRKinrollCreateWithDatabaseDirectory(db.directory).releaseNonNull();
    (void)KRCopyArrayOfSectionListOffsets(db.kinroll.get(), 1);
    (void)KRCCopyArrayOfPreferredNamePeopleForRowsAtOffset(loader.ptr(), 0, kPage, 1);
    for (auto _ : state) {
        auto rows = KRCCopyArrayOfPreferredNamePeopleForRowsAtOffset(loader.ptr(), state.range(0), kPage, 1);
        if (rows.size() != kPage) state.SkipWithError("short page");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_RowsPageOf75)->Arg(0)->Arg(50000)->Arg(99925)->Unit(benchmark::kMicrosecond);

void BM_FloorIndexedPageQuery(benchmark::State& state) {
    Database& db = database();
    // The key of the page's first row, found outside the timing.
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db.raw,
                       "SELECT last_section, last_sort_key, id FROM persons WHERE listed = 1 "
                       "ORDER BY last_section, last_sort_key, id LIMIT 1 OFFSET ?1",
                       -1, &find, nullptr);
    sqlite3_bind_int64(find, 1, state.range(0));
    sqlite3_step(find);
    sqlite3_stmt* page = nullptr;
    sqlite3_prepare_v2(db.raw,
                       "SELECT p.id, r.source_id FROM persons p JOIN records r ON r.id = p.id WHERE p.listed = 1 "
                       "AND (p.last_section, p.last_sort_key, p.id) >= (?1, ?2, ?3) "
                       "ORDER BY p.last_section, p.last_sort_key, p.id LIMIT ?4",
                       -1, &page, nullptr);
    sqlite3_bind_int64(page, 1, sqlite3_column_int64(find, 0));
    sqlite3_bind_blob(page, 2, sqlite3_column_blob(find, 1), sqlite3_column_bytes(find, 1), SQLITE_TRANSIENT);
    sqlite3_bind_int64(page, 3, sqlite3_column_int64(find, 2));
    sqlite3_bind_int64(page, 4, kPage);
    sqlite3_finalize(find);
    // With names: each row's stored single values as well, the way the rows
    // are read for a list (state.range(1) = 1).
    sqlite3_stmt* names = nullptr;
    sqlite3_prepare_v2(db.raw, "SELECT property, value_type, value FROM record_values WHERE record_id = ?1", -1, &names,
                       nullptr);
    const bool withNames = state.range(1) != 0;
    for (auto _ : state) {
        int rows = 0;
        int64_t bytes = 0;
        while (sqlite3_step(page) == SQLITE_ROW) {
            ++rows;
            if (!withNames) continue;
            sqlite3_bind_int64(names, 1, sqlite3_column_int64(page, 0));
            while (sqlite3_step(names) == SQLITE_ROW) bytes += sqlite3_column_bytes(names, 2);
            sqlite3_reset(names);
        }
        sqlite3_reset(page);
        benchmark::DoNotOptimize(bytes);
        if (rows != kPage) state.SkipWithError("short page");
    }
    sqlite3_finalize(names);
    sqlite3_finalize(page);
}
BENCHMARK(BM_FloorIndexedPageQuery)
    ->ArgsProduct({{0, 50000, 99925}, {0, 1}})
    ->ArgNames({"offset", "names"})
    ->Unit(benchmark::kMicrosecond);

class Sink : public base::Object, public KRSearchOperationDelegate {
public:
    void searchOperation_didFindMatches_moreComing(KRSearchOperation*, KRSearchMatches matches,
                                                   bool moreComing) override {
        count += matches.size();
        done = !moreComing;
    }
    size_t count = 0;
    bool done = false;
};

const char* const kTyped[] = {"", "s", "sa", "sam"};

base::Ref<KRSearchOperation> makeSearch(Database& db, Sink* sink, const char* text) {
    auto operation = KRSearchOperation::init();
    operation->setKinroll(db.kinroll.get());
    operation->setSortOrdering(1);
    operation->setDelegate(sink);
    operation->setPredicate(
        KRSearchOperation::personPredicateWithNameLike_inGroups_sources_kinroll(text, {}, {}, db.kinroll.get()).ptr());
    return operation;
}

double percentile(const std::vector<double>& v, double p) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}
// One iteration per repetition, reported as p50 and p99 over the repetitions.
void withPercentiles(benchmark::internal::Benchmark* b) {
    b->Iterations(1)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p50", [](const std::vector<double>& v) { return percentile(v, 0.5); })
        ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); });
}

void BM_NameSearch(benchmark::State& state) {
    Database& db = database();
    auto sink = base::adoptRef(new Sink);
    for (auto _ : state) {
        auto operation = makeSearch(db, sink.ptr(), kTyped[state.range(0)]);
        operation->main();  // on this thread, as a queue worker would run it
        base::RunLoop::main().runUntilIdle();
        if (!sink->done) state.SkipWithError("no final batch");
    }
}
BENCHMARK(BM_NameSearch)->Arg(1)->Arg(2)->Arg(3)->Apply(withPercentiles)->Repetitions(30)->Unit(benchmark::kMillisecond);

// A statement over the name tokens that start with `prefix`.
sqlite3_stmt* preparePrefixStatement(sqlite3* connection, const char* sql, const std::string& prefix) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(connection, sql, -1, &s, nullptr);
    sqlite3_bind_text(s, 1, prefix.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, (prefix + "\xFF").c_str(), -1, SQLITE_TRANSIENT);
    return s;
}

const char* const kTokenStatement = "SELECT person_id FROM name_tokens WHERE token >= ?1 AND token < ?2";
// The statement a search runs for one word (by last name), with the joins that
// give each match its link set's person and list key.
const char* const kSearchStatement =
    "SELECT DISTINCT p.last_section, p.last_sort_key, p.id, p.listed, r.source_id FROM name_tokens t "
    "JOIN persons m ON m.id = t.person_id LEFT JOIN links l ON l.id = m.link_id "
    "JOIN persons p ON p.id = coalesce(l.preferred_name_person, m.id) JOIN records r ON r.id = p.id "
    "WHERE t.token >= ?1 AND t.token < ?2";

void runPrefixStatement(benchmark::State& state, const char* sql) {
    Database& db = database();
    sqlite3_stmt* s = preparePrefixStatement(db.raw, sql, kTyped[state.range(0)]);
    for (auto _ : state) {
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) ++rows;
        sqlite3_reset(s);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(s);
}
void BM_FloorTokenPrefixQuery(benchmark::State& state) { runPrefixStatement(state, kTokenStatement); }
BENCHMARK(BM_FloorTokenPrefixQuery)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
void BM_FloorSearchStatement(benchmark::State& state) { runPrefixStatement(state, kSearchStatement); }
BENCHMARK(BM_FloorSearchStatement)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Cancelling: a one-letter search (the longest) is cancelled this long after it
// started, while its statement runs; the time measured runs from cancel() to
// the operation's end.
constexpr auto kCancelAfter = std::chrono::milliseconds(3);
using Clock = std::chrono::steady_clock;

void BM_CancelToEnd(benchmark::State& state) {
    Database& db = database();
    auto queue = base::OperationQueue::create();
    auto sink = base::adoptRef(new Sink);
    for (auto _ : state) {
        sink->done = false;
        auto operation = makeSearch(db, sink.ptr(), kTyped[1]);
        queue->addOperation(operation);
        while (!operation->isExecuting() && !operation->isFinished()) std::this_thread::yield();
        std::this_thread::sleep_for(kCancelAfter);
        Clock::time_point cancelled = Clock::now();
        operation->cancel();
        while (!operation->isFinished()) std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - cancelled).count());
        queue->waitUntilAllOperationsAreFinished();
        base::RunLoop::main().runUntilIdle();
        if (!sink->done) state.SkipWithError("no final batch");
        if (sink->count) state.SkipWithError("finished before the cancel");
    }
}
BENCHMARK(BM_CancelToEnd)->Apply(withPercentiles)->Repetitions(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same statement running bare on its own thread, stopped by sqlite3_interrupt.
void BM_FloorInterruptRunningStatement(benchmark::State& state) {
    Database& db = database();
    sqlite3* connection = nullptr;
    sqlite3_open_v2((std::filesystem::path(db.directory) / "Kinroll.sqlitedb").c_str(), &connection,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    sqlite3_stmt* s = preparePrefixStatement(connection, kSearchStatement, kTyped[1]);
    for (auto _ : state) {
        std::atomic<bool> started{false}, ended{false};
        int rc = SQLITE_OK;
        std::thread worker([&] {
            started = true;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
            sqlite3_reset(s);
            ended = true;
        });
        while (!started) std::this_thread::yield();
        std::this_thread::sleep_for(kCancelAfter);
        Clock::time_point interrupted = Clock::now();
        sqlite3_interrupt(connection);
        while (!ended) std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - interrupted).count());
        worker.join();
        if (rc != SQLITE_INTERRUPT) state.SkipWithError("finished before the interrupt");
    }
    sqlite3_finalize(s);
    sqlite3_close(connection);
}
BENCHMARK(BM_FloorInterruptRunningStatement)
    ->Apply(withPercentiles)
    ->Repetitions(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
