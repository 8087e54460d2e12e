#pragma once
// The accounts-and-groups screen: the user chooses which contacts the list
// shows — all contacts, accounts, sources, single groups or one server
// directory. Taps change the selection of the group wrappers; Done hands the
// picker the filter the selection stands for, and a directory tap shows that
// directory at once. There is no Cancel. Server accounts refresh on a pull,
// and group lists refresh while the screen is visible. Main thread only.

#include "KRAbstractViewController.h"
#include "Categories/ViewController+KRViewControllerType.h"
#include "KRAccountsAndGroupDataSource.h"
#include "KRModelDatabaseChangeDelegate.h"

#include "Toolkit/RefreshControl.h"
#include "Toolkit/TableView.h"

class KRPeoplePickerNavigationController;

class KRAccountsAndGroupsViewController final
    : public KRAbstractViewController,
      public KRViewControllerTyped,
      public tk::TableViewDelegate,
      public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_willSelectRowAtIndexPath,
      public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
      public KRModelDatabaseChangeDelegate,
      public KRModelDatabaseChangeDelegate::Opt_modelDatabaseChange {
public:
    static base::Ref<KRAccountsAndGroupsViewController> initWithModel(KRModel* model);
    ~KRAccountsAndGroupsViewController() override;

    void setModel(KRModel* model) override;
    KRAccountsAndGroupDataSource* dataSource() const { return m_dataSource.ptr(); }
    tk::RefreshControl* refreshControl() const { return m_refreshControl.get(); }
    bool needsReload() const { return m_needsReload; }
    void setNeedsReload(bool needsReload) { m_needsReload = needsReload; }
    bool tableViewNeedsReloadAfterResume() const { return m_tableViewNeedsReloadAfterResume; }
    bool showsRefreshButton() const { return m_showsRefreshButton; }
    bool hidesSearchableSources() const { return m_dataSource->hidesSearchableSources(); }
    void setHidesSearchableSources(bool hides) { m_dataSource->setHidesSearchableSources(hides); }
    bool hidesGlobalGroupWrapper() const { return m_dataSource->hidesGlobalGroupWrapper(); }
    void setHidesGlobalGroupWrapper(bool hides) { m_dataSource->setHidesGlobalGroupWrapper(hides); }
    // The picker the screen reports to, not kept.
    KRPeoplePickerNavigationController* peoplePickerNavigationController() const;
    void setPeoplePickerNavigationController(KRPeoplePickerNavigationController* picker);

    void reloadData();
    void refreshEverythingNow();
    void updateRefreshButton();
    void applicationDidResume() { m_tableViewNeedsReloadAfterResume = true; }
    void done(base::Object* sender);
    void _updateDisplayedContactsFilterFromSelection();
    int32_t krViewControllerType() const override { return 0; }

    void modelDatabaseChange(KRModel* model) override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) override;
    std::optional<tk::IndexPath> tableView_willSelectRowAtIndexPath(tk::TableView* tableView,
                                                                    tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* tableView, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;

private:
    KRAccountsAndGroupsViewController();

    base::Ref<KRAccountsAndGroupDataSource> m_dataSource;
    base::RefPtr<tk::RefreshControl> m_refreshControl;
    base::WeakPtr<KRPeoplePickerNavigationController> m_picker;
    bool m_needsReload = false;
    bool m_tableViewNeedsReloadAfterResume = false;
    bool m_showsRefreshButton = false;
};
