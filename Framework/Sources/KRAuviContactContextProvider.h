#pragma once
// Tells the voice assistant which contact is on screen. The card makes one
// for its contact and enables it while the card is shown.
//
// May be released on any thread: its removal from the context manager is
// posted to the main queue and not waited for, so a main thread that waits on
// the releasing thread cannot deadlock with it.

#include "KPUIContact/KPContact.h"
#include "Services/VoiceAssistant.h"

class KRAuviContactContextProvider final : public base::Object, public svc::AssistantContextProvider {
public:
    // Nothing when the device lacks the assistant capability.
    static base::RefPtr<KRAuviContactContextProvider> initWithContact(base::Ref<KPContact> contact);
    ~KRAuviContactContextProvider() override;

    KPContact& contact() const { return *m_contact.ptr(); }
    // Adds the provider to the context manager, or removes it.
    void setEnabled(bool enabled);
    // Whether the assistant's context manager exists.
    static bool contextManager();

    bool allowContextProvider() override { return true; }
    // One dictionary, the assistant's person record made from the contact's
    // record; nothing when the plug-in makes none.
    std::optional<base::Array> getCurrentContext() override;
    // The same for any record of a handle (the legacy card answers its displayed person so).
    static std::optional<base::Array> currentContextForRecord(KRKinrollRef kinroll, KRRecordRef record);

    void _removeContextProviderOnMainThread();

private:
    explicit KRAuviContactContextProvider(base::Ref<KPContact> contact) : m_contact(std::move(contact)) {}
    base::Ref<KPContact> m_contact;
};
