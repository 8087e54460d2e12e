#pragma once
// One selectable row of the accounts-and-groups screen: the whole database
// (KRGlobalGroupWrapper), an account of several sources or the only source of
// an account (KRContainerGroupWrapper), one source of a multi-source account
// or one group of a source (KRGroupWrapper), or a searchable server directory
// (KRDirectoryGroupWrapper).
//
// Wrappers form a tree, global → account → source → group. Selecting a
// wrapper selects its children; deselecting one deselects its ancestors (not
// their other children); a parent marked shouldBeSelectedWhenAllChildrenAreSelected
// selects itself when its last child is selected. A directory is never
// selected: it is shown on its own, and asking it to be selected is a
// programming error.
//
// Stored form (copyDictionaryRepresentation), the older form of the contacts
// filter: "StoreID" (source record ID), "GroupID" (group record ID),
// "AccountIdentifier", "Global" and "ShowLinkedPeople" (booleans). Stored
// dictionaries come from outside: values of the wrong type count as absent.
//
// Main thread only.

#include "Base/Object.h"
#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Services/AccountsService.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KRGroupWrapper;

class KRGroupWrapperDelegate : public base::Protocol {
public:
    virtual void groupWrapper_didBecomeSelected(KRGroupWrapper* wrapper, bool selected) = 0;
};

// What an older stored filter names, read with the rules both the group
// wrappers and the contacts filter follow: the group of "GroupID"; the
// source of "StoreID", except that "StoreID" 0 with "Global" YES in a database
// of two or more sources names no source; "AccountIdentifier", kept only with
// a source or while the database still has sources for it.
struct KRGroupWrapperStoredForm {
    KRRecordRef group = nullptr;
    KRRecordRef source = nullptr;
    std::optional<std::string> accountIdentifier;
    bool global = false;

    static KRGroupWrapperStoredForm read(const base::Dictionary& form, KRKinrollRef kinroll);
};

class KRGroupWrapper : public base::Object {
public:
    using Wrappers = std::vector<base::Ref<KRGroupWrapper>>;

    static base::Ref<KRGroupWrapper> initWithKinroll_accountIdentifier_source_group(
        KRKinrollRef kinroll, std::optional<std::string> accountIdentifier, KRRecordRef source, KRRecordRef group);

    // The wrappers of one account (nothing as the identifier: the local
    // sources), sorted by compareToGroupWrapper; none when the account has no
    // enabled source kept. `isSoleAccount` is accepted and not used.
    static std::optional<Wrappers>
    newGroupWrappersWithAccountIdentifier_kinroll_accountStore_excludingSearchableStores_isSoleAccount(
        const std::optional<std::string>& accountIdentifier, KRKinrollRef kinroll,
        std::shared_ptr<svc::AccountsStore> accountStore, bool excludingSearchableStores, bool isSoleAccount);
    static std::optional<Wrappers> newGroupWrappersWithAccountIdentifier_kinroll_accountStore(
        const std::optional<std::string>& accountIdentifier, KRKinrollRef kinroll,
        std::shared_ptr<svc::AccountsStore> accountStore) {
        return newGroupWrappersWithAccountIdentifier_kinroll_accountStore_excludingSearchableStores_isSoleAccount(
            accountIdentifier, kinroll, std::move(accountStore), false, false);
    }
    static std::optional<Wrappers> newGroupWrappersWithAccountIdentifier_kinroll(
        const std::optional<std::string>& accountIdentifier, KRKinrollRef kinroll) {
        return newGroupWrappersWithAccountIdentifier_kinroll_accountStore(accountIdentifier, kinroll, nullptr);
    }
    static std::optional<Wrappers> newGroupWrappersWithAccountIdentifier_kinroll_excludingSearchableStores(
        const std::optional<std::string>& accountIdentifier, KRKinrollRef kinroll, bool excludingSearchableStores) {
        return newGroupWrappersWithAccountIdentifier_kinroll_accountStore_excludingSearchableStores_isSoleAccount(
            accountIdentifier, kinroll, nullptr, excludingSearchableStores, false);
    }
    // Never none: a form that names nothing gives the global wrapper.
    static base::Ref<KRGroupWrapper> newGroupWrapperFromDictionaryRepresentation_withKinroll(
        const base::Dictionary& representation, KRKinrollRef kinroll);

    virtual bool isGlobalWrapper() const { return false; }
    virtual bool isContainerWrapper() const { return false; }
    virtual bool isDirectoryWrapper() const { return false; }
    bool showLinkedPeople() const { return false; }
    // The source's type; 0 without a source.
    virtual KRSourceType sourceType() const;

    // The name shown on the row, computed once and kept while not empty.
    virtual std::string name() const;
    // Rank in the list, highest first: 1000 the global row, 500 an account of
    // several sources, 100 a source, 10 a group, 0 a directory.
    int score() const;
    // Negative when the receiver comes first: higher score first, then the
    // localized order of the names.
    int compareToGroupWrapper(const KRGroupWrapper& other) const;
    base::Dictionary copyDictionaryRepresentation() const;

    // Equal: the same handle, source, group and account identifier, and for
    // the global, container and directory kinds the same kind. The hash
    // agrees with it.
    bool isEqual(const base::Object* other) const override;
    size_t hash() const override;
    std::string description() const override;

    // Selection.
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { setSelected_propagateSelectionToChildren(selected, true); }
    void setSelected_propagateSelectionToChildren(bool selected, bool propagate);
    // A tap on the row; answers the new state. A tap on one group of a
    // selected parent narrows the choice to that group.
    bool toggleSelection();
    void childGroupWrapper_didBecomeSelected(KRGroupWrapper* child, bool selected);
    // The nearest ancestor, or the receiver, that is the global wrapper.
    KRGroupWrapper* _rootGroupWrapper();

    // Fields.
    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    void setKinroll(KRKinrollRef kinroll) { m_kinroll = kinroll; }
    const std::optional<std::string>& accountIdentifier() const { return m_accountIdentifier; }
    KRRecordRef source() const { return m_source.get(); }
    KRRecordRef group() const { return m_group.get(); }
    // Made on first use when none was given.
    svc::AccountsStore* accountStore() const;
    void setAccountStore(std::shared_ptr<svc::AccountsStore> store) { m_accountStore = std::move(store); }
    KRGroupWrapperDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRGroupWrapperDelegate* delegate) { m_delegate = delegate; }
    bool shouldBeSelectedWhenAllChildrenAreSelected() const { return m_selectsWithAllChildren; }
    void setShouldBeSelectedWhenAllChildrenAreSelected(bool value) { m_selectsWithAllChildren = value; }
    // Children are unique by isEqual; adding one sets its parent.
    const Wrappers& childGroupWrappers() const { return m_children; }
    void addChildGroupWrapper(KRGroupWrapper* child);
    KRGroupWrapper* parentGroupWrapper() const { return m_parent.get().get(); }
    void setParentGroupWrapper(KRGroupWrapper* parent) { m_parent = parent; }

    // The description of the account's display account, else of its display
    // type; empty without an identifier or when the store knows neither.
    std::string _accountDescriptionBasedOnIdentifier() const;

protected:
    KRGroupWrapper(KRKinrollRef kinroll, std::optional<std::string> accountIdentifier, KRRecordRef source,
                   KRRecordRef group);
    // The name before caching, by kind.
    virtual std::string computeName() const;
    // The group's name, else the source's, else the account description.
    std::string baseName() const;
    bool sameFields(const KRGroupWrapper& other) const;

private:
    base::RefPtr<KRKinroll> m_kinroll;
    std::optional<std::string> m_accountIdentifier;
    base::RefPtr<KRRecord> m_source;
    base::RefPtr<KRRecord> m_group;
    mutable std::string m_cachedName;
    mutable std::shared_ptr<svc::AccountsStore> m_accountStore;
    base::WeakDelegate<KRGroupWrapperDelegate> m_delegate;
    bool m_selectsWithAllChildren = false;
    bool m_selected = false;
    Wrappers m_children;
    base::WeakPtr<KRGroupWrapper> m_parent;
};

class KRGlobalGroupWrapper final : public KRGroupWrapper {
public:
    static base::Ref<KRGlobalGroupWrapper> newGlobalGroupWrapperWithKinroll(KRKinrollRef kinroll);
    bool isGlobalWrapper() const override { return true; }
    // Not cached: the row reads as the action a tap performs.
    std::string name() const override;
    bool isEqual(const base::Object* other) const override;

private:
    explicit KRGlobalGroupWrapper(KRKinrollRef kinroll);
};

class KRContainerGroupWrapper final : public KRGroupWrapper {
public:
    static base::Ref<KRContainerGroupWrapper> initWithKinroll_accountIdentifier_source(
        KRKinrollRef kinroll, std::optional<std::string> accountIdentifier, KRRecordRef source);
    bool isContainerWrapper() const override { return true; }
    bool isEqual(const base::Object* other) const override;

protected:
    std::string computeName() const override;

private:
    using KRGroupWrapper::KRGroupWrapper;
};

class KRDirectoryGroupWrapper final : public KRGroupWrapper {
public:
    // Without a source, the first source of the account; none when it has none.
    static base::RefPtr<KRDirectoryGroupWrapper> newDirectoryGroupWrapperWithAccountIdentifier_store_kinroll(
        const std::optional<std::string>& accountIdentifier, KRRecordRef store, KRKinrollRef kinroll);
    bool isDirectoryWrapper() const override { return true; }
    // 1 without a source.
    KRSourceType sourceType() const override;
    bool isEqual(const base::Object* other) const override;

protected:
    std::string computeName() const override;

private:
    using KRGroupWrapper::KRGroupWrapper;
};
