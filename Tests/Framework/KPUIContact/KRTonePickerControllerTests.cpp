// The current card's tone and vibration pickers, presented from a host screen
// over the tone library's stand-in, as the alert cell presents them.

#include "KPUIContact/KRTonePickerController.h"
#include "KRTonePickerViewController.h"
#include "KPUIContact/KRVibrationPickerController.h"

#include "Base/DynamicLoader.h"
#include "Services/ToneLibrary.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

// Plays the alert cell: records each report and, when asked, dismisses the
// picker itself through the screen that presented it, as the card does.
class CellStandIn final : public base::Object, public KRPickerControllerDelegate {
public:
    // The report is recorded before any dismissal, so a second report set off by dismissing would
    // show as an extra entry. An absent item reads "pick (nothing)", which keeps it apart from an
    // empty string, recorded as "pick ".
    void picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& item) override {
        pickers.emplace_back(picker);
        reports.push_back("pick " + item.value_or("(nothing)"));
        dismissIfAsked(picker);
    }
    void pickerDidCancel(KRPickerController* picker) override {
        pickers.emplace_back(picker);
        reports.push_back("cancel");
        dismissIfAsked(picker);
    }
    // With `dismisses` off this does nothing, and the picker has to go away without the cell's
    // help. A picker that nobody presents has no presenter and is left alone.
    void dismissIfAsked(KRPickerController* picker) {
        if (!dismisses) return;
        if (tk::ViewController* presenter = picker->presentingViewController())
            presenter->dismissViewControllerAnimated_completion(true, nullptr);
    }

    bool dismisses = false;
    std::vector<std::string> reports;
    // Holding references keeps a reporting picker alive after its dismissal, so comparing pointers
    // later cannot match a new object at a reused address. The same references prolong its life
    // until the vector is cleared.
    std::vector<RefPtr<KRPickerController>> pickers;
};

// Builds three levels: `root` in the driver's window, `screen` presented by `root`, and the picker
// presented by `screen`. The middle level lets a test tell the picker's dismissal from one that
// also takes down the card's own screen.
class KRTonePickerControllerTests : public testing_support::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        cell = base::adoptRef(new CellStandIn);
        root = tk::ViewController::create();
        driver().show(root.get());
        // The card's own modal screen, which presents the picker.
        screen = tk::NavigationController::initWithRootViewController(tk::ViewController::create().ptr());
        root->presentViewController_animated_completion(screen.get(), false, nullptr);
        driver().settle();
    }
    // The modal screen is dismissed and the driver settled while the fixture still holds its
    // references; only then are they dropped, and the base tears down last.
    void TearDown() override {
        if (root->presentedViewController()) root->dismissViewControllerAnimated_completion(false, nullptr);
        driver().settle();
        cell = nullptr;
        screen = nullptr;
        root = nullptr;
        ToolkitTest::TearDown();
    }
    // The delegate is set before the picker appears, so a report made at any point after that is
    // recorded. Settling lets the animated presentation finish before a test looks for the picker
    // or its buttons.
    void present(KRPickerController* picker) {
        picker->setDelegate(cell.get());
        screen->presentViewController_animated_completion(picker, true, nullptr);
        driver().settle();
    }
    // Sends the item's action to its target with the item as sender, without a touch. A missing
    // item fails the test but leaves only this helper, so the calling test runs on.
    void tap(tk::BarButtonItem* item) {
        ASSERT_TRUE(item);
        item->action().perform(*item->target(), item);
        driver().settle();
    }
    // Taps the row of an identifier in a list, as a person would.
    void tapRow(tk::TableView& list, const std::vector<std::string>& rows, const std::string& identifier) {
        // The position in `rows` is used directly as the row number in section 0, so `rows` has to
        // be in the order the list shows. An unknown identifier stops here, before an index past
        // the end could be tapped.
        auto found = std::find(rows.begin(), rows.end(), identifier);
        ASSERT_NE(found, rows.end());
        list.tapRowAtIndexPath(tk::IndexPath{0, found - rows.begin()});
        driver().settle();
    }

    RefPtr<CellStandIn> cell;
    RefPtr<tk::ViewController> root;
    RefPtr<tk::NavigationController> screen;
};

TEST_F(KRTonePickerControllerTests, TheNoneRowStandsAtTheTopOfTextToneListsOnlyInBothGenerations) {
    struct Case {
        const char* name;
        std::function<KRTonePickerView*()> list;
        bool noneAtTop;
    };
    // Type 1 makes a call tone list and type 2 a text tone list. On the legacy side plain init()
    // gives the ringtone list and `false` the text tone list. None of the four is presented, so
    // their lists must exist without being shown.
    Ref<KRTonePickerController> ringtone = KRTonePickerController::initWithAlertType_selectedAlert(1, "");
    Ref<KRTonePickerController> textTone = KRTonePickerController::initWithAlertType_selectedAlert(2, "");
    Ref<KRTonePickerViewController> legacyRingtone = KRTonePickerViewController::init();
    Ref<KRTonePickerViewController> legacyTextTone = KRTonePickerViewController::initAsRingtoneViewController(false);
    // The lambdas capture the controllers by reference and run inside the loop, so a failure while
    // fetching a list falls under the trace of its case.
    const Case cases[] = {
        {"current ringtone", [&] { return ringtone->tonePicker(); }, false},
        {"current text tone", [&] { return textTone->tonePicker(); }, true},
        {"legacy ringtone", [&] { return legacyRingtone->tonePicker(); }, false},
        {"legacy text tone", [&] { return legacyTextTone->tonePicker(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRTonePickerView* list = c.list();
        ASSERT_TRUE(list && list->component());
        const std::vector<std::string> rows = list->component()->rows();
        ASSERT_FALSE(rows.empty());
        // The two checks complete each other: the count rules out a second "none" row further
        // down, and the front check fixes its place. A ringtone list must have a count of 0 and
        // another row in front.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), svc::kNoToneIdentifier), c.noneAtTop ? 1 : 0);
        EXPECT_EQ(rows.front() == svc::kNoToneIdentifier, c.noneAtTop);
        EXPECT_EQ(list->component()->context(), c.noneAtTop ? 2 : 1);
        EXPECT_TRUE(list->component()->showsDefault());
        EXPECT_TRUE(list->component()->hidesVibrations());
        EXPECT_EQ(list->numberOfRowsInSection(0), int64_t(rows.size()));
    }
    EXPECT_EQ(legacyTextTone->tonePicker()->component()->cellClassName(), "KRChameleonCell");
    EXPECT_EQ(textTone->topViewController()->title(), "Text Tone");
    EXPECT_EQ(legacyRingtone->title(), "Ringtone");
}

TEST_F(KRTonePickerControllerTests, AComponentWithoutTheContextOperationStillMakesAPicker) {
    // The operation is withdrawn before the picker is made, since the component is set up during
    // creation. The context then stays unset, yet the "none" row still leads the list, so that row
    // does not depend on the context operation.
    svc::TonePicker::setContextOperationOffered(false);
    Ref<KRTonePickerController> picker = KRTonePickerController::initWithAlertType_selectedAlert(2, "");
    ASSERT_TRUE(picker->tonePicker()->component());
    EXPECT_FALSE(picker->tonePicker()->component()->context());
    EXPECT_EQ(picker->tonePicker()->component()->rows().front(), svc::kNoToneIdentifier);
}

TEST_F(KRTonePickerControllerTests, OnlyCallAndTextAlertsAreAllowed) {
    // The accepted types are 1 and 2, so 3 tries the value just above them and 0 the value just
    // below, one on each kind of picker.
    EXPECT_ASSERTION(KRTonePickerController::initWithAlertType_selectedAlert(3, ""),
                     "Only call and text alerts are allowed");
    EXPECT_ASSERTION(KRVibrationPickerController::initWithAlertType_selectedAlert(0, ""),
                     "Only call and text alerts are allowed");
}

// Done and Cancel report the picker itself, then it is dismissed once: by
// itself, or by the cell when the cell dismisses it first, and the card's
// own screen stays.
TEST_F(KRTonePickerControllerTests, DoneAndCancelReportThePickerItselfAndDismissItOnce) {
    const std::string tone = svc::Tones::get().tones(svc::AlertType::Texts).at(1).identifier;
    // The vibration is added and the list refreshed before a vibration picker exists, so that
    // tapRow() can later find "user:knock" among its rows.
    svc::Tones::standIn().addUserVibration({"user:knock", "Knock"});
    svc::Tones::standIn().refreshVibrations();
    struct Case {
        const char* name;
        bool vibration, done, cellDismisses;
    };
    for (const Case& c :
         {Case{"tone done", false, true, false}, Case{"tone done, cell dismisses", false, true, true},
          Case{"tone cancel, cell dismisses", false, false, true}, Case{"vibration done", true, true, false},
          Case{"vibration done, cell dismisses", true, true, true}, Case{"vibration cancel", true, false, false}}) {
        SCOPED_TRACE(c.name);
        cell->dismisses = c.cellDismisses;
        cell->reports.clear();
        cell->pickers.clear();
        RefPtr<KRPickerController> picker;
        std::string chosen;
        // Each branch needs the concrete type to reach its own list, while the checks after it
        // work on the shared base. `picker` keeps the controller alive once the branch's own
        // reference is gone.
        if (c.vibration) {
            Ref<KRVibrationPickerController> vibration =
                KRVibrationPickerController::initWithAlertType_selectedAlert(1, "");
            picker = vibration.ptr();
            present(picker.get());
            KRVibrationListController* list = vibration->vibrationPicker();
            tapRow(*list->tableView(), list->component()->rows(), "user:knock");
            chosen = "user:knock";
        } else {
            Ref<KRTonePickerController> tonePicker = KRTonePickerController::initWithAlertType_selectedAlert(2, "");
            picker = tonePicker.ptr();
            present(picker.get());
            tapRow(*tonePicker->tonePicker(), tonePicker->tonePicker()->component()->rows(), tone);
            chosen = tone;
        }
        // Tapping a row only selects it: the picker must still be up here, so the dismissal
        // checked below can come from nothing but the button.
        ASSERT_EQ(screen->presentedViewController(), picker.get());
        tk::NavigationItem* item = picker->topViewController()->navigationItem();
        tap(c.done ? item->rightBarButtonItem() : item->leftBarButtonItem());

        EXPECT_EQ(cell->reports, std::vector<std::string>{c.done ? "pick " + chosen : "cancel"});
        // One entry must remain even when the cell dismisses the picker from inside the report.
        // The vibration case with Done, for instance, leaves just "pick user:knock".
        ASSERT_EQ(cell->pickers.size(), 1u);
        EXPECT_EQ(cell->pickers.front().get(), picker.get());
        EXPECT_FALSE(screen->presentedViewController());
        EXPECT_EQ(root->presentedViewController(), screen.get());
        cell->pickers.clear();
    }
}

TEST_F(KRTonePickerControllerTests, ThePreviewStopsWhenTheTonePickerGoes) {
    Ref<KRTonePickerController> picker = KRTonePickerController::initWithAlertType_selectedAlert(1, "");
    present(picker.ptr());
    // The count is compared with its value after presentation rather than with zero, because stops
    // may already have been counted by then. The local reference keeps the component readable
    // after the dismissal.
    const int before = picker->tonePicker()->component()->previewStops();
    tap(picker->topViewController()->navigationItem()->leftBarButtonItem());
    EXPECT_GT(picker->tonePicker()->component()->previewStops(), before);
}

TEST_F(KRTonePickerControllerTests, WithoutTheToneLibraryThePickersAreEmptyAndReportNothingChosen) {
    // The library is made unloadable before the picker is created, so no component can be made.
    // The old identifier passed in must not come back from Done as a choice: the report carries no
    // item at all.
    base::DynamicLoader::shared().setLoadable(base::framework::kToneLibrary, false);
    Ref<KRTonePickerController> picker = KRTonePickerController::initWithAlertType_selectedAlert(1, "ringtone:old");
    EXPECT_FALSE(picker->tonePicker()->component());
    EXPECT_EQ(picker->tonePicker()->numberOfRowsInSection(0), 0);
    present(picker.ptr());
    tap(picker->topViewController()->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(cell->reports, std::vector<std::string>{"pick (nothing)"});
}

}  // namespace
