#pragma once
// Shares the contact of a legacy card: its vCard attached to a mail or a text
// message, or, for a location card, a post with the place's link. The ways the
// device can use are offered in a sheet (the only one runs at once); the
// composers are filled and held here until they finish.
//
//   auto sharing = KRPersonTableViewSharingDelegate::init();
//   sharing->setHelper(helper);
//   if (sharing->canShareContact()) sharing->shareContact(sender);
//
// The helper is not retained. Main thread only.

#include "KRPersonViewController.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"
#include "KRUnknownPersonViewControllerDelegate.h"

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Base/Value.h"
#include "ContactsDatabase/KRTypes.h"
#include "Services/Composers.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/Image.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KRActionSheetDelegate;
class KRPersonViewControllerHelper;

// vCard export modes of the database's writer.
inline constexpr int kKRVCardExportModeVersion21 = 0;
inline constexpr int kKRVCardExportModeDefault = 1;

class KRPersonTableViewSharingDelegate final : public base::Object,
                                               public svc::MailComposerDelegate,
                                               public svc::MessageComposerDelegate {
public:
    static base::Ref<KRPersonTableViewSharingDelegate> init();
    ~KRPersonTableViewSharingDelegate() override;

    KRPersonViewControllerHelper* helper() const;
    void setHelper(KRPersonViewControllerHelper* helper);
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }

    // The mail's subject and the post's text.
    const std::string& shareMessageSubject() const { return m_subject; }
    void setShareMessageSubject(std::string subject) { m_subject = std::move(subject); }
    const std::optional<std::string>& shareMessageBody() const { return m_body; }
    void setShareMessageBody(std::optional<std::string> body) { m_body = std::move(body); }
    bool shareMessageBodyIsHTML() const { return m_bodyIsHTML; }
    void setShareMessageBodyIsHTML(bool html) { m_bodyIsHTML = html; }
    const std::optional<std::string>& shareLocationURL() const { return m_locationURL; }
    void setShareLocationURL(std::optional<std::string> url) { m_locationURL = std::move(url); }
    tk::Image* shareLocationSnapshotImage() const { return m_snapshot.get(); }
    void setShareLocationSnapshotImage(base::RefPtr<tk::Image> image) { m_snapshot = std::move(image); }
    using SocialCallback = std::function<void(svc::SocialComposer*)>;
    const SocialCallback& willTweetLocationCallback() const { return m_willTweet; }
    void setWillTweetLocationCallback(SocialCallback callback) { m_willTweet = std::move(callback); }
    const SocialCallback& willWeiboLocationCallback() const { return m_willWeibo; }
    void setWillWeiboLocationCallback(SocialCallback callback) { m_willWeibo = std::move(callback); }

    // ---- Sharing
    // Whether the share action exists: a way of messages or mail, else a post
    // of a location card.
    bool canShareContact();
    void shareContact(base::Object* sender) { shareContactFromButtonItem_sender(nullptr, sender); }
    void shareContactFromButtonItem(tk::BarButtonItem* item) { shareContactFromButtonItem_sender(item, nullptr); }
    // The item is not used for placing the sheet; the sender's button is.
    void shareContactFromButtonItem_sender(tk::BarButtonItem* item, base::Object* sender);
    void shareContactByEmail(base::Object* sender);
    void shareContactByTextMessage(base::Object* sender);
    void shareLocationOnTwitter(base::Object* sender);
    void shareLocationOnWeibo(base::Object* sender);
    void shareActionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index);

    bool canSendMMS();
    bool canSendMail();
    bool canTweet();
    bool canWeibo();

    // ---- The vCard
    void getVCardData_exportMode_fileName(base::Data* data, int mode, std::string* fileName);
    // "%@.vcf" after the displayed person.
    std::string vCardFileName();
    // A new, unsaved person holding the values of every given person.
    static base::Ref<KRUIPerson> _fakePersonForMergedPeople(const std::vector<base::Ref<KRUIPerson>>& people);
    // The export mode of a text message's vCard as the carrier settings ask.
    static int messageExportMode();

    // ---- The post
    // The subject cut for a post: longer than 140 user-perceived characters,
    // it ends at the last space within the first 138 (else after 138) with " …".
    static std::string postText(std::string_view subject);

    // ---- Composers
    void mailComposeController_didFinishWithResult_error(svc::MailComposer* composer, svc::ComposeResult result,
                                                         const std::string& error) override;
    void messageComposeViewController_didFinishWithResult(svc::MessageComposer* composer,
                                                          svc::ComposeResult result) override;
    // The composers held until they finish.
    svc::MailComposer* mailComposer() const { return m_mailComposer.get(); }
    svc::MessageComposer* messageComposer() const { return m_messageComposer.get(); }
    svc::SocialComposer* socialComposer() const { return m_socialComposer.get(); }
    // The sheet delegate while a sheet of ways is up.
    KRActionSheetDelegate* sheetDelegate() const { return m_sheetDelegate.get(); }

private:
    KRPersonTableViewSharingDelegate();
    struct Way {
        const char* titleKey;
        const char* operation;
        void (KRPersonTableViewSharingDelegate::*run)(base::Object*);
    };
    // Every way, in the order they are offered.
    static const std::vector<Way>& allWays();
    std::vector<Way> availableWays();
    void shareLocationWithService(std::string_view service, const SocialCallback& callback);
    KRPersonViewControllerDelegate* personViewDelegate() const;
    KRUnknownPersonViewControllerDelegate* unknownPersonViewDelegate() const;
    base::RefPtr<KRUIPerson> sharedPerson();

    base::WeakPtr<base::Object> m_helper;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    std::string m_subject;
    std::optional<std::string> m_body;
    bool m_bodyIsHTML = false;
    std::optional<std::string> m_locationURL;
    base::RefPtr<tk::Image> m_snapshot;
    SocialCallback m_willTweet;
    SocialCallback m_willWeibo;
    base::RefPtr<KRActionSheetDelegate> m_sheetDelegate;
    // The operation names of the shown sheet's buttons, in order.
    std::vector<std::string> m_sheetOperations;
    base::RefPtr<svc::MailComposer> m_mailComposer;
    base::RefPtr<svc::MessageComposer> m_messageComposer;
    base::RefPtr<svc::SocialComposer> m_socialComposer;
};
