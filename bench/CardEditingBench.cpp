// Entering and leaving edit mode on the legacy card: a card of three linked
// people with about 200 values in all (the "values" counter), a few actions
// of each grouping, in a phone-sized table. One iteration is one animated
// switch (the table's batch of section and row changes, the shown rows laid
// out again); the switch back is made outside the timing. The animation's
// messages are let run outside the timing too.
#include "CardBenchActions.h"
#include "LinkedCardBenchPeople.h"

#include "KRMultiCell.h"
#include "KRMultiCellContentView.h"
#include "KRPersonTableViewDataSource.h"
#include "KRStyleProvider.h"

#include "Base/RunLoop.h"
#include "Toolkit/TableView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using base::Ref;

using card_bench_actions::addAction;
using card_bench_actions::Target;

// Values per property and person giving the card about 200 values.
constexpr int kValuesPerPropertyAndPerson = 12;

// The card's people on an editable data source with the default properties.
void showCard(KRPersonTableViewDataSource& source, const linked_card_bench::LinkedCard& card) {
    source.setKinroll(card.kinroll.ptr());
    source.setStyleProvider(KRStyleProvider::defaultStyleProvider());
    source.setPeople(card.people);
    source.setDisplayedProperties_andRefreshUI(KRPersonAdditions::copyDefaultDisplayedProperties(), false);
    source.resetPropertyGroupStores();
    source.setAllowsEditing(true);
}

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
        showCard(*source, card);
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

// One keystroke in the first phone row of the same large card in edit mode:
// the row reports its new text, the card's delegate writes it into the
// group and the table lays out again. The text grows a digit a keystroke and
// starts again after 12. The counters give the main-thread time per
// keystroke at the median and the 99th percentile, in microseconds.
void BM_KeystrokeInAValueRowOfALargeLinkedCard(benchmark::State& state) {
    KRInitialize();
    base::RunLoop::main().adoptCurrentThreadAsMain();
    {
        linked_card_bench::LinkedCard card(kValuesPerPropertyAndPerson);
        Ref<KRPersonTableViewDataSource> source = KRPersonTableViewDataSource::init();
        Ref<tk::TableView> table =
            tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStyleGrouped);
        showCard(*source, card);
        source->setTableView(table);
        table->reloadData();
        source->setEditing_animated(true, false);
        table->layoutIfNeeded();
        base::RunLoop::main().runUntilIdle();

        const KRPropertyGroupList* groups = source->propertyGroupsForEditing(true);
        const int64_t section = groups
                                    ? source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
                                          kKRPersonPhoneProperty, 0, *groups, true)
                                    : kKRPersonTableNotFound;
        auto* cell = section == kKRPersonTableNotFound
                         ? nullptr
                         : dynamic_cast<KRMultiCell*>(table->cellForRowAtIndexPath(tk::IndexPath{section, 0}));
        KRMultiCellContentView* row = cell ? cell->multiCellContentView() : nullptr;
        if (!row) {
            state.SkipWithError("no phone row");
        } else {
            std::vector<double> micros;
            std::string text = "+1 415 555 ";
            const size_t base = text.size();
            for (auto _ : state) {
                if (text.size() >= base + 12) text.resize(base);
                text.push_back(char('0' + text.size() % 10));
                const auto start = std::chrono::steady_clock::now();
                row->entryField_valueDidChange_forKey(nullptr, base::Value(text), base::Value());
                table->layoutIfNeeded();
                micros.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            }
            KRPropertyGroup* phones = source->propertyGroupForProperty_context(kKRPersonPhoneProperty, 0);
            if (!phones || !phones->hasChanges()) state.SkipWithError("the keystrokes did not reach the phone group");
            std::sort(micros.begin(), micros.end());
            auto at = [&](double q) { return micros.empty() ? 0 : micros[size_t(q * double(micros.size() - 1))]; };
            state.counters["p50_us"] = at(0.50);
            state.counters["p99_us"] = at(0.99);
        }
        source->setTableView(nullptr);
    }
    base::RunLoop::main().reset();
}
BENCHMARK(BM_KeystrokeInAValueRowOfALargeLinkedCard)->Unit(benchmark::kMicrosecond);

}  // namespace
