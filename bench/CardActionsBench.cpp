// A display reload of the person card with every action it offers, in a
// database of 100,000 generated people. The person shown is three linked
// records holding 50 values between them (20 phone numbers, 18 e-mail
// addresses and 12 web pages); the card offers messages, sharing,
// favourites, blocking, video and audio calls and its linked cards.
//
// - Reload: on an open card whose pools are warm (the card opened before
//   and was laid out), one display reload: the groups and their rows, the
//   actions set up again, the transport buttons of every phone and e-mail
//   row with the identity service's query and its answer on the main queue,
//   and the layout of the first screen of rows.
#include "CardBenchPerson.h"

#include "KPUIContact/KRCardGroup.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Services/IdentityService.h"
#include "Testing/ServiceStandIns.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

constexpr int kPeople = 100000;

// Numbers alternate between mobile (a message at once) and work (asked of the identity service).
std::string mobileOrWork(int index) { return std::string(index % 2 ? KPLabelWork : KPPhoneNumberLabelMobile); }

// The shown person: 50 values over three linked records.
card_bench::CardDatabase& sharedDatabase() {
    static card_bench::CardDatabase database(kPeople, {{7, 6, 4}, {7, 6, 4}, {6, 6, 4}}, mobileOrWork);
    return database;
}

void BM_CardDisplayReloadWithAllActions(benchmark::State& state) {
    card_bench::CardDatabase& database = sharedDatabase();
    Ref<tk::Window> window = tk::Window::create();
    RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(database.kinroll.ptr());
    RefPtr<KRPersonViewController_Modern> person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
    person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(database.kinroll.ptr(), database.shown));
    person->setAllowsContactBlocking(true);
    person->setShouldShowLinkedPeople(true);
    Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(person.get());
    window->setRootViewController(navigation.ptr());
    window->makeKeyAndVisible();
    base::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    KRContactViewController* card = person->contactViewController();
    // Warm: one reload before the timed ones, so every row's cell comes back from the pools.
    card->reloadData();
    base::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();

    const size_t queriesBefore = svc::Identity::standIn().queries().size();
    for (auto _ : state) {
        card->reloadData();
        base::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
    }
    const bool complete = card->sendMessageAction() && card->shareContactAction() && card->addFavoriteAction() &&
                          card->glimcallAction() && card->blockAction() && card->linkedCardsAction();
    if (!complete) state.SkipWithError("the card did not offer every action");
    if (svc::Identity::standIn().queries().size() == queriesBefore)
        state.SkipWithError("the reloads asked the identity service nothing");
    state.counters["rows"] = double(card->contactView()->visibleCells().size());
    state.counters["cardActions"] = double(card->cardActions().size());
    state.counters["queries/reload"] =
        double(svc::Identity::standIn().queries().size() - queriesBefore) / double(state.iterations());
    window->setRootViewController(nullptr);
    base::RunLoop::main().runUntilIdle();
}
BENCHMARK(BM_CardDisplayReloadWithAllActions)->Unit(benchmark::kMillisecond);

}  // namespace
