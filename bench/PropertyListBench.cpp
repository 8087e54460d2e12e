// Reading outside files with many keys: a property list holding one dictionary
// and a string table, each of 10,000 and 80,000 distinct keys. The time of a
// read should grow with the key count, not with its square.
#include "Base/Bundle.h"
#include "Base/PropertyList.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string keyName(int64_t i) { return "KEY_" + std::to_string(i * 7919 % 1000003); }

std::string propertyListText(int64_t keys) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int64_t i = 0; i < keys; ++i)
        text += "\t<key>" + keyName(i) + "</key>\n\t<string>value " + std::to_string(i) + "</string>\n";
    return text + "</dict>\n</plist>\n";
}

std::string stringTableText(int64_t keys) {
    std::string text = "/* generated */\n";
    for (int64_t i = 0; i < keys; ++i) text += "\"" + keyName(i) + "\" = \"value " + std::to_string(i) + "\";\n";
    return text;
}

void BM_ReadPropertyListKeys(benchmark::State& state) {
    const std::string text = propertyListText(state.range(0));
    for (auto _ : state) {
        auto value = base::PropertyList::parse(text);
        if (!value || value->asDictionary()->size() != size_t(state.range(0))) state.SkipWithError("not read");
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPropertyListKeys)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_ReadStringTableKeys(benchmark::State& state) {
    const std::string text = stringTableText(state.range(0));
    for (auto _ : state) {
        auto table = base::parseStringTable(text);
        if (!table || table->size() != size_t(state.range(0))) state.SkipWithError("not read");
        benchmark::DoNotOptimize(table);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadStringTableKeys)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace
