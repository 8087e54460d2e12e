/*
 * Makes instant-message addresses, both factories ending in initWithUsername_service, and gives
 * them the dictionary form that KPMutableContact writes to a record, along with equality, hashing
 * and a debug text over the same two optional fields.
 */
#include "KPUIContact/KPInstantMessageAddress.h"

#include "Base/Format.h"
#include "KPUIContact/KPValueKeys.h"

#include <functional>

base::Ref<KPInstantMessageAddress> KPInstantMessageAddress::instantMessageAddressWithUsername_service(
    std::optional<std::string> username, std::optional<std::string> service) {
    return initWithUsername_service(std::move(username), std::move(service));
}

base::Ref<KPInstantMessageAddress> KPInstantMessageAddress::initWithUsername_service(std::optional<std::string> username,
                                                                                     std::optional<std::string> service) {
    return base::adoptRef(new KPInstantMessageAddress(std::move(username), std::move(service)));
}

base::Dictionary KPInstantMessageAddress::addressDictionary() const {
    base::Dictionary d;
    if (m_username) d.set(std::string(kp_keys::kInstantMessageUsername), *m_username);
    if (m_service) d.set(std::string(kp_keys::kInstantMessageService), *m_service);
    return d;
}

bool KPInstantMessageAddress::isEqual(const base::Object* other) const {
    const auto* address = dynamic_cast<const KPInstantMessageAddress*>(other);
    // An absent field equals only another absent one, so a missing service differs from an empty
    // one.
    return address && m_username == address->m_username && m_service == address->m_service;
}

size_t KPInstantMessageAddress::hash() const {
    std::hash<std::string> h;
    // Absent and empty strings hash alike, which is allowed because isEqual still tells them
    // apart.
    return h(m_username.value_or("")) * 31 + h(m_service.value_or(""));
}

std::string KPInstantMessageAddress::description() const {
    return base::format("<%@ %p> %@ (%@)", className(), base::FormatArg::pointer(this), m_username.value_or("(null)"),
                        m_service.value_or("(null)"));
}
