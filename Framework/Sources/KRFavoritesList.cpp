/*
 * Passes favourites questions and edits to the database's manager, after exchanging a person read
 * through another handle for the list's own record. The shared list is created on first use and
 * then stored for the process. Each list also observes the application's suspension and has the
 * manager write at that moment.
 */
#include "KRFavoritesList.h"

#include "Base/Assert.h"
#include "Base/Log.h"
#include "Base/ProcessSetting.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Toolkit/Application.h"

namespace {
struct SharedTag;
using Shared = base::ProcessSetting<base::Ref<KRFavoritesList>, SharedTag>;
}  // namespace

base::RefPtr<KRFavoritesList> KRFavoritesList::sharedInstanceWithKinroll(KRKinrollRef kinroll) {
    if (auto existing = Shared::get()) return existing->ptr();
    base::RefPtr<KRKinroll> handle = kinroll;
    if (!handle) {
        handle = KRKinrollCreateWithOptions(nullptr);
        // Nothing is stored on failure, which is what lets a later call try again.
        if (!handle) {
            KR_LOG_ERROR("could not open the contacts database for the favourites list");
            return nullptr;
        }
    }
    base::Ref<KRFavoritesList> list = initWithKinroll(handle.get());
    Shared::set(list);
    return list.ptr();
}

base::Ref<KRFavoritesList> KRFavoritesList::initWithKinroll(KRKinrollRef kinroll) {
    KR_ASSERT(kinroll, "the favourites list needs a database");
    return base::adoptRef(
        new KRFavoritesList(base::Ref<KRKinroll>(*kinroll), KRFavoritesListManager::sharedInstanceForKinroll(kinroll)));
}

KRFavoritesList::KRFavoritesList(base::Ref<KRKinroll> kinroll, base::Ref<KRFavoritesListManager> manager)
    : m_kinroll(std::move(kinroll)), m_manager(std::move(manager)) {
    // The token goes with the list, so a list that goes away stops observing.
    m_suspendObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::ApplicationWillSuspendNotification, nullptr,
        [this](const base::Notification& notification) { _applicationWillSuspend(notification); }, this);
}

// Members go in reverse order of declaration, so the observer token goes before the manager that
// its callback uses.
KRFavoritesList::~KRFavoritesList() = default;

// Two handles count as the same database when their directories are equal; the person is then
// looked up by record ID. If the lookup finds nothing, the caller's record is returned unchanged.
KRRecordRef KRFavoritesList::personInList(KRRecordRef person) const {
    KRKinrollRef theirs = person ? KRRecordGetKinroll(person) : nullptr;
    if (!theirs || theirs == m_kinroll.ptr()) return person;
    if (KRCKinrollCopyKinrollDBDirectory(theirs) != KRCKinrollCopyKinrollDBDirectory(m_kinroll.ptr())) return person;
    KRRecordRef own = KRKinrollGetPersonWithRecordID(m_kinroll.ptr(), KRRecordGetRecordID(person));
    return own ? own : person;
}

bool KRFavoritesList::addEntry(KRFavoritesEntry* entry) {
    if (!entry) return false;
    KRRecordRef own = personInList(entry->person());
    // An entry that already refers to the right record is added as it is. Otherwise a new entry
    // with the same property, identifier and type is added, so the caller's own object is not the
    // one in the list.
    if (own == entry->person()) return m_manager->addEntry(entry);
    base::RefPtr<KRFavoritesEntry> ours =
        KRFavoritesEntry::initWithPerson(own, entry->property(), entry->identifier(), entry->type());
    return ours && m_manager->addEntry(ours.get());
}

// The write that save() puts off might not run once the application is suspended.
void KRFavoritesList::_applicationWillSuspend(const base::Notification&) { m_manager->saveNow(); }
