// The card tells the voice assistant of its contact while it is on screen,
// and registers nothing on a device without the assistant.

#include "KPUIContact/KRContactViewController.h"

#include "Base/RunLoop.h"
#include "KPUIContact/KPMutableContact.h"
#include "KRCapabilitiesManager.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Window.h"

namespace {

using base::Ref;
using base::RefPtr;

class KRContactViewControllerAssistantTests : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        assistant().setContextManagerClassBuiltIn(true);
    }
    // Drops the navigation controller and the card, then drains the run loop so work queued by
    // their teardown runs before the default capabilities manager is cleared.
    void releaseTestObjects() override {
        navigation = nullptr;
        card = nullptr;
        base::RunLoop::main().runUntilIdle();
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }
    static svc::FakeVoiceAssistantService& assistant() { return svc::VoiceAssistant::standIn(); }
    // Both tests set the assistant capability before calling this, because the card is created
    // here. The card is opened on the record just saved, not on the mutable contact that saved it.
    void showCard() {
        Ref<KPMutableContact> ann = KPMutableContact::contact();
        ann->setGivenName("Ann");
        ASSERT_TRUE(ann->saveContactInKinroll(kinroll.get()));
        card = KRContactViewController::initWithContact(*KPContact::contactWithRecord(ann->record()));
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }

    RefPtr<tk::NavigationController> navigation;
    RefPtr<KRContactViewController> card;
};

TEST_F(KRContactViewControllerAssistantTests, TheShownCardIsTheAssistantsContext) {
    svc::Capabilities::standIn().set(svc::capability::kAssistant, true);
    showCard();
    ASSERT_TRUE(card->auviContextProvider());
    // The whole list is compared, so a second registration would fail as well as a missing one.
    EXPECT_EQ(assistant().providers(), std::vector<const svc::AssistantContextProvider*>{card->auviContextProvider()});
    // Addresses are compared: the provider must refer to the card's own contact object, not an
    // equal copy.
    EXPECT_EQ(&card->auviContextProvider()->contact(), card->contact());

    navigation->pushViewController_animated(tk::ViewController::create().ptr(), false);
    driver->settle();
    // A covered card withdraws its provider. Popping the covering screen registers one again, and
    // the count of 1 rules out a leftover from the first showing.
    EXPECT_TRUE(assistant().providers().empty());
    navigation->popViewControllerAnimated(false);
    driver->settle();
    EXPECT_EQ(assistant().providers().size(), 1u);
}

TEST_F(KRContactViewControllerAssistantTests, WithoutTheAssistantTheCardRegistersNothing) {
    svc::Capabilities::standIn().set(svc::capability::kAssistant, false);
    showCard();
    // The capability is off from before the card exists, so no provider is created.
    EXPECT_FALSE(card->auviContextProvider());
    EXPECT_EQ(assistant().additions(), 0);
}

}  // namespace
