// The postal-address editor's rebuild after a country is picked: the new
// rows laid out from the country's format, every row's cell filled again
// from the address and shown, alternating between countries of different
// formats (one of two countries with the street last, and one with it first).
#include "KPUIContact/KRPostalAddressEditorView.h"

#include "Base/RunLoop.h"
#include "KPUIContact/KPPostalAddress.h"

#include <benchmark/benchmark.h>

namespace {

void BM_AddressEditorRebuildAfterCountryChange(benchmark::State& state) {
    base::RunLoop::main().adoptCurrentThreadAsMain();
    base::Ref<KRPostalAddressEditorView> editor = KRPostalAddressEditorView::initWithFrame(tk::Rect{{0, 0}, {320, 400}});
    editor->setAddress(KPPostalAddress::postalAddressWithDictionary({{"Street", base::Value("1 Main St\nApt 4")},
                                                                     {"City", base::Value("Springfield")},
                                                                     {"State", base::Value("IL")},
                                                                     {"ZIP", base::Value("62701")},
                                                                     {"CountryCode", base::Value("us")}})
                           .ptr());
    base::Ref<KRCountryPickerController> picker = KRCountryPickerController::initWithFormfileName_bundle({}, nullptr);
    const char* countries[] = {"jp", "de", "gb", "us"};
    size_t next = 0;
    for (auto _ : state) {
        editor->countryPicker_didPickCountryCode(picker.ptr(), countries[next++ % std::size(countries)]);
        editor->tableView()->layoutIfNeeded();
        benchmark::DoNotOptimize(editor->textFields().size());
    }
    state.SetItemsProcessed(state.iterations());
    // The fields of the last country's rows, all shown.
    state.counters["fields"] = double(editor->textFields().size());
    base::RunLoop::main().reset();
}
BENCHMARK(BM_AddressEditorRebuildAfterCountryChange);

}  // namespace
