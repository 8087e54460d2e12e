#pragma once
// The legacy card's pickers delegate as the label picker sees it: besides
// the base's messages it hears the label selection action (noting whether the
// label was just typed, read during the call) and the deletions. Also the
// card fixture the label pickers' tests share.

#include "CardControllerStandIn.h"
#include "KRLabelPickerViewController.h"
#include "LegacyPickerStandIns.h"

#include "Base/Format.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testing_support {

class LabelPickersDelegateStandIn
    : public PickersDelegateStandIn,
      public KRLabelPickerViewControllerDelegate::Opt_labelPickerViewController_shouldDismissAfterSelectingLabel,
      public KRLabelPickerViewControllerDelegate::Opt_labelPickerViewController_didDeleteLabel {
public:
    static base::Ref<LabelPickersDelegateStandIn> create() { return base::adoptRef(new LabelPickersDelegateStandIn); }

    bool labelPickerViewController_shouldDismissAfterSelectingLabel(KRLabelPickerViewController* picker,
                                                                    const std::optional<std::string>& label) override {
        reports.push_back(
            base::format("label %@%@", label.value_or("(nothing)"), picker->didCreateNewLabel() ? " new" : ""));
        return answer;
    }
    void labelPickerViewController_didDeleteLabel(KRLabelPickerViewController*, const std::string& label) override {
        reports.push_back("deleted " + label);
    }
};

// An e-mail group whose one item only a person of a read-only source carries.
inline base::Ref<KRPropertyGroup> readonlyEmailGroup(KRKinrollRef kinroll) {
    KRRecordRef source = KRTestSeedReadonlySource(kinroll);
    auto emails = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    KRMultiValueAddValueAndLabel(emails.ptr(), base::Value("ro@example.com"), std::nullopt, nullptr);
    auto reader = KRUIPerson::initWithKRPerson(KRTestSeedPerson(
        kinroll, source, {{kKRPersonEmailProperty, base::Value(base::RefPtr<base::Object>(emails.ptr()))}}));
    auto lonely = KRPropertyGroup::initWithProperty_context(kKRPersonEmailProperty, 0);
    lonely->setPeople({base::Ref<KRUIPerson>(*reader)});
    return lonely;
}

}  // namespace testing_support

// A card on a real database with one person whose e-mail address carries
// `itemLabel()`, the property group of that item, and a navigation controller
// on screen that the label picker is pushed on.
class LabelPickerCardTest : public CardWindowTest {
protected:
    virtual std::string itemLabel() const { return "_$!<Home>!$_"; }
    void SetUp() override {
        CardWindowTest::SetUp();
        KRRecordRef record = KRTestSeedPerson(
            kinroll.get(), nullptr,
            {{kKRPersonEmailProperty, asValue(multiString({{"ann@example.com", itemLabel().c_str()}}))}});
        person = KRUIPerson::initWithKRPerson(record);
        group = KRPropertyGroup::initWithProperty_context(kKRPersonEmailProperty, 0);
        group->setPeople({base::Ref<KRUIPerson>(*person)});
        navigation = tk::NavigationController::initWithRootViewController(tk::ViewController::create().ptr());
        driver->show(navigation.get());
        driver->settle();
    }
    void releaseTestObjects() override {
        picker = nullptr;
        navigation = nullptr;
        group = nullptr;
        person = nullptr;
    }
    // What the legacy card table does when an item's label button is tapped:
    // the delegates and the label selection action set, then pushed.
    void openPicker(KRPropertyGroup* onGroup, std::vector<std::string> additionalLabels,
                    std::optional<std::string> selected, KRPickerViewControllerDelegate* hearer = nullptr) {
        picker = KRLabelPickerViewController::initWithKinroll_propertyGroup_itemIndex_additionalLabels(
            kinroll, base::RefPtr<KRPropertyGroup>(onGroup), 0, std::move(additionalLabels));
        picker->setDelegate(hearer ? hearer : static_cast<KRPickerViewControllerDelegate*>(delegate.ptr()));
        picker->setDismissDelegate(dismisser.ptr());
        picker->setSelectionAction(KRLabelPickerViewController::shouldDismissAfterSelectingLabelAction());
        picker->setSelectedLabel(std::move(selected));
        navigation->pushViewController_animated(picker.get(), true);
        driver->settle();
    }
    void tapRowWithText(const std::string& text) {
        testing_support::tapRowWithText(*driver, *picker->tableView(), text);
        driver->settle();
    }
    // Deletes a row the way the user does in editing: its delete button, then the confirmation.
    void deleteRow(tk::IndexPath path) {
        ASSERT_TRUE(picker->tableView()->swipeToDeleteRowAtIndexPath(path));
        ASSERT_TRUE(picker->tableView()->tapDeleteConfirmationButton());
        driver->settle();
    }
    bool stored(const std::string& label) {
        auto labels = KRKinrollCopyAllLabels(open().ptr());
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }
    bool shown() const { return navigation->topViewController() == picker.get(); }

    base::RefPtr<KRUIPerson> person;
    base::RefPtr<KRPropertyGroup> group;
    base::RefPtr<tk::NavigationController> navigation;
    base::RefPtr<KRLabelPickerViewController> picker;
    base::Ref<testing_support::LabelPickersDelegateStandIn> delegate =
        testing_support::LabelPickersDelegateStandIn::create();
    base::Ref<testing_support::PickerDismisserStandIn> dismisser = testing_support::PickerDismisserStandIn::create();
};
