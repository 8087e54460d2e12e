#pragma once
// The add-field picker of the editing card: the name fields and the job
// fields not yet on the card, in two sections, fixed when the view loads.
// It reports the field tapped, or Cancel, to its delegate (the card), which
// adds the field and dismisses it; the picker never dismisses itself.
//
//   auto picker = KRContactGroupPickerViewController::init();
//   picker->setGroupPickerDelegate(card);
//   presenter->presentViewController(NavigationController::initWithRootViewController(picker));

#include "KPUIContact/KRContactGroupPickerDelegate.h"
#include "Toolkit/TableView.h"
#include "Toolkit/ViewController.h"

#include <string>
#include <vector>

using KRContactGroupSections = std::vector<std::vector<std::string>>;

class KRContactGroupPickerViewController : public tk::ViewController,
                                           public tk::TableViewDataSource,
                                           public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
                                           public tk::TableViewDelegate,
                                           public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
                                           public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                                           public tk::TableViewDelegate::Opt_tableView_willSelectRowAtIndexPath,
                                           public tk::TableViewDelegate::Opt_tableView_viewForHeaderInSection {
public:
    static base::Ref<KRContactGroupPickerViewController> init();
    // The groups are not used.
    static base::Ref<KRContactGroupPickerViewController> initWithGroups(const std::vector<std::string>& groups);

    // The name keys and the job keys, made once per process.
    static const KRContactGroupSections& propertySections();
    // The sections without the picked keys; sections left empty are dropped.
    static KRContactGroupSections pickableGroupsWithPickedGroups(const std::vector<std::string>& picked);
    static bool propertiesLeftToPickWithPickedGroups(const std::vector<std::string>& picked);

    // What the view lists, fixed when it loads.
    const KRContactGroupSections& pickableGroups() const { return m_pickableGroups; }
    tk::TableView* tableView() const { return m_tableView.get(); }

    KRContactGroupPickerDelegate* groupPickerDelegate() const { return m_groupPickerDelegate.unsafeGet(); }
    void setGroupPickerDelegate(KRContactGroupPickerDelegate* delegate) { m_groupPickerDelegate = delegate; }

    // The Cancel button's action: reports the cancel only.
    void cancel(base::Object* sender);

    void loadView() override;
    void viewWillAppear(bool animated) override;

    int64_t numberOfSectionsInTableView(tk::TableView* table) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* table, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* table, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    std::optional<tk::IndexPath> tableView_willSelectRowAtIndexPath(tk::TableView* table, tk::IndexPath path) override;
    base::RefPtr<tk::View> tableView_viewForHeaderInSection(tk::TableView* table, int64_t section) override;

protected:
    KRContactGroupPickerViewController();

private:
    const std::string* keyAtIndexPath(tk::IndexPath path) const;

    KRContactGroupSections m_pickableGroups;
    base::RefPtr<tk::TableView> m_tableView;
    base::WeakDelegate<KRContactGroupPickerDelegate> m_groupPickerDelegate;
};
