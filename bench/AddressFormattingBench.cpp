// Postal-address formatting: one call of KRCreateStringWithAddressDictionary
// for a full address, cycling through countries of different layouts, with and
// without the country name filled in.
#include "KRAddressFormatting.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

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

void BM_CreateStringWithAddressDictionary(benchmark::State& state) {
    const bool addCountryName = state.range(0) != 0;
    const std::vector<base::Dictionary> list = addresses(!addCountryName);
    size_t i = 0;
    for (auto _ : state) {
        std::string text = KRCreateStringWithAddressDictionary(&list[i++ % list.size()], addCountryName);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateStringWithAddressDictionary)->Arg(0)->Arg(1);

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
