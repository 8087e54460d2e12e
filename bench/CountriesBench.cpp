// A country's name from its code, as address formatting fills it in: one call
// of base::Countries::displayName, cycling through codes in either case and
// one that names no country.
#include "Base/Countries.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_CountryDisplayName(benchmark::State& state) {
    const char* const codes[] = {"us", "DE", "jp", "gb", "br", "in", "fr", "zz"};
    size_t i = 0;
    for (auto _ : state) {
        std::string name = base::Countries::displayName(codes[i++ % std::size(codes)], std::string("en_US"));
        benchmark::DoNotOptimize(name);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CountryDisplayName);

}  // namespace
