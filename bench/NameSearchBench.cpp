// The contact list's name search at 1k, 10k and 100k generated people, each
// figure beside a bare SQLite read of the same rows (the matching people with
// their names, in list order) in the same run:
//   - one keystroke: the search runs to its end on the controller's queue
//     worker first, then what is timed is the main thread taking its batches
//     (the results, the results table, the empty label); counters: main-thread
//     time per keystroke and per match, and the matches;
//   - typing, one key per 100 ms: each key goes through the search display as
//     a user types it, then the main thread takes whatever arrives for 100 ms
//     (of the real clock, on which the worker runs; the run loop's virtual
//     clock moves on by the same). Counters per key: main-thread time in all,
//     in the current search's batches and in stale ones (of a search a later
//     key replaced), the time from the key to its first results on screen
//     (the first reload of the results table) and to its last batch, the
//     worker's time (the key to its operation's end), the reloads and the
//     batches.
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "Base/TestRecording.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRMembersController.h"
#include "ListBenchPeople.h"
#include "ListBenchScreen.h"
#include "Toolkit/Recorder.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The bare read of a keystroke's matches: people with a name token starting
// with the folded text (read by the token index first), with their first and
// last names, in list order.
class BareSearch {
public:
    BareSearch(const std::string& directory, unsigned ordering) {
        const std::string path = (std::filesystem::path(directory) / "Kinroll.sqlitedb").string();
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
        const std::string p = ordering == 0 ? "first" : "last";
        const std::string sql = "SELECT DISTINCT p.id, f.value, l.value, p." + p + "_sort_section, p." + p +
                                "_section, p." + p +
                                "_sort_key FROM name_tokens t CROSS JOIN persons p ON p.id = t.person_id "
                                "LEFT JOIN record_values f ON f.record_id = p.id AND f.property = 0 "
                                "LEFT JOIN record_values l ON l.record_id = p.id AND l.property = 1 "
                                "WHERE t.token >= ?1 AND t.token < ?2 AND p.listed = 1 ORDER BY p." +
                                p + "_section, p." + p + "_sort_key, p.id";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) std::abort();
    }
    ~BareSearch() {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    BareSearch(const BareSearch&) = delete;
    BareSearch& operator=(const BareSearch&) = delete;

    // The time of one read of the matches of `text` (lower-case ASCII); `rows` receives their number.
    Clock::duration read(const std::string& text, size_t* rows) {
        struct Row {
            int64_t id;
            std::string first, last, section;
        };
        std::vector<Row> out;
        const std::string end = text + "\xFF";
        const Clock::time_point start = Clock::now();
        sqlite3_bind_text(m_statement, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_statement, 2, end.c_str(), int(end.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(m_statement) == SQLITE_ROW) {
            auto column = [&](int i) {
                const char* t = static_cast<const char*>(sqlite3_column_blob(m_statement, i));
                return t ? std::string(t, size_t(sqlite3_column_bytes(m_statement, i))) : std::string();
            };
            out.push_back(Row{sqlite3_column_int64(m_statement, 0), column(1), column(2), column(3)});
        }
        sqlite3_reset(m_statement);
        const Clock::duration elapsed = Clock::now() - start;
        benchmark::DoNotOptimize(out);
        if (rows) *rows = out.size();
        return elapsed;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};


// The batch type of the search delegate, whichever the library hands over.
template <typename> struct BatchOf;
template <typename C, typename Batch> struct BatchOf<void (C::*)(KRSearchOperation*, Batch, bool)> {
    using Type = Batch;
};
using Batch = BatchOf<decltype(&KRSearchOperationDelegate::searchOperation_didFindMatches_moreComing)>::Type;

// Stands between an operation and the controller: passes every batch on and
// times the main thread's share, apart for batches of a replaced search.
class BatchMeter final : public base::Object, public KRSearchOperationDelegate {
public:
    explicit BatchMeter(KRMembersController* controller) : m_controller(controller) {}
    void searchOperation_didFindMatches_moreComing(KRSearchOperation* operation, Batch matches,
                                                   bool moreComing) override {
        const bool stale =
            operation->context().asInteger() != std::optional<int64_t>(m_controller->searchSequenceNumber());
        const Clock::time_point start = Clock::now();
        m_controller->searchOperation_didFindMatches_moreComing(operation, static_cast<Batch&&>(matches), moreComing);
        const double spent = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        (stale ? staleUs : currentUs) += spent;
        ++(stale ? staleBatches : currentBatches);
    }
    double currentUs = 0, staleUs = 0;
    size_t currentBatches = 0, staleBatches = 0;

private:
    KRMembersController* m_controller;
};

// One keystroke: the text `text`, searched on a fresh handle.
void keystroke(benchmark::State& state, const char* text) {
    const std::string& directory = list_bench::ScratchDatabases::shared().database(int(state.range(0)));
    double mainTotal = 0, floorTotal = 0;
    size_t matches = 0, bareMatches = 0;
    BareSearch bare(directory, KRModel::sortOrdering());
    for (auto _ : state) {
        base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
        base::Ref<list_bench::Screen> screen =
            base::adoptRef(new list_bench::Screen(KRModel::initWithKinroll(kinroll.ptr())));
        base::Ref<KRMembersController> controller = list_bench::searchingController(kinroll.ptr(), *screen);
        controller->_searchForWords(text);
        controller->operationQueue().waitUntilAllOperationsAreFinished();
        const Clock::time_point start = Clock::now();
        base::RunLoop::main().runUntilIdle();
        const Clock::duration elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        mainTotal += std::chrono::duration<double, std::micro>(elapsed).count();
        matches = controller->searchDataSource().count();
        controller->__searchController()->setActive(false);
        base::RunLoop::main().runUntilIdle();
        floorTotal += milliseconds(bare.read(text, &bareMatches));
    }
    const double n = double(state.iterations());
    if (bareMatches != matches) state.SkipWithError("the bare read found other rows");
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["main_ms"] = mainTotal / n / 1000;
    state.counters["matches"] = double(matches);
    state.counters["main_us_per_match"] = matches ? mainTotal / n / double(matches) : 0;
    base::RunLoop::main().reset();
}

void BM_KeystrokeOneLetter(benchmark::State& state) { keystroke(state, "m"); }
void BM_KeystrokeTwoLetters(benchmark::State& state) { keystroke(state, "ma"); }
BENCHMARK(BM_KeystrokeOneLetter)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeTwoLetters)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr double kKeyInterval = 0.1;  // seconds between keys

// Types `keys` one after another, one per 100 ms, through the search display.
void typing(benchmark::State& state, std::vector<std::string> keys) {
    const std::string& directory = list_bench::ScratchDatabases::shared().database(int(state.range(0)));
    BareSearch bare(directory, KRModel::sortOrdering());
    // Sums over the iterations; the latencies with the number of times they were seen.
    struct Key {
        double mainMs = 0, currentMs = 0, staleMs = 0, reloads = 0, batches = 0, staleBatches = 0, matches = 0;
        double firstShownMs = 0, lastMs = 0, workerMs = 0;
        double firstShownSeen = 0, lastSeen = 0, workerSeen = 0;
    };
    std::vector<Key> totals(keys.size());
    // The table reloads are read from the toolkit's recorder.
    base::TestRecording::set(true);
    for (auto _ : state) {
        base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
        base::Ref<list_bench::Screen> screen =
            base::adoptRef(new list_bench::Screen(KRModel::initWithKinroll(kinroll.ptr())));
        base::Ref<KRMembersController> controller = KRMembersController::initWithKinroll(kinroll.ptr());
        controller->setMembersControllerDelegate(screen.ptr());
        controller->setSearchCompletionDelegate(screen.ptr());
        controller->contentView();
        controller->__searchController()->setActive(true);
        base::RunLoop::main().runUntilIdle();
        tk::TableView* results = controller->__searchController()->searchResultsTableView();
        auto reloadsOfResults = [&] {
            size_t count = 0;
            for (const tk::RecordedEvent& event : tk::Recorder::shared().events("table.reload"))
                if (event.subject == results) ++count;
            return count;
        };
        base::Ref<BatchMeter> meter = base::adoptRef(new BatchMeter(controller.ptr()));
        Clock::duration iteration{};
        for (size_t k = 0; k < keys.size(); ++k) {
            Key& key = totals[k];
            tk::Recorder::shared().clear();
            screen->completedAt.reset();
            const double currentBefore = meter->currentUs, staleBefore = meter->staleUs;
            const size_t batchesBefore = meter->currentBatches, staleBatchesBefore = meter->staleBatches;
            const bool last = k + 1 == keys.size();

            const Clock::time_point pressed = Clock::now();
            controller->__searchBar()->setText(keys[k]);
            controller->searchDisplayController_shouldReloadTableForSearchString(controller->__searchController(),
                                                                                 keys[k]);
            for (const base::Ref<base::Operation>& operation : controller->operationQueue().operations())
                if (auto* search = dynamic_cast<KRSearchOperation*>(operation.ptr());
                    search && search->delegate() == controller.ptr())
                    search->setDelegate(meter.ptr());
            Clock::duration main = Clock::now() - pressed;
            std::optional<double> firstShown, workerEnded;
            // The main thread takes what arrives until the next key (after the
            // last key, until the search has ended and everything is taken).
            for (;;) {
                const bool workerDone = controller->operationQueue().operationCount() == 0;
                if (workerDone && !workerEnded) workerEnded = milliseconds(Clock::now() - pressed);
                if (base::RunLoop::main().pendingTaskCount() > 0) {
                    const Clock::time_point start = Clock::now();
                    base::RunLoop::main().runUntilIdle();
                    const Clock::time_point end = Clock::now();
                    main += end - start;
                    if (!firstShown && reloadsOfResults() > 0) firstShown = milliseconds(end - pressed);
                    continue;
                }
                const Clock::duration since = Clock::now() - pressed;
                if (last ? workerDone : since >= std::chrono::duration<double>(kKeyInterval)) break;
                std::this_thread::yield();
            }
            {
                const Clock::time_point start = Clock::now();
                base::RunLoop::main().advanceBy(kKeyInterval);
                main += Clock::now() - start;
            }
            iteration += main;
            key.mainMs += milliseconds(main);
            key.currentMs += (meter->currentUs - currentBefore) / 1000;
            key.staleMs += (meter->staleUs - staleBefore) / 1000;
            key.batches += double(meter->currentBatches - batchesBefore);
            key.staleBatches += double(meter->staleBatches - staleBatchesBefore);
            key.reloads += double(reloadsOfResults());
            if (firstShown) {
                key.firstShownMs += *firstShown;
                ++key.firstShownSeen;
            }
            if (workerEnded) {
                key.workerMs += *workerEnded;
                ++key.workerSeen;
            }
            if (screen->completedAt) {
                key.lastMs += milliseconds(*screen->completedAt - pressed);
                ++key.lastSeen;
            }
            // The matches of a search that ended before the next key.
            if (screen->completedAt) key.matches = double(controller->searchDataSource().count());
        }
        state.SetIterationTime(std::chrono::duration<double>(iteration).count());
        controller->operationQueue().waitUntilAllOperationsAreFinished();
        controller->__searchController()->setActive(false);
        base::RunLoop::main().runUntilIdle();
        tk::Recorder::shared().clear();
    }
    const double n = double(state.iterations());
    for (size_t k = 0; k < keys.size(); ++k) {
        const Key& key = totals[k];
        const std::string p = "k" + std::to_string(k + 1) + "_";
        size_t bareRows = 0;
        double floor = 0;
        for (int i = 0; i < 3; ++i) floor += milliseconds(bare.read(keys[k], &bareRows)) / 3;
        state.counters[p + "main_ms"] = key.mainMs / n;
        state.counters[p + "batches_ms"] = key.currentMs / n;
        state.counters[p + "stale_ms"] = key.staleMs / n;
        state.counters[p + "stale_batches"] = key.staleBatches / n;
        // Latencies over the keys that saw them before the next key.
        if (key.firstShownSeen) state.counters[p + "first_shown_ms"] = key.firstShownMs / key.firstShownSeen;
        if (key.lastSeen) state.counters[p + "last_batch_ms"] = key.lastMs / key.lastSeen;
        if (key.workerSeen) state.counters[p + "worker_ms"] = key.workerMs / key.workerSeen;
        state.counters[p + "batches"] = key.batches / n;
        state.counters[p + "reloads"] = key.reloads / n;
        state.counters[p + "matches"] = key.matches;
        state.counters[p + "floor_ms"] = floor;
        if (key.lastSeen && bareRows != size_t(key.matches)) state.SkipWithError("the bare read found other rows");
        state.counters[p + "ended_before_next_key"] = key.lastSeen / n;
    }
    base::RunLoop::main().reset();
    base::TestRecording::set(std::nullopt);
}

void BM_TypingThreeLetters(benchmark::State& state) { typing(state, {"m", "ma", "man"}); }
BENCHMARK(BM_TypingThreeLetters)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
