/*
 * Creates card content providers from a registered class name: the class registry makes an object,
 * and a dynamic_cast decides whether it counts as a provider.
 */
#include "KRCardContentProvider.h"

#include "Base/ClassRegistry.h"

bool KRCardContentProviderClass::conformsToProtocol(std::string_view name) {
    // The test builds a real object and drops it, so the class's constructor runs here.
    base::RefPtr<base::Object> probe = base::ClassRegistry::create(name);
    return probe && dynamic_cast<KRCardContentProvider*>(probe.get());
}

base::RefPtr<KRCardContentProvider> KRCardContentProviderClass::initWithPerson(KRRecordRef person) const {
    if (m_name.empty()) return nullptr;
    base::RefPtr<base::Object> object = base::ClassRegistry::create(m_name);
    auto* provider = object ? dynamic_cast<KRCardContentProvider*>(object.get()) : nullptr;
    if (!provider) return nullptr;
    return provider->initWithPerson(person);
}
