/*
 * Saves through one or more database handles and checks which registered callbacks run, when and
 * with what. The callbacks are plain functions that append to a vector owned by the fixture,
 * reached through a global pointer. A save on a handle reaches its own change callbacks once the
 * loop runs, while commits by another handle or process reach its external callbacks only after a
 * poll interval has passed. A test therefore has to drive the loop or the clock before it reads
 * the vector.
 */
#include "Testing/DatabaseTest.h"

#include <sys/wait.h>
#include <unistd.h>

using base::Ref;
using base::Value;

namespace {

struct Call {
    std::string name;
    const void* kinroll;
    bool hasInfo;
    std::vector<int64_t> updated;
    std::vector<int64_t> deleted;
    bool onMainThread;
};

std::vector<Call>* gCalls = nullptr;

// Missing info or a missing key gives an empty list, so hasInfo is what tells a call without info
// from one that lists nobody. An element that cannot be read as an integer shows up as -1.
std::vector<int64_t> ids(const base::Dictionary* info, std::string_view key) {
    std::vector<int64_t> out;
    if (!info) return out;
    if (const auto* list = info->get(key).asArray())
        for (const Value& v : *list) out.push_back(v.intOr(-1));
    return out;
}

void record(const char* name, KRKinrollRef kinroll, const base::Dictionary* info) {
    gCalls->push_back(Call{name, kinroll, info != nullptr, ids(info, kKRChangeCallbackInfoUpdatedPeopleKey),
                           ids(info, kKRChangeCallbackInfoDeletedPeopleKey), base::RunLoop::main().isMainThread()});
}

void callbackA(KRKinrollRef k, const base::Dictionary* info, void* context) {
    // The context names the call, so two registrations of this one function can be told apart as
    // A1 and A2.
    record(context ? static_cast<const char*>(context) : "A", k, info);
}
void callbackB(KRKinrollRef k, const base::Dictionary* info, void*) { record("B", k, info); }

class KRChangeCallbackTest : public testing_support::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Set anew for a test, because the vector belongs to the fixture object and goes away with
        // it.
        gCalls = &m_calls;
    }
    void TearDown() override {
        gCalls = nullptr;
        DatabaseTest::TearDown();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : m_calls) out.push_back(c.name);
        return out;
    }
    std::vector<Call> m_calls;
};

// Writable arrays, because a context is passed as a plain void pointer. Their addresses also pick
// out the registration to remove.
char ctx1[] = "A1";
char ctx2[] = "A2";

TEST_F(KRChangeCallbackTest, ExactlyOneLocalCallbackPerSaveOnTheMainLoopInRegistrationOrder) {
    Ref<KRKinroll> db = open();
    KRKinrollRegisterChangeCallback(db.ptr(), callbackA, ctx1);
    KRKinrollRegisterChangeCallback(db.ptr(), callbackB, nullptr);
    KRKinrollRegisterChangeCallback(db.ptr(), callbackA, ctx2);

    Ref<KRRecord> kept = addPerson(db.ptr(), Saving::Pending, "Kept");
    Ref<KRRecord> gone = addPerson(db.ptr(), Saving::Pending, "Gone");
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    EXPECT_TRUE(m_calls.empty()) << "never inline in the save";
    runUntilIdle();
    ASSERT_EQ(names(), (std::vector<std::string>{"A1", "B", "A2"}));
    for (const Call& c : m_calls) {
        EXPECT_EQ(c.kinroll, db.ptr());
        EXPECT_TRUE(c.onMainThread);
        EXPECT_EQ(c.updated, (std::vector<int64_t>{KRRecordGetRecordID(kept.ptr()), KRRecordGetRecordID(gone.ptr())}));
    }

    m_calls.clear();
    ASSERT_TRUE(KRRecordSetValue(kept.ptr(), kKRPersonNoteProperty, Value("n")));
    ASSERT_TRUE(KRKinrollRemoveRecord(db.ptr(), gone.ptr()));
    KRRecordID goneID = KRRecordGetRecordID(gone.ptr());
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    ASSERT_TRUE(KRKinrollSave(db.ptr())) << "a save with nothing pending still counts";
    runUntilIdle();
    // Two saves with three registrations make six calls: 0 to 2 belong to the first save, 3 to 5
    // to the empty one.
    ASSERT_EQ(m_calls.size(), 6u);
    EXPECT_EQ(m_calls[0].updated, (std::vector<int64_t>{KRRecordGetRecordID(kept.ptr())}));
    EXPECT_EQ(m_calls[0].deleted, (std::vector<int64_t>{goneID}));
    EXPECT_TRUE(m_calls[3].updated.empty());

    // Failed saves raise nothing.
    m_calls.clear();
    KRTestFailOperation(KRTestOperation::Save, 1);
    EXPECT_FALSE(KRKinrollSave(db.ptr()));
    runUntilIdle();
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(KRTestGetCounters().externalCallbacks, 0) << "own saves are never external";

    KRKinrollUnregisterChangeCallback(db.ptr(), callbackA, ctx1);
    KRKinrollUnregisterChangeCallback(db.ptr(), callbackB, nullptr);
    KRKinrollUnregisterChangeCallback(db.ptr(), callbackA, ctx2);
}

TEST_F(KRChangeCallbackTest, RegistrationsAreCounted) {
    Ref<KRKinroll> db = open();
    KRKinrollRegisterChangeCallback(db.ptr(), callbackA, ctx1);
    KRKinrollRegisterChangeCallback(db.ptr(), callbackA, ctx1);
    KRKinrollUnregisterChangeCallback(db.ptr(), callbackB, nullptr);  // never registered: harmless
    KRKinrollUnregisterChangeCallback(db.ptr(), callbackA, ctx1);
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"A1"})) << "one registration left, called once per change";
    KRKinrollUnregisterChangeCallback(db.ptr(), callbackA, ctx1);
    // One removal more than there are registrations left; it must do nothing, like the removal of
    // callbackB above.
    KRKinrollUnregisterChangeCallback(db.ptr(), callbackA, ctx1);
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    runUntilIdle();
    EXPECT_EQ(m_calls.size(), 1u);
}

void unregisterOthers(KRKinrollRef k, const base::Dictionary* info, void*) {
    record("remover", k, info);
    // callbackB comes later in the same delivery, so this removal has to take effect on a round
    // already under way.
    KRKinrollUnregisterChangeCallback(k, callbackB, nullptr);
}

TEST_F(KRChangeCallbackTest, UnregisteringDuringDeliveryAndReleasingTheHandleBeforeIt) {
    Ref<KRKinroll> db = open();
    KRKinrollRegisterChangeCallback(db.ptr(), unregisterOthers, nullptr);
    KRKinrollRegisterChangeCallback(db.ptr(), callbackB, nullptr);
    ASSERT_TRUE(KRKinrollSave(db.ptr()));
    runUntilIdle();
    EXPECT_EQ(names(), (std::vector<std::string>{"remover"}));
    KRKinrollUnregisterChangeCallback(db.ptr(), unregisterOthers, nullptr);

    m_calls.clear();
    {
        Ref<KRKinroll> shortLived = open();
        KRKinrollRegisterChangeCallback(shortLived.ptr(), callbackB, nullptr);
        // The callback for this save is still due when the block ends and releases the handle. It
        // must then be dropped, not called with a handle that is gone.
        ASSERT_TRUE(KRKinrollSave(shortLived.ptr()));
    }
    runUntilIdle();
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(KRChangeCallbackTest, AnotherHandleInTheProcessIsExternalAndCommitsCoalescePerPoll) {
    Ref<KRKinroll> watcher = open();
    Ref<KRKinroll> writer = open();
    Ref<KRRecord> mine = addPerson(watcher.ptr(), Saving::Pending, "Mine");
    ASSERT_TRUE(KRKinrollSave(watcher.ptr()));
    runUntilIdle();
    KRRecordRef theirs = KRKinrollGetPersonWithRecordID(writer.ptr(), KRRecordGetRecordID(mine.ptr()));
    KRKinrollRegisterExternalChangeCallback(watcher.ptr(), callbackA, ctx1);
    KRKinrollRegisterExternalChangeCallback(watcher.ptr(), callbackB, nullptr);
    KRKinrollRegisterChangeCallback(watcher.ptr(), callbackA, ctx2);
    // Reading the name before the other handle commits makes the later check prove that the record
    // does not hold on to this value.
    EXPECT_EQ(firstName(mine.ptr()), "Mine");

    ASSERT_TRUE(KRRecordSetValue(theirs, kKRPersonFirstNameProperty, Value("Theirs")));
    ASSERT_TRUE(KRKinrollSave(writer.ptr()));
    addPerson(writer.ptr(), Saving::Pending, "Second");
    ASSERT_TRUE(KRKinrollSave(writer.ptr()));
    runUntilIdle();
    EXPECT_TRUE(m_calls.empty()) << "detected by the poll, not at once";
    advanceBy(kKRExternalChangePollInterval);
    // A2 must be missing: it is a local registration, and another handle's commits do not reach
    // those.
    EXPECT_EQ(names(), (std::vector<std::string>{"A1", "B"})) << "two commits, one poll: one callback each";
    EXPECT_FALSE(m_calls[0].hasInfo);
    EXPECT_EQ(firstName(mine.ptr()), "Theirs") << "records read the new committed state";

    // Own saves do not come back as external changes.
    m_calls.clear();
    ASSERT_TRUE(KRKinrollSave(watcher.ptr()));
    // Several intervals pass, so a poll that mistook the handle's own commit for a foreign one
    // would have had time to report it.
    advanceBy(5 * kKRExternalChangePollInterval);
    EXPECT_EQ(names(), (std::vector<std::string>{"A2"}));

    KRKinrollUnregisterExternalChangeCallback(watcher.ptr(), callbackA, ctx1);
    KRKinrollUnregisterExternalChangeCallback(watcher.ptr(), callbackB, nullptr);
    KRKinrollUnregisterChangeCallback(watcher.ptr(), callbackA, ctx2);
    EXPECT_EQ(loop().pendingTimerCount(), 0u) << "polling stops with the last external registration";
}

TEST_F(KRChangeCallbackTest, CommitOfASecondProcessRaisesAnExternalCallback) {
    // The child is forked before this process opens the database, so it owns
    // no SQLite state of ours; it waits for the go-ahead on a pipe.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child closes its copy of the write end, so its read ends with zero bytes, and exit
        // code 2, if the parent quits without writing.
        close(go[1]);
        char byte;
        if (read(go[0], &byte, 1) != 1) _exit(2);
        base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(directory());
        if (!db) _exit(3);
        Ref<KRRecord> person = KRPersonCreate();
        bool ok = KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, Value("From the child")) &&
                  KRKinrollAddRecord(db.get(), person.ptr()) && KRKinrollSave(db.get());
        // _exit skips the exit handlers copied from the parent, and the child does not return into
        // the test framework. The codes tell the stages apart: 2 for the pipe, 3 for opening, 4
        // for adding or saving the person.
        _exit(ok ? 0 : 4);
    }
    close(go[0]);
    Ref<KRKinroll> db = open();
    KRKinrollRegisterExternalChangeCallback(db.ptr(), callbackB, nullptr);
    // Sent only after the registration, so the child's commit comes later than the state the
    // watcher starts from.
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    int status = 0;
    // Waiting for the child puts its commit before the poll; without that the poll could look too
    // early.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    advanceBy(kKRExternalChangePollInterval);
    ASSERT_EQ(names(), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(m_calls[0].onMainThread);
    auto people = KRKinrollCopyArrayOfAllPeople(db.ptr());
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(firstName(people[0].ptr()), "From the child");
    KRKinrollUnregisterExternalChangeCallback(db.ptr(), callbackB, nullptr);
}

}  // namespace
