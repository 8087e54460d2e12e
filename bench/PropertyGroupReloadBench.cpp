// Reloading the legacy card's sections: every property group of the default
// property list for a card of three linked people, each holding `n` values of
// every multi-value property (half of them equal across the people but
// written differently, so that the merge has work to do) and one value of
// each single-value property. The cost should grow with the number of values,
// not with their square: merge keys are computed once per value and looked up
// in a hash table.
#include "ScratchDirectory.h"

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
using base::Value;

// Value i of a property for person p: even values are shared by the three
// people (in their own spelling), odd ones are the person's own.
Value valueFor(KRPropertyID property, int person, int i) {
    const bool shared = i % 2 == 0;
    const std::string tag = shared ? std::to_string(i) : std::to_string(person) + "-" + std::to_string(i);
    switch (property) {
    case kKRPersonPhoneProperty: {
        const int number = shared ? 1000 + i : 5000 + person * 1000 + i;
        return Value(person == 0 ? "+1 415 555 " + std::to_string(number) : "+1415555" + std::to_string(number));
    }
    case kKRPersonDateProperty:
        return Value(base::Date{double(86400 * (shared ? i : 10000 + person * 1000 + i)) + 43200});
    case kKRPersonAddressProperty:
        return Value(base::Dictionary{
            {"Street", Value(tag + " Main Street")}, {"City", Value("Springfield")}, {"CountryCode", Value("us")}});
    case kKRPersonSocialProfileProperty:
        return Value(base::Dictionary{{"service", Value("twitter")}, {"username", Value("user" + tag)}});
    case kKRPersonInstantMessageProperty:
        return Value(base::Dictionary{{"service", Value("Jabber")}, {"username", Value("user" + tag)}});
    default: return Value("value " + tag + (person == 1 && shared ? "\r\n" : "\n") + "@example.org");
    }
}

struct LinkedCard {
    bench_support::ScratchDirectory folder{"kinroll-group-bench"};
    Ref<KRKinroll> kinroll;
    std::vector<Ref<KRUIPerson>> people;

    explicit LinkedCard(int values) : kinroll(open(folder.path())) {
        const std::vector<KRPropertyID> properties = KRPersonAdditions::copyDefaultDisplayedProperties();
        for (int p = 0; p < 3; ++p) {
            std::map<KRPropertyID, Value> record;
            for (KRPropertyID property : properties) {
                const KRPropertyType type = KRPersonGetTypeOfProperty(property);
                if (property == kKRPersonSoundProperty || type == kKRInvalidPropertyType) continue;
                if (!(type & kKRMultiValueMask)) {
                    record[property] = property == kKRPersonBirthdayProperty ? Value(base::Date{43200.0 + 86400 * p})
                                                                             : Value("note of " + std::to_string(p));
                    continue;
                }
                Ref<KRMultiValue> list = KRMultiValueCreateMutable(type);
                for (int i = 0; i < values; ++i)
                    KRMultiValueAddValueAndLabel(list.ptr(), valueFor(property, p, i),
                                                 i % 3 ? kKRHomeLabel : kKRWorkLabel, nullptr);
                record[property] = Value(base::RefPtr<base::Object>(list.ptr()));
            }
            people.push_back(*KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.ptr(), nullptr, record)));
        }
        if (!people[0]->linkToPerson(*people[1]) || !people[0]->linkToPerson(*people[2]) || !KRKinrollSave(kinroll.ptr()))
            std::abort();
    }
    static Ref<KRKinroll> open(const std::string& folder) {
        base::RefPtr<KRKinroll> made = KRKinrollCreateWithDatabaseDirectory(folder);
        if (!made) std::abort();
        return *made;
    }
};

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
