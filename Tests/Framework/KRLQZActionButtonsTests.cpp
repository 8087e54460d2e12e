// The friend-locating application's buttons follow the actions of the hidden
// card of the person it names, and run them when tapped.
#include "KRLQZActionButtons.h"

#include "KRCapabilitiesManager.h"
#include "KRUnknownPersonViewController_Legacy.h"
#include "TableActionFixtures.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRRecord.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/Control.h"
#include "Toolkit/Recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using base::Ref;
using base::RefPtr;

class KRLQZActionButtonsTests : public testing_support::DatabaseHandleTest {
protected:
    // The calling device is set up before any adapter is made, since whether a call action is
    // offered depends on it. The recorder is cleared last, which keeps events of the setup out of
    // the tests.
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        table_action_fixtures::setUpCallingDevice();
        tk::Recorder::shared().clear();
    }
    void TearDown() override {
        // The default manager is shared by the whole process, so it is dropped here and the next
        // test does not inherit this device.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        DatabaseHandleTest::TearDown();
    }
    static Ref<tk::Button> button() {
        Ref<tk::Button> made = tk::Button::buttonWithType(tk::ButtonTypeCustom);
        // Enabled until an update says otherwise, so a missed update shows.
        made->setEnabled(true);
        return made;
    }
    // A friend with a number, an address, both or neither.
    static Ref<KRRecord> friendWith(bool number, bool address) {
        Ref<KRRecord> person = KRPersonCreateInSource(nullptr);
        // The name is set in every case, so a friend with neither number nor address is still a
        // person with a card, only without actions.
        EXPECT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("Noor")));
        // Phone and email are properties with several values, so even a single string has to be
        // wrapped in a labelled list before it is stored.
        auto set = [&](KRPropertyID property, const char* value) {
            auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
            KRMultiValueAddValueAndLabel(values.ptr(), base::Value(value), kKRHomeLabel, nullptr);
            EXPECT_TRUE(KRRecordSetValue(person.ptr(), property, base::Value(RefPtr<base::Object>(values.ptr()))));
        };
        if (number) set(kKRPersonPhoneProperty, "+1 415 555 0177");
        if (address) set(kKRPersonEmailProperty, "noor@example.org");
        return person;
    }
    // Gives the addresses opened since the recorder was last cleared, in order.
    static std::vector<std::string> opened() {
        std::vector<std::string> urls;
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("openURL"))
            urls.push_back(*event.info.get("url").asString());
        return urls;
    }
};

TEST_F(KRLQZActionButtonsTests, TheButtonsFollowEachPersonsActionsAndTheCallButtonCalls) {
    Ref<tk::Button> message = button(), video = button(), call = button();
    Ref<KRLQZActionButtons> buttons =
        KRLQZActionButtons::initWithMessageButton_glimcallButton_callButton(message, video, call);
    // The hidden card is built at once, before any person is named.
    ASSERT_TRUE(buttons->unknownPersonViewController()->isViewLoaded());

    struct Case {
        const char* what;
        bool number, address;
        bool messageEnabled, callEnabled;
    };
    // The states go on, off and on again, which proves that an update can both disable and enable.
    // The middle case also shows that nothing is left over from the person before.
    const Case cases[] = {
        {"a number", true, false, true, true},
        {"nothing to reach her by", false, false, false, false},
        {"a number again", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<KRRecord> person = friendWith(c.number, c.address);
        // The buttons are checked right after this call with no turn of the run loop between, so
        // the update has to be finished when the setter returns.
        buttons->setDisplayedPerson(person.ptr());
        EXPECT_EQ(buttons->displayedPerson(), person.ptr());
        EXPECT_EQ(message->isEnabled(), c.messageEnabled);
        EXPECT_EQ(call->isEnabled(), c.callEnabled);
    }
    // Anything opened from here on can only come from the tap.
    tk::Recorder::shared().clear();
    // The event is sent to the control itself, because the button is in no window and cannot be
    // tapped on screen. The loop's own reference to the person is gone by now.
    call->sendActionsForControlEvents(tk::ControlEventTouchUpInside);
    std::vector<std::string> urls = opened();
    // Exactly one address: a second one would mean that the tap ran its action twice. The
    // assertion also guards the access to the first element below.
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_TRUE(urls[0].starts_with("tel:")) << urls[0];
}

TEST_F(KRLQZActionButtonsTests, OnlyTheButtonsGivenAreUpdatedAndAllGoWithTheAdapter) {
    Ref<tk::Button> message = button();
    // A weak reference, so the test can see when the button is destroyed without keeping it alive.
    base::WeakPtr<tk::Button> weakMessage = message.ptr();
    // Either of the other buttons may be null; each update then has to skip it, which the two
    // changes of person below exercise.
    RefPtr<KRLQZActionButtons> buttons =
        KRLQZActionButtons::initWithMessageButton_glimcallButton_callButton(message, nullptr, nullptr);
    // This strong reference keeps the card alive once the adapter is gone, the situation the end
    // of the test needs.
    RefPtr<KRUnknownPersonViewController_Legacy> card = buttons->unknownPersonViewController();
    buttons->setDisplayedPerson(friendWith(true, false).ptr());
    EXPECT_TRUE(message->isEnabled());
    buttons->setDisplayedPerson(friendWith(false, false).ptr());
    EXPECT_FALSE(message->isEnabled());

    message = button();  // the application lets go of its own reference
    // The adapter held the last strong reference, so the button must go with it. As the card is
    // still alive, this also shows that the card does not hold on to the button.
    buttons = nullptr;
    EXPECT_FALSE(weakMessage.get());
    // The card outlives the adapter here: its next reload must not call into it.
    card->setDisplayedPerson(friendWith(true, false).ptr());
    card->view();
}

}  // namespace
