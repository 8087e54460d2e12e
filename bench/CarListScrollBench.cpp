// The car-display list of 10k and 100k generated people scrolled from the top
// down, one screen a step, on a knob-driven car screen, with the list's loads
// run on their own threads between steps (as between frames). Every row shown
// asks whether its person can be chosen, which builds her contact and looks
// for a phone number or an address. Counted: the main thread's processor time
// of each step (percentiles, the longest, and how many took over 2 ms).
#include "KRDashlineContactsBrowserViewController.h"
#include "ListBenchPeople.h"
#include "ListBenchScroll.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/CarDisplay.h"
#include "Toolkit/TableView.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = list_bench::ThreadClock;
using list_bench::Loads;
using list_bench::percentile;

// Screens a run scrolls down (the list's first 4,000 screens at most).
constexpr int kMaximumSteps = 4000;

void BM_CarListScrollStep(benchmark::State& state) {
    Loads& loads = Loads::shared();
    const std::string& directory = list_bench::ScratchDatabases::shared().database(int(state.range(0)));
    KRTestSetDatabaseHomeDirectory(directory);
    svc::CarDisplay::standIn().connectDevice(
        false, {svc::CarScreen{svc::kCarScreenIdiom, svc::kCarInteractionKnob, svc::kCarTouchLevelFull}});
    std::vector<double> steps;
    double over2ms = 0;
    for (auto _ : state) {
        base::Ref<tk::Window> window = tk::Window::create();
        Clock::duration iteration{};
        {
            base::Ref<KRDashlineContactsBrowserViewController> browser = KRDashlineContactsBrowserViewController::init();
            window->setRootViewController(browser.ptr());
            base::RunLoop::main().runUntilIdle();
            window->layoutIfNeeded();
            loads.run();
            tk::TableView* table = browser->listViewController()->tableView();
            const float screen = table->bounds().size.height;
            const float bottom = std::max(0.0f, table->contentSize().height - screen);
            int taken = 0;
            for (float y = screen; y < bottom + screen && taken < kMaximumSteps; y += screen, ++taken) {
                const Clock::time_point begun = Clock::now();
                table->setContentOffset({0, std::min(y, bottom)});
                const Clock::duration took = Clock::now() - begun;
                iteration += took;
                steps.push_back(std::chrono::duration<double, std::micro>(took).count());
                if (took > std::chrono::milliseconds(2)) ++over2ms;
                loads.run();
            }
            if (table->visibleCells().empty()) state.SkipWithError("no rows shown");
            window->setRootViewController(nullptr);
            base::RunLoop::main().runUntilIdle();
        }
        loads.drop();
        base::RunLoop::main().reset();
        state.SetIterationTime(std::chrono::duration<double>(iteration).count());
    }
    const double n = double(state.iterations());
    state.counters["steps"] = double(steps.size()) / n;
    state.counters["p50_us"] = percentile(steps, 50);
    state.counters["p99_us"] = percentile(steps, 99);
    state.counters["max_us"] = percentile(steps, 100);
    state.counters["over_2ms"] = over2ms / n;
}
BENCHMARK(BM_CarListScrollStep)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
