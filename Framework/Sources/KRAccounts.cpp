/*
 * Turns the database's accounts into parallel lists for display and answers two questions about
 * single sources. KRCopyAccountInformation walks the accounts and hands each to addAccount, which
 * looks the account up in the accounts store, picks a source through chooseSource and appends one
 * entry to the lists asked for; the local source takes the same path with a null account. The
 * other two functions start from a source, find its account identifier and ask the store about it.
 * Nothing is kept between calls.
 */
#include "KRAccounts.h"

#include "Base/Bundle.h"
#include "KRFrameworkBundles.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "ContactsDatabase/KRConstants.h"
#include "Services/DeviceCapabilities.h"

#include <memory>
#include <optional>

namespace {

// The given store, or one made for this call.
class StoreForCall {
public:
    // A given store is only borrowed; a made one is owned by m_made and let go with this object.
    // The result of get() can still be null if none could be made, so it is tested before use.
    explicit StoreForCall(svc::AccountsStore* given) : m_store(given) {
        if (!m_store) {
            m_made = svc::Accounts::get().makeStore();
            m_store = m_made.get();
        }
    }
    svc::AccountsStore* get() const { return m_store; }

private:
    svc::AccountsStore* m_store;
    std::shared_ptr<svc::AccountsStore> m_made;
};

// A null source counts as not enabled, so the results of lookups can be passed in unchecked.
bool isEnabled(KRRecordRef source) { return source && KRRecordCopyValue(source, kKRSourceEnabledProperty).boolOr(false); }

KRSourceType sourceType(KRRecordRef source) {
    return static_cast<KRSourceType>(KRRecordGetIntValue(source, kKRSourceTypeProperty));
}

// The enabled source that stands for an account: its default source when that
// is enabled, else the first enabled ordinary source, else the first enabled
// searchable one.
base::RefPtr<KRRecord> chooseSource(KRKinrollRef kinroll, KRRecordRef account, const std::string& identifier) {
    KRRecordRef preferred = KRKinrollGetDefaultSourceForAccount(kinroll, account);
    if (isEnabled(preferred)) return preferred;
    KR_LOG_WARNING(base::format(
        "Default store for account with identifier <%@> was not enabled.  Using another store instead", identifier));
    base::RefPtr<KRRecord> searchable;
    // An ordinary source ends the search at once, while a searchable one is only remembered. For a
    // disabled ordinary source, an enabled searchable one and an enabled ordinary one, in that
    // order, the third is returned; without the third it would be the second.
    for (const base::Ref<KRRecord>& source : KRKinrollCopyArrayOfAllSourcesInAccount(kinroll, account)) {
        if (!isEnabled(source.ptr())) continue;
        if (!(sourceType(source.ptr()) & kKRSourceTypeSearchableMask)) return source;
        if (!searchable) searchable = source;
    }
    if (!searchable)
        KR_LOG_ERROR(
            base::format("Could not find any enabled sources for the account with identifier <%@>.", identifier));
    return searchable;
}

std::string kindText(KRSourceType type, const std::optional<svc::AccountType>& accountType) {
    auto describedOr = [&](std::string_view fallbackKey) {
        if (accountType && !accountType->description.empty()) return accountType->description;
        return KRLocalizedFrameworkString(fallbackKey);
    };
    // The searchable bits are masked off here, so both variants of these two types get one text;
    // the types below are compared with their bits in place.
    switch (type & ~kKRSourceTypeSearchableMask) {
    case kKRSourceTypeCardDAV: return describedOr("CARDDAV");
    case kKRSourceTypeExchange: return describedOr("EXCHANGE");
    default: break;
    }
    switch (type) {
    case kKRSourceTypeLocal: return std::string();
    case kKRSourceTypeLDAP: return describedOr("LDAP");
    case kKRSourceTypeOndara: return describedOr("ONDARA");
    default: return describedOr("");  // keeps the lists parallel for any other type
    }
}

struct Lists {
    std::vector<std::string>* identifiers;
    std::vector<base::RefPtr<KRRecord>>* sources;
    std::vector<std::string>* titles;
    std::vector<std::string>* kinds;
};

// Adds the account (or, for none, the local source); answers whether it was added.
bool addAccount(KRKinrollRef kinroll, KRRecordRef account, svc::AccountsStore* store, const Lists& lists) {
    std::string identifier;
    base::RefPtr<KRRecord> source;
    std::optional<svc::AccountType> accountType;
    if (!account) {
        identifier = std::string(KRAccountIdentifierLocal);
        source = KRKinrollCopyLocalSource(kinroll);
    } else {
        auto accountIdentifier = KRAccountCopyIdentifier(account);
        if (!accountIdentifier) {
            KR_LOG_ERROR(base::format("Got nil identifier for account with record ID %i.", KRRecordGetRecordID(account)));
            return false;
        }
        identifier = *accountIdentifier;
        if (store) accountType = store->displayAccountType(identifier);
        if (!accountType) {
            KR_LOG_WARNING(base::format("Could not find account with identifier <%@> in the account store", identifier));
            return false;
        }
        source = chooseSource(kinroll, account, identifier);
        if (!source) return false;
    }

    // The early returns all lie above this point, so a rejected account adds to none of the lists
    // and equal indexes keep meaning the same account.
    if (lists.identifiers) lists.identifiers->push_back(identifier);
    if (lists.sources) lists.sources->push_back(source);
    // Only the local branch can arrive here without a source; the entry then holds a null source
    // and is treated as local.
    const KRSourceType type = source ? sourceType(source.get()) : kKRSourceTypeLocal;
    if (lists.kinds) lists.kinds->push_back(kindText(type, accountType));
    if (lists.titles) {
        std::string title;
        if (!account) {
            title = svc::Accounts::get().localContactsSourceTitle();
        } else {
            // The store is not null here: without one, accountType would have stayed empty and the
            // account been turned away above.
            title = store->displayAccountDescription(identifier).value_or(std::string());
            if (title.empty()) title = accountType->description;
        }
        lists.titles->push_back(title.empty() ? KRLocalizedFrameworkString("CONTACTS") : title);
    }
    return true;
}

}  // namespace

void KRCopyAccountInformation(KRKinrollRef kinroll, std::vector<std::string>* identifiers,
                              std::vector<base::RefPtr<KRRecord>>* sources, std::vector<std::string>* titles,
                              std::vector<std::string>* kinds, svc::AccountsStore* givenStore) {
    const Lists lists{identifiers, sources, titles, kinds};
    for (auto* list : {identifiers, titles, kinds})
        if (list) list->clear();
    if (sources) sources->clear();

    StoreForCall store(givenStore);
    bool addedAny = false;
    // The |= runs addAccount for each account even after one was added; a short-circuiting ||
    // would end the lists at the first.
    for (const base::Ref<KRRecord>& account : KRKinrollCopyArrayOfAllAccounts(kinroll))
        addedAny |= addAccount(kinroll, account.ptr(), store.get(), lists);

    base::RefPtr<KRRecord> local = KRKinrollCopyLocalSource(kinroll);
    // With two accounts that both lack an enabled source, addedAny stays false and the local
    // source is listed even if it is disabled, so the lists get one entry.
    if (isEnabled(local.get()) || !addedAny) addAccount(kinroll, nullptr, store.get(), lists);
}

std::string KRAccountPrimarySourceNameForPerson(KRRecordRef person, svc::AccountsStore* givenStore) {
    base::RefPtr<KRRecord> source = KRPersonCopySource(person);
    if (!source) return KRLocalizedFrameworkString("UNKNOWN_SOURCE_STRING");
    auto identifier = KRKinrollCopyAccountIdentifierForSource(KRRecordGetKinroll(source.get()), source.get());
    if (!identifier) return svc::Capabilities::get().modelName();

    StoreForCall store(givenStore);
    std::string name;
    if (store.get()) {
        name = store.get()->displayAccountDescription(*identifier).value_or(std::string());
        if (name.empty())
            if (auto type = store.get()->displayAccountType(*identifier)) name = type->description;
    }
    return name.empty() ? KRLocalizedFrameworkString("UNKNOWN_SOURCE_STRING") : name;
}

bool KRAccountSourceIsNubilo(KRRecordRef source, svc::AccountsStore* givenStore) {
    if (!source) return false;
    // Without an account identifier there is no account type to compare, so the answer is no
    // before a store is made.
    auto identifier = KRKinrollCopyAccountIdentifierForSource(KRRecordGetKinroll(source), source);
    if (!identifier) return false;
    StoreForCall store(givenStore);
    if (!store.get()) return false;
    auto type = store.get()->displayAccountType(*identifier);
    return type && type->identifier == store.get()->nubiloAccountTypeIdentifier();
}
