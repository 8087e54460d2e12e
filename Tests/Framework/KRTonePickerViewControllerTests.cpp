// The legacy card's tone and vibration pickers, pushed by a navigation
// controller and answered by stand-ins of the card's pickers delegate and of
// the controller layer that dismisses them.

#include "KRTonePickerViewController.h"
#include "KRVibrationPickerViewController.h"

#include "KRGlimcallStyleProvider.h"
#include "KRStyleProvider.h"
#include "LegacyPickerStandIns.h"

#include "Services/ToneLibrary.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Screen.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;
using testing_support::PickerDismisserStandIn;

// Records each report as the legacy pickers delegate hears it, telling the
// null value from nothing.
class PickersDelegate final : public base::Object, public KRPickerViewControllerDelegate {
public:
    bool pickerViewController_shouldDismissAfterSelectingItem(KRPickerViewController*, const base::Value& item) override {
        if (item.isNone()) reports.emplace_back("(nothing)");
        else if (item.isNull()) reports.emplace_back("(null)");
        else reports.push_back(item.asString() ? *item.asString() : "(object)");
        return true;
    }
    bool pickerViewControllerShouldDismissKeyboard(KRPickerViewController*) override { return true; }
    std::vector<std::string> reports;
};

// Holds the delegate, the dismisser and the navigation controller that a pushed picker works with,
// and gives the vibration library one user entry to pick.
class KRTonePickerViewControllerTests : public testing_support::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        delegate = base::adoptRef(new PickersDelegate);
        dismisser = PickerDismisserStandIn::create();
        svc::Tones::standIn().addUserVibration({"user:knock", "Knock"});
        // Refreshed after the entry is added and before a picker is made, so the list built later
        // can offer "Knock".
        svc::Tones::standIn().refreshVibrations();
    }
    void TearDown() override {
        // The navigation controller goes first, as it may still hold a picker that reports to the
        // other two; all three go before the toolkit is torn down.
        navigation = nullptr;
        delegate = nullptr;
        dismisser = nullptr;
        ToolkitTest::TearDown();
    }
    // Pushed on the card's navigation controller, as the legacy card does.
    void push(KRPickerViewController* picker) {
        // Both delegates are in place before the picker is shown, so whatever it does from then on
        // is recorded.
        picker->setDelegate(delegate.get());
        picker->setDismissDelegate(dismisser.get());
        // A plain screen lies underneath, so the picker has something to be popped back to and the
        // top controller can change.
        navigation = tk::NavigationController::initWithRootViewController(tk::ViewController::create().ptr());
        driver().show(navigation.get());
        navigation->pushViewController_animated(picker, false);
        driver().settle();
    }
    void tap(tk::BarButtonItem* item) {
        ASSERT_TRUE(item);
        // Sends the action to the item's own target, as a press would. The target is dereferenced,
        // so an item tapped here must have one.
        item->action().perform(*item->target(), item);
        driver().settle();
    }

    RefPtr<PickersDelegate> delegate;
    RefPtr<PickerDismisserStandIn> dismisser;
    RefPtr<tk::NavigationController> navigation;
};

// Save and Done report the identifier picked; the tone picker's Cancel
// reports the null value, the base's Cancel nothing.
TEST_F(KRTonePickerViewControllerTests, EachItemReportsWhatItShould) {
    // Taken from the library rather than written out, so the test doesn't depend on tone names;
    // at() throws if there are fewer than two.
    const std::string tone = svc::Tones::get().tones(svc::AlertType::Calls).at(1).identifier;
    struct Case {
        const char* name;
        std::function<Ref<KRPickerViewController>()> make;
        std::function<void(KRPickerViewController&)> act;
        std::string report;
    };
    // The pickers are made by functions run inside the loop, so each case gets a new one. The
    // actions capture by reference and must not outlive this test.
    const Case cases[] = {
        {"tone save", [] { return Ref<KRPickerViewController>(KRTonePickerViewController::init()); },
         [&](KRPickerViewController& picker) {
             auto& tones = static_cast<KRTonePickerViewController&>(picker);
             const auto rows = tones.tonePicker()->component()->rows();
             // The row is looked up by identifier because the list need not keep the library's
             // order: a tone found third is at distance 2, which gives the path {0, 2}.
             tones.tonePicker()->tapRowAtIndexPath(
                 tk::IndexPath{0, std::find(rows.begin(), rows.end(), tone) - rows.begin()});
             tap(picker.navigationItem()->rightBarButtonItem());
         },
         tone},
        {"tone cancel", [] { return Ref<KRPickerViewController>(KRTonePickerViewController::init()); },
         [&](KRPickerViewController& picker) { tap(picker.navigationItem()->leftBarButtonItem()); }, "(null)"},
        {"vibration done",
         [] { return Ref<KRPickerViewController>(KRVibrationPickerViewController::initWithAlertType(2)); },
         [&](KRPickerViewController& picker) {
             // The cast is unchecked and holds because the same case makes the picker; a make and
             // an act must be changed together.
             auto& vibrations = static_cast<KRVibrationPickerViewController&>(picker);
             // Row 1 is where the entry added in SetUp is expected, as the report shows.
             vibrations.vibrationPickerViewController()->tableView()->tapRowAtIndexPath(tk::IndexPath{0, 1});
             // Done sits on the left for vibrations, the side where the tone picker has Cancel.
             tap(picker.navigationItem()->leftBarButtonItem());
         },
         "user:knock"},
        {"vibration, the base's cancel",
         [] { return Ref<KRPickerViewController>(KRVibrationPickerViewController::initWithAlertType(1)); },
         [](KRPickerViewController& picker) { picker.cancelButtonClicked(nullptr); }, "(nothing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        // Reset with the reports, or the second case would see 2 dismissals instead of 1.
        dismisser->dismissals = 0;
        // This reference keeps the picker alive after it is popped, so comparing its address at
        // the end is still meaningful.
        Ref<KRPickerViewController> picker = c.make();
        push(picker.ptr());
        c.act(*picker);
        // The whole list is compared, so a second report would fail as well as a wrong one.
        EXPECT_EQ(delegate->reports, std::vector<std::string>{c.report});
        EXPECT_EQ(dismisser->dismissals, 1);
        EXPECT_NE(navigation->topViewController(), picker.ptr());
    }
}

// The right button switches editing on and off. While it is on, the left place is empty, so a
// choice can't be reported halfway through an edit; afterwards the very same save button is back.
TEST_F(KRTonePickerViewControllerTests, TheVibrationPickerHidesDoneWhileItsListIsEdited) {
    Ref<KRVibrationPickerViewController> picker = KRVibrationPickerViewController::initWithAlertType(1);
    push(picker.ptr());
    EXPECT_EQ(picker->title(), "Vibration");
    EXPECT_EQ(picker->navigationItem()->leftBarButtonItem(), picker->saveButton());
    ASSERT_TRUE(picker->vibrationPickerViewController()->component());
    EXPECT_TRUE(picker->vibrationPickerViewController()->component()->showsEditButton());

    tap(picker->navigationItem()->rightBarButtonItem());  // Edit
    EXPECT_TRUE(picker->vibrationPickerViewController()->isEditing());
    EXPECT_TRUE(picker->vibrationPickerViewController()->component()->isEditing());
    EXPECT_FALSE(picker->navigationItem()->leftBarButtonItem());

    // The right item is fetched again, since the one tapped before may have been replaced when
    // editing began.
    tap(picker->navigationItem()->rightBarButtonItem());  // Done editing
    EXPECT_FALSE(picker->vibrationPickerViewController()->component()->isEditing());
    EXPECT_EQ(picker->navigationItem()->leftBarButtonItem(), picker->saveButton());
    // Neither tap on the right counts as a choice.
    EXPECT_TRUE(delegate->reports.empty());
}

// The picker keeps whichever provider it is given, but its list gets one only if that provider
// answers the picker style questions: the plain one stops at the picker and the glimcall one goes
// through.
TEST_F(KRTonePickerViewControllerTests, OnlyAProviderThatAnswersThePickersStyleQuestionsReachesTheList) {
    Ref<KRTonePickerViewController> tones = KRTonePickerViewController::initAsRingtoneViewController(false);
    Ref<KRVibrationPickerViewController> vibrations = KRVibrationPickerViewController::initWithAlertType(2);
    Ref<KRStyleProvider> plain = KRStyleProvider::defaultStyleProvider();
    Ref<KRStyleProvider> glimcall = KRGlimcallStyleProvider::defaultStyleProviderForStyle(1);

    tones->setStyleProvider(plain.ptr());
    vibrations->setStyleProvider(plain.ptr());
    EXPECT_EQ(tones->styleProvider(), plain.ptr());
    EXPECT_FALSE(tones->tonePicker()->component()->styleProvider());
    EXPECT_FALSE(vibrations->vibrationPickerViewController()->component()->styleProvider());

    tones->setStyleProvider(glimcall.ptr());
    vibrations->setStyleProvider(glimcall.ptr());
    // Both sides are compared as base::Object pointers, so this checks that it is the same object
    // and not an equal one.
    EXPECT_EQ(tones->tonePicker()->component()->styleProvider().get(), static_cast<base::Object*>(glimcall.ptr()));
    EXPECT_EQ(vibrations->vibrationPickerViewController()->component()->styleProvider().get(),
              static_cast<base::Object*>(glimcall.ptr()));
}

// The limit applies to the rows and the 24 is added afterwards. With a screen of 548, rows of 300
// give 324 and rows of 900 give 572, which is more than the screen.
TEST_F(KRTonePickerViewControllerTests, PopoverHeightIsTheListsHeightAtMostTheScreensPlus24) {
    Ref<KRTonePickerViewController> tones = KRTonePickerViewController::init();
    Ref<KRVibrationPickerViewController> vibrations = KRVibrationPickerViewController::initWithAlertType(1);
    const float screen = tk::Screen::mainScreen().applicationFrame().size.height;
    const float toneRows = tones->tonePicker()->contentHeight();
    EXPECT_FLOAT_EQ(tones->kr_heightToFitForViewInPopoverView(), std::min(toneRows, screen) + 24);
    const float vibrationRows = vibrations->vibrationPickerViewController()->contentHeight();
    // With no rows both sides would come to 24, and the check would pass without measuring a list.
    ASSERT_GT(vibrationRows, 0);
    EXPECT_FLOAT_EQ(vibrations->kr_heightToFitForViewInPopoverView(), std::min(vibrationRows, screen) + 24);

    tk::RotationContentSettings settings;
    tones->getRotationContentSettings(&settings);
    EXPECT_FLOAT_EQ(settings.rotationDuration, 32.0f);
}

TEST_F(KRTonePickerViewControllerTests, ThePreviewStopsWhenTheTonePickerGoes) {
    Ref<KRTonePickerViewController> picker = KRTonePickerViewController::init();
    push(picker.ptr());
    // Read after the push, so stops made while the picker appeared don't count. The check below
    // asks for more and not for exactly one more, as leaving may stop the preview more than once.
    const int before = picker->tonePicker()->component()->previewStops();
    tap(picker->navigationItem()->leftBarButtonItem());
    EXPECT_GT(picker->tonePicker()->component()->previewStops(), before);
}

}  // namespace
