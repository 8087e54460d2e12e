// A legacy card row measured without a view (what the card's data source
// asks for each row height), beside the same row laid out in a view with its
// label and badge, for the base style provider in display and editing.
#include "KRPersonCellContentView.h"
#include "KRStyleProvider.h"

#include "Drawing/Bitmap.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RowHeightMeasuredWithoutView(benchmark::State& state) {
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    const bool editing = state.range(0);
    for (auto _ : state) {
        tk::Size size = KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(
            nullptr, tk::Size(282, 10000), provider.ptr(), editing);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_RowHeightMeasuredWithoutView)->Arg(0)->Arg(1);

void BM_RowLaidOutInView(benchmark::State& state) {
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    const bool editing = state.range(0);
    base::Ref<KRPersonCellContentView> row = KRPersonCellContentView::initWithFrame(tk::makeRect(0, 0, 282, 44));
    row->setStyleProvider(provider.ptr());
    row->setLabelText("mobile");
    base::Ref<gfx::BitmapContext> badge = *gfx::BitmapContext::create(gfx::Size{16, 12}, 1);
    row->setBadgeIcon(tk::Image::imageWithCGImage_scale_orientation(badge->makeImage(), 1, tk::ImageOrientationUp));
    for (auto _ : state) {
        tk::Size size = KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(
            row.ptr(), tk::Size(282, 10000), provider.ptr(), editing);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_RowLaidOutInView)->Arg(0)->Arg(1);

}  // namespace
