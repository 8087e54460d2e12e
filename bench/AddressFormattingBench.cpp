// Postal-address formatting: one call of KRCreateStringWithAddressDictionary
// for a full address, cycling through countries of different layouts, with and
// without the country name filled in.
#include "KRAddressFormatting.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Builds eight addresses that differ only in their country code, given in mixed case. Callers
// build the list before their timed loop, which keeps its cost out of the results.
std::vector<base::Dictionary> addresses(bool withCountry) {
    std::vector<base::Dictionary> out;
    for (const char* code : {"us", "DE", "jp", "gb", "br", "in", "fr", "cn"}) {
        base::Dictionary address{{"Street", "1 Infinite Loop\nBuilding 4"},
                                 {"City", "Springfield"},
                                 {"State", "IL"},
                                 {"ZIP", "62701"},
                                 {"CountryCode", code}};
        if (withCountry) address.set("Country", "Somewhere");
        out.push_back(std::move(address));
    }
    return out;
}

// Argument 0 formats addresses that already hold a country, with the flag off; argument 1 leaves
// Country out and turns the flag on, so the name has to come from the formatter.
void BM_CreateStringWithAddressDictionary(benchmark::State& state) {
    const bool addCountryName = state.range(0) != 0;
    const std::vector<base::Dictionary> list = addresses(!addCountryName);
    size_t i = 0;
    for (auto _ : state) {
        // The index wraps at eight, so iteration 8 is back at "us" and the layouts get near-equal
        // shares of the run.
        std::string text = KRCreateStringWithAddressDictionary(&list[i++ % list.size()], addCountryName);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateStringWithAddressDictionary)->Arg(0)->Arg(1);

// The formatting's floor: the same addresses' values looked up and joined,
// with no format, trimming or country name.
void BM_CreateStringWithAddressDictionaryFloorJoin(benchmark::State& state) {
    const std::vector<base::Dictionary> list = addresses(true);
    size_t i = 0;
    for (auto _ : state) {
        const base::Dictionary& address = list[i++ % list.size()];
        std::string text;
        for (const char* key : {"Street", "City", "State", "ZIP", "Country"}) {
            const base::Value* value = address.find(key);
            const std::string* part = value ? value->asString() : nullptr;
            // A missing key or a value that is not a string is skipped before the separator is
            // added, so it leaves no blank line.
            if (!part) continue;
            // Breaks go only between parts: the first address becomes "1 Infinite Loop\nBuilding
            // 4\nSpringfield\nIL\n62701\nSomewhere".
            if (!text.empty()) text += '\n';
            text += *part;
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateStringWithAddressDictionaryFloorJoin);

// Uses addresses with the country filled in and a fixed false flag, the same input as argument 0
// above, so the two figures can be compared.
void BM_CreateStringForAddress(benchmark::State& state) {
    const std::vector<base::Dictionary> list = addresses(true);
    size_t i = 0;
    for (auto _ : state) {
        std::string text = KRCreateStringForAddress(&list[i++ % list.size()], false);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateStringForAddress);

}  // namespace
