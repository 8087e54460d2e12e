/*
 * Stores events in order of arrival and finds them by a linear search on kind. The shared instance
 * is built on first use, when it also registers a hook that empties it at process reset.
 */
#include "Toolkit/Recorder.h"

#include "Base/ProcessState.h"
#include "Base/TestRecording.h"

namespace tk {

Recorder& Recorder::shared() {
    // Never deleted, so it stays usable while other statics are destroyed.
    static Recorder* recorder = [] {
        base::registerProcessResetHook([] { Recorder::shared().clear(); });
        return new Recorder;
    }();
    return *recorder;
}

void Recorder::record(std::string kind, const void* subject, base::Dictionary info) {
    if (!base::isRecordingForTests()) return;
    m_events.push_back(RecordedEvent{std::move(kind), subject, std::move(info)});
}

std::vector<RecordedEvent> Recorder::events(std::string_view kind) const {
    std::vector<RecordedEvent> out;
    for (const auto& e : m_events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

size_t Recorder::count(std::string_view kind) const {
    size_t n = 0;
    for (const auto& e : m_events)
        if (e.kind == kind) ++n;
    return n;
}

// Searches from the newest back. The pointer refers into the stored list, so a later record or
// clear can invalidate it.
const RecordedEvent* Recorder::last(std::string_view kind) const {
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

}  // namespace tk
