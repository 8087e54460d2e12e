#pragma once
// A host target for the legacy card's actions that records what it was sent,
// and a log that outlives it, so a test can tell whether a gone target was
// called; and a device on which every built-in action of the card may exist.

#include "KRPersonTableAction.h"

#include "Base/Ref.h"
#include "Services/DeviceCapabilities.h"

#include <memory>
#include <string>
#include <vector>

namespace table_action_fixtures {

struct Sent {
    std::string operation;
    base::Object* sender = nullptr;
    KRUIPerson* person = nullptr;
    KRPropertyID property = -1;
    KRMultiValueIdentifier identifier = -1;
};

class Host : public base::Object {
public:
    explicit Host(std::shared_ptr<std::vector<Sent>> log = std::make_shared<std::vector<Sent>>()) : log(std::move(log)) {}
    void share(base::Object* sender) { log->push_back({"share", sender}); }
    void call_person_property_identifier(base::Object* sender, KRUIPerson* person, KRPropertyID property,
                                         KRMultiValueIdentifier identifier) {
        log->push_back({"call", sender, person, property, identifier});
    }
    std::shared_ptr<std::vector<Sent>> log;
};

// A device that calls, texts and makes video calls.
inline void setUpCallingDevice() {
    auto& device = svc::Capabilities::standIn();
    for (auto key : {svc::capability::kAnyTelephony, svc::capability::kCellularTelephony, svc::capability::kSMS,
                     svc::capability::kVideoCalls})
        device.set(key, true);
}

inline KRPersonTableAction::Selector share() { return KR_TABLE_ACTION_SELECTOR(Host, share); }
inline KRPersonTableAction::Selector call() { return KR_TABLE_ACTION_SELECTOR(Host, call_person_property_identifier); }

}  // namespace table_action_fixtures
