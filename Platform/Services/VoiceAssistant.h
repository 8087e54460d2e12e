#pragma once
// The voice assistant's context service and its contacts plug-in.
//
// The context manager's class is looked up by name; when it is absent the
// assistant services library is loaded and the look-up repeated. Providers are
// registered by the main thread; removal needs only the provider's identity
// and may be asked from any thread without waiting (it is carried out on the
// main queue), so a provider released elsewhere never blocks on the main
// thread. The contacts plug-in, loaded once, makes the assistant's person
// record (as a dictionary) from a database handle and a record identifier.
//
// Absent by default: the loader has neither library until a test says so.

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Services/ServiceRegistry.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace svc {

class AssistantContextProvider : public base::Protocol {
public:
    virtual bool allowContextProvider() = 0;
    // An array of one dictionary, or nothing.
    virtual std::optional<base::Array> getCurrentContext() = 0;
};

class VoiceAssistantService {
public:
    virtual ~VoiceAssistantService() = default;
    // Whether the context manager exists (loading its library if needed).
    virtual bool hasContextManager() = 0;
    // False when there is no context manager.
    virtual bool addContextProvider(const AssistantContextProvider* provider) = 0;
    // Any thread; returns at once. The pointer is only compared, never used:
    // the provider may already be gone.
    virtual void removeContextProvider(const AssistantContextProvider* provider) = 0;
    // Nothing when the plug-in cannot be loaded or makes no record.
    virtual std::optional<base::Dictionary> personRecordDictionary(const void* databaseHandle, int32_t recordID) = 0;
};

class FakeVoiceAssistantService final : public VoiceAssistantService {
public:
    bool hasContextManager() override;
    bool addContextProvider(const AssistantContextProvider* provider) override;
    void removeContextProvider(const AssistantContextProvider* provider) override;
    std::optional<base::Dictionary> personRecordDictionary(const void* databaseHandle, int32_t recordID) override;

    // Script.
    // The manager's class is present without loading anything (built in).
    void setContextManagerClassBuiltIn(bool builtIn) { m_builtIn = builtIn; }
    void setPersonRecord(int32_t recordID, base::Dictionary dictionary) { m_records[recordID] = std::move(dictionary); }

    // Read (main thread).
    std::vector<const AssistantContextProvider*> providers() const;
    int additions() const { return m_additions; }
    int removals() const { return m_removals; }
    const std::vector<const void*>& databaseHandlesGiven() const { return m_handles; }

private:
    bool m_builtIn = false;
    std::map<int32_t, base::Dictionary> m_records;
    mutable std::mutex m_lock;
    std::vector<const AssistantContextProvider*> m_providers;
    int m_additions = 0;
    int m_removals = 0;
    std::vector<const void*> m_handles;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

using VoiceAssistant = ServiceSlot<VoiceAssistantService, FakeVoiceAssistantService>;

}  // namespace svc
