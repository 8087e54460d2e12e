// Reading every value of a contact the way a card does: names, the nine
// multi-value getters, the sounds and the composite names. The contact is
// unified; its record holds the values three linked people would bring.
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

base::Ref<KPLabeledValue> labeled(const char* label, base::Value value) {
    return KPLabeledValue::labeledValueWithLabel_value(std::string(label), value);
}

void BM_ReadEveryValueOfAUnifiedContact(benchmark::State& state) {
    char pattern[] = "/tmp/kinroll-bench-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    KRInitialize();
    KRTestSetDatabaseHomeDirectory(directory);
    base::Ref<KRKinroll> kinroll = base::adoptRef(KRKinrollCreateWithOptions(nullptr));
    base::Ref<KPMutableContact> edit = KPMutableContact::contact();
    edit->setGivenName("Ann");
    edit->setFamilyName("Lee");
    edit->setOrganizationName("Acme");
    edit->setNote("three cards");
    KPLabeledValues phones, mails, urls;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        phones.push_back(labeled("_$!<Mobile>!$_", base::Value(base::RefPtr<base::Object>(
                                                       KPPhoneNumber::phoneNumberWithStringValue("555-010" + n).ptr()))));
        mails.push_back(labeled("_$!<Work>!$_", base::Value("ann" + n + "@example.org")));
        urls.push_back(labeled("_$!<HomePage>!$_", base::Value("https://example.org/" + n)));
    }
    edit->setPhoneNumbers(phones);
    edit->setEmailAddresses(mails);
    edit->setUrlAddresses(urls);
    edit->saveContactInKinroll(kinroll.ptr());
    base::RefPtr<KPContact> contact = KPContact::contactWithRecord(edit->record());

    for (auto _ : state) {
        for (std::string_view property :
             {KPContactGivenNameProperty, KPContactFamilyNameProperty, KPContactOrganizationNameProperty,
              KPContactNoteProperty, KPContactBirthdayProperty, KPContactPhoneNumbersProperty,
              KPContactEmailAddressesProperty, KPContactUrlAddressesProperty, KPContactDatesProperty,
              KPContactInstantMessageAddressesProperty, KPContactSocialProfilesProperty,
              KPContactPostalAddressesProperty, KPContactRelatedNamesProperty, KPContactRingtoneProperty,
              KPContactTextToneProperty})
            benchmark::DoNotOptimize(contact->valueForProperty(property));
        benchmark::DoNotOptimize(contact->fullName());
        benchmark::DoNotOptimize(contact->displayName());
    }
    state.SetItemsProcessed(state.iterations());
    contact = nullptr;
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_ReadEveryValueOfAUnifiedContact);

}  // namespace
