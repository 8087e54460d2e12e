// The card's row cells: a row's cell taken from a warm pool (and given back)
// against one built anew from its class, each styled by the card table and
// laid out as the card does before it shows a row.
#include "KPUIContact/KRContactView.h"

#include "Base/RunLoop.h"
#include "KPUIContact/KPContact.h"
#include "Toolkit/Color.h"

#include <benchmark/benchmark.h>

namespace {

const tk::IndexPath kRow{0, 0};

base::Ref<KRContactView> cardTable() {
    base::RunLoop::main().adoptCurrentThreadAsMain();
    base::Ref<KRContactView> table =
        KRContactView::initWithFrame_contact(tk::makeRect(0, 0, 320, 480), KPContact::contact());
    table->setBackgroundColor(tk::Color::whiteColor());
    table->setSelectedCellBackgroundColor(tk::Color::lightGrayColor());
    return table;
}

void showRow(KRContactView& table) {
    base::Ref<tk::TableViewCell> cell =
        table.dequeueReusableCellWithIdentifier_forIndexPath(KRContactView::cellIdentifierForGroupSpacer(), kRow);
    table.applyCellAppearance(cell.ptr());
    cell->layoutIfNeeded();
    benchmark::DoNotOptimize(cell.ptr());
}

void BM_RowCellFromWarmPool(benchmark::State& state) {
    base::Ref<KRContactView> table = cardTable();
    showRow(*table);
    table->cacheCellsForReuse();
    for (auto _ : state) {
        showRow(*table);
        table->cacheCellsForReuse();
        base::RunLoop::main().runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations());
    base::RunLoop::main().reset();
}
BENCHMARK(BM_RowCellFromWarmPool);

void BM_RowCellBuiltAnew(benchmark::State& state) {
    base::Ref<KRContactView> table = cardTable();
    // With the pools off the table builds each row's cell from its class.
    table->setCellsLayoutCachingEnabled(false);
    for (auto _ : state) {
        showRow(*table);
        table->beginUpdates();  // forgets the row's cell
        table->endUpdates();
        base::RunLoop::main().runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations());
    base::RunLoop::main().reset();
}
BENCHMARK(BM_RowCellBuiltAnew);

}  // namespace
