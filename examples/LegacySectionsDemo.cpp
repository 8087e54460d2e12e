// The legacy card's sections of a linked contact: every property of the
// default list read from all of its linked people at once, with each item's
// label, text and the people behind it, and the rows of display and editing
// mode. Links the first two people of the database when nobody is linked.
#include "ExampleDemos.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRProperties.h"
#include "KRPersonAdditions.h"
#include "KRPropertyGroup.h"
#include "KRUIPerson.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

base::RefPtr<KRUIPerson> linkedContact(KRKinrollRef db) {
    std::vector<base::Ref<KRRecord>> records = KRKinrollCopyArrayOfAllPeople(db);
    for (const auto& record : records)
        if (auto person = KRUIPerson::initWithKRPerson(record.ptr()); person && person->hasLinkedPeople()) return person;
    if (records.size() < 2) return nullptr;
    auto first = KRUIPerson::initWithKRPerson(records[0].ptr());
    auto second = KRUIPerson::initWithKRPerson(records[1].ptr());
    if (!first->linkToPerson(*second) || !KRKinrollSave(db)) return nullptr;
    std::printf("  (linked %s and %s)\n", first->name().value_or("?").c_str(), second->name().value_or("?").c_str());
    return KRUIPerson::initWithKRRecordID_fromKinroll(first->recordID(), db);
}

void printRows(const KRPropertyGroup& group, bool editing) {
    std::printf("    %s:", editing ? "editing rows" : "rows");
    for (int64_t row = 0; row < group.rowCountWhenEditing(editing); ++row) {
        int64_t index = kKRPropertyGroupNotFound;
        bool writable = false;
        group.getIndex_andEditableFlag_forRow_whenEditing(&index, &writable, row, editing);
        std::printf(" %lld=item %lld%s", (long long)row, (long long)index, writable ? "" : " (read-only)");
    }
    std::printf("\n");
}

}  // namespace

namespace demos {

bool showLegacySections(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    base::RefPtr<KRUIPerson> contact = linkedContact(db.get());
    if (!contact) return false;
    std::printf("  %s, %zu linked people\n", contact->name().value_or("(no name)").c_str(), contact->linkedPeopleCount());

    for (KRPropertyID property : KRPersonAdditions::copyDefaultDisplayedProperties()) {
        auto group = KRPropertyGroup::initWithProperty_context(property, 0);
        group->setPeople(contact->linkedPeople());
        std::printf("  %s\n", KRPersonCopyLocalizedPropertyName(property).value_or("?").c_str());
        for (int64_t i = 0; i < group->itemCount(); ++i) {
            auto writable = group->writablePeopleAtIndex(i);
            size_t carriers = group->allRecordInfosAtIndex(i).size();
            std::string text = group->stringValueAtIndex(i).value_or("");
            for (char& c : text)
                if (c == '\n') c = ' ';
            std::printf("    item %lld  %-10s %s  (%zu people, %zu writable)\n", (long long)i,
                        group->localizedPropertyLabelAtIndex(i).value_or("").c_str(), text.c_str(), carriers,
                        writable ? writable->size() : 0);
        }
        if (group->itemCount() == 0) std::printf("    (nothing)\n");
        printRows(*group, false);
        printRows(*group, true);
    }
    return true;
}

}  // namespace demos
