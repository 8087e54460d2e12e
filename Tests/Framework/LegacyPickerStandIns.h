#pragma once
// Small stand-ins for what opens and closes the legacy card's pickers: the
// card's pickers delegate, which hears each choice and answers whether the
// picker goes, and the controller layer, which dismisses it. Also the row tap.

#include "KRPickerViewController.h"

#include "Testing/ToolkitDriver.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/TableView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

// Plays the card's pickers delegate: records each choice and answers `answer`.
class PickersDelegateStandIn : public base::Object, public KRPickerViewControllerDelegate {
public:
    static base::Ref<PickersDelegateStandIn> create() { return base::adoptRef(new PickersDelegateStandIn); }

    static std::string describe(const base::Value& item) {
        if (item.isNone()) return "(nothing)";
        if (const std::string* text = item.asString()) return *text;
        if (item.isInteger()) return std::to_string(item.intOr(0));
        return "(object)";
    }
    // The default selection action.
    bool pickerViewController_shouldDismissAfterSelectingItem(KRPickerViewController*, const base::Value& item) override {
        reports.push_back("item " + describe(item));
        return answer;
    }
    bool pickerViewControllerShouldDismissKeyboard(KRPickerViewController*) override { return true; }

    std::vector<std::string> reports;
    bool answer = true;
};

// Plays the controller layer that presented the picker: dismisses it the way
// it was shown (popped, or dismissed when modal).
class PickerDismisserStandIn : public base::Object,
                               public KRPickerViewControllerDismissDelegate,
                               public KRPickerViewControllerDismissDelegate::Opt_dismissPickerViewController {
public:
    static base::Ref<PickerDismisserStandIn> create() { return base::adoptRef(new PickerDismisserStandIn); }

    void dismissPickerViewController(KRPickerViewController* picker) override {
        ++dismissals;
        tk::NavigationController* navigation = picker->navigationController();
        tk::ViewController* shown = navigation ? static_cast<tk::ViewController*>(navigation) : picker;
        if (tk::ViewController* presenter = shown->presentingViewController())
            presenter->dismissViewControllerAnimated_completion(true, nullptr);
        else if (navigation && navigation->topViewController() == picker) navigation->popViewControllerAnimated(true);
    }
    int dismissals = 0;
};

// A dismiss delegate that does not implement the dismissal.
class SilentDismisserStandIn : public base::Object, public KRPickerViewControllerDismissDelegate {
public:
    static base::Ref<SilentDismisserStandIn> create() { return base::adoptRef(new SilentDismisserStandIn); }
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
