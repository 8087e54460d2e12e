/*
 * Ties person records into link sets and builds the unified record that reads a whole set as one
 * contact. The free functions check their argument and then leave the set's state to the person's
 * KRKinroll; a person without a handle is treated as a set of one. A unified record carries its
 * own snapshot of members and preferred persons, so unifiedValue reads from that snapshot, and
 * attempts to change the set through it are refused or ignored. KRPersonLinker sits on top: it
 * looks for people with the same name and links them through KRPersonLinkPerson.
 */
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRStore.h"

#include "Base/Assert.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonDerivedData.h"

#include <algorithm>
#include <set>

using base::Ref;
using base::RefPtr;
using base::Value;
using kr_detail::fail;

namespace {

// Null or a record of another type is a caller's mistake, caught by the assertion and not reported
// through KRErrorOut. Unified persons pass, so functions that cannot take them test isUnified
// themselves.
KRRecord* requirePerson(KRRecordRef person) {
    KR_ASSERT(person && person->recordType() == kKRPersonType, "not a person");
    return person;
}

// Without a handle there is no set to ask for, so the person forms a set of one and is its own
// preferred person for name and image. Callers then need no special case.
KRKinroll::LinkState stateOf(KRRecord* person) {
    if (KRKinroll* kinroll = person->kinroll()) return kinroll->linkState(person);
    KRKinroll::LinkState alone;
    alone.members.emplace_back(*person);
    alone.preferredName = person;
    alone.preferredImage = person;
    return alone;
}

// These values are taken together from one member, so a unified name is not mixed from one
// person's first name and another's last name.
bool isNameProperty(KRPropertyID property) {
    switch (property) {
    case kKRPersonPrefixProperty:
    case kKRPersonFirstNameProperty:
    case kKRPersonMiddleNameProperty:
    case kKRPersonLastNameProperty:
    case kKRPersonSuffixProperty:
    case kKRPersonNicknameProperty:
    case kKRPersonFirstNamePhoneticProperty:
    case kKRPersonMiddleNamePhoneticProperty:
    case kKRPersonLastNamePhoneticProperty:
    case kKRPersonFirstSortSectionProperty:
    case kKRPersonLastSortSectionProperty: return true;
    default: return false;
    }
}

Value read(KRRecord* member, KRPropertyID property, bool filtered) {
    return filtered ? KRRecordCopyValue(member, property) : KRRecordCopyValueUnfiltered(member, property);
}

}  // namespace

namespace kr_detail {

// Walks the members twice. The first pass answers a single value from the first member that has
// one, or finds where free identifiers start; the second joins the entries and renumbers clashes
// from there. With identifiers 0, 1 (next 2) in the first member and 0, 3 (next 4) in the second,
// next becomes 4 and the result holds 0, 1, 4, 3, with 5 as its next identifier.
Value unifiedValue(KRRecord& unified, KRPropertyID property, bool filtered) {
    const KRRecord::Unified& u = *unified.unified();
    if (isNameProperty(property)) return read(u.preferredName.ptr(), property, filtered);
    // The front member is the original person, because KRPersonCreateUnifiedPerson puts it there.
    if (property == kKRPersonLinkProperty) return read(u.members.front().ptr(), property, filtered);
    RefPtr<KRMultiValue> joined;
    std::set<KRMultiValueIdentifier> taken;
    std::vector<KRMultiValue::Entry> entries;
    KRMultiValueIdentifier next = 0;
    for (const Ref<KRRecord>& member : u.members) {
        Value v = read(member.ptr(), property, filtered);
        auto mv = v.asObjectOf<KRMultiValue>();
        if (!mv) {
            if (!v.isAbsent() && !joined) return v;
            continue;
        }
        if (!joined) joined = mv.get();
        // Numbering has to start above the identifiers of all members, not just of those joined so
        // far; otherwise a renumbered entry could take an identifier that a later member still
        // brings.
        for (const KRMultiValue::Entry& entry : mv->entries()) next = std::max(next, entry.identifier + 1);
        next = std::max(next, mv->nextIdentifier());
    }
    if (!joined) return Value();
    for (const Ref<KRRecord>& member : u.members) {
        auto mv = read(member.ptr(), property, filtered).asObjectOf<KRMultiValue>();
        if (!mv) continue;
        for (KRMultiValue::Entry entry : mv->entries()) {
            if (!taken.insert(entry.identifier).second) {
                entry.identifier = next++;
                taken.insert(entry.identifier);
            }
            entries.push_back(std::move(entry));
        }
    }
    auto result = KRMultiValue::make(joined->propertyType(), false, std::move(entries), next);
    return Value(RefPtr<base::Object>(result.ptr()));
}

}  // namespace kr_detail

bool KRPersonLinkPerson(KRRecordRef person, KRRecordRef other, KRErrorOut error) {
    requirePerson(person);
    requirePerson(other);
    if (person->isUnified() || other->isUnified())
        return fail(error, KRErrorCode::InvalidArgument, "a unified person cannot be linked");
    // Testing the handle for null first also refuses two people who are both in no database, whose
    // handles would compare equal.
    KRKinroll* kinroll = person->kinroll();
    if (!kinroll || other->kinroll() != kinroll)
        return fail(error, KRErrorCode::WrongDatabase, "people of different databases cannot be linked");
    return kinroll->link(person, other, error);
}

bool KRPersonUnlink(KRRecordRef person, KRErrorOut error) {
    requirePerson(person);
    if (person->isUnified()) return fail(error, KRErrorCode::InvalidArgument, "a unified person cannot be unlinked");
    KRKinroll* kinroll = person->kinroll();
    if (!kinroll) return true;  // a person in no database is never linked
    return kinroll->unlink(person, error);
}

// A unified person answers its snapshot, original first; another person gets the set's own order,
// in which it need not come first.
std::vector<Ref<KRRecord>> KRPersonCopyArrayOfAllLinkedPeople(KRRecordRef person) {
    requirePerson(person);
    if (person->isUnified()) return person->unified()->members;
    return stateOf(person).members;
}

base::Ref<KRRecord> KRPersonCreateUnifiedPerson(KRRecordRef person) {
    requirePerson(person);
    if (person->isUnified()) return Ref<KRRecord>(*person);
    KRKinroll::LinkState state = stateOf(person);
    // The original has to be the front member: its single values win and its identifiers survive
    // the join in unifiedValue. The loop then skips it by pointer so that it does not appear
    // twice.
    std::vector<Ref<KRRecord>> members{Ref<KRRecord>(*person)};
    for (auto& member : state.members)
        if (member.ptr() != person) members.push_back(member);
    return KRRecord::createUnified(std::move(members), state.preferredName.get(), state.preferredImage.get());
}

base::Ref<KRRecord> KRPersonCopyPreferredLinkedPersonForName(KRRecordRef person) {
    requirePerson(person);
    KRRecord* preferred =
        person->isUnified() ? person->unified()->preferredName.ptr() : stateOf(person).preferredName.get();
    return Ref<KRRecord>(*preferred);
}

base::Ref<KRRecord> KRPersonCopyPreferredLinkedPersonForImage(KRRecordRef person) {
    requirePerson(person);
    KRRecord* preferred =
        person->isUnified() ? person->unified()->preferredImage.ptr() : stateOf(person).preferredImage.get();
    return Ref<KRRecord>(*preferred);
}

// Does nothing for a unified person or one without a handle, and reports neither. The flag passed
// to setPreferred selects the name with false and the image with true.
void KRPersonSetPreferredLinkedPersonForName(KRRecordRef person) {
    requirePerson(person);
    if (KRKinroll* kinroll = person->kinroll(); kinroll && !person->isUnified()) kinroll->setPreferred(person, false);
}

void KRPersonSetPreferredLinkedPersonForImage(KRRecordRef person) {
    requirePerson(person);
    if (KRKinroll* kinroll = person->kinroll(); kinroll && !person->isUnified()) kinroll->setPreferred(person, true);
}

// ---- KRPersonLinker -----------------------------------------------------------

namespace {
// The name the linker compares, folded; empty when the person has none.
std::string sameness(KRRecordRef person) {
    // Reads are unfiltered, so a source's policy does not affect the match. A person without any
    // name part gives two spaces here, not an empty text, which is why emptiness is decided from
    // the tokens.
    auto text = [&](KRPropertyID p) { return KRRecordCopyValueUnfiltered(person, p).stringOr(""); };
    std::string name = KRRecordCopyValueUnfiltered(person, kKRPersonKindProperty).intOr(0) == 1
                           ? text(kKRPersonOrganizationProperty)
                           : text(kKRPersonFirstNameProperty) + " " + text(kKRPersonMiddleNameProperty) + " " +
                                 text(kKRPersonLastNameProperty);
    std::string joined;
    for (const std::string& token : kr_detail::nameSearchTokens(name)) joined += (joined.empty() ? "" : " ") + token;
    return joined;
}
}  // namespace

KRPersonLinker::KRPersonLinker(KRKinrollRef kinroll) : m_kinroll(*kinroll) {}

Ref<KRPersonLinker> KRPersonLinker::initWithKinroll(KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "no database handle");
    return base::adoptRef(new KRPersonLinker(kinroll));
}

std::vector<Ref<KRRecord>> KRPersonLinker::linkNewlyAddedPerson(KRRecordRef person) {
    requirePerson(person);
    std::vector<Ref<KRRecord>> linked;
    if (person->kinroll() != m_kinroll.ptr()) return linked;
    std::string name = sameness(person);
    // Without this check, people with no name would compare equal to each other.
    if (name.empty()) return linked;
    int64_t kind = KRRecordCopyValueUnfiltered(person, kKRPersonKindProperty).intOr(0);
    RefPtr<KRRecord> source = person->source();
    // People without a source share the invalid identifier, so two of them count as being in the
    // same source and are not linked.
    KRRecordID sourceID = source ? source->recordID() : kKRRecordInvalidID;
    // Candidates share the name's first word; only stored people are considered.
    std::string firstWord = name.substr(0, name.find(' '));
    // The first word, "anna" for "anna berg", just narrows the search; the full names are compared
    // below, after the cheaper checks. A one-word name has no space, and substr then takes all of
    // it.
    for (KRRecordID id : kr_detail::storeOf(*m_kinroll).peopleWithNameToken(firstWord)) {
        KRRecord* candidate = m_kinroll->recordWithID(id, kKRPersonType);
        // An identifier may yield no record, and a person that is already stored can turn up among
        // its own candidates.
        if (!candidate || candidate == person || m_kinroll->isPendingRemoval(candidate)) continue;
        RefPtr<KRRecord> candidateSource = candidate->source();
        if ((candidateSource ? candidateSource->recordID() : kKRRecordInvalidID) == sourceID) continue;
        if (KRRecordCopyValueUnfiltered(candidate, kKRPersonKindProperty).intOr(0) != kind) continue;
        if (sameness(candidate) != name) continue;
        // The candidate goes first because linking keeps the preferred persons of the first
        // argument's set. A refused link raises no error here; the candidate is just left out of
        // the answer.
        if (KRPersonLinkPerson(candidate, person, nullptr)) linked.emplace_back(*candidate);
    }
    return linked;
}
