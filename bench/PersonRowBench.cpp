// A legacy card row measured without a view (what the card's data source
// asks for each row height), beside the same row laid out in a view with its
// label and badge, for the base style provider in display and editing; and
// the height of each kind of value row measured without a view for an item
// of a person's property group (phone, instant message, social profile, the
// header's name rows).
#include "ListBenchPeople.h"

#include "KRMultiCellContentView.h"
#include "KRNamePropertyGroup.h"
#include "KRPersonCellContentView.h"
#include "KRPropertyGroup.h"
#include "KRStyleProvider.h"

#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Drawing/Bitmap.h"

#include <benchmark/benchmark.h>

namespace {

// Passes null as the view to the same static function, with the same size and provider, that
// BM_RowLaidOutInView calls with a real row. The gap between the two figures is therefore the cost
// of working on the view, as long as these arguments stay equal in both.
void BM_RowHeightMeasuredWithoutView(benchmark::State& state) {
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    // The benchmark argument picks the mode: 0 measures display, 1 measures editing.
    const bool editing = state.range(0);
    for (auto _ : state) {
        tk::Size size = KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(
            nullptr, tk::Size(282, 10000), provider.ptr(), editing);
        // The size is otherwise unused, so without this the compiler could drop work whose result
        // nobody reads.
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_RowHeightMeasuredWithoutView)->Arg(0)->Arg(1);

// The row, its label and its badge are made once, before the timed loop. Each iteration lays out
// the same existing row again, so the figure leaves out creating views and images.
void BM_RowLaidOutInView(benchmark::State& state) {
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    const bool editing = state.range(0);
    base::Ref<KRPersonCellContentView> row = KRPersonCellContentView::initWithFrame(tk::makeRect(0, 0, 282, 44));
    row->setStyleProvider(provider.ptr());
    row->setLabelText("mobile");
    // Nothing is drawn into this bitmap; it only gives the row a badge image of 16 by 12 pixels at
    // scale 1.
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

namespace {

// Wraps one value in a multi-value with a single labelled entry. `type` has to fit the value: the
// phone number goes in as a string type, the message and profile dictionaries as a dictionary
// type.
base::Value oneEntry(KRPropertyType type, base::Value value) {
    base::Ref<KRMultiValue> list = KRMultiValueCreateMutable(type);
    KRMultiValueAddValueAndLabel(list.ptr(), value, std::string_view("_$!<Home>!$_"), nullptr);
    // The returned value holds its own reference, so the multi-value outlives the local `list`.
    return base::Value(base::RefPtr<base::Object>(list.ptr()));
}

// One person with a phone number, an instant-message address and a social
// profile, and the groups of the card's rows over her.
struct RowGroups {
    // Declared first and so destroyed last, after the groups that show a person from it.
    base::Ref<KRKinroll> kinroll;
    base::Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    base::Ref<KRPropertyGroup> phones = KRPropertyGroup::initWithProperty_context(kKRPersonPhoneProperty, 0);
    base::Ref<KRPropertyGroup> messages = KRPropertyGroup::initWithProperty_context(kKRPersonInstantMessageProperty, 0);
    base::Ref<KRPropertyGroup> profiles = KRPropertyGroup::initWithProperty_context(kKRPersonSocialProfileProperty, 0);
    base::Ref<KRNamePropertyGroup> names = KRNamePropertyGroup::init();
    // Shared by the phone, message and profile rows. Each of those properties has one entry, so
    // index 0 is the only valid one. The editable flag stays true in the display runs too; only
    // the `editing` argument changes there.
    base::Dictionary info{{std::string(kKRMultiCellContentViewDataProviderIndexKey), base::Value(int64_t(0))},
                          {std::string(kKRMultiCellContentViewDataProviderEditableKey), base::Value(true)}};

    // Built on the first call and then reused, so the person is seeded once for all four row
    // benchmarks. Each of them calls this before its timed loop starts, which keeps the setup out
    // of the figures.
    static RowGroups& shared() {
        static RowGroups groups;
        return groups;
    }

private:
    // Private, so that `shared()` is the only way to get an instance. The groups are already made
    // by their member initializers when this body runs.
    RowGroups()
        : kinroll(
              KRKinrollCreateWithDatabaseDirectory(list_bench::ScratchDatabases::shared().database(1)).releaseNonNull()) {
        base::RunLoop::main().adoptCurrentThreadAsMain();
        KRRecordRef record = KRTestSeedPerson(
            kinroll.ptr(), nullptr,
            {{kKRPersonFirstNameProperty, base::Value("Ann")},
             {kKRPersonLastNameProperty, base::Value("Lee")},
             {kKRPersonPhoneProperty, oneEntry(kKRMultiStringPropertyType, base::Value("415 555 0100"))},
             {kKRPersonInstantMessageProperty,
              oneEntry(kKRMultiDictionaryPropertyType,
                       base::Value(
                           base::Dictionary{{std::string(kKRPersonInstantMessageUsernameKey), base::Value("ann")},
                                            {std::string(kKRPersonInstantMessageServiceKey), base::Value("Jabber")}}))},
             {kKRPersonSocialProfileProperty,
              oneEntry(kKRMultiDictionaryPropertyType,
                       base::Value(
                           base::Dictionary{{std::string(kKRPersonSocialProfileUsernameKey), base::Value("ann")},
                                            {std::string(kKRPersonSocialProfileServiceKey), base::Value("twitter")}}))}});
        std::vector<base::Ref<KRUIPerson>> people{*KRUIPerson::initWithKRPerson(record)};
        // Plain pointers are enough because the members own the groups. The common base type lets
        // the name group, which is of another class, be set up in the same loop.
        const std::vector<KRAbstractPropertyGroup*> all{phones.ptr(), messages.ptr(), profiles.ptr(), names.ptr()};
        for (KRAbstractPropertyGroup* group : all) {
            group->setStyleProvider(provider.ptr());
            group->setPeople(people);
        }
    }
};

// Times only the sizing call, repeated for one unchanged group. `info` says which entry to measure
// and may be null, as it is for the name rows.
void measureRow(benchmark::State& state, KRAbstractPropertyGroup& group, const base::Dictionary* info) {
    RowGroups& groups = RowGroups::shared();
    const bool editing = state.range(0);
    for (auto _ : state) {
        tk::Size size = KRMultiCellContentView::sizeThatFits_forPropertyGroup_info_styleProvider_whenEditing(
            tk::Size(282, 10000), &group, info, groups.provider.ptr(), editing);
        benchmark::DoNotOptimize(size);
    }
}

void BM_PhoneRowHeightMeasuredWithoutView(benchmark::State& state) {
    measureRow(state, *RowGroups::shared().phones, &RowGroups::shared().info);
}
BENCHMARK(BM_PhoneRowHeightMeasuredWithoutView)->Arg(0)->Arg(1);

void BM_InstantMessageRowHeightMeasuredWithoutView(benchmark::State& state) {
    measureRow(state, *RowGroups::shared().messages, &RowGroups::shared().info);
}
BENCHMARK(BM_InstantMessageRowHeightMeasuredWithoutView)->Arg(0)->Arg(1);

void BM_SocialProfileRowHeightMeasuredWithoutView(benchmark::State& state) {
    measureRow(state, *RowGroups::shared().profiles, &RowGroups::shared().info);
}
BENCHMARK(BM_SocialProfileRowHeightMeasuredWithoutView)->Arg(0)->Arg(1);

// Passes no info, so no index singles out an entry of the name group.
void BM_NameRowsHeightMeasuredWithoutView(benchmark::State& state) {
    measureRow(state, *RowGroups::shared().names, nullptr);
}
// Registered with 1 alone: the name rows are measured in editing only, unlike the other rows,
// which run in both modes.
BENCHMARK(BM_NameRowsHeightMeasuredWithoutView)->Arg(1);

}  // namespace
