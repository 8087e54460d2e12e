#include "KPUIContact/KRPropertyRelatedNameCell.h"

#include "ValueCellTestSupport.h"

#include "KRPeoplePickerNavigationController.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;

class KRPropertyRelatedNameCellTests : public ValueCellTest {
protected:
    Ref<KRPropertyGroupItem> nameRow(const Ref<KPMutableContact>& contact, const char* name) {
        return row(contact, "relatedNames", base::Value(std::string(name)), std::string("_$!<Friend>!$_"));
    }
    // Taps the accessory and answers the people picker it presented.
    KRPeoplePickerNavigationController* openPeoplePicker(KRPropertyRelatedNameCell& cell) {
        cell.performAccessoryAction();
        driver->settle();
        // The answer is null when nothing was presented or when it was something other than a
        // people picker, so callers assert on it. The last entry is the newest, which matters to
        // the test that opens two pickers in turn.
        if (controller->presented.empty()) return nullptr;
        return dynamic_cast<KRPeoplePickerNavigationController*>(controller->presented.back().get());
    }
};

TEST_F(KRPropertyRelatedNameCellTests, TheAccessoryShowsInEditingOnly) {
    Ref<KRPropertyRelatedNameCell> cell = cellFor<KRPropertyRelatedNameCell>(nameRow(savedContact(), "Bob"));
    EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryNone);
    cell->setEditing_animated(true, false);
    EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryDetailDisclosureButton);
    // Reuse during editing must keep the accessory. It goes away when editing ends.
    cell->prepareForReuse();
    EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryDetailDisclosureButton);
    cell->setEditing_animated(false, false);
    EXPECT_EQ(cell->accessoryType(), tk::TableViewCellAccessoryNone);
}

TEST_F(KRPropertyRelatedNameCellTests, AChosenPersonNamesTheRowTappedAndNoCardIsShown) {
    showPresenter();
    Ref<KPMutableContact> ann = savedContact("Ann");
    Ref<KPMutableContact> carol = savedContact("Carol");
    // The row starts with an empty name, so "Carol" can only come from the picker.
    Ref<KRPropertyGroupItem> tapped = nameRow(ann, "");
    Ref<KRPropertyRelatedNameCell> cell = cellFor<KRPropertyRelatedNameCell>(tapped);
    cell->setEditing_animated(true, false);
    KRPeoplePickerNavigationController* picker = openPeoplePicker(*cell);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->peoplePickerDelegate(), static_cast<KRPeoplePickerNavigationControllerDelegate*>(cell.ptr()));
    EXPECT_EQ(controller->presentSenders.back().get(), static_cast<base::Object*>(cell.ptr()));
    // This reference keeps the picker alive after the cell has let go of it, so it can be passed
    // to the late cancel below.
    Ref<KRPeoplePickerNavigationController> keep(*picker);

    // False tells the picker not to go on to the person's own card, because the choice is already
    // complete.
    EXPECT_FALSE(cell->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(picker, carol->record()));
    driver->settle();
    EXPECT_EQ(tapped->displayValue(), std::optional<std::string>("Carol"));
    EXPECT_EQ(cell->textField()->text(), "Carol");
    EXPECT_TRUE(tapped->modified());
    EXPECT_EQ(controller->dismissals, 1);
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    EXPECT_EQ(cell->peoplePicker(), nullptr);

    // The picker's cancel after it reported dismisses nothing more.
    cell->peoplePickerNavigationControllerDidCancel(keep.ptr());
    driver->settle();
    EXPECT_EQ(controller->dismissals, 1);
    // The controller is still presented by root, so the late cancel did not take down the card's
    // side as well.
    EXPECT_EQ(controller->presentingViewController(), root.get());
}

TEST_F(KRPropertyRelatedNameCellTests, AChoiceAfterTheCellShowsAnotherRowStillGoesToTheRowTapped) {
    showPresenter();
    Ref<KPMutableContact> carol = savedContact("Carol");
    Ref<KRPropertyGroupItem> tapped = nameRow(savedContact("Ann"), "Bob");
    Ref<KRPropertyGroupItem> shown = nameRow(savedContact("Dan"), "Eve");
    Ref<KRPropertyRelatedNameCell> cell = cellFor<KRPropertyRelatedNameCell>(tapped);
    cell->setEditing_animated(true, false);
    KRPeoplePickerNavigationController* picker = openPeoplePicker(*cell);
    ASSERT_NE(picker, nullptr);
    // The cell moves on to Eve's row while the picker is still open. It has to remember the item
    // from the time of the tap, as writing to its current item would rename Eve to Carol.
    cell->setPropertyItem(shown.ptr());

    cell->peoplePickerNavigationController_shouldContinueAfterSelectingPerson(picker, carol->record());
    driver->settle();
    EXPECT_EQ(tapped->displayValue(), std::optional<std::string>("Carol"));
    EXPECT_EQ(shown->displayValue(), std::optional<std::string>("Eve"));
    EXPECT_FALSE(shown->modified());
    // The field belongs to the row now on show, so the choice made for the other row must not
    // appear in it.
    EXPECT_EQ(cell->textField()->text(), "Eve");
}

TEST_F(KRPropertyRelatedNameCellTests, AValueTapOrCancelOnlyDismisses) {
    showPresenter();
    Ref<KPMutableContact> carol = savedContact("Carol");
    Ref<KRPropertyGroupItem> tapped = nameRow(savedContact("Ann"), "Bob");
    Ref<KRPropertyRelatedNameCell> cell = cellFor<KRPropertyRelatedNameCell>(tapped);
    cell->setEditing_animated(true, false);

    KRPeoplePickerNavigationController* picker = openPeoplePicker(*cell);
    ASSERT_NE(picker, nullptr);
    // Tapping a single value of a person closes the picker but does not name the row, so "Bob"
    // stays and the item is not marked as modified.
    EXPECT_FALSE(cell->peoplePickerNavigationController_shouldContinueAfterSelectingPerson_property_identifier(
        picker, carol->record(), 3, 0));
    driver->settle();
    EXPECT_EQ(controller->dismissals, 1);

    // The first dismissal leaves the cell ready to present again. The second picker is then
    // cancelled, which takes the count from 1 to 2.
    picker = openPeoplePicker(*cell);
    ASSERT_NE(picker, nullptr);
    cell->peoplePickerNavigationControllerDidCancel(picker);
    driver->settle();
    EXPECT_EQ(controller->dismissals, 2);
    EXPECT_EQ(controller->presentedViewController(), nullptr);
    EXPECT_EQ(tapped->displayValue(), std::optional<std::string>("Bob"));
    EXPECT_FALSE(tapped->modified());
}

}  // namespace
