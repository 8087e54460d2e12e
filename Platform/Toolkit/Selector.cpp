/*
 * Keeps one entry per target and action, with the events packed as bits in a mask. Adding merges
 * bits, removing clears them, and sending tests them, so an entry lasts until its mask is empty or
 * a removal finds its target gone.
 */
#include "Toolkit/Selector.h"

#include <algorithm>

namespace tk {

void TargetActionList::add(base::Object* target, Selector action, uint64_t events) {
    for (auto& e : m_entries) {
        if (e.target.refersTo(target) && e.action == action) {
            // Registering 0x1 and then 0x4 gives one entry with 0x5, so the action runs once even
            // when both bits are sent together. The selector stored first is kept.
            e.events |= events;
            return;
        }
    }
    m_entries.push_back(Entry{base::WeakPtr<base::Object>(target), std::move(action), events});
}

void TargetActionList::remove(base::Object* target, const Selector* action, uint64_t events) {
    for (auto& e : m_entries) {
        if (target && !e.target.refersTo(target)) continue;
        if (action && !(e.action == *action)) continue;
        e.events &= ~events;
    }
    // Clearing 0x4 from 0x5 leaves 0x1 and the entry stays. Entries with dead targets go too,
    // whether or not they matched.
    std::erase_if(m_entries, [](const Entry& e) { return e.events == 0 || e.target.expired(); });
}

std::vector<base::RefPtr<base::Object>> TargetActionList::allTargets() const {
    std::vector<base::RefPtr<base::Object>> out;
    for (const auto& e : m_entries) {
        auto strong = e.target.get();
        if (strong && std::find(out.begin(), out.end(), strong) == out.end()) out.push_back(strong);
    }
    return out;
}

std::vector<std::string> TargetActionList::actionsForTarget(const base::Object* target, uint64_t events) const {
    std::vector<std::string> out;
    for (const auto& e : m_entries)
        if (e.target.refersTo(target) && (e.events & events)) out.push_back(e.action.name());
    return out;
}

uint64_t TargetActionList::allEvents() const {
    uint64_t mask = 0;
    for (const auto& e : m_entries) mask |= e.events;
    return mask;
}

void TargetActionList::send(uint64_t events, base::Object* sender) const {
    // A target may change the list while it runs: work from a copy.
    std::vector<Entry> snapshot = m_entries;
    // Entries added during the send wait for the next one; entries removed during it still run if
    // their target is alive.
    for (const auto& e : snapshot) {
        if (!(e.events & events)) continue;
        if (auto target = e.target.get()) e.action.perform(*target, sender);
    }
}

}  // namespace tk
