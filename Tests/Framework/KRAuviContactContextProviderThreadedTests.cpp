// The voice assistant hears of the contact on screen; a provider released on
// another thread never waits for the main thread.

#include "KRAuviContactContextProvider.h"

#include "KPUIContact/KPMutableContact.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"

#include <thread>

namespace {

using base::Ref;
using base::RefPtr;

// The fixture turns on the assistant capability and marks the context manager class as built in
// before each test. A test that needs the capability missing has to switch it off again itself.
class KRAuviContactContextProviderThreadedTests : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        // The inherited set-up goes first; ann() later saves through the inherited kinroll handle.
        DatabaseHandleTest::SetUp();
        svc::Capabilities::standIn().set(svc::capability::kAssistant, true);
        assistant().setContextManagerClassBuiltIn(true);
    }
    static svc::FakeVoiceAssistantService& assistant() { return svc::VoiceAssistant::standIn(); }
    // Saves a new contact through the fixture's handle, then wraps the saved record in a second,
    // plain contact object. The dereference relies on contactWithRecord finding that record, so a
    // failed save shows up here first.
    Ref<KPContact> ann() {
        Ref<KPMutableContact> edit = KPMutableContact::contact();
        edit->setGivenName("Ann");
        EXPECT_TRUE(edit->saveContactInKinroll(kinroll.get()));
        return *KPContact::contactWithRecord(edit->record());
    }
};

TEST_F(KRAuviContactContextProviderThreadedTests, NoProviderWithoutTheAssistantCapability) {
    // SetUp had switched the capability on, so a refusal here shows that it is read when the
    // provider is created.
    svc::Capabilities::standIn().set(svc::capability::kAssistant, false);
    EXPECT_FALSE(KRAuviContactContextProvider::initWithContact(ann()));
    EXPECT_EQ(assistant().additions(), 0);
}

TEST_F(KRAuviContactContextProviderThreadedTests, EnabledProviderAnswersThePersonRecordOfItsContact) {
    Ref<KPContact> contact = ann();
    RefPtr<KRAuviContactContextProvider> provider = KRAuviContactContextProvider::initWithContact(contact);
    ASSERT_TRUE(provider);
    EXPECT_TRUE(provider->allowContextProvider());
    provider->setEnabled(true);
    EXPECT_EQ(assistant().providers(), std::vector<const svc::AssistantContextProvider*>{provider.get()});

    // An empty answer has two separate causes, removed one at a time: first the plug-in cannot be
    // loaded, then it loads but has no record for this contact.
    EXPECT_EQ(provider->getCurrentContext(), std::nullopt);  // the plug-in is not there
    base::DynamicLoader::shared().setLoadable(base::framework::kAssistantContactsPlugin, true);
    EXPECT_EQ(provider->getCurrentContext(), std::nullopt);  // it makes no record for her
    assistant().setPersonRecord(contact->recordID(), base::Dictionary{{"name", "Ann"}});
    EXPECT_EQ(provider->getCurrentContext(), (base::Array{base::Value(base::Dictionary{{"name", "Ann"}})}));
    // The lookup has to use the handle the contact itself came from, since its record ID is looked
    // up there.
    EXPECT_EQ(assistant().databaseHandlesGiven().back(), contact->kinroll());

    provider->setEnabled(false);
    // Disabling is followed by a turn of the loop before the list is checked, so removal may be
    // carried out later than the call.
    runUntilIdle();
    EXPECT_TRUE(assistant().providers().empty());
}

TEST_F(KRAuviContactContextProviderThreadedTests, ReleasedOnAnotherThreadWhileTheMainThreadWaitsForIt) {
    RefPtr<KRAuviContactContextProvider> provider = KRAuviContactContextProvider::initWithContact(ann());
    ASSERT_TRUE(provider);
    provider->setEnabled(true);
    // The main thread blocks on the releasing thread: a release that waited
    // for the main thread would never end.
    std::thread other([p = std::move(provider)]() mutable { p = nullptr; });
    // The thread's lambda took over the reference by move, so the provider is let go on that
    // thread and join returns once this is done.
    other.join();
    // The assistant still lists the provider, because its removal is waiting for the main loop.
    // Running the loop carries out exactly one removal.
    EXPECT_EQ(assistant().providers().size(), 1u);
    runUntilIdle();
    EXPECT_TRUE(assistant().providers().empty());
    EXPECT_EQ(assistant().removals(), 1);
}

}  // namespace
