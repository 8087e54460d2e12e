/*
 * Hands the voice assistant a description of one contact when it asks for the current context. A
 * provider is made just on devices with the assistant, joins the context manager through
 * setEnabled, and leaves it when disabled or destroyed. The person dictionary is built from the
 * contact's record at the time of the question, so nothing is cached here.
 */
#include "KRAuviContactContextProvider.h"

#include "ContactsDatabase/KRRecord.h"
#include "KRCapabilitiesManager.h"

// Callers must handle a null result, which is the normal answer on a device without the assistant.
base::RefPtr<KRAuviContactContextProvider> KRAuviContactContextProvider::initWithContact(base::Ref<KPContact> contact) {
    if (!KRCapabilitiesManager::defaultCapabilitiesManager().hasAuviCapability()) return nullptr;
    return base::adoptRef(new KRAuviContactContextProvider(std::move(contact)));
}

// Removal runs here whether or not the provider was enabled, so an owner may release it without
// calling setEnabled(false) first.
KRAuviContactContextProvider::~KRAuviContactContextProvider() {
    // Any thread: the context manager posts the removal and returns at once.
    _removeContextProviderOnMainThread();
}

bool KRAuviContactContextProvider::contextManager() { return svc::VoiceAssistant::get().hasContextManager(); }

void KRAuviContactContextProvider::setEnabled(bool enabled) {
    if (enabled) svc::VoiceAssistant::get().addContextProvider(this);
    else _removeContextProviderOnMainThread();
}

void KRAuviContactContextProvider::_removeContextProviderOnMainThread() {
    svc::VoiceAssistant::get().removeContextProvider(this);
}

std::optional<base::Array> KRAuviContactContextProvider::getCurrentContext() {
    return currentContextForRecord(m_contact->kinroll(), m_contact->record());
}

// Static, so a caller with just a handle and a record can use it without making a provider. The
// record is looked up again by its ID within the given handle, so the two must belong together.
std::optional<base::Array> KRAuviContactContextProvider::currentContextForRecord(KRKinrollRef kinroll,
                                                                                 KRRecordRef record) {
    if (!record) return std::nullopt;
    std::optional<base::Dictionary> person =
        svc::VoiceAssistant::get().personRecordDictionary(kinroll, KRRecordGetRecordID(record));
    if (!person) return std::nullopt;
    // The assistant expects a list of contexts; here it has exactly one entry.
    return base::Array{base::Value(std::move(*person))};
}
