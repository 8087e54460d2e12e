// Building the card's groups the way the card does on first show and on
// entering editing: one property group per card property over the editable
// contacts of three linked records holding 100 values between them (a third
// of them shared, so rows merge), each asked for its display and editing rows.
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPDate.h"
#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KPPostalAddress.h"
#include "KPUIContact/KPSocialProfile.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRContactView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using base::Ref;
using base::Value;

// Upcasts to base::Object and wraps it in a Value, so the lambdas in seed return exactly the type
// that the make pointer of entries expects.
template <typename T> Value object(const Ref<T>& o) { return Value(base::RefPtr<base::Object>(o.ptr())); }

// Builds count values under one label, calling make with a number that decides whether records
// coincide. For count 10, record 0 gets 0 to 9 and record 1 gets 0, 1, 2, then 103 to 109. The
// division rounds down, so a count of 2 shares nothing. The multiplier 100 keeps the records' own
// numbers apart only while count stays at or below 100. The make argument is a plain function
// pointer, so the lambdas passed here cannot capture.
KPLabeledValues entries(int count, int record, const char* label, Value (*make)(int)) {
    KPLabeledValues values;
    // Every record shares its first third with the record before it.
    for (int i = 0; i < count; ++i)
        values.push_back(
            KPLabeledValue::labeledValueWithLabel_value(std::string(label), make(i < count / 3 ? i : record * 100 + i)));
    return values;
}

// Three linked records of 33 values each, and a birthday on the first.
std::vector<Ref<KPMutableContact>> seed(KRKinrollRef kinroll) {
    // The order matters to the caller: the front card is the one the others are linked to and the
    // one whose record is read back.
    std::vector<Ref<KPMutableContact>> cards;
    for (int r = 0; r < 3; ++r) {
        Ref<KPMutableContact> card = KPMutableContact::contact();
        card->setGivenName("Ann");
        card->setFamilyName("Lee");
        // Adding 1000 keeps the suffix at four digits for the numbers used here: 209 gives
        // 4155551209.
        card->setPhoneNumbers(entries(10, r, "_$!<Mobile>!$_", [](int i) {
            return object(KPPhoneNumber::phoneNumberWithStringValue("415555" + std::to_string(1000 + i)));
        }));
        card->setEmailAddresses(
            entries(8, r, "_$!<Work>!$_", [](int i) { return Value("ann" + std::to_string(i) + "@example.org"); }));
        card->setUrlAddresses(
            entries(4, r, "_$!<HomePage>!$_", [](int i) { return Value("example.org/" + std::to_string(i)); }));
        card->setPostalAddresses(entries(4, r, "_$!<Home>!$_", [](int i) {
            Ref<KPMutablePostalAddress> a = KPMutablePostalAddress::postalAddress();
            a->setStreet(std::to_string(i) + " Main St");
            a->setCity("Springfield");
            a->setISOCountryCode("us");
            return object(a);
        }));
        // The remainders keep each part valid for any non-negative number, with days stopping at
        // 28 so that every month has them. Number 101 gives 18 June 2001.
        card->setDates(entries(3, r, "_$!<Anniversary>!$_", [](int i) {
            base::DateComponents c;
            c.era = 1;
            c.year = 2000 + i % 20;
            c.month = 1 + i % 12;
            c.day = 1 + i % 28;
            return object(KPDateComponents::componentsWith(c));
        }));
        card->setInstantMessageAddresses(entries(2, r, "_$!<Home>!$_", [](int i) {
            return object(KPInstantMessageAddress::instantMessageAddressWithUsername_service("ann" + std::to_string(i),
                                                                                             std::string("Skype")));
        }));
        card->setSocialProfiles(entries(2, r, "_$!<Home>!$_", [](int i) {
            return object(
                KPSocialProfile::socialProfileWithUsername_service("ann" + std::to_string(i), std::string("twitter")));
        }));
        // Only month and day are set, so this birthday carries no year. It brings the total from
        // 99 values to 100.
        if (r == 0) {
            base::DateComponents birthday;
            birthday.month = 5;
            birthday.day = 5;
            card->setBirthday(birthday);
        }
        // Each card is saved before it is linked, so both ends of a link have already been through
        // a save. The first pass has nothing to link to; later ones link to the front card, which
        // joins all three.
        card->saveContactInKinroll(kinroll);
        if (!cards.empty()) cards.front()->linkToContact(card.ptr());
        cards.push_back(card);
    }
    return cards;
}

// Seeding, linking and copying happen before the timed loop, so an iteration measures only making
// the groups and asking for their rows.
void BM_BuildTheGroupsOfACardOfThreeLinkedRecords(benchmark::State& state) {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/kinroll-bench-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    KRInitialize();
    // The home directory is set before the kinroll is created, so that the database is made in the
    // temporary directory.
    KRTestSetDatabaseHomeDirectory(directory);
    Ref<KRKinroll> kinroll = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    std::vector<Ref<KPMutableContact>> cards = seed(kinroll.ptr());
    // Starts from the stored record instead of the seeded object, so the links are those that the
    // database reports.
    base::RefPtr<KPContact> contact = KPContact::contactWithRecord(cards.front()->record());
    // The expected count of 3 includes the contact itself. Without the links the groups would have
    // nothing to merge and the timing would describe a different card.
    if (!contact || contact->linkedContacts().size() != 3) {
        state.SkipWithError("the three records are not linked");
        return;
    }
    // One mutable copy per linked contact, made once and handed to every group in every iteration.
    KPContacts editable;
    for (const Ref<KPContact>& linked : contact->linkedContacts())
        editable.push_back(Ref<KPContact>(linked->mutableCopy()));

    size_t rows = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the rows of one card and not a sum over
        // iterations.
        rows = 0;
        for (const std::string& property : KRContactView::allCardProperties()) {
            Ref<KRCardPropertyGroup> group =
                KRCardPropertyGroup::groupForProperty_contact_withLinkedContacts(property, contact, editable);
            // Display and editing rows are added together, so a value present in both lists counts
            // twice.
            rows += group->displayItems()->size() + group->editingItems()->size();
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    // One item is one whole card, so the reported rate is cards per second.
    state.SetItemsProcessed(state.iterations());
    // The contacts are let go before their database directory is deleted.
    editable.clear();
    contact = nullptr;
    cards.clear();
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_BuildTheGroupsOfACardOfThreeLinkedRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
