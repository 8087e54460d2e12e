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
#include <string>
#include <vector>

namespace {

using list_bench::Loads;

// Screens a run scrolls down (the list's first 4,000 screens at most).
constexpr int kMaximumSteps = 4000;

void BM_CarListScrollStep(benchmark::State& state) {
    Loads& loads = Loads::shared();
    const std::string& directory = list_bench::ScratchDatabases::shared().database(int(state.range(0)));
    KRTestSetDatabaseHomeDirectory(directory);
    svc::CarDisplay::standIn().connectDevice(
        false, {svc::CarScreen{svc::kCarScreenIdiom, svc::kCarInteractionKnob, svc::kCarTouchLevelFull}});
    list_bench::ScrollSteps steps;
    for (auto _ : state) {
        base::Ref<tk::Window> window = tk::Window::create();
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
                steps.time([&] { table->setContentOffset({0, std::min(y, bottom)}); });
                loads.run();
            }
            list_bench::ScrollSteps::closeScreen(state, *window, *table);
        }
        steps.endIteration(state, loads);
    }
    steps.report(state);
}
BENCHMARK(BM_CarListScrollStep)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
