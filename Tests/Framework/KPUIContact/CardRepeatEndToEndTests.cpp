// The same person card shown and closed many times, as a host does all day:
// nothing in the process grows with the number of cards shown. The logs only
// tests read (the toolkit's recorder, the loader's requests, the capability
// stand-in's keys, the identity stand-in's queries) keep nothing unless a
// test switches recording on.

#include "CardControllerStandIn.h"

#include "Base/DynamicLoader.h"
#include "Base/TestRecording.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPMutableContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRPersonViewController_Modern.h"
#include "KRCapabilitiesManager.h"
#include "KRPersonViewController.h"
#include "Services/DeviceCapabilities.h"
#include "Services/IdentityService.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Recorder.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

class CardRepeatEndToEndTests : public CardWindowTest {
protected:
    void releaseTestObjects() override { KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr); }
    KRRecordID savePerson() {
        Ref<KPMutableContact> ann = KPMutableContact::contact();
        ann->setGivenName("Ann");
        ann->setFamilyName("Lee");
        KPLabeledValues phones;
        for (const char* number : {"415 555 1000", "415 555 1001"})
            phones.push_back(KPLabeledValue::labeledValueWithLabel_value(
                std::string(KPLabelHome), base::Value(KPPhoneNumber::phoneNumberWithStringValue(number))));
        ann->setPhoneNumbers(phones);
        ann->setEmailAddresses(KPLabeledValues{
            KPLabeledValue::labeledValueWithLabel_value(std::string(KPLabelWork), base::Value("ann@example.org"))});
        EXPECT_TRUE(ann->saveContactInKinroll(kinroll.get()));
        return ann->recordID();
    }
    void showAndClose(KRRecordID id) {
        RefPtr<KRPersonViewController> made = KRPersonViewController::initWithKinroll(kinroll.get());
        auto* person = dynamic_cast<KRPersonViewController_Modern*>(made.get());
        ASSERT_TRUE(person);
        person->setDisplayedPerson(KRKinrollGetPersonWithRecordID(kinroll.get(), id));
        Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(person);
        driver->show(navigation.ptr());
        driver->settle();
        window->setRootViewController(nullptr);
        base::RunLoop::main().runUntilIdle();
    }
};

TEST_F(CardRepeatEndToEndTests, AHostKeepsNothingOfTheCardsItShowed) {
    const KRRecordID ann = savePerson();
    // As a host runs: nobody reads the logs.
    base::TestRecording::set(false);
    tk::Recorder::shared().clear();
    const size_t loads = base::DynamicLoader::shared().loadRequests().size();
    const size_t asked = svc::Capabilities::standIn().keysAsked().size();
    const size_t queries = svc::Identity::standIn().queries().size();
    // The first cards fill the caches a card uses (cell pools, fonts, images).
    for (int i = 0; i < 3; ++i) showAndClose(ann);
    const size_t warm = base::Object::liveObjectCount();
    for (int i = 0; i < 40; ++i) showAndClose(ann);
    EXPECT_EQ(base::Object::liveObjectCount(), warm) << "objects kept for every card shown";
    EXPECT_TRUE(tk::Recorder::shared().events().empty());
    EXPECT_EQ(base::DynamicLoader::shared().loadRequests().size(), loads);
    EXPECT_EQ(svc::Capabilities::standIn().keysAsked().size(), asked);
    EXPECT_EQ(svc::Identity::standIn().queries().size(), queries);

    // A test that records sees what one card did.
    base::TestRecording::set(true);
    showAndClose(ann);
    EXPECT_FALSE(tk::Recorder::shared().events().empty());
    EXPECT_GT(base::DynamicLoader::shared().loadRequests().size(), loads);
    EXPECT_GT(svc::Capabilities::standIn().keysAsked().size(), asked);
    EXPECT_GT(svc::Identity::standIn().queries().size(), queries);
}

}  // namespace
