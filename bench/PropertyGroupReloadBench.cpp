// Reloading the legacy card's sections: every property group of the default
// property list for a card of three linked people, each holding `n` values of
// every multi-value property (half of them equal across the people but
// written differently, so that the merge has work to do) and one value of
// each single-value property. The cost should grow with the number of values,
// not with their square: merge keys are computed once per value and looked up
// in a hash table.
#include "LinkedCardBenchPeople.h"

#include "KRPersonAdditions.h"
#include "KRPropertyGroup.h"
#include "KRStyleProvider.h"
#include "KRUIPerson.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using base::Ref;
using linked_card_bench::LinkedCard;

void BM_ReloadEveryDefaultGroupOfThreeLinkedPeople(benchmark::State& state) {
    KRInitialize();
    const int values = int(state.range(0));
    LinkedCard card(values);
    auto style = KRStyleProvider::defaultStyleProvider();
    std::vector<Ref<KRPropertyGroup>> groups;
    for (KRPropertyID property : KRPersonAdditions::copyDefaultDisplayedProperties()) {
        auto group = KRPropertyGroup::initWithProperty_context(property, 0);
        group->setStyleProvider(style.ptr());
        group->setPeople(card.people);
        groups.push_back(group);
    }
    int64_t items = 0;
    for (auto _ : state) {
        items = 0;
        for (const auto& group : groups) {
            group->reloadFromModel();
            items += group->itemCount();
        }
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
    state.counters["per_value"] = benchmark::Counter(
        double(values) * 3 * groups.size(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(values);
}
BENCHMARK(BM_ReloadEveryDefaultGroupOfThreeLinkedPeople)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
