#include "Services/VoiceAssistant.h"
#include "Testing/TestEnvironment.h"

#include <thread>

namespace {

using namespace svc;
using VoiceAssistantThreadedTest = testing_support::KRTest;

class Provider final : public base::Object, public AssistantContextProvider {
public:
    bool allowContextProvider() override { return true; }
    std::optional<base::Array> getCurrentContext() override { return std::nullopt; }
};

TEST_F(VoiceAssistantThreadedTest, AbsentUntilItsLibraryCanBeLoaded) {
    auto provider = base::makeRef<Provider>();
    auto& assistant = VoiceAssistant::standIn();
    EXPECT_FALSE(assistant.hasContextManager());
    EXPECT_FALSE(assistant.addContextProvider(provider.ptr()));
    EXPECT_FALSE(assistant.personRecordDictionary(nullptr, 1));

    // The same provider is accepted as soon as the library can be loaded; the earlier failure
    // isn't remembered.
    base::DynamicLoader::shared().setLoadable(base::framework::kAssistantServices, true);
    EXPECT_TRUE(assistant.addContextProvider(provider.ptr()));
    EXPECT_EQ(assistant.providers(), std::vector<const AssistantContextProvider*>{provider.ptr()});
}

TEST_F(VoiceAssistantThreadedTest, RemovalFromAnotherThreadDoesNotWaitForTheMainThread) {
    auto& assistant = VoiceAssistant::standIn();
    assistant.setContextManagerClassBuiltIn(true);
    const AssistantContextProvider* identity = nullptr;
    {
        auto provider = base::makeRef<Provider>();
        identity = provider.ptr();
        ASSERT_TRUE(assistant.addContextProvider(provider.ptr()));
        // Released off the main thread while the main thread is busy (here: joining).
        std::thread other([p = std::move(provider), &assistant]() mutable {
            // The address is taken before the reference is let go. Afterwards it serves only to
            // identify the provider and must not be followed.
            const AssistantContextProvider* id = p.ptr();
            { auto drop = std::move(p); }
            assistant.removeContextProvider(id);
        });
        // The main thread is blocked here, so a removal that waited for it would deadlock.
        other.join();
    }
    // The removal is only queued so far; the run loop carries it out.
    EXPECT_EQ(assistant.providers(), std::vector<const AssistantContextProvider*>{identity});
    runUntilIdle();
    EXPECT_TRUE(assistant.providers().empty());
    EXPECT_EQ(assistant.removals(), 1);
}

TEST_F(VoiceAssistantThreadedTest, ContactsPluginMakesTheScriptedRecordWithTheHandleGiven) {
    auto& assistant = VoiceAssistant::standIn();
    base::DynamicLoader::shared().setLoadable(base::framework::kAssistantContactsPlugin, true);
    assistant.setPersonRecord(7, base::Dictionary{{"firstName", "Ann"}});
    int database = 0;
    auto record = assistant.personRecordDictionary(&database, 7);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->get("firstName").stringOr(), "Ann");
    EXPECT_FALSE(assistant.personRecordDictionary(&database, 8));
    // The handle is noted for the unknown record 8 as well, while the plugin is loaded just once
    // for both requests.
    EXPECT_EQ(assistant.databaseHandlesGiven(), (std::vector<const void*>{&database, &database}));
    EXPECT_EQ(base::DynamicLoader::shared().loadCount(base::framework::kAssistantContactsPlugin), 1);
}

}  // namespace
