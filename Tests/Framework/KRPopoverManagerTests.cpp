// The popover manager on the tablet: sheets and popovers kept anchored across
// a rotation and keyboard changes, the delegate it stands in for, the user's
// and the program's dismissals, the table of managers, and the phone, where
// it presents nothing.

#include "KRPopoverManager.h"

#include "Base/Format.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Device.h"
#include "Toolkit/Keyboard.h"

#include <gtest/gtest.h>

namespace {

using testing_support::ToolkitDriver;

// A sheet's own delegate: logs what it hears and whose delegate the sheet had by then.
class SheetDelegate final : public base::Object,
                            public tk::ActionSheetDelegate,
                            public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
                            public tk::ActionSheetDelegate::Opt_actionSheet_willDismissWithButtonIndex,
                            public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    // Each entry joins the message and its index, so comparing the log checks which messages came,
    // with which button and in what order.
    void actionSheet_clickedButtonAtIndex(tk::ActionSheet*, int64_t i) override {
        log.push_back(base::format("clicked %@", i));
    }
    void actionSheet_willDismissWithButtonIndex(tk::ActionSheet*, int64_t i) override {
        log.push_back(base::format("will %@", i));
    }
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t i) override {
        log.push_back(base::format("did %@", i));
        // Read during the message itself. Looking at the sheet after the test has advanced the
        // clock could not tell whether the delegate was given back before or after this call.
        sheetDelegateOnDid = sheet->delegate();
    }
    std::vector<std::string> log;
    // Kept for comparison by address, and not followed.
    tk::ActionSheetDelegate* sheetDelegateOnDid = nullptr;
};

// Logs the two endings under different words: "did" for a dismissal by the user, "programmatic"
// for one made through the manager. An empty log therefore means that neither was announced.
class PopoverDelegate final : public base::Object,
                              public tk::PopoverControllerDelegate,
                              public tk::PopoverControllerDelegate::Opt_popoverControllerDidDismissPopover,
                              public KRPopoverDismissalDelegate::Opt_kr_PopoverDidDismissProgramatically {
public:
    void popoverControllerDidDismissPopover(tk::PopoverController* popover) override {
        log.push_back("did");
        popoverDelegateOnDid = popover->delegate();
    }
    void _kr_PopoverDidDismissProgramatically(tk::PopoverController*) override { log.push_back("programmatic"); }
    std::vector<std::string> log;
    tk::PopoverControllerDelegate* popoverDelegateOnDid = nullptr;
};

class RepresentDelegate final : public base::Object, public KRPopoverRepresentDelegate {
public:
    // The test swaps the view between cases. Null stands for a delegate that has no view to offer.
    base::RefPtr<tk::View> viewToRepresentPopover(tk::PopoverController*) override { return view; }
    base::RefPtr<tk::View> view;
};

// Puts an anchor view in a visible window on a tablet and prepares a sheet and a popover, each
// with its own delegate already set. The manager takes that delegate's place while it anchors the
// presenter, so the tests can check that it is given back.
class KRPopoverManagerTest : public testing_support::ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // Must come before a test presents anything, since on the phone the manager's presenting
        // calls do nothing.
        tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
        window().makeKeyAndVisible();
        anchor = tk::View::initWithFrame(tk::makeRect(100, 200, 40, 30));
        // The anchor has to be in a window: a view in no window anchors nothing.
        window().addSubview(anchor.get());
        sheetDelegate = base::makeRef<SheetDelegate>();
        popoverDelegate = base::makeRef<PopoverDelegate>();
        // Destructive first: index 0 deletes, the cancel button is index 2.
        sheet = tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
            "", sheetDelegate.get(), "Cancel", "Delete Contact", {"Share"});
        content = tk::ViewController::create();
        popover = tk::PopoverController::initWithContentViewController(content.get());
        // Set before the manager sees the popover, so this is the delegate it must remember and
        // restore.
        popover->setDelegate(popoverDelegate.get());
    }
    // The sheet and popover go first and their delegates last, so neither presenter loses its
    // delegate while this fixture still holds it.
    void releaseTestObjects() override {
        sheet = nullptr;
        popover = nullptr;
        content = nullptr;
        anchor = nullptr;
        sheetDelegate = nullptr;
        popoverDelegate = nullptr;
    }

    // Counts all events of the kind recorded so far. Tests take a baseline and look at the
    // difference.
    static size_t count(const std::string& kind) { return ToolkitDriver::events(kind).size(); }
    // A null target view means window coordinates. The result depends on the current layout, so a
    // call after a rotation gives the anchor's new place.
    tk::Rect inWindow(tk::View* view) const { return view->convertRect_toView(view->bounds(), nullptr); }
    // Turns to the other of two orientations, so two calls lead back to the start. It returns with
    // the rotation still under way: the 0.4 seconds pass when the test advances the clock, which
    // lets it look at the state in between.
    void rotate() {
        driver().rotateTo(tk::Application::shared().statusBarOrientation() == tk::InterfaceOrientationPortrait
                              ? tk::InterfaceOrientationLandscapeLeft
                              : tk::InterfaceOrientationPortrait,
                          0.4);
    }

    base::RefPtr<tk::View> anchor;
    base::RefPtr<SheetDelegate> sheetDelegate;
    base::RefPtr<PopoverDelegate> popoverDelegate;
    base::RefPtr<tk::ActionSheet> sheet;
    base::RefPtr<tk::ViewController> content;
    base::RefPtr<tk::PopoverController> popover;
};

// The same sheet is anchored first to a view, then to a bar button item. Each round follows it
// through a rotation, a tap by the user and a second rotation.
TEST_F(KRPopoverManagerTest, AnAnchoredSheetClosesWithItsCancelIndexForARotationAndComesBackAtItsAnchor) {
    auto item = tk::BarButtonItem::initWithTitle_style_target_action("Share", tk::BarButtonItemStyle{}, nullptr, {});
    struct Case {
        const char* name;
        bool fromItem;
        const char* where;
    } cases[] = {{"view", false, "rect"}, {"bar button item", true, "barButtonItem"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds use one sheet and one delegate, so entries of the round before have to go.
        sheetDelegate->log.clear();
        if (c.fromItem)
            KRPopoverManager::actionSheet_showFromBarButtonItem_animated_autorotate(sheet.get(), item.ptr(), true, true);
        else KRPopoverManager::actionSheet_showFromView_animated_autorotate(sheet.get(), anchor.get(), true, true);
        ASSERT_TRUE(sheet->isVisible());
        // This strong reference keeps the manager alive after its entry ends, so its state and
        // retain count can still be read at the bottom of the loop.
        base::Ref<KRPopoverManager> manager = KRPopoverManager::managerForPresenter(sheet.get());
        EXPECT_EQ(sheet->delegate(), manager.ptr()) << "the manager stands in for the sheet's delegate";
        EXPECT_TRUE(manager->autorotates());

        rotate();
        // The clock has not moved yet, so this is the state in the middle of the rotation.
        EXPECT_FALSE(sheet->isVisible());
        auto closed = driver().recorder().last("actionSheet.dismiss");
        ASSERT_TRUE(closed);
        // Index 0 is the destructive button: the sheet closes as if cancelled, and no click is sent.
        EXPECT_EQ(closed->info.get("index"), base::Value(int64_t(2)));
        EXPECT_EQ(closed->info.get("clicked"), base::Value(false));
        EXPECT_TRUE(manager->isRotating());
        // Matches the duration used by rotate(), so the rotation ends exactly here.
        advanceBy(0.4);
        EXPECT_FALSE(manager->isRotating());
        ASSERT_TRUE(sheet->isVisible()) << "shown again after the rotation";
        auto shown = driver().recorder().last("actionSheet.show");
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->info.get("where"), base::Value(c.where));
        if (!c.fromItem) {
            // Measured after the rotation: the sheet must come back where the view is now, not
            // where it was when first shown.
            EXPECT_EQ(sheet->anchorRectInWindow(), inWindow(anchor.get()));
        }
        EXPECT_TRUE(sheetDelegate->log.empty()) << "the manager's own dismissal is not reported";

        // The user's choice reaches the sheet's delegate, which has the sheet back by the final message.
        sheet->tapButtonAtIndex(1);
        // Time for the sheet to finish closing, so that the final "did" message has been sent.
        advanceBy(0.3);
        EXPECT_EQ(sheetDelegate->log, (std::vector<std::string>{"clicked 1", "will 1", "did 1"}));
        EXPECT_EQ(sheetDelegate->sheetDelegateOnDid, sheetDelegate.get());
        EXPECT_FALSE(manager->autorotates());
        // The one reference left is the local Ref above. For the sheet it is the fixture's.
        EXPECT_EQ(manager->retainCount(), 1) << "the table let go of the manager";
        EXPECT_EQ(sheet->retainCount(), 1) << "and of the sheet";

        rotate();
        advanceBy(0.4);
        EXPECT_FALSE(sheet->isVisible()) << "a dismissed sheet does not come back";
    }
}

// The represent delegate may name another view when the popover comes back, but its answer counts
// if that view is in a window. In the other cases the original anchor is used again.
TEST_F(KRPopoverManagerTest, AnAnchoredPopoverComesBackAfterARotationAtTheViewItsRepresentDelegateAnswers) {
    auto cell = tk::View::initWithFrame(tk::makeRect(10, 400, 200, 44));
    window().addSubview(cell.ptr());
    // Never added to the window, unlike the cell.
    auto loose = tk::View::initWithFrame(tk::makeRect(0, 0, 50, 50));
    auto represent = base::makeRef<RepresentDelegate>();
    struct Case {
        const char* name;
        bool withDelegate;
        tk::View* answered;
        tk::View* expected;
    } cases[] = {
        {"no represent delegate", false, nullptr, anchor.get()},
        {"the delegate's view", true, cell.ptr(), cell.ptr()},
        {"the delegate's view is in no window", true, loose.ptr(), anchor.get()},
        {"the delegate answers nothing", true, nullptr, anchor.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        represent->view = c.answered;
        KRPopoverManager::popoverController_presentPopoverFromView_permittedArrowDirections_animated_representDelegate(
            popover.get(), anchor.get(), tk::PopoverArrowDirectionLeft | tk::PopoverArrowDirectionRight, true,
            c.withDelegate ? represent.ptr() : nullptr);
        ASSERT_TRUE(popover->isPopoverVisible());
        // The first presentation uses the view it was given, even with a represent delegate that
        // would answer the cell. The delegate's view matters on the way back.
        EXPECT_EQ(popover->anchorRect(), inWindow(anchor.get()));
        EXPECT_EQ(popover->delegate(), KRPopoverManager::managerForPresenter(popover.get()).ptr());

        rotate();
        EXPECT_FALSE(popover->isPopoverVisible());
        auto closed = driver().recorder().last("popover.dismiss");
        ASSERT_TRUE(closed);
        // Closed without animation, which is why it is already hidden before the clock moves.
        EXPECT_EQ(closed->info.get("animated"), base::Value(false));
        advanceBy(0.4);
        ASSERT_TRUE(popover->isPopoverVisible());
        // The expected rectangle is worked out after the rotation, in the new layout.
        EXPECT_EQ(popover->anchorRect(), inWindow(c.expected));
        // Left and right together, as asked for above: the directions of the first presentation
        // are kept for the next one.
        EXPECT_EQ(popover->arrowDirections(), 12u);
        EXPECT_TRUE(popoverDelegate->log.empty());

        // Ends the entry, so the next case starts with the popover hidden and its own delegate in
        // place. The delegate hears about it at once, without the clock moving.
        KRPopoverManager::popoverController_dismissPopoverAnimated(popover.get(), false);
        EXPECT_EQ(popoverDelegate->log, std::vector<std::string>{"programmatic"});
        EXPECT_EQ(popover->delegate(), popoverDelegate.get());
        popoverDelegate->log.clear();
        advanceBy(1);
    }
}

// Showing and hiding the keyboard each lead to one more presentation of a visible popover. Once it
// is hidden, neither the keyboard nor a rotation may bring it back.
TEST_F(KRPopoverManagerTest, AKeyboardChangePresentsTheAnchoredPopoverAgainOnlyWhileItIsShown) {
    KRPopoverManager::popoverController_presentPopoverFromView_permittedArrowDirections_animated_representDelegate(
        popover.get(), anchor.get(), tk::PopoverArrowDirectionAny, false, nullptr);
    // Taken after the first presentation, so that only the repeated ones count: one more once the
    // keyboard has shown, two once it has hidden.
    size_t presented = count("popover.present");
    tk::Keyboard::shared().show();
    advanceBy(1);
    EXPECT_EQ(count("popover.present"), presented + 1) << "after the keyboard showed";
    tk::Keyboard::shared().hide();
    advanceBy(1);
    EXPECT_EQ(count("popover.present"), presented + 2) << "after it hid";
    EXPECT_TRUE(popover->isPopoverVisible());

    // Closed by someone else: it stays closed, through keyboard changes and rotations.
    popover->dismissPopoverAnimated(false);
    // The dismissal above went straight to the popover and not through the manager. A new baseline
    // makes any later presentation show up.
    presented = count("popover.present");
    tk::Keyboard::shared().show();
    advanceBy(1);
    // The keyboard is still up here, so the rotation is tried on top of the keyboard change.
    rotate();
    advanceBy(1);
    EXPECT_EQ(count("popover.present"), presented);
    EXPECT_FALSE(popover->isPopoverVisible());
}

TEST_F(KRPopoverManagerTest, TheUsersDismissalGivesTheDelegateBackThenEndsTheEntry) {
    KRPopoverManager::popoverController_presentPopoverFromView_permittedArrowDirections_animated_representDelegate(
        popover.get(), anchor.get(), tk::PopoverArrowDirectionAny, false, nullptr);
    // Weak, unlike the strong reference in the sheet test: the temporary Ref dies with this
    // statement, so the manager lives on through its table entry. The pointer going null later is
    // what proves that the entry ended.
    base::WeakPtr<KRPopoverManager> manager = KRPopoverManager::managerForPresenter(popover.get()).ptr();
    ASSERT_TRUE(popover->userTapOutside());
    advanceBy(1);
    EXPECT_EQ(popoverDelegate->log, std::vector<std::string>{"did"});
    EXPECT_EQ(popoverDelegate->popoverDelegateOnDid, popoverDelegate.get()) << "given back before the message";
    EXPECT_FALSE(manager.get()) << "the entry is gone with its manager";
    // The fixture's own reference. The entry held another one while it lasted.
    EXPECT_EQ(popover->retainCount(), 1);

    popoverDelegate->log.clear();
    tk::Keyboard::shared().show();
    advanceBy(1);
    EXPECT_FALSE(popover->isPopoverVisible()) << "nothing brings it back";
}

// Two ways for code to end an entry: dismissing through the manager, and stopping the anchoring,
// which gives the delegate back but does not close the presenter.
TEST_F(KRPopoverManagerTest, DismissingThroughTheManagerSendsNoClickAndEndsTheEntry) {
    KRPopoverManager::actionSheet_showFromView_animated_autorotate(sheet.get(), anchor.get(), false, true);
    base::WeakPtr<KRPopoverManager> manager = KRPopoverManager::managerForPresenter(sheet.get()).ptr();
    // Takes index 0 on purpose, as it is the button that does harm. The index still reaches the
    // "will" and "did" messages, but there must be no "clicked 0" before them.
    KRPopoverManager::actionSheet_dismissWithClickedButtonIndex_animated(sheet.get(), 0, false);
    advanceBy(1);
    // Index 0 deletes: a dismissal by code must not be taken as a tap on it.
    EXPECT_EQ(sheetDelegate->log, (std::vector<std::string>{"will 0", "did 0"}));
    EXPECT_FALSE(manager.get());
    EXPECT_EQ(sheet->delegate(), sheetDelegate.get());

    KRPopoverManager::popoverController_presentPopoverFromView_permittedArrowDirections_animated_representDelegate(
        popover.get(), anchor.get(), tk::PopoverArrowDirectionAny, false, nullptr);
    // The weak pointer now follows the popover's manager. The sheet's is already gone.
    manager = KRPopoverManager::managerForPresenter(popover.get()).ptr();
    KRPopoverManager::stopAutorotatePresenter(popover.get());
    EXPECT_FALSE(manager.get());
    EXPECT_EQ(popover->delegate(), popoverDelegate.get());
    EXPECT_TRUE(popover->isPopoverVisible()) << "stopping leaves it on screen";
    // Called on the popover directly after the manager has let go, so it is neither a dismissal by
    // the user nor one through the manager, and the delegate hears nothing.
    popover->dismissPopoverAnimated(false);
    advanceBy(1);
    EXPECT_TRUE(popoverDelegate->log.empty());
}

// One manager anchors one presenter at a time. Starting another gives the former its delegate
// back, even when the new one turns out to have no usable anchor.
TEST_F(KRPopoverManagerTest, ASecondAnchorStopsTheFirstAndAViewInNoWindowAnchorsNothing) {
    auto other = tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "", sheetDelegate.get(), "Cancel", "", {});
    // Looking a presenter up makes its entry if there is none. The manager stays filed under this
    // sheet, whatever it anchors later.
    base::Ref<KRPopoverManager> manager = KRPopoverManager::managerForPresenter(sheet.get());
    manager->startAutorotateActionSheet_fromView(sheet.get(), anchor.get());
    EXPECT_EQ(manager->delegateOwner(), sheet.get());

    manager->startAutorotatePopoverController_showFromView_permittedArrowDirections_representDelegate(
        popover.get(), anchor.get(), 15, nullptr);
    EXPECT_EQ(sheet->delegate(), sheetDelegate.get()) << "the first presenter has its delegate back";
    EXPECT_EQ(manager->delegateOwner(), popover.get());
    EXPECT_EQ(manager->autorotateActionSheet(), nullptr);

    auto loose = tk::View::create();
    // Two results in one call: the popover is let go, and because the view is in no window the
    // other sheet is not taken over and keeps its own delegate.
    manager->startAutorotateActionSheet_fromView(other.ptr(), loose.ptr());
    EXPECT_FALSE(manager->autorotates());
    EXPECT_EQ(popover->delegate(), popoverDelegate.get());
    EXPECT_EQ(other->delegate(), sheetDelegate.get());
    // Uses the sheet as key, since that is how the manager was looked up. An entry left behind
    // would keep its presenter alive.
    KRPopoverManager::removeManagerForPresenter(sheet.get());
}

// Code shared by both idioms may call the manager on the phone, but there it has to show and
// dismiss its presenters itself. Lookup and removal in the table work as on the tablet.
TEST_F(KRPopoverManagerTest, OnThePhoneOnlyTheTableWorks) {
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomPhone);
    // A field with the keyboard serves as a probe: on the tablet presenting takes the focus away,
    // here it must stay.
    auto field = tk::TextField::initWithFrame(tk::makeRect(0, 100, 200, 30));
    window().addSubview(field.ptr());
    ASSERT_TRUE(field->becomeFirstResponder());

    KRPopoverManager::actionSheet_showFromView_animated_autorotate(sheet.get(), anchor.get(), false, true);
    KRPopoverManager::actionSheet_showFromRect_inView_animated(sheet.get(), tk::makeRect(0, 0, 1, 1), anchor.get(),
                                                               false);
    KRPopoverManager::popoverController_presentPopoverFromView_permittedArrowDirections_animated_representDelegate(
        popover.get(), anchor.get(), 15, false, nullptr);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_TRUE(field->isFirstResponder());

    sheet->showInView(anchor.get());
    // Has no effect on the phone, so the sheet the caller showed stays up until the direct call
    // below.
    KRPopoverManager::actionSheet_dismissWithClickedButtonIndex_animated(sheet.get(), 2, false);
    EXPECT_TRUE(sheet->isVisible()) << "the caller dismisses its own sheet on the phone";
    sheet->dismissWithClickedButtonIndex_animated(2, false);

    // The table holds the presenter while its entry lasts, on every idiom.
    int64_t before = sheet->retainCount();
    base::Ref<KRPopoverManager> manager = KRPopoverManager::managerForPresenter(sheet.get());
    // A second lookup finds the same entry. That is why the sheet's count rises by one and not by
    // two.
    EXPECT_EQ(KRPopoverManager::managerForPresenter(sheet.get()).ptr(), manager.ptr());
    EXPECT_EQ(sheet->retainCount(), before + 1);
    EXPECT_FALSE(manager->autorotates());
    KRPopoverManager::removeManagerForPresenter(sheet.get());
    EXPECT_EQ(sheet->retainCount(), before);
    // The table's reference is gone and the local one is left.
    EXPECT_EQ(manager->retainCount(), 1);
}

// The counterpart of the phone test: the same kind of field loses its focus when a sheet is
// presented on the tablet.
TEST_F(KRPopoverManagerTest, PresentingOnTheTabletTakesTheKeyboardAwayFirst) {
    auto field = tk::TextField::initWithFrame(tk::makeRect(0, 100, 200, 30));
    window().addSubview(field.ptr());
    ASSERT_TRUE(field->becomeFirstResponder());
    KRPopoverManager::actionSheet_showFromRect_inView_direction_animated(
        sheet.get(), tk::makeRect(0, 0, 10, 10), anchor.get(), tk::PopoverArrowDirectionUp, false);
    EXPECT_FALSE(field->isFirstResponder());
    ASSERT_TRUE(sheet->isVisible());
    // The value of the single direction up: it reaches the sheet as it was passed in.
    EXPECT_EQ(sheet->arrowDirections(), 1u);
}

}  // namespace
