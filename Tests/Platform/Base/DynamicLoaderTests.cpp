/*
 * Checks DynamicLoader, which loads libraries by path, keeps the bundle of each loaded one, and
 * lets tests decide what can be loaded. A load answers with a result that converts to true on
 * success, and holds a bundle then or an error text otherwise. The loader is a single shared
 * object with its own records of requests and counts, so the last test checks that nothing carries
 * over between tests.
 */
#include "Base/DynamicLoader.h"

#include "Testing/TestEnvironment.h"

namespace {

using base::DynamicLoader;
namespace framework = base::framework;
using DynamicLoaderTest = testing_support::KRTest;

TEST_F(DynamicLoaderTest, LoadsOnceKeepsItsBundleAndStaysLoaded) {
    auto& loader = DynamicLoader::shared();
    EXPECT_FALSE(loader.isLoaded(framework::kPhotoLibrary));
    // Asking for a bundle does not load the library; before a load the answer is null.
    EXPECT_EQ(loader.bundle(framework::kPhotoLibrary), nullptr);

    base::LoadResult first = loader.load(framework::kPhotoLibrary);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.error.empty());
    ASSERT_NE(first.bundle, nullptr);
    EXPECT_EQ(first.bundle->bundlePath(), "/opt/kinroll/platform/PhotoLibraryServices.bundle");

    loader.setLoadable(framework::kPhotoLibrary, false, "gone");  // too late: it is loaded
    base::LoadResult again = loader.load(framework::kPhotoLibrary);
    EXPECT_TRUE(again);
    EXPECT_EQ(again.bundle.get(), first.bundle.get());  // the kept handle, not a new one
    EXPECT_EQ(loader.bundle(framework::kPhotoLibrary).get(), first.bundle.get());
    EXPECT_TRUE(loader.isLoaded(framework::kPhotoLibrary));
    // The count covers real loads while loadRequests records every call, so two calls give a count
    // of 1 and two entries.
    EXPECT_EQ(loader.loadCount(framework::kPhotoLibrary), 1);
    EXPECT_EQ(loader.loadRequests(),
              (std::vector<std::string>{std::string(framework::kPhotoLibrary), std::string(framework::kPhotoLibrary)}));
    // A missing resource of a stand-in library is simply absent.
    EXPECT_FALSE(first.bundle->pathForResource_ofType("Info", "plist"));
}

TEST_F(DynamicLoaderTest, FailedLoadsAnswerTheLoadersTextAndNoBundle) {
    auto& loader = DynamicLoader::shared();
    // This library loads by default, so it has to be refused explicitly, and the given text
    // becomes the error.
    loader.setLoadable(framework::kMailComposer, false, "no mail here");
    struct Case {
        std::string_view path;
        const char* error;
    };
    const Case cases[] = {
        {framework::kMailComposer, "no mail here"},
        // Not installed until a test says so.
        {framework::kAssistantServices, "image not found"},
        {framework::kAssistantContactsPlugin, "image not found"},
        {"/not/a/library", "no such file"},
    };
    for (const Case& c : cases) {
        base::LoadResult result = loader.load(c.path);
        EXPECT_FALSE(result) << c.path;
        // The text shows why a load failed: the test's own message, the default for a known
        // library that is not installed, or a different one for an unknown path.
        EXPECT_EQ(result.error, c.error) << c.path;
        EXPECT_EQ(result.bundle, nullptr) << c.path;
        EXPECT_FALSE(loader.isLoaded(c.path)) << c.path;
        // Failed attempts do not count as loads.
        EXPECT_EQ(loader.loadCount(c.path), 0) << c.path;
    }
    // A library that failed loads once it is made loadable.
    loader.setLoadable(framework::kAssistantServices, true);
    // The earlier failure is not remembered: this path was refused in the loop above and is tried
    // afresh.
    base::LoadResult result = loader.load(framework::kAssistantServices);
    EXPECT_TRUE(result);
    EXPECT_TRUE(result.error.empty());
    EXPECT_NE(result.bundle, nullptr);
}

// The tests above loaded libraries and changed what loads; none of it is seen here.
TEST_F(DynamicLoaderTest, EachTestStartsWithNothingLoadedAndTheDefaultSettings) {
    auto& loader = DynamicLoader::shared();
    EXPECT_TRUE(loader.loadRequests().empty());
    for (std::string_view path : framework::all()) EXPECT_FALSE(loader.isLoaded(path)) << path;
    // The mail composer loads again although an earlier test refused it, and assistant services
    // are back to failing although that test made them loadable.
    EXPECT_TRUE(loader.load(framework::kMailComposer));
    EXPECT_FALSE(loader.load(framework::kAssistantServices));
}

}  // namespace
