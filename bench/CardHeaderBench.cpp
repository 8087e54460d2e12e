// Opening the current person card with its header, as a host pushes it: the
// card shown in a navigation controller until its transition ends and its
// window is laid out, then closed. Warm, the card finds the shared display
// (and editing) header free and reuses it; cold, another card keeps the shared
// headers on screen, so each card builds headers of its own. The "AndEdit"
// cases also switch the card to editing, which shows the editing header with
// its name rows.
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRContactHeaderView.h"
#include "KPUIContact/KRContactViewController.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// One saved person with names, a job and a few values, in a database of its own.
struct Card {
    std::string directory;
    base::RefPtr<KRKinroll> kinroll;
    base::RefPtr<KPContact> person;
    base::Ref<tk::Window> window = tk::Window::create();
    base::RefPtr<tk::NavigationController> navigation;

    Card() {
        base::RunLoop::main().adoptCurrentThreadAsMain();
        std::string pattern = (std::filesystem::temp_directory_path() / "kinroll-header-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        directory = pattern;
        kinroll = KRKinrollCreateWithDatabaseDirectory(directory);
        base::Ref<KPMutableContact> ann = KPMutableContact::contact();
        ann->setGivenName("Ann");
        ann->setFamilyName("Lee");
        ann->setNickname("Annie");
        ann->setJobTitle("Engineer");
        ann->setDepartmentName("Research");
        ann->setOrganizationName("Acme");
        if (!ann->saveContactInKinroll(kinroll.get())) std::abort();
        person = KPContact::initWithRecord(KRKinrollGetPersonWithRecordID(kinroll.get(), ann->recordID()));
        window->setFrame(tk::makeRect(0, 0, 320, 568));
        window->makeKeyAndVisible();
    }
    ~Card() {
        window->setRootViewController(nullptr);
        settle();
        person = nullptr;
        kinroll = nullptr;
        std::error_code error;
        std::filesystem::remove_all(directory, error);
        base::RunLoop::main().reset();
    }
    static void settle() {
        base::RunLoop& loop = base::RunLoop::main();
        loop.runUntilIdle();
        loop.advanceBy(1);
        loop.runUntilIdle();
    }
    // Shows a card for the person, optionally enters editing, and closes it.
    void openAndClose(bool edit) {
        base::Ref<KRContactViewController> card = KRContactViewController::initWithContact(*person);
        navigation = tk::NavigationController::initWithRootViewController(card.ptr());
        window->setRootViewController(navigation.get());
        settle();
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(card->contactHeaderView());
        if (edit) {
            card->setEditing_animated(true, false);
            card->reloadData();
            settle();
            window->layoutIfNeeded();
            benchmark::DoNotOptimize(card->editingHeaderView());
        }
        window->setRootViewController(nullptr);
        navigation = nullptr;
        settle();
    }
};

void openCards(benchmark::State& state, bool warm, bool edit) {
    Card card;
    // The first card makes the shared headers and warms the cell pools.
    card.openAndClose(true);
    base::Ref<tk::View> otherCard = tk::View::create();
    if (!warm) {
        otherCard->addSubview(KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(
                                  card.person, std::nullopt, nullptr)
                                  .ptr());
        otherCard->addSubview(KRContactHeaderView::contactHeaderViewWithContact_editingGroups_personHeaderView(
                                  card.person, KRNameEditingGroups(), nullptr)
                                  .ptr());
    }
    for (auto _ : state) card.openAndClose(edit);
    state.SetItemsProcessed(state.iterations());
    for (const base::Ref<tk::View>& header : std::vector<base::Ref<tk::View>>(otherCard->subviews()))
        header->removeFromSuperview();
}

void BM_CardOpenWithSharedHeader(benchmark::State& state) { openCards(state, true, false); }
void BM_CardOpenWithOwnHeader(benchmark::State& state) { openCards(state, false, false); }
void BM_CardOpenAndEditWithSharedHeaders(benchmark::State& state) { openCards(state, true, true); }
void BM_CardOpenAndEditWithOwnHeaders(benchmark::State& state) { openCards(state, false, true); }
BENCHMARK(BM_CardOpenWithSharedHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardOpenWithOwnHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardOpenAndEditWithSharedHeaders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardOpenAndEditWithOwnHeaders)->Unit(benchmark::kMicrosecond);

}  // namespace
