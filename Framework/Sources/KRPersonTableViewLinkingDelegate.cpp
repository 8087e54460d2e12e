/*
 * Turns the links of the displayed person into a list of entries, maps that list to table rows and
 * writes edits of it back as links. A reload rebuilds the list from a fresh read of the person,
 * while linking and unlinking change the list in memory and set m_hasLinkChanges.
 * _finalizeLinkChanges then compares the list with the links as they stand and writes the
 * difference; commitImmediately does the same and saves as well. Rows and list positions differ by
 * the entry the card shows, so m_currentIndex must be kept in step with each removal.
 * m_ignoresReload shields a list that is being edited or was handed over by another card.
 */
#include "KRPersonTableViewLinkingDelegate.h"

#include "KRFrameworkBundles.h"
#include "KRPeoplePickerNavigationController.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelper.h"
#include "KRPersonViewController_Legacy.h"
#include "KRStyleProviderProtocol.h"
#include "KRPropertyGroup.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/NotificationCenter.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"

using base::Ref;
using base::RefPtr;

namespace {

// Compares position by position, so the same entries in another order count as a change and lead
// to a notification.
bool sameLists(const KRPersonTableViewLinkingDelegate::LinkedInfoList& a,
               const KRPersonTableViewLinkingDelegate::LinkedInfoList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i]->isEqual(b[i].ptr())) return false;
    return true;
}

// A missing name and an empty one are treated alike, so an entry made here carries the localized
// placeholder in both cases.
std::string nameOrNoName(const KRUIPerson& person) {
    std::optional<std::string> name = person.name();
    return name && !name->empty() ? *name : KRLocalizedFrameworkString("NO_NAME");
}

// Holds a flag set for the life of a scope.
class FlagHold {
public:
    // The earlier value is kept and put back instead of plain false. A delegate with a forced list
    // has m_ignoresReload set for good, and an edit on it must leave the flag true.
    explicit FlagHold(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~FlagHold() { m_flag = m_was; }
    FlagHold(const FlagHold&) = delete;
    FlagHold& operator=(const FlagHold&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

}  // namespace

// The result is null when the object given is alive but is no helper; the data source is asked
// only once that object is gone or was not given. Callers therefore check for null.
KRPersonViewControllerHelper* KRPersonTableViewLinkingDelegate::helper() const {
    if (!m_helper.expired()) return dynamic_cast<KRPersonViewControllerHelper*>(m_helper.unsafeTyped());
    // Made by the data source before it knew its helper: its delegate is the helper.
    KRPersonTableViewDataSource* source = dataSource();
    return source ? dynamic_cast<KRPersonViewControllerHelper*>(source->delegate()) : nullptr;
}

void KRPersonTableViewLinkingDelegate::setDataSource(KRPersonTableViewDataSource* dataSource) {
    m_dataSource = dataSource;
}

// ---- The section ---------------------------------------------------------------------------

int64_t KRPersonTableViewLinkingDelegate::numberOfLinkedCardRows() {
    // The size is made signed before the subtraction, so an empty list gives -1 and not a huge
    // number. The unified entry with one record gives 1, which counts as unlinked and answers 0;
    // with two records it gives 2 rows.
    const int64_t rows = int64_t(m_linkedInfos.size()) - 1;
    return rows > 1 ? rows : 0;
}

// Existing links are shown in both modes. Without them the section appears just while editing, and
// then only if there is another source to link to.
bool KRPersonTableViewLinkingDelegate::shouldIncludeLinkingUISectionWhenEditing(bool editing) {
    if (!m_shouldShowLinkingUIOnCard) return false;
    if (numberOfLinkedCardRows() > 0) return true;
    return editing && shouldAllowLinkingAnotherContact();
}

// The count of sources runs once per request: the update flag is cleared and the answer kept until
// the flag is set again. Both start as false, so the answer is no until a caller sets the flag.
// Without a database the count stays 0 and the answer is no.
bool KRPersonTableViewLinkingDelegate::shouldAllowLinkingAnotherContact() {
    if (m_updateShouldAllowLinkingAnotherContact) {
        m_updateShouldAllowLinkingAnotherContact = false;
        KRPersonTableViewDataSource* source = dataSource();
        KRKinrollRef kinroll = source ? source->kinroll() : nullptr;
        int sources = 0;
        if (kinroll)
            for (const Ref<KRRecord>& each : KRKinrollCopyArrayOfAllSources(kinroll)) {
                const bool enabled = KRRecordCopyValue(each.ptr(), kKRSourceEnabledProperty).boolOr(false);
                const int64_t type = KRRecordGetIntValue(each.ptr(), kKRSourceTypeProperty);
                // Two such sources are needed, since the answer is sources > 1: with one enabled
                // local source and one searchable directory the count is 1 and linking is not
                // offered.
                if (enabled && !(type & kKRSourceTypeSearchableMask)) ++sources;
            }
        m_allowsLinkingAnotherContact = sources > 1;
    }
    return m_allowsLinkingAnotherContact;
}

// The unified entry is passed over because it stands for the person as a whole; the records are
// compared by their own identifiers.
bool KRPersonTableViewLinkingDelegate::shouldAllowLinkingPersonWithRecordID(KRRecordID recordID) {
    for (const Ref<KRPersonLinkedInfo>& info : m_linkedInfos) {
        if (info->isUnified()) continue;
        RefPtr<KRUIPerson> person = info->person();
        if (person && person->recordID() == recordID) return false;
    }
    return true;
}

std::optional<std::string> KRPersonTableViewLinkingDelegate::sourceNameForCardAtRow(int64_t row) {
    KRPersonLinkedInfo* info = linkedInfoAtRow(row);
    return info ? info->type() : std::nullopt;
}

std::optional<std::string> KRPersonTableViewLinkingDelegate::personNameForCardAtRow(int64_t row) {
    KRPersonLinkedInfo* info = linkedInfoAtRow(row);
    return info ? info->name() : std::nullopt;
}

// The unified entry can be a row too: when the card shows the record at position 2, row 0 is
// position 0, the unified entry, and must not be unlinkable.
bool KRPersonTableViewLinkingDelegate::canUnlinkCardAtRow(int64_t row) {
    KRPersonLinkedInfo* info = linkedInfoAtRow(row);
    return info && !info->isUnified();
}

// ---- The list ------------------------------------------------------------------------------

int64_t KRPersonTableViewLinkingDelegate::indexOfLinkedInfoAtRow(int64_t row) const {
    // Skips the shown entry. With m_currentIndex 1, rows 0 and 1 become positions 0 and 2. The
    // initial index 0x7FFFFFFF lies beyond the rows in use, so rows and positions are then the
    // same.
    return row < m_currentIndex ? row : row + 1;
}

KRPersonLinkedInfo* KRPersonTableViewLinkingDelegate::linkedInfoAtRow(int64_t row) const {
    const int64_t index = indexOfLinkedInfoAtRow(row);
    // The row itself is tested for being negative, and the position for the upper end, because the
    // shift by one can push the last row past the list.
    if (row < 0 || index >= int64_t(m_linkedInfos.size())) return nullptr;
    return const_cast<KRPersonLinkedInfo*>(m_linkedInfos[size_t(index)].ptr());
}

// Builds an entry for one record. Both texts get a fallback, so rows made from it have a source
// and a name to show.
Ref<KRPersonLinkedInfo> KRPersonTableViewLinkingDelegate::newLinkedInfoForPerson(KRUIPerson& person) const {
    Ref<KRPersonLinkedInfo> info = KRPersonLinkedInfo::make();
    std::string source = person.primarySourceName();
    // A record whose source the database cannot name (a source removed by a
    // sync, say) is still listed.
    if (source.empty()) source = KRLocalizedFrameworkString("UNKNOWN_SOURCE_STRING");
    info->setType(std::move(source));
    info->setName(nameOrNoName(person));
    info->setPerson(&person);
    info->setUnified(false);
    return info;
}

// Tells whether a record is already an entry of its own. The unified entry is ignored: its person
// may equal one of the records, and counting it would hide that the record itself was removed.
bool KRPersonTableViewLinkingDelegate::listHolds(const KRUIPerson& person) const {
    for (const Ref<KRPersonLinkedInfo>& info : m_linkedInfos) {
        if (info->isUnified()) continue;
        RefPtr<KRUIPerson> listed = info->person();
        if (listed && listed->isEqual(&person)) return true;
    }
    return false;
}

// Rebuilds the list from the displayed person and answers true, after posting the notification,
// when the entries differ from before. With no displayed person the list ends up empty.
bool KRPersonTableViewLinkingDelegate::reloadLinkedInfos() {
    // A forced list, or one in the middle of an edit, would lose its entries to a rebuild from the
    // database.
    if (m_ignoresReload) return false;
    Ref keep(*this);
    // The old entries are kept aside for the comparison at the end.
    LinkedInfoList old = std::move(m_linkedInfos);
    m_linkedInfos.clear();
    m_currentIndex = kKRPropertyGroupNotFound;
    // A rebuild discards link edits that were not finalized, so nothing is left to write.
    m_hasLinkChanges = false;
    KRPersonViewControllerHelper* owner = helper();
    if (KRUIPerson* displayed = owner ? owner->displayedPerson() : nullptr) {
        // The database always answers a preferred person (the person itself
        // when it prefers none), so the unified entry never goes without one.
        Ref<KRUIPerson> preferred = displayed->preferredPersonForName();
        Ref<KRPersonLinkedInfo> unified = KRPersonLinkedInfo::make();
        unified->setType(KRLocalizedFrameworkString("INFO"));
        unified->setName(nameOrNoName(*preferred));
        unified->setPerson(preferred.ptr());
        unified->setUnified(true);
        m_linkedInfos.push_back(unified);
        // A card that shows its linked people together shows the unified entry, position 0.
        // Otherwise the position is found below, at the record equal to the displayed person.
        if (m_shouldShowLinkedPeople) m_currentIndex = 0;
        // A fresh wrapper: the displayed one keeps the links it first read.
        Ref<KRUIPerson> current = displayed->copy();
        for (const Ref<KRUIPerson>& linked : current->linkedPeople()) {
            m_linkedInfos.push_back(newLinkedInfoForPerson(const_cast<KRUIPerson&>(*linked)));
            if (!m_shouldShowLinkedPeople && linked->isEqual(displayed))
                m_currentIndex = int64_t(m_linkedInfos.size()) - 1;
        }
    }
    // Only the entries are compared; a change of m_currentIndex alone is not reported.
    if (sameLists(old, m_linkedInfos)) return false;
    base::NotificationCenter::defaultCenter().post(kKRPersonLinkingUIDelegateDidReloadLinkedInfosNotification, this);
    return true;
}

void KRPersonTableViewLinkingDelegate::reloadLinkingUI() {
    Ref keep(*this);
    if (!reloadLinkedInfos()) return;
    KRPersonTableViewDataSource* source = dataSource();
    if (tk::TableView* table = source ? source->tableView() : nullptr) table->reloadData();
}

// Takes over another card's entries and position. The vector is copied but the entries in it are
// shared: a removal in one card leaves the other's vector as it was, while a new name set on an
// entry is seen by both.
void KRPersonTableViewLinkingDelegate::forceUseLinkedInfos_currentIndexInLinkedInfos(const LinkedInfoList& infos,
                                                                                     int64_t currentIndex) {
    if (&infos != &m_linkedInfos) m_linkedInfos = infos;
    m_currentIndex = currentIndex;
    // Set before the helper is called, so that a reload coming out of its update cannot replace
    // the list just given.
    m_ignoresReload = true;
    if (KRPersonViewControllerHelper* owner = helper()) owner->_updateDisplayedPeople();
}

std::optional<std::string> KRPersonTableViewLinkingDelegate::sourceNameForCurrentCard() const {
    // The not-found marker falls outside the list and is caught by the same range test.
    if (m_currentIndex < 0 || m_currentIndex >= int64_t(m_linkedInfos.size())) return std::nullopt;
    return m_linkedInfos[size_t(m_currentIndex)]->type();
}

// Entries without a person are left out, so the result can be shorter than the number of records
// in the list.
std::vector<Ref<KRUIPerson>> KRPersonTableViewLinkingDelegate::allNonUnifiedPeople() const {
    std::vector<Ref<KRUIPerson>> people;
    for (const Ref<KRPersonLinkedInfo>& info : m_linkedInfos)
        if (!info->isUnified())
            if (RefPtr<KRUIPerson> person = info->person()) people.push_back(person.releaseNonNull());
    return people;
}

// ---- Edits ---------------------------------------------------------------------------------

bool KRPersonTableViewLinkingDelegate::manuallyLinkPerson(KRRecordRef record) {
    // Nothing is touched when the record gives no person or is listed already.
    RefPtr<KRUIPerson> picked = KRUIPerson::initWithKRPerson(record);
    if (!picked || listHolds(*picked)) return false;
    Ref keep(*this);
    // A reload during the edit would rebuild the list from links that do not hold the new records
    // yet.
    FlagHold ignoring(m_ignoresReload);
    // The picked contact's other records may be listed already (it was
    // linked to one of ours elsewhere): each record comes in once.
    bool added = false;
    for (const Ref<KRUIPerson>& linked : picked->linkedPeople()) {
        // The test runs against the growing list, so a record named twice among the picked
        // person's links is also added once.
        if (listHolds(*linked)) continue;
        m_linkedInfos.push_back(newLinkedInfoForPerson(const_cast<KRUIPerson&>(*linked)));
        added = true;
    }
    if (!added) return false;
    m_hasLinkChanges = true;
    KRPersonViewControllerHelper* owner = helper();
    // A card showing its people together needs new displayed people, which is the helper's work.
    // Otherwise only the rows have changed and the table is reloaded.
    if (m_shouldShowLinkedPeople && owner) owner->_updateDisplayedPeople();
    else if (KRPersonTableViewDataSource* source = dataSource())
        if (tk::TableView* table = source->tableView()) table->reloadData();
    return true;
}

// Removes one record from the list and repairs what pointed at it: the current position, the
// unified entry's person and the displayed person. The row must name a record that is neither the
// unified entry nor the one shown, in a list of at least two records.
bool KRPersonTableViewLinkingDelegate::manuallyUnlinkCardAtRow(int64_t row) {
    Ref keep(*this);
    FlagHold ignoring(m_ignoresReload);
    KR_ASSERT(isLinkedCard(), "Should not be able to unlink a single card not linked to anything else.");
    const int64_t index = indexOfLinkedInfoAtRow(row);
    KR_ASSERT(row >= 0 && index < int64_t(m_linkedInfos.size()), "No linked card at that row.");
    KR_ASSERT(!m_linkedInfos[size_t(index)]->isUnified(), "Should never be able to unlink the unified card.");
    KR_ASSERT(index != m_currentIndex, "Should never be able to unlink the card we're viewing.");
    Ref<KRPersonLinkedInfo> removed = m_linkedInfos[size_t(index)];
    m_linkedInfos.erase(m_linkedInfos.begin() + index);
    // With the unified entry, A, B and C in the list and C shown at 3, removing A at 1 moves C to
    // 2. The not-found marker is excluded because lowering it would turn it into an ordinary
    // number.
    if (m_currentIndex != kKRPropertyGroupNotFound && m_currentIndex > index) --m_currentIndex;
    KR_ASSERT(!m_linkedInfos.back()->isUnified(),
              base::format("The unified linked info should always be the first one in the list, but here it was the "
                           "last object in a list of %lu",
                           (unsigned long)m_linkedInfos.size()));
    KR_ASSERT(m_linkedInfos.front()->isUnified(), "Unified card should always be at index 0 but it wasn't.");

    RefPtr<KRUIPerson> removedPerson = removed->person();
    KRPersonLinkedInfo& unified = *m_linkedInfos.front();
    // The last entry is a remaining record, since a linked card keeps at least one after the
    // removal. It takes over wherever the removed person was in use.
    const KRPersonLinkedInfo& last = *m_linkedInfos.back();
    if (RefPtr<KRUIPerson> unifiedPerson = unified.person();
        unifiedPerson && removedPerson && unifiedPerson->isEqual(removedPerson.get())) {
        // The unified entry must not go on naming a person who is no longer part of it. Its type
        // stays as it is.
        unified.setPerson(last.person());
        unified.setName(last.name());
    }
    KRPersonViewControllerHelper* owner = helper();
    if (m_shouldShowLinkedPeople && owner) {
        KRUIPerson* displayed = owner->displayedPerson();
        if (displayed && removedPerson && displayed->isEqual(removedPerson.get()))
            owner->setDisplayedPerson(last.person());
        else owner->_updateDisplayedPeople();
    }
    m_hasLinkChanges = true;
    KRPersonTableViewDataSource* source = dataSource();
    // While editing, the change waits for _finalizeLinkChanges; outside editing no later step
    // would write it.
    if (!source || !source->isEditing()) commitImmediately();
    return true;
}

// Writes the links first and saves after, since finalizing only changes the records. The helper is
// told to skip one local change before the save, because that is what sets the change off.
void KRPersonTableViewLinkingDelegate::commitImmediately() {
    KRPersonViewControllerHelper* owner = helper();
    KRPersonTableViewDataSource* source = dataSource();
    KRKinrollRef kinroll = source && source->kinroll() ? source->kinroll() : owner ? owner->existingKinroll() : nullptr;
    _finalizeLinkChanges();
    if (!kinroll) return;
    if (owner) owner->ignoreNextLocalChange();
    RefPtr<KRError> error;
    if (!KRKinrollSave(kinroll, &error)) {
        // No save, so no local change comes to be swallowed.
        if (owner) owner->cancelIgnoringNextLocalChange();
        KR_LOG_ERROR(base::format("Saving an unlinked card failed: %@", error ? error->description() : std::string()));
        return;
    }
    KRPersonEditDelegate* delegate = owner ? owner->editDelegate() : nullptr;
    KRUIPerson* displayed = owner ? owner->displayedPerson() : nullptr;
    if (auto* d = base::implements<KRPersonEditDelegate::Opt_linksUpdatedForPerson>(delegate); d && displayed) {
        // Holds the delegate through its own callback, in case the callback lets go of it.
        RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(delegate);
        d->linksUpdatedForPerson(displayed->record());
    }
}

// Brings the stored links in line with the list by writing only the difference. If the database
// links A and B and the list holds A and C, C is linked and B is unlinked. Without pending changes
// it returns at once, so repeated calls are harmless.
void KRPersonTableViewLinkingDelegate::_finalizeLinkChanges() {
    if (!m_hasLinkChanges) return;
    Ref keep(*this);
    KRPersonViewControllerHelper* owner = helper();
    KRUIPerson* displayed = owner ? owner->displayedPerson() : nullptr;
    if (displayed) {
        Ref<KRUIPerson> keepDisplayed(*displayed);
        // Read through a copy, as the displayed object keeps the links it read first, and held by
        // value while links change below.
        const std::vector<Ref<KRUIPerson>> current = displayed->copy()->linkedPeople();
        auto isCurrent = [&current](const KRUIPerson& person) {
            for (const Ref<KRUIPerson>& each : current)
                if (each->isEqual(&person)) return true;
            return false;
        };
        for (const Ref<KRUIPerson>& person : allNonUnifiedPeople())
            if (!isCurrent(*person) && !person->linkToPerson(*displayed))
                KR_LOG_ERROR(base::format("Linking %@ to %@ failed", person->description(), displayed->description()));
        for (const Ref<KRUIPerson>& person : current)
            if (!listHolds(*person) && !KRPersonUnlink(person->record()))
                KR_LOG_ERROR(base::format("Unlinking %@ failed", person->description()));
    }
    m_hasLinkChanges = false;
}

// ---- Pickers and settings ------------------------------------------------------------------

Ref<KRPeoplePickerNavigationController> KRPersonTableViewLinkingDelegate::newPeoplePickerForLinking() {
    KRPersonTableViewDataSource* source = dataSource();
    Ref<KRPeoplePickerNavigationController> picker =
        KRPeoplePickerNavigationController::initWithKinroll(source ? source->kinroll() : nullptr);
    // Matches shouldAllowLinkingAnotherContact, which does not count searchable sources either.
    picker->setHidesSearchableSources(true);
    picker->setBehavior(3);
    return picker;
}

// Builds the card for a row and passes on this card's permissions. The list is handed over last,
// after the person is set, because from then on the new card's delegate ignores reloads.
RefPtr<KRPersonViewController_Legacy> KRPersonTableViewLinkingDelegate::newPersonViewControllerForLinkedCardAtRow(
    int64_t row) {
    KRPersonLinkedInfo* info = linkedInfoAtRow(row);
    RefPtr<KRUIPerson> person = info ? info->person() : nullptr;
    if (!person) return nullptr;
    Ref keep(*this);
    KRPersonTableViewDataSource* source = dataSource();
    KRPersonViewControllerHelper* owner = helper();
    Ref<KRPersonViewController_Legacy> card =
        KRPersonViewController_Legacy::initWithKinroll(source ? source->kinroll() : nullptr);
    // Its own section of linked cards never shows: this card's list is the one it shares.
    card->setShouldShowLinkingUIOnCard(false);
    card->setShouldShowLinkedPeople(info->isUnified());
    if (source) {
        card->setAllowsActions(source->allowsActions());
        card->setAllowsEditing(source->allowsEditing());
        card->setAllowsSounds(source->allowsSounds());
        card->setAllowsVibrations(source->allowsVibrations());
        KRStyleProviderProtocol* style = source->styleProvider();
        // Without a style provider deletion is allowed; a provider can refuse it.
        card->setAllowsDeletion(!style || style->linkedCardsShouldAllowDeletion());
    }
    card->setAllowsCancel(owner && owner->showsPeoplePickerCancelButton());
    // One record of a card that shows them together may give the name.
    card->setAllowsSettingAsPreferredCardForName(m_shouldShowLinkedPeople);
    // These settings exist on this kind of view controller only; under another one the new card
    // keeps its own defaults.
    if (auto* shown = dynamic_cast<KRPersonViewController_Legacy*>(owner ? owner->viewController() : nullptr)) {
        card->setDisplayedProperties(shown->displayedProperties());
        card->setObservesExternalChanges(shown->observesExternalChanges());
    }
    card->setDisplayedUIPerson(person);
    KRPersonTableViewLinkingDelegate* shared = card->dataSource()->linkingDelegate();
    shared->setAppearsInLinkingPeoplePicker(m_appearsInLinkingPeoplePicker);
    shared->forceUseLinkedInfos_currentIndexInLinkedInfos(m_linkedInfos, indexOfLinkedInfoAtRow(row));
    return card;
}

void KRPersonTableViewLinkingDelegate::setShouldShowLinkedPeople(bool show) {
    // An unchanged value must not make the helper update its people again.
    if (show == m_shouldShowLinkedPeople) return;
    m_shouldShowLinkedPeople = show;
    if (KRPersonViewControllerHelper* owner = helper()) owner->_updateDisplayedPeople();
}

void KRPersonTableViewLinkingDelegate::setAppearsInLinkingPeoplePicker(bool appears) {
    m_appearsInLinkingPeoplePicker = appears;
    if (KRPersonTableViewDataSource* source = dataSource()) source->setShouldShowContactSourcesStringAsMessage(appears);
}
