/*
 * Builds a legacy card over a seeded test database, so that a test can work its linking rows and
 * then check what was stored. SetUp adds two sources, linkedRecords saves people into them and
 * links them, and show puts one person on a new card. The helpers linking and rowNames go through
 * that card's data source, so show has to run before them. In contrast, storedLinks ignores the
 * card and reads the links back through a second handle.
 */
#pragma once
// A legacy card on a test database with three writable accounts (the
// default one, "Work" and "Club"), for the tests of its linked cards and of
// the helper's flows.

#include "KRPersonTableViewLinkingDelegate.h"
#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelper.h"
#include "KRPersonViewController_Legacy.h"
#include "KRStyleProvider.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/NavigationController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace testing_support {

using base::Ref;
using base::RefPtr;

class LinkedCardTest : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        // Seeding writes through the base fixture's kinroll handle, so the base SetUp comes first.
        work = seedSource("Work");
        club = seedSource("Club");
    }
    void TearDown() override {
        // The card was made with kinroll, so it is let go before the base fixture tears down. The
        // capabilities manager is a static default, and resetting it keeps one test's replacement
        // out of the next.
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    KRRecordRef seedSource(const char* name, bool enabled = true, KRSourceType type = kKRSourceTypeLocal) {
        KRTestSourceSeed seed;
        seed.name = name;
        seed.enabled = enabled;
        seed.type = type;
        return KRTestSeedSource(kinroll.get(), seed);
    }
    // Saved people, linked together when more than one.
    std::vector<Ref<KRRecord>> linkedRecords(std::initializer_list<std::pair<const char*, KRRecordRef>> people) {
        std::vector<Ref<KRRecord>> records;
        for (const auto& [first, source] : people)
            records.push_back(addPerson(kinroll.get(), Saving::Saved, first, "", source));
        // Later people are linked to the first one: three people give the pairs 0-1 and 0-2, and a
        // single person gives none.
        for (size_t i = 1; i < records.size(); ++i) EXPECT_TRUE(KRPersonLinkPerson(records[0].ptr(), records[i].ptr()));
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        runUntilIdle();
        return records;
    }
    void show(KRRecordRef person, bool unified) {
        card = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        card->setShouldShowLinkingUIOnCard(true);
        card->setShouldShowLinkedPeople(unified);
        card->setDisplayedPerson(person);
    }
    KRPersonTableViewLinkingDelegate& linking() { return *card->dataSource()->linkingDelegate(); }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        // A row without a name is kept as "?", so positions in the result still match row numbers.
        for (int64_t row = 0; row < linking().numberOfLinkedCardRows(); ++row)
            names.push_back(linking().personNameForCardAtRow(row).value_or("?"));
        return names;
    }
    // The records linked with `person` as another handle reads them, by first name.
    std::set<std::string> storedLinks(KRRecordRef person) {
        // A new handle shows what was saved, not changes still pending on kinroll. The person is
        // looked up by ID there, and one that is not found gives an empty set.
        Ref<KRKinroll> other = open();
        KRRecordRef stored = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person));
        std::set<std::string> names;
        if (!stored) return names;
        for (const Ref<KRRecord>& linked : KRPersonCopyArrayOfAllLinkedPeople(stored))
            names.insert(firstName(linked.ptr()));
        return names;
    }

    KRRecordRef work = nullptr;
    KRRecordRef club = nullptr;
    RefPtr<KRPersonViewController_Legacy> card;
};

}  // namespace testing_support
