#pragma once
// The legacy card's pickers delegate as the label picker sees it: besides
// the base's messages it hears the label selection action (noting whether the
// label was just typed, read during the call) and the deletions. Also the
// row tap the label pickers' tests share.

#include "KRLabelPickerViewController.h"
#include "LegacyPickerStandIns.h"

#include "Base/Format.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/TableView.h"

#include <gtest/gtest.h>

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

// Taps the row of the table whose cell shows the text, as the user does.
inline void tapRowWithText(ToolkitDriver& driver, tk::TableView& table, const std::string& text) {
    tk::View* view = driver.viewWithText(text);
    while (view && !dynamic_cast<tk::TableViewCell*>(view)) view = view->superview();
    ASSERT_TRUE(view) << text;
    auto path = table.indexPathForCell(static_cast<tk::TableViewCell*>(view));
    ASSERT_TRUE(path) << text;
    table.tapRowAtIndexPath(*path);
}

}  // namespace testing_support
