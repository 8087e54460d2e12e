/*
 * Decides which sources and groups a contact list covers: all contacts, one searchable directory
 * source, or a chosen set of sources and groups. The factories settle the kind; for all contacts
 * the source list is worked out from the database handle when first asked for and kept until
 * invalidated. From the covered sources and groups it picks where new records go. It is saved as a
 * dictionary of what is left out and rebuilt from that, or from the older group wrapper form.
 * Records are compared by address throughout, so filters are comparable only within one handle's
 * records.
 */
#include "KRContactsFilter.h"

#include "Base/Bundle.h"
#include "Base/Format.h"
#include "Base/StringUtilities.h"
#include "KRFrameworkBundles.h"
#include "KRGroupWrapper.h"

#include <algorithm>
#include <set>

namespace {

using Records = KRContactsFilter::Records;

// An unset list contains nothing. Two record objects with the same ID count as different.
bool contains(const std::optional<Records>& list, const KRRecord* record) {
    if (!list) return false;
    return std::any_of(list->begin(), list->end(), [&](const base::Ref<KRRecord>& r) { return r.ptr() == record; });
}

// Order matters, which is why the factory for groups and sources sorts its lists. An unset list
// equals another unset one but not an empty one.
bool sameList(const std::optional<Records>& a, const std::optional<Records>& b) {
    if (!a || !b) return !a && !b;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const base::Ref<KRRecord>& x, const base::Ref<KRRecord>& y) { return x.ptr() == y.ptr(); });
}

// Searchable sources are directories, shown by a filter of their own, so they don't count towards
// all contacts. No handle gives an empty list.
Records nonSearchableSources(KRKinrollRef kinroll) {
    Records result;
    if (!kinroll) return result;
    for (base::Ref<KRRecord>& source : KRKinrollCopyArrayOfAllSources(kinroll))
        if (!KRContactsFilter::sourceIsSearchable(source.ptr())) result.push_back(std::move(source));
    return result;
}

// A missing key or a value that is no array gives an empty set, which excludes nothing. Elements
// that are not integers or don't fit are skipped one by one, and duplicates merge.
std::set<KRRecordID> storedIDs(const base::Dictionary& form, std::string_view key) {
    std::set<KRRecordID> ids;
    const base::Value* value = form.find(key);
    if (!value || !value->isArray()) return ids;
    for (const base::Value& element : *value->asArray()) {
        if (!element.isInteger()) continue;
        int64_t id = *element.asInteger();
        if (id >= INT32_MIN && id <= INT32_MAX) ids.insert(static_cast<KRRecordID>(id));
    }
    return ids;
}

}  // namespace

std::optional<KRRecordID> KRContactsFilter::storedRecordID(const base::Dictionary& form, std::string_view key) {
    const base::Value* value = form.find(key);
    if (!value || !value->isInteger()) return std::nullopt;
    int64_t id = *value->asInteger();
    // The range is checked before narrowing: 4294967297 cut to 32 bits would become 1, the ID of
    // some other record.
    if (id < INT32_MIN || id > INT32_MAX) return std::nullopt;
    return static_cast<KRRecordID>(id);
}

bool KRContactsFilter::sourceIsSearchable(KRRecordRef source) {
    // One bit in common with the mask is enough; a null source is not searchable.
    return source && (KRRecordGetIntValue(source, kKRSourceTypeProperty) & kKRSourceTypeSearchableMask) != 0;
}

Records KRContactsFilter::_sortedRecordsForRecords_byNameProperty(const Records& records, KRPropertyID property) {
    // Unnamed records are sorted under this localized word, so they land among the named ones
    // instead of at the front.
    const std::string fallback = KRLocalizedFrameworkStringOrEmpty("CONTACTS");
    std::vector<std::pair<std::string, base::Ref<KRRecord>>> named;
    named.reserve(records.size());
    for (const base::Ref<KRRecord>& record : records) {
        std::string name = KRRecordCopyValue(record.ptr(), property).stringOr("");
        named.emplace_back(name.empty() ? fallback : std::move(name), record);
    }
    // Stable, so records with equal names keep the order they came in, and the same input gives
    // the same list.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return base::localizedCompare(a.first, b.first) < 0; });
    Records sorted;
    sorted.reserve(named.size());
    for (auto& entry : named) sorted.push_back(std::move(entry.second));
    return sorted;
}

Records KRContactsFilter::sortedSourcesForSources(const Records& sources) {
    return _sortedRecordsForRecords_byNameProperty(sources, kKRSourceNameProperty);
}

Records KRContactsFilter::sortedGroupsForGroups(const Records& groups) {
    return _sortedRecordsForRecords_byNameProperty(groups, kKRGroupNameProperty);
}

base::Ref<KRContactsFilter> KRContactsFilter::initWithGroups_sources_kinroll(const Records& groups,
                                                                             const Records& sources,
                                                                             KRKinrollRef kinroll) {
    base::Ref<KRContactsFilter> filter = base::adoptRef(new KRContactsFilter(kinroll));
    // An empty argument leaves the list unset rather than empty; isEqual and the description tell
    // the two apart.
    if (!groups.empty()) filter->m_groups = sortedGroupsForGroups(groups);
    if (!sources.empty()) {
        filter->m_sources = sortedSourcesForSources(sources);
        Records all = nonSearchableSources(kinroll);
        // Choosing all the non-searchable sources amounts to all contacts. With non-searchable
        // sources A and B and a directory C, passing A and B sets the flag, passing A alone does
        // not. Without a handle there is nothing to compare with, so the flag is off.
        filter->m_showsAllContacts = kinroll && std::all_of(all.begin(), all.end(), [&](const base::Ref<KRRecord>& s) {
                                         return contains(filter->m_sources, s.ptr());
                                     });
    }
    return filter;
}

base::Ref<KRContactsFilter> KRContactsFilter::initWithKinroll(KRKinrollRef kinroll) {
    base::Ref<KRContactsFilter> filter = base::adoptRef(new KRContactsFilter(kinroll));
    // The source list stays unset here; sources() fills it on demand.
    filter->m_showsAllContacts = true;
    return filter;
}

base::Ref<KRContactsFilter> KRContactsFilter::initWithDirectorySource_kinroll(KRRecordRef source, KRKinrollRef kinroll) {
    base::Ref<KRContactsFilter> filter = base::adoptRef(new KRContactsFilter(kinroll));
    filter->m_directorySource = source;
    // The directory is also the one entry of the source list, so code that walks sources() handles
    // it without a special case.
    if (source) filter->m_sources = Records{base::Ref<KRRecord>(*source)};
    return filter;
}

const std::optional<Records>& KRContactsFilter::sources() {
    // Fills the list at the first request, which is why this method and those that call it are not
    // const. Without a handle the result is an empty list, not an unset one.
    if (m_showsAllContacts && !m_sources) m_sources = nonSearchableSources(m_kinroll.get());
    return m_sources;
}

void KRContactsFilter::invalidateSourcesForAllContacts() {
    // Other filters keep their list, since a chosen set can't be worked out again from the handle.
    // After a reset the list comes back in the handle's order, not sorted by name.
    if (m_showsAllContacts) m_sources.reset();
}

std::string KRContactsFilter::name() const {
    return KRLocalizedFrameworkStringOrEmpty(m_showsAllContacts ? "ALL_CONTACTS" : "CONTACTS");
}

// One writable source is enough, whether it is covered itself or through a group in it.
bool KRContactsFilter::isEditable() {
    if (const auto& list = sources())
        for (const base::Ref<KRRecord>& source : *list)
            if (!KRSourceIsContentReadonly(source.ptr())) return true;
    if (m_groups)
        for (const base::Ref<KRRecord>& group : *m_groups) {
            base::RefPtr<KRRecord> source = KRGroupCopySource(group.ptr());
            if (source && !KRSourceIsContentReadonly(source.get())) return true;
        }
    return false;
}

// Null when the source has no handle or no account; the caller then treats the candidate as no
// account default.
KRRecordRef KRContactsFilter::_defaultSourceForAccountContainingSource(KRRecordRef source) {
    KRKinrollRef kinroll = KRRecordGetKinroll(source);
    if (!kinroll) return nullptr;
    KRRecordRef account = KRKinrollGetAccountForSource(kinroll, source);
    return account ? KRKinrollGetDefaultSourceForAccount(kinroll, account) : nullptr;
}

// Picks a writable source by rank: the database default first, then the first account default met,
// then the first writable one. Sources are considered before groups. The group is set when the
// choice came through a group, so that a new record can be put where this filter shows it.
void KRContactsFilter::_getWritableSource_andGroup(KRRecordRef* sourceOut, KRRecordRef* groupOut) {
    *sourceOut = nullptr;
    *groupOut = nullptr;
    if (isDirectory()) return;
    base::RefPtr<KRRecord> databaseDefault;
    if (m_kinroll) databaseDefault = KRKinrollCopyDefaultSource(m_kinroll.get());

    KRRecordRef taken = nullptr;
    bool accountDefaultTaken = false;
    bool done = false;
    // Answers whether `candidate` was taken.
    auto consider = [&](KRRecordRef candidate) {
        if (done || !candidate || KRSourceIsContentReadonly(candidate)) return false;
        const bool isDatabaseDefault = candidate == databaseDefault.get();
        const bool isAccountDefault = candidate == _defaultSourceForAccountContainingSource(candidate);
        // Take writable sources A (no default), B and C (defaults of their accounts) and D (the
        // database default), in that order. A is taken as the first, B replaces it, C is refused
        // because an account default is already held, and D replaces B and ends the search.
        if (!taken || isDatabaseDefault || (isAccountDefault && !accountDefaultTaken)) {
            taken = candidate;
            accountDefaultTaken = accountDefaultTaken || isAccountDefault;
            done = isDatabaseDefault;
            return true;
        }
        return false;
    };
    if (const auto& list = sources())
        for (const base::Ref<KRRecord>& source : *list) consider(source.ptr());
    // Groups can still improve on a source found above, but not on the database default.
    if (!done && m_groups) {
        for (const base::Ref<KRRecord>& group : *m_groups) {
            // If a later group's source ranks higher, the group is overwritten together with the
            // source, so the two outputs stay a pair.
            base::RefPtr<KRRecord> source = KRGroupCopySource(group.ptr());
            // The group record keeps its source alive through its handle.
            if (consider(source.get())) *groupOut = group.ptr();
        }
    }
    *sourceOut = taken;
}

KRRecordRef KRContactsFilter::sourceForNewRecords() {
    KRRecordRef source = nullptr, group = nullptr;
    _getWritableSource_andGroup(&source, &group);
    return source;
}

KRRecordRef KRContactsFilter::groupForNewRecords() {
    KRRecordRef source = nullptr, group = nullptr;
    _getWritableSource_andGroup(&source, &group);
    return group;
}

bool KRContactsFilter::isEqual(const base::Object* other) const {
    auto* filter = dynamic_cast<const KRContactsFilter*>(other);
    if (!filter) return false;
    if (filter == this) return true;
    if (m_showsAllContacts != filter->m_showsAllContacts) return false;
    // For all contacts the lists are left out: one filter may have filled its list and the other
    // not yet, though both show the same.
    if (!m_showsAllContacts && !sameList(m_sources, filter->m_sources)) return false;
    return sameList(m_groups, filter->m_groups) && m_directorySource == filter->m_directorySource &&
           m_kinroll == filter->m_kinroll;
}

size_t KRContactsFilter::hash() const {
    // Leaves out the sources of an all-contacts filter just as isEqual does, so equal filters hash
    // alike. The handle and the flag are not mixed in; filters differing only there may collide,
    // which a hash allows.
    size_t result = 0;
    auto identity = [](const KRRecord* record) { return std::hash<const void*>()(record); };
    if (m_groups)
        for (const base::Ref<KRRecord>& group : *m_groups) result ^= identity(group.ptr());
    if (!m_showsAllContacts && m_sources)
        for (const base::Ref<KRRecord>& source : *m_sources) result ^= identity(source.ptr());
    if (m_directorySource) result ^= identity(m_directorySource.get());
    return result;
}

std::string KRContactsFilter::description() const {
    auto listText = [](const std::optional<Records>& list) {
        // Reads the stored lists without filling them, so an all-contacts filter whose sources
        // were not yet asked for prints (null).
        if (!list) return std::string("(null)");
        std::vector<std::string> names;
        for (const base::Ref<KRRecord>& record : *list) names.push_back(record->description());
        return "(" + base::join(names, ", ") + ")";
    };
    return base::format("%@ - isDirectory %i, showsAllContacts %i, sources %@, groups %@", base::Object::description(),
                        isDirectory() ? 1 : 0, m_showsAllContacts ? 1 : 0, listText(m_sources), listText(m_groups));
}

base::Dictionary KRContactsFilter::copyDictionaryRepresentation() const {
    base::Dictionary form;
    // An empty dictionary stands for all contacts.
    if (m_showsAllContacts) return form;
    if (m_directorySource) {
        form.set(kKRContactsFilterDirectorySourceIDKey,
                 base::Value(int64_t(KRRecordGetRecordID(m_directorySource.get()))));
        return form;
    }
    // Stores what is hidden rather than what is shown, so sources added later appear. With sources
    // 1, 2 and 3 and a filter on 1, the form excludes 2 and 3; if a non-searchable source 4 is
    // added before reading, the filter covers 1 and 4.
    base::Array excludedSources, excludedGroups;
    if (m_kinroll) {
        // A filter on groups alone has no source list, so all sources are written as excluded and
        // its groups are found again by not being in the group list.
        for (const base::Ref<KRRecord>& source : KRKinrollCopyArrayOfAllSources(m_kinroll.get()))
            if (!contains(m_sources, source.ptr())) excludedSources.push_back(base::Value(int64_t(source->recordID())));
        for (const base::Ref<KRRecord>& group : KRKinrollCopyArrayOfAllGroups(m_kinroll.get()))
            if (!contains(m_groups, group.ptr())) excludedGroups.push_back(base::Value(int64_t(group->recordID())));
    }
    form.set(kKRContactsFilterExcludedSourceIDsKey, base::Value(std::move(excludedSources)));
    form.set(kKRContactsFilterExcludedGroupIDsKey, base::Value(std::move(excludedGroups)));
    return form;
}

base::RefPtr<KRContactsFilter> KRContactsFilter::_newContactsFilterFromGroupWrapperRepresentation_withKinroll(
    const base::Dictionary& form, KRKinrollRef kinroll) {
    const KRGroupWrapperStoredForm stored = KRGroupWrapperStoredForm::read(form, kinroll);
    KRRecordRef group = stored.group;
    KRRecordRef source = stored.source;
    Records accountSources;
    // The account is looked up only when the form names no source of its own.
    if (!source && stored.accountIdentifier)
        accountSources = KRKinrollCopyArrayOfAllSourcesWithAccountIdentifier(kinroll, *stored.accountIdentifier);

    // The order sets the precedence: a searchable source makes a directory filter even if a group
    // is stored too; otherwise the group, being narrower, wins over its source, and an account's
    // sources come last. Null tells the caller that the form is not of this older kind or that its
    // records were not found.
    if (source && sourceIsSearchable(source)) return initWithDirectorySource_kinroll(source, kinroll);
    if (group) return initWithGroups_sources_kinroll({base::Ref<KRRecord>(*group)}, {}, kinroll);
    if (source) return initWithGroups_sources_kinroll({}, {base::Ref<KRRecord>(*source)}, kinroll);
    if (!accountSources.empty()) return initWithGroups_sources_kinroll({}, accountSources, kinroll);
    return nullptr;
}

base::Ref<KRContactsFilter> KRContactsFilter::newContactsFilterFromDictionaryRepresentation_withKinroll(
    const base::Dictionary* representation, KRKinrollRef kinroll) {
    const base::Dictionary empty;
    const base::Dictionary& form = representation ? *representation : empty;
    // Without a handle no stored ID can be resolved, so the form is ignored and the result is an
    // all-contacts filter with no handle.
    if (!kinroll) return initWithKinroll(kinroll);
    if (base::RefPtr<KRContactsFilter> older =
            _newContactsFilterFromGroupWrapperRepresentation_withKinroll(form, kinroll))
        return older.releaseNonNull();

    if (auto directoryID = storedRecordID(form, kKRContactsFilterDirectorySourceIDKey)) {
        KRRecordRef directory = KRKinrollGetSourceWithRecordID(kinroll, *directoryID);
        // A directory that is gone or no longer searchable falls through. Its form holds no
        // exclusion lists, so the steps below then cover all the non-searchable sources.
        if (directory && sourceIsSearchable(directory)) return initWithDirectorySource_kinroll(directory, kinroll);
    }

    const std::set<KRRecordID> excludedSources = storedIDs(form, kKRContactsFilterExcludedSourceIDsKey);
    const std::set<KRRecordID> excludedGroups = storedIDs(form, kKRContactsFilterExcludedGroupIDsKey);
    Records sources;
    for (base::Ref<KRRecord>& source : nonSearchableSources(kinroll))
        if (!excludedSources.count(source->recordID())) sources.push_back(std::move(source));
    std::optional<Records> shown(sources);
    Records groups;
    for (base::Ref<KRRecord>& group : KRKinrollCopyArrayOfAllGroups(kinroll)) {
        if (excludedGroups.count(group->recordID())) continue;
        base::RefPtr<KRRecord> source = KRGroupCopySource(group.ptr());
        // Groups of shown sources are covered by their source.
        if (source && !contains(shown, source.get())) groups.push_back(std::move(group));
    }
    // When the exclusions leave nothing, the filter falls back to all contacts instead of showing
    // an empty list.
    if (groups.empty() && sources.empty()) return initWithKinroll(kinroll);
    return initWithGroups_sources_kinroll(groups, sources, kinroll);
}
