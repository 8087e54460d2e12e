/*
 * SetUp fixes one database path before a test body runs, so handles from open() share that
 * directory and a test can watch one handle through another. The value helpers wrap plain strings
 * and label pairs for the record calls. A person from addPerson stays pending until the test saves
 * the handle it was added to.
 */
#pragma once
// Shared fixture of the contacts database tests: a database directory in the
// test's temporary directory, handles on it, and small helpers to build
// people.

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/TestEnvironment.h"

#include <string>

class DatabaseTest : public testing_support::KRTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before tempDir() is asked for the path.
        KRTest::SetUp();
        KRInitialize();
        m_directory = (tempDir().path() / "db").string();
        KRTestSetDatabaseHomeDirectory(m_directory);
    }

    const std::string& directory() const { return m_directory; }

    base::Ref<KRKinroll> open() {
        base::RefPtr<KRError> error;
        base::RefPtr<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(m_directory, &error);
        // Reports the library's error text when no handle came back; releaseNonNull below needs
        // one.
        EXPECT_TRUE(kinroll) << (error ? error->errorDescription() : "");
        return kinroll.releaseNonNull();
    }

    static base::Value string(const std::string& s) { return base::Value(s); }

    static base::Ref<KRMultiValue> multiString(std::initializer_list<std::pair<const char*, const char*>> entries) {
        base::Ref<KRMultiValue> mv = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const auto& [value, label] : entries) {
            std::optional<std::string_view> l;
            // A null label stays an empty optional, so an entry without a label differs from one
            // whose label is the empty string.
            if (label) l = label;
            KRMultiValueAddValueAndLabel(mv.ptr(), base::Value(value), l, nullptr);
        }
        return mv;
    }

    static base::Value asValue(const base::Ref<KRMultiValue>& mv) { return base::Value(base::RefPtr<base::Object>(mv.ptr())); }

    // A new person with these names, added to `kinroll` (not saved).
    static base::Ref<KRRecord> addPerson(KRKinrollRef kinroll, const std::string& first, const std::string& last = {}) {
        base::Ref<KRRecord> person = KRPersonCreate();
        // An empty name is not written at all, so the property stays unset.
        if (!first.empty()) {
            EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(first)));
        }
        if (!last.empty()) {
            EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value(last)));
        }
        EXPECT_TRUE(KRKinrollAddRecord(kinroll, person.ptr()));
        return person;
    }

    static std::string firstName(KRRecordRef person) {
        // The fallback tells a missing name from an empty one.
        return KRRecordCopyValueUnfiltered(person, kKRPersonFirstNameProperty).stringOr("(none)");
    }

private:
    std::string m_directory;
};
