/*
 * Runs the legacy new-contact editor by joining a helper, which holds the displayed person and the
 * database handle, to a data source, which holds the card being edited. Loading the view supplies
 * a blank record when no person is set; Done then ends the open edits, writes them into the
 * record, adds it to the handle and saves. Cancel and the save on suspension work on that same
 * record, so its ID and its handle tell each path how far an earlier save got. The authorization
 * status decides whether the card or the access-denied view is loaded.
 */
#include "KRNewPersonViewController_Legacy.h"

#include "KRFrameworkBundles.h"
#include "KRPrivacyAdditions.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRVCardRecord.h"
#include "Toolkit/Application.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Screen.h"

using base::Ref;
using base::RefPtr;

namespace {

// Shared by encoding and decoding: a coder without this key leaves the editor's person as it was.
constexpr const char* kRecordKey = "kKRNewPersonRecordKey";

// A save can fail with no error object, as when it reports success but the person has no valid
// record ID; the log line then ends in an empty text.
std::string errorText(const RefPtr<KRError>& error) { return error ? error->description() : std::string(); }

}  // namespace

// ---- Making ----------------------------------------------------------------------------

Ref<KRNewPersonViewController_Legacy> KRNewPersonViewController_Legacy::initWithFormfileName_bundle_style(
    const std::optional<std::string>&, base::Bundle*, int64_t style) {
    return base::adoptRef(new KRNewPersonViewController_Legacy(style));
}

// Members are initialised in the header's order, so the helper is handed a controller whose data
// source does not exist yet. The body ties the two together once both are there.
KRNewPersonViewController_Legacy::KRNewPersonViewController_Legacy(int64_t style)
    : m_helper(KRPersonViewControllerHelper::initWithViewController_style(this, style)),
      m_dataSource(KRPersonTableViewDataSource::init()) {
    setTitle(KRLocalizedFrameworkString("CREATE_NEW_CONTACT_TITLE"));
    // The data source must edit through the handle that savePerson later saves, so it is taken
    // from the helper.
    m_dataSource->setKinroll(m_helper->kinroll());
    m_dataSource->setDelegate(m_helper.ptr());
    m_dataSource->setStyleProvider(m_helper->styleProvider());
    m_dataSource->setAllowsEditing(true);
    m_helper->setDataSource(m_dataSource.ptr());
    // Editing is this controller's to switch.
    m_helper->setAutomaticallySetEditing(false);

    setShowsCancelButton(true);
    if (KRStyleProviderProtocol* style = m_helper->styleProvider())
        if (style->presentModalViewInPopover()) setModalInPopover(true);
    updateNavigationButtons();

    // The observers and the access request hold the editor weakly, so none of them keeps it alive.
    // Each takes a strong reference for the length of its call.
    base::WeakPtr<KRNewPersonViewController_Legacy> weak = this;
    auto& center = base::NotificationCenter::defaultCenter();
    m_willTerminateObserver =
        center.addObserver(tk::ApplicationWillTerminateNotification, nullptr, [weak](const base::Notification&) {
            if (RefPtr<KRNewPersonViewController_Legacy> strong = weak.get()) strong->applicationWillTerminate();
        });
    m_suspendObserver =
        center.addObserver(tk::ApplicationWillSuspendNotification, nullptr, [weak](const base::Notification&) {
            if (RefPtr<KRNewPersonViewController_Legacy> strong = weak.get()) strong->applicationWillSuspend();
        });
    m_resumeObserver =
        center.addObserver(tk::ApplicationDidResumeNotification, nullptr, [weak](const base::Notification&) {
            if (RefPtr<KRNewPersonViewController_Legacy> strong = weak.get()) strong->applicationDidResume();
        });

    // Access is requested only while the user has not decided. The answer is passed to the main
    // queue because this class is for the main thread only, and accessChanged may load a view.
    if (KRKinrollGetAuthorizationStatus() == kKRAuthorizationStatusNotDetermined) {
        KRKinrollRequestAccessWithCompletion(nullptr, [weak](bool, RefPtr<KRError>) {
            base::MainQueue::async([weak] {
                if (RefPtr<KRNewPersonViewController_Legacy> strong = weak.get()) strong->accessChanged();
            });
        });
    }
}

KRNewPersonViewController_Legacy::~KRNewPersonViewController_Legacy() {
    m_newPersonViewDelegate = nullptr;
    // The data source is reference counted and handed out by dataSource(), so it can outlive the
    // editor; it must not go on calling the helper.
    m_dataSource->setDelegate(nullptr);
}

// ---- Person, group and look ---------------------------------------------------------------

void KRNewPersonViewController_Legacy::setKinroll(KRKinrollRef kinroll) {
    m_helper->setKinroll(kinroll);
    // Read back from the helper instead of using the argument, so the two companions cannot end up
    // with different handles. setStyleProvider does the same with the style.
    m_dataSource->setKinroll(m_helper->kinroll());
}

KRRecordRef KRNewPersonViewController_Legacy::displayedPerson() const {
    KRUIPerson* person = m_helper->displayedPerson();
    return person ? person->record() : nullptr;
}

void KRNewPersonViewController_Legacy::setDisplayedPerson(KRRecordRef person) {
    m_helper->setDisplayedPerson(person ? KRUIPerson::initWithKRPerson(person) : nullptr);
}

KRRecordRef KRNewPersonViewController_Legacy::parentGroup() const {
    return m_parentContactsFilter ? m_parentContactsFilter->groupForNewRecords() : nullptr;
}

void KRNewPersonViewController_Legacy::setParentGroup(KRRecordRef group) {
    // The group the filter already answers leaves the filter untouched, along with its source for
    // new records. Without a filter, even a null group goes on and makes one with an empty group
    // list.
    if (m_parentContactsFilter && m_parentContactsFilter->groupForNewRecords() == group) return;
    KRContactsFilter::Records groups;
    if (group) groups.emplace_back(*group);
    m_parentContactsFilter = KRContactsFilter::initWithGroups_sources_kinroll(groups, {}, kinroll());
}

void KRNewPersonViewController_Legacy::setStyleProvider(KRStyleProviderProtocol* provider) {
    m_helper->setStyleProvider(provider);
    m_dataSource->setStyleProvider(m_helper->styleProvider());
}

KRRecordRef KRNewPersonViewController_Legacy::recordForNewPerson() {
    // One blank record serves the whole life of the editor, so later calls neither make a second
    // one nor tell the delegate again.
    if (m_recordForNewPerson) return m_recordForNewPerson.get();
    RefPtr<KRRecord> source = m_parentContactsFilter ? m_parentContactsFilter->sourceForNewRecords() : nullptr;
    // The filter's source comes first; without a filter, or when it names no source, the
    // database's default source is used.
    if (!source) source = KRKinrollCopyDefaultSource(kinroll());
    // Stored before the delegate is told, so a delegate that asks for the record during its
    // callback gets this one.
    m_recordForNewPerson = KRPersonCreateInSource(source.get());
    KRNewPersonViewControllerDelegate* delegate = newPersonViewDelegate();
    if (auto* d =
            base::implements<KRNewPersonViewControllerDelegate::Opt_newPersonViewController_didCreateRecordForNewPerson>(
                delegate))
        d->newPersonViewController_didCreateRecordForNewPerson(this, m_recordForNewPerson.get());
    return m_recordForNewPerson.get();
}

// ---- Done, Cancel and saving ------------------------------------------------------------

void KRNewPersonViewController_Legacy::save(base::Object* sender) {
    // loadView switches editing on, so a Done that arrives before the view was loaded does
    // nothing.
    if (!isEditing()) return;
    // The delegate may release the editor in its callback; this reference keeps it alive until the
    // method returns.
    Ref keep(*this);
    // Edits are ended before canSave is asked, so the answer is about the finished values.
    m_dataSource->endEditingTransactions();
    if (!m_dataSource->canSave()) {
        cancel(sender);
        return;
    }
    saveAndTellDelegate(true);
}

// Used for the saves the user did not ask for. A card that cannot be saved is left as it is, where
// save() would treat it as cancelled.
void KRNewPersonViewController_Legacy::attemptSaveAndTellDelegate(bool inform) {
    if (m_dataSource->canSave()) saveAndTellDelegate(inform);
}

bool KRNewPersonViewController_Legacy::saveAndTellDelegate(bool inform) {
    Ref keep(*this);
    // Held strongly so that the record passed to the delegate outlives a change of the displayed
    // person during the callback.
    RefPtr<KRUIPerson> person = m_helper->displayedPerson();
    // A record that did not reach the database is nobody's news: the editor stays.
    if (!person || !savePerson(person.get())) return false;
    KRNewPersonViewControllerDelegate* delegate = newPersonViewDelegate();
    // The answer is about the save alone, so a missing delegate still counts as success.
    if (!delegate) return true;
    // The delegate is held weakly and may let go of itself while it dismisses the editor. The cast
    // gives null for a delegate that is not a base::Object, which is then not kept.
    RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
    using Informing =
        KRNewPersonViewControllerDelegate::Opt_newPersonViewController_didCompleteWithNewPerson_informDelegate;
    // With inform false, a delegate lacking the informing variant is not called at all: it would
    // take the plain callback as the sign to dismiss an editor still in use.
    if (auto* d = base::implements<Informing>(delegate))
        d->newPersonViewController_didCompleteWithNewPerson_informDelegate(this, person->record(), inform);
    else if (inform) delegate->newPersonViewController_didCompleteWithNewPerson(this, person->record());
    return true;
}

bool KRNewPersonViewController_Legacy::savePerson(KRUIPerson* person) {
    KRKinrollRef handle = m_helper->kinroll();
    KRRecordRef record = person->record();
    m_dataSource->endEditingTransactions();
    // The edits must be in the record before it is added, linked and saved, so a failure here
    // stops before the database is touched.
    if (!m_helper->updateRecord()) {
        KR_LOG_ERROR("Saving the new contact failed: its values could not be written into the record");
        return false;
    }
    // Added once: a record saved before (on suspension), or added by a save
    // that then failed, is saved again as it stands.
    if (!person->hasValidRecordID() && KRRecordGetKinroll(record) != handle) {
        // Example: a fresh record has no valid ID and is not in this handle, so it is added. If
        // the save below then fails, the ID is still invalid but the handle now matches, so the
        // next Done skips this block.
        if (!person->addToKinroll(handle)) {
            KR_LOG_ERROR("Saving the new contact failed: it could not be added to the database");
            return false;
        }
        // A failure to join the group is only logged, and the contact is still saved. Group and
        // linking belong to the first add, so a repeated save does not run them again.
        if (KRRecordRef group = parentGroup())
            if (!person->addToGroup(group)) KR_LOG_ERROR("The new contact could not be added to its group");
        KRPersonLinker::initWithKinroll(handle)->linkNewlyAddedPerson(record);
    }
    // Works from the name updateRecord has just written, and must come before the save for its
    // result to be stored.
    person->updateNewPersonKindFromName();
    // Set before the save so that the helper does not react to the editor's own change. Every
    // failure below takes it back, or a later change from elsewhere would be ignored in its place.
    m_helper->ignoreNextLocalChange();
    RefPtr<KRError> error;
    const bool saved = KRKinrollSave(handle, &error);
    // Success without a valid record ID is treated as a failure, because the delegate would be
    // given a person the database cannot find.
    if (!saved || !person->hasValidRecordID()) {
        m_helper->cancelIgnoringNextLocalChange();
        KR_LOG_ERROR(base::format("Saving the new contact failed: %@", errorText(error)));
        return false;
    }
    return true;
}

// Reached from the Cancel button and from save() when the card cannot be saved. While editing, the
// delegate is told of the cancel even if removing the record failed.
void KRNewPersonViewController_Legacy::cancel(base::Object*) {
    Ref keep(*this);
    if (!isEditing()) return;
    m_dataSource->endEditingTransactions();
    KRUIPerson* person = m_helper->displayedPerson();
    // May be null; the removal is then skipped and only the delegate is told.
    KRKinrollRef handle = m_helper->existingKinroll();
    if (person && handle) {
        KRRecordRef record = person->record();
        if (person->hasValidRecordID()) {
            // Saved on an earlier suspension: the user never confirmed it.
            KRKinrollRemoveRecord(handle, record);
            m_helper->ignoreNextLocalChange();
            RefPtr<KRError> error;
            if (!KRKinrollSave(handle, &error)) {
                m_helper->cancelIgnoringNextLocalChange();
                KR_LOG_ERROR(base::format("Removing the cancelled new contact failed: %@", errorText(error)));
            }
        } else if (KRRecordGetKinroll(record) == handle) {
            // Added by a save that failed: it must not go in with the next save of the handle.
            KRKinrollRemoveRecord(handle, record);
        }
    }
    if (KRNewPersonViewControllerDelegate* delegate = newPersonViewDelegate()) {
        RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
        delegate->newPersonViewController_didCompleteWithNewPerson(this, nullptr);
    }
}

// ---- Access and navigation ----------------------------------------------------------------

KRAccessDeniedView* KRNewPersonViewController_Legacy::accessDeniedView() {
    // Made on first use and dropped by loadView once the real card is in place.
    if (!m_accessDeniedView) {
        m_accessDeniedView = KRAccessDeniedView::initWithFrame(tk::Screen::mainScreen().applicationFrame());
        m_accessDeniedView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    }
    return m_accessDeniedView.get();
}

// Newly granted access replaces the denied view with the card; any other status only refreshes the
// denied view, if there is one. The buttons come last, since Done may have become possible.
void KRNewPersonViewController_Legacy::accessChanged() {
    const KRAuthorizationStatus status = KRKinrollGetAuthorizationStatus();
    if (!m_isRealViewLoaded && status == kKRAuthorizationStatusAuthorized) loadView();
    else if (m_accessDeniedView)
        KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(m_accessDeniedView.get(), status);
    updateNavigationButtons();
}

// Can be called repeatedly: a button already in place is kept. The constructor calls it first, and
// accessChanged calls it again.
void KRNewPersonViewController_Legacy::updateNavigationButtons() {
    tk::NavigationItem* item = navigationItem();
    if (!item->leftBarButtonItem()) {
        tk::BarButtonItem* cancelButton = m_helper->reusableCancelButton();
        cancelButton->setTarget_action(this, TK_SELECTOR(KRNewPersonViewController_Legacy, cancel));
        item->setLeftBarButtonItem_animated(cancelButton, false);
    }
    // Done appears only once the database is available; until then the bar offers Cancel alone.
    if (!item->rightBarButtonItem() && KRKinrollIsAvailable(m_helper->existingKinroll()) == 1)
        item->setRightBarButtonItem_animated(
            tk::BarButtonItem::initWithBarButtonSystemItem_target_action(
                tk::BarButtonSystemItemDone, this, TK_SELECTOR(KRNewPersonViewController_Legacy, save)),
            false);
}

// ---- View life cycle ------------------------------------------------------------------------

void KRNewPersonViewController_Legacy::loadView() {
    const KRAuthorizationStatus status = KRKinrollGetAuthorizationStatus();
    if (status != kKRAuthorizationStatusAuthorized) {
        KRAccessDeniedView* denied = accessDeniedView();
        KRPrivacyAdditions::updateAccessDeniedView_forAuthorizationStatus(denied, status);
        setView(denied);
    } else {
        // A person set by the host or by state restoration is kept, and no blank record is made.
        // This has to come before the helper builds the card for the displayed person.
        if (!m_helper->displayedPerson()) setDisplayedPerson(recordForNewPerson());
        // The card is built once; a further call only switches editing on again.
        if (!m_isRealViewLoaded) {
            m_helper->loadViewWithPerson_allowDeletion_allowActions(m_helper->displayedPerson(), false, false);
            m_isRealViewLoaded = true;
            m_accessDeniedView = nullptr;
        }
    }
    // Done for the denied view as well: cancel() returns early when not editing, so without this
    // the delegate would never hear of a Cancel there.
    setEditing_animated(true, false);
}

void KRNewPersonViewController_Legacy::setEditing_animated(bool editing, bool animated) {
    KRNewPersonViewController::setEditing_animated(editing, animated);
    // The card's own mode switch, so that its header shows the name editor and
    // its rows and footer follow; the bare flag would leave them in display.
    m_dataSource->setEditing_animated(editing, animated);
}

void KRNewPersonViewController_Legacy::viewDidLoad() {
    KRNewPersonViewController::viewDidLoad();
    m_helper->viewDidLoad();
}

void KRNewPersonViewController_Legacy::viewDidUnload() { m_helper->viewDidUnload(); }

void KRNewPersonViewController_Legacy::viewWillAppear(bool animated) {
    KRNewPersonViewController::viewWillAppear(animated);
    m_helper->viewWillAppear(animated);
}

void KRNewPersonViewController_Legacy::viewDidAppear(bool animated) {
    KRNewPersonViewController::viewDidAppear(animated);
    m_helper->viewDidAppear(animated);
}

void KRNewPersonViewController_Legacy::viewWillDisappear(bool animated) {
    KRNewPersonViewController::viewWillDisappear(animated);
    m_helper->viewWillDisappear(animated);
}

void KRNewPersonViewController_Legacy::applicationWillSuspend() {
    // An informing delegate is called even for this save, and may release the editor.
    Ref keep(*this);
    m_helper->applicationWillSuspend();
    if (savesNewContactOnSuspend()) attemptSaveAndTellDelegate(false);
}

// The same switch as on suspension: a contact the user never confirmed is
// stored only when the host asked for it.
void KRNewPersonViewController_Legacy::applicationWillTerminate() {
    Ref keep(*this);
    if (savesNewContactOnSuspend()) attemptSaveAndTellDelegate(false);
}

void KRNewPersonViewController_Legacy::applicationDidResume() { m_helper->applicationDidResume(); }

// ---- State restoration -------------------------------------------------------------------

void KRNewPersonViewController_Legacy::encodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRNewPersonViewController::encodeRestorableStateWithCoder(coder);
    // The vCard is made from the record, so the values on the card are written into it first. The
    // database is not saved here.
    m_helper->updateRecord();
    if (KRRecordRef record = displayedPerson())
        coder.encodeData_forKey(KRVCardRecord::initWithRecord(record)->vCardRepresentationForMode(1), kRecordKey);
}

void KRNewPersonViewController_Legacy::decodeRestorableStateWithCoder(tk::StateRestorationCoder& coder) {
    KRNewPersonViewController::decodeRestorableStateWithCoder(coder);
    if (!coder.containsValueForKey(kRecordKey)) return;
    // Data that cannot be read as a vCard gives null, and the current person stays.
    if (RefPtr<KRVCardRecord> stored = KRVCardRecord::initWithVCardRepresentation(coder.decodeDataForKey(kRecordKey))) {
        // When this runs before the view is loaded, loadView finds a person and builds the card
        // from the restored values.
        setDisplayedPerson(stored->record().ptr());
        m_helper->updateEditButton();
    }
}
