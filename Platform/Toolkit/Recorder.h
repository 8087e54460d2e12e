#pragma once
// What the toolkit did that tests assert on: opened URLs, presented and
// dismissed controllers, navigation changes, sheets, popovers, table reloads
// and batch updates, selections, first-responder changes, keyboard, status
// bar, animations, constraints and pasteboard writes. Every entry has a kind
// and a dictionary of plain values; `subject` is the identity of the object
// concerned (never retained, never dereferenced). Entries are kept only while
// a test has switched recording on (base::TestRecording); otherwise recording
// does nothing.

#include "Base/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace tk {

struct RecordedEvent {
    std::string kind;
    const void* subject = nullptr;
    base::Dictionary info;
};

class Recorder {
public:
    static Recorder& shared();

    void record(std::string kind, const void* subject = nullptr, base::Dictionary info = {});
    const std::vector<RecordedEvent>& events() const { return m_events; }
    // Entries of one kind, in order.
    std::vector<RecordedEvent> events(std::string_view kind) const;
    size_t count(std::string_view kind) const;
    // The last entry of a kind, or nothing.
    const RecordedEvent* last(std::string_view kind) const;
    void clear() { m_events.clear(); }

private:
    Recorder() = default;
    std::vector<RecordedEvent> m_events;
};

}  // namespace tk
