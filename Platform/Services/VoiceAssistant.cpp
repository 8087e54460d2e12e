/*
 * Stands in for the assistant with providers held by pointer and person records set in advance.
 * Library look-ups still go through the shared loader, so a failed load makes additions and record
 * requests fail.
 */
#include "Services/VoiceAssistant.h"

#include "Base/RunLoop.h"

#include <algorithm>

namespace svc {

bool FakeVoiceAssistantService::hasContextManager() {
    if (m_builtIn) return true;
    return static_cast<bool>(base::DynamicLoader::shared().load(base::framework::kAssistantServices));
}

bool FakeVoiceAssistantService::addContextProvider(const AssistantContextProvider* provider) {
    if (!provider || !hasContextManager()) return false;
    std::lock_guard g(m_lock);
    // Counts repeats too: adding one provider twice gives two additions but a single list entry.
    ++m_additions;
    if (std::find(m_providers.begin(), m_providers.end(), provider) == m_providers.end()) m_providers.push_back(provider);
    return true;
}

void FakeVoiceAssistantService::removeContextProvider(const AssistantContextProvider* provider) {
    // The identity is all the removal needs; the provider may be gone by then.
    base::MainQueue::async([this, provider, alive = std::weak_ptr<int>(m_alive)] {
        // The service may be destroyed before this task runs; m_lock is a member, so this check
        // must precede it.
        if (alive.expired()) return;
        std::lock_guard g(m_lock);
        ++m_removals;
        std::erase(m_providers, provider);
    });
}

std::vector<const AssistantContextProvider*> FakeVoiceAssistantService::providers() const {
    std::lock_guard g(m_lock);
    return m_providers;
}

std::optional<base::Dictionary> FakeVoiceAssistantService::personRecordDictionary(const void* databaseHandle,
                                                                                  int32_t recordID) {
    if (!base::DynamicLoader::shared().load(base::framework::kAssistantContactsPlugin)) return std::nullopt;
    // Noted before the look-up, so a request for an unknown record still leaves its handle.
    m_handles.push_back(databaseHandle);
    auto it = m_records.find(recordID);
    if (it == m_records.end()) return std::nullopt;
    return it->second;
}

}  // namespace svc
