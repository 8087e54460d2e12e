// Answering the legacy card table's questions about sections and rows: a card
// of three linked people with 20 values of every property of the default
// list, a few actions of each grouping, in display and edit mode. Every
// question lays the card out again, as the table asks them: the number of
// sections, the rows of each section, and for every row whom it belongs to,
// which item it stands for and its height (a value row measured without a
// view). One iteration answers the questions of one screen (the counts of
// every section, then the first 13 rows, what a 548-point table of 44-point
// rows shows) or, with screen 0, of every row of the whole card; "questions"
// counts them. The second benchmark asks one row's height alone.
#include "CardBenchActions.h"
#include "LinkedCardBenchPeople.h"

#include "KRPersonTableViewDataSource.h"
#include "KRStyleProvider.h"

#include "Toolkit/TableView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

using card_bench_actions::addAction;
using card_bench_actions::Target;

// The card of three linked people with 20 values per property, its actions
// added, fed to a table of a phone's width.
struct BenchCard {
    explicit BenchCard(bool editing) : card(20) {
        source->setKinroll(card.kinroll.ptr());
        source->setStyleProvider(KRStyleProvider::defaultStyleProvider());
        source->setPeople(card.people);
        source->setDisplayedProperties_andRefreshUI(KRPersonAdditions::copyDefaultDisplayedProperties(), false);
        source->resetPropertyGroupStores();
        source->setAllowsActions(true);
        addAction(*source, *target, "top", -1, kKRPersonTableActionGroupingTop);
        addAction(*source, *target, "email inline", kKRPersonEmailProperty, kKRPersonTableActionGroupingInline);
        addAction(*source, *target, "address section", kKRPersonAddressProperty, 5);
        addAction(*source, *target, "card", -1, 7);
        addAction(*source, *target, "bottom", -1, kKRPersonTableActionGroupingBottom);
        source->setEditing(editing);
        source->setTableView(table);
    }
    ~BenchCard() { source->setTableView(nullptr); }

    linked_card_bench::LinkedCard card;
    Ref<KRPersonTableViewDataSource> source = KRPersonTableViewDataSource::init();
    Ref<Target> target = base::makeRef<Target>();
    Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 548), tk::TableViewStyleGrouped);
};

void BM_AnswerEverySectionAndRowQuestionOfALinkedCard(benchmark::State& state) {
    KRInitialize();
    const bool editing = state.range(0) != 0;
    const int64_t screenRows = state.range(1) ? state.range(1) : INT64_MAX;
    BenchCard bench(editing);
    KRPersonTableViewDataSource* source = bench.source.ptr();
    tk::TableView* table = bench.table.ptr();

    int64_t questions = 0, rows = 0;
    for (auto _ : state) {
        questions = 0;
        rows = 0;
        const int64_t sections = source->numberOfSectionsInTableView(table);
        ++questions;
        std::vector<int64_t> counts;
        for (int64_t section = 0; section < sections; ++section) {
            counts.push_back(source->tableView_numberOfRowsInSection(table, section));
            ++questions;
        }
        for (int64_t section = 0; section < sections && rows < screenRows; ++section) {
            const int64_t count = std::min(counts[size_t(section)], screenRows - rows);
            for (int64_t row = 0; row < count; ++row) {
                RefPtr<KRPropertyGroup> group;
                std::optional<KRPersonTableViewDataSource::ActionList> actions;
                benchmark::DoNotOptimize(source->rowIndexInPropertyGroup_orActions_forRow_inSection_whenEditing(
                    &group, &actions, row, section, editing));
                int64_t index = 0;
                bool editable = true;
                source->_getPropertyGroup_index_editableFlag_atIndexPath(nullptr, &index, &editable,
                                                                         tk::IndexPath{section, row});
                benchmark::DoNotOptimize(index);
                benchmark::DoNotOptimize(source->tableView_heightForRowAtIndexPath(table, tk::IndexPath{section, row}));
                questions += 3;
            }
            rows += count;
        }
    }
    state.counters["questions"] = double(questions);
    state.counters["rows"] = double(rows);
    state.counters["per_question"] = benchmark::Counter(double(questions), benchmark::Counter::kIsIterationInvariantRate |
                                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnswerEverySectionAndRowQuestionOfALinkedCard)
    ->ArgNames({"editing", "screen"})
    ->Args({0, 13})
    ->Args({1, 13})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

// The height of one row, the layout made again for it as for every question:
// the first phone row (one field) and the first instant-message row (stacked
// while editing).
void BM_AnswerOneRowHeightOfALinkedCard(benchmark::State& state) {
    KRInitialize();
    const bool editing = state.range(0) != 0;
    const KRPropertyID property = state.range(1) ? kKRPersonInstantMessageProperty : kKRPersonPhoneProperty;
    BenchCard bench(editing);
    const KRPropertyGroupList* groups = bench.source->propertyGroupsForEditing(editing);
    const int64_t section =
        groups ? bench.source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
                     property, 0, *groups, editing)
               : kKRPersonTableNotFound;
    if (section == kKRPersonTableNotFound) {
        state.SkipWithError("no section for the property");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bench.source->tableView_heightForRowAtIndexPath(bench.table.ptr(), tk::IndexPath{section, 0}));
}
BENCHMARK(BM_AnswerOneRowHeightOfALinkedCard)
    ->ArgNames({"editing", "stacked"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
