// The legacy card's changes and their write-back, its reloads from the
// records, and the notices the card observes.

#include "KRPersonTableViewDataSource.h"

#include "KRCapabilitiesManager.h"

#include "Base/Log.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRKinroll.h"
#include "Services/ToneLibrary.h"
#include "Services/VideoCallService.h"
#include "Toolkit/View.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tone library's notice that the user-made vibrations changed reaches a
// plain function with the observer it was registered for.
void userGeneratedVibrationsDidChange(void* observer) {
    auto* dataSource = static_cast<KRPersonTableViewDataSource*>(observer);
    // The observer arrives as a bare pointer, so this reference keeps the data source alive until
    // the handler returns.
    base::Ref keep(*dataSource);
    dataSource->_handleUserGeneratedVibrationsDidChangeNotification();
}

// Runs `work` with view animations off, then puts them back as they were.
template <typename Work> void withoutViewAnimations(Work&& work) {
    // The earlier setting is read first because the caller may already have switched animations
    // off: false is then put back as false, and the caller's own block stays without animations.
    const bool enabled = tk::View::areAnimationsEnabled();
    tk::View::setAnimationsEnabled(false);
    work();
    tk::View::setAnimationsEnabled(enabled);
}

}  // namespace

// Made on first use. The change checks and updateRecord() read the member instead, so a card whose
// photo was never asked for does not get a delegate just to learn that nothing changed.
KRPersonTableViewImageDataDelegate* KRPersonTableViewDataSource::imageDataDelegate() {
    if (!m_imageDataDelegate) {
        m_imageDataDelegate = KRPersonTableViewImageDataDelegate::init();
        m_imageDataDelegate->setDataSource(this);
    }
    return m_imageDataDelegate.get();
}

// ---- Changes

bool KRPersonTableViewDataSource::canSave() {
    // A card without people has no record to write to, whatever the name group would answer. After
    // that, one group that can save is enough.
    if (m_people.empty()) return false;
    if (namePropertyGroup()->canSave()) return true;
    for (const auto& [identifier, group] : m_propertyGroupsStore)
        if (group->canSave()) return true;
    return false;
}

// Leaves the sound groups out because updateRecord() asks this to decide on a new record, and
// alert changes do not need one.
bool KRPersonTableViewDataSource::hasPropertyGroupChangesOtherThanAlerts() const {
    for (const auto& [identifier, group] : m_propertyGroupsStore)
        if (group->property() != kKRPersonSoundProperty && group->hasChanges()) return true;
    return false;
}

bool KRPersonTableViewDataSource::hasAlertGroupChanges() const {
    for (const auto& [identifier, group] : m_propertyGroupsStore)
        if (group->property() == kKRPersonSoundProperty && group->hasChanges()) return true;
    return false;
}

bool KRPersonTableViewDataSource::hasChanges() {
    for (const auto& [identifier, group] : m_propertyGroupsStore)
        if (group->hasChanges()) return true;
    // The choice of whose photo is shown is asked for separately below, so a card where nothing
    // else was touched can still report a change.
    if (hasNameChanges() || hasImageChanges()) return true;
    return m_imageDataDelegate && m_imageDataDelegate->didChangePreferredPersonForImage();
}

// Reads the member and not namePropertyGroup(), which would build a group just to be asked. No
// group means no name changes.
bool KRPersonTableViewDataSource::hasNameChanges() { return m_namePropertyGroup && m_namePropertyGroup->hasChanges(); }

bool KRPersonTableViewDataSource::hasImageChanges() {
    return m_imageDataDelegate && m_imageDataDelegate->hasImageChanges();
}

// A changed sound group alone gives true. A changed sound group plus a changed phone group gives
// false, and so does a card without changes.
bool KRPersonTableViewDataSource::hasOnlyRingtoneChanges() {
    return hasAlertGroupChanges() && !hasPropertyGroupChangesOtherThanAlerts() && !hasNameChanges() && !hasImageChanges();
}

// Writes in a fixed order: the new record is added and linked if one is needed, then the name, the
// values and the photos follow. A failure to add or link returns false before any group has
// written. A failed photo also returns false, but by then the name and values are already in their
// records.
bool KRPersonTableViewDataSource::updateRecord() {
    base::Ref keep(*this);
    // Every linked person is read-only: the edits of the name and of values
    // need a record of their own, linked to the card. Alert changes go to the
    // read-only records themselves, and a photo shown by another linked
    // person is only a preference: neither makes a record.
    base::RefPtr<KRUIPerson> added;
    // The check for people guards front() below, which must not be called on an empty list.
    if (m_preinsertedPerson && !m_people.empty() && (hasNameChanges() || hasPropertyGroupChangesOtherThanAlerts())) {
        if (!m_kinroll || !m_preinsertedPerson->addToKinroll(m_kinroll.get())) {
            KR_LOG_ERROR("the new record of a read-only card could not be added to the database");
            return false;
        }
        if (!m_preinsertedPerson->linkToPerson(*m_people.front())) {
            KR_LOG_ERROR("the new record of a read-only card could not be linked to the card");
            // Out of the database again: no save may store a record that the
            // card does not show. The edits stay for the next try.
            if (!KRKinrollRemoveRecord(m_kinroll.get(), m_preinsertedPerson->record()))
                KR_LOG_ERROR("the unlinked new record of a read-only card could not be taken out of the database");
            return false;
        }
        // Set only once the record is both added and linked. After an alert-only save it stays
        // null, so the prepared person is kept for a later name or value edit.
        added = m_preinsertedPerson;
    }

    if (m_namePropertyGroup) m_namePropertyGroup->updateRecord();
    for (const auto& [identifier, group] : m_propertyGroupsStore) group->updateRecord();
    // Without an image delegate there is no photo to write, which counts as success.
    const bool imagesWritten = !m_imageDataDelegate || m_imageDataDelegate->updateRecordImages();
    if (!imagesWritten) KR_LOG_ERROR("a photo of the card could not be written");

    // The next reset of the stores makes a new one if the card still needs it.
    if (added) m_preinsertedPerson = nullptr;
    return imagesWritten;
}

// ---- Reloads

void KRPersonTableViewDataSource::endEditingTransactions() {
    // The flag is up just while the table ends its editing, so code reached from that call can
    // tell this from an edit ended by the user.
    m_isEndingEditingTransactions = true;
    if (m_tableView) m_tableView->endEditing(true);
    m_isEndingEditingTransactions = false;
}

// Editing ends first, so no field is still open on groups that are about to be replaced. Groups,
// actions and image data are renewed before the table reads them, the header and footer follow,
// and the delegate is told last, when everything shown is current. With both flags false the
// property groups and the name group stay as they are, and the table is just read again.
void KRPersonTableViewDataSource::reloadDataIncludingHeaderView_invalidatePropertyData(bool includingHeader,
                                                                                       bool invalidatePropertyData) {
    base::Ref keep(*this);
    endEditingTransactions();
    if (invalidatePropertyData) {
        invalidateAllPropertyGroups();
        invalidateAdditionalProperties();
        resetPropertyGroupStores();
    }
    if (includingHeader) {
        // Clearing the member makes the next call build a new group from the card's people. Name
        // edits held by the old group are not carried over.
        m_namePropertyGroup = nullptr;
        namePropertyGroup()->reloadFromModel();
    }
    actionsDelegate()->reloadBottomActionDataForFavorites_texting_sharing_conferencing(true, true, true, true);
    if (includingHeader) imageDataDelegate()->resetImageData();
    if (m_tableView) m_tableView->reloadData();
    _reloadHeaderAndFooterIncludingHeaderView(includingHeader);
    notifyDataWasReloaded();
}

void KRPersonTableViewDataSource::_reloadHeaderAndFooterIncludingHeaderView(bool includingHeader) {
    reloadNoValueLabelAnimated(false);
    updateContactSourcesStringIfNeeded();
    if (includingHeader) {
        // The header still refers to the previous name group and photo person, so it is given the
        // new ones before reloadData() draws from them.
        if (KRPersonTableHeaderView* header = tableHeaderView()) {
            header->setNamePropertyGroup(namePropertyGroup());
            header->setPersonForImageView(imageDataDelegate()->personForImageData());
            header->setRepresentsLinkedPeople(imageDataShouldShowLinkedPeople());
            header->reloadData();
        }
        updateTableHeaderViewAnimated(false);
    }
    reloadDeleteButton();
}

void KRPersonTableViewDataSource::reloadImageData() { imageDataDelegate()->reloadImageData(); }

void KRPersonTableViewDataSource::reloadFavoritesData() {
    // The rows refreshed here are those of the display layout, so nothing is done while the card
    // is being edited.
    if (m_editing) return;
    const bool voice = allowsVoiceFavorite(), video = allowsGlimcallFavorite();
    if (m_tableView && (voice || video)) {
        std::set<int64_t> sections;
        if (const KRPropertyGroupList* groups = propertyGroupsForEditing(false)) {
            // Works on a copy, so the loop stays valid even if a call inside it changes the stored
            // list.
            const KRPropertyGroupList shown = *groups;
            for (const base::Ref<KRPropertyGroup>& group : shown) {
                const KRPropertyID property = group->property();
                // Phone groups pass whenever this loop runs, email groups only when video is true.
                // With voice alone allowed, a card with a phone and an email group reloads just
                // the phone section.
                if (property != kKRPersonPhoneProperty && !(video && property == kKRPersonEmailProperty)) continue;
                // The last argument must match the list asked for above, because the index counts
                // sections of the display layout. Groups that share a section collapse into one
                // entry of the set.
                const int64_t section =
                    sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(group.ptr(), shown, false);
                if (section != kKRPersonTableNotFound) sections.insert(section);
            }
        }
        if (!sections.empty())
            withoutViewAnimations([&] {
                m_tableView->beginUpdates();
                m_tableView->reloadSections_withRowAnimation(sections, tk::TableViewRowAnimationNone);
                m_tableView->endUpdates();
            });
    }
    // The bottom actions are refreshed even without a table or a section to reload. Of the flags
    // after the first, which turns animation off, just the one for favorites is set.
    actionsDelegate()->reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(false, true, false, false,
                                                                                          false);
}

void KRPersonTableViewDataSource::notifyDataWasReloaded() {
    // The delegate is held weakly. If it is gone, the notice is dropped.
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceDidReloadData(this);
}

void KRPersonTableViewDataSource::deleteButtonClicked(base::Object*) {
    // The delegate may let go of the card in answer to the click, so the data source holds itself
    // until the call is over.
    base::Ref keep(*this);
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceSelectedDeletePerson(this);
}

void KRPersonTableViewDataSource::addToContactsButtonClicked(base::Object*) {
    base::Ref keep(*this);
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceSelectedAddToContacts(this);
}

tk::View* KRPersonTableViewDataSource::controllerMainView() const {
    return m_tableView ? m_tableView->superview() : nullptr;
}

// ---- What the image data delegate asks

bool KRPersonTableViewDataSource::imageDataShouldShowLinkedPeople() {
    // Without a delegate the answer is false.
    auto delegate = m_delegate.lock();
    return delegate && delegate->personTableViewDataSourceShouldShowLinkedPeople(this);
}

void KRPersonTableViewDataSource::imageDataWillSave() {
    if (auto delegate = m_delegate.lock()) delegate->personTableViewDataSourceShouldIgnoreNextLocalChange(this);
}

// Changes the photo alone: the person is set before the image is read again, and the name data in
// the header stays untouched.
void KRPersonTableViewDataSource::reloadHeaderImageWithPerson(KRUIPerson* person) {
    if (KRPersonTableHeaderView* header = tableHeaderView()) {
        header->setPersonForImageView(person);
        header->reloadImageData();
    }
}

// ---- Notices

void KRPersonTableViewDataSource::_startObservingNotices() {
    if (m_allowsVibrations) _registerForVibrationsChangedNotifications();
    // Both conditions must hold at this moment. If the service is loaded later, nothing is
    // observed until this method runs again.
    if (KRCapabilitiesManager::defaultCapabilitiesManager().isConferencingEverGonnaBeAvailable() &&
        svc::VideoCall::loaded()) {
        // The data source holds the observer token, so a strong reference in the block could keep
        // it alive through its own observer. The weak one is turned into a strong one for the
        // length of a notice, and a notice after its end does nothing.
        base::WeakPtr<KRPersonTableViewDataSource> weak(this);
        m_conferenceHistoryObserver = base::NotificationCenter::defaultCenter().addObserver(
            std::string(svc::kVideoCallHistoryDidChangeNotification), nullptr, [weak](const base::Notification&) {
                if (base::RefPtr<KRPersonTableViewDataSource> strong = weak.get()) strong->_conferenceHistoryChanged();
            });
    }
}

// Has to run before the data source goes away, because the tone library was given a bare pointer
// to it. It may be called without a matching start: the flag then makes the first step do nothing.
void KRPersonTableViewDataSource::_stopObservingNotices() {
    _unregisterForVibrationsChangedNotifications();
    m_conferenceHistoryObserver = base::ObserverToken();
}

void KRPersonTableViewDataSource::_registerForVibrationsChangedNotifications() {
    // Keeps the registration single, so one removal is enough. The flag is set after the library
    // was found, which lets a later call try again if it was not loaded yet.
    if (m_observesVibrations) return;
    svc::ToneLibrary* library = svc::Tones::loaded();
    if (!library) return;
    // The same pointer identifies the observer on removal, and the callback casts it back to this
    // very class, so the type on both sides must stay the same.
    library->addVibrationsChangedObserver(static_cast<void*>(this), &userGeneratedVibrationsDidChange);
    m_observesVibrations = true;
}

void KRPersonTableViewDataSource::_unregisterForVibrationsChangedNotifications() {
    if (!m_observesVibrations) return;
    m_observesVibrations = false;
    if (svc::ToneLibrary* library = svc::Tones::loaded())
        library->removeVibrationsChangedObserver(static_cast<void*>(this));
}

void KRPersonTableViewDataSource::_handleUserGeneratedVibrationsDidChangeNotification() {
    // While this flag is set, notices are dropped, not kept for later.
    if (m_ignoreVibrationsDidChangeNotification) return;
    _updateTableForVibrationChanges();
}

// Works in three steps: note the sound groups on show with their sections, refresh the library,
// then reload those groups and their sections. The noted references keep the groups alive in
// between. With sound groups in sections 3 and 4, for example, both are reloaded in one update.
void KRPersonTableViewDataSource::_updateTableForVibrationChanges() {
    base::Ref keep(*this);
    std::vector<std::pair<base::Ref<KRPropertyGroup>, int64_t>> noted;
    // The list and the section index use the same editing state, since the two layouts may place a
    // group in different sections.
    if (const KRPropertyGroupList* groups = propertyGroupsForEditing(m_editing)) {
        const KRPropertyGroupList shown = *groups;
        _enumerateContextPointersForProperty_usingBlock(kKRPersonSoundProperty, [&](int64_t context, bool*) {
            KRPropertyGroup* group = propertyGroupForProperty_context(kKRPersonSoundProperty, context);
            if (!group) return;
            const int64_t section = sectionIndexForPropertyGroup_withPropertyGroups_whenEditing(group, shown, m_editing);
            if (section != kKRPersonTableNotFound) noted.emplace_back(*group, section);
        });
    }
    // With no sound group on show, the library is not refreshed either.
    if (noted.empty()) return;
    // The library answers the vibrations it had until it is refreshed.
    if (svc::ToneLibrary* library = svc::Tones::loaded()) library->refreshVibrations();
    std::set<int64_t> sections;
    for (auto& [group, section] : noted) {
        group->reloadFromModel();
        sections.insert(section);
    }
    // The groups are reloaded by now, so a table set later reads current values.
    if (!m_tableView) return;
    withoutViewAnimations([&] {
        m_tableView->beginUpdates();
        m_tableView->reloadSections_withRowAnimation(sections, tk::TableViewRowAnimationNone);
        m_tableView->endUpdates();
    });
}

// Calls for the conferencing action alone, without animation. The table's sections are left as
// they are.
void KRPersonTableViewDataSource::_conferenceHistoryChanged() {
    actionsDelegate()->reloadBottomActionsAnimated_favorites_texting_sharing_conferencing(false, false, false, false,
                                                                                          true);
}
