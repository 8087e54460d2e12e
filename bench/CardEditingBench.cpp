// Entering and leaving edit mode on the legacy card: a card of three linked
// people with about 200 values in all (the "values" counter), a few actions
// of each grouping, in a phone-sized table. One iteration is one animated
// switch (the table's batch of section and row changes, the shown rows laid
// out again); the switch back is made outside the timing. The animation's
// messages are let run outside the timing too.
#include "CardBenchActions.h"
#include "LinkedCardBenchPeople.h"

#include "KRPersonTableViewDataSource.h"
#include "KRStyleProvider.h"

#include "Base/RunLoop.h"
#include "Toolkit/TableView.h"

#include <benchmark/benchmark.h>

namespace {

using base::Ref;

using card_bench_actions::addAction;
using card_bench_actions::Target;

// Values per property and person giving the card about 200 values.
constexpr int kValuesPerPropertyAndPerson = 12;

void BM_SwitchEditingOnALargeLinkedCard(benchmark::State& state) {
    KRInitialize();
    base::RunLoop::main().adoptCurrentThreadAsMain();
    const bool entering = state.range(0) != 0;
    {
        linked_card_bench::LinkedCard card(kValuesPerPropertyAndPerson);
        Ref<KRPersonTableViewDataSource> source = KRPersonTableViewDataSource::init();
        Ref<Target> target = base::makeRef<Target>();
        Ref<tk::TableView> table =
            tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStyleGrouped);
        source->setKinroll(card.kinroll.ptr());
        source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        source->setPeople(card.people);
        source->setDisplayedProperties_andRefreshUI(KRPersonAdditions::copyDefaultDisplayedProperties(), false);
        source->resetPropertyGroupStores();
        source->setAllowsEditing(true);
        source->setAllowsActions(true);
        addAction(*source, *target, "top", -1, kKRPersonTableActionGroupingTop);
        addAction(*source, *target, "email inline", kKRPersonEmailProperty, kKRPersonTableActionGroupingInline);
        addAction(*source, *target, "address section", kKRPersonAddressProperty, 5);
        addAction(*source, *target, "card", -1, 7);
        addAction(*source, *target, "bottom", -1, kKRPersonTableActionGroupingBottom);
        source->setTableView(table);
        table->reloadData();
        table->layoutIfNeeded();

        for (auto _ : state) {
            state.PauseTiming();
            if (source->isEditing() == entering) {
                source->setEditing_animated(!entering, true);
                table->layoutIfNeeded();
            }
            base::RunLoop::main().runUntilIdle();
            state.ResumeTiming();
            source->setEditing_animated(entering, true);
            table->layoutIfNeeded();
        }
        int64_t values = 0;
        if (const KRPropertyGroupList* groups = source->propertyGroupsForEditing(false))
            for (const auto& group : *groups) values += group->itemCount();
        state.counters["values"] = double(values);
        state.counters["sections"] = double(table->numberOfSections());
        source->setTableView(nullptr);
    }
    base::RunLoop::main().reset();
}
BENCHMARK(BM_SwitchEditingOnALargeLinkedCard)->ArgNames({"entering"})->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
