// Opening the current card of a person with a value of every kind (phone,
// e-mail, web address, postal address, birthday and other date, relation,
// social profile, instant message, note), with the cell pools warm: the
// controller is made, its view loaded and laid out in a window, and its
// cells go back to the pools when it closes, as they do between cards.
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPDate.h"
#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KRContactView.h"
#include "KPUIContact/KRContactViewController.h"

#include "Base/RunLoop.h"
#include "Toolkit/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using base::Ref;
using base::Value;

// Upcasts a typed reference to a base::Object pointer, the form in which Value is given an object
// here, so that phone numbers, postal addresses, dates and profiles can all be passed to one().
template <typename T> Value object(const Ref<T>& o) { return Value(base::RefPtr<base::Object>(o.ptr())); }

// Each multi-value property of the person gets a list of exactly one entry, so a kind adds one
// value to the card and not several.
KPLabeledValues one(const char* label, Value value) {
    return KPLabeledValues{KPLabeledValue::labeledValueWithLabel_value(std::string(label), std::move(value))};
}

// Fills in an unsaved contact, then saves it into the given kinroll before returning it, because
// the caller goes on to build the shown contact from its record.
Ref<KPMutableContact> personWithEveryKindOfValue(KRKinrollRef kinroll) {
    Ref<KPMutableContact> person = KPMutableContact::contact();
    person->setGivenName("Ann");
    person->setFamilyName("Lee");
    person->setPhoneNumbers(one("_$!<Mobile>!$_", object(KPPhoneNumber::phoneNumberWithStringValue("4155552671"))));
    person->setEmailAddresses(one("_$!<Work>!$_", Value(std::string("ann@example.org"))));
    person->setUrlAddresses(one("_$!<HomePage>!$_", Value(std::string("example.org/ann"))));
    Ref<KPMutablePostalAddress> address = KPMutablePostalAddress::postalAddress();
    address->setStreet("1 Main St");
    address->setCity("Springfield");
    address->setISOCountryCode("us");
    person->setPostalAddresses(one("_$!<Home>!$_", object(address)));
    // Only month and day are set, so the birthday is 17 May without a year.
    base::DateComponents birthday;
    birthday.month = 5;
    birthday.day = 17;
    person->setBirthday(birthday);
    // The copy keeps month 5 and day 17 and gains an era and a year, which makes the anniversary
    // 17 May 2004; the card thus has one date with a year and one without.
    base::DateComponents anniversary = birthday;
    anniversary.era = 1;
    anniversary.year = 2004;
    person->setDates(one("_$!<Anniversary>!$_", object(KPDateComponents::componentsWith(anniversary))));
    person->setRelatedNames(one("_$!<Sister>!$_", Value(std::string("Carol Lee"))));
    person->setSocialProfiles(one("twitter", object(KPSocialProfile::socialProfileWithUsername_service(
                                                 std::string("ann"), std::string("twitter")))));
    person->setInstantMessageAddresses(
        one("_$!<Home>!$_", object(KPInstantMessageAddress::instantMessageAddressWithUsername_service(
                                std::string("ann.lee"), std::string("Skype")))));
    person->setNote(std::string("Met at the conference."));
    person->saveContactInKinroll(kinroll);
    return person;
}

void BM_OpenACardWithEveryKindOfValueFromWarmPools(benchmark::State& state) {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kinroll-bench-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    KRInitialize();
    KRTestSetDatabaseHomeDirectory(directory);
    base::RunLoop::main().adoptCurrentThreadAsMain();
    Ref<KRKinroll> kinroll = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    Ref<KPMutableContact> saved = personWithEveryKindOfValue(kinroll.ptr());
    // The card shows a contact built from the saved record, not the object that was edited. A null
    // result ends the benchmark before anything is timed.
    base::RefPtr<KPContact> contact = KPContact::contactWithRecord(saved->record());
    if (!contact) {
        state.SkipWithError("the person was not saved");
        return;
    }
    Ref<tk::Window> window = tk::Window::create();
    window->makeKeyAndVisible();
    KRContactViewController::preCacheContent();
    base::RunLoop::main().advanceBy(1.0);

    // Kept outside the lambda because the counters read them after the loop. Each open overwrites
    // both, so the figures reported are those of the last one.
    size_t cells = 0, rows = 0;
    // One full cycle: make the card, show and lay it out, count, give the cells back, and take the
    // card down. The next call relies on the last steps, since it draws on the cells returned
    // here.
    auto open = [&] {
        Ref<KRContactViewController> card = KRContactViewController::initWithContact(Ref<KPContact>(*contact));
        window->setRootViewController(card.ptr());
        window->layoutIfNeeded();
        card->contactView()->layoutIfNeeded();
        KRContactView* table = card->contactView();
        cells = table->visibleCells().size();
        // Starts again from zero on each open; otherwise the sum over the sections would grow with
        // every iteration.
        rows = 0;
        for (int64_t section = 0; section < table->numberOfSections(); ++section)
            rows += size_t(table->numberOfRowsInSection(section));
        benchmark::DoNotOptimize(cells);
        // The cells are handed back while the card is still the window's root and its table is
        // alive.
        card->contactView()->cacheCellsForReuse();
        window->setRootViewController(nullptr);
        base::RunLoop::main().runUntilIdle();
    };
    open();  // the pools now hold a cell for every row
    // Nothing is paused, so the time covers closing the card and running the main loop until idle
    // as well as opening it.
    for (auto _ : state) open();
    state.counters["rows"] = double(rows);
    state.counters["shownCells"] = double(cells);
    state.SetItemsProcessed(state.iterations());

    // A Ref is replaced here rather than set to null: assigning a new window lets go of the one
    // used above. This and the two lines below come before the database directory is deleted.
    window = tk::Window::create();
    contact = nullptr;
    base::RunLoop::main().reset();
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_OpenACardWithEveryKindOfValueFromWarmPools)->Unit(benchmark::kMicrosecond);

}  // namespace
