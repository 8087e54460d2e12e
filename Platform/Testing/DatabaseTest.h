#pragma once
// The fixture of every test that uses a contacts database: a database in the
// folder "db" of the test's temporary directory (also the home of the default
// database), handles on it, one maker of people, and the small value helpers
// the tests share. Every handle and record a test keeps must be let go before
// the leak check of KRTest::TearDown.
//
//   DatabaseTest        the database; the test opens its handles
//   DatabaseHandleTest  the same with a handle `kinroll` opened before each test
//   ContactListTest     the same as DatabaseTest, and the contact list's
//                       loaders wait in a queue until runLoads()

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/TestEnvironment.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

class DatabaseTest : public KRTest {
protected:
    void SetUp() override;

    // The test's database folder.
    const std::string& directory() const { return m_directory; }
    // A new handle on the test's database, or on `folder` of the temporary
    // directory; the test fails when it cannot be opened.
    base::Ref<KRKinroll> open();
    base::Ref<KRKinroll> open(const std::string& folder);

    // Whether addPerson saves the handle at once or leaves the person pending.
    enum class Saving { Pending, Saved };
    // A new person with these names (an empty name is left unset) in `source`
    // (nullptr: the default source), added to `kinroll`. With Saving::Saved
    // the handle is saved (everything pending on it) and the test fails if it
    // cannot be.
    static base::Ref<KRRecord> addPerson(KRKinrollRef kinroll, Saving saving, const std::string& first,
                                         const std::string& last = {}, KRRecordRef source = nullptr);

    // A new group named `name` in `source`, added to `kinroll` and saved; the
    // test fails if it cannot be. Borrowed from the handle.
    static KRRecordRef addGroup(KRKinrollRef kinroll, const std::string& name, KRRecordRef source);
    // A searchable directory source named `name`, seeded into `kinroll`. Borrowed from the handle.
    static KRRecordRef addDirectorySource(KRKinrollRef kinroll, const std::string& name = "Directory");

    // A multi-string of (value, label) entries; a null label is no label.
    static base::Ref<KRMultiValue> multiString(std::initializer_list<std::pair<const char*, const char*>> entries);
    // A multi-value as a record value.
    static base::Value asValue(const base::Ref<KRMultiValue>& multiValue);
    static base::Value string(const std::string& text) { return base::Value(text); }
    // The stored or pending first name, "(none)" when unset.
    static std::string firstName(KRRecordRef person);
    // The strings of a multi-value property of a person, in order; none when unset.
    static std::vector<std::string> multiStringValues(KRRecordRef person, KRPropertyID property);

    // Damage, as a failing disk leaves a file: the file of the database in
    // `folder` (a path) with its 4 KB page `page` (counted from 1) zeroed.
    // No handle may be open on it.
    static void zeroPage(const std::string& folder, size_t page);
    // The first page of the test's database (closed) whose zeroing makes
    // `read` on a new handle record a read failure, tried on copies; 0 when
    // none does.
    size_t pageWhoseDamageFails(const std::function<void(KRKinrollRef)>& read);

private:
    std::string m_directory;
};

class DatabaseHandleTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;
    base::RefPtr<KRKinroll> kinroll;
};

class ContactListTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads started so far and not yet run.
    size_t pendingLoadCount() const { return m_pendingLoads.size(); }
    // Runs the loads started so far, in order, on this thread.
    void runLoads();

    // `count` people with last names spread over the alphabet, saved at once.
    static void seedPeople(KRKinrollRef kinroll, int count);

private:
    std::vector<std::function<void()>> m_pendingLoads;
};

}  // namespace testing_support
