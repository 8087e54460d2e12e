// The person card's first screen laid out and drawn, through the public
// person controller and the headless toolkit: the person of the card-open
// benchmark (three linked records of ten values each) in a database of 1,000
// generated people.
//
// - Layout: the open card's table a point narrower or wider than before,
//   and every view of it marked as needing layout, is laid out again: the
//   table places its rows and every cell and header solves its constraints
//   anew (a solve whose inputs did not change is skipped, so the width
//   changes each time).
// - Draw: the window drawn whole into a bitmap at scale 2, labels, fields,
//   buttons, bars and separators.
#include "CardBenchPerson.h"

#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

namespace {

using base::Ref;
using base::RefPtr;

card_bench::CardDatabase& sharedDatabase() {
    static card_bench::CardDatabase database(1000, {{4, 4, 2}, {4, 4, 2}, {4, 4, 2}});
    return database;
}

struct ShownCard : card_bench::ShownCard {
    ShownCard() { open(sharedDatabase()); }
    ~ShownCard() { close(); }
};

size_t markNeedingLayout(tk::View& view) {
    view.setNeedsLayout();
    size_t count = 1;
    for (const auto& sub : view.subviews()) count += markNeedingLayout(*sub);
    return count;
}

void BM_CardFirstScreenLayout(benchmark::State& state) {
    ShownCard card;
    size_t views = 0;
    bool narrower = false;
    for (auto _ : state) {
        state.PauseTiming();
        narrower = !narrower;
        tk::View* table = card.person->contactViewController()->contactView();
        tk::Rect frame = table->frame();
        frame.size.width = narrower ? 319 : 320;
        table->setFrame(frame);
        views = markNeedingLayout(*card.window);
        state.ResumeTiming();
        card.window->layoutIfNeeded();
        state.PauseTiming();
        base::RunLoop::main().runUntilIdle();  // the passes the marks posted, with nothing left to do
        state.ResumeTiming();
    }
    state.counters["views"] = double(views);
    state.counters["rows"] = double(card.person->contactViewController()->contactView()->visibleCells().size());
}
BENCHMARK(BM_CardFirstScreenLayout)->Unit(benchmark::kMicrosecond);

void BM_CardFirstScreenDraw(benchmark::State& state) {
    ShownCard card;
    for (auto _ : state) {
        gfx::Bitmap drawn = tk::renderViewHierarchy(*card.window, 2);
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_CardFirstScreenDraw)->Unit(benchmark::kMillisecond);

}  // namespace
