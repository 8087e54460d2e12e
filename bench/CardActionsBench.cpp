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
#include "ListBenchPeople.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KRCardGroup.h"
#include "KRContactViewController.h"
#include "KRPersonViewController_Modern.h"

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
KPLabeledValues phones(int record, int count) {
    KPLabeledValues values;
    for (int i = 0; i < count; ++i)
        values.push_back(KPLabeledValue::labeledValueWithLabel_value(
            std::string(i % 2 ? KPLabelWork : KPPhoneNumberLabelMobile),
            base::Value(KPPhoneNumber::phoneNumberWithStringValue("415 555 " + std::to_string(3000 + record * 50 + i)))));
    return values;
}

KPLabeledValues strings(const std::string& label, const std::string& prefix, const std::string& suffix, int record,
                        int count) {
    KPLabeledValues values;
    for (int i = 0; i < count; ++i)
        values.push_back(KPLabeledValue::labeledValueWithLabel_value(
            label, base::Value(prefix + std::to_string(record) + "-" + std::to_string(i) + suffix)));
    return values;
}

// The database of generated people with the shown person added once.
struct ActionsDatabase {
    Ref<KRKinroll> kinroll;
    KRRecordID shown = kKRRecordInvalidID;

    static ActionsDatabase& shared() {
        static ActionsDatabase database;
        return database;
    }

private:
    ActionsDatabase()
        : kinroll(KRKinrollCreateWithDatabaseDirectory(list_bench::ScratchDatabases::shared().database(kPeople))
                      .releaseNonNull()) {
        base::RunLoop::main().adoptCurrentThreadAsMain();
        const int phoneCounts[3] = {7, 7, 6}, mailCounts[3] = {6, 6, 6}, pageCounts[3] = {4, 4, 4};
        std::vector<Ref<KPMutableContact>> records;
        for (int r = 0; r < 3; ++r) {
            Ref<KPMutableContact> record = KPMutableContact::contact();
            record->setGivenName(r == 2 ? "Annie" : "Ann");
            record->setFamilyName("Lee");
            record->setPhoneNumbers(phones(r, phoneCounts[r]));
            record->setEmailAddresses(strings(std::string(KPLabelWork), "ann", "@example.org", r, mailCounts[r]));
            record->setUrlAddresses(strings(std::string(KPLabelHome), "example.org/", "", r, pageCounts[r]));
            if (!record->saveContactInKinroll(kinroll.ptr())) std::abort();
            if (!records.empty() && !records.front()->linkToContact(record.ptr())) std::abort();
            records.push_back(record);
        }
        shown = records.front()->recordID();
        base::RunLoop::main().runUntilIdle();
    }
};

void BM_CardDisplayReloadWithAllActions(benchmark::State& state) {
    ActionsDatabase& database = ActionsDatabase::shared();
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
