#pragma once
// Fixture of the contact list tests: a database in the test's temporary
// directory, seeded people with generated names, and a loader that runs only
// when the test says so.

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KRModel.h"
#include "Testing/TestEnvironment.h"

#include <functional>
#include <string>
#include <vector>

class ContactListTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        KRInitialize();
        m_directory = (tempDir().path() / "db").string();
        KRTestSetDatabaseHomeDirectory(m_directory);
        KRModel::setBackgroundThreadStarter([this](std::function<void()> task) {
            m_pendingLoads.push_back(std::move(task));
            return true;
        });
    }
    void TearDown() override {
        m_pendingLoads.clear();
        KRTest::TearDown();
    }

    const std::string& directory() const { return m_directory; }

    base::Ref<KRKinroll> open() {
        base::RefPtr<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(m_directory);
        EXPECT_TRUE(kinroll);
        return kinroll.releaseNonNull();
    }

    // A saved person; `source` nothing for the default source.
    static KRRecordRef addPerson(KRKinrollRef kinroll, const std::string& first, const std::string& last,
                                 KRRecordRef source = nullptr, bool save = true) {
        base::Ref<KRRecord> person = source ? KRPersonCreateInSource(source) : KRPersonCreate();
        if (!first.empty()) KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(first));
        if (!last.empty()) KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value(last));
        EXPECT_TRUE(KRKinrollAddRecord(kinroll, person.ptr()));
        if (save) {
            EXPECT_TRUE(KRKinrollSave(kinroll));
        }
        return person.ptr();  // the handle keeps it
    }

    // `count` people with last names spread over the alphabet, saved at once.
    static void seedPeople(KRKinrollRef kinroll, int count) {
        for (int i = 0; i < count; ++i) {
            base::Ref<KRRecord> person = KRPersonCreate();
            std::string last(1, char('A' + (i * 7) % 26));
            last += "person" + std::to_string(100000 + i);
            KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value(last));
            KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("First" + std::to_string(i)));
            EXPECT_TRUE(KRKinrollAddRecord(kinroll, person.ptr()));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll));
    }

    size_t pendingLoadCount() const { return m_pendingLoads.size(); }
    // Runs the loads started so far, in order, on this thread.
    void runLoads() {
        std::vector<std::function<void()>> loads;
        loads.swap(m_pendingLoads);
        for (auto& load : loads) load();
    }

    static std::vector<KRRecordID> ids(const KRModel::Rows& rows) {
        std::vector<KRRecordID> result;
        for (const auto& row : rows) result.push_back(row->recordID());
        return result;
    }

private:
    std::string m_directory;
    std::vector<std::function<void()>> m_pendingLoads;
};
