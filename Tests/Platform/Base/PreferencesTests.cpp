#include "Base/Preferences.h"

#include "Base/Bundle.h"
#include "Base/PropertyList.h"
#include "Testing/TestEnvironment.h"

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using base::Array;
using base::Dictionary;
using base::Preferences;
using base::Value;

namespace {

class PreferencesTest : public testing_support::KRTest {
protected:
    // Runs `body` in a child process that starts with no cached domains, as
    // another process of the user would; answers its exit status.
    template <typename Body> int inOtherProcess(Body body) {
        pid_t pid = fork();
        if (pid == 0) {
            Preferences::setRoot(preferencesRoot());
            int status = 1;
            try {
                status = body() ? 0 : 2;
            } catch (...) {}
            _exit(status);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(PreferencesTest, AChangeIsSeenByEveryHandleOfTheDomain) {
    auto a = Preferences::peoplePicker();
    auto b = Preferences::domain(Preferences::kPeoplePickerDomain);
    ASSERT_TRUE(b);
    a->setInteger("contactsSortOrder", 1);
    EXPECT_EQ(b->integerForKey("contactsSortOrder"), 1);
    b->removeValue("contactsSortOrder");
    EXPECT_FALSE(a->integerForKey("contactsSortOrder"));
    // Other domains are apart.
    EXPECT_FALSE(Preferences::carrier()->integerForKey("contactsSortOrder"));
    // Nothing reaches the disk before a write.
    EXPECT_FALSE(std::filesystem::exists(a->filePath()));
}

TEST_F(PreferencesTest, ReadsAreTypeChecked) {
    auto p = Preferences::anyApplication();
    p->setValue("flag", Value(true));
    p->setValue("number", Value(1));
    p->setValue("text", Value("YES"));
    p->setValue("ratio", Value(2.5));
    p->setValue("group", Value(Dictionary{{"id", 3}}));
    p->setValue("list", Value(Array{1, 2}));

    EXPECT_TRUE(p->boolForKey("flag"));
    // A non-boolean reads as NO, whatever it looks like.
    EXPECT_FALSE(p->boolForKey("number"));
    EXPECT_FALSE(p->boolForKey("text"));
    EXPECT_FALSE(p->boolForKey("absent"));
    // Of another type counts as absent.
    EXPECT_FALSE(p->integerForKey("flag"));
    EXPECT_FALSE(p->integerForKey("ratio"));
    EXPECT_FALSE(p->stringForKey("number"));
    EXPECT_FALSE(p->dictionaryForKey("list"));
    EXPECT_FALSE(p->arrayForKey("group"));
    EXPECT_FALSE(p->doubleForKey("text"));
    EXPECT_EQ(p->doubleForKey("number"), 1.0);
    EXPECT_EQ(p->doubleForKey("ratio"), 2.5);
    EXPECT_EQ(p->stringForKey("text"), "YES");
    EXPECT_EQ(p->dictionaryForKey("group"), (Dictionary{{"id", 3}}));
    EXPECT_EQ(p->arrayForKey("list"), (Array{1, 2}));

    // Setting nothing or null removes.
    p->setValue("flag", Value::null());
    EXPECT_TRUE(p->valueForKey("flag").isNone());
    // Text a file cannot carry is refused without harm to the stored value.
    p->setValue("text2", Value("kept"));
    EXPECT_FALSE(p->setValue("text2", Value(std::string("\xff\xfe"))));
    EXPECT_FALSE(p->setValue(std::string("bad\x01key"), Value(1)));
    EXPECT_EQ(p->stringForKey("text2"), "kept");
    EXPECT_EQ(logs().messages().size(), 2u);
    EXPECT_TRUE(p->synchronize());
    EXPECT_ASSERTION(p->setValue("object", Value(base::RefPtr<base::Object>(Preferences::carrier().ptr()))),
                     "Preferences take only property-list values");
}

TEST_F(PreferencesTest, PersistedAcrossHandlesAndRoots) {
    auto p = Preferences::carrier();
    p->setValue("MMS", Value(Dictionary{{"vCard21ExportModeEnabled", true}}));
    ASSERT_TRUE(p->writeOutNow());
    EXPECT_EQ(p->filePath(), preferencesRoot() / "com.orvane.carrier.plist");
    EXPECT_EQ(std::filesystem::status(preferencesRoot()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // A fresh start of the store reads the file back.
    Preferences::setRoot(preferencesRoot());
    auto again = Preferences::carrier();
    auto mms = again->dictionaryForKey("MMS");
    ASSERT_TRUE(mms);
    EXPECT_EQ(mms->get("vCard21ExportModeEnabled"), Value(true));
}

TEST_F(PreferencesTest, PersistedAcrossProcesses) {
    auto p = Preferences::peoplePicker();
    p->setInteger("personNameOrdering", 1);
    p->setInteger("contactsSortOrder", 0);
    ASSERT_TRUE(p->synchronize());

    // Another process sees what this one wrote, changes one key and adds one.
    EXPECT_EQ(inOtherProcess([] {
                  auto other = Preferences::peoplePicker();
                  if (other->integerForKey("personNameOrdering") != 1) return false;
                  other->setInteger("contactsSortOrder", 1);
                  other->setDouble("syncDelayTimer", 12.5);
                  return other->synchronize();
              }),
              0);

    // This process has a change of its own pending meanwhile: after
    // synchronize both survive.
    p->setBool("HasSeenMultipleImageWarning", true);
    EXPECT_EQ(p->integerForKey("contactsSortOrder"), 0);  // not yet read back
    ASSERT_TRUE(p->synchronize());
    EXPECT_EQ(p->integerForKey("contactsSortOrder"), 1);
    EXPECT_EQ(p->doubleForKey("syncDelayTimer"), 12.5);
    EXPECT_TRUE(p->boolForKey("HasSeenMultipleImageWarning"));

    // A removal made here reaches the other process.
    p->removeValue("syncDelayTimer");
    ASSERT_TRUE(p->synchronize());
    EXPECT_EQ(inOtherProcess([] {
                  auto other = Preferences::peoplePicker();
                  return !other->doubleForKey("syncDelayTimer") && other->boolForKey("HasSeenMultipleImageWarning");
              }),
              0);
}

TEST_F(PreferencesTest, UnsafeDomainNamesAreRefused) {
    using namespace std::string_view_literals;
    for (std::string_view bad :
         {""sv, "."sv, ".."sv, "../evil"sv, "a/b"sv, "a\\b"sv, ".hidden"sv, "a..b"sv, "sp ace"sv, "nul\0x"sv})
        EXPECT_FALSE(Preferences::domain(bad)) << bad;
    EXPECT_FALSE(Preferences::domain(std::string(201, 'a')));
    for (const char* good : {"com.orvane.carrier", "AnyApplication", "host_app-2"})
        EXPECT_TRUE(Preferences::domain(good)) << good;
}

TEST_F(PreferencesTest, ADamagedFileCountsAsEmpty) {
    std::filesystem::create_directories(preferencesRoot());
    for (const char* contents : {"not a property list", "<plist><array/></plist>"}) {
        std::ofstream(preferencesRoot() / "Broken.plist") << contents;
        Preferences::setRoot(preferencesRoot());
        auto p = Preferences::domain("Broken");
        EXPECT_TRUE(p->dictionaryRepresentation().empty());
        EXPECT_FALSE(logs().messages().empty());
        logs().clear();
    }
    // Writing again gives a sound file.
    auto p = Preferences::domain("Broken");
    p->setBool("a", true);
    ASSERT_TRUE(p->synchronize());
    auto back = base::PropertyList::readFile(p->filePath());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Value(Dictionary{{"a", true}}));
}

TEST_F(PreferencesTest, AFailedWriteKeepsTheChangesPending) {
    // The root's parent is a plain file, so nothing can be made there.
    auto blocker = tempDir().path() / "blocker";
    std::ofstream(blocker) << "x";
    Preferences::setRoot(blocker / "Preferences");
    auto p = Preferences::hostDefaults();
    EXPECT_EQ(p->name(), "com.orvane.KinrollTests");
    p->setBool("DashlineForceHardwareInterface", true);
    EXPECT_FALSE(p->synchronize());
    EXPECT_FALSE(p->writeOutNow());
    EXPECT_TRUE(p->boolForKey("DashlineForceHardwareInterface"));
    EXPECT_FALSE(logs().messages().empty());

    std::filesystem::remove(blocker);
    EXPECT_TRUE(p->synchronize());
    EXPECT_TRUE(std::filesystem::exists(p->filePath()));
    EXPECT_TRUE(p->boolForKey("DashlineForceHardwareInterface"));
}

}  // namespace
