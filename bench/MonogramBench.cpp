// Drawing a monogram, and handing out a cached one.
#include "KRMonogrammer.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRRecord.h"

#include <benchmark/benchmark.h>

// Times four ways of asking a monogrammer of style 0 and diameter 40 for an image. Each benchmark
// builds its monogrammer and input before the loop, so only the repeated request is measured.
static void BM_MonogramInitialsDisc(benchmark::State& state) {
    auto monogrammer = KRMonogrammer::initWithStyle_diameter(0, 40);
    for (auto _ : state) benchmark::DoNotOptimize(monogrammer->monogramForPersonWithFirstName_lastName("anna", "smith"));
}
BENCHMARK(BM_MonogramInitialsDisc);

static void BM_MonogramSilhouetteDrawn(benchmark::State& state) {
    auto monogrammer = KRMonogrammer::initWithStyle_diameter(0, 40);
    // Goes past silhouetteMonogram, whose cached image would hide the cost of drawing.
    for (auto _ : state) benchmark::DoNotOptimize(monogrammer->_copyMonogramWithSilhouette());
}
BENCHMARK(BM_MonogramSilhouetteDrawn);

static void BM_MonogramCachedHit(benchmark::State& state) {
    auto monogrammer = KRMonogrammer::initWithStyle_diameter(0, 40);
    // The first request is made before timing, so its cost stays out of the figure for repeat
    // requests.
    monogrammer->silhouetteMonogram();
    for (auto _ : state) benchmark::DoNotOptimize(monogrammer->silhouetteMonogram());
}
BENCHMARK(BM_MonogramCachedHit);

// The record path: the preferred person for the image, no picture, then the initials.
static void BM_MonogramOfAPersonRecord(benchmark::State& state) {
    auto monogrammer = KRMonogrammer::initWithStyle_diameter(0, 40);
    base::Ref<KRRecord> person = KRPersonCreate();
    // The same name as in BM_MonogramInitialsDisc, so comparing the two figures shows what
    // starting from a record adds.
    KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("anna"));
    KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value("smith"));
    for (auto _ : state) benchmark::DoNotOptimize(monogrammer->monogramForPerson(person.ptr()));
}
BENCHMARK(BM_MonogramOfAPersonRecord);
