// The current card's picker and label picker, driven as a person drives it:
// a card screen presents the picker for a real contact, and the person taps
// rows, Done, Cancel and the add row, and types a custom label.

#include "KPUIContact/KRLabelPickerController.h"
#include "KPUIContact/KRPickerItemCell.h"

#include "KPUIContact/KPContact.h"
#include "Base/Bundle.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Device.h"

#include <algorithm>

namespace {

using testing_support::DatabaseHandleTest;
using testing_support::ToolkitDriver;

// What the card's cell does: it hears the picker, and dismisses it through
// the picker when it is told to (after Done, Cancel, or once more after a
// row tap, as a cell that also dismisses on its own does).
class PresentingCell final : public base::Object, public KRPickerControllerDelegate {
public:
    static base::Ref<PresentingCell> create() { return base::adoptRef(new PresentingCell); }

    void picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& item) override {
        reports.push_back(item ? "pick " + *item : "pick (none)");
        if (dismissOnReport) picker->dismissPickerAnimated(true);
    }
    void pickerDidCancel(KRPickerController* picker) override {
        reports.push_back("cancel");
        if (dismissOnReport) picker->dismissPickerAnimated(true);
    }

    std::vector<std::string> reports;
    bool dismissOnReport = false;
};

class KRLabelPickerControllerTests : public testing_support::WindowTest<DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        home = tk::ViewController::create();
        card = tk::ViewController::create();
        cell = PresentingCell::create();
        driver->show(home.get());
        // The card is itself presented, so that a stray dismissal would take it down.
        home->presentViewController_animated_completion(card.get(), false, nullptr);
        driver->settle();
    }
    void releaseTestObjects() override {
        picker = nullptr;
        cell = nullptr;
        card = nullptr;
        home = nullptr;
    }

    // A person of a source whose policy takes four phone labels and no others.
    base::RefPtr<KPContact> contactOfPolicySource() {
        KRTestSourceSeed seed;
        seed.name = "Nubilo";
        seed.hasPolicy = true;
        seed.policyRules.push_back(
            {kKRPersonType, kKRPersonPhoneProperty, 4,
             std::vector<std::pair<std::string, int>>{
                 {"_$!<Pager>!$_", 1}, {"_$!<Mobile>!$_", 1}, {"_$!<Work>!$_", 1}, {"_$!<Home>!$_", 2}}});
        KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
        EXPECT_TRUE(source);
        return KPContact::contactWithRecord_unify(addPerson(kinroll.get(), Saving::Saved, "Ann", "", source).ptr(),
                                                  false);
    }
    // A person of the device's own source, which takes custom labels.
    base::RefPtr<KPContact> contactOfLocalSource() {
        return KPContact::contactWithRecord_unify(addPerson(kinroll.get(), Saving::Saved, "Bea").ptr(), false);
    }
    // A saved person whose phone carries these labels, so that the database uses them.
    void usePhoneLabels(std::initializer_list<const char*> labels) {
        base::Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Pending, "Cy");
        base::Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        for (const char* label : labels) KRMultiValueAddValueAndLabel(phones.ptr(), base::Value("555"), label, nullptr);
        ASSERT_TRUE(KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, asValue(phones)));
        ASSERT_TRUE(KRKinrollSave(kinroll.get(), nullptr));
    }

    // The card presents a label picker for the contact's phone numbers.
    KRLabelPickerController& present(const base::RefPtr<KPContact>& contact, std::optional<std::string> selected) {
        picker = KRLabelPickerController::initForContact_property(contact.get(), "phoneNumbers");
        picker->setSelectedItem(std::move(selected));
        picker->setDelegate(cell.get());
        card->presentViewController_animated_completion(picker.get(), true, nullptr);
        driver->settle();
        return *picker;
    }
    tk::TableView* table() { return picker->tableViewController()->tableView(); }
    // Each section's row texts as shown, with "*" after a checked row.
    std::vector<std::vector<std::string>> rows() {
        std::vector<std::vector<std::string>> sections;
        for (int64_t s = 0; s < table()->numberOfSections(); ++s) {
            sections.emplace_back();
            for (int64_t r = 0; r < table()->numberOfRowsInSection(s); ++r) {
                auto cellView = picker->tableView_cellForRowAtIndexPath(table(), tk::IndexPath{s, r});
                sections.back().push_back(cellView->textLabel()->text() +
                                          (cellView->accessoryType() == tk::TableViewCellAccessoryCheckmark ? "*" : ""));
            }
        }
        return sections;
    }
    tk::BarButtonItem* cancelItem() { return picker->tableViewController()->navigationItem()->leftBarButtonItem(); }
    tk::BarButtonItem* doneItem() { return picker->tableViewController()->navigationItem()->rightBarButtonItem(); }
    static size_t dismissalsOf(const char* className) {
        const auto events = ToolkitDriver::events("dismiss");
        return size_t(std::count_if(events.begin(), events.end(), [&](const tk::RecordedEvent& e) {
            return e.info.get("class") == base::Value(className);
        }));
    }
    bool pickerIsUp() const { return card->presentedViewController() == picker.get(); }
    bool cardIsUp() const { return home->presentedViewController() == card.get(); }

    base::RefPtr<tk::ViewController> home, card;
    base::RefPtr<PresentingCell> cell;
    base::RefPtr<KRLabelPickerController> picker;
};

TEST_F(KRLabelPickerControllerTests, ShowsTheLabelsTheSourceSupportsWithoutAddRowWhenItTakesNoCustomLabels) {
    usePhoneLabels({"Gym"});
    present(contactOfPolicySource(), "_$!<Work>!$_");
    EXPECT_EQ(picker->property(), "phoneNumbers");
    EXPECT_FALSE(picker->allowsCustomItems());
    EXPECT_EQ(picker->topViewController()->title(), "Label");
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"home", "work*", "mobile", "pager"}}));
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{0, 1}));
    // Presented: Cancel on the left, Done on the right.
    ASSERT_TRUE(cancelItem() && doneItem());
    EXPECT_EQ(cancelItem()->systemItem(), tk::BarButtonSystemItemCancel);
    EXPECT_EQ(doneItem()->systemItem(), tk::BarButtonSystemItemDone);
}

TEST_F(KRLabelPickerControllerTests, CustomLabelsFollowOneAddRow) {
    usePhoneLabels({"_$!<Home>!$_", "Gym", "Boat"});
    present(contactOfLocalSource(), "Gym");
    const std::vector<std::vector<std::string>> shown = rows();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (std::vector<std::string>{"Add Custom Label", "Boat", "Gym*"}));
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{1, 2}));

    // Shown again, the add row is not added a second time.
    card->dismissViewControllerAnimated_completion(false, nullptr);
    driver->settle();
    card->presentViewController_animated_completion(picker.get(), false, nullptr);
    driver->settle();
    EXPECT_EQ(rows()[1], (std::vector<std::string>{"Add Custom Label", "Boat", "Gym*"}));
}

TEST_F(KRLabelPickerControllerTests, ASourceThatTakesCustomLabelsShowsTheAddRowAloneWhenThereAreNone) {
    present(contactOfLocalSource(), std::nullopt);
    const std::vector<std::vector<std::string>> shown = rows();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (std::vector<std::string>{"Add Custom Label"}));
    EXPECT_EQ(picker->selectedIndexPath(), std::nullopt);
    EXPECT_ASSERTION(picker->tableView_numberOfRowsInSection(table(), 2), "Only sections 0 and 1 are valid.");
}

TEST_F(KRLabelPickerControllerTests, ARowTapReportsAndDismissesOnceWhileDoneAndCancelOnlyReport) {
    present(contactOfPolicySource(), "Nothing shown");
    // No row matches: no check mark, and Done still reports the selected item.
    for (const auto& section : rows())
        for (const auto& text : section) EXPECT_EQ(text.find('*'), std::string::npos) << text;
    EXPECT_TRUE(doneItem()->sendAction());
    EXPECT_TRUE(cancelItem()->sendAction());
    driver->settle();
    EXPECT_EQ(cell->reports, (std::vector<std::string>{"pick Nothing shown", "cancel"}));
    EXPECT_TRUE(pickerIsUp());
    EXPECT_EQ(dismissalsOf("KRLabelPickerController"), 0u);

    table()->tapRowAtIndexPath(tk::IndexPath{0, 3});
    EXPECT_EQ(cell->reports.back(), "pick _$!<Pager>!$_");
    EXPECT_EQ(picker->selectedItem(), "_$!<Pager>!$_");
    EXPECT_EQ(picker->selectedIndexPath(), (tk::IndexPath{0, 3}));
    EXPECT_EQ(table()->indexPathForSelectedRow(), std::nullopt);
    driver->settle();
    EXPECT_FALSE(card->presentedViewController());
    EXPECT_TRUE(cardIsUp());
    EXPECT_EQ(dismissalsOf("KRLabelPickerController"), 1u);
}

TEST_F(KRLabelPickerControllerTests, DismissingAPickerTwiceLeavesThePresenterUp) {
    // The cell dismisses as soon as it hears the pick, and once more when the
    // picker has gone; neither reaches the card.
    cell->dismissOnReport = true;
    present(contactOfPolicySource(), std::nullopt);
    table()->tapRowAtIndexPath(tk::IndexPath{0, 0});
    driver->settle();
    EXPECT_EQ(cell->reports, (std::vector<std::string>{"pick _$!<Home>!$_"}));
    EXPECT_FALSE(picker->dismissPickerAnimated(true));
    driver->settle();
    EXPECT_TRUE(cardIsUp());
    EXPECT_FALSE(card->presentedViewController());
    EXPECT_EQ(dismissalsOf("KRLabelPickerController"), 1u);
    EXPECT_EQ(dismissalsOf("ViewController"), 0u);

    // Done then Cancel, each dismissing: one dismissal.
    present(contactOfPolicySource(), "_$!<Work>!$_");
    doneItem()->sendAction();
    cancelItem()->sendAction();
    driver->settle();
    EXPECT_EQ(dismissalsOf("KRLabelPickerController"), 2u);
    EXPECT_TRUE(cardIsUp());

    // A picker that was never presented dismisses nothing.
    base::Ref<KRLabelPickerController> loose =
        KRLabelPickerController::initForContact_property(contactOfLocalSource().get(), "emailAddresses");
    EXPECT_FALSE(loose->dismissPickerAnimated(false));
    driver->settle();
    EXPECT_TRUE(cardIsUp());
}

TEST_F(KRLabelPickerControllerTests, TheAddRowTakesATypedLabelThatReturnReports) {
    usePhoneLabels({"Boat"});
    present(contactOfLocalSource(), "_$!<Home>!$_");
    const tk::IndexPath addRow{1, 0};
    table()->tapRowAtIndexPath(addRow);
    auto* addCell = dynamic_cast<KRPickerItemCell*>(table()->cellForRowAtIndexPath(addRow));
    ASSERT_TRUE(addCell);
    EXPECT_EQ(driver->firstResponder(), addCell->textField());
    EXPECT_FALSE(addCell->textField()->isHidden());
    EXPECT_TRUE(addCell->textLabel()->isHidden());
    EXPECT_EQ(table()->indexPathForSelectedRow(), std::nullopt);
    EXPECT_TRUE(cell->reports.empty());

    driver->type("Gym");
    EXPECT_EQ(picker->selectedItem(), "Gym");
    EXPECT_TRUE(driver->pressReturn());
    EXPECT_EQ(cell->reports, (std::vector<std::string>{"pick Gym"}));
    EXPECT_FALSE(addCell->textField()->delegate());
    // Further typing no longer changes the selection; the picker stays up.
    driver->type("s");
    EXPECT_EQ(picker->selectedItem(), "Gym");
    driver->settle();
    EXPECT_TRUE(pickerIsUp());
}

TEST_F(KRLabelPickerControllerTests, AnAbandonedCustomLabelIsSelectedButCancelReportsNoItem) {
    present(contactOfLocalSource(), "_$!<Home>!$_");
    table()->tapRowAtIndexPath(tk::IndexPath{1, 0});
    driver->type("Yacht");
    cancelItem()->sendAction();
    EXPECT_EQ(cell->reports, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(picker->selectedItem(), "Yacht");
    // Ending the edit stops the picker listening to the field.
    auto* addCell = dynamic_cast<KRPickerItemCell*>(table()->cellForRowAtIndexPath(tk::IndexPath{1, 0}));
    ASSERT_TRUE(addCell);
    addCell->endEditing();
    EXPECT_FALSE(addCell->textField()->delegate());
    EXPECT_FALSE(addCell->textField()->isHidden());  // it still holds text

    // Handed out again for another row, the cell is a plain label.
    addCell->prepareForReuse();
    EXPECT_TRUE(addCell->textField()->isHidden());
    EXPECT_EQ(addCell->textField()->text(), "");
    EXPECT_FALSE(addCell->textLabel()->isHidden());
}

TEST_F(KRLabelPickerControllerTests, ReturnInAnEmptyFieldReportsAnEmptyLabel) {
    present(contactOfLocalSource(), "_$!<Home>!$_");
    table()->tapRowAtIndexPath(tk::IndexPath{1, 0});
    driver->pressReturn();
    EXPECT_EQ(cell->reports, (std::vector<std::string>{"pick "}));
    EXPECT_EQ(picker->selectedItem(), "");
}

TEST_F(KRLabelPickerControllerTests, InATabletPopoverItHasNoBarButtonsAndTakesThePopoverBackground) {
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    picker = KRLabelPickerController::initForContact_property(contactOfPolicySource().get(), "phoneNumbers");
    picker->setDelegate(cell.get());
    base::Ref<tk::PopoverController> popover = tk::PopoverController::initWithContentViewController(picker.get());
    popover->presentPopoverFromBarButtonItem_permittedArrowDirections_animated(nullptr, tk::PopoverArrowDirectionAny,
                                                                               false);
    driver->settle();
    EXPECT_FALSE(cancelItem());
    EXPECT_FALSE(doneItem());
    ASSERT_TRUE(table()->backgroundColor());
    EXPECT_TRUE(table()->backgroundColor()->isEqual(KRUIDefaultColors::cardBackgroundInPopoverColor().get()));
    tk::TableViewCell* first = table()->cellForRowAtIndexPath(tk::IndexPath{0, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->backgroundColor(), table()->backgroundColor());

    // A row tap reports; the picker is not presented, so the popover's owner closes it.
    table()->tapRowAtIndexPath(tk::IndexPath{0, 1});
    driver->settle();
    EXPECT_EQ(cell->reports, (std::vector<std::string>{"pick _$!<Work>!$_"}));
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_TRUE(cardIsUp());
    popover->dismissPopoverAnimated(false);
    driver->settle();
}

TEST_F(KRLabelPickerControllerTests, TheVideoCallApplicationShowsLightRowsOnADarkBar) {
    base::Bundle::setMainBundle(mainBundleRoot(), "com.orvane.glimcall", {});
    present(contactOfPolicySource(), std::nullopt);
    EXPECT_EQ(picker->navigationBar()->barStyle(), tk::BarStyleBlack);
    tk::TableViewCell* first = table()->cellForRowAtIndexPath(tk::IndexPath{0, 0});
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->textLabel()->textColor()->isEqual(tk::Color::whiteColor().ptr()));
    EXPECT_TRUE(first->backgroundColor()->isEqual(tk::Color::clearColor().ptr()));
    ASSERT_TRUE(first->selectedBackgroundView());
    EXPECT_EQ(first->selectedBackgroundView()->layer()->blendMode(), tk::BlendModeBackdropOverlay);
    EXPECT_FALSE(first->layer()->allowsGroupOpacity());
}

}  // namespace
