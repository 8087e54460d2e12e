// Speed and memory of the contact list model at 1k, 10k and 100k generated
// people, each beside the bare SQLite floor of the same rows read in the same
// run from the same file:
//   - model creation to the first screen (sections plus the first page), with
//     the process's list index cold (first read at this data generation) and
//     warm (a second model in the same process);
//   - the main-thread time of a jump from the first screen to each section,
//     by the model's rows alone and through the list's index as a user taps it;
//   - a scroll from top to bottom, one screen per step, with the loader run
//     on its own thread between steps (as between frames): main-thread time
//     per step and where the pages came from;
//   - the heap held after scrolling 1,000 rows.
// Each model read uses a freshly opened database handle, so no person is
// already loaded when it starts.
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRMembersDataSource.h"
#include "KRModel.h"
#include "KRStyleProvider.h"
#include "ListBenchPeople.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kScreenRows = 12;        // rows of one screen
constexpr uint32_t kFirstFetchMargin = 56;  // rows the model reads on each side of its first request
constexpr uint32_t kScrolledRows = 1000;    // rows scrolled before the memory is measured
constexpr const char* kDatabaseFile = "Kinroll.sqlitedb";

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

using list_bench::percentile;

// ---- The process: one scratch folder, preferences in it, queued loads

class Environment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

    const std::string& database(int people) { return list_bench::ScratchDatabases::shared().database(people); }

    // Loads the model started since the last call, each on a thread of its
    // own, joined before returning.
    void runLoads() {
        std::vector<std::function<void()>> loads;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            loads.swap(m_pendingLoads);
        }
        for (auto& load : loads) std::thread(std::move(load)).join();
    }
    void dropLoads() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pendingLoads.clear();
    }

private:
    Environment() {
        list_bench::ScratchDatabases::shared();
        KRModel::setBackgroundThreadStarter([this](std::function<void()> task) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_pendingLoads.push_back(std::move(task));
            return true;
        });
    }

    std::mutex m_lock;
    std::vector<std::function<void()>> m_pendingLoads;
};

base::Ref<KRKinroll> openKinroll(const std::string& directory) {
    return KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
}

// ---- The bare SQLite reads of the same rows

// One list row as a plain reader would hold it.
struct BareRow {
    int64_t id = 0;
    int64_t sourceID = -1;
    std::string firstName;
    std::string lastName;
    std::string sortSection;
};

// The list key a bare reader continues from.
struct BareKey {
    int64_t section = -1;
    std::string sortKey;
    int64_t id = -1;
};

class BareList {
public:
    BareList(const std::string& directory, unsigned ordering) {
        const std::string path = (std::filesystem::path(directory) / kDatabaseFile).string();
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
        const std::string p = ordering == 0 ? "first" : "last";
        m_sections = prepare("SELECT " + p + "_section, count(*) FROM persons WHERE listed = 1 GROUP BY " + p +
                             "_section ORDER BY " + p + "_section");
        m_rows =
            prepare("SELECT p.id, r.source_id, f.value, l.value, p." + p + "_sort_section, p." + p + "_section, p." + p +
                    "_sort_key FROM persons p JOIN records r ON r.id = p.id "
                    "LEFT JOIN record_values f ON f.record_id = p.id AND f.property = 0 "
                    "LEFT JOIN record_values l ON l.record_id = p.id AND l.property = 1 "
                    "WHERE p.listed = 1 AND (p." +
                    p + "_section, p." + p +
                    "_sort_key, p.id) > (?1, ?2, ?3) "
                    "ORDER BY p." +
                    p + "_section, p." + p + "_sort_key, p.id LIMIT ?4");
    }
    ~BareList() {
        sqlite3_finalize(m_sections);
        sqlite3_finalize(m_rows);
        sqlite3_close(m_db);
    }
    BareList(const BareList&) = delete;
    BareList& operator=(const BareList&) = delete;

    // Rows of each non-empty section, in order.
    std::vector<std::pair<int64_t, int64_t>> sections() {
        std::vector<std::pair<int64_t, int64_t>> out;
        while (sqlite3_step(m_sections) == SQLITE_ROW)
            out.emplace_back(sqlite3_column_int64(m_sections, 0), sqlite3_column_int64(m_sections, 1));
        sqlite3_reset(m_sections);
        return out;
    }

    // Up to `count` rows after `after`, appended to `out`; `after` moves to the last.
    void rowsAfter(BareKey& after, int64_t count, std::vector<BareRow>& out) {
        sqlite3_bind_int64(m_rows, 1, after.section);
        sqlite3_bind_blob(m_rows, 2, after.sortKey.data(), int(after.sortKey.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_rows, 3, after.id);
        sqlite3_bind_int64(m_rows, 4, count);
        while (sqlite3_step(m_rows) == SQLITE_ROW) {
            BareRow row;
            row.id = sqlite3_column_int64(m_rows, 0);
            if (sqlite3_column_type(m_rows, 1) != SQLITE_NULL) row.sourceID = sqlite3_column_int64(m_rows, 1);
            row.firstName = text(m_rows, 2);
            row.lastName = text(m_rows, 3);
            row.sortSection = blob(m_rows, 4);
            after.section = sqlite3_column_int64(m_rows, 5);
            after.sortKey = blob(m_rows, 6);
            after.id = row.id;
            out.push_back(std::move(row));
        }
        sqlite3_reset(m_rows);
    }

    // The key just before the first row of `section`.
    static BareKey startOfSection(int64_t section) { return BareKey{section, std::string(), -1}; }

private:
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
        return statement;
    }
    static std::string text(sqlite3_stmt* s, int column) {
        const unsigned char* t = sqlite3_column_text(s, column);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(s, column))) : std::string();
    }
    static std::string blob(sqlite3_stmt* s, int column) {
        const char* b = static_cast<const char*>(sqlite3_column_blob(s, column));
        return b ? std::string(b, size_t(sqlite3_column_bytes(s, column))) : std::string();
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_sections = nullptr;
    sqlite3_stmt* m_rows = nullptr;
};

// Counts one more commit in the file, as another process's write would: the
// next list read in this process walks the list index again.
void bumpDataGeneration(const std::string& directory) {
    sqlite3* db = nullptr;
    const std::string path = (std::filesystem::path(directory) / kDatabaseFile).string();
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "UPDATE settings SET value = value + 1 WHERE key = 'generation'", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        std::abort();
    sqlite3_close(db);
}

// The floor of a first screen: the section counts and the rows the model's
// first request reads (the screen and the margin after it).
Clock::duration bareFirstScreen(const std::string& directory, unsigned ordering) {
    BareList bare(directory, ordering);
    const Clock::time_point start = Clock::now();
    std::vector<std::pair<int64_t, int64_t>> sections = bare.sections();
    std::vector<BareRow> rows;
    BareKey top;
    bare.rowsAfter(top, kScreenRows + kFirstFetchMargin, rows);
    const Clock::duration elapsed = Clock::now() - start;
    benchmark::DoNotOptimize(sections);
    benchmark::DoNotOptimize(rows);
    return elapsed;
}

// ---- Model creation to the first screen

void firstScreen(benchmark::State& state, bool coldIndex) {
    Environment& environment = Environment::shared();
    const std::string& directory = environment.database(int(state.range(0)));
    const unsigned ordering = KRModel::sortOrdering();
    double modelTotal = 0, creationTotal = 0, floorTotal = 0;
    uint32_t sections = 0;
    if (!coldIndex) {
        base::Ref<KRKinroll> kinroll = openKinroll(directory);
        (void)KRModel::initWithKinroll(kinroll.ptr());  // the list index of this generation is now kept
    }
    for (auto _ : state) {
        if (coldIndex) bumpDataGeneration(directory);
        base::Ref<KRKinroll> kinroll = openKinroll(directory);
        const Clock::time_point start = Clock::now();
        base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
        const Clock::time_point created = Clock::now();
        KRModel::Rows rows = model->displayedMembersInRange({0, kScreenRows});
        const Clock::duration elapsed = Clock::now() - start;
        creationTotal += microseconds(created - start);
        if (rows.size() != std::min<uint32_t>(kScreenRows, uint32_t(state.range(0)))) state.SkipWithError("short screen");
        sections = model->displayedMemberSectionListsCount();
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        modelTotal += microseconds(elapsed);
        floorTotal += microseconds(bareFirstScreen(directory, ordering));
        environment.dropLoads();
    }
    const double n = double(state.iterations());
    state.counters["model_us"] = modelTotal / n;
    state.counters["creation_us"] = creationTotal / n;  // sections; the rest is the first page
    state.counters["floor_us"] = floorTotal / n;
    state.counters["x_floor"] = modelTotal / floorTotal;
    state.counters["sections"] = sections;
    base::RunLoop::main().reset();
}

void BM_FirstScreenColdIndex(benchmark::State& state) { firstScreen(state, true); }
void BM_FirstScreenWarmIndex(benchmark::State& state) { firstScreen(state, false); }
BENCHMARK(BM_FirstScreenColdIndex)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreenWarmIndex)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- A jump from the first screen to each section

// One iteration jumps to every section, each from a new model showing the
// first screen; the floor reads the same screen and margin from the start of
// the same section.
void BM_JumpToSection(benchmark::State& state) {
    Environment& environment = Environment::shared();
    const std::string& directory = environment.database(int(state.range(0)));
    const unsigned ordering = KRModel::sortOrdering();
    std::vector<double> jumps, floors, rowsRead;
    for (auto _ : state) {
        Clock::duration iteration{};
        std::vector<KRModelSectionEntry> entries;
        {
            base::Ref<KRKinroll> kinroll = openKinroll(directory);
            base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
            const KRModelSectionList& list = model->displayedMemberSectionLists();
            entries.assign(list.entries.begin(), list.entries.begin() + list.count);
        }
        BareList bare(directory, ordering);
        const std::vector<std::pair<int64_t, int64_t>> bareSections = bare.sections();
        if (bareSections.size() != entries.size()) state.SkipWithError("sections differ from the bare count");
        for (size_t s = 0; s < entries.size(); ++s) {
            base::Ref<KRKinroll> kinroll = openKinroll(directory);
            base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
            (void)model->displayedMembersInRange({0, kScreenRows});
            environment.dropLoads();
            const KRModelRange before = model->displayedMemberPreparedRange();

            const Clock::time_point start = Clock::now();
            KRModel::Rows rows = model->displayedMembersInRange({entries[s].firstRow, kScreenRows});
            const Clock::duration elapsed = Clock::now() - start;
            iteration += elapsed;
            jumps.push_back(microseconds(elapsed));
            rowsRead.push_back(double(model->displayedMemberPreparedRange().length - before.length));
            if (rows.empty()) state.SkipWithError("empty jump");
            environment.dropLoads();

            std::vector<BareRow> bareRows;
            BareKey key = BareList::startOfSection(bareSections[s].first);
            const Clock::time_point floorStart = Clock::now();
            bare.rowsAfter(key, kScreenRows + kFirstFetchMargin, bareRows);
            floors.push_back(microseconds(Clock::now() - floorStart));
            benchmark::DoNotOptimize(bareRows);
        }
        state.SetIterationTime(std::chrono::duration<double>(iteration).count());
    }
    state.counters["jumps"] = double(jumps.size());
    state.counters["p50_us"] = percentile(jumps, 50);
    state.counters["p99_us"] = percentile(jumps, 99);
    state.counters["max_us"] = percentile(jumps, 100);
    state.counters["floor_p50_us"] = percentile(floors, 50);
    state.counters["floor_p99_us"] = percentile(floors, 99);
    state.counters["rows_read_p50"] = percentile(rowsRead, 50);
    state.counters["rows_read_max"] = percentile(rowsRead, 100);
    base::RunLoop::main().reset();
}
BENCHMARK(BM_JumpToSection)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- A jump by the list's index, as a user taps it

// The list's table over a model: the first screen is shown, then one index
// title is tapped and the rows the table then shows are laid out. One
// iteration jumps to every section, each from a new list showing the first
// screen. Main-thread time is the tap and the layout; rows read are the rows
// the model read for the jump; the floor reads the same screen with the
// first read's margin on both sides from the start of the same section.
void BM_IndexJumpThroughTheList(benchmark::State& state) {
    Environment& environment = Environment::shared();
    const std::string& directory = environment.database(int(state.range(0)));
    const unsigned ordering = KRModel::sortOrdering();
    std::vector<double> jumps, floors, rowsRead;
    double startedAgain = 0;
    for (auto _ : state) {
        Clock::duration iteration{};
        base::Ref<KRKinroll> probe = openKinroll(directory);
        const std::vector<std::string> titles = [&] {
            base::Ref<KRModel> model = KRModel::initWithKinroll(probe.ptr());
            base::Ref<KRMembersDataSource> dataSource = KRMembersDataSource::init();
            dataSource->setKinroll(probe.ptr());
            dataSource->setModel(model.ptr());
            return dataSource->sectionIndexTitlesForTableView(nullptr);
        }();
        BareList bare(directory, ordering);
        const std::vector<std::pair<int64_t, int64_t>> bareSections = bare.sections();
        for (size_t index = 0; index < titles.size(); ++index) {
            base::Ref<KRKinroll> kinroll = openKinroll(directory);
            base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
            base::Ref<KRMembersDataSource> dataSource = KRMembersDataSource::init();
            dataSource->setKinroll(kinroll.ptr());
            dataSource->setModel(model.ptr());
            dataSource->setStyleProvider(KRStyleProvider::defaultStyleProvider().ptr());
            base::Ref<tk::TableView> table =
                tk::TableView::initWithFrame_style(tk::Rect{{0, 0}, {320, 568}}, tk::TableViewStylePlain);
            table->setDataSource(dataSource.ptr());
            table->setDelegate(dataSource.ptr());
            table->reloadData();
            table->layoutSubviews();
            environment.dropLoads();
            const KRModelRange before = model->displayedMemberPreparedRange();

            const Clock::time_point start = Clock::now();
            const std::optional<int64_t> section = table->tapSectionIndexTitleAtIndex(int64_t(index));
            table->layoutSubviews();
            const Clock::duration elapsed = Clock::now() - start;
            iteration += elapsed;
            jumps.push_back(microseconds(elapsed));
            const KRModelRange after = model->displayedMemberPreparedRange();
            const bool again = after.location != before.location || after.length < before.length;
            startedAgain += again ? 1 : 0;
            rowsRead.push_back(double(again ? after.length : after.length - before.length));
            environment.dropLoads();
            if (!section) state.SkipWithError("no section");

            // The floor: the rows from the start of the section the tap landed on.
            if (section && size_t(*section) < bareSections.size()) {
                std::vector<BareRow> bareRows;
                BareKey key = BareList::startOfSection(bareSections[size_t(*section)].first);
                const Clock::time_point floorStart = Clock::now();
                bare.rowsAfter(key, kScreenRows + 2 * kFirstFetchMargin, bareRows);
                floors.push_back(microseconds(Clock::now() - floorStart));
                benchmark::DoNotOptimize(bareRows);
            }
            base::RunLoop::main().reset();
        }
        state.SetIterationTime(std::chrono::duration<double>(iteration).count());
    }
    state.counters["jumps"] = double(jumps.size());
    state.counters["p50_us"] = percentile(jumps, 50);
    state.counters["p99_us"] = percentile(jumps, 99);
    state.counters["max_us"] = percentile(jumps, 100);
    state.counters["floor_p50_us"] = percentile(floors, 50);
    state.counters["floor_max_us"] = percentile(floors, 100);
    state.counters["rows_read_p50"] = percentile(rowsRead, 50);
    state.counters["rows_read_max"] = percentile(rowsRead, 100);
    state.counters["started_again"] = startedAgain / double(state.iterations());
    base::RunLoop::main().reset();
}
BENCHMARK(BM_IndexJumpThroughTheList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- A scroll from top to bottom, one screen per step

// Reads the rows of each step after the first screen; between steps the
// loads the model started run to their end on their own threads. A page came
// from the prefetch when a load grew the cached rows, from the main thread
// when a step did.
void BM_ScrollTopToBottom(benchmark::State& state) {
    Environment& environment = Environment::shared();
    const std::string& directory = environment.database(int(state.range(0)));
    const unsigned ordering = KRModel::sortOrdering();
    std::vector<double> steps, floors;
    double prefetchPages = 0, mainThreadPages = 0, stepsOver2ms = 0;
    for (auto _ : state) {
        Clock::duration iteration{};
        base::Ref<KRKinroll> kinroll = openKinroll(directory);
        base::Ref<KRModel> model = KRModel::initWithKinroll(kinroll.ptr());
        const uint32_t count = model->numberOfDisplayedMembers();
        (void)model->displayedMembersInRange({0, kScreenRows});
        environment.runLoads();
        for (uint32_t top = kScreenRows; top < count; top += kScreenRows) {
            const uint32_t before = model->displayedMemberPreparedRange().length;
            const Clock::time_point start = Clock::now();
            KRModel::Rows rows = model->displayedMembersInRange({top, kScreenRows});
            const Clock::duration elapsed = Clock::now() - start;
            iteration += elapsed;
            steps.push_back(microseconds(elapsed));
            if (elapsed > std::chrono::milliseconds(2)) ++stepsOver2ms;
            if (rows.size() != std::min(kScreenRows, count - top)) state.SkipWithError("short step");
            const uint32_t afterStep = model->displayedMemberPreparedRange().length;
            if (afterStep != before) ++mainThreadPages;
            environment.runLoads();
            if (model->displayedMemberPreparedRange().length != afterStep) ++prefetchPages;
        }
        if (model->displayedMemberPreparedRange().length != count) state.SkipWithError("rows left unread");
        state.SetIterationTime(std::chrono::duration<double>(iteration).count());

        BareList bare(directory, ordering);
        BareKey key;
        std::vector<BareRow> rows;
        bare.rowsAfter(key, kScreenRows, rows);
        for (uint32_t top = kScreenRows; top < count; top += kScreenRows) {
            rows.clear();
            const Clock::time_point start = Clock::now();
            bare.rowsAfter(key, kScreenRows, rows);
            floors.push_back(microseconds(Clock::now() - start));
            benchmark::DoNotOptimize(rows);
        }
    }
    const double n = double(state.iterations());
    state.counters["steps"] = double(steps.size()) / n;
    state.counters["p50_us"] = percentile(steps, 50);
    state.counters["p99_us"] = percentile(steps, 99);
    state.counters["max_us"] = percentile(steps, 100);
    state.counters["over_2ms"] = stepsOver2ms / n;
    state.counters["prefetch_pages"] = prefetchPages / n;
    state.counters["main_pages"] = mainThreadPages / n;
    state.counters["floor_p50_us"] = percentile(floors, 50);
    state.counters["floor_p99_us"] = percentile(floors, 99);
    state.counters["floor_max_us"] = percentile(floors, 100);
    base::RunLoop::main().reset();
}
BENCHMARK(BM_ScrollTopToBottom)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Memory held after scrolling 1,000 rows

// Bytes in use on the heap, every arena and mapped chunk.
int64_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
}

// The model's share is what goes with the model (its rows, its sections and
// the loader's handle), of which the rows' share is what invalidating them
// gives back; the handle's share is what the scroll left in the
// database handle (the loaded people and its SQLite cache). The floor holds
// the same number of rows read by bare SQLite as plain structs.
void BM_MemoryAfterScrolling1000Rows(benchmark::State& state) {
    Environment& environment = Environment::shared();
    const std::string& directory = environment.database(int(state.range(0)));
    const unsigned ordering = KRModel::sortOrdering();
    double model = 0, rowsHeld = 0, handle = 0, floor = 0, cached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        base::RefPtr<KRKinroll> kinroll = openKinroll(directory).ptr();
        // The list index of this generation is kept process-wide before the
        // measure starts: it is shared by every handle, not held by a model.
        (void)KRModel::initWithKinroll(openKinroll(directory).ptr());
        const int64_t start = heapInUse();
        base::RefPtr<KRModel> list = KRModel::initWithKinroll(kinroll.get()).ptr();
        const uint32_t rows = std::min(kScrolledRows, list->numberOfDisplayedMembers());
        for (uint32_t top = 0; top < rows; top += kScreenRows) {
            (void)list->displayedMembersInRange({top, std::min(kScreenRows, rows - top)});
            environment.runLoads();
        }
        const uint32_t cachedRows = list->displayedMemberPreparedRange().length;
        const int64_t scrolled = heapInUse();
        // Dropping the rows reads the sections again; what goes is the rows.
        list->invalidateDisplayedMembers();
        const int64_t withoutRows = heapInUse();
        list = nullptr;
        const int64_t withoutModel = heapInUse();
        kinroll = nullptr;
        base::RunLoop::main().reset();

        const int64_t bareStart = heapInUse();
        std::vector<BareRow> bareRows;
        bareRows.reserve(cachedRows);
        {
            BareList bare(directory, ordering);
            BareKey key;
            bare.rowsAfter(key, cachedRows, bareRows);
        }
        floor += double(heapInUse() - bareStart);
        model += double(scrolled - withoutModel);
        rowsHeld += double(scrolled - withoutRows);
        handle += double(withoutModel - start);
        cached += cachedRows;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["cached_rows"] = cached / n;
    state.counters["model_bytes"] = model / n;
    state.counters["rows_bytes"] = rowsHeld / n;
    state.counters["rows_bytes_per_row"] = rowsHeld / cached;
    state.counters["handle_bytes"] = handle / n;
    state.counters["total_bytes"] = (model + handle) / n;
    state.counters["floor_bytes"] = floor / n;
    state.counters["model_bytes_per_row"] = model / cached;
    state.counters["floor_bytes_per_row"] = floor / cached;
}
BENCHMARK(BM_MemoryAfterScrolling1000Rows)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3);

}  // namespace
