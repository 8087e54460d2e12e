/*
 * Checks how Bundle looks up localized strings and resource files, which folder each bundle uses,
 * how the host's identity and version are read, and how linked SDK versions compare. Tests that
 * need their own files write a folder with makeBundle, point one of Bundle's process-wide settings
 * at it, and then query the bundle. The bundle paths, language orders, main bundle and linked SDK
 * version are all shared static state, so a setting has to be in place before the query that
 * depends on it.
 */
#include "Base/Bundle.h"

#include "Base/InstallLocations.h"
#include "Base/Locale.h"
#include "Base/PropertyList.h"
#include "Testing/TestEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

using base::Bundle;
using base::Dictionary;
using base::Value;

namespace {

// Each makeBundle call in a test writes to the same Test.bundle folder, so a second call adds to
// or overwrites the files of the first instead of starting clean.
class BundleTest : public testing_support::KRTest {
protected:
    // A bundle folder in the test's temporary directory with the given files.
    std::filesystem::path makeBundle(std::initializer_list<std::pair<std::string, std::string>> files) {
        auto root = tempDir().path() / "Test.bundle";
        for (const auto& [name, contents] : files) {
            // An ofstream does not create missing folders, so without this a name like
            // "en.lproj/T.strings" would silently write nothing.
            std::filesystem::create_directories((root / name).parent_path());
            // The temporary stream closes at the end of the statement, so the contents are on disk
            // before a bundle reads them. Binary mode keeps the bytes exactly as given.
            std::ofstream(root / name, std::ios::binary) << contents;
        }
        // With an empty file list the loop creates nothing, and this still leaves a folder behind.
        // Otherwise the folder exists already and the call changes nothing.
        std::filesystem::create_directories(root);
        return root;
    }
};

TEST_F(BundleTest, FrameworkAndDatabaseTablesWithAMissingKey) {
    auto framework = Bundle::frameworkBundle();
    EXPECT_EQ(framework->bundleIdentifier(), Bundle::kFrameworkBundleIdentifier);
    EXPECT_EQ(framework->localizedStringForKey_value_table("CANCEL", "", "KR"), "Cancel");
    EXPECT_EQ(framework->localizedStringForKey_value_table("DONE", "", "KR"), "Done");
    // A missing key answers the default, which the system leaves empty.
    EXPECT_EQ(framework->localizedStringForKey_value_table("NO_SUCH_KEY", "", "KR"), "");
    // The second argument is what a missing key answers, here "fallback". A missing table is
    // treated the same way on the next line.
    EXPECT_EQ(framework->localizedStringForKey_value_table("NO_SUCH_KEY", "fallback", "KR"), "fallback");
    EXPECT_EQ(framework->localizedStringForKey_value_table("OK", "", "NoSuchTable"), "");

    auto library = Bundle::databaseBundle();
    EXPECT_EQ(library->localizedStringForKey_value_table("HOME", "", "Localized"), "home");
    EXPECT_EQ(library->localizedStringForKey_value_table("OK", "", "Localized"), "");

    // By identifier, the same folders.
    EXPECT_TRUE(Bundle::bundleWithIdentifier("com.orvane.KinrollUI")->isEqual(framework.ptr()));
    EXPECT_TRUE(Bundle::bundleWithIdentifier("com.orvane.Kinroll")->isEqual(library.ptr()));
    EXPECT_FALSE(Bundle::bundleWithIdentifier("com.orvane.unknown"));
}

// The library's own bundles are its own resource folders (the source tree's,
// in a build), unless the environment names others.
TEST_F(BundleTest, TheLibrarysBundlesAreItsOwnFoldersUnlessTheEnvironmentSaysOtherwise) {
    struct Case {
        const char* variable;
        // The bundle and folder are held as functions, not values, so that each is asked for again
        // after the environment variable has changed.
        base::Ref<Bundle> (*bundle)();
        std::filesystem::path (*ownFolder)();
        const char* table;
    } cases[] = {
        {"KR_RESOURCE_ROOT", &Bundle::frameworkBundle, &base::InstallLocations::frameworkResources, "KR"},
        {"KR_DATABASE_RESOURCE_ROOT", &Bundle::databaseBundle, &base::InstallLocations::databaseResources, "Localized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        // The value is copied into a string because the pointer from getenv may not survive the
        // later setenv and unsetenv calls. An empty optional records that the variable was not set
        // at all, which differs from being set to nothing.
        std::optional<std::string> saved;
        if (const char* value = std::getenv(c.variable)) saved = value;
        ::unsetenv(c.variable);
        // Paths compare element by element, so a folder spelled with "." or ".." parts must be
        // normalized before it can equal the bundle's path.
        EXPECT_EQ(c.bundle()->bundlePath(), c.ownFolder().lexically_normal());
        EXPECT_TRUE(std::filesystem::is_regular_file(c.ownFolder() / "en.lproj" / (std::string(c.table) + ".strings")));

        auto elsewhere = makeBundle({{"en.lproj/" + std::string(c.table) + ".strings", "\"CANCEL\" = \"Elsewhere\";"}});
        ::setenv(c.variable, elsewhere.c_str(), 1);
        // The same function answered the library's own folder a few lines earlier, so the variable
        // has to be consulted again and not just at first use.
        EXPECT_EQ(c.bundle()->bundlePath(), elsewhere.lexically_normal());
        EXPECT_EQ(c.bundle()->localizedStringForKey_value_table("CANCEL", "", c.table), "Elsewhere");
        // The environment outlives the test, so the earlier state is put back for whatever runs
        // next in this process. The checks above are EXPECTs, which lets a failing case still
        // reach this point.
        if (saved) ::setenv(c.variable, saved->c_str(), 1);
        else ::unsetenv(c.variable);
    }
}

TEST_F(BundleTest, LocalisationsAreTriedInOrderAndTheFirstTableDecides) {
    // The files are uneven on purpose: key B exists only in the English table, Card only inside
    // en.lproj, and Top only at the root.
    auto root = makeBundle({
        {"en.lproj/T.strings", "\"A\" = \"en A\";\n\"B\" = \"en B\";"},
        {"fr.lproj/T.strings", "\"A\" = \"fr A\";"},
        {"en.lproj/Card.plist", "<plist><dict/></plist>"},
        {"Top.plist", "<plist><dict/></plist>"},
    });
    Bundle::setFrameworkBundlePath(root);
    auto bundle = Bundle::frameworkBundle();
    EXPECT_EQ(bundle->localizedStringForKey_value_table("A", "", "T"), "en A");
    // The user's languages decide unless the bundle order is set.
    base::Locale::setPreferredLanguages({"fr_CA", "en"});
    // There is no fr_CA folder, so the region is dropped and fr.lproj answers.
    EXPECT_EQ(bundle->localizedStringForKey_value_table("A", "", "T"), "fr A");
    Bundle::setPreferredLocalizations({"de"});
    // Once a bundle order is set, the user's fr_CA no longer counts. No de.lproj exists, so the
    // lookup falls back to English and not to French.
    EXPECT_EQ(bundle->localizedStringForKey_value_table("A", "", "T"), "en A");
    Bundle::setPreferredLocalizations({"de", "fr"});
    EXPECT_EQ(bundle->localizedStringForKey_value_table("A", "", "T"), "fr A");
    // The French table is found first and has no B, so the default "-" is returned. The English
    // table does hold "en B", but tables are not merged.
    EXPECT_EQ(bundle->localizedStringForKey_value_table("B", "-", "T"), "-");

    // Resource files behave differently from keys: neither de nor fr has a Card, and the search
    // goes on to en.lproj.
    EXPECT_EQ(bundle->pathForResource_ofType("Card", "plist"), root / "en.lproj" / "Card.plist");
    EXPECT_EQ(bundle->pathForResource_ofType("Top", "plist"), root / "Top.plist");
    EXPECT_EQ(bundle->pathForResource_ofType("Top.plist", ""), root / "Top.plist");
    EXPECT_FALSE(bundle->pathForResource_ofType("Missing", "plist"));
    // Names never leave the folder.
    EXPECT_FALSE(bundle->pathForResource_ofType("../Test.bundle/Top", "plist"));
    EXPECT_FALSE(bundle->pathForResource_ofType("..", ""));
    // The path would resolve to a real table containing A, yet the name is refused and the default
    // comes back.
    EXPECT_EQ(bundle->localizedStringForKey_value_table("A", "x", "../en.lproj/T"), "x");
}

TEST_F(BundleTest, ABrokenTableIsLoggedOnceAndCountsAsEmpty) {
    Bundle::setDatabaseBundlePath(makeBundle({
        {"en.lproj/Localized.strings", "\"A\" = oops"},
        // Well formed, but for one byte that is not UTF-8.
        {"en.lproj/Latin1.strings", "\"A\" = \"ok\";\n\"B\" = \"caf\xE9\";"},
    }));
    auto bundle = Bundle::databaseBundle();
    size_t logged = 0;
    for (const char* table : {"Localized", "Latin1"}) {
        // Latin1 holds a valid entry for A, but one bad byte discards the whole table, so "ok" is
        // not returned.
        EXPECT_EQ(bundle->localizedStringForKey_value_table("A", "", table), "") << table;
        EXPECT_EQ(bundle->localizedStringForKey_value_table("A", "d", table), "d") << table;
        // Two lookups were made in this table and the count rises by just one, so the second
        // lookup must not log the failure again.
        EXPECT_EQ(logs().messages().size(), ++logged) << table;
    }
}

TEST_F(BundleTest, HostIdentityAndVersion) {
    auto main = Bundle::mainBundle();
    EXPECT_EQ(main->bundleIdentifier(), "com.orvane.KinrollTests");
    EXPECT_EQ(main->bundlePath(), mainBundleRoot());
    EXPECT_EQ(main->numericBundleVersion(), 0);

    struct Case {
        Value version;
        int64_t expected;
    };
    // A string gives its leading whole number, so "1234.5" becomes 1234. Text without digits gives
    // 0, and so does a boolean, which is not taken as 1.
    const Case cases[] = {{Value(812), 812}, {Value("1234.5"), 1234}, {Value("abc"), 0}, {Value(true), 0}};
    for (const auto& c : cases) {
        Bundle::setMainBundle(mainBundleRoot(), "com.orvane.glimcall",
                              Dictionary{{std::string(Bundle::kBundleVersionKey), c.version}});
        EXPECT_EQ(Bundle::mainBundle()->numericBundleVersion(), c.expected) << c.version.debugText();
    }
    // The host bundle can also be found by identifier, using the one set in the last pass of the
    // loop.
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.orvane.glimcall")->bundleIdentifier(), "com.orvane.glimcall");

    // Other bundles read their Info.plist.
    auto other = Bundle::bundleWithPath(
        makeBundle({{"Info.plist", "<plist><dict><key>BundleVersion</key><string>42</string></dict></plist>"}}));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->numericBundleVersion(), 42);
    EXPECT_FALSE(Bundle::bundleWithPath(tempDir().path() / "absent"));
}

TEST_F(BundleTest, LinkedOnOrAfter) {
    EXPECT_TRUE(base::linkedOnOrAfter(base::kSDKVersionCodeOS7));
    base::setLinkedSDKVersion(base::kSDKVersionCode4);
    // The comparison includes the version itself: linked on 4 satisfies 4 but not the later OS7.
    EXPECT_TRUE(base::linkedOnOrAfter(base::kSDKVersionCode4));
    EXPECT_FALSE(base::linkedOnOrAfter(base::kSDKVersionCodeOS7));
    // The process reset brings back the current version and the host identity.
    Bundle::setMainBundle(tempDir().path(), "com.orvane.loqui1", {});
    base::resetProcessStateForTesting();
    EXPECT_TRUE(base::linkedOnOrAfter(base::kSDKVersionCodeOS7));
    EXPECT_NE(Bundle::mainBundle()->bundleIdentifier(), "com.orvane.loqui1");
}

}  // namespace
