#pragma once
// The current card's value picker: a navigation controller over a grouped
// table of strings. Section 0 lists the built-in items; section 1, when
// custom items are allowed, starts with an add row that turns into an inline
// text field, followed by the custom items. The picker reports to its
// delegate, the cell that opened it.
//
// Dismissal: a row tap reports the item and then dismisses the picker;
// Done, Return in the inline field and Cancel only report, and the delegate
// dismisses. Dismiss with dismissPickerAnimated, which does nothing for a
// picker that is no longer presented (or is already going), so that asking
// twice never dismisses the presenter's own screen.

#include "Base/Bundle.h"
#include "Base/NotificationCenter.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Selector.h"
#include "Toolkit/TableViewController.h"
#include "Toolkit/TextField.h"

#include <optional>
#include <string>
#include <vector>

class KRPickerController;

class KRPickerControllerDelegate : public tk::NavigationControllerDelegate {
public:
    // A row tapped (the picker then dismisses itself), Done or Return in the
    // inline field (the delegate dismisses). The item is the selected item,
    // which may be none.
    virtual void picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& item) = 0;
    // Cancel; the delegate dismisses.
    virtual void pickerDidCancel(KRPickerController* picker) = 0;
};

inline constexpr const char* kKRPickerItemCellReuseIdentifier = "KRPickerItemCell";

class KRPickerController : public tk::NavigationController,
                           public tk::TableViewDataSource,
                           public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
                           public tk::TableViewDelegate,
                           public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
                           public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                           public tk::TextFieldDelegate,
                           public tk::TextFieldDelegate::Opt_textFieldDidBeginEditing,
                           public tk::TextFieldDelegate::Opt_textFieldShouldReturn,
                           public tk::TextFieldDelegate::Opt_textFieldDidEndEditing {
public:
    // The picker with custom items allowed. There are no interface files:
    // the name and bundle are accepted and not read.
    static base::Ref<KRPickerController> initWithFormfileName_bundle(std::optional<std::string> formfileName,
                                                                     const base::Bundle* bundle);
    ~KRPickerController() override;

    // The row text of an item: the label's localised text.
    virtual std::string titleForPickerItem(const std::string& item);
    // The add row's title.
    virtual std::string titleForAddCustomItem();

    // Bar button actions. Neither dismisses the picker.
    void cancelPicker(base::Object* sender);
    void donePicker(base::Object* sender);
    // Dismisses the picker while it is presented and not already being
    // dismissed; otherwise does nothing. Answers whether it started a dismissal.
    bool dismissPickerAnimated(bool animated);
    // For a picker that closes itself after it reports (the tone and
    // vibration pickers): reports `item` as picked (or the cancel), then
    // dismisses the picker animated, unless the delegate already did.
    void pickItemAndDismiss(std::optional<std::string> item, base::Object* sender);
    void cancelAndDismiss(base::Object* sender);

    const std::optional<std::string>& selectedItem() const { return m_selectedItem; }
    void setSelectedItem(std::optional<std::string> item) { m_selectedItem = std::move(item); }
    const std::vector<std::string>& builtinItems() const { return m_builtinItems; }
    void setBuiltinItems(std::vector<std::string> items) { m_builtinItems = std::move(items); }
    const std::vector<std::string>& customItems() const { return m_customItems; }
    void setCustomItems(std::vector<std::string> items);
    bool allowsCustomItems() const { return m_allowsCustomItems; }
    void setAllowsCustomItems(bool allows) { m_allowsCustomItems = allows; }
    tk::TableViewController* tableViewController() const { return m_tableViewController.ptr(); }
    const std::optional<tk::IndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }
    void setSelectedIndexPath(std::optional<tk::IndexPath> path) { m_selectedIndexPath = std::move(path); }

    KRPickerControllerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    // Also the navigation controller's delegate.
    void setDelegate(KRPickerControllerDelegate* delegate);

    void viewWillAppear(bool animated) override;

    // Table.
    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;

    // Inline field.
    void textFieldDidBeginEditing(tk::TextField* field) override;
    bool textFieldShouldReturn(tk::TextField* field) override;
    void textFieldDidEndEditing(tk::TextField* field) override;

protected:
    KRPickerController();
    // Puts the table controller at the root; called once by every factory.
    void build();
    // For a picker with a root of its own instead of the table: a Done item
    // on the right and a Cancel item on the left of the root's navigation
    // item, with these actions on the picker, and the root pushed at once.
    void pushRoot_doneAction_cancelAction(tk::ViewController* root, tk::Selector done, tk::Selector cancel);

private:
    bool isAddRow(tk::IndexPath path) const;
    const std::vector<std::string>& itemsOfSection(int64_t section) const;
    void stopEditingInline(tk::TextField* field);

    std::vector<std::string> m_builtinItems, m_customItems;
    bool m_allowsCustomItems = true;
    // The add row's title stands in front of the custom items.
    bool m_addRowPlaced = false;
    std::optional<std::string> m_selectedItem;
    std::optional<tk::IndexPath> m_selectedIndexPath;
    base::Ref<tk::TableViewController> m_tableViewController;
    base::WeakDelegate<KRPickerControllerDelegate> m_delegate;
    base::ObserverToken m_textObservation;
    bool m_transparentBackground = false;
};
