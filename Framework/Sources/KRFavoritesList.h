#pragma once
// The contact screens' one access point to the database's favourites list:
// badges, "is this a favourite?" and "add to favourites" all go through the
// shared KRFavoritesList. It forwards every question and edit to the
// database's KRFavoritesListManager, and writes the list out at once when
// the application is about to be suspended.
//
// The shared instance is made by the first caller, with that caller's
// database handle (or, without one, a handle of its own on the default
// database), and keeps the handle for the process; later callers get the
// same instance whatever handle they pass. A person they read through
// another handle on the same database is the same person to the list: it is
// taken as the list's own record of that person. A person of another
// database stays foreign, and the manager refuses it. Main thread only.

#include "Base/NotificationCenter.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRFavorites.h"
#include "ContactsDatabase/KRTypes.h"

#include <string>
#include <vector>

class KRFavoritesList final : public base::Object {
public:
    // Nothing when no handle is given and the default database cannot be
    // opened (a later call tries again).
    static base::RefPtr<KRFavoritesList> sharedInstanceWithKinroll(KRKinrollRef kinroll);
    static base::RefPtr<KRFavoritesList> sharedInstance() { return sharedInstanceWithKinroll(nullptr); }
    // A list of its own over the manager of `kinroll`, observing suspension.
    static base::Ref<KRFavoritesList> initWithKinroll(KRKinrollRef kinroll);
    ~KRFavoritesList() override;

    const base::Ref<KRFavoritesListManager>& favoritesListManager() const { return m_manager; }

    const std::vector<base::Ref<KRFavoritesEntry>>& entries() const { return m_manager->entries(); }
    bool isFull() const { return m_manager->isFull(); }
    std::vector<base::Ref<KRFavoritesEntry>> entriesForPerson(KRRecordRef person) const {
        return m_manager->entriesForPerson(personInList(person));
    }
    bool containsEntryWithType_forPerson_property_identifier(int type, KRRecordRef person, KRPropertyID property,
                                                             KRMultiValueIdentifier identifier) const {
        return m_manager->containsEntryWithType(type, personInList(person), property, identifier);
    }
    base::RefPtr<KRFavoritesEntry> entryWithType_forPerson_property_identifier(int type, KRRecordRef person,
                                                                               KRPropertyID property,
                                                                               KRMultiValueIdentifier identifier) const {
        return m_manager->entryWithType(type, personInList(person), property, identifier);
    }
    bool containsEntryWithIdentifier_forPerson(KRMultiValueIdentifier identifier, KRRecordRef person) const {
        return m_manager->containsEntryWithIdentifier(identifier, personInList(person));
    }
    base::RefPtr<KRFavoritesEntry> entryWithIdentifier_forPerson(KRMultiValueIdentifier identifier,
                                                                 KRRecordRef person) const {
        return m_manager->entryWithIdentifier(identifier, personInList(person));
    }

    bool addEntry(KRFavoritesEntry* entry);
    base::RefPtr<KRFavoritesEntry> addEntryForPerson_property_withIdentifier(KRRecordRef person, KRPropertyID property,
                                                                             KRMultiValueIdentifier identifier) {
        return m_manager->addEntryForPerson(personInList(person), property, identifier);
    }
    bool removeEntryAtIndex(size_t index) { return m_manager->removeEntryAtIndex(index); }
    bool moveEntryAtIndex_toIndex(size_t from, size_t to) { return m_manager->moveEntryAtIndex(from, to); }
    bool entryIsDuplicateAndThusRemoved_oldUid(KRFavoritesEntry* entry, std::string* oldUid) {
        return m_manager->entryIsDuplicateAndThusRemoved(entry, oldUid);
    }
    void recacheIdentitiesSoon() { m_manager->recacheIdentitiesSoon(); }
    // The manager writes the list a moment later.
    void save() { m_manager->save(); }

    // The list's own record of `person` when it was read through another
    // handle on the list's database; else `person` itself.
    KRRecordRef personInList(KRRecordRef person) const;

    // Observer of the application's will-suspend notification: writes now.
    void _applicationWillSuspend(const base::Notification& notification);

private:
    KRFavoritesList(base::Ref<KRKinroll> kinroll, base::Ref<KRFavoritesListManager> manager);

    // The manager holds its database weakly; the list keeps it open.
    base::Ref<KRKinroll> m_kinroll;
    base::Ref<KRFavoritesListManager> m_manager;
    base::ObserverToken m_suspendObserver;
};
