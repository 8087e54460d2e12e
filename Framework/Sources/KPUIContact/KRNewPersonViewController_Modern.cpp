/*
 * Shows an always-editing card for a new contact, or an access-denied view until contacts access
 * is granted. The card is built on first use: the record is found or made, then the database
 * handle, then the contact with its group, and the card gets a copy of that contact. loadView and
 * accessChanged both show the card through showCardView. The card's end returns through the
 * contact delegate and is passed on as a record or null.
 */
#include "KPUIContact/KRNewPersonViewController_Modern.h"

#include "KPUIContact/KPMutableContact.h"
#include "KRFrameworkBundles.h"
#include "KRPrivacyAdditions.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRVCardRecord.h"
#include "Toolkit/Screen.h"
#include "Toolkit/View.h"

using base::Ref;
using base::RefPtr;

namespace {
// Shared by the encoder and the decoder; with another key, state saved earlier would restore no
// person.
constexpr std::string_view kRecordKey = "kKRNewPersonRecordKey";
}  // namespace

KRNewPersonViewController_Modern::KRNewPersonViewController_Modern() {
    setTitle(KRLocalizedFrameworkString("CREATE_NEW_CONTACT_TITLE"));
    if (KRKinrollGetAuthorizationStatus() == kKRAuthorizationStatusNotDetermined) {
        // Weak, so a pending request does not keep a dismissed controller alive. The strong
        // reference is taken on the main queue and lasts through accessChanged; if the controller
        // is gone by then, the answer is dropped.
        base::WeakPtr<KRNewPersonViewController_Modern> weak(this);
        KRKinrollRequestAccessWithCompletion(nullptr, [weak](bool, RefPtr<KRError>) {
            base::MainQueue::async([weak] {
                if (RefPtr<KRNewPersonViewController_Modern> self = weak.get()) self->accessChanged();
            });
        });
    }
}

Ref<KRNewPersonViewController_Modern> KRNewPersonViewController_Modern::initWithFormfileName_bundle_style(
    const std::optional<std::string>&, base::Bundle*, int64_t) {
    return base::adoptRef(new KRNewPersonViewController_Modern());
}

KRNewPersonViewController_Modern::~KRNewPersonViewController_Modern() {
    // Something else may still hold the card, so its delegate is cleared first; otherwise it could
    // report to a destroyed owner.
    if (m_contactViewController) m_contactViewController->setContactDelegate(nullptr);
    m_contactViewController = nullptr;
    m_kinroll = nullptr;
}

// The first call settles the handle, and a group or person set later does not change it. The
// parent source is not asked: loadContactViewController makes the person in that source first, and
// the handle then comes from the person.
KRKinrollRef KRNewPersonViewController_Modern::kinroll() {
    if (!m_kinroll) {
        if (RefPtr<KRRecord> group = m_parentGroup.get()) m_kinroll = KRRecordGetKinroll(group.get());
        else if (m_displayedPerson) m_kinroll = KRRecordGetKinroll(m_displayedPerson.get());
    }
    if (!m_kinroll) m_kinroll = KRKinrollCreateWithOptionsAndPolicy(nullptr, 1);
    return m_kinroll.get();
}

// ---- The card ------------------------------------------------------------------------

KRContactViewController* KRNewPersonViewController_Modern::contactViewController() {
    if (!m_contactViewController) loadContactViewController();
    return m_contactViewController.get();
}

void KRNewPersonViewController_Modern::loadContactViewController() {
    discardCard(m_contactViewController);
    RefPtr<KRRecord> group = m_parentGroup.get();
    // A person set by the host or restored is used as it is. Otherwise the group goes before the
    // source: with both set, the parent source is ignored, even when the group has none.
    if (!m_displayedPerson) {
        if (group) {
            // A group without a source leaves the person to be made below, in none.
            if (RefPtr<KRRecord> source = KRGroupCopySource(group.get()))
                m_displayedPerson = KRPersonCreateInSource(source.get());
        } else if (RefPtr<KRRecord> source = m_parentSource.get()) {
            m_displayedPerson = KRPersonCreateInSource(source.get());
        } else {
            m_displayedPerson = KRPersonCreate();
        }
    }

    // Asked for only once the person has had its chance to be made, because kinroll() may take the
    // handle from it.
    KRKinrollRef handle = kinroll();
    // No record: a new one, in no source.
    Ref<KPMutableContact> contact = KPMutableContact::contactWithRecord(m_displayedPerson.get());
    // A contact that already has a database keeps it; a difference is only logged, and the card is
    // still built.
    if (!contact->kinroll()) contact->setKinroll(handle);
    if (contact->kinroll() != handle)
        KR_LOG_DIAGNOSTIC(base::format("New-person card edits a contact of database %@ with database %@",
                                       base::format("%p", static_cast<const void*>(contact->kinroll())),
                                       base::format("%p", static_cast<const void*>(handle))));
    // Written with the record when the card saves it.
    if (group) contact->addToGroup(group.get());

    // The card gets a copy, so the database and the group have to be set on the contact before
    // this line.
    Ref<KRContactViewController> card = KRContactViewController::initWithContact(contact->copy());
    card->setAllowsEditing(true);
    card->setMergeContact(m_mergeContact.get());
    // Only a delegate set by now hears of the card's end.
    if (m_newPersonViewDelegate.unsafeGet()) card->setContactDelegate(this);
    if (KRPresenterDelegate* presenter = m_presentingDelegate.unsafeGet()) card->setPresentingDelegate(presenter);
    addChildViewController(card.ptr());
    m_contactViewController = card;
    card->setEditing_animated(true, false);
    if (m_styleProvider) card->applyStyleProvider(*m_styleProvider);
}

void KRNewPersonViewController_Modern::showCardView() {
    showCardInNewView(*this, contactViewController());
    // With the flag set and the denied view gone, neither branch of accessChanged applies any
    // more, so a repeated answer changes nothing.
    m_isRealViewLoaded = true;
    m_accessDeniedView = nullptr;
}

void KRNewPersonViewController_Modern::loadView() {
    const KRAuthorizationStatus status = KRKinrollGetAuthorizationStatus();
    if (status != kKRAuthorizationStatusAuthorized) {
        if (!m_accessDeniedView) {
            m_accessDeniedView =
                KRAccessDeniedView::initWithFrame(tk::Rect{{0, 0}, tk::Screen::mainScreen().applicationFrame().size});
            m_accessDeniedView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth |
                                                    tk::ViewAutoresizingFlexibleHeight);
        }
        KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(m_accessDeniedView.get(), status);
        setView(m_accessDeniedView);
    } else if (!m_isRealViewLoaded) {
        showCardView();
    }
    // Runs in the denied case too. setEditing_animated asks for the card, so the card and its
    // record are made here even before access is granted.
    setEditing_animated(true, false);
}

void KRNewPersonViewController_Modern::setEditing_animated(bool, bool) {
    tk::ViewController::setEditing_animated(true, false);
    contactViewController()->setEditing_animated(true, false);
}

void KRNewPersonViewController_Modern::accessChanged() {
    const KRAuthorizationStatus status = KRKinrollGetAuthorizationStatus();
    // The same two steps as in loadView. Otherwise the denied view is only refreshed, and nothing
    // happens when there is none.
    if (!m_isRealViewLoaded && status == kKRAuthorizationStatusAuthorized) {
        showCardView();
        setEditing_animated(true, false);
    } else if (m_accessDeniedView) {
        KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(m_accessDeniedView.get(), status);
    }
}

void KRNewPersonViewController_Modern::contactViewController_didCompleteWithContact(KRContactViewController*,
                                                                                    KPContact* contact) {
    // The delegate may release this controller during the call, so it holds a reference to itself
    // until the method returns.
    Ref<KRNewPersonViewController_Modern> keep(*this);
    auto delegate = m_newPersonViewDelegate.lock();
    if (!delegate) return;
    // Done that stored nothing (nothing was entered) reports no record, as Cancel does.
    KRRecordRef person =
        contact && contact->kinroll() && contact->recordID() != kKRRecordInvalidID ? contact->record() : nullptr;
    delegate->newPersonViewController_didCompleteWithNewPerson(this, person);
}

// ---- State restoration ---------------------------------------------------------------

void KRNewPersonViewController_Modern::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRNewPersonViewController::encodeRestorableStateWithCoder(coder);
    if (m_displayedPerson)
        coder.encodeData_forKey(KRVCardRecord::initWithRecord(m_displayedPerson.get())->vCardRepresentationForMode(1),
                                std::string(kRecordKey));
}

void KRNewPersonViewController_Modern::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRNewPersonViewController::decodeRestorableStateWithCoder(coder);
    if (!coder.containsValueForKey(std::string(kRecordKey))) return;
    // Data that yields no card leaves the displayed person unchanged. A restored person counts as
    // set, so the card built later makes none in the group's or parent source.
    if (RefPtr<KRVCardRecord> card =
            KRVCardRecord::initWithVCardRepresentation(coder.decodeDataForKey(std::string(kRecordKey))))
        m_displayedPerson = card->record();
}
