/*
 * Checks each message against the service protocol, then sends it through the host view controller
 * or, while there is none, appends it to a queue that setHostViewController empties.
 */
#include "KRPeoplePickerHostViewControllerProxy.h"

#include "KRPeoplePickerHostViewController.h"

namespace vs = svc::viewservice;

base::Ref<KRPeoplePickerHostViewControllerProxy> KRPeoplePickerHostViewControllerProxy::init() {
    return base::adoptRef(new KRPeoplePickerHostViewControllerProxy);
}

const vs::MessageSignature* KRPeoplePickerHostViewControllerProxy::methodSignatureForSelector(const std::string& name) {
    return vs::findSignature(vs::servicePickerProtocol(), name);
}

bool KRPeoplePickerHostViewControllerProxy::forwardInvocation(const std::string& name, vs::Arguments arguments) {
    const vs::MessageSignature* signature = methodSignatureForSelector(name);
    // validateArguments yields something that tests true when the arguments do not match, so a
    // result there means refusal.
    if (!signature || vs::validateArguments(signature->arguments, arguments)) return false;
    if (m_hostViewController) _send(name, std::move(arguments));
    else m_queuedInvocations.emplace_back(name, std::move(arguments));
    // True means accepted, that is held or handed to _send; it does not tell that the service has
    // received the message.
    return true;
}

void KRPeoplePickerHostViewControllerProxy::setHostViewController(KRPeoplePickerHostViewController* controller) {
    base::RefPtr<KRPeoplePickerHostViewController> keep = controller;
    m_hostViewController = controller;
    if (!controller) return;
    // The queue is emptied before anything is sent, so a held message goes out once even if
    // sending leads back here.
    std::vector<std::pair<std::string, vs::Arguments>> queued = std::exchange(m_queuedInvocations, {});
    for (auto& [name, arguments] : queued) _send(name, std::move(arguments));
}

void KRPeoplePickerHostViewControllerProxy::_send(const std::string& name, vs::Arguments arguments) {
    if (vs::ViewServiceClient* service = m_hostViewController->serviceViewControllerProxy())
        service->send(name, std::move(arguments));
}
