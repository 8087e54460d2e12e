/*
 * Guards the type, name and person of a linked card with one mutex, and builds equality, hash and
 * description from copies taken through the getters. The mutex is not recursive, so code that
 * holds it must not call a getter.
 */
#include "KRPersonLinkedInfo.h"

#include "Base/Format.h"

#include <functional>

std::optional<std::string> KRPersonLinkedInfo::type() const {
    std::lock_guard g(m_lock);
    return m_type;
}
void KRPersonLinkedInfo::setType(std::optional<std::string> type) {
    std::lock_guard g(m_lock);
    m_type = std::move(type);
}
std::optional<std::string> KRPersonLinkedInfo::name() const {
    std::lock_guard g(m_lock);
    return m_name;
}
void KRPersonLinkedInfo::setName(std::optional<std::string> name) {
    std::lock_guard g(m_lock);
    m_name = std::move(name);
}
base::RefPtr<KRUIPerson> KRPersonLinkedInfo::person() const {
    std::lock_guard g(m_lock);
    return m_person;
}
void KRPersonLinkedInfo::setPerson(base::RefPtr<KRUIPerson> person) {
    std::lock_guard g(m_lock);
    m_person = std::move(person);
}

// Two missing persons match, one missing person does not, and two present ones are compared by
// value. Strong references keep both alive should a setter replace them meanwhile.
bool KRPersonLinkedInfo::isEqual(const base::Object* other) const {
    const auto* info = dynamic_cast<const KRPersonLinkedInfo*>(other);
    if (!info) return false;
    if (info == this) return true;
    const base::RefPtr<KRUIPerson> mine = person(), theirs = info->person();
    const bool samePerson = mine ? (theirs && mine->isEqual(theirs.get())) : !theirs;
    return type() == info->type() && name() == info->name() && samePerson && m_unified == info->m_unified;
}

size_t KRPersonLinkedInfo::hash() const {
    // The person's own hash, not its address: equal persons are equal here too.
    const std::hash<std::string> text;
    const base::RefPtr<KRUIPerson> who = person();
    // A missing text hashes like an empty one although isEqual tells them apart; that is only a
    // collision, which a hash may have.
    return text(type().value_or("")) + text(name().value_or("")) + (who ? who->hash() : 0) + (m_unified ? 1 : 0);
}

std::string KRPersonLinkedInfo::description() const {
    const base::RefPtr<KRUIPerson> who = person();
    return base::format("%@: person %@, name %@, type %@, unified %@", base::Object::description(), who,
                        name().value_or("(null)"), type().value_or("(null)"), m_unified ? "YES" : "NO");
}
