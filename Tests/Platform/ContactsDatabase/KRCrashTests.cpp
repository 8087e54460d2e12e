// A child process saves batches of people and is killed (SIGKILL) at a
// randomly chosen storage step: before or after any write statement of a
// save, or before any file write or sync of its commit. After each kill the database must open, pass SQLite's
// integrity check and hold every save completely or not at all.
#include "Testing/DatabaseTest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>

using base::Ref;
using base::Value;

namespace {

constexpr int kChildren = 260;
constexpr int kRequiredKills = 200;
constexpr int kPeoplePerSave = 4;
constexpr int kSavesPerChild = 4;
// A save here takes about 80 steps (statements, then the file writes and
// syncs of its commit): most kill points fall inside a child's four saves, a
// few after its last one.
constexpr long long kLastKillStep = 330;

std::string tag(int child, int save) { return "child " + std::to_string(child) + " save " + std::to_string(save); }

[[noreturn]] void runChild(const std::string& directory, KRRecordID ledgerID, int child, long long killStep) {
    KRTestSetKillAtStorageStep(killStep);
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(directory);
    if (!db) _exit(3);
    KRRecordRef ledger = KRKinrollGetPersonWithRecordID(db.get(), ledgerID);
    for (int save = 1; save <= kSavesPerChild; ++save) {
        for (int i = 0; i < kPeoplePerSave; ++i) {
            Ref<KRRecord> person = KRPersonCreate();
            Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            KRMultiValueAddValueAndLabel(phones.ptr(), Value("+44 20 7946 0000"), kKRHomeLabel, nullptr);
            KRMultiValueAddValueAndLabel(phones.ptr(), Value("+44 20 7946 0001"), kKRWorkLabel, nullptr);
            bool ok = KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, Value("P" + std::to_string(i))) &&
                      KRRecordSetValue(person.ptr(), kKRPersonNoteProperty, Value(tag(child, save))) &&
                      KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, Value(base::RefPtr<base::Object>(phones))) &&
                      KRKinrollAddRecord(db.get(), person.ptr());
            if (!ok) _exit(4);
        }
        if (!KRRecordSetValue(ledger, kKRPersonNoteProperty, Value(tag(child, save))) || !KRKinrollSave(db.get()))
            _exit(5);
    }
    _exit(0);
}

class KRCrashTest : public testing_support::DatabaseTest {};

TEST_F(KRCrashTest, KilledDuringSavesNeverLeavesHalfASave) {
    KRRecordID ledgerID;
    {
        Ref<KRKinroll> db = open();
        Ref<KRRecord> ledger = addPerson(db.ptr(), Saving::Pending, "Ledger");
        ASSERT_TRUE(KRRecordSetValue(ledger.ptr(), kKRPersonNoteProperty, Value("start")));
        ASSERT_TRUE(KRKinrollSave(db.ptr()));
        ledgerID = KRRecordGetRecordID(ledger.ptr());
    }
    std::mt19937 random(20261226u);
    std::uniform_int_distribution<long long> killSteps(1, kLastKillStep);
    std::string expectedLedger = "start";
    KRRecordID highestSeen = ledgerID;
    int killed = 0;
    for (int child = 0; child < kChildren; ++child) {
        long long killStep = killSteps(random);
        SCOPED_TRACE("child " + std::to_string(child) + " killed at step " + std::to_string(killStep));
        // No connection of this process is open across the fork.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) runChild(directory(), ledgerID, child, killStep);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status)) {
            ASSERT_EQ(WTERMSIG(status), SIGKILL);
            ++killed;
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }

        Ref<KRKinroll> db = open();
        ASSERT_EQ(KRTestCheckIntegrity(db.ptr()), "ok");

        std::map<std::string, int> perSave;
        for (const auto& person : KRKinrollCopyArrayOfAllPeople(db.ptr())) {
            KRRecordID id = KRRecordGetRecordID(person.ptr());
            if (id <= highestSeen) continue;
            highestSeen = id;
            auto phones = KRRecordCopyValue(person.ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
            ASSERT_TRUE(phones);
            ASSERT_EQ(KRMultiValueGetCount(phones.get()), 2);
            ++perSave[KRRecordCopyValue(person.ptr(), kKRPersonNoteProperty).stringOr()];
        }
        int committed = 0;
        for (int save = 1; save <= kSavesPerChild; ++save) {
            auto it = perSave.find(tag(child, save));
            if (it == perSave.end()) break;
            EXPECT_EQ(it->second, kPeoplePerSave);
            committed = save;
        }
        EXPECT_EQ(perSave.size(), size_t(committed)) << "saves commit in order, each whole";
        if (committed) expectedLedger = tag(child, committed);
        EXPECT_EQ(KRRecordCopyValue(KRKinrollGetPersonWithRecordID(db.ptr(), ledgerID), kKRPersonNoteProperty),
                  Value(expectedLedger))
            << "the ledger changed with exactly the committed saves";
        if (HasFailure()) break;
    }
    EXPECT_GE(killed, kRequiredKills);
}

}  // namespace
