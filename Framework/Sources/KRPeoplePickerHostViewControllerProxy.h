#pragma once
// Sends the client picker's messages to the view service, holding them, with
// their arguments, until the connection stands: once the host view
// controller is given, the held messages go first, in the order they were
// sent, and every later one goes at once. Only the messages of the service
// protocol are forwarded. Main thread only.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Services/ViewServiceProtocol.h"

#include <string>
#include <utility>
#include <vector>

class KRPeoplePickerHostViewController;

class KRPeoplePickerHostViewControllerProxy final : public base::Object {
public:
    static base::Ref<KRPeoplePickerHostViewControllerProxy> init();

    KRPeoplePickerHostViewController* hostViewController() const { return m_hostViewController.get(); }
    void setHostViewController(KRPeoplePickerHostViewController* controller);

    // The signature of a message of the service protocol; none for any other name.
    static const svc::viewservice::MessageSignature* methodSignatureForSelector(const std::string& name);
    // Answers NO for a message outside the protocol or arguments that do not
    // match it (nothing is held or sent then).
    bool forwardInvocation(const std::string& name, svc::viewservice::Arguments arguments);
    bool setupAsKinroll_withStyle(bool asKinroll, int64_t style) {
        return forwardInvocation("setupAsKinroll:withStyle:", {asKinroll, style});
    }
    bool setDisplayedProperties(const std::vector<int64_t>& properties) {
        return forwardInvocation("setDisplayedProperties:", {properties});
    }
    size_t queuedInvocationCount() const { return m_queuedInvocations.size(); }

private:
    KRPeoplePickerHostViewControllerProxy() = default;
    void _send(const std::string& name, svc::viewservice::Arguments arguments);

    base::RefPtr<KRPeoplePickerHostViewController> m_hostViewController;
    std::vector<std::pair<std::string, svc::viewservice::Arguments>> m_queuedInvocations;
};
