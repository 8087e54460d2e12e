// The synchronous name match a received card is merged by.
#include "Base/Format.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRSearchOperation.h"
#include "Testing/DatabaseTest.h"

namespace {

class KRNameMatchTests : public testing_support::DatabaseTest {
protected:
    static std::vector<std::string> names(const KRNameMatches& matches) {
        std::vector<std::string> out;
        for (const auto& person : matches.people) out.push_back(KRPersonCopyCompositeName(person.ptr()).value_or(""));
        return out;
    }
};

TEST_F(KRNameMatchTests, MatchesEveryWordInListOrderOncePerLinkSetWithoutDirectories) {
    auto kinroll = open();
    addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Lovelace");
    addPerson(kinroll.ptr(), Saving::Pending, "Adam", "Lovell");
    addPerson(kinroll.ptr(), Saving::Pending, "José", "Álvarez");
    addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Byron");
    addPerson(kinroll.ptr(), Saving::Pending, "100%", "Lo_ve");
    auto linkedA = addPerson(kinroll.ptr(), Saving::Pending, "Grace", "Hopper");
    auto linkedB = addPerson(kinroll.ptr(), Saving::Pending, "Grace", "Hopper");
    ASSERT_TRUE(KRPersonLinkPerson(linkedA.ptr(), linkedB.ptr()));
    KRTestSourceSeed directorySeed;
    directorySeed.name = "Directory";
    directorySeed.type = kKRSourceTypeExchangeGAL;
    KRRecordRef directory = KRTestSeedSource(kinroll.ptr(), directorySeed);
    base::Ref<KRRecord> remote = KRPersonCreateInSource(directory);
    ASSERT_TRUE(KRRecordSetValue(remote.ptr(), kKRPersonFirstNameProperty, string("Ada")));
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), remote.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));

    struct Case {
        const char* name;
        int ordering;
        std::vector<std::string> expected;
    } cases[] = {
        {"Ada Lovelace", kKRPersonSortByLastName, {"Ada Lovelace"}},
        {"ada lov", kKRPersonSortByLastName, {"Ada Lovelace", "Adam Lovell"}},
        {"ada lov", kKRPersonSortByFirstName, {"Ada Lovelace", "Adam Lovell"}},
        {"Ada", kKRPersonSortByLastName, {"Ada Byron", "Ada Lovelace", "Adam Lovell"}},
        {"Ada", kKRPersonSortByFirstName, {"Ada Byron", "Ada Lovelace", "Adam Lovell"}},
        {"jose alvarez", kKRPersonSortByLastName, {"José Álvarez"}},
        {"Grace Hopper", kKRPersonSortByLastName, {"Grace Hopper"}},  // the link set once
        {"%", kKRPersonSortByLastName, {}},                           // wildcards are text
        {"_ovelace", kKRPersonSortByLastName, {}},                    // not "any letter, then ovelace"
        {"'; DROP TABLE persons; --", kKRPersonSortByLastName, {}},
        {"  ", kKRPersonSortByLastName, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::format("%@ (%@)", c.name, c.ordering));
        KRNameMatches matches = KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), c.name, c.ordering);
        EXPECT_EQ(names(matches), c.expected);
        ASSERT_EQ(matches.identifiers.size(), matches.people.size());
        for (size_t i = 0; i < matches.people.size(); ++i)
            EXPECT_EQ(matches.identifiers[i], KRRecordGetRecordID(matches.people[i].ptr()));
    }
    EXPECT_EQ(KRKinrollGetPersonCount(kinroll.ptr()), 8);
}

TEST_F(KRNameMatchTests, PeopleRemovedButNotYetSavedAreNotMatched) {
    auto kinroll = open();
    auto ada = addPerson(kinroll.ptr(), Saving::Pending, "Ada", "Lovelace");
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    ASSERT_TRUE(KRKinrollRemoveRecord(kinroll.ptr(), ada.ptr()));
    EXPECT_TRUE(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), "Ada", kKRPersonSortByLastName).people.empty());
    KRKinrollRevert(kinroll.ptr());
    EXPECT_EQ(KRCCopyPeopleAndIdentifiersMatchingName(kinroll.ptr(), "Ada", kKRPersonSortByLastName).people.size(), 1u);
}

}  // namespace
