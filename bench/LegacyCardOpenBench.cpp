// Opening and saving the legacy person card, through its controller and the
// headless toolkit, in a database of 100,000 generated people, beside the
// current card's open in the same run. The person shown is three linked
// records with a photo, holding 30 values between them (typical) or 200
// (large).
//
// - Open: the controller is made for the shown person (the data source
//   reloads her records), put in a navigation controller as a window's
//   root, and the window laid out until the first screen of rows stands;
//   then the header's framed photo is drawn. Warm: the card opened before
//   on the same handle (which has her records and the photo cached). Cold:
//   each open on a new handle of the database, so the records and the photo
//   are read from the file again.
// - Done: on an open card, Edit, the first name changed through its group,
//   and Done, which writes the three records back and saves them.
#include "CardBenchPerson.h"

#include "KRPersonImageView.h"
#include "KRPersonTableHeaderView.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewController_Legacy.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "Drawing/Bitmap.h"
#include "Drawing/Image.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TableView.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

constexpr int kPeople = 100000;

// A 320 × 320 photo of two colours, as a camera gives it.
base::Data photoData() {
    gfx::Bitmap bitmap(320, 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) bitmap.setPremultiplied(x, y, x < 160 ? 0xFF3366CCu : 0xFFCC6633u);
    return gfx::Image::createWithBitmap(bitmap)->jpegData(0.8f);
}

// The shown person of 30 values (typical) or 200 (large), with a photo.
card_bench::CardDatabase& sharedDatabase(bool large) {
    auto make = [](std::vector<card_bench::RecordValues> records) {
        auto* database = new card_bench::CardDatabase(kPeople, records);
        KRRecordRef shown = KRKinrollGetPersonWithRecordID(database->kinroll.ptr(), database->shown);
        if (!shown || !KRPersonSetImageData(shown, photoData()) || !KRKinrollSave(database->kinroll.ptr())) std::abort();
        base::RunLoop::main().runUntilIdle();
        return database;
    };
    static card_bench::CardDatabase* typical = make({{4, 4, 2}, {4, 4, 2}, {4, 4, 2}});
    static card_bench::CardDatabase* largeOne = make({{30, 25, 12}, {30, 25, 12}, {30, 25, 11}});
    return large ? *largeOne : *typical;
}

struct LegacyCard {
    Ref<tk::Window> window = tk::Window::create();
    RefPtr<KRPersonViewController_Legacy> person;
    RefPtr<tk::NavigationController> navigation;

    // What the first screen shows: its rows, and the photo drawn in its frame.
    size_t rows = 0;
    bool photoDrawn = false;

    void open(card_bench::CardDatabase& database) { open(database.kinroll.ptr(), database.shown); }
    void open(KRKinrollRef kinroll, KRRecordID shown) {
        person = KRPersonViewController_Legacy::initWithKinroll(kinroll);
        person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(kinroll, shown));
        navigation = tk::NavigationController::initWithRootViewController(person.get());
        window->setRootViewController(navigation.get());
        window->makeKeyAndVisible();
        base::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
        KRPersonTableViewDataSource* source = person->dataSource();
        rows = source->tableView() ? source->tableView()->visibleCells().size() : 0;
        KRPersonImageView* photo = source->personImageView();
        photoDrawn = photo && tk::renderViewHierarchy(*photo, 2).width() > 0;
    }
    void close() {
        window->setRootViewController(nullptr);
        navigation = nullptr;
        person = nullptr;
        base::RunLoop::main().runUntilIdle();
    }
};

void reportShown(benchmark::State& state, const LegacyCard& card) {
    if (card.rows == 0) state.SkipWithError("the card showed no rows");
    if (!card.photoDrawn) state.SkipWithError("the card drew no photo");
    state.counters["rows"] = double(card.rows);
}

void BM_LegacyCardOpenWarm(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase(state.range(0) != 0);
    LegacyCard card;
    card.open(database);
    card.close();
    for (auto _ : state) {
        card.open(database);
        state.PauseTiming();
        card.close();
        state.ResumeTiming();
    }
    card.open(database);
    reportShown(state, card);
    card.close();
}
BENCHMARK(BM_LegacyCardOpenWarm)->ArgNames({"large"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LegacyCardOpenCold(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase(state.range(0) != 0);
    LegacyCard card;
    const std::string directory = list_bench::ScratchDatabases::shared().database(kPeople);
    for (auto _ : state) {
        state.PauseTiming();
        RefPtr<KRKinroll> fresh = KRKinrollCreateWithDatabaseDirectory(directory);
        if (!fresh) {
            state.SkipWithError("the database did not open");
            break;
        }
        state.ResumeTiming();
        card.open(fresh.get(), database.shown);
        state.PauseTiming();
        card.close();
        fresh = nullptr;
        state.ResumeTiming();
    }
    card.open(database);
    reportShown(state, card);
    card.close();
}
BENCHMARK(BM_LegacyCardOpenCold)->ArgNames({"large"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LegacyCardEditChangeNameDone(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase(state.range(0) != 0);
    LegacyCard card;
    card.open(database);
    KRPersonViewController_Legacy* controller = card.person.get();
    int round = 0;
    for (auto _ : state) {
        controller->setEditing_animated(true, false);
        KRNamePropertyGroup* names = controller->dataSource()->namePropertyGroup();
        if (!names) {
            state.SkipWithError("no name group");
            break;
        }
        names->setValue_atRow(base::Value(round++ % 2 ? "Ann" : "Anne"),
                              names->rowForProperty(kKRPersonFirstNameProperty));
        controller->setEditing_animated(false, false);
        base::RunLoop::main().runUntilIdle();
        if (controller->isEditing()) {
            state.SkipWithError("Done did not save");
            break;
        }
    }
    card.close();
}
BENCHMARK(BM_LegacyCardEditChangeNameDone)->ArgNames({"large"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The current card's open of the same typical person, for comparison.
void BM_CurrentCardOpenWarm(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase(state.range(0) != 0);
    card_bench::ShownCard card;
    card.open(database);
    card.close();
    size_t rows = 0;
    for (auto _ : state) {
        card.open(database);
        rows = card.card()->contactView()->visibleCells().size();
        state.PauseTiming();
        card.close();
        state.ResumeTiming();
    }
    if (rows == 0) state.SkipWithError("the card showed no rows");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_CurrentCardOpenWarm)->ArgNames({"large"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
