// The people picker's list of 10k and 100k generated people scrolled from top
// to bottom and back, one screen a step, with the list's loads run on their
// own threads between steps (as between frames): the main thread's processor
// time for each step (percentiles, the longest, and how many took over 2 ms;
// time the thread spent waiting for a processor is left out) and the
// process's heap in use with the first screen shown, at the bottom and back
// at the top (resident memory would count the pages of the mapped database
// file the scroll reads). Beside
// it, in the same run, the floor: the same steps over the same rows read by
// bare SQLite, a screen of names per step.
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"
#include "ListBenchPeople.h"
#include "ListBenchScroll.h"
#include "Toolkit/TableView.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = list_bench::ThreadClock;
using list_bench::heapInUse;
using list_bench::Loads;
using list_bench::percentile;

void BM_PickerScrollToBottomAndBack(benchmark::State& state) {
    Loads& loads = Loads::shared();
    const std::string& directory = list_bench::ScratchDatabases::shared().database(int(state.range(0)));
    list_bench::ScrollSteps steps;
    double firstScreen = 0, atBottom = 0, backAtTop = 0;
    for (auto _ : state) {
        base::Ref<tk::Window> window = tk::Window::create();
        {
            base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
            base::Ref<KRPeoplePickerNavigationController> picker =
                KRPeoplePickerNavigationController::initWithKinroll(kinroll.ptr());
            window->setRootViewController(picker.ptr());
            base::RunLoop::main().runUntilIdle();
            window->layoutIfNeeded();
            loads.run();
            tk::TableView* table = picker->membersViewController()->membersController()->tableView();
            firstScreen += double(heapInUse());
            const float screen = table->bounds().size.height;
            const float bottom = std::max(0.0f, table->contentSize().height - screen);
            auto step = [&](float y) {
                steps.time([&] { table->setContentOffset({0, y}); });
                loads.run();
            };
            for (float y = screen; y < bottom + screen; y += screen) step(std::min(y, bottom));
            atBottom += double(heapInUse());
            for (float y = bottom - screen; y > -screen; y -= screen) step(std::max(y, 0.0f));
            backAtTop += double(heapInUse());
            list_bench::ScrollSteps::closeScreen(state, *window, *table);
        }
        steps.endIteration(state, loads);
    }
    steps.report(state);
    const double n = double(state.iterations());
    state.counters["first_screen_MB"] = firstScreen / n / 1e6;
    state.counters["at_bottom_MB"] = atBottom / n / 1e6;
    state.counters["back_at_top_MB"] = backAtTop / n / 1e6;
}
BENCHMARK(BM_PickerScrollToBottomAndBack)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor: a screen of rows (identifier and both names, in list order) read
// by bare SQLite per step, continuing from the last row read.
void BM_FloorBareScreenPerStep(benchmark::State& state) {
    const std::string& directory = list_bench::ScratchDatabases::shared().database(int(state.range(0)));
    const std::string path = (std::filesystem::path(directory) / "Kinroll.sqlitedb").string();
    const std::string p = KRModel::sortOrdering() == 0 ? "first" : "last";
    const std::string sql = "SELECT p." + p + "_section, p." + p +
                            "_sort_key, p.id, f.value, l.value FROM persons p "
                            "LEFT JOIN record_values f ON f.record_id = p.id AND f.property = 0 "
                            "LEFT JOIN record_values l ON l.record_id = p.id AND l.property = 1 "
                            "WHERE p.listed = 1 AND (p." +
                            p + "_section, p." + p +
                            "_sort_key, p.id) > (?1, ?2, ?3) "
                            "ORDER BY p." +
                            p + "_section, p." + p + "_sort_key, p.id LIMIT 12";
    std::vector<double> steps;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) std::abort();
        int64_t section = -1, id = -1;
        std::string key;
        Clock::duration iteration{};
        for (bool more = true; more;) {
            const Clock::time_point begun = Clock::now();
            sqlite3_bind_int64(s, 1, section);
            sqlite3_bind_blob(s, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 3, id);
            int rows = 0;
            while (sqlite3_step(s) == SQLITE_ROW) {
                ++rows;
                section = sqlite3_column_int64(s, 0);
                key.assign(static_cast<const char*>(sqlite3_column_blob(s, 1)), size_t(sqlite3_column_bytes(s, 1)));
                id = sqlite3_column_int64(s, 2);
                benchmark::DoNotOptimize(sqlite3_column_text(s, 3));
                benchmark::DoNotOptimize(sqlite3_column_text(s, 4));
            }
            sqlite3_reset(s);
            const Clock::duration took = Clock::now() - begun;
            iteration += took;
            steps.push_back(std::chrono::duration<double, std::micro>(took).count());
            more = rows == 12;
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        state.SetIterationTime(std::chrono::duration<double>(iteration).count());
    }
    state.counters["steps"] = double(steps.size()) / double(state.iterations());
    state.counters["p50_us"] = percentile(steps, 50);
    state.counters["p99_us"] = percentile(steps, 99);
    state.counters["max_us"] = percentile(steps, 100);
}
BENCHMARK(BM_FloorBareScreenPerStep)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
