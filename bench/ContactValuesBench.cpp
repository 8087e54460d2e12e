// Reading every value of a contact the way a card does: names, the nine
// multi-value getters, the sounds and the composite names. The contact is
// unified over three linked records.
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Turns the plain C label into the std::string that the labeled value is made with.
base::Ref<KPLabeledValue> labeled(const char* label, base::Value value) {
    return KPLabeledValue::labeledValueWithLabel_value(std::string(label), value);
}

// Saves three records and links them, then times reading the contact built from the first. One
// item is a pass over all the listed properties plus both composite names.
void BM_ReadEveryValueOfAUnifiedContact(benchmark::State& state) {
    char pattern[] = "/tmp/kinroll-bench-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    KRInitialize();
    KRTestSetDatabaseHomeDirectory(directory);
    base::Ref<KRKinroll> kinroll = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    std::vector<base::Ref<KPMutableContact>> cards;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        base::Ref<KPMutableContact> edit = KPMutableContact::contact();
        edit->setGivenName("Ann");
        edit->setFamilyName("Lee");
        edit->setOrganizationName("Acme");
        edit->setNote("card " + n);
        edit->setPhoneNumbers(KPLabeledValues{labeled(
            "_$!<Mobile>!$_",
            base::Value(base::RefPtr<base::Object>(KPPhoneNumber::phoneNumberWithStringValue("555-010" + n).ptr())))});
        edit->setEmailAddresses(KPLabeledValues{labeled("_$!<Work>!$_", base::Value("ann" + n + "@example.org"))});
        edit->setUrlAddresses(KPLabeledValues{labeled("_$!<HomePage>!$_", base::Value("https://example.org/" + n))});
        edit->saveContactInKinroll(kinroll.ptr());
        // Each later card is linked to the first, after its own save; the first finds the list
        // empty and has nothing to link to.
        if (!cards.empty()) cards.front()->linkToContact(edit.ptr());
        cards.push_back(edit);
    }
    base::RefPtr<KPContact> contact = KPContact::contactWithRecord(cards.front()->record());
    // The count expected is 3, not 2, so the list has to include the contact itself.
    if (!contact || contact->linkedContacts().size() != 3) {
        state.SkipWithError("the three records are not linked");
        return;
    }

    for (auto _ : state) {
        // Seven of these fifteen properties were given values above. The other eight, such as
        // birthday, dates and ringtone, were not set, so the pass also times reads of properties
        // left unset.
        for (std::string_view property :
             {KPContactGivenNameProperty, KPContactFamilyNameProperty, KPContactOrganizationNameProperty,
              KPContactNoteProperty, KPContactBirthdayProperty, KPContactPhoneNumbersProperty,
              KPContactEmailAddressesProperty, KPContactUrlAddressesProperty, KPContactDatesProperty,
              KPContactInstantMessageAddressesProperty, KPContactSocialProfilesProperty, KPContactPostalAddressesProperty,
              KPContactRelatedNamesProperty, KPContactRingtoneProperty, KPContactTextToneProperty})
            benchmark::DoNotOptimize(contact->valueForProperty(property));
        benchmark::DoNotOptimize(contact->fullName());
        benchmark::DoNotOptimize(contact->displayName());
    }
    state.SetItemsProcessed(state.iterations());
    // The contact is released before the directory of its database is deleted.
    contact = nullptr;
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ReadEveryValueOfAUnifiedContact);

}  // namespace
