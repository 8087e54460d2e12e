#include "KRPersonViewControllerHelper.h"

#include "KRCapabilitiesManager.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewController_Legacy.h"
#include "KRPickerViewController.h"
#include "KRStyleProvider.h"

#include "ContactsDatabase/KRKinroll.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Device.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/PopoverController.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

// Records how each sheet went away.
class SheetListener final : public base::Object,
                            public tk::ActionSheetDelegate,
                            public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override {
        dismissals.push_back({sheet, index});
    }
    std::vector<std::pair<tk::ActionSheet*, int64_t>> dismissals;
};

class Picker final : public KRPickerViewController {
public:
    static Ref<Picker> make() { return base::adoptRef(new Picker); }

private:
    Picker() : KRPickerViewController(tk::TableViewStylePlain) {}
};

// A style provider that puts the card's pickers in popovers.
class PopoverStyle final : public KRStyleProvider {
public:
    static Ref<PopoverStyle> make() { return base::adoptRef(new PopoverStyle); }
    bool presentModalViewInPopover() override { return true; }
    bool presentDatePickerInPopover() override { return true; }
};

class SizeAdjuster final : public base::Object,
                           public KRPersonEditDelegate,
                           public KRPersonEditDelegate::Opt_adjustedPopoverContentSizeForPersonView_suggestedSize {
public:
    tk::Size adjustedPopoverContentSizeForPersonView_suggestedSize(KRPersonViewController*, tk::Size suggested) override {
        ++asked;
        return answer.value_or(suggested);
    }
    std::optional<tk::Size> answer;
    int asked = 0;
};

class KRPersonViewControllerHelperPresentationTests
    : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        card = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    void releaseTestObjects() override {
        popover = nullptr;
        navigation = nullptr;
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        tk::Device::current().reset();
    }
    KRPersonViewControllerHelper& helper() { return *card->helper(); }
    static Ref<tk::ActionSheet> sheet(const std::string& cancel = "Cancel") {
        return tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
            "", nullptr, cancel, "Delete", {});
    }

    RefPtr<KRPersonViewController_Legacy> card;
    RefPtr<tk::NavigationController> navigation;
    RefPtr<tk::PopoverController> popover;
};

TEST_F(KRPersonViewControllerHelperPresentationTests, TheCardHoldsOneDialogAndClosesItWithItsCancelButton) {
    Ref<SheetListener> listener = base::adoptRef(new SheetListener);
    Ref<tk::ActionSheet> first = sheet();
    Ref<tk::ActionSheet> second = sheet();
    first->setDelegate(listener.ptr());
    second->setDelegate(listener.ptr());

    helper().personTableViewDataSource_presentActionSheet_fromView(card->dataSource(), first.ptr(), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->shownInView().get(), card->view());
    EXPECT_EQ(helper().activeDialog(), first.ptr());

    // A second dialog takes the reference only.
    helper().personTableViewDataSource_presentActionSheet_fromView(card->dataSource(), second.ptr(), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(helper().activeDialog(), second.ptr());

    helper().clearActiveDialog();
    driver->settle();
    EXPECT_FALSE(helper().activeDialog());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    ASSERT_EQ(listener->dismissals.size(), 1u);
    EXPECT_EQ(listener->dismissals[0].first, second.ptr());
    EXPECT_EQ(listener->dismissals[0].second, second->cancelButtonIndex());
    EXPECT_NE(listener->dismissals[0].second, second->destructiveButtonIndex());
    first->dismissWithClickedButtonIndex_animated(first->cancelButtonIndex(), false);

    // A sheet that went away by itself is forgotten without being closed again.
    Ref<tk::ActionSheet> third = sheet();
    third->setDelegate(listener.ptr());
    helper().personTableViewDataSource_presentActionSheet_fromView(card->dataSource(), third.ptr(), nullptr);
    third->tapButtonAtIndex(third->destructiveButtonIndex());
    helper().personTableViewDataSource_didDismissActionSheet(card->dataSource(), third.ptr());
    EXPECT_FALSE(helper().activeDialog());

    // A dialog without a cancel button could never be closed.
    Ref<tk::ActionSheet> noCancel = sheet("");
    EXPECT_ASSERTION(helper().setActiveDialog(noCancel.ptr()), "expected cancel button -- else can't clean up");
    EXPECT_FALSE(helper().activeDialog());
}

TEST_F(KRPersonViewControllerHelperPresentationTests, APickerIsClosedTheWayItWasShown) {
    // Presented over the card.
    Ref<Picker> presented = Picker::make();
    helper().personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
        card->dataSource(), presented.ptr(), nullptr, tk::IndexPath{0, 0});
    driver->settle();
    ASSERT_TRUE(navigation->presentedViewController());
    EXPECT_EQ(navigation->presentedViewController(), presented->navigationController());
    EXPECT_EQ(presented->dismissDelegate(), &helper());
    helper().dismissPickerViewController(presented.ptr());
    driver->settle();
    EXPECT_FALSE(navigation->presentedViewController());

    // Pushed on the card's navigation.
    Ref<Picker> pushed = Picker::make();
    helper().pushViewController(pushed.ptr());
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), pushed.ptr());
    helper().dismissPickerViewController(pushed.ptr());
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), card.get());
}

TEST_F(KRPersonViewControllerHelperPresentationTests, OnTheTabletAPickerOpensInAPopoverAnchoredAtItsField) {
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    card->setStyleProvider(PopoverStyle::make());
    tk::TableView* table = helper().controllerTableView();
    ASSERT_TRUE(table);
    // A field inside a cell of the card.
    Ref<tk::TableViewCell> cell = tk::TableViewCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "");
    Ref<tk::View> field = tk::View::initWithFrame({{10, 5}, {100, 30}});
    cell->contentView()->addSubview(field.ptr());
    table->addSubview(cell.ptr());

    Ref<Picker> picker = Picker::make();
    picker->navigationItem()->setLeftBarButtonItem(picker->cancelBarButtonItem());
    helper().personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
        card->dataSource(), picker.ptr(), field.ptr(), tk::IndexPath{0, 0});
    popover = helper().presentationPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->contentViewController(), picker->navigationController());
    EXPECT_FALSE(picker->navigationItem()->leftBarButtonItem()) << "outside the popover closes it";
    EXPECT_EQ(popover->arrowDirections(), unsigned(tk::PopoverArrowDirectionAny));

    helper().dismissPickerViewController(picker.ptr());
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(helper().presentationPopover());
}

TEST_F(KRPersonViewControllerHelperPresentationTests, ThePopoverSizeFollowsTheCardUnlessTheEditDelegateAnswersZero) {
    Ref<tk::PopoverController> shown = tk::PopoverController::initWithContentViewController(navigation.get());
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    shown->presentPopoverFromRect_inView_permittedArrowDirections_animated({{0, 0}, {10, 10}}, window,
                                                                           tk::PopoverArrowDirectionAny, false);
    popover = shown.ptr();
    ASSERT_TRUE(helper().hasPopoverController());
    card->setContentSizeForViewInPopover({320, 100});
    Ref<SizeAdjuster> adjuster = base::adoptRef(new SizeAdjuster);
    card->setEditDelegate(adjuster.ptr());

    adjuster->answer = tk::Size{0, 0};
    helper().kr_updatePopoverSize();
    EXPECT_EQ(adjuster->asked, 1);
    EXPECT_EQ(card->contentSizeForViewInPopover().height, 100);

    adjuster->answer = tk::Size{300, 250};
    helper().kr_updatePopoverSize();
    EXPECT_EQ(card->contentSizeForViewInPopover().width, 300);
    EXPECT_EQ(card->contentSizeForViewInPopover().height, 250);

    // Without changes asked by the delegate, the card's own height to fit.
    adjuster->answer.reset();
    card->setContentSizeForViewInPopover({320, 100});
    helper().kr_updatePopoverSize();
    EXPECT_EQ(card->contentSizeForViewInPopover().width, 320);
    EXPECT_EQ(card->contentSizeForViewInPopover().height, helper().kr_heightToFitForViewInPopoverView());
    shown->dismissPopoverAnimated(false);
}

}  // namespace
