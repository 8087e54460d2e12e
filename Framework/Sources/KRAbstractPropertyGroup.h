#pragma once
// What every section model of the legacy card has in common: the linked
// people it reads, the new local person that receives added values when
// every linked person is read-only, the style provider for badges and label
// texts, and whether an edit is waiting to be written back. The concrete
// groups (one property across the people, the name fields) read the records
// in reloadFromModel, write their working copies back in updateRecord and
// never save the database. Main thread only.

#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Base/Ref.h"

#include <vector>

class KRAbstractPropertyGroup : public base::Object {
public:
    // The abstract class makes nothing: it logs the error and answers none.
    static base::RefPtr<KRAbstractPropertyGroup> init();

    // -1 (no property) unless a concrete group says otherwise.
    virtual KRPropertyID property() const { return -1; }

    const std::vector<base::Ref<KRUIPerson>>& people() const { return m_people; }
    // Keeps the people and reloads, unless they equal the current ones person by person.
    void setPeople(std::vector<base::Ref<KRUIPerson>> people);

    KRUIPerson* preinsertedPerson() const { return m_preinsertedPerson.get(); }
    void setPreinsertedPerson(base::RefPtr<KRUIPerson> person) { m_preinsertedPerson = std::move(person); }

    bool hasChanges() const { return m_hasChanges; }
    void setHasChanges(bool hasChanges) { m_hasChanges = hasChanges; }

    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> styleProvider) {
        m_styleProvider = std::move(styleProvider);
    }

    // Writes the working copies into the records (not saved).
    virtual void updateRecord() = 0;
    // Reads everything again from the records; the base clears hasChanges,
    // and every override calls it first.
    virtual void reloadFromModel() { m_hasChanges = false; }
    // Whether the group holds something worth saving; the base answers NO.
    virtual bool canSave() const { return false; }

protected:
    KRAbstractPropertyGroup() = default;

private:
    std::vector<base::Ref<KRUIPerson>> m_people;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    bool m_hasChanges = false;
    base::RefPtr<KRUIPerson> m_preinsertedPerson;
};
