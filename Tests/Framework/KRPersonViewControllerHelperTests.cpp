/*
 * Shows a real card in a navigation controller and a window, then opens and closes its dialogs,
 * pickers and popovers. Device idiom, style provider and delegates decide whether a picker is
 * presented, pushed, put in a popover or slid up over the table. After each step the tests compare
 * what is on screen with what the helper still holds, since a reference kept too long or dropped
 * too early is the usual way for the two to drift apart. Device idiom and capabilities manager are
 * shared by the whole process, so the fixture resets them as it lets its objects go.
 */
#include "KRPersonViewControllerHelper.h"

#include "KRCapabilitiesManager.h"
#include "KRDateField.h"
#include "KRDateFormatting.h"
#include "KRDatePickerViewController.h"
#include "KRMultiCell.h"
#include "KRMultiCellContentView_Date.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewController_Legacy.h"
#include "KRPickerViewController.h"
#include "KRStyleProvider.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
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
#include "Toolkit/Recorder.h"
#include "Toolkit/Window.h"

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
    // The sheets are noted in the order they closed and only compared by address; the test holds
    // the references that keep them alive.
    std::vector<std::pair<tk::ActionSheet*, int64_t>> dismissals;
};

class Picker final : public KRPickerViewController {
public:
    // The constructor is private, so a picker can only be had as a counted reference.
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
        // With no answer set the suggestion goes back unchanged, so the helper's own measurement
        // shows through. A size of 0 by 0 is an answer and not the same as none.
        return answer.value_or(suggested);
    }
    std::optional<tk::Size> answer;
    int asked = 0;
};

// A host that shows the card in a popover of its own.
class CustomPopoverHost final : public base::Object,
                                public KRPersonViewControllerDelegate,
                                public KRPersonViewControllerDelegate::Opt_isPersonViewControllerInCustomPopover {
public:
    bool isPersonViewControllerInCustomPopover(KRPersonViewController*) override { return true; }
};

// These must equal the names under which the slides are recorded. A wrong name would count zero
// slides, and the checks for exactly one slide would catch it; that keeps the later check for none
// meaningful.
constexpr const char* kDatePickerPresentAnimation = "com.orvane.kinroll.personviewcontroller.datepicker.present";
constexpr const char* kDatePickerDismissAnimation = "com.orvane.kinroll.personviewcontroller.datepicker.dismiss";

class KRPersonViewControllerHelperPresentationTests
    : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    // The base goes first because the card is made from its kinroll handle and shown by its
    // driver. Settling lets the first appearance finish before a test acts.
    void SetUp() override {
        WindowTest::SetUp();
        card = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    // Let go from the outside in: a popover may hold the navigation controller, which in turn
    // holds the card.
    void releaseTestObjects() override {
        popover = nullptr;
        navigation = nullptr;
        card = nullptr;
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
        tk::Device::current().reset();
    }
    KRPersonViewControllerHelper& helper() { return *card->helper(); }
    // The destructive button is there so that closing with the cancel index can be told from
    // closing with another one.
    static Ref<tk::ActionSheet> sheet(const std::string& cancel = "Cancel") {
        return tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
            "", nullptr, cancel, "Delete", {});
    }

    // The card editing a person of the given values, and only those.
    void editCardOf(std::map<KRPropertyID, base::Value> values) {
        // The list of shown properties is taken before the first name is added below. The person
        // thus has a name, but the name gets no row unless the caller asked for one.
        KRPropertyList shown;
        for (const auto& [property, value] : values) shown.push_back(property);
        // emplace keeps an entry that is already there, so a first name given by the caller wins
        // over this one.
        values.emplace(kKRPersonFirstNameProperty, base::Value("Ada"));
        KRRecordRef person = KRTestSeedPerson(kinroll.get(), nullptr, values);
        // A failed fatal check leaves only this method and not the test, so the tests check the
        // rows they fetch before using them.
        ASSERT_TRUE(person);
        card->setAllowsEditing(true);
        card->setDisplayedPerson(person);
        card->dataSource()->setDisplayedProperties_andRefreshUI(shown, true);
        // Editing starts last, when person and properties are set. The rows are then looked up
        // through the table's cells, which is why the table must settle first.
        card->setEditing_animated(true, false);
        driver->settle();
    }
    static base::Value multiValue(KRPropertyType type, const std::vector<base::Value>& items) {
        Ref<KRMultiValue> values = KRMultiValueCreateMutable(type);
        for (const base::Value& item : items) KRMultiValueAddValueAndLabel(values.ptr(), item, kKRHomeLabel, nullptr);
        return base::Value(RefPtr<base::Object>(values.ptr()));
    }
    // Two values give two date rows to move between. Days count from the Unix epoch: day 100 is
    // 100 * 86400 = 8640000 seconds, which is midnight in GMT even before it is normalized.
    static base::Value twoDates() {
        auto day = [](double days) {
            return base::Value(*KRDateByNormalizingToGMT(base::Date::fromUnixTime(days * 86400)));
        };
        return multiValue(kKRMultiDateTimePropertyType, {day(100), day(200)});
    }
    // The section is looked up among the groups of edit mode, as both flags say, so the path fits
    // the table only while the card is being edited. It is worked out anew on each call, since the
    // groups depend on the properties shown.
    tk::IndexPath rowOf(KRPropertyID property, int64_t row) {
        KRPersonTableViewDataSource* source = card->dataSource();
        const int64_t section = source->sectionIndexForProperty_propertyGroupContext_withPropertyGroups_whenEditing(
            property, 0, *source->propertyGroupsForEditing(true), true);
        return tk::IndexPath{section, row};
    }
    // Null if the table has no cell for the row or the cell is of another class, because
    // dynamic_cast passes a null pointer through. Callers must check.
    KRMultiCellContentView* rowView(KRPropertyID property, int64_t row) {
        auto* cell =
            dynamic_cast<KRMultiCell*>(helper().controllerTableView()->cellForRowAtIndexPath(rowOf(property, row)));
        return cell ? cell->multiCellContentView() : nullptr;
    }
    // Null for a missing row and also for a row whose content is not a date.
    KRDateField* dateField(int64_t row) {
        auto* view = dynamic_cast<KRMultiCellContentView_Date*>(rowView(kKRPersonDateProperty, row));
        return view ? view->dateField() : nullptr;
    }
    // Counts from the last time the recorder was cleared, so a test clears it right before the
    // step it measures.
    static size_t animationsNamed(const std::string& name) {
        size_t count = 0;
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("animation"))
            if (event.info.get("name") == base::Value(name)) ++count;
        return count;
    }
    // The rows the table scrolled to the middle.
    static std::vector<tk::IndexPath> middleScrolls() {
        std::vector<tk::IndexPath> rows;
        for (const tk::RecordedEvent& event : tk::Recorder::shared().events("table.scroll"))
            if (event.info.get("position") == base::Value(int64_t(tk::TableViewScrollPositionMiddle)))
                rows.push_back({*event.info.get("section").asInteger(), *event.info.get("row").asInteger()});
        return rows;
    }
    // Views with different superviews can only be compared in one shared system, here the
    // window's, which the null target selects.
    static float bottomInWindow(const tk::View& view) {
        return tk::maxY(view.convertRect_toView(view.bounds(), nullptr));
    }

    RefPtr<KRPersonViewController_Legacy> card;
    RefPtr<tk::NavigationController> navigation;
    // Tests keep the popover here because the helper drops its own reference on closing, and they
    // still ask the popover afterwards whether it is visible.
    RefPtr<tk::PopoverController> popover;
};

TEST_F(KRPersonViewControllerHelperPresentationTests, TheCardHoldsOneDialogAndClosesItWithItsCancelButton) {
    Ref<SheetListener> listener = base::adoptRef(new SheetListener);
    Ref<tk::ActionSheet> first = sheet();
    Ref<tk::ActionSheet> second = sheet();
    // One listener serves both sheets, so a single list shows which of them closed and that the
    // other did not.
    first->setDelegate(listener.ptr());
    second->setDelegate(listener.ptr());

    // With no source view given, the sheet is shown in the card's own view.
    helper().personTableViewDataSource_presentActionSheet_fromView(card->dataSource(), first.ptr(), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->shownInView().get(), card->view());
    EXPECT_EQ(helper().activeDialog(), first.ptr());

    // A second dialog takes the reference only.
    helper().personTableViewDataSource_presentActionSheet_fromView(card->dataSource(), second.ptr(), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(helper().activeDialog(), second.ptr());

    // Only the dialog held at this moment is closed. The first sheet was displaced from the helper
    // without being dismissed, so it stays on screen.
    helper().clearActiveDialog();
    driver->settle();
    EXPECT_FALSE(helper().activeDialog());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    ASSERT_EQ(listener->dismissals.size(), 1u);
    EXPECT_EQ(listener->dismissals[0].first, second.ptr());
    // Closing has to count as a cancel. With the destructive index the sheet's delegate would be
    // told that the user chose to delete.
    EXPECT_EQ(listener->dismissals[0].second, second->cancelButtonIndex());
    EXPECT_NE(listener->dismissals[0].second, second->destructiveButtonIndex());
    // The helper no longer knows this sheet, so the test takes it down itself.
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
    // The check comes before the dialog is stored: after the assertion the helper still holds
    // nothing.
    EXPECT_ASSERTION(helper().setActiveDialog(noCancel.ptr()), "expected cancel button -- else can't clean up");
    EXPECT_FALSE(helper().activeDialog());
}

TEST_F(KRPersonViewControllerHelperPresentationTests, APickerIsClosedTheWayItWasShown) {
    // Presented over the card.
    Ref<Picker> presented = Picker::make();
    // No popover style is set here, so the picker goes over the card. It is wrapped in a
    // navigation controller of its own, and that wrapper is what gets presented.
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
    // The same call as for the presented picker. The caller does not say how the picker was shown,
    // so the helper has to find out and pop this one.
    helper().dismissPickerViewController(pushed.ptr());
    driver->settle();
    EXPECT_EQ(navigation->topViewController(), card.get());
}

TEST_F(KRPersonViewControllerHelperPresentationTests, OnTheTabletAPickerOpensInAPopoverAnchoredAtItsField) {
    // The popover needs both settings here: the tablet idiom and a style provider that asks for
    // popovers.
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
    // The cancel button is put in place first, so that finding none later proves it was taken
    // away.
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
    // Nothing settles in between: the popover is gone, and the helper has let go of it, by the
    // time the call returns.
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(helper().presentationPopover());
}

TEST_F(KRPersonViewControllerHelperPresentationTests, ThePopoverSizeFollowsTheCardUnlessTheEditDelegateAnswersZero) {
    // The popover's content is the same navigation controller that holds the card, which is how
    // the helper comes to count the card as being in a popover.
    Ref<tk::PopoverController> shown = tk::PopoverController::initWithContentViewController(navigation.get());
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    shown->presentPopoverFromRect_inView_permittedArrowDirections_animated({{0, 0}, {10, 10}}, window,
                                                                           tk::PopoverArrowDirectionAny, false);
    popover = shown.ptr();
    ASSERT_TRUE(helper().hasPopoverController());
    card->setContentSizeForViewInPopover({320, 100});
    Ref<SizeAdjuster> adjuster = base::adoptRef(new SizeAdjuster);
    card->setEditDelegate(adjuster.ptr());

    // Zero tells the helper to leave the size alone. The delegate is asked once, and the height
    // stays at the 100 set above.
    adjuster->answer = tk::Size{0, 0};
    helper().kr_updatePopoverSize();
    EXPECT_EQ(adjuster->asked, 1);
    EXPECT_EQ(card->contentSizeForViewInPopover().height, 100);

    // A real size replaces both measures, taking the card from 320 by 100 to 300 by 250.
    adjuster->answer = tk::Size{300, 250};
    helper().kr_updatePopoverSize();
    EXPECT_EQ(card->contentSizeForViewInPopover().width, 300);
    EXPECT_EQ(card->contentSizeForViewInPopover().height, 250);

    // Without changes asked by the delegate, the card's own height to fit.
    adjuster->answer.reset();
    // Starting again from 320 by 100 makes sure that the values read below are not left over from
    // the delegate's 300 by 250.
    card->setContentSizeForViewInPopover({320, 100});
    helper().kr_updatePopoverSize();
    EXPECT_EQ(card->contentSizeForViewInPopover().width, 320);
    EXPECT_EQ(card->contentSizeForViewInPopover().height, helper().kr_heightToFitForViewInPopoverView());
    shown->dismissPopoverAnimated(false);
}

// ---- The date picker -----------------------------------------------------------------------

TEST_F(KRPersonViewControllerHelperPresentationTests,
       InAPopoverTheDatePickerSlidesUpKeepsItsPlaceForTheNextDateAndSlidesOut) {
    // The host only says that the card is in a popover. There is no popover controller and no
    // tablet idiom, and this combination leads to the sliding picker instead of a popover of its
    // own or the field's wheel.
    Ref<CustomPopoverHost> host = base::makeRef<CustomPopoverHost>();
    card->setPersonViewDelegate(host.ptr());
    card->setContentSizeForViewInPopover({320, 480});
    editCardOf({{kKRPersonDateProperty, twoDates()}});
    tk::TableView* table = helper().controllerTableView();
    KRDateField* first = dateField(0);
    KRDateField* second = dateField(1);
    ASSERT_TRUE(table && first && second);
    // Showing the card may have animated and scrolled already; only what the date picker causes
    // should be counted.
    tk::Recorder::shared().clear();

    // Taking the focus is what brings the picker up, with no call to the helper.
    ASSERT_TRUE(first->becomeFirstResponder());
    RefPtr<KRDatePickerViewController> picker = helper().datePickerViewController();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(helper().isDatePickerInputViewUp());
    // The picker becomes a sibling of the table. Inside the table it would scroll away with the
    // rows.
    tk::View* under = table->superview();
    ASSERT_TRUE(under);
    EXPECT_EQ(picker->view()->superview(), under);
    const tk::Size size = picker->view()->frame().size;
    const float bottom = float(under->bounds().size.height);
    // The picker sits flush with the container's lower edge: in a container 480 high, a picker 200
    // high starts at y = 280. The frame holds its final value at once, while the slide is still to
    // be played.
    EXPECT_EQ(picker->view()->frame(), tk::Rect(0, bottom - size.height, size.width, size.height));
    EXPECT_EQ(animationsNamed(kDatePickerPresentAnimation), 1u);
    // The table clears the picker as it would the keyboard, though the card is in a popover.
    const float covered = bottomInWindow(*table) - (bottomInWindow(*picker->view()) - size.height);
    // If nothing were covered, an inset of 0 would pass the next check without proving anything.
    ASSERT_GT(covered, 0);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, covered);
    EXPECT_EQ(middleScrolls(), std::vector<tk::IndexPath>{rowOf(kKRPersonDateProperty, 0)});

    // A second date field keeps the picker where it is and brings its row to the middle.
    tk::Recorder::shared().clear();
    // The first field loses the focus as this one takes it. That must not pass for the end of
    // editing, or the picker would slide out and in again.
    ASSERT_TRUE(second->becomeFirstResponder());
    ASSERT_TRUE(second->isFirstResponder());
    EXPECT_EQ(helper().datePickerViewController(), picker.get());
    EXPECT_EQ(picker->view()->superview(), under);
    EXPECT_EQ(picker->view()->frame().origin.y, bottom - size.height);
    // Both names are added up, so a slide in either direction would show.
    EXPECT_EQ(animationsNamed(kDatePickerPresentAnimation) + animationsNamed(kDatePickerDismissAnimation), 0u);
    EXPECT_EQ(middleScrolls(), std::vector<tk::IndexPath>{rowOf(kKRPersonDateProperty, 1)});

    // Editing ends: the picker slides out and goes when the slide has ended.
    tk::Recorder::shared().clear();
    // No other field takes over this time, so editing of dates is really at an end.
    ASSERT_TRUE(second->resignFirstResponder());
    EXPECT_EQ(animationsNamed(kDatePickerDismissAnimation), 1u);
    // The frame jumps to its end value just below the container, y = 480 in a container of that
    // height, and the table gets its full height back at once. View and controller have to outlive
    // the slide, or there would be nothing to see moving.
    EXPECT_EQ(picker->view()->frame().origin.y, bottom);
    EXPECT_FLOAT_EQ(table->contentInset().bottom, 0);
    EXPECT_TRUE(helper().isDatePickerInputViewUp()) << "until the slide has ended";
    EXPECT_EQ(picker->view()->superview(), under);
    // Nothing settles before this point, so the checks above see the slide still running. Moving
    // the clock past its end triggers the clean-up: flag, controller and view all go together.
    advanceBy(0.3);
    EXPECT_FALSE(helper().isDatePickerInputViewUp());
    EXPECT_FALSE(helper().datePickerViewController());
    EXPECT_FALSE(picker->view()->superview());

    // A card in no popover shows the field's own wheel: the helper holds nothing.
    card->setPersonViewDelegate(nullptr);
    first->becomeFirstResponder();
    EXPECT_TRUE(first->isFirstResponder());
    // The wheel belongs to the field as its input view, so the helper takes no part in showing or
    // closing it.
    EXPECT_TRUE(first->inputView());
    EXPECT_FALSE(helper().datePickerViewController());
}

TEST_F(KRPersonViewControllerHelperPresentationTests, ADatePickerPopoverIsHeldWhileUpAndDroppedWhenItCloses) {
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    card->setStyleProvider(PopoverStyle::make());
    editCardOf({{kKRPersonDateProperty, twoDates()}});
    KRDateField* first = dateField(0);
    KRDateField* second = dateField(1);
    ASSERT_TRUE(first && second);

    // A tap takes the user's whole path to the field, where the test before sets the focus
    // directly.
    driver->tap(*first);
    popover = helper().presentationPopover();
    RefPtr<KRDatePickerViewController> picker = helper().datePickerViewController();
    ASSERT_TRUE(popover && picker);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->contentViewController(), picker->navigationController());
    // The helper holds a date picker here, yet this flag stays false: it speaks of the slid-up
    // picker only, and a popover is closed in a different way.
    EXPECT_FALSE(helper().isDatePickerInputViewUp());

    // The second date keeps the same popover and picker.
    driver->tap(*second);
    // Compared by address, because closing the popover and opening another would look the same on
    // screen.
    EXPECT_EQ(helper().presentationPopover(), popover.get());
    EXPECT_EQ(helper().datePickerViewController(), picker.get());
    EXPECT_TRUE(popover->isPopoverVisible());

    // The user closes the popover without any call to the helper, so the helper must learn of it
    // and drop popover and picker itself. Pinning must not stay on either.
    ASSERT_TRUE(popover->userTapOutside());
    driver->settle();
    EXPECT_FALSE(helper().datePickerViewController());
    EXPECT_FALSE(helper().presentationPopover());
    EXPECT_FALSE(card->dataSource()->isPinning());
}

// ---- Pinning around a value picker ----------------------------------------------------------

TEST_F(KRPersonViewControllerHelperPresentationTests, HoweverAPickerGoesTheEditedFieldHasItsFocusBack) {
    // All the ways run on one card, one after another. Each round therefore sets idiom and style
    // anew, and none may rely on what the round before left.
    enum class Way { Popover, Presented, Pushed };
    for (Way way : {Way::Popover, Way::Presented, Way::Pushed}) {
        SCOPED_TRACE(int(way));
        tk::Device::current().setUserInterfaceIdiom(way == Way::Popover ? tk::UserInterfaceIdiomTablet
                                                                        : tk::UserInterfaceIdiomPhone);
        card->setStyleProvider(way == Way::Popover ? RefPtr<KRStyleProviderProtocol>(PopoverStyle::make())
                                                   : KRStyleProvider::defaultStyleProvider());
        editCardOf({{kKRPersonPhoneProperty, multiValue(kKRMultiStringPropertyType, {base::Value("+1 415 555 0100")})}});
        KRPersonTableViewDataSource* source = card->dataSource();
        // Held by reference, so that the view stays valid even if the table replaces the row's
        // content while the picker is up.
        RefPtr<KRMultiCellContentView> edited = rowView(kKRPersonPhoneProperty, 0);
        ASSERT_TRUE(edited);
        // Naming the row as the last active one is enough to give it the focus, as the assertion
        // below confirms.
        source->setLastActiveMultiCellContentView(edited);
        // The row is looked up again on each call rather than taken from the reference above, so
        // the focus counts in whichever view shows the phone number at that time. Focus in a
        // subview, such as the text field, counts too.
        auto focusedInEdited = [&] {
            auto* view = dynamic_cast<tk::View*>(window->firstResponder());
            KRMultiCellContentView* row = rowView(kKRPersonPhoneProperty, 0);
            return row && view && view->isDescendantOfView(row);
        };
        ASSERT_TRUE(focusedInEdited());

        Ref<Picker> picker = Picker::make();
        if (way == Way::Pushed) {
            // Pushing does not start pinning by itself, while the presenting call in the other
            // branch does. Without this line the check for pinning below would fail for the pushed
            // picker.
            source->beginPinning();
            helper().pushViewController(picker.ptr());
        } else {
            helper().personTableViewDataSource_presentPickerViewController_fromView_forIndexPath(
                source, picker.ptr(), edited.get(), rowOf(kKRPersonPhoneProperty, 0));
        }
        driver->settle();
        ASSERT_TRUE(source->isPinning());

        helper().dismissPickerViewController(picker.ptr());
        driver->settle();
        // One dismissal has to end the pinning however it began, and only then can the focus
        // return to the row.
        EXPECT_FALSE(source->isPinning());
        EXPECT_TRUE(focusedInEdited());
        // Leaving edit mode lets the next round enter it afresh with a newly seeded person.
        card->setEditing_animated(false, false);
        driver->settle();
    }
}

}  // namespace
