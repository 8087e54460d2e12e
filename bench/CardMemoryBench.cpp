// Showing and closing the same person card many times, as a host does all
// day: resident memory after 1,000, 5,000 and 20,000 cards, and what the
// process-wide logs kept. A host keeps none of the logs only tests read, so
// memory stays where it was after the first cards; with recording switched
// on (as the test fixtures do) every card adds its entries.
#include "CardBenchPerson.h"

#include "KPUIContact/KRPersonViewController_Modern.h"

#include "Base/DynamicLoader.h"
#include "Base/RunLoop.h"
#include "Base/TestRecording.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using base::Ref;
using base::RefPtr;

card_bench::CardDatabase& sharedDatabase() {
    static card_bench::CardDatabase database(10, {{4, 4, 2}});
    return database;
}

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void showAndClose(card_bench::CardDatabase& database, tk::Window& window) {
    RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(database.kinroll.ptr());
    auto* person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
    if (!person) std::abort();
    person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(database.kinroll.ptr(), database.shown));
    Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(person);
    window.setRootViewController(navigation.ptr());
    window.makeKeyAndVisible();
    base::RunLoop::main().runUntilIdle();
    window.layoutIfNeeded();
    window.setRootViewController(nullptr);
    base::RunLoop::main().runUntilIdle();
}

// Argument: 1 with recording on, 0 as a host runs.
void BM_ShowAndCloseTheSameCard(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase();
    base::TestRecording::set(state.range(0) != 0);
    tk::Recorder::shared().clear();
    for (auto _ : state) {
        Ref<tk::Window> window = tk::Window::create();
        double after1000 = 0, after5000 = 0;
        for (int card = 1; card <= 20000; ++card) {
            showAndClose(database, *window);
            if (card == 1000) after1000 = residentMegabytes();
            if (card == 5000) after5000 = residentMegabytes();
        }
        const double after20000 = residentMegabytes();
        state.counters["rss_mb_after_1000"] = after1000;
        state.counters["rss_mb_after_5000"] = after5000;
        state.counters["rss_mb_after_20000"] = after20000;
        state.counters["rss_mb_growth_1000_to_20000"] = after20000 - after1000;
        state.counters["recorder_entries"] = double(tk::Recorder::shared().events().size());
        state.counters["loader_requests"] = double(base::DynamicLoader::shared().loadRequests().size());
    }
    tk::Recorder::shared().clear();
    base::TestRecording::set(std::nullopt);
}
BENCHMARK(BM_ShowAndCloseTheSameCard)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
