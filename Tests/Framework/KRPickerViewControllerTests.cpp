// The legacy pickers' base: who hears a choice, when the picker is dismissed,
// the Cancel item, the popover size and rotation.

#include "KRPickerViewController.h"

#include "KRAutorotation.h"
#include "LegacyPickerStandIns.h"

#include "Testing/ToolkitDriver.h"
#include "Toolkit/Screen.h"

namespace {

using testing_support::PickerDismisserStandIn;
using testing_support::PickersDelegateStandIn;
using testing_support::SilentDismisserStandIn;
using testing_support::ToolkitTest;

// A bare counted object: the context test needs nothing from it but a retain count to read.
class Context final : public base::Object {};

// The base alone, with a few rows so that its table has a height.
class RowsPicker : public KRPickerViewController, public tk::TableViewDataSource {
public:
    // adoptRef takes over the reference the object is born with, so the caller's Ref is the sole
    // owner and retain counts start from 1.
    static base::Ref<RowsPicker> create(int64_t rows) { return base::adoptRef(new RowsPicker(rows)); }
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return m_rows; }
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView*, tk::IndexPath) override {
        return tk::TableViewCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "Row");
    }

private:
    // Private, so that a picker is made through create and is owned from the start. The row count
    // is fixed here, before the table can ask for it.
    explicit RowsPicker(int64_t rows) : KRPickerViewController(tk::TableViewStylePlain), m_rows(rows) {}
    int64_t m_rows;
};

// The delegate and both dismissers are built with the fixture and outlive the picker, which
// TearDown drops. That order matters because the picker does not retain its delegates.
class KRPickerViewControllerTests : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        picker = RowsPicker::create(3);
    }
    void TearDown() override {
        // Released while the toolkit is still up, in the reverse of the order in SetUp.
        picker = nullptr;
        ToolkitTest::TearDown();
    }
    base::RefPtr<RowsPicker> picker;
    base::Ref<PickersDelegateStandIn> delegate = PickersDelegateStandIn::create();
    base::Ref<PickerDismisserStandIn> dismisser = PickerDismisserStandIn::create();
    base::Ref<SilentDismisserStandIn> silent = SilentDismisserStandIn::create();
};

// Dismissal takes two things at once: the delegate answers yes, and the dismiss delegate
// implements the message. Each case with an expected count of 0 takes one of these away. The
// choice is reported whatever the answer, so "no, implementing" still expects one report.
TEST_F(KRPickerViewControllerTests, DismissalNeedsYesAndADismissDelegateThatImplementsIt) {
    enum class Dismisser { None, Silent, Implementing };
    struct Case {
        const char* name;
        bool hasDelegate;
        bool answer;
        Dismisser dismisser;
        bool cancel;  // Cancel instead of an item
        std::vector<std::string> reports;
        int dismissals;
    };
    const Case cases[] = {
        {"yes, implementing", true, true, Dismisser::Implementing, false, {"item Skype"}, 1},
        {"no, implementing", true, false, Dismisser::Implementing, false, {"item Skype"}, 0},
        {"yes, silent dismisser", true, true, Dismisser::Silent, false, {"item Skype"}, 0},
        {"yes, no dismisser", true, true, Dismisser::None, false, {"item Skype"}, 0},
        {"no delegate", false, true, Dismisser::Implementing, false, {}, 0},
        {"cancel, yes", true, true, Dismisser::Implementing, true, {"item (nothing)"}, 1},
        {"cancel, no", true, false, Dismisser::Implementing, true, {"item (nothing)"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picker, the hearer and the counting dismisser are new for each case, so reports and
        // dismissals start at zero. The silent dismisser has nothing to count and is shared.
        base::Ref<RowsPicker> subject = RowsPicker::create(1);
        base::Ref<PickersDelegateStandIn> hearer = PickersDelegateStandIn::create();
        base::Ref<PickerDismisserStandIn> implementing = PickerDismisserStandIn::create();
        hearer->answer = c.answer;
        if (c.hasDelegate) subject->setDelegate(hearer.ptr());
        if (c.dismisser == Dismisser::Implementing) subject->setDismissDelegate(implementing.ptr());
        if (c.dismisser == Dismisser::Silent) subject->setDismissDelegate(silent.ptr());
        // Cancel goes through the bar item rather than a direct call, so its target and action are
        // exercised too. A true result means that the action was taken.
        if (c.cancel) EXPECT_TRUE(subject->cancelBarButtonItem()->sendAction());
        else subject->attemptDismissAfterSelectingItem(base::Value("Skype"));
        EXPECT_EQ(hearer->reports, c.reports);
        EXPECT_EQ(implementing->dismissals, c.dismissals);
    }
}

// The opener's action takes the place of the default one for items and for Cancel alike, and its
// return value decides the dismissal as the delegate's answer otherwise would.
TEST_F(KRPickerViewControllerTests, TheSelectionActionTheOpenerChoosesReplacesTheDefaultOne) {
    picker->setDelegate(delegate.ptr());
    picker->setDismissDelegate(dismisser.ptr());
    // The action below captures this local by reference, while the picker lives on until TearDown.
    // Clearing the action before the test ends keeps it from being called with a dead reference.
    std::vector<std::string> heard;
    picker->setSelectionAction(
        [&](KRPickerViewControllerDelegate& to, KRPickerViewController* from, const base::Value& item) {
            EXPECT_EQ(&to, static_cast<KRPickerViewControllerDelegate*>(delegate.ptr()));
            EXPECT_EQ(from, picker.get());
            heard.push_back(PickersDelegateStandIn::describe(item));
            return heard.size() > 1;
        });
    // The action answers heard.size() > 1. This first choice makes the size 1, so the answer is no
    // and nothing is dismissed. Cancel then makes it 2, the answer is yes and the count goes to 1.
    picker->attemptDismissAfterSelectingItem(base::Value("_$!<Home>!$_"));
    EXPECT_EQ(dismisser->dismissals, 0);
    picker->cancelButtonClicked(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"_$!<Home>!$_", "(nothing)"}));
    EXPECT_EQ(dismisser->dismissals, 1);
    // The delegate is handed to the action as an argument, and it is up to the action to tell it
    // anything. This one does not, so the delegate has no report.
    EXPECT_TRUE(delegate->reports.empty());

    // Cleared, the default action is sent again.
    picker->setSelectionAction(nullptr);
    picker->attemptDismissAfterSelectingItem(base::Value("Skype"));
    EXPECT_EQ(delegate->reports, (std::vector<std::string>{"item Skype"}));
}

TEST_F(KRPickerViewControllerTests, TheBarItemsCancelAndOnlyTheContextOfTheOpenerIsKept) {
    // Kept in a Ref for the whole test. As this item stays alive, a second one cannot reuse its
    // address, and the pointer comparison below really shows that a new item is made per call.
    base::Ref<tk::BarButtonItem> cancel = picker->cancelBarButtonItem();
    base::Ref<tk::BarButtonItem> done = picker->doneBarButtonItem();
    EXPECT_EQ(cancel->systemItem(), tk::BarButtonSystemItemCancel);
    EXPECT_EQ(done->systemItem(), tk::BarButtonSystemItemDone);
    // Done sends the same action as Cancel, so it too reports an empty choice.
    EXPECT_EQ(done->action().name(), "cancelButtonClicked");
    EXPECT_NE(cancel.ptr(), picker->cancelBarButtonItem().ptr());
    EXPECT_EQ(cancel->target(), picker.get());

    // The context (the row the picker edits) is held until it is replaced,
    // as are the default value and the style provider; neither delegate is.
    {
        // The inner scope ends the test's own references while the picker lives on, which shows
        // what the picker itself keeps alive.
        base::Ref<PickersDelegateStandIn> passing = PickersDelegateStandIn::create();
        base::Ref<Context> context = base::adoptRef(new Context);
        picker->setContext(context.ptr());
        picker->setDelegate(passing.ptr());
        EXPECT_EQ(picker->context().get(), context.ptr());
        // Two owners, the local Ref and the picker. The delegate's count stays at 1 because the
        // picker adds no reference to it.
        EXPECT_EQ(context->retainCount(), 2);
        EXPECT_EQ(passing->retainCount(), 1);
    }
    ASSERT_TRUE(picker->context());
    // The local Ref is gone by now. The two owners are the picker and the temporary that context()
    // returns.
    EXPECT_EQ(picker->context()->retainCount(), 2);
    picker->setContext(nullptr);
    EXPECT_FALSE(picker->context());
    // The delegate was never cleared by hand: the picker's reference to it went null when the
    // delegate died at the end of the scope.
    EXPECT_FALSE(picker->delegate());
    picker->setDefaultValue(base::Value("kKRPersonURLProperty"));
    EXPECT_EQ(picker->defaultValue(), base::Value("kKRPersonURLProperty"));
    // Without a delegate, Cancel is heard by nobody and nothing is dismissed.
    picker->setDismissDelegate(dismisser.ptr());
    picker->cancelButtonClicked(nullptr);
    EXPECT_EQ(dismisser->dismissals, 0);
}

TEST_F(KRPickerViewControllerTests, LoadingTakesThePopoverWidthAndFitsTheHeightToTheRowsOrTheScreen) {
    // Set before the view is loaded, because loading reads the width from here and replaces the
    // height: {320, 0} becomes {320, rows}.
    picker->setContentSizeForViewInPopover(tk::Size{320, 0});
    // The first call to view() loads it.
    picker->view();
    EXPECT_EQ(picker->view()->frame().size.width, 320);
    const float rows = picker->tableView()->contentSize().height;
    // Without this check, a table of height 0 would let the next comparison pass with the size
    // left as it was set.
    EXPECT_GT(rows, 0);
    EXPECT_EQ(picker->contentSizeForViewInPopover(), (tk::Size{320, rows}));

    // More rows than the screen holds: the screen's height.
    base::Ref<RowsPicker> tall = RowsPicker::create(500);
    tall->view();
    EXPECT_EQ(tall->kr_heightToFitForViewInPopoverView(), tk::Screen::mainScreen().applicationFrame().size.height);
}

TEST_F(KRPickerViewControllerTests, RotatesOnlyWhenTheFrameworkAllowsItToWhatTheStyleProviderAccepts) {
    EXPECT_TRUE(picker->shouldAutorotate());
    EXPECT_TRUE(picker->shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientationPortrait));
    // The phone provider turns down upside-down.
    EXPECT_FALSE(picker->shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientationPortraitUpsideDown));
    // The mask must agree with the answers per orientation above. The cast gives both sides of the
    // comparison a plain integer type.
    EXPECT_EQ(picker->supportedInterfaceOrientations(), unsigned(tk::InterfaceOrientationMaskAllButUpsideDown));
    // The switch belongs to the framework, not to one picker, and it outranks the style provider:
    // portrait, accepted above, is now refused.
    KRKinrollSetAutorotationEnabled(false);
    EXPECT_FALSE(picker->shouldAutorotate());
    EXPECT_FALSE(picker->shouldAutorotateToInterfaceOrientation(tk::InterfaceOrientationPortrait));
}

}  // namespace
