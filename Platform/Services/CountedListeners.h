#pragma once
// Listener identifiers registered with a platform service, counted per
// (identifier, service): every addition needs its own removal, so one holder
// of a shared identifier leaving does not silence the others.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svc {

class CountedListeners {
public:
    void add(std::string_view listener, std::string_view service);
    // Undoes one addition; answers false when there was none to undo.
    bool remove(std::string_view listener, std::string_view service);
    int count(std::string_view listener, std::string_view service) const;
    bool isRegistered(std::string_view listener, std::string_view service) const { return count(listener, service) > 0; }
    // The registered (listener, service) pairs with their counts.
    std::vector<std::pair<std::pair<std::string, std::string>, int>> entries() const;

private:
    std::map<std::pair<std::string, std::string>, int> m_counts;
};

}  // namespace svc
