#include "Services/ServiceRegistry.h"
#include "Services/DynamicLoader.h"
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
    EXPECT_TRUE(DynamicLoader::shared().loadRequests().empty());
    for (std::string_view path : framework::all()) EXPECT_FALSE(DynamicLoader::shared().isLoaded(path)) << path;
    Telephony::install(std::make_shared<ScriptedTelephony>());
    Telephony::standIn().setCurrentCallCount(3);
    ASSERT_NE(Telephony::loaded(), nullptr);
}

TEST_F(ServiceRegistryTest, ServiceBehindAnUnloadableFrameworkAnswersNothing) {
    auto& loader = DynamicLoader::shared();
    loader.setLoadable(framework::kTelephony, false, "no telephony here");
    EXPECT_EQ(Telephony::loaded(), nullptr);
    LoadResult result = loader.load(framework::kTelephony);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, "no telephony here");
    EXPECT_EQ(loader.loadCount(framework::kTelephony), 0);
}

TEST_F(ServiceRegistryTest, FrameworkLoadsOnceAndStaysLoaded) {
    auto& loader = DynamicLoader::shared();
    EXPECT_NE(Telephony::loaded(), nullptr);
    EXPECT_NE(Telephony::loaded(), nullptr);
    loader.setLoadable(framework::kTelephony, false);  // too late: it is loaded
    EXPECT_NE(Telephony::loaded(), nullptr);
    EXPECT_EQ(loader.loadCount(framework::kTelephony), 1);
    EXPECT_EQ(loader.loadRequests().size(), 3u);
}

TEST_F(ServiceRegistryTest, AssistantFrameworksAreAbsentUntilMadeLoadable) {
    auto& loader = DynamicLoader::shared();
    EXPECT_FALSE(loader.load(framework::kAssistantServices));
    EXPECT_FALSE(loader.load(framework::kAssistantContactsPlugin));
    EXPECT_FALSE(loader.load("/not/a/framework"));
    loader.setLoadable(framework::kAssistantServices, true);
    EXPECT_TRUE(loader.load(framework::kAssistantServices));
}

}  // namespace
