/*
 * Scripted, in-memory versions of the accounts store and the sync service. The service owns one
 * account list and hands it to every store it makes, so changes to the list show up in stores
 * already given out. Sync requests do no syncing: they are recorded, and then raise an error if
 * one has been set.
 */
#include "Services/AccountsService.h"

#include <algorithm>

namespace svc {

namespace {

class FakeAccountsStore final : public AccountsStore {
public:
    // The store holds a copy of the service's m_alive pointer, and storesAlive() reads its use
    // count less the service's own: two live stores give 3 - 1 = 2. The int itself is not used.
    FakeAccountsStore(std::shared_ptr<const std::vector<FakeAccount>> accounts, std::shared_ptr<int> alive)
        : m_accounts(std::move(accounts)), m_alive(std::move(alive)) {}

    std::optional<std::string> displayAccountDescription(std::string_view identifier) const override {
        const FakeAccount* account = find(identifier);
        if (!account || !account->hasDisplayType) return std::nullopt;
        return account->description;
    }
    std::optional<AccountType> displayAccountType(std::string_view identifier) const override {
        const FakeAccount* account = find(identifier);
        if (!account || !account->hasDisplayType) return std::nullopt;
        return AccountType{account->typeIdentifier, account->typeDescription};
    }
    std::string nubiloAccountTypeIdentifier() const override { return std::string(kNubiloAccountTypeIdentifier); }
    std::vector<std::string> identifiersOfAccountsEnabledForContacts() const override {
        std::vector<std::string> out;
        // An account needs both flags; one without a display type is left out even when enabled
        // for contacts.
        for (const auto& account : *m_accounts)
            if (account.enabledForContacts && account.hasDisplayType) out.push_back(account.identifier);
        return out;
    }

private:
    // The result points into the shared list, so it must not be kept past a change to that list.
    const FakeAccount* find(std::string_view identifier) const {
        auto it = std::find_if(m_accounts->begin(), m_accounts->end(),
                               [&](const FakeAccount& a) { return a.identifier == identifier; });
        return it == m_accounts->end() ? nullptr : &*it;
    }
    // Shared with the service: a kept store sees accounts added later.
    std::shared_ptr<const std::vector<FakeAccount>> m_accounts;
    std::shared_ptr<int> m_alive;  // counts the stores alive
};

}  // namespace

std::shared_ptr<AccountsStore> FakeAccountsService::makeStore() {
    // A refused store is not counted in storesMade().
    if (!m_storeAvailable) return nullptr;
    ++m_storesMade;
    return std::make_shared<FakeAccountsStore>(m_accounts, m_alive);
}

std::string FakeAccountsService::localContactsSourceTitle() {
    // The title is given only if the library loads, even when one was set by script.
    if (!base::DynamicLoader::shared().load(base::framework::kAccountsUI)) return {};
    return m_localTitle;
}

// A known identifier is replaced in place and keeps its position; a new one goes to the end, so
// identifiers stay unique.
void FakeAccountsService::addAccount(FakeAccount account) {
    auto it = std::find_if(m_accounts->begin(), m_accounts->end(),
                           [&](const FakeAccount& a) { return a.identifier == account.identifier; });
    if (it != m_accounts->end()) *it = std::move(account);
    else m_accounts->push_back(std::move(account));
}

// Empties the shared list itself instead of making a new one, so stores still held lose their
// accounts too.
void FakeAccountsService::removeAllAccounts() { m_accounts->clear(); }

void FakeAccountSyncService::take(SyncRequest request) {
    // Recorded before the throw, so that requests() also shows refused ones.
    m_requests.push_back(request);
    if (!m_raise.empty()) throw AccountSyncError(m_raise);
}

void FakeAccountSyncService::refreshAllFolders(std::string_view accountIdentifier, int dataClass, bool userRequested) {
    take({SyncRequest::Kind::AllFolders, std::string(accountIdentifier), dataClass, userRequested});
}

void FakeAccountSyncService::refreshFolderList(std::string_view accountIdentifier, int dataClass, bool userRequested) {
    take({SyncRequest::Kind::FolderList, std::string(accountIdentifier), dataClass, userRequested});
}

}  // namespace svc
