// Done on the legacy new-contact editor, in databases of 10,000 and 100,000
// generated people: a name and a number typed on the card, then Done, which
// writes the card into the new record, adds it, links it with the people of
// another account who bear the same name (three of them) and saves.
// Only Done is timed; the editor is made and filled outside the timing.
#include "ListBenchPeople.h"

#include "KRNamePropertyGroup.h"
#include "KRNewPersonViewController_Legacy.h"
#include "KRPersonTableViewDataSource.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

namespace {

using base::Ref;
using base::RefPtr;

// A handle on the generated database of `people`, holding three people named
// "Ann Lee" in an account of their own.
Ref<KRKinroll> databaseOf(int people) {
    static std::map<int, RefPtr<KRKinroll>> handles;
    RefPtr<KRKinroll>& handle = handles[people];
    if (!handle) {
        handle = KRKinrollCreateWithDatabaseDirectory(list_bench::ScratchDatabases::shared().database(people));
        if (!handle) std::abort();
        base::RunLoop::main().adoptCurrentThreadAsMain();
        KRTestSourceSeed seed;
        seed.name = "Elsewhere";
        KRRecordRef elsewhere = KRTestSeedSource(handle.get(), seed);
        for (int i = 0; i < 3; ++i) {
            Ref<KRRecord> ann = KRPersonCreateInSource(elsewhere);
            if (!KRRecordSetValue(ann.ptr(), kKRPersonFirstNameProperty, base::Value("Ann")) ||
                !KRRecordSetValue(ann.ptr(), kKRPersonLastNameProperty, base::Value("Lee")) ||
                !KRKinrollAddRecord(handle.get(), ann.ptr()))
                std::abort();
        }
        if (!KRKinrollSave(handle.get())) std::abort();
        base::RunLoop::main().runUntilIdle();
    }
    return *handle;
}

void BM_NewPersonDone(benchmark::State& state) {
    Ref<KRKinroll> kinroll = databaseOf(int(state.range(0)));
    size_t linked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ref<KRNewPersonViewController_Legacy> editor = KRNewPersonViewController_Legacy::init();
        editor->setKinroll(kinroll.ptr());
        editor->view();
        KRNamePropertyGroup* names = editor->dataSource()->namePropertyGroup();
        names->setValue_atRow(base::Value("Ann"), names->rowForProperty(kKRPersonFirstNameProperty));
        names->setValue_atRow(base::Value("Lee"), names->rowForProperty(kKRPersonLastNameProperty));
        tk::BarButtonItem* done = editor->navigationItem()->rightBarButtonItem();
        state.ResumeTiming();

        done->sendAction();

        state.PauseTiming();
        KRRecordRef saved = editor->displayedPerson();
        if (KRRecordGetRecordID(saved) == kKRRecordInvalidID) std::abort();
        linked = KRPersonCopyArrayOfAllLinkedPeople(saved).size();
        // Back to the same database for the next round.
        if (!KRKinrollRemoveRecord(kinroll.ptr(), saved) || !KRKinrollSave(kinroll.ptr())) std::abort();
        base::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
    }
    state.counters["linked"] = double(linked);
}
BENCHMARK(BM_NewPersonDone)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
