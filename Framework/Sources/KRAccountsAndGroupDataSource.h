#pragma once
// The rows of the accounts-and-groups screen: the group wrappers of every
// account of the model's database, one section per account (its server
// directories in a section of their own after it), and, with two or more
// accounts that hold contacts, a first section with the all-contacts row.
//
// Section keys: the account identifier ("local" for the local account),
// "searchable-" + identifier for a section of directories, "global" for the
// all-contacts section. Each reload rebuilds every wrapper from the database
// and selects them from the filter shown (or, while the user has changed the
// selection, from that selection), so that pending choices survive a reload.
//
// The data source answers the table's questions; taps are handled by the
// screen. Main thread only.

#include "KRGroupWrapper.h"
#include "KRModel.h"
#include "Toolkit/TableView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KRAccountsAndGroupDataSource final : public base::Object,
                                           public tk::TableViewDataSource,
                                           public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
                                           public tk::TableViewDataSource::Opt_tableView_titleForHeaderInSection {
public:
    static base::Ref<KRAccountsAndGroupDataSource> init() { return base::adoptRef(new KRAccountsAndGroupDataSource); }
    ~KRAccountsAndGroupDataSource() override;

    void reloadData() { reloadDataIncludingAccountStore_usingArchivedState(true, true); }
    // Including the account store drops the kept store so that a fresh one is
    // made; using the archived state selects from the model's selected filter
    // (otherwise from an all-contacts filter), unless the selection is dirty.
    void reloadDataIncludingAccountStore_usingArchivedState(bool includingAccountStore, bool usingArchivedState);

    KRGroupWrapper* groupWrapperForIndexPath(tk::IndexPath path) const;
    // The row showing a wrapper equal to `wrapper`; none when not shown.
    std::optional<tk::IndexPath> indexPathForGroupWrapper(const KRGroupWrapper& wrapper) const;
    // The first row, loading the rows when none are loaded yet.
    KRGroupWrapper* defaultGroupWrapper();
    // The contacts the selected rows stand for: each selected group whose
    // source is not already taken, each selected source that is not a
    // directory. With none of them, all contacts (what the stored form of
    // an empty choice reads back as).
    base::Ref<KRContactsFilter> newContactsFilterFromSelectedGroupWrappers() const;

    std::string accountDisplayNameAtIndex(size_t index) const;
    int64_t numberOfGroupsInAccountAtIndex(size_t index) const;
    int64_t numberOfGroupsForAccountIdentifier(const std::string& key) const;

    // Account group lists refresh while the screen is visible.
    void scheduleRefresh();
    void cancelScheduledRefresh();

    const std::vector<std::string>& accountIdentifiers() const { return m_accountIdentifiers; }
    const std::vector<std::string>& accountDisplayNames() const { return m_accountDisplayNames; }
    const std::map<std::string, KRGroupWrapper::Wrappers>& groupsByAccountIdentifier() const { return m_groups; }
    // Made on first use.
    std::shared_ptr<svc::AccountsStore> accountStore();
    void setAccountStore(std::shared_ptr<svc::AccountsStore> store) { m_accountStore = std::move(store); }
    bool hidesSearchableSources() const { return m_hidesSearchableSources; }
    void setHidesSearchableSources(bool hides) { m_hidesSearchableSources = hides; }
    bool hidesGlobalGroupWrapper() const { return m_hidesGlobalGroupWrapper; }
    void setHidesGlobalGroupWrapper(bool hides) { m_hidesGlobalGroupWrapper = hides; }
    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    KRModel* model() const { return m_model.get(); }
    void setModel(KRModel* model) { m_model = model; }

    // Table.
    int64_t numberOfSectionsInTableView(tk::TableView* tableView) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* tableView, int64_t section) override;
    std::string tableView_titleForHeaderInSection(tk::TableView* tableView, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* tableView,
                                                                    tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path);

private:
    KRAccountsAndGroupDataSource() = default;
    const KRGroupWrapper::Wrappers* rowsOfSection(int64_t section) const;

    std::vector<std::string> m_accountIdentifiers;
    std::vector<std::string> m_accountDisplayNames;
    std::map<std::string, KRGroupWrapper::Wrappers> m_groups;
    base::RefPtr<KRGlobalGroupWrapper> m_globalWrapper;
    std::shared_ptr<svc::AccountsStore> m_accountStore;
    bool m_hidesSearchableSources = false;
    bool m_hidesGlobalGroupWrapper = false;
    bool m_dirty = false;
    bool m_loaded = false;
    base::RefPtr<KRModel> m_model;
};
