/*
 * Checks that KRDynamicLoader loads a platform library once, hands out the same bundle afterwards
 * and shares its state with base::DynamicLoader. The first test goes from asking without loading,
 * through the load, to repeated loads, so it needs a process in which the photo library is not
 * loaded yet. The second makes loads fail and looks at what the out-arguments then hold.
 */
#include "ContactsDatabase/KRDynamicLoader.h"

#include "Testing/TestEnvironment.h"

namespace {

using KRDynamicLoaderTest = testing_support::KRTest;

TEST_F(KRDynamicLoaderTest, LoadsOnceThroughThePlatformLoaderAndKeepsTheBundle) {
    // Asking for the bundle does not load the library.
    EXPECT_EQ(KRDynamicLoader::bundleForLibraryAtPath(kKRPhotoLibraryPath), nullptr);
    EXPECT_FALSE(KRDynamicLoader::isLibraryLoadedAtPath(kKRPhotoLibraryPath));

    base::RefPtr<base::Bundle> bundle;
    // Filled beforehand, so the empty text after the load proves that success clears an old
    // message.
    std::string error = "left over";
    ASSERT_TRUE(KRDynamicLoader::loadLibraryAtPath(kKRPhotoLibraryPath, &bundle, &error));
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(bundle->bundlePath(), "/opt/kinroll/platform/PhotoLibraryServices.bundle");
    EXPECT_TRUE(KRDynamicLoader::isLibraryLoadedAtPath(kKRPhotoLibraryPath));
    EXPECT_EQ(KRDynamicLoader::bundleForLibraryAtPath(kKRPhotoLibraryPath), bundle);

    base::RefPtr<base::Bundle> again;
    EXPECT_TRUE(KRDynamicLoader::loadLibraryAtPath(kKRPhotoLibraryPath, &again));
    EXPECT_EQ(again, bundle);
    EXPECT_TRUE(KRDynamicLoader::loadLibraryAtPath(kKRPhotoLibraryPath));  // out-arguments are optional
    // Three successful calls came before this, yet the platform loader counts one load.
    EXPECT_EQ(base::DynamicLoader::shared().loadCount(kKRPhotoLibraryPath), 1);

    // One loader for every layer: a library the platform loaded is loaded here.
    EXPECT_TRUE(base::DynamicLoader::shared().load(kKRTelephonyLibraryPath));
    EXPECT_TRUE(KRDynamicLoader::isLibraryLoadedAtPath(kKRTelephonyLibraryPath));
    EXPECT_EQ(KRDynamicLoader::bundleForLibraryAtPath(kKRTelephonyLibraryPath),
              base::DynamicLoader::shared().bundle(kKRTelephonyLibraryPath));
}

TEST_F(KRDynamicLoaderTest, FailedLoadGivesTheLoadersTextAndClearsTheBundle) {
    base::DynamicLoader::shared().setLoadable(kKRMailComposerLibraryPath, false, "no mail here");
    struct Case {
        std::string_view path;
        const char* error;
    };
    const Case cases[] = {
        {kKRMailComposerLibraryPath, "no mail here"},
        {kKRAssistantContactsPluginPath, "image not found"},  // not installed by default
    };
    for (const Case& c : cases) {
        // Starts with a real bundle, so the null found after the call shows that a failed load
        // clears the argument and does not just leave it alone.
        base::RefPtr<base::Bundle> bundle = base::Bundle::databaseBundle();
        std::string error;
        EXPECT_FALSE(KRDynamicLoader::loadLibraryAtPath(c.path, &bundle, &error)) << c.path;
        EXPECT_EQ(bundle, nullptr) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_FALSE(KRDynamicLoader::isLibraryLoadedAtPath(c.path)) << c.path;
    }
    // The other libraries are not affected.
    EXPECT_TRUE(KRDynamicLoader::loadLibraryAtPath(kKRMessageComposerLibraryPath));
}

}  // namespace
