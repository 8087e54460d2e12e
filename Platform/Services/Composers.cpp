/*
 * Builds mail, message and social composers and plays the platform service that decides whether
 * they can be made. The make functions go through one template, which loads the framework, asks
 * the service, then creates a record shared by composer and service. Setters write into that
 * record, and finish stores the result there before telling the delegate or handler. The service
 * keeps the record but only a weak pointer to the composer.
 */
#include "Services/Composers.h"

#include <algorithm>

namespace svc {

namespace {

template <typename T>
base::RefPtr<T> makeComposer(ComposerRecord::Kind kind, std::string_view frameworkPath, std::string socialService = {}) {
    if (!base::DynamicLoader::shared().load(frameworkPath)) return nullptr;
    auto& service = Composers::get();
    if (!service.canMake(kind)) return nullptr;
    auto record = std::make_shared<ComposerRecord>();
    record->kind = kind;
    record->socialService = std::move(socialService);
    // The composer constructors are protected, so a local subclass is needed to reach them from
    // this free function.
    struct Maker : T {
        explicit Maker(std::shared_ptr<ComposerRecord> r) : T(std::move(r)) {}
    };
    auto composer = base::adoptRefPtr<T>(new Maker(record));
    // Runs once the RefPtr owns the composer, so the service can take its weak pointer to an
    // object that is already held.
    service.composerMade(record, composer.get());
    return composer;
}

}  // namespace

base::RefPtr<MailComposer> MailComposer::make() {
    return makeComposer<MailComposer>(ComposerRecord::Kind::Mail, base::framework::kMailComposer);
}

void MailComposer::setMessageBody(std::string body, bool isHTML) {
    m_record->body = std::move(body);
    m_record->bodyIsHTML = isHTML;
}

void MailComposer::addAttachmentData(base::Data data, std::string mimeType, std::string fileName) {
    m_record->attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

void MailComposer::finish(ComposeResult result, std::string error) {
    // Holds a reference for the whole call, because the delegate may drop the last one to this
    // composer while it is being told.
    base::Ref keep(*this);
    m_record->result = result;
    if (auto delegate = m_delegate.lock()) delegate->mailComposeController_didFinishWithResult_error(this, result, error);
}

base::RefPtr<MessageComposer> MessageComposer::make() {
    return makeComposer<MessageComposer>(ComposerRecord::Kind::Message, base::framework::kMessagesUI);
}

void MessageComposer::addAttachmentData(base::Data data, std::string typeIdentifier, std::string fileName) {
    m_record->attachments.push_back({std::move(data), std::move(typeIdentifier), std::move(fileName)});
}

void MessageComposer::finish(ComposeResult result) {
    base::Ref keep(*this);
    m_record->result = result;
    if (auto delegate = m_delegate.lock()) delegate->messageComposeViewController_didFinishWithResult(this, result);
}

bool SocialComposer::isAvailableForService(std::string_view service) {
    if (!base::DynamicLoader::shared().load(base::framework::kSocialComposer)) return false;
    return Composers::get().isSocialServiceAvailable(service);
}

// Availability covers the framework and the service name; makeComposer then also asks canMake for
// the Social kind, so this can return null although isAvailableForService answered true.
base::RefPtr<SocialComposer> SocialComposer::make(std::string_view service) {
    if (!isAvailableForService(service)) return nullptr;
    return makeComposer<SocialComposer>(ComposerRecord::Kind::Social, base::framework::kSocialComposer,
                                        std::string(service));
}

bool SocialComposer::setInitialText(std::string text) {
    m_record->body = std::move(text);
    return true;
}

bool SocialComposer::addURL(std::string url) {
    m_record->urls.push_back(std::move(url));
    return true;
}

bool SocialComposer::addImage(base::Data png) {
    m_record->images.push_back(std::move(png));
    return true;
}

// The handler is moved to a local before the call, so it stays alive while running even if it
// replaces m_completion.
void SocialComposer::finish(ComposeResult result) {
    base::Ref keep(*this);
    m_record->result = result;
    // The handler runs once; it usually dismisses (and drops) the composer.
    if (auto handler = std::move(m_completion)) handler(result);
}

// The kind's value is the array index (Mail 0, Message 1, Social 2), so a new kind needs a larger
// m_canMake.
bool FakeComposerService::canMake(ComposerRecord::Kind kind) const { return m_canMake[static_cast<int>(kind)]; }

void FakeComposerService::setCanMake(ComposerRecord::Kind kind, bool can) { m_canMake[static_cast<int>(kind)] = can; }

// Names other than the two known services are unavailable, whatever was scripted for them.
bool FakeComposerService::isSocialServiceAvailable(std::string_view service) const {
    if (service != kSocialServiceTwitter && service != kSocialServiceSinaWeibo) return false;
    return std::find(m_unavailableSocial.begin(), m_unavailableSocial.end(), service) == m_unavailableSocial.end();
}

void FakeComposerService::setSocialServiceAvailable(std::string_view service, bool available) {
    // Erasing first keeps at most one entry per service, so disabling twice and enabling once
    // leaves it available.
    std::erase(m_unavailableSocial, std::string(service));
    if (!available) m_unavailableSocial.emplace_back(service);
}

// Both vectors grow together, so index i names the same composer in each, even after that composer
// has died.
void FakeComposerService::composerMade(std::shared_ptr<ComposerRecord> record, base::Object* composer) {
    m_records.push_back(std::move(record));
    m_composers.emplace_back(composer);
}

std::vector<std::shared_ptr<const ComposerRecord>> FakeComposerService::records() const {
    // Copies the pointers, not the records: later changes to a live composer show through them.
    return {m_records.begin(), m_records.end()};
}

}  // namespace svc
