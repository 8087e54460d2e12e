/*
 * Builds the wrappers for an account's sources and groups, names and ranks them, and passes
 * selection changes through their tree. A factory reads the records, links children to parents,
 * hands out the account store and sorts, in that order, because sorting already asks for names.
 * Parents hold their children strongly while children point back weakly, so whoever receives the
 * wrappers must keep the parents alive. Selection travels down through setSelected and back up
 * through childGroupWrapper_didBecomeSelected, and ends where a wrapper already has the requested
 * state.
 */
#include "KRGroupWrapper.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "KRAccounts.h"
#include "KRContactsFilter.h"
#include "KRFrameworkBundles.h"

#include <algorithm>
#include <functional>

namespace {

bool isSearchable(KRSourceType type) { return (type & kKRSourceTypeSearchableMask) != 0; }

KRSourceType typeOf(KRRecordRef source) {
    return source ? static_cast<KRSourceType>(KRRecordGetIntValue(source, kKRSourceTypeProperty)) : 0;
}

// A missing record maps to one fixed ID, so two wrappers that both lack a source or group compare
// and hash alike on that field.
KRRecordID idOf(KRRecordRef record) { return record ? record->recordID() : kKRRecordInvalidID; }

// Order matters in this mix: swapping the source and group IDs normally gives another hash.
void combine(size_t& seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

// Without a database handle only the global flag can be read; the record IDs and the account
// identifier need lookups and stay empty.
KRGroupWrapperStoredForm KRGroupWrapperStoredForm::read(const base::Dictionary& form, KRKinrollRef kinroll) {
    KRGroupWrapperStoredForm result;
    const base::Value* global = form.find("Global");
    result.global = global && global->isBoolean() && *global->asBoolean();
    if (!kinroll) return result;
    if (auto groupID = KRContactsFilter::storedRecordID(form, "GroupID"))
        result.group = KRKinrollGetGroupWithRecordID(kinroll, *groupID);
    if (auto storeID = KRContactsFilter::storedRecordID(form, "StoreID")) {
        // With "Global" true and "StoreID" 0, a database of three sources leaves the source null,
        // while a database of one source looks up record 0. Any other ID is looked up whatever the
        // flag says.
        if (!(*storeID == 0 && result.global && KRKinrollCopyArrayOfAllSources(kinroll).size() > 1))
            result.source = KRKinrollGetSourceWithRecordID(kinroll, *storeID);
    }
    const base::Value* account = form.find("AccountIdentifier");
    if (account && account->isString()) {
        // A resolved source is enough to keep the identifier, and the account's sources are
        // fetched only when there is none. An identifier with neither is dropped, so that the
        // caller does not build a row for an account that is gone.
        if (result.source || !KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(kinroll, *account->asString()).empty())
            result.accountIdentifier = *account->asString();
    }
    return result;
}

// ---- KRGroupWrapper ----------------------------------------------------------

KRGroupWrapper::KRGroupWrapper(KRKinrollRef kinroll, std::optional<std::string> accountIdentifier, KRRecordRef source,
                               KRRecordRef group)
    : m_kinroll(kinroll), m_accountIdentifier(std::move(accountIdentifier)), m_source(source), m_group(group) {}

base::Ref<KRGroupWrapper> KRGroupWrapper::initWithKinroll_accountIdentifier_source_group(
    KRKinrollRef kinroll, std::optional<std::string> accountIdentifier, KRRecordRef source, KRRecordRef group) {
    return base::adoptRef(new KRGroupWrapper(kinroll, std::move(accountIdentifier), source, group));
}

// Works in two passes: first it filters the account's sources into kept, then it builds wrappers
// from them. The second pass needs the final count of kept to choose the kind of each source
// wrapper.
std::optional<KRGroupWrapper::Wrappers> KRGroupWrapper::
    newGroupWrappersWithAccountIdentifier_kinroll_accountStore_excludingSearchableStores_isSoleAccount(
        const std::optional<std::string>& accountIdentifier, KRKinrollRef kinroll,
        std::shared_ptr<svc::AccountsStore> accountStore, bool excludingSearchableStores, bool /*isSoleAccount*/) {
    if (!kinroll) return std::nullopt;
    std::vector<base::Ref<KRRecord>> kept;
    for (base::Ref<KRRecord>& source : KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(kinroll, accountIdentifier)) {
        // A source without a readable enabled value counts as disabled.
        if (!KRRecordCopyValue(source.ptr(), kKRSourceEnabledProperty).boolOr(false)) continue;
        if (excludingSearchableStores && isSearchable(typeOf(source.ptr()))) continue;
        kept.push_back(std::move(source));
    }
    if (kept.empty()) return std::nullopt;

    Wrappers result;
    Wrappers sourceWrappers;
    for (const base::Ref<KRRecord>& source : kept) {
        // Directories go straight into the result and get no parent, so selection passing through
        // the account does not reach them.
        if (isSearchable(typeOf(source.ptr()))) {
            if (base::RefPtr<KRDirectoryGroupWrapper> directory =
                    KRDirectoryGroupWrapper::newDirectoryGroupWrapperWithAccountIdentifier_store_kinroll(
                        accountIdentifier, source.ptr(), kinroll))
                result.push_back(directory.releaseNonNull());
            continue;
        }
        // A lone kept source gets a container wrapper, whose row stands for the whole account.
        // With two or more, each source gets a plain wrapper that shows its own name.
        base::Ref<KRGroupWrapper> sourceWrapper =
            kept.size() < 2
                ? base::Ref<KRGroupWrapper>(KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(
                      kinroll, accountIdentifier, source.ptr()))
                : initWithKinroll_accountIdentifier_source_group(kinroll, accountIdentifier, source.ptr(), nullptr);
        for (const base::Ref<KRRecord>& group : KRKinrollCopyArrayOfAllGroupsInSource(kinroll, source.ptr())) {
            base::Ref<KRGroupWrapper> groupWrapper =
                initWithKinroll_accountIdentifier_source_group(kinroll, accountIdentifier, source.ptr(), group.ptr());
            sourceWrapper->addChildGroupWrapper(groupWrapper.ptr());
            result.push_back(std::move(groupWrapper));
        }
        sourceWrappers.push_back(std::move(sourceWrapper));
    }
    // For sources A and B the result holds their groups, A, B and the account wrapper above them.
    // With a single source wrapper no account level is added, as it would only repeat that row.
    if (sourceWrappers.size() >= 2) {
        base::Ref<KRContainerGroupWrapper> account =
            KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(kinroll, accountIdentifier, nullptr);
        for (const base::Ref<KRGroupWrapper>& sourceWrapper : sourceWrappers)
            account->addChildGroupWrapper(sourceWrapper.ptr());
        // Only the account level gets this mark. Selecting A and then B selects the account, but
        // selecting each group of A in turn does not select A.
        account->setShouldBeSelectedWhenAllChildrenAreSelected(true);
        result.insert(result.end(), sourceWrappers.begin(), sourceWrappers.end());
        result.push_back(std::move(account));
    } else {
        result.insert(result.end(), sourceWrappers.begin(), sourceWrappers.end());
    }

    // This must come before the sort: comparing equal scores computes names, which may need the
    // account store, and a name is cached once found. With a null store each wrapper makes its own
    // on first need.
    for (const base::Ref<KRGroupWrapper>& wrapper : result) wrapper->setAccountStore(accountStore);
    // Scores put the account first (500), then sources (100), groups (10) and directories (0).
    // Groups of different sources therefore mix in one run ordered by name, and equal names keep
    // the order in which they were built.
    std::stable_sort(result.begin(), result.end(),
                     [](const base::Ref<KRGroupWrapper>& a, const base::Ref<KRGroupWrapper>& b) {
                         return a->compareToGroupWrapper(*b) < 0;
                     });
    return result;
}

// The kind follows from what read could resolve, tested from the most special case down. A
// searchable source wins even when a group was found as well.
base::Ref<KRGroupWrapper> KRGroupWrapper::newGroupWrapperFromDictionaryRepresentation_withKinroll(
    const base::Dictionary& representation, KRKinrollRef kinroll) {
    const KRGroupWrapperStoredForm form = KRGroupWrapperStoredForm::read(representation, kinroll);
    if (form.source && isSearchable(typeOf(form.source))) {
        if (base::RefPtr<KRDirectoryGroupWrapper> directory =
                KRDirectoryGroupWrapper::newDirectoryGroupWrapperWithAccountIdentifier_store_kinroll(
                    form.accountIdentifier, form.source, kinroll))
            return directory.releaseNonNull();
    }
    // The stored global flag is not consulted here. A form that resolves to nothing, for instance
    // because the handle is null, becomes the global wrapper.
    if (!form.group && !form.accountIdentifier && !form.source)
        return KRGlobalGroupWrapper::newGlobalGroupWrapperWithKinroll(kinroll);
    // An Exchange source gets a plain wrapper even without a group, so its row shows the name of
    // the source instead of the container's "all contacts" wording.
    if (form.group || typeOf(form.source) == kKRSourceTypeExchange)
        return initWithKinroll_accountIdentifier_source_group(kinroll, form.accountIdentifier, form.source, form.group);
    return KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(kinroll, form.accountIdentifier,
                                                                             form.source);
}

KRSourceType KRGroupWrapper::sourceType() const { return typeOf(m_source.get()); }

// Nothing clears the cache, so the account store has to be set before the first call. An empty
// result is not kept and is computed again next time.
std::string KRGroupWrapper::name() const {
    if (m_cachedName.empty()) m_cachedName = computeName();
    return m_cachedName;
}

// Empty names fall through to the next level: an unnamed group in a source called "Work" reads
// "Work".
std::string KRGroupWrapper::baseName() const {
    if (m_group) {
        std::string name = KRRecordCopyValue(m_group.get(), kKRGroupNameProperty).stringOr();
        if (!name.empty()) return name;
    }
    if (m_source) {
        std::string name = KRRecordCopyValue(m_source.get(), kKRSourceNameProperty).stringOr();
        if (!name.empty()) return name;
    }
    if (m_accountIdentifier) return _accountDescriptionBasedOnIdentifier();
    return std::string();
}

std::string KRGroupWrapper::computeName() const {
    std::string name = baseName();
    return name.empty() ? KRLocalizedFrameworkString("CONTACTS") : name;
}

// The order of the tests decides. A group wrapper also carries its source and a directory carries
// one too, so each must be caught before the source test would give it 100.
int KRGroupWrapper::score() const {
    if (isDirectoryWrapper()) return 0;
    if (m_group) return 10;
    if (m_source) return 100;
    return m_accountIdentifier ? 500 : 1000;
}

// The sign is reversed against the scores: an account (500) compared with a group (10) gives -1
// and comes first.
int KRGroupWrapper::compareToGroupWrapper(const KRGroupWrapper& other) const {
    const int mine = score(), theirs = other.score();
    if (mine != theirs) return mine > theirs ? -1 : 1;
    return base::localizedCompare(name(), other.name());
}

// Absent fields leave their key out instead of storing a placeholder. A global wrapper thus writes
// just the two booleans, which newGroupWrapperFromDictionaryRepresentation_withKinroll turns back
// into a global wrapper.
base::Dictionary KRGroupWrapper::copyDictionaryRepresentation() const {
    base::Dictionary form;
    if (m_source) form.set("StoreID", base::Value(int64_t(m_source->recordID())));
    if (m_group) form.set("GroupID", base::Value(int64_t(m_group->recordID())));
    if (m_accountIdentifier) form.set("AccountIdentifier", base::Value(*m_accountIdentifier));
    form.set("Global", base::Value(isGlobalWrapper()));
    form.set("ShowLinkedPeople", base::Value(showLinkedPeople()));
    return form;
}

// Records are compared by ID, so two record objects for the same row are equal, while the database
// handle must be the same object.
bool KRGroupWrapper::sameFields(const KRGroupWrapper& other) const {
    return m_kinroll.get() == other.m_kinroll.get() && idOf(m_source.get()) == idOf(other.m_source.get()) &&
           idOf(m_group.get()) == idOf(other.m_group.get()) && m_accountIdentifier == other.m_accountIdentifier;
}

bool KRGroupWrapper::isEqual(const base::Object* other) const {
    const auto* wrapper = dynamic_cast<const KRGroupWrapper*>(other);
    return wrapper && sameFields(*wrapper);
}

// Mixes exactly the fields sameFields compares, so equal wrappers share a hash; the kind is left
// out, which merely lets different kinds collide. Calling setKinroll changes the hash, so do not
// do that while the wrapper is a key in a hashed container.
size_t KRGroupWrapper::hash() const {
    size_t seed = std::hash<const void*>()(m_kinroll.get());
    combine(seed, std::hash<KRRecordID>()(idOf(m_source.get())));
    combine(seed, std::hash<KRRecordID>()(idOf(m_group.get())));
    combine(seed, m_accountIdentifier ? std::hash<std::string>()(*m_accountIdentifier) : 0);
    return seed;
}

std::string KRGroupWrapper::description() const {
    return base::format("%@ - %@ (store: %p, group: %p)", base::Object::description(), name(),
                        base::FormatArg::pointer(m_source.get()), base::FormatArg::pointer(m_group.get()));
}

// Const callers such as the name methods can trigger the creation, which is why the member is
// mutable.
svc::AccountsStore* KRGroupWrapper::accountStore() const {
    if (!m_accountStore) m_accountStore = svc::Accounts::get().makeStore();
    return m_accountStore.get();
}

std::string KRGroupWrapper::_accountDescriptionBasedOnIdentifier() const {
    if (!m_accountIdentifier) return std::string();
    svc::AccountsStore* store = accountStore();
    if (!store) return std::string();
    if (std::optional<std::string> description = store->displayAccountDescription(*m_accountIdentifier))
        return *description;
    if (std::optional<svc::AccountType> type = store->displayAccountType(*m_accountIdentifier)) return type->description;
    return std::string();
}

// The duplicate test calls isEqual on the child already in the list, so that child's kind decides
// how strict the comparison is.
void KRGroupWrapper::addChildGroupWrapper(KRGroupWrapper* child) {
    if (!child) return;
    child->setParentGroupWrapper(this);
    for (const base::Ref<KRGroupWrapper>& existing : m_children)
        if (existing->isEqual(child)) return;
    m_children.push_back(base::Ref<KRGroupWrapper>(*child));
}

void KRGroupWrapper::setSelected_propagateSelectionToChildren(bool selected, bool propagate) {
    if (isDirectoryWrapper()) {
        KR_ASSERT_NOT_REACHED("Should not be able to select directory group wrappers.");
        return;
    }
    // This test ends the recursion. Selecting an account selects source A, which reports back to
    // the account; once the last source reports, the account tries to select itself again and
    // stops here.
    if (m_selected == selected) return;
    // The delegate or a relative may drop the last reference during the callbacks below, so the
    // wrapper holds itself until the end.
    base::Ref<KRGroupWrapper> keep(*this);
    // The state changes before anyone is told, because the delegate redraws from isSelected and
    // the parent's check of its children reads it too.
    m_selected = selected;
    if (auto delegate = m_delegate.lock()) delegate->groupWrapper_didBecomeSelected(this, selected);
    if (propagate) {
        // Iterates over a copy, since a delegate callback may add children and invalidate the
        // iterators of the member.
        const Wrappers children = m_children;
        for (const base::Ref<KRGroupWrapper>& child : children)
            if (!child->isDirectoryWrapper()) child->setSelected(selected);
    }
    if (base::RefPtr<KRGroupWrapper> parent = m_parent.get()) parent->childGroupWrapper_didBecomeSelected(this, selected);
}

// Deselecting source A of a selected account clears the account without propagation, so source B
// keeps its selection. The account then tells its own parent, which clears the ancestors one by
// one.
void KRGroupWrapper::childGroupWrapper_didBecomeSelected(KRGroupWrapper* /*child*/, bool selected) {
    if (!selected) {
        setSelected_propagateSelectionToChildren(false, false);
        return;
    }
    if (!m_selectsWithAllChildren) return;
    const bool all = std::all_of(m_children.begin(), m_children.end(),
                                 [](const base::Ref<KRGroupWrapper>& child) { return child->isSelected(); });
    // The children are already selected, so the propagation returns at once in each of them; the
    // call matters for this wrapper's delegate and its own parent.
    if (all) setSelected(true);
}

// Starts with the receiver itself and answers null when the tree has not been attached to a global
// wrapper.
KRGroupWrapper* KRGroupWrapper::_rootGroupWrapper() {
    for (KRGroupWrapper* wrapper = this; wrapper; wrapper = wrapper->parentGroupWrapper())
        if (wrapper->isGlobalWrapper()) return wrapper;
    return nullptr;
}

// With source S selected and groups X and Y under it, a tap on X deselects S, which clears X and
// Y, and then selects X alone. Direct children of the global wrapper and rows whose parent is not
// selected simply flip.
bool KRGroupWrapper::toggleSelection() {
    base::Ref<KRGroupWrapper> keep(*this);
    // Parent links are weak, so both wrappers are held here while the callbacks run.
    base::RefPtr<KRGroupWrapper> root = _rootGroupWrapper();
    base::RefPtr<KRGroupWrapper> parent = parentGroupWrapper();
    if (!isGlobalWrapper() && parent && parent != root && parent->isSelected()) {
        // A selected root has to be cleared from the top, or the other accounts would stay
        // selected. Otherwise clearing the parent is enough, and selections elsewhere in the tree
        // remain.
        if (root && root->isSelected()) root->setSelected(false);
        else parent->setSelected(false);
        setSelected(true);
    } else {
        setSelected(!m_selected);
    }
    return m_selected;
}

// ---- KRGlobalGroupWrapper ------------------------------------------------------

KRGlobalGroupWrapper::KRGlobalGroupWrapper(KRKinrollRef kinroll)
    : KRGroupWrapper(kinroll, std::nullopt, nullptr, nullptr) {}

base::Ref<KRGlobalGroupWrapper> KRGlobalGroupWrapper::newGlobalGroupWrapperWithKinroll(KRKinrollRef kinroll) {
    return base::adoptRef(new KRGlobalGroupWrapper(kinroll));
}

// Overriding name itself, not computeName, bypasses the cache that would freeze the wording at the
// first state seen.
std::string KRGlobalGroupWrapper::name() const {
    return KRLocalizedFrameworkString(isSelected() ? "HIDE_ALL_CONTACTS" : "SHOW_ALL_CONTACTS");
}

// The kind test is needed because a plain wrapper created without source, group and identifier has
// the same fields.
bool KRGlobalGroupWrapper::isEqual(const base::Object* other) const {
    const auto* wrapper = dynamic_cast<const KRGroupWrapper*>(other);
    return wrapper && wrapper->isGlobalWrapper() && sameFields(*wrapper);
}

// ---- KRContainerGroupWrapper ---------------------------------------------------

base::Ref<KRContainerGroupWrapper> KRContainerGroupWrapper::initWithKinroll_accountIdentifier_source(
    KRKinrollRef kinroll, std::optional<std::string> accountIdentifier, KRRecordRef source) {
    return base::adoptRef(new KRContainerGroupWrapper(kinroll, std::move(accountIdentifier), source, nullptr));
}

// Looks for an account title in steps: the store's description, the source's name, then a title by
// source type. A title found is placed in the "all contacts for" format; without one the row reads
// as unnamed.
std::string KRContainerGroupWrapper::computeName() const {
    std::vector<std::string> identifiers;
    KRCopyAccountInformation(kinroll(), &identifiers, nullptr, nullptr, nullptr, accountStore());
    // With a single account there is nothing to tell apart, so the title leaves the account out.
    if (identifiers.size() == 1) return KRLocalizedFrameworkString("ALL_CONTACTS");

    std::string account = _accountDescriptionBasedOnIdentifier();
    if (account.empty() && source()) {
        account = KRRecordCopyValue(source(), kKRSourceNameProperty).stringOr();
        if (account.empty()) {
            switch (sourceType()) {
            case kKRSourceTypeExchange: account = KRLocalizedFrameworkString("EXCHANGE"); break;
            case kKRSourceTypeOndara: account = KRLocalizedFrameworkString("ONDARA"); break;
            default: account = svc::Accounts::get().localContactsSourceTitle(); break;
            }
        }
    } else if (account.empty() && accountIdentifier()) {
        account = baseName();
    } else if (account.empty()) {
        // Neither source nor identifier means the fields of a global wrapper, which has its own
        // class and should not arrive here.
        KR_ASSERT_NOT_REACHED("Should be global wrapper but is container wrapper");
        return KRLocalizedFrameworkString("NO_NAME");
    }
    if (account.empty()) return KRLocalizedFrameworkString("NO_NAME");
    return base::format(KRLocalizedFrameworkString("ALL_CONTACTS_FOR_ACCOUNT"), account);
}

// A container and a plain wrapper for the same source of one account have identical fields, so the
// kind must be compared as well.
bool KRContainerGroupWrapper::isEqual(const base::Object* other) const {
    const auto* wrapper = dynamic_cast<const KRGroupWrapper*>(other);
    return wrapper && wrapper->isContainerWrapper() && sameFields(*wrapper);
}

// ---- KRDirectoryGroupWrapper ---------------------------------------------------

base::RefPtr<KRDirectoryGroupWrapper> KRDirectoryGroupWrapper::
    newDirectoryGroupWrapperWithAccountIdentifier_store_kinroll(const std::optional<std::string>& accountIdentifier,
                                                                KRRecordRef store, KRKinrollRef kinroll) {
    // The source given wins; the account is searched only without one, and then its first source
    // in database order is taken. A null handle with no source yields null.
    base::RefPtr<KRRecord> source = store;
    if (!source && kinroll) {
        std::vector<base::Ref<KRRecord>> sources =
            KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(kinroll, accountIdentifier);
        if (!sources.empty()) source = sources.front().ptr();
    }
    if (!source) return nullptr;
    return base::adoptRef(new KRDirectoryGroupWrapper(kinroll, accountIdentifier, source.get(), nullptr));
}

KRSourceType KRDirectoryGroupWrapper::sourceType() const { return source() ? KRGroupWrapper::sourceType() : 1; }

// For an account described as "Work", an Exchange directory reads "Work" and a global address list
// puts "Work" into its title format; without a description "EXCHANGE" stands in. Other types
// prefer the source's own name over the account's.
std::string KRDirectoryGroupWrapper::computeName() const {
    std::string name;
    const std::string account = _accountDescriptionBasedOnIdentifier();
    switch (sourceType()) {
    case kKRSourceTypeExchange: name = account.empty() ? KRLocalizedFrameworkString("EXCHANGE") : account; break;
    case kKRSourceTypeExchangeGAL:
        name = base::format(KRLocalizedFrameworkString("EXCHANGE_GAL_TITLE_FORMAT"),
                            account.empty() ? KRLocalizedFrameworkString("EXCHANGE") : account);
        break;
    default: name = baseName(); break;
    }
    return name.empty() ? KRLocalizedFrameworkString("NO_NAME") : name;
}

bool KRDirectoryGroupWrapper::isEqual(const base::Object* other) const {
    const auto* wrapper = dynamic_cast<const KRGroupWrapper*>(other);
    return wrapper && wrapper->isDirectoryWrapper() && sameFields(*wrapper);
}
