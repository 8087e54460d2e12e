#pragma once
// The mail, message and social composers. Each framework is loaded on first
// use; when it cannot be loaded (or the platform cannot make a composer) no
// composer is made and nothing happens. A composer records what it was given
// so that tests can read it, and a test finishes it with a result as the user
// would.

#include "Base/Protocol.h"
#include "Base/Ref.h"
#include "Base/Value.h"
#include "Services/ServiceRegistry.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

enum class ComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

struct ComposerAttachment {
    base::Data data;
    std::string type;  // a MIME type (mail) or a uniform type identifier (message)
    std::string fileName;
    friend bool operator==(const ComposerAttachment&, const ComposerAttachment&) = default;
};

// What a composer was given; it outlives the composer for tests to read.
struct ComposerRecord {
    enum class Kind { Mail, Message, Social };
    Kind kind;
    std::string socialService;
    std::string subject;
    std::string body;  // the social composer's initial text
    bool bodyIsHTML = false;
    std::vector<ComposerAttachment> attachments;
    std::vector<std::string> urls;
    std::vector<base::Data> images;
    int presentationStyle = 0;
    bool autorotates = true;
    bool showsKeyboard = false;
    std::optional<ComposeResult> result;
};

class MailComposer;
class MessageComposer;

class MailComposerDelegate : public base::Protocol {
public:
    virtual void mailComposeController_didFinishWithResult_error(MailComposer* composer, ComposeResult result,
                                                                 const std::string& error) = 0;
};

class MessageComposerDelegate : public base::Protocol {
public:
    virtual void messageComposeViewController_didFinishWithResult(MessageComposer* composer, ComposeResult result) = 0;
};

class Composer : public base::Object {
public:
    const ComposerRecord& record() const { return *m_record; }
    void setPresentationStyle(int style) { m_record->presentationStyle = style; }

protected:
    explicit Composer(std::shared_ptr<ComposerRecord> record) : m_record(std::move(record)) {}
    std::shared_ptr<ComposerRecord> m_record;
};

class MailComposer : public Composer {
public:
    // Nothing when mail cannot be composed here.
    static base::RefPtr<MailComposer> make();
    void setSubject(std::string subject) { m_record->subject = std::move(subject); }
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(base::Data data, std::string mimeType, std::string fileName);
    void setAutorotates(bool autorotates) { m_record->autorotates = autorotates; }
    void setShowsKeyboard(bool shows) { m_record->showsKeyboard = shows; }
    void setMailComposeDelegate(MailComposerDelegate* delegate) { m_delegate = delegate; }
    // The user finished: the delegate is told.
    void finish(ComposeResult result, std::string error = {});

protected:
    using Composer::Composer;

private:
    base::WeakDelegate<MailComposerDelegate> m_delegate;
};

class MessageComposer : public Composer {
public:
    static base::RefPtr<MessageComposer> make();
    void addAttachmentData(base::Data data, std::string typeIdentifier, std::string fileName);
    void setMessageComposeDelegate(MessageComposerDelegate* delegate) { m_delegate = delegate; }
    void finish(ComposeResult result);

protected:
    using Composer::Composer;

private:
    base::WeakDelegate<MessageComposerDelegate> m_delegate;
};

inline constexpr std::string_view kSocialServiceTwitter = "com.orvane.social.twitter";
inline constexpr std::string_view kSocialServiceSinaWeibo = "com.orvane.social.sinaweibo";

class SocialComposer : public Composer {
public:
    // Nothing when the social framework cannot be loaded or the service is not available.
    static base::RefPtr<SocialComposer> make(std::string_view service);
    static bool isAvailableForService(std::string_view service);
    // Answers false when the text cannot be set.
    bool setInitialText(std::string text);
    bool addURL(std::string url);
    bool addImage(base::Data png);
    void setCompletionHandler(std::function<void(ComposeResult)> handler) { m_completion = std::move(handler); }
    void finish(ComposeResult result);

protected:
    using Composer::Composer;

private:
    std::function<void(ComposeResult)> m_completion;
};

// The platform's side: which composers can be made, and what was made.
class ComposerService {
public:
    virtual ~ComposerService() = default;
    virtual bool canMake(ComposerRecord::Kind kind) const = 0;
    virtual bool isSocialServiceAvailable(std::string_view service) const = 0;
    virtual void composerMade(std::shared_ptr<ComposerRecord> record, base::Object* composer) = 0;
};

class FakeComposerService final : public ComposerService {
public:
    bool canMake(ComposerRecord::Kind kind) const override;
    bool isSocialServiceAvailable(std::string_view service) const override;
    void composerMade(std::shared_ptr<ComposerRecord> record, base::Object* composer) override;

    void setCanMake(ComposerRecord::Kind kind, bool can);
    void setSocialServiceAvailable(std::string_view service, bool available);
    // Every composer made, in order, and the composer while it is alive.
    std::vector<std::shared_ptr<const ComposerRecord>> records() const;
    base::RefPtr<base::Object> composer(size_t index) const { return m_composers.at(index).get(); }
    template <typename T> base::RefPtr<T> composerOf(size_t index) const {
        return base::dynamicPointerCast<T>(composer(index));
    }

private:
    bool m_canMake[3] = {true, true, true};
    std::vector<std::string> m_unavailableSocial;
    std::vector<std::shared_ptr<ComposerRecord>> m_records;
    std::vector<base::WeakPtr<base::Object>> m_composers;
};

using Composers = ServiceSlot<ComposerService, FakeComposerService>;

}  // namespace svc
