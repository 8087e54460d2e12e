// The contact-list photo view: framing a person's photo when the shared cache
// misses against showing the framed photo it keeps, and the photos of a list
// of 1,000 people scrolled through (each row's view given the next person,
// the framing tasks run as the main queue would between frames).
#include "KRContactListPhotoView.h"

#include "Base/Cache.h"
#include "Base/NotificationCenter.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Drawing/BitmapContext.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using base::Ref;

// A photo as a phone stores its thumbnail: 120 x 120 pixels, PNG.
base::Data photoData(int shade) {
    base::Ref<gfx::BitmapContext> context = *gfx::BitmapContext::create(gfx::Size{120, 120}, 1);
    context->setFillColor(gfx::Color(float(shade % 256) / 255, 0.4f, 0.6f, 1));
    context->fillRect(gfx::Rect{{0, 0}, {120, 120}});
    const std::vector<uint8_t> png = context->pngData();
    return base::Data(png.begin(), png.end());
}

// One database of `count` people with a photo each, made once per process.
class PeopleWithPhotos {
public:
    static PeopleWithPhotos& shared() {
        static PeopleWithPhotos people(1000);
        return people;
    }
    const std::vector<Ref<KRRecord>>& people() const { return m_people; }

private:
    explicit PeopleWithPhotos(int count) {
        char pattern[] = "/tmp/kinroll-photobench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        m_directory = pattern;
        KRInitialize();
        KRTestSetDatabaseHomeDirectory(m_directory);
        m_kinroll = KRKinrollCreateWithOptions(nullptr);
        for (int i = 0; i < count; ++i) {
            Ref<KRRecord> person = KRPersonCreate();
            KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("Person " + std::to_string(i)));
            KRKinrollAddRecord(m_kinroll.get(), person.ptr());
            KRPersonSetImageData(person.ptr(), photoData(i));
            m_people.push_back(person);
        }
        if (!KRKinrollSave(m_kinroll.get())) std::abort();
        base::RunLoop::main().runUntilIdle();
        std::atexit([] { std::filesystem::remove_all(shared().m_directory); });
    }

    std::string m_directory;
    base::RefPtr<KRKinroll> m_kinroll;
    std::vector<Ref<KRRecord>> m_people;
};

void emptyTheCache() { base::NotificationCenter::defaultCenter().post(std::string(base::kMemoryWarningNotification)); }

base::Ref<KRContactListPhotoView> rowPhotoView() {
    return KRContactListPhotoView::initWithFrame_style(tk::Rect{{0, 0}, {40, 40}}, 0);
}

void BM_FramePhotoOnACacheMiss(benchmark::State& state) {
    const std::vector<Ref<KRRecord>>& people = PeopleWithPhotos::shared().people();
    base::Ref<KRContactListPhotoView> view = rowPhotoView();
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyTheCache();
        view->setPerson(nullptr);
        base::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
        view->setRecord(people[next++ % people.size()].ptr());
        base::RunLoop::main().runUntilIdle();
    }
    if (KRContactListPhotoView::cachedPhotoCount() != 1) state.SkipWithError("the framed photo was not kept");
}
BENCHMARK(BM_FramePhotoOnACacheMiss)->Unit(benchmark::kMicrosecond);

void BM_ShowPhotoOnACacheHit(benchmark::State& state) {
    const std::vector<Ref<KRRecord>>& people = PeopleWithPhotos::shared().people();
    emptyTheCache();
    base::Ref<KRContactListPhotoView> view = rowPhotoView();
    for (size_t i = 0; i < 2; ++i) {
        view->setRecord(people[i].ptr());
        base::RunLoop::main().runUntilIdle();
    }
    size_t next = 0;
    for (auto _ : state) {
        // Two people in turn, so that each call is a change of person.
        view->setRecord(people[next++ % 2].ptr());
        base::RunLoop::main().runUntilIdle();
    }
}
BENCHMARK(BM_ShowPhotoOnACacheHit)->Unit(benchmark::kMicrosecond);

// Ten visible rows, their views reused as 1,000 people scroll past: the
// first pass frames every photo, a second pass finds them all kept.
void BM_ScrollThroughTheRowPhotosOf1000People(benchmark::State& state) {
    const std::vector<Ref<KRRecord>>& people = PeopleWithPhotos::shared().people();
    const bool warm = state.range(0) != 0;
    std::vector<base::Ref<KRContactListPhotoView>> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(rowPhotoView());
    const auto scroll = [&] {
        for (size_t i = 0; i < people.size(); ++i) {
            rows[i % rows.size()]->setRecord(people[i].ptr());
            if (i % rows.size() == rows.size() - 1) base::RunLoop::main().runUntilIdle();  // a frame
        }
        base::RunLoop::main().runUntilIdle();
    };
    for (auto _ : state) {
        state.PauseTiming();
        emptyTheCache();
        if (warm) scroll();
        state.ResumeTiming();
        scroll();
    }
    state.counters["kept"] = double(KRContactListPhotoView::cachedPhotoCount());
    state.SetItemsProcessed(state.iterations() * int64_t(people.size()));
}
BENCHMARK(BM_ScrollThroughTheRowPhotosOf1000People)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
