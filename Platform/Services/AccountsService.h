#pragma once
// The platform accounts store and its account-sync service.
//
// The store answers what the contacts screens ask about server accounts: the
// display account of an identifier and its description, the display account
// type, the identifier of the cloud account type, and which accounts are
// enabled for syncing contacts. A caller without a store makes one for the
// call (makeStore) and drops it at the end. The localised title of the local
// contacts source comes from the accounts UI library, loaded on first use.

#include "Services/ServiceRegistry.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

struct AccountType {
    std::string identifier;
    std::string description;  // may be empty
};

class AccountsStore {
public:
    virtual ~AccountsStore() = default;
    // The description of the display account of the account with this
    // identifier (may be empty); nothing when the store has no such account.
    virtual std::optional<std::string> displayAccountDescription(std::string_view accountIdentifier) const = 0;
    // The display account type of the account with this identifier; nothing
    // when the account is missing or disabled.
    virtual std::optional<AccountType> displayAccountType(std::string_view accountIdentifier) const = 0;
    // The identifier of the cloud (Nubilo) account type.
    virtual std::string nubiloAccountTypeIdentifier() const = 0;
    // Identifiers of the accounts enabled for syncing contacts, in the store's order.
    virtual std::vector<std::string> identifiersOfAccountsEnabledForContacts() const = 0;
};

class AccountsService {
public:
    virtual ~AccountsService() = default;
    // A new store, or nothing when the accounts store is disabled or missing.
    virtual std::shared_ptr<AccountsStore> makeStore() = 0;
    // The accounts UI's localised title of the local contacts source, for the
    // start of a sentence; empty when the accounts UI cannot be loaded.
    virtual std::string localContactsSourceTitle() = 0;
};

inline constexpr std::string_view kNubiloAccountTypeIdentifier = "com.orvane.account.Nubilo";

// The data class of contacts in the sync service's numbering.
inline constexpr int kSyncDataClassContacts = 2;

// What the sync service raises when a request cannot be taken.
class AccountSyncError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AccountSyncService {
public:
    virtual ~AccountSyncService() = default;
    // Updates the contents of all folders of the account. May raise AccountSyncError.
    virtual void refreshAllFolders(std::string_view accountIdentifier, int dataClass, bool userRequested) = 0;
    // Updates the account's folder (group) list. May raise AccountSyncError.
    virtual void refreshFolderList(std::string_view accountIdentifier, int dataClass, bool userRequested) = 0;
};

// ---- Stand-ins -------------------------------------------------------------

struct FakeAccount {
    std::string identifier;
    std::string typeIdentifier;
    std::string typeDescription;
    std::string description;
    bool enabledForContacts = true;
    // A disabled account has no display type in the store.
    bool hasDisplayType = true;
};

class FakeAccountsService final : public AccountsService {
public:
    std::shared_ptr<AccountsStore> makeStore() override;
    std::string localContactsSourceTitle() override;

    // Script.
    void addAccount(FakeAccount account);
    void removeAllAccounts();
    void setStoreAvailable(bool available) { m_storeAvailable = available; }
    void setLocalContactsSourceTitle(std::string title) { m_localTitle = std::move(title); }

    // Read.
    int storesMade() const { return m_storesMade; }
    // Stores made that are still held by someone.
    int storesAlive() const { return static_cast<int>(m_alive.use_count()) - 1; }
    const std::vector<FakeAccount>& accounts() const { return *m_accounts; }

private:
    std::shared_ptr<std::vector<FakeAccount>> m_accounts = std::make_shared<std::vector<FakeAccount>>();
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_storeAvailable = true;
    std::string m_localTitle = "On My Device";
    int m_storesMade = 0;
};

struct SyncRequest {
    enum class Kind { AllFolders, FolderList };
    Kind kind;
    std::string accountIdentifier;
    int dataClass;
    bool userRequested;
    friend bool operator==(const SyncRequest&, const SyncRequest&) = default;
};

class FakeAccountSyncService final : public AccountSyncService {
public:
    void refreshAllFolders(std::string_view accountIdentifier, int dataClass, bool userRequested) override;
    void refreshFolderList(std::string_view accountIdentifier, int dataClass, bool userRequested) override;

    // Every request taken or refused, in order.
    const std::vector<SyncRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // From now on every request raises AccountSyncError with this text (empty: none raises).
    void setRaises(std::string message) { m_raise = std::move(message); }

private:
    void take(SyncRequest request);
    std::vector<SyncRequest> m_requests;
    std::string m_raise;
};

using Accounts = ServiceSlot<AccountsService, FakeAccountsService>;
using AccountSync = ServiceSlot<AccountSyncService, FakeAccountSyncService>;

}  // namespace svc
