/*
 * Turns the person on a legacy card into a vCard, or a location card into a post, and fills a
 * composer with it. A share request is first reduced to the ways the device can use: a single way
 * runs at once, while several go into a sheet whose button index leads back, through a list of
 * operation names, to the method to run. Mail and text messages take their attachment from the
 * same export routine, and both kinds of post go through one shared method. A filled composer
 * stays in a member until its finish callback clears it. The card's helper is held weakly, so code
 * that starts from it has to cope with null.
 */
#include "KRPersonTableViewSharingDelegate.h"

#include "KRActionSheet.h"
#include "KRActionSheetDelegate.h"
#include "KRAutorotation.h"
#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRPersonViewControllerHelper.h"
#include "KRPopoverManager.h"
#include "KRShareContactActivityItem.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"
#include "KRUnknownPersonViewController.h"

#include "Base/Format.h"
#include "Base/Preferences.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRDynamicLoader.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRVCardExporter.h"
#include "Toolkit/Device.h"
#include "Toolkit/Window.h"

namespace {

// A subject of up to 140 characters is posted whole. A longer one keeps at most 138, because the
// space and the ellipsis added after the cut take the other two.
constexpr size_t kPostLengthLimit = 140;
constexpr size_t kPostCutLength = 138;

}  // namespace

base::Ref<KRPersonTableViewSharingDelegate> KRPersonTableViewSharingDelegate::init() {
    return base::adoptRef(new KRPersonTableViewSharingDelegate);
}

// The localized mail subject is only the starting value. The same member is the text of a location
// post, so a location card's caller can replace it through setShareMessageSubject.
KRPersonTableViewSharingDelegate::KRPersonTableViewSharingDelegate()
    : m_subject(KRLocalizedFrameworkString("SHARE_CONTACT_EMAIL_SUBJECT")) {}

KRPersonTableViewSharingDelegate::~KRPersonTableViewSharingDelegate() {
    // A composer can outlive this object if something else holds it, so it must not keep a pointer
    // back here. The social composer needs no such step, as its handler holds a weak pointer.
    if (m_mailComposer) m_mailComposer->setMailComposeDelegate(nullptr);
    if (m_messageComposer) m_messageComposer->setMessageComposeDelegate(nullptr);
}

KRPersonViewControllerHelper* KRPersonTableViewSharingDelegate::helper() const {
    // The inner get gives a temporary strong reference and the outer one a raw pointer, so the
    // result is not kept alive for the caller. Code that needs the helper across longer work takes
    // its own reference, as the sheet code does. The result is null once the helper is gone.
    return dynamic_cast<KRPersonViewControllerHelper*>(m_helper.get().get());
}

void KRPersonTableViewSharingDelegate::setHelper(KRPersonViewControllerHelper* helper) { m_helper = helper; }

// ---- What the device can do

bool KRPersonTableViewSharingDelegate::canSendMMS() {
    KRCapabilitiesManager& capabilities = KRCapabilitiesManager::defaultCapabilitiesManager();
    return capabilities.isMMSConfigured() || capabilities.isMsgwaveConfigured();
}

bool KRPersonTableViewSharingDelegate::canSendMail() {
    return KRCapabilitiesManager::defaultCapabilitiesManager().isEmailConfigured();
}

bool KRPersonTableViewSharingDelegate::canTweet() {
    // Posts exist for location cards only. Without a helper this is false, which leaves just mail
    // and text messages.
    KRPersonViewControllerHelper* card = helper();
    return card && card->isLocation() && KRCapabilitiesManager::defaultCapabilitiesManager().isTwitterServiceAvailable();
}

bool KRPersonTableViewSharingDelegate::canWeibo() {
    KRPersonViewControllerHelper* card = helper();
    return card && card->isLocation() && KRCapabilitiesManager::defaultCapabilitiesManager().isWeiboServiceAvailable();
}

bool KRPersonTableViewSharingDelegate::canShareContact() {
    // These are the same four tests that availableWays makes, so true here means a share request
    // made in the same state finds at least one way.
    if (canSendMMS() || canSendMail()) return true;
    return canTweet() || canWeibo();
}

// ---- Offering the ways

const std::vector<KRPersonTableViewSharingDelegate::Way>& KRPersonTableViewSharingDelegate::allWays() {
    using Self = KRPersonTableViewSharingDelegate;
    // The order here is the order of the sheet's buttons and must match the flags in
    // availableWays. The operation string is the key by which a clicked button is matched to its
    // method, so it has to be unique.
    static const std::vector<Way> ways{
        {"SHARE_CONTACT_VIA_EMAIL", "shareContactByEmail:", &Self::shareContactByEmail},
        {"SHARE_CONTACT_VIA_TEXT_MESSAGE", "shareContactByTextMessage:", &Self::shareContactByTextMessage},
        {"SHARE_LOCATION_ON_TWITTER", "shareLocationOnTwitter:", &Self::shareLocationOnTwitter},
        {"SHARE_LOCATION_ON_WEIBO", "shareLocationOnWeibo:", &Self::shareLocationOnWeibo},
    };
    return ways;
}

std::vector<KRPersonTableViewSharingDelegate::Way> KRPersonTableViewSharingDelegate::availableWays() {
    // The flags run parallel to allWays, so a new way needs its flag at the same position. A
    // location card with mail and Weibo only gives {true, false, false, true} and a result of two
    // ways.
    const bool available[] = {canSendMail(), canSendMMS(), canTweet(), canWeibo()};
    std::vector<Way> ways;
    for (size_t i = 0; i < allWays().size(); ++i)
        if (available[i]) ways.push_back(allWays()[i]);
    return ways;
}

void KRPersonTableViewSharingDelegate::shareContactFromButtonItem_sender(tk::BarButtonItem*, base::Object* sender) {
    // Keeps this object alive to the end of the call, even if running a way or showing the sheet
    // drops the owner's reference.
    base::Ref<KRPersonTableViewSharingDelegate> keep(*this);
    const std::vector<Way> ways = availableWays();
    if (ways.empty()) return;
    // A single way needs no sheet, so it also runs before the helper is required below.
    if (ways.size() == 1) {
        (this->*ways.front().run)(sender);
        return;
    }
    base::RefPtr<KRPersonViewControllerHelper> card = helper();
    if (!card) return;
    if (m_sheetDelegate) m_sheetDelegate = nullptr;
    // Routes the sheet's clicks to shareActionSheet_clickedButtonAtIndex, and is held in a member
    // until that method clears it.
    m_sheetDelegate = KRActionSheetDelegate::initWithActionSheetTarget_action(
        this, KR_SHEET_ACTION(KRPersonTableViewSharingDelegate, shareActionSheet_clickedButtonAtIndex));
    const bool location = card->isLocation();
    base::Ref<KRActionSheet> sheet = KRActionSheet::init();
    sheet->setTitle(KRLocalizedFrameworkString(location ? "SHARE_LOCATION_SHEET_TITLE" : "SHARE_CONTACT_SHEET_TITLE"));
    // Filled in step with the buttons, so that a button's index is also the index of its operation
    // name.
    m_sheetOperations.clear();
    for (const Way& way : ways) {
        sheet->addButtonWithTitle(KRLocalizedFrameworkString(way.titleKey));
        m_sheetOperations.emplace_back(way.operation);
    }
    // Cancel goes in last so that it does not shift the ways: with two of them, the ways are
    // buttons 0 and 1, Cancel is 2, and the list of operations has two entries.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(KRLocalizedFrameworkString("CANCEL")));
    // The sheet gets the address of the member, not a copy, so the vector has to stay in place
    // while the sheet can use it.
    sheet->setKr_context(&m_sheetOperations);
    sheet->setDelegate(m_sheetDelegate.get());

    const bool tablet = tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet;
    tk::ViewController* controller = card->viewController();
    // On a tablet, a location card shows the sheet in its controller's view, and another card that
    // is not in a popover shows it from the sender. All other cases use the view the card picks.
    // The sender is null when the request came through shareContactFromButtonItem.
    if (tablet && location) {
        sheet->setActionSheetStyle(1);
        sheet->showInView(controller ? controller->view() : nullptr);
    } else if (tablet && !card->hasPopoverController()) {
        KRPopoverManager::actionSheet_showFromView_animated_direction_autorotate(
            sheet.ptr(), dynamic_cast<tk::View*>(sender), true, 2, true);
    } else {
        sheet->showInView(card->viewForActionSheet());
    }
    card->setActiveDialog(sheet.ptr());
}

void KRPersonTableViewSharingDelegate::shareActionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    if (!sheet) return;
    // The sheet and this object are both held to the end, since the way run below and the clearing
    // of the delegate can release other references to them.
    base::Ref<tk::ActionSheet> keepSheet(*sheet);
    base::Ref<KRPersonTableViewSharingDelegate> keep(*this);
    // Cancel, a negative index or one past the list runs nothing, but the cleanup at the end still
    // happens.
    if (index != sheet->cancelButtonIndex() && index >= 0 && size_t(index) < m_sheetOperations.size()) {
        const std::string operation = m_sheetOperations[size_t(index)];
        // The lookup goes by name because the sheet may have left ways out. With mail and Weibo
        // only, button 1 is Weibo, while entry 1 of allWays is the text message.
        for (const Way& way : allWays()) {
            if (operation == way.operation) {
                (this->*way.run)(this);
                break;
            }
        }
    }
    // The sheet lets go of its delegate before the member's reference to it is dropped, so it is
    // not left pointing at a freed object.
    sheet->setDelegate(nullptr);
    m_sheetDelegate = nullptr;
}

// ---- The vCard

KRPersonViewControllerDelegate* KRPersonTableViewSharingDelegate::personViewDelegate() const {
    // The delegate is reached through the card's view controller, and only if that controller
    // implements the optional owner method. Callers see null both for that case and for a missing
    // helper or delegate.
    KRPersonViewControllerHelper* card = helper();
    auto* owner =
        card ? base::implements<KRPersonViewControllerHelperOwner::Opt_personViewDelegate>(card->viewController())
             : nullptr;
    return owner ? owner->personViewDelegate() : nullptr;
}

KRUnknownPersonViewControllerDelegate* KRPersonTableViewSharingDelegate::unknownPersonViewDelegate() const {
    KRPersonViewControllerHelper* card = helper();
    auto* owner =
        card ? base::implements<KRPersonViewControllerHelperOwner::Opt_unknownPersonViewDelegate>(card->viewController())
             : nullptr;
    return owner ? owner->unknownPersonViewDelegate() : nullptr;
}

base::Ref<KRUIPerson> KRPersonTableViewSharingDelegate::_fakePersonForMergedPeople(
    const std::vector<base::Ref<KRUIPerson>>& people) {
    base::Ref<KRUIPerson> merged = KRUIPerson::person();
    for (const base::Ref<KRUIPerson>& person : people) merged->mergeValuesFromRecord(person->record());
    return merged;
}

base::RefPtr<KRUIPerson> KRPersonTableViewSharingDelegate::sharedPerson() {
    // A record supplied by a delegate wins over what the card displays. The unknown-person
    // delegate is asked only when there is no person view delegate at all; one that exists but
    // supplies nothing leads straight to the displayed people.
    KRRecordRef supplied = nullptr;
    if (KRPersonViewControllerDelegate* delegate = personViewDelegate()) {
        if (auto* source = base::implements<KRPersonViewControllerDelegate::Opt_personForVCardRepresentation>(delegate))
            supplied = source->personForVCardRepresentation();
    } else if (KRUnknownPersonViewControllerDelegate* unknown = unknownPersonViewDelegate()) {
        if (auto* source =
                base::implements<KRUnknownPersonViewControllerDelegate::Opt_personForVCardRepresentation>(unknown))
            supplied = source->personForVCardRepresentation();
    }
    if (supplied) return KRUIPerson::personWithKRPerson(supplied);
    KRPersonViewControllerHelper* card = helper();
    if (!card) return nullptr;
    // The merged person is a temporary, which lives until the returned RefPtr has taken its own
    // reference.
    if (card->displayedPeople().size() >= 2) return _fakePersonForMergedPeople(card->displayedPeople()).ptr();
    return card->displayedPerson();
}

// Either output may be null and is then skipped. With nobody to share, the data is set to empty
// and the file name is built without a display name.
void KRPersonTableViewSharingDelegate::getVCardData_exportMode_fileName(base::Data* data, int mode,
                                                                        std::string* fileName) {
    // Held for the whole call because the record below is a raw handle taken from it, and a merged
    // person has no other owner.
    base::RefPtr<KRUIPerson> person = sharedPerson();
    KRRecordRef record = person ? person->record() : nullptr;
    if (fileName) {
        // The name goes into a file name: made safe as for any shared contact.
        const std::string base = KRShareContactActivityItem::attachmentBaseNameForDisplayName(
            record ? KRPersonCopyCompositeName(record) : std::nullopt);
        // A base name of "Cafe" becomes "Cafe.loc.vcf" on a location card and "Cafe.vcf" on any
        // other.
        KRPersonViewControllerHelper* card = helper();
        *fileName = base::format(card && card->isLocation() ? "%@.loc.vcf" : "%@.vcf", base);
    }
    if (data) *data = record ? KRVCardExporter::vCardRepresentationOfRecord(record, mode) : base::Data();
}

std::string KRPersonTableViewSharingDelegate::vCardFileName() {
    // Takes the displayed person directly: delegates are not asked, people are not merged and
    // ".loc" is not added, so the name can differ from the one given to a composer.
    KRPersonViewControllerHelper* card = helper();
    KRUIPerson* person = card ? card->displayedPerson() : nullptr;
    return base::format("%@.vcf",
                        KRShareContactActivityItem::attachmentBaseNameForDisplayName(
                            person && person->record() ? KRPersonCopyCompositeName(person->record()) : std::nullopt));
}

int KRPersonTableViewSharingDelegate::messageExportMode() {
    const std::optional<base::Dictionary> mms = base::Preferences::carrier()->dictionaryForKey("MMS");
    // A missing dictionary or a value that is not a boolean counts as false. Note that the default
    // mode is 1 and version 2.1 is 0, so a zero mode does not mean the default.
    const bool version21 = mms && mms->get("vCard21ExportModeEnabled").asBoolean().value_or(false);
    return version21 ? kKRVCardExportModeVersion21 : kKRVCardExportModeDefault;
}

// ---- Mail and messages

void KRPersonTableViewSharingDelegate::shareContactByEmail(base::Object*) {
    base::Ref<KRPersonTableViewSharingDelegate> keep(*this);
    // The composer's library has to be loaded before a composer is made. If loading fails, the
    // share ends before any vCard is built.
    if (!KRDynamicLoader::loadLibraryAtPath(kKRMailComposerLibraryPath)) return;
    base::Data data;
    std::string fileName;
    getVCardData_exportMode_fileName(&data, kKRVCardExportModeDefault, &fileName);
    base::RefPtr<svc::MailComposer> composer = svc::MailComposer::make();
    if (!composer) return;
    composer->setAutorotates(KRKinrollShouldAllowAutorotation());
    // The data and the name are moved into the composer and must not be read after this.
    composer->addAttachmentData(std::move(data), "text/x-vcard", std::move(fileName));
    composer->setMessageBody(m_body.value_or(std::string()), m_bodyIsHTML);
    composer->setSubject(m_subject);
    composer->setMailComposeDelegate(this);
    composer->setShowsKeyboard(true);
    if (m_styleProvider) composer->setPresentationStyle(int(m_styleProvider->composeModalPresentationStyle()));
    // An earlier composer is detached before it is replaced, so its late finish no longer reaches
    // this object.
    if (m_mailComposer) m_mailComposer->setMailComposeDelegate(nullptr);
    m_mailComposer = composer;
}

void KRPersonTableViewSharingDelegate::mailComposeController_didFinishWithResult_error(svc::MailComposer* composer,
                                                                                       svc::ComposeResult,
                                                                                       const std::string&) {
    base::Ref<KRPersonTableViewSharingDelegate> keep(*this);
    // Only the composer held now clears the member; a finish from any other leaves the current one
    // in place.
    if (composer && composer == m_mailComposer.get()) m_mailComposer = nullptr;
    KRPersonViewControllerHelper* card = helper();
    tk::TableView* table = card ? card->controllerTableView() : nullptr;
    // Takes the keyboard away from whatever has focus in the window of the card's table, not just
    // from views inside the table.
    if (tk::Window* window = table ? table->window() : nullptr)
        if (tk::Responder* responder = window->firstResponder()) responder->resignFirstResponder();
}

void KRPersonTableViewSharingDelegate::shareContactByTextMessage(base::Object*) {
    base::Ref<KRPersonTableViewSharingDelegate> keep(*this);
    if (!KRDynamicLoader::loadLibraryAtPath(kKRMessageComposerLibraryPath)) return;
    base::Data data;
    std::string fileName;
    // Unlike mail, a text message lets the carrier settings choose the vCard version.
    getVCardData_exportMode_fileName(&data, messageExportMode(), &fileName);

    KRPersonViewControllerHelper* card = helper();
    tk::ViewController* controller = card ? card->viewController() : nullptr;
    // Here the unknown-person delegate comes first, the reverse of sharedPerson. If it exists, the
    // person view delegate is not consulted, even when the former lacks the method.
    if (KRUnknownPersonViewControllerDelegate* unknown = unknownPersonViewDelegate()) {
        using Ask = KRUnknownPersonViewControllerDelegate::
            Opt_unknownPersonViewController_shouldPresentMessageCompositionWithVCard_filename;
        // Holds the delegate while it answers, since its own code may release it. A delegate that
        // is not a base::Object gives null here and is not held.
        base::RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(unknown);
        // A delegate without the method counts as a yes. A false answer ends the share before a
        // composer is made, so the one already held is left alone.
        if (auto* ask = base::implements<Ask>(unknown)) {
            if (!ask->unknownPersonViewController_shouldPresentMessageCompositionWithVCard_filename(
                    dynamic_cast<KRUnknownPersonViewController*>(controller), data, fileName))
                return;
        }
    } else if (KRPersonViewControllerDelegate* delegate = personViewDelegate()) {
        using Ask =
            KRPersonViewControllerDelegate::Opt_personViewController_shouldPresentMessageCompositionWithVCard_filename;
        base::RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
        if (auto* ask = base::implements<Ask>(delegate)) {
            if (!ask->personViewController_shouldPresentMessageCompositionWithVCard_filename(
                    dynamic_cast<KRPersonViewController*>(controller), data, fileName))
                return;
        }
    }

    base::RefPtr<svc::MessageComposer> composer = svc::MessageComposer::make();
    if (!composer) return;
    composer->setMessageComposeDelegate(this);
    // The vCard is moved only now, because the delegates above still needed to read it.
    composer->addAttachmentData(std::move(data), KRVCardDataTypeIdentifier, std::move(fileName));
    if (m_styleProvider) composer->setPresentationStyle(int(m_styleProvider->composeModalPresentationStyle()));
    // Held until it finishes.
    if (m_messageComposer) m_messageComposer->setMessageComposeDelegate(nullptr);
    m_messageComposer = composer;
}

void KRPersonTableViewSharingDelegate::messageComposeViewController_didFinishWithResult(svc::MessageComposer* composer,
                                                                                        svc::ComposeResult) {
    base::Ref<KRPersonTableViewSharingDelegate> keep(*this);
    if (composer && composer == m_messageComposer.get()) m_messageComposer = nullptr;
}

// ---- Posts of a location

std::string KRPersonTableViewSharingDelegate::postText(std::string_view subject) {
    // Each entry is the byte offset where a user-perceived character ends, so the size is the
    // character count and entry i - 1 is where character i begins.
    const std::vector<size_t> ends = base::graphemeBoundaries(subject);
    if (ends.size() <= kPostLengthLimit) return std::string(subject);
    // Cut between user-perceived characters: never inside an emoji, a flag
    // or a letter with its accents.
    size_t cut = ends[kPostCutLength - 1];
    // Walks back from character 137 to 0 and cuts before the first space it meets. If that is
    // character 130, then 130 characters are kept and the result has 132; with no space, 138 are
    // kept and the result has 140. Testing before the decrement stops the unsigned index from
    // wrapping inside the loop.
    for (size_t i = kPostCutLength; i-- > 0;) {
        const size_t begin = i == 0 ? 0 : ends[i - 1];
        if (subject.substr(begin, ends[i] - begin) == " ") {
            cut = begin;
            break;
        }
    }
    return base::format("%@ …", std::string(subject.substr(0, cut)));
}

void KRPersonTableViewSharingDelegate::shareLocationWithService(std::string_view service,
                                                                const SocialCallback& callback) {
    base::Ref<KRPersonTableViewSharingDelegate> keep(*this);
    base::RefPtr<svc::SocialComposer> composer = svc::SocialComposer::make(service);
    if (!composer) return;
    // This object holds the composer and the composer holds the handler, so a strong reference in
    // the handler would form a cycle.
    base::WeakPtr<KRPersonTableViewSharingDelegate> weak(this);
    // Used only for comparison, never dereferenced. A strong reference here would make the
    // composer keep itself alive through its own handler.
    svc::SocialComposer* made = composer.get();
    composer->setCompletionHandler([weak, made](svc::ComposeResult) {
        if (base::RefPtr<KRPersonTableViewSharingDelegate> self = weak.get())
            if (self->m_socialComposer.get() == made) self->m_socialComposer = nullptr;
    });
    composer->setInitialText(postText(m_subject));
    if (m_locationURL) composer->addURL(*m_locationURL);
    if (m_snapshot) composer->addImage(tk::ImagePNGRepresentation(m_snapshot.get()));
    // Runs after the text, link and image are in place, so the callback gets the filled composer.
    // It is not stored yet, so socialComposer() still returns the previous one.
    if (callback) callback(composer.get());
    m_socialComposer = composer;
}

void KRPersonTableViewSharingDelegate::shareLocationOnTwitter(base::Object*) {
    shareLocationWithService(svc::kSocialServiceTwitter, m_willTweet);
}

void KRPersonTableViewSharingDelegate::shareLocationOnWeibo(base::Object*) {
    shareLocationWithService(svc::kSocialServiceSinaWeibo, m_willWeibo);
}
