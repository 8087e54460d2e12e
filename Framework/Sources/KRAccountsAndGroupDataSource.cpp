/*
 * Builds the table's sections from the database and turns the selected rows back into a contacts
 * filter. A reload first settles which filter is to be shown, then asks for the accounts, makes
 * wrappers for each, marks those the filter names and splits them into keyed sections, adding the
 * all-contacts section last. The key and title vectors run in parallel and give the section order,
 * while the map holds the rows under each key. The wrappers themselves carry the selection, so a
 * pending choice has to be read from them before a reload replaces them.
 */
#include "KRAccountsAndGroupDataSource.h"

#include "Base/Assert.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRConstants.h"
#include "KRAccounts.h"
#include "KRGroupTableCell.h"
#include "KRRefreshController.h"

#include <algorithm>

namespace {

using Wrappers = KRGroupWrapper::Wrappers;

// Records are matched by record ID and not by address, so a filter still matches after a reload
// has fetched its records anew. An absent list or a null record matches nothing.
bool containsRecord(const std::optional<KRContactsFilter::Records>& records, KRRecordRef record) {
    if (!records || !record) return false;
    return std::any_of(records->begin(), records->end(),
                       [&](const base::Ref<KRRecord>& r) { return r->recordID() == record->recordID(); });
}

bool isSearchableType(KRSourceType type) { return (type & kKRSourceTypeSearchableMask) != 0; }

}  // namespace

KRAccountsAndGroupDataSource::~KRAccountsAndGroupDataSource() { cancelScheduledRefresh(); }

std::shared_ptr<svc::AccountsStore> KRAccountsAndGroupDataSource::accountStore() {
    if (!m_accountStore) m_accountStore = svc::Accounts::get().makeStore();
    return m_accountStore;
}

void KRAccountsAndGroupDataSource::reloadDataIncludingAccountStore_usingArchivedState(bool includingAccountStore,
                                                                                      bool usingArchivedState) {
    base::Ref<KRAccountsAndGroupDataSource> keep(*this);
    KRKinrollRef kinroll = m_model ? m_model->kinroll() : nullptr;
    base::RefPtr<KRContactsFilter> filter;
    // This must come before the rows are rebuilt, since a dirty selection exists only in the
    // wrappers of the current sections.
    if (m_dirty) filter = newContactsFilterFromSelectedGroupWrappers().ptr();
    else if (usingArchivedState && m_model) filter = m_model->selectedContactsFilter();
    if (!filter) filter = KRContactsFilter::initWithKinroll(kinroll).ptr();
    if (includingAccountStore) m_accountStore.reset();

    std::vector<std::string> keys, titles;
    std::map<std::string, Wrappers> lists;
    m_globalWrapper = nullptr;
    // Set even if no rows result, so that defaultGroupWrapper does not reload again on each call
    // for an empty database.
    m_loaded = true;

    std::vector<std::string> identifiers, names;
    std::vector<base::RefPtr<KRRecord>> sources;
    if (kinroll) KRCopyAccountInformation(kinroll, &identifiers, &sources, &names, nullptr, accountStore().get());

    int countingAccounts = 0;
    for (size_t a = 0; a < identifiers.size(); ++a) {
        const std::string& identifier = identifiers[a];
        const size_t provisional = keys.size();
        keys.push_back(identifier);
        titles.push_back(a < names.size() ? names[a] : std::string());
        lists[identifier];

        // Type 0, also used when the source is missing, passes no account identifier on; apart
        // from the all-contacts wrapper, indexPathForGroupWrapper looks up wrappers without one
        // under "local".
        const KRSourceType type =
            a < sources.size() && sources[a] ? KRRecordGetIntValue(sources[a].get(), kKRSourceTypeProperty) : 0;
        std::optional<Wrappers> made = KRGroupWrapper::
            newGroupWrappersWithAccountIdentifier_kinroll_accountStore_excludingSearchableStores_isSoleAccount(
                type != 0 ? std::optional<std::string>(identifier) : std::nullopt, kinroll, accountStore(),
                m_hidesSearchableSources, identifiers.size() == 1);
        const Wrappers wrappers = made ? *made : Wrappers();

        for (const base::Ref<KRGroupWrapper>& wrapper : wrappers) {
            if (wrapper->isDirectoryWrapper()) continue;
            if (KRRecordRef group = wrapper->group()) {
                if (containsRecord(filter->groups(), group) || containsRecord(filter->sources(), wrapper->source()))
                    wrapper->setSelected(true);
            } else if (KRRecordRef source = wrapper->source()) {
                if (containsRecord(filter->sources(), source)) wrapper->setSelected(true);
            }
        }

        // Consecutive wrappers with the same key share a section, so the directories have to come
        // in one run. For account "A" with two ordinary wrappers and then a directory, the keys
        // become "A" and "searchable-A", the second with an empty title. With only the directory,
        // the key at provisional is renamed to "searchable-A" and the title stays.
        std::string currentKey = identifier;
        for (size_t w = 0; w < wrappers.size(); ++w) {
            const std::string key = isSearchableType(wrappers[w]->sourceType()) ? "searchable-" + identifier : identifier;
            if (key != currentKey) {
                if (w == 0) {
                    // The account's own section takes the other key and keeps its name.
                    lists.erase(currentKey);
                    keys[provisional] = key;
                } else {
                    keys.push_back(key);
                    titles.push_back(std::string());
                }
                currentKey = key;
            }
            lists[currentKey].push_back(wrappers[w]);
        }

        const bool counts = std::any_of(wrappers.begin(), wrappers.end(),
                                        [](const base::Ref<KRGroupWrapper>& w) { return !w->isDirectoryWrapper(); });
        if (counts) {
            ++countingAccounts;
        } else if (m_hidesSearchableSources) {
            KR_ASSERT(wrappers.empty(), "Should not have gotten any group wrappers for a searchable-only account.");
            // Takes back each section this account added. The test comes before the decrement, so
            // with provisional 2 and three keys only index 2 is visited, and the loop also ends
            // when provisional is 0.
            for (size_t s = keys.size(); s-- > provisional;) lists.erase(keys[s]);
            keys.resize(provisional);
            titles.resize(provisional);
        }
    }

    // Accounts are counted, not sections: a single account with an ordinary and a directory
    // section gets no all-contacts row.
    if (countingAccounts >= 2 && !m_hidesGlobalGroupWrapper) {
        base::Ref<KRGlobalGroupWrapper> global = KRGlobalGroupWrapper::newGlobalGroupWrapperWithKinroll(kinroll);
        for (const std::string& key : keys)
            for (const base::Ref<KRGroupWrapper>& wrapper : lists[key])
                if (!wrapper->parentGroupWrapper() && !wrapper->isDirectoryWrapper())
                    global->addChildGroupWrapper(wrapper.ptr());
        global->setShouldBeSelectedWhenAllChildrenAreSelected(true);
        if (filter->showsAllContacts()) global->setSelected(true);
        // Both vectors get their entry at the front, or each title would stand over the wrong
        // section.
        keys.insert(keys.begin(), std::string(KRAccountIdentifierGlobal));
        titles.insert(titles.begin(), std::string());
        lists[std::string(KRAccountIdentifierGlobal)] = Wrappers{base::Ref<KRGroupWrapper>(global)};
        m_globalWrapper = global.ptr();
    }

    m_accountIdentifiers = std::move(keys);
    m_accountDisplayNames = std::move(titles);
    m_groups = std::move(lists);
}

// The pointer refers into m_groups and is good only until the next reload. A section out of range
// gives null, negative ones included.
const Wrappers* KRAccountsAndGroupDataSource::rowsOfSection(int64_t section) const {
    if (section < 0 || size_t(section) >= m_accountIdentifiers.size()) return nullptr;
    auto found = m_groups.find(m_accountIdentifiers[size_t(section)]);
    return found == m_groups.end() ? nullptr : &found->second;
}

KRGroupWrapper* KRAccountsAndGroupDataSource::groupWrapperForIndexPath(tk::IndexPath path) const {
    const Wrappers* rows = rowsOfSection(path.section);
    if (!rows || path.row < 0 || size_t(path.row) >= rows->size()) return nullptr;
    return (*rows)[size_t(path.row)].ptr();
}

std::optional<tk::IndexPath> KRAccountsAndGroupDataSource::indexPathForGroupWrapper(const KRGroupWrapper& wrapper) const {
    std::string key;
    if (wrapper.accountIdentifier()) key = *wrapper.accountIdentifier();
    else if (m_globalWrapper && m_globalWrapper->isEqual(&wrapper)) key = std::string(KRAccountIdentifierGlobal);
    else key = std::string(KRAccountIdentifierLocal);
    auto section = std::find(m_accountIdentifiers.begin(), m_accountIdentifiers.end(), key);
    if (section == m_accountIdentifiers.end()) return std::nullopt;
    auto found = m_groups.find(key);
    if (found == m_groups.end()) return std::nullopt;
    // The search below is binary, so the rows have to be in the order of compareToGroupWrapper.
    const Wrappers& rows = found->second;
    // Wrappers of equal score and name compare equal: look through the whole run.
    auto first = std::lower_bound(rows.begin(), rows.end(), &wrapper,
                                  [](const base::Ref<KRGroupWrapper>& row, const KRGroupWrapper* sought) {
                                      return row->compareToGroupWrapper(*sought) < 0;
                                  });
    // Given rows A, B, C and D, of which B and C compare equal, a search for C starts at B, passes
    // it because isEqual says no, and gives row 2; at D the run would end.
    for (auto row = first; row != rows.end() && (*row)->compareToGroupWrapper(wrapper) == 0; ++row)
        if ((*row)->isEqual(&wrapper))
            return tk::IndexPath{int64_t(section - m_accountIdentifiers.begin()), int64_t(row - rows.begin())};
    return std::nullopt;
}

// When there is an all-contacts row, it is the one returned, as its section is first. A first
// section without rows gives null.
KRGroupWrapper* KRAccountsAndGroupDataSource::defaultGroupWrapper() {
    if (!m_loaded) reloadData();
    return groupWrapperForIndexPath({0, 0});
}

base::Ref<KRContactsFilter> KRAccountsAndGroupDataSource::newContactsFilterFromSelectedGroupWrappers() const {
    KRContactsFilter::Records groups, sources;
    for (const std::string& key : m_accountIdentifiers) {
        auto found = m_groups.find(key);
        if (found == m_groups.end()) continue;
        for (const base::Ref<KRGroupWrapper>& wrapper : found->second) {
            if (wrapper->isDirectoryWrapper() || !wrapper->isSelected()) continue;
            if (KRRecordRef group = wrapper->group()) {
                // A selected source stands for all its groups, so they are left out once it is in
                // the list. This looks only at rows already passed: with S, then G1 and G2 of S,
                // all selected, only S is kept, so a source's row has to come before those of its
                // groups.
                if (!containsRecord(sources, wrapper->source())) groups.push_back(base::Ref<KRRecord>(*group));
            } else if (KRRecordRef source = wrapper->source()) {
                if (!KRContactsFilter::sourceIsSearchable(source)) sources.push_back(base::Ref<KRRecord>(*source));
            }
        }
    }
    KRKinrollRef kinroll = m_model ? m_model->kinroll() : nullptr;
    // Nothing selected is stored as no groups and no sources, which reads
    // back as all contacts: the list shows what it will show after a relaunch.
    if (groups.empty() && sources.empty()) return KRContactsFilter::initWithKinroll(kinroll);
    return KRContactsFilter::initWithGroups_sources_kinroll(groups, sources, kinroll);
}

std::string KRAccountsAndGroupDataSource::accountDisplayNameAtIndex(size_t index) const {
    return index < m_accountDisplayNames.size() ? m_accountDisplayNames[index] : std::string();
}

int64_t KRAccountsAndGroupDataSource::numberOfGroupsInAccountAtIndex(size_t index) const {
    const Wrappers* rows = rowsOfSection(int64_t(index));
    return rows ? int64_t(rows->size()) : 0;
}

int64_t KRAccountsAndGroupDataSource::numberOfGroupsForAccountIdentifier(const std::string& key) const {
    auto found = m_groups.find(key);
    return found == m_groups.end() ? 0 : int64_t(found->second.size());
}

// Directory sections are skipped. The object registers itself as the observer for each key, which
// lets cancelScheduledRefresh withdraw them all in one call.
void KRAccountsAndGroupDataSource::scheduleRefresh() {
    for (const std::string& key : m_accountIdentifiers)
        if (key.find(KRAccountIdentifierSearchPrefix) == std::string::npos)
            KRRefreshController::sharedInstance().scheduleRefreshForAccountGroupList_withObserver(key, this);
}

void KRAccountsAndGroupDataSource::cancelScheduledRefresh() {
    KRRefreshController::sharedInstance().cancelAllScheduledRefreshesWithObserver(this);
}

int64_t KRAccountsAndGroupDataSource::numberOfSectionsInTableView(tk::TableView*) {
    // With no accounts loaded one section is still reported; rowsOfSection(0) is then null, so it
    // has no rows and an empty title.
    return std::max<int64_t>(1, int64_t(m_accountIdentifiers.size()));
}

int64_t KRAccountsAndGroupDataSource::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    const Wrappers* rows = rowsOfSection(section);
    return rows ? int64_t(rows->size()) : 0;
}

std::string KRAccountsAndGroupDataSource::tableView_titleForHeaderInSection(tk::TableView*, int64_t section) {
    return section >= 0 ? accountDisplayNameAtIndex(size_t(section)) : std::string();
}

base::RefPtr<tk::TableViewCell> KRAccountsAndGroupDataSource::tableView_cellForRowAtIndexPath(tk::TableView* tableView,
                                                                                              tk::IndexPath path) {
    base::RefPtr<KRGroupTableCell> cell;
    if (tableView)
        cell = base::dynamicPointerCast<KRGroupTableCell>(
            tableView->dequeueReusableCellWithIdentifier(kKRGroupTableCellIdentifier));
    // A new cell is made when there is no table, no cell to reuse or one of another class. The
    // wrapper is set in each case, null for a path without a row, so a reused cell does not keep
    // its old one.
    if (!cell)
        cell =
            KRGroupTableCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, kKRGroupTableCellIdentifier);
    cell->setGroupWrapper(groupWrapperForIndexPath(path));
    return cell;
}

void KRAccountsAndGroupDataSource::tableView_didSelectRowAtIndexPath(tk::TableView*, tk::IndexPath) {
    KR_LOG_WARNING("KRAccountsAndGroupsDataSource does not handle selection");
}
