/*
 * Counts registrations in a map keyed by listener and service. An entry exists only while its
 * count is positive, so lookups and the entry list need no check for zero.
 */
#include "Services/CountedListeners.h"

namespace svc {

void CountedListeners::add(std::string_view listener, std::string_view service) {
    // A missing pair starts at 0, so its first addition gives 1.
    ++m_counts[{std::string(listener), std::string(service)}];
}

bool CountedListeners::remove(std::string_view listener, std::string_view service) {
    auto it = m_counts.find({std::string(listener), std::string(service)});
    if (it == m_counts.end()) return false;
    // After two additions, one removal leaves 1 and the second erases the pair.
    if (--it->second == 0) m_counts.erase(it);
    return true;
}

int CountedListeners::count(std::string_view listener, std::string_view service) const {
    auto it = m_counts.find({std::string(listener), std::string(service)});
    return it == m_counts.end() ? 0 : it->second;
}

std::vector<std::pair<std::pair<std::string, std::string>, int>> CountedListeners::entries() const {
    return {m_counts.begin(), m_counts.end()};
}

}  // namespace svc
