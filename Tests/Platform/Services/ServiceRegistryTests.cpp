#include "Services/ServiceRegistry.h"
#include "Base/DynamicLoader.h"
#include "Services/TelephonyService.h"
#include "Testing/TestEnvironment.h"

#include <memory>

namespace {

using namespace svc;
using ServiceRegistryTest = testing_support::KRTest;

class ScriptedTelephony final : public TelephonyService {
public:
    int currentCallCount() const override { return 7; }
    void addObserver(const void*, std::string_view, std::function<void()>) override {}
    void removeObserver(const void*, std::string_view) override {}
};

TEST_F(ServiceRegistryTest, AnsweredServiceIsTheStandInUntilATestInstallsAnother) {
    Telephony::standIn().setCurrentCallCount(2);
    EXPECT_EQ(Telephony::get().currentCallCount(), 2);
    Telephony::install(std::make_shared<ScriptedTelephony>());
    EXPECT_EQ(Telephony::get().currentCallCount(), 7);
    EXPECT_EQ(Telephony::standIn().currentCallCount(), 2);  // the stand-in is kept aside
}

// Runs first or second; either way it must see a fresh stand-in and no loads.
TEST_F(ServiceRegistryTest, EachTestStartsWithFreshStandInsAndNothingLoaded) {
    EXPECT_EQ(Telephony::get().currentCallCount(), 0);
    EXPECT_TRUE(base::DynamicLoader::shared().loadRequests().empty());
    for (std::string_view path : base::framework::all())
        EXPECT_FALSE(base::DynamicLoader::shared().isLoaded(path)) << path;
    Telephony::install(std::make_shared<ScriptedTelephony>());
    Telephony::standIn().setCurrentCallCount(3);
    ASSERT_NE(Telephony::loaded(), nullptr);
}

TEST_F(ServiceRegistryTest, ServiceBehindAnUnloadableFrameworkAnswersNothing) {
    auto& loader = base::DynamicLoader::shared();
    // Must come before the first load, as the setting has no effect on a framework that is already
    // loaded.
    loader.setLoadable(base::framework::kTelephony, false, "no telephony here");
    EXPECT_EQ(Telephony::loaded(), nullptr);
    base::LoadResult result = loader.load(base::framework::kTelephony);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "no telephony here");
    // The failed attempts do not count as loads.
    EXPECT_EQ(loader.loadCount(base::framework::kTelephony), 0);
}

TEST_F(ServiceRegistryTest, FrameworkLoadsOnceAndStaysLoaded) {
    auto& loader = base::DynamicLoader::shared();
    EXPECT_NE(Telephony::loaded(), nullptr);
    EXPECT_NE(Telephony::loaded(), nullptr);
    loader.setLoadable(base::framework::kTelephony, false);  // too late: it is loaded
    EXPECT_NE(Telephony::loaded(), nullptr);
    EXPECT_EQ(loader.loadCount(base::framework::kTelephony), 1);
    // Three loaded() calls make three requests but one load.
    EXPECT_EQ(loader.loadRequests().size(), 3u);
}

}  // namespace
