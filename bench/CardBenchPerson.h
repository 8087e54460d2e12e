#pragma once
// The person the card benchmarks show, added once to a database of generated
// people: linked records named Ann Lee, each with its own phone numbers, work
// e-mail addresses and home web pages.

#include "ListBenchPeople.h"

#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"

#include "KPUIContact/KRContactViewController.h"
#include "KPUIContact/KRPersonViewController_Modern.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Window.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace card_bench {

// How many values of each kind one linked record holds.
struct RecordValues {
    int phones = 0, emails = 0, pages = 0;
};

// The label of a record's phone number by its index.
using PhoneLabel = std::string (*)(int index);
inline std::string homePhone(int) { return std::string(KPLabelHome); }

inline KPLabeledValues phones(int record, int count, PhoneLabel label) {
    KPLabeledValues values;
    for (int i = 0; i < count; ++i)
        values.push_back(KPLabeledValue::labeledValueWithLabel_value(
            label(i),
            base::Value(KPPhoneNumber::phoneNumberWithStringValue("415 555 " + std::to_string(1000 + record * 10 + i)))));
    return values;
}

inline KPLabeledValues strings(const std::string& label, const std::string& prefix, int record, int count) {
    KPLabeledValues values;
    for (int i = 0; i < count; ++i)
        values.push_back(KPLabeledValue::labeledValueWithLabel_value(
            label, base::Value(prefix + std::to_string(record) + "-" + std::to_string(i) + "@example.org")));
    return values;
}

struct CardDatabase {
    base::Ref<KRKinroll> kinroll;
    KRRecordID shown = kKRRecordInvalidID;

    // `people` generated people and the shown person, of one linked record per entry of `records`.
    CardDatabase(int people, const std::vector<RecordValues>& records, PhoneLabel phoneLabel = homePhone)
        : kinroll(KRKinrollCreateWithDatabaseDirectory(list_bench::ScratchDatabases::shared().database(people))
                      .releaseNonNull()) {
        base::RunLoop::main().adoptCurrentThreadAsMain();
        std::vector<base::Ref<KPMutableContact>> saved;
        for (int r = 0; r < int(records.size()); ++r) {
            base::Ref<KPMutableContact> record = KPMutableContact::contact();
            record->setGivenName("Ann");
            record->setFamilyName("Lee");
            record->setPhoneNumbers(phones(r, records[size_t(r)].phones, phoneLabel));
            record->setEmailAddresses(strings(std::string(KPLabelWork), "ann", r, records[size_t(r)].emails));
            record->setUrlAddresses(strings(std::string(KPLabelHome), "example.org/", r, records[size_t(r)].pages));
            if (!record->saveContactInKinroll(kinroll.ptr())) std::abort();
            if (!saved.empty() && !saved.front()->linkToContact(record.ptr())) std::abort();
            saved.push_back(record);
        }
        shown = saved.front()->recordID();
        base::RunLoop::main().runUntilIdle();
    }
};

// A window showing the public person card of the database's shown person,
// in a navigation controller as the window's root, laid out.
struct ShownCard {
    base::Ref<tk::Window> window = tk::Window::create();
    base::RefPtr<KRPersonViewController_Modern> person;
    base::RefPtr<tk::NavigationController> navigation;

    void open(CardDatabase& database) {
        base::RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(database.kinroll.ptr());
        person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
        person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(database.kinroll.ptr(), database.shown));
        navigation = tk::NavigationController::initWithRootViewController(person.get());
        window->setRootViewController(navigation.get());
        window->makeKeyAndVisible();
        base::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
    }
    KRContactViewController* card() const { return person->contactViewController(); }
    void close() {
        window->setRootViewController(nullptr);
        navigation = nullptr;
        person = nullptr;
        base::RunLoop::main().runUntilIdle();
    }
};

}  // namespace card_bench
