// Restoration state the host kept from an earlier run (of this or another
// version, or damaged): any values under the card's keys restore without
// crashing, and a restored card shows the very person the state names, with
// the names it stored, or nothing is restored.

#include "FuzzSupport.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "Toolkit/StateRestorationCoder.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Setup seeds one database with three people; each input then fills a coder with a handful of
// entries and offers it to three restorers in turn: the contact, the person controller and the
// contact card controller. A restorer that returns null passes. What does come back is measured
// against the identifier the coder itself decodes and, for the contact and the contact card,
// against the stored names. The kinroll and the identifier list are filled once and shared by
// later inputs, so people must be added before identifier() reads the front of the list.
KRKinrollRef g_kinroll = nullptr;
std::vector<KRRecordID> g_people;

// The key picker draws an index from 0 to 3, so that range has to change together with the number
// of entries here.
constexpr const char* kKeys[] = {"Identifier", "FirstName", "LastName", "kKRDisplayedPersonShowLinkedPeople"};

// A null last name leaves the property unset instead of storing an empty text. The identifier is
// taken only after the add and the save have succeeded.
void addPerson(const char* first, const char* last) {
    base::Ref<KRRecord> person = KRPersonCreate();
    KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(std::string(first)));
    if (last) KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value(std::string(last)));
    fuzz::check(KRKinrollAddRecord(g_kinroll, person.ptr()) && KRKinrollSave(g_kinroll), "cannot add a person");
    g_people.push_back(KRRecordGetRecordID(person.ptr()));
}

// Identifiers of the seeded people, near them (also past 32 bits), and anything.
base::Value identifier(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: return base::Value(in.ConsumeIntegral<int64_t>());
    case 1: return base::Value(in.ConsumeFloatingPoint<double>());
    // Adds a multiple of 2^32 to a real identifier. If that were 1, a pick of 1 would give
    // 4294967297, whose low 32 bits are 1 again, so a restorer that narrowed the number would find
    // a person and fail the identifier check.
    case 2: return base::Value((int64_t(in.ConsumeIntegralInRange(-2, 2)) << 32) + g_people.front());
    default: return base::Value(int64_t(in.ConsumeIntegralInRange(-2, 6)));
    }
}

base::Value anyValue(FuzzedDataProvider& in, const std::string& key) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0: return identifier(in);
    case 1: return base::Value(in.ConsumeBool());
    case 2: return base::Value(in.PickValueInArray({"Ann", "Lee", "Bea", "", "ann"}));
    case 3: return base::Value(in.ConsumeRandomLengthString(12));
    case 4: return base::Value::null();
    case 5: return base::Value(base::Data{'B', 'E', 'G', 'I', 'N'});
    // For the identifier key, draws 0 and 6 both lead to identifier(), which raises the share of
    // usable numbers; other keys get an array here.
    default: return key == "Identifier" ? identifier(in) : base::Value(base::Array{base::Value(int64_t(1))});
    }
}

// The names the state stores must be the person's, when it stores them.
void checkNames(const tk::StateRestorationCoder& coder, const KPContact& contact) {
    // An absent entry demands nothing. One that is present must read as text and equal the
    // contact's name, so a card restored despite a value of another type fails too.
    const base::Value first = coder.decodeObjectForKey("FirstName"), last = coder.decodeObjectForKey("LastName");
    fuzz::check(first.isAbsent() || (first.asString() && contact.givenName() == *first.asString()),
                "a card restored for other first names", base::Value(coder.values()).debugText());
    fuzz::check(last.isAbsent() || (last.asString() && contact.familyName() == *last.asString()),
                "a card restored for other last names", base::Value(coder.values()).debugText());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    // The default database, the one restored cards open.
    g_kinroll = fuzz::openKeptDatabase("");
    // Ann and Lee each occur twice, so one stored name alone cannot tell which person was
    // restored.
    addPerson("Ann", "Lee");
    addPerson("Ann", nullptr);
    addPerson("Bea", "Lee");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    base::Ref<tk::StateRestorationCoder> coder = tk::StateRestorationCoder::create();
    // Exhausted input yields the lower bound, 0, and the restorers then run on an empty coder.
    // Keys may repeat within one input.
    for (int n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) {
        // Seven draws in eight take a known key; a draw of 0 makes up a key of at most 12 bytes.
        std::string key = in.ConsumeIntegralInRange(0, 7) ? kKeys[in.ConsumeIntegralInRange<size_t>(0, 3)]
                                                          : in.ConsumeRandomLengthString(12);
        base::Value value = anyValue(in, key);
        coder->encodeObject_forKey(std::move(value), key);
    }
    // Whatever the coder's integer decoding makes of the entry, even from a double or a text, is
    // the identifier expected from all three restorers.
    const int64_t stored = coder->decodeIntegerForKey("Identifier");

    if (base::RefPtr<KPContact> contact = KPContact::contactWithStateRestorationCoder_kinroll(*coder, g_kinroll)) {
        fuzz::check(contact->recordID() == stored, "a contact restored for another identifier",
                    std::to_string(contact->recordID()) + " for " + std::to_string(stored));
        checkNames(*coder, *contact);
    }
    if (base::RefPtr<KRPersonViewController_Modern> card =
            KRPersonViewController_Modern::viewControllerWithRestorationIdentifierPath_coder({}, *coder)) {
        // The person is tested for null before its identifier is read, so a card without a person
        // counts as a failure.
        fuzz::check(card->displayedPerson() && KRRecordGetRecordID(card->displayedPerson()) == stored,
                    "a person card restored for another identifier", std::to_string(stored));
    }
    if (base::RefPtr<KRContactViewController> card =
            KRContactViewController::viewControllerWithRestorationIdentifierPath_coder({"ContactCard"}, *coder)) {
        fuzz::check(card->contact()->recordID() == stored, "a contact card restored for another identifier",
                    std::to_string(card->contact()->recordID()) + " for " + std::to_string(stored));
        checkNames(*coder, *card->contact());
    }
    // Runs work still queued on the main loop now, so that it does not spill into the next input.
    base::RunLoop::main().runUntilIdle();
    return 0;
}
