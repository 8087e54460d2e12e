// The legacy label picker: its bar items, how the label view's results reach
// the card's pickers delegate through the label selection action, editing and
// rotation.

#include "KRLabelPickerViewController.h"

#include "KRTabletStyleProvider.h"
#include "LabelPickerStandIns.h"


namespace {

using testing_support::PickersDelegateStandIn;
using Reports = std::vector<std::string>;

// With Gym and Boat in the database and Cabin handed in by openOn, the picker has the custom
// labels Boat, Cabin and Gym, and the row numbers in the tests below rest on that order.
class KRLabelPickerViewControllerTests : public LabelPickerCardTest {
protected:
    std::string itemLabel() const override { return "Gym"; }
    void SetUp() override {
        // The base class goes first: the seeding uses kinroll, which nothing in this class sets.
        LabelPickerCardTest::SetUp();
        // Two custom labels stored in the database.
        KRTestSeedPerson(kinroll.get(), nullptr,
                         {{kKRPersonPhoneProperty, asValue(multiString({{"555 0100", "Gym"}, {"555 0101", "Boat"}}))}});
    }
    void openOn(KRPropertyGroup* onGroup, std::optional<std::string> selected,
                KRPickerViewControllerDelegate* hearer = nullptr) {
        openPicker(onGroup, {"Cabin"}, std::move(selected), hearer);
    }
};

TEST_F(KRLabelPickerViewControllerTests, OpensOnTheLabelViewAndReportsTheTappedLabelThroughTheCardsAction) {
    openOn(group.get(), std::string("Gym"));
    EXPECT_EQ(picker->title(), "Label");
    EXPECT_TRUE(picker->hidesBottomBarWhenPushed());
    EXPECT_EQ(picker->navigationItem()->leftBarButtonItem()->systemItem(), tk::BarButtonSystemItemCancel);
    EXPECT_EQ(picker->navigationItem()->rightBarButtonItem(), picker->editButtonItem());
    KRItemLabelPicker* view = picker->labelPicker();
    EXPECT_EQ(picker->view(), view);
    EXPECT_EQ(picker->tableView(), view->tableView());
    EXPECT_EQ(view->delegate(), static_cast<KRItemLabelPickerDelegate*>(picker.get()));
    EXPECT_EQ(view->savedLabel(), std::optional<std::string>("Gym"));
    // Section 1 holds the custom labels, the stored and the additional ones sorted together, so
    // Gym is row 2 although it was seeded first.
    EXPECT_EQ(view->selectedPath(), (tk::IndexPath{1, 2})) << "Boat, Cabin, Gym";
    EXPECT_EQ(view->additionalLabels(), (KRItemLabelPicker::Labels{"Cabin"}));

    tapRowWithText("work");
    // The tapped row reads "work", but the delegate gets the stored token of the built-in label.
    // The answer is left at its default here, and the card is dismissed as it is on YES.
    EXPECT_EQ(delegate->reports, (Reports{"label _$!<Work>!$_"}));
    EXPECT_EQ(dismisser->dismissals, 1);
    EXPECT_FALSE(shown());
}

TEST_F(KRLabelPickerViewControllerTests, CancelAndACancelledEntryScreenReportTheUnchangedChoice) {
    // `answer` is what the delegate returns, and only YES dismisses. The two ways out differ in
    // what they report: Cancel reports no label, while a cancelled entry screen reports the label
    // the picker was opened with.
    struct Case {
        const char* name;
        bool viaEntryScreen;
        bool answer;
        Reports reports;
    } cases[] = {
        {"Cancel, NO keeps it", false, false, {"label (nothing)"}},
        {"entry screen cancelled, NO keeps it", true, false, {"label _$!<Home>!$_"}},
        {"entry screen cancelled, YES dismisses", true, true, {"label _$!<Home>!$_"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate and the dismisser live on from case to case, so their records start afresh
        // before each opening.
        delegate->reports.clear();
        delegate->answer = c.answer;
        dismisser->dismissals = 0;
        openOn(group.get(), std::string("_$!<Home>!$_"));
        if (c.viaEntryScreen) {
            tapRowWithText("Add Custom Label");
            // The entry screen comes up in a navigation controller of its own, so its Cancel item
            // is found on that controller's top screen.
            auto* wrapper = dynamic_cast<tk::NavigationController*>(navigation->presentedViewController());
            ASSERT_TRUE(wrapper);
            ASSERT_TRUE(wrapper->topViewController()->navigationItem()->leftBarButtonItem()->sendAction());
            navigation->dismissViewControllerAnimated_completion(false, nullptr);
        } else {
            ASSERT_TRUE(picker->navigationItem()->leftBarButtonItem()->sendAction());
        }
        driver->settle();
        EXPECT_EQ(delegate->reports, c.reports);
        EXPECT_EQ(dismisser->dismissals, c.answer ? 1 : 0);
        EXPECT_EQ(shown(), !c.answer);
        EXPECT_FALSE(picker->didCreateNewLabel());
        // After a NO the picker is still on the stack and has to go before the next case opens
        // another.
        if (shown()) navigation->popViewControllerAnimated(false);
        driver->settle();
    }

    // A delegate without the label action answers NO; nothing is dismissed.
    auto plain = PickersDelegateStandIn::create();
    openOn(group.get(), std::nullopt, plain.ptr());
    picker->cancelButtonClicked(nullptr);
    EXPECT_TRUE(plain->reports.empty());
    EXPECT_TRUE(shown());
}

TEST_F(KRLabelPickerViewControllerTests, DeletingTheSelectedAndThenTheLastCustomLabelReportsOtherAndDropsEdit) {
    openOn(group.get(), std::string("Gym"));
    // A YES would dismiss the picker at the first report, and the remaining deletions need it on
    // screen.
    delegate->answer = false;
    picker->editButtonItem()->sendAction();
    ASSERT_TRUE(picker->labelPicker()->isEditing()) << "editing on the controller reaches the label view";

    // Row 2 is Gym, the selected label. The choice falls back to Other, and that is reported
    // before the deletion.
    deleteRow({1, 2});
    EXPECT_EQ(delegate->reports, (Reports{"label _$!<Other>!$_", "deleted Gym"}));
    EXPECT_EQ(picker->navigationItem()->rightBarButtonItem(), picker->editButtonItem());
    delegate->reports.clear();
    // Boat is row 0; once it is gone Cabin moves up, so the same path deletes both. Neither was
    // selected, so no new choice is reported.
    deleteRow({1, 0});
    deleteRow({1, 0});
    EXPECT_EQ(delegate->reports, (Reports{"deleted Boat", "deleted Cabin"}));
    EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem()) << "nothing left to delete";
    EXPECT_FALSE(picker->labelPicker()->isEditing());
    EXPECT_TRUE(shown());

    // Shown again, it leaves editing.
    picker->setEditing_animated(true, false);
    picker->viewWillAppear(false);
    EXPECT_FALSE(picker->isEditing());
    EXPECT_FALSE(picker->labelPicker()->isEditing());
}

TEST_F(KRLabelPickerViewControllerTests, AnItemWithoutCustomLabelsHasNoEditItem) {
    auto lonely = testing_support::readonlyEmailGroup(kinroll.get());
    // openOn hands over Cabin for this group too, yet the picker keeps to one section and offers
    // no Edit.
    openOn(lonely.ptr(), std::nullopt);
    EXPECT_EQ(picker->tableView()->numberOfSections(), 1);
    EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem());
}

TEST_F(KRLabelPickerViewControllerTests, TheStyleProviderReachesTheLabelViewAndSetsItsBackground) {
    // Made without openOn so that the provider is set before labelPicker() is first asked for.
    picker = KRLabelPickerViewController::initWithKinroll_propertyGroup_itemIndex_additionalLabels(kinroll, group, 0, {});
    auto tablet = KRTabletStyleProvider::defaultStyleProvider();
    picker->setStyleProvider(tablet);
    EXPECT_EQ(picker->labelPicker()->styleProvider(), tablet.ptr()) << "given to the view when it is made";
    auto phone = KRStyleProvider::defaultStyleProvider();
    picker->setStyleProvider(phone);
    EXPECT_EQ(picker->labelPicker()->styleProvider(), phone.ptr()) << "and passed on later";
    // Back to the tablet provider before the view is looked at, since the expected background is
    // read from it: clear exactly when it does not ask for an opaque one.
    picker->setStyleProvider(tablet);
    picker->view();
    EXPECT_EQ(picker->view()->backgroundColor() == tk::Color::clearColor().ptr(),
              !tablet->labelPickerUsesOpaqueBackground());

    tk::RotationContentSettings settings;
    picker->getRotationContentSettings(&settings);
    EXPECT_EQ(settings.rotationDuration, 32.0f);
    EXPECT_TRUE(settings.shouldRasterize && settings.shouldSkipRotationSnapshot && settings.shouldUseLayoutGuides);
    EXPECT_EQ(KRLabelPickerViewController::fullScreenContentSize(), tk::Screen::mainScreen().applicationFrame().size);
}

}  // namespace
