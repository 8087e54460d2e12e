// The legacy label picker as the card uses it, driven as the user does: a
// custom label typed on the entry screen reaches the card's pickers delegate,
// and deleting a stored custom label in editing removes it from the whole
// database without storing what the card has not saved yet.

#include "KRLabelPickerViewController.h"

#include "LabelPickerStandIns.h"


namespace {

using Reports = std::vector<std::string>;

using LegacyLabelPickerEndToEndTests = LabelPickerCardTest;

TEST_F(LegacyLabelPickerEndToEndTests, ANewCustomLabelIsReportedAndDeletingItLeavesTheCardsChangesUnsaved) {
    openPicker(group.get(), {}, std::string("_$!<Home>!$_"));
    EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem()) << "no custom label yet";

    // Type a label on the entry screen and save it.
    tapRowWithText("Add Custom Label");
    auto* wrapper = dynamic_cast<tk::NavigationController*>(navigation->presentedViewController());
    ASSERT_TRUE(wrapper) << "the entry screen comes over the card";
    EXPECT_EQ(driver->type("Lake house"), 10u);
    ASSERT_TRUE(wrapper->topViewController()->navigationItem()->rightBarButtonItem()->sendAction());
    navigation->dismissViewControllerAnimated_completion(true, nullptr);
    driver->settle();
    EXPECT_EQ(delegate->reports, (Reports{"label Lake house new"})) << "readable while the card handles it";
    EXPECT_FALSE(picker->didCreateNewLabel()) << "and cleared after";
    EXPECT_EQ(dismisser->dismissals, 1);
    EXPECT_NE(navigation->topViewController(), picker.get());
    EXPECT_FALSE(stored("Lake house")) << "the picker does not save the new label";

    // The card gives the value the label and saves; then, still editing,
    // it has a new person pending on the same handle.
    person->setValue_forProperty(asValue(multiString({{"ann@example.com", "Lake house"}})), kKRPersonEmailProperty);
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    ASSERT_TRUE(stored("Lake house"));
    addPerson(kinroll.get(), Saving::Pending, "Unsaved");
    const int64_t storedPeople = KRKinrollGetPersonCount(open().ptr());

    // Opened again, the label can be deleted in editing.
    delegate->reports.clear();
    openPicker(group.get(), {"Lake house"}, std::string("_$!<Home>!$_"));
    ASSERT_EQ(picker->navigationItem()->rightBarButtonItem(), picker->editButtonItem());
    ASSERT_TRUE(picker->editButtonItem()->sendAction());
    driver->settle();
    ASSERT_TRUE(picker->labelPicker()->isEditing());
    deleteRow({1, 0});

    EXPECT_EQ(delegate->reports, (Reports{"deleted Lake house"}));
    EXPECT_FALSE(stored("Lake house")) << "gone from the whole database";
    EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(KRKinrollGetPersonCount(open().ptr()), storedPeople) << "the card's new person was not stored";
    EXPECT_EQ(KRKinrollGetPersonCount(kinroll.get()), storedPeople + 1) << "it is still pending on the card's handle";
    EXPECT_EQ(navigation->topViewController(), picker.get()) << "deleting chooses nothing";
}

}  // namespace
