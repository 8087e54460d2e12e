// Opening the person card and saving it, through the public person controller
// and the headless toolkit, in a database of 100,000 generated people. The
// person shown is three linked records holding 30 values between them.
//
// - Open: the controller is made, put in a navigation controller as a
//   window's root, and the window laid out, until the first screen of rows
//   stands. With warm pools the rows' cells come from the shared pools (the
//   card opened before gave them back); with cold pools the pools are emptied
//   before each open, so every cell is built from its class.
// - Done: on an open card, Edit, one phone number changed through its row,
//   and Done, which saves the three records.
#include "CardBenchPerson.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "KPUIContact/KRPropertyCell.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TableViewHeaderFooterView.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

constexpr int kPeople = 100000;

// The shown person: three linked records of ten values each (four numbers,
// four addresses, two web pages).
card_bench::CardDatabase& sharedDatabase() {
    static card_bench::CardDatabase database(kPeople, {{4, 4, 2}, {4, 4, 2}, {4, 4, 2}});
    return database;
}

// The shown card, with what the benchmarks count of it.
struct OpenCard : card_bench::ShownCard {
    size_t shownRows() const { return card()->contactView()->visibleCells().size(); }
    // The reuse identifiers of what the card's tables show now.
    void collectIdentifiers(std::set<std::string>& identifiers) const {
        for (KRContactView* table : {card()->displayContactView(), card()->editingContactView()})
            for (tk::TableViewCell* cell : table->visibleCells()) identifiers.insert(cell->reuseIdentifier());
    }
};

// Takes every pooled cell of the given identifiers out of the pools and keeps
// it (in the returned tables) so that it cannot go back while they live.
std::vector<Ref<KRCachingTableView>> drainPools(const std::set<std::string>& identifiers) {
    std::vector<Ref<KRCachingTableView>> holders;
    for (bool editing : {false, true}) {
        Ref<KRCachingTableView> holder = KRCachingTableView::initWithFrame_style(tk::Rect{}, tk::TableViewStylePlain);
        holder->setEditing(editing);
        for (const std::string& identifier : identifiers) {
            for (size_t left = KRCachingTableView::pooledViewCount(identifier, editing); left > 0;) {
                holder->dequeueReusableCellWithIdentifier(identifier);
                const size_t now = KRCachingTableView::pooledViewCount(identifier, editing);
                if (now >= left) break;  // the last view there is not a cell
                left = now;
            }
        }
        holders.push_back(holder);
    }
    return holders;
}

void BM_CardOpenWarmPools(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase();
    OpenCard card;
    card.open(database);  // fills the pools
    card.close();
    size_t rows = 0;
    for (auto _ : state) {
        card.open(database);
        rows = card.shownRows();
        state.PauseTiming();
        card.close();
        state.ResumeTiming();
    }
    if (rows == 0) state.SkipWithError("the card showed no rows");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_CardOpenWarmPools)->Unit(benchmark::kMillisecond);

void BM_CardOpenColdPools(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase();
    OpenCard card;
    std::set<std::string> identifiers;
    card.open(database);
    card.collectIdentifiers(identifiers);
    card.close();
    std::vector<Ref<KRCachingTableView>> drained;
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Ref<KRCachingTableView>& holder : drainPools(identifiers)) drained.push_back(holder);
        state.ResumeTiming();
        card.open(database);
        rows = card.shownRows();
        state.PauseTiming();
        card.collectIdentifiers(identifiers);
        card.close();
        state.ResumeTiming();
    }
    if (rows == 0) state.SkipWithError("the card showed no rows");
    state.counters["rows"] = double(rows);
}
// Each cold open keeps the cells it drained until the end: a bounded number of runs.
BENCHMARK(BM_CardOpenColdPools)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_CardEditChangeOneValueDone(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase();
    OpenCard card;
    card.open(database);
    KRContactViewController* controller = card.card();
    const std::string property(KPContactPhoneNumbersProperty);
    int round = 0;
    for (auto _ : state) {
        controller->toggleEditing(nullptr);
        base::RunLoop::main().runUntilIdle();
        const int64_t section = controller->indexOfGroup(controller->cardGroupForProperty(property));
        auto* item = dynamic_cast<KRPropertyGroupItem*>(controller->_itemAtIndexPath(tk::IndexPath{section, 0}));
        auto* cell = dynamic_cast<KRPropertyCell*>(controller->contactView()->cellForRowAtIndexPath({section, 0}));
        if (!item || !cell) {
            state.SkipWithError("no phone row to change");
            break;
        }
        controller->propertyCell_didUpdateItem_withNewValue(
            cell, item,
            base::Value(KPPhoneNumber::phoneNumberWithStringValue("415 555 " + std::to_string(2000 + round++ % 2))));
        controller->toggleEditing(nullptr);
        base::RunLoop::main().runUntilIdle();
        card.window->layoutIfNeeded();
    }
    card.close();
}
BENCHMARK(BM_CardEditChangeOneValueDone)->Unit(benchmark::kMillisecond);

}  // namespace
