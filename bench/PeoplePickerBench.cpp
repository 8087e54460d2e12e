// The people picker from creation to its first screen of drawn rows, at 1k,
// 10k and 100k generated people, beside a bare SQLite read of the same rows
// (the section counts and the first screen's names) from the same file in the
// same run. Each picker opens on a fresh database handle and is shown in a
// window whose list is laid out and drawn; the list's background loads are
// left queued, so the figure is what the person waits for before the first
// rows appear.
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"
#include "ListBenchPeople.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Loads the list would start in the background; never run here.
std::vector<std::function<void()>>& queuedLoads() {
    static std::vector<std::function<void()>> loads;
    return loads;
}

const std::string& databaseOf(int people) {
    static const bool queued = [] {
        KRModel::setBackgroundThreadStarter([](std::function<void()> task) {
            queuedLoads().push_back(std::move(task));
            return true;
        });
        return true;
    }();
    (void)queued;
    return list_bench::ScratchDatabases::shared().database(people);
}

void BM_PickerToFirstDrawnScreen(benchmark::State& state) {
    const std::string& directory = databaseOf(int(state.range(0)));
    base::Ref<tk::Window> window = tk::Window::create();
    int64_t drawnRows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
        state.ResumeTiming();

        base::Ref<KRPeoplePickerNavigationController> picker =
            KRPeoplePickerNavigationController::initWithKinroll(kinroll.ptr());
        window->setRootViewController(picker.ptr());
        base::RunLoop::main().runUntilIdle();
        tk::TableView* table = picker->membersViewController()->membersController()->tableView();
        window->layoutIfNeeded();
        gfx::Bitmap drawn = tk::renderViewHierarchy(*table);
        benchmark::DoNotOptimize(drawn);

        state.PauseTiming();
        drawnRows = int64_t(table->visibleCells().size());
        if (drawnRows == 0) state.SkipWithError("no rows drawn");
        window->setRootViewController(nullptr);
        base::RunLoop::main().runUntilIdle();
        queuedLoads().clear();
        base::RunLoop::main().reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(drawnRows);
}
BENCHMARK(BM_PickerToFirstDrawnScreen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: a reader that opens the file, counts each section and reads the
// names of the first screen of rows in list order.
void BM_FloorBareFirstScreen(benchmark::State& state) {
    const std::string& directory = databaseOf(int(state.range(0)));
    const std::string path = (std::filesystem::path(directory) / "Kinroll.sqlitedb").string();
    const std::string p = KRModel::sortOrdering() == 0 ? "first" : "last";
    const std::string sections = "SELECT " + p + "_section, count(*) FROM persons WHERE listed = 1 GROUP BY " + p +
                                 "_section ORDER BY " + p + "_section";
    const std::string rows = "SELECT p.id, f.value, l.value FROM persons p "
                             "LEFT JOIN record_values f ON f.record_id = p.id AND f.property = 0 "
                             "LEFT JOIN record_values l ON l.record_id = p.id AND l.property = 1 "
                             "WHERE p.listed = 1 ORDER BY p." +
                             p + "_section, p." + p + "_sort_key, p.id LIMIT 13";
    int64_t read = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
        int64_t count = 0;
        for (const std::string* sql : {&sections, &rows}) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql->c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
            while (sqlite3_step(statement) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(statement, 1));
                ++count;
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        read = count;
    }
    state.counters["results"] = double(read);
}
BENCHMARK(BM_FloorBareFirstScreen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
