// Text of hostile sizes in the contact list:
//   - a list row's name of 2,000, 8,000 and 100,000 characters shortened to
//     the row (KRMemberNameView); counter: the width measurements it took;
//   - 25,000 and 100,000 characters put into the search field of a list of
//     1,000 generated people, pasted (one change) and typed (one change per
//     character, as the keyboard does), until the search has ended and its
//     results are on the main thread.
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "KRMemberNameView.h"
#include "KRMemberNameViewCache.h"
#include "KRMembersController.h"
#include "KRModel.h"
#include "KRStyleProvider.h"
#include "ListBenchPeople.h"
#include "ListBenchScreen.h"
#include "Toolkit/Pasteboard.h"
#include "Toolkit/SearchBar.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// `length` characters of name-like words.
std::string longText(size_t length) {
    list_bench::NameGenerator names;
    std::string text;
    while (text.size() < length) text += names.firstName() + " ";
    text.resize(length);
    return text;
}

void BM_ShortenLongName(benchmark::State& state) {
    list_bench::ScratchDatabases::shared();  // the library's set-up and a scratch preferences folder
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    KRMemberNameViewCache& cache = KRMemberNameViewCache::sharedInstance();
    const std::string text = longText(size_t(state.range(0)));
    int measurements = 0, iteration = 0;
    for (auto _ : state) {
        // Another name each time: measured widths are kept per text.
        state.PauseTiming();
        const KRMemberNameRuns name{
            {std::to_string(iteration++) + text, cache.regularTextAttributesForStyleProvider(*provider)},
            {" ", cache.regularTextAttributesForStyleProvider(*provider)},
            {"Østergaard", cache.boldTextAttributesForStyleProvider(*provider)}};
        measurements = 0;
        state.ResumeTiming();
        KRMemberNameRuns shortened =
            KRMemberNameView::_shortenedName_toFitWidth(name, 290, [&](const KRMemberNameRuns& runs) {
                ++measurements;
                return KRMemberNameView::_widthOfName(runs);
            });
        benchmark::DoNotOptimize(shortened);
    }
    state.counters["measurements"] = measurements;
}
BENCHMARK(BM_ShortenLongName)->Arg(2000)->Arg(8000)->Arg(100000)->Unit(benchmark::kMillisecond);


void searchText(benchmark::State& state, bool paste) {
    const std::string& directory = list_bench::ScratchDatabases::shared().database(1000);
    const std::string text = longText(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        base::Ref<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory).releaseNonNull();
        base::Ref<list_bench::Screen> screen =
            base::adoptRef(new list_bench::Screen(KRModel::initWithKinroll(kinroll.ptr())));
        base::Ref<KRMembersController> controller = list_bench::searchingController(kinroll.ptr(), *screen);
        tk::TextField* field = controller->__searchBar()->searchField();
        tk::Pasteboard::generalPasteboard().setString(text);
        state.ResumeTiming();

        if (paste) field->paste(nullptr);
        else field->insertText(text);
        controller->operationQueue().waitUntilAllOperationsAreFinished();
        base::RunLoop::main().runUntilIdle();

        state.PauseTiming();
        controller->__searchController()->setActive(false);
        base::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
    }
    base::RunLoop::main().reset();
}

void BM_PasteIntoSearchField(benchmark::State& state) { searchText(state, true); }
void BM_TypeIntoSearchField(benchmark::State& state) { searchText(state, false); }
BENCHMARK(BM_PasteIntoSearchField)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeIntoSearchField)->Arg(25000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
