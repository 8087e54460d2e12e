/*
 * Builds throwaway contact databases below the test's temporary directory and fills them with
 * people, groups and sources. SetUp settles the folder, open answers handles on it, and the add
 * helpers put records on whichever handle the caller passes. A step that fails is reported as a
 * test failure where it happens. For damage tests, the closed database file is copied once per
 * page, one page of the copy is zeroed, and a caller's read shows whether the loss is noticed.
 */
#include "Testing/DatabaseTest.h"

#include "ContactsDatabase/KRConstants.h"

#include <filesystem>
#include <fstream>

namespace testing_support {

void DatabaseTest::SetUp() {
    // Must come first: it makes the temporary directory that tempDir() dereferences below.
    KRTest::SetUp();
    KRInitialize();
    m_directory = (tempDir().path() / "db").string();
    KRTestSetDatabaseHomeDirectory(m_directory);
}

// The name must match the folder set in SetUp, so that this handle and directory() mean the same
// database.
base::Ref<KRKinroll> DatabaseTest::open() { return open("db"); }

void DatabaseTest::zeroPage(const std::string& folder, size_t page) {
    constexpr size_t kPageSize = 4096;
    // Opening for both reading and writing keeps the other pages; writing alone would empty the
    // file. A missing file is not created and fails the check below.
    std::fstream file(std::filesystem::path(folder) / "Kinroll.sqlitedb",
                      std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open());
    // Page 3 starts at byte 8192. A page number past the end would make the file longer instead of
    // damaging it.
    file.seekp(std::streamoff((page - 1) * kPageSize));
    const std::string zeros(kPageSize, '\0');
    file.write(zeros.data(), std::streamsize(zeros.size()));
}

size_t DatabaseTest::pageWhoseDamageFails(const std::function<void(KRKinrollRef)>& read) {
    const std::filesystem::path file = std::filesystem::path(directory()) / "Kinroll.sqlitedb";
    const size_t pages = std::filesystem::file_size(file) / 4096;
    // Page 1 is left alone because it holds the SQLite file header. A file of 40960 bytes has 10
    // pages, so pages 2 to 10 are tried, each on a new copy.
    for (size_t page = 2; page <= pages; ++page) {
        const std::filesystem::path copy = tempDir().path() / ("damaged-" + std::to_string(page));
        std::filesystem::create_directories(copy);
        std::filesystem::copy_file(file, copy / "Kinroll.sqlitedb", std::filesystem::copy_options::overwrite_existing);
        zeroPage(copy.string(), page);
        bool failed = false;
        // The handle lives only inside this block, so it is let go before its folder is removed. A
        // copy that cannot be opened at all does not count as a read failure, and the search goes
        // on.
        if (base::RefPtr<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(copy.string())) {
            read(kinroll.get());
            failed = KRKinrollCopyLastReadError(kinroll.get()) != nullptr;
        }
        std::filesystem::remove_all(copy);
        if (failed) return page;
    }
    return 0;
}

base::Ref<KRKinroll> DatabaseTest::open(const std::string& folder) {
    base::RefPtr<KRError> error;
    base::RefPtr<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory((tempDir().path() / folder).string(), &error);
    EXPECT_TRUE(kinroll) << (error ? error->errorDescription() : "");
    return kinroll.releaseNonNull();
}

base::Ref<KRRecord> DatabaseTest::addPerson(KRKinrollRef kinroll, Saving saving, const std::string& first,
                                            const std::string& last, KRRecordRef source) {
    base::Ref<KRRecord> person = KRPersonCreateInSource(source);
    if (!first.empty()) {
        EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value(first)));
    }
    if (!last.empty()) {
        EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonLastNameProperty, base::Value(last)));
    }
    EXPECT_TRUE(KRKinrollAddRecord(kinroll, person.ptr()));
    if (saving == Saving::Saved) {
        EXPECT_TRUE(KRKinrollSave(kinroll));
    }
    return person;
}

KRRecordRef DatabaseTest::addGroup(KRKinrollRef kinroll, const std::string& name, KRRecordRef source) {
    base::Ref<KRRecord> group = KRGroupCreateInSource(source);
    EXPECT_TRUE(KRRecordSetValue(group.ptr(), kKRGroupNameProperty, base::Value(name)));
    EXPECT_TRUE(KRKinrollAddRecord(kinroll, group.ptr()));
    EXPECT_TRUE(KRKinrollSave(kinroll));
    // The local reference ends here, so the answered pointer relies on the handle keeping the
    // group.
    return group.ptr();
}

KRRecordRef DatabaseTest::addDirectorySource(KRKinrollRef kinroll, const std::string& name) {
    KRTestSourceSeed directory;
    directory.name = name;
    directory.type = kKRSourceTypeLDAP;
    KRRecordRef source = KRTestSeedSource(kinroll, directory);
    EXPECT_TRUE(source);
    return source;
}

base::Ref<KRMultiValue> DatabaseTest::multiString(std::initializer_list<std::pair<const char*, const char*>> entries) {
    base::Ref<KRMultiValue> multiValue = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    for (const auto& [value, label] : entries) {
        // A string view must not be made from a null pointer, so a null label leaves this optional
        // empty.
        std::optional<std::string_view> l;
        if (label) l = label;
        KRMultiValueAddValueAndLabel(multiValue.ptr(), base::Value(value), l, nullptr);
    }
    return multiValue;
}

base::Value DatabaseTest::asValue(const base::Ref<KRMultiValue>& multiValue) {
    return base::Value(base::RefPtr<base::Object>(multiValue.ptr()));
}

std::string DatabaseTest::firstName(KRRecordRef person) {
    return KRRecordCopyValueUnfiltered(person, kKRPersonFirstNameProperty).stringOr("(none)");
}

std::vector<std::string> DatabaseTest::multiStringValues(KRRecordRef person, KRPropertyID property) {
    std::vector<std::string> values;
    base::RefPtr<KRMultiValue> list = KRRecordCopyValue(person, property).asObjectOf<KRMultiValue>();
    // An unset property gives a null list and so no values. An entry that is not a string becomes
    // an empty one, which keeps the positions.
    for (KRIndex i = 0; list && i < KRMultiValueGetCount(list.get()); ++i)
        values.push_back(KRMultiValueCopyValueAtIndex(list.get(), i).stringOr(""));
    return values;
}

void DatabaseHandleTest::SetUp() {
    DatabaseTest::SetUp();
    kinroll = open();
}

void DatabaseHandleTest::TearDown() {
    // The fixture object outlives TearDown, so the member has to be cleared by hand before the
    // base class counts live objects and deletes the folder.
    kinroll = nullptr;
    DatabaseTest::TearDown();
}

}  // namespace testing_support
