// The main thread's share of a keystroke of the contact list's name search
// at 1k, 10k and 100k generated people: the search runs on the controller's
// queue worker; what is timed is the main thread taking its batches (the
// results, the results table, the empty label), from the first delivery to
// the last. Counters: main-thread time per keystroke and per match, and the
// matches of the keystroke.
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRMembersController.h"
#include "ListBenchPeople.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The list screen's side of the controller.
class Screen final : public base::Object, public KRMembersControllerDelegate {
public:
    explicit Screen(base::Ref<KRModel> model) : m_model(std::move(model)) {}
    bool showInsertEditorForPerson_animate(KRRecordRef, bool) override { return true; }
    bool showCardForPerson_animate(KRRecordRef, bool) override { return true; }
    void personWasSelected(KRRecordRef) override {}
    int64_t behavior() override { return 0; }
    bool membersController_shouldAllowSelectingPersonWithRecordID(KRMembersController*, KRRecordID) override {
        return true;
    }
    void membersControllerWillStartSearching(KRMembersController*) override {}
    void membersControllerWillEndSearching(KRMembersController*) override {}
    void membersControllerDidEndSearching(KRMembersController*) override {}
    void membersControllerDidEndServerSearch(KRMembersController*) override {}
    KRModel* model() override { return m_model.ptr(); }

private:
    base::Ref<KRModel> m_model;
};

// One keystroke: the text `text`, searched on a fresh handle.
void keystroke(benchmark::State& state, const char* text) {
    const std::string& directory = list_bench::ScratchDatabases::shared().database(int(state.range(0)));
    double mainTotal = 0;
    size_t matches = 0;
    for (auto _ : state) {
        base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
        base::Ref<Screen> screen = base::adoptRef(new Screen(KRModel::initWithKinroll(kinroll.ptr())));
        base::Ref<KRMembersController> controller = KRMembersController::initWithKinroll(kinroll.ptr());
        controller->setMembersControllerDelegate(screen.ptr());
        controller->contentView();
        controller->__searchController()->setActive(true);
        base::RunLoop::main().runUntilIdle();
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
    }
    const double n = double(state.iterations());
    state.counters["main_ms"] = mainTotal / n / 1000;
    state.counters["matches"] = double(matches);
    state.counters["main_us_per_match"] = matches ? mainTotal / n / double(matches) : 0;
    base::RunLoop::main().reset();
}

void BM_KeystrokeOneLetter(benchmark::State& state) { keystroke(state, "m"); }
void BM_KeystrokeTwoLetters(benchmark::State& state) { keystroke(state, "ma"); }
BENCHMARK(BM_KeystrokeOneLetter)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeTwoLetters)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
