// The new-contact editor as a host uses it: made through the public class,
// always editing, a name and a number entered in its rows, Done. The host's
// delegate hears of the saved record; the demonstration then removes it, so
// the database is left as it was.
#include "ExampleDemos.h"
#include "ScreenPicture.h"

#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRCardPropertyGroup.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRNewPersonViewController.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include <cstdio>

namespace {

class Host final : public base::Object, public KRNewPersonViewControllerDelegate {
public:
    void newPersonViewController_didCompleteWithNewPerson(KRNewPersonViewController*, KRRecordRef person) override {
        if (person) saved = person;
        ++completions;
    }
    base::RefPtr<KRRecord> saved;
    int completions = 0;
};

// Writes a value into the first editing row of a group, as its cell would.
bool enter(KRCardPropertyGroup* group, const base::Value& value) {
    if (!group || !group->editingItems() || group->editingItems()->empty()) return false;
    auto* item = dynamic_cast<KRPropertyGroupItem*>(group->editingItems()->front().ptr());
    if (!item) return false;
    item->updateLabeledValueWithValue(value);
    return true;
}

}  // namespace

namespace demos {

bool showNewPerson(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    const int64_t before = KRKinrollGetPersonCount(db.get());

    base::Ref<Host> host = base::adoptRef(new Host);
    base::RefPtr<KRNewPersonViewController> editor = KRNewPersonViewController::init();
    if (!editor) return false;
    editor->setKinroll(db.get());
    editor->setNewPersonViewDelegate(host.ptr());
    editor->view();  // builds the card and its editing rows
    KRContactViewController* card = editor->contactViewController();
    card->reloadDataIfNeeded();
    std::printf("New contact \"%s\": editing %s\n", editor->title().c_str(), card->isEditing() ? "yes" : "no");
    writeScreenPicture(*editor, "new-person");

    KRCardPropertyGroup* given = nullptr;
    for (const base::Ref<KRCardPropertyGroup>& group : card->nameEditingGroups())
        if (group->property() == KPContactGivenNameProperty) given = group.ptr();
    KRCardPropertyGroup* phones = card->cardGroupForProperty(std::string(KPContactPhoneNumbersProperty));
    if (!phones || !phones->addEditingItem()) return false;
    if (!enter(given, base::Value(std::string("Noor"))) ||
        !enter(phones, base::Value(KPPhoneNumber::phoneNumberWithStringValue("555-0190"))))
        return false;
    card->toggleEditing(nullptr);  // Done

    if (host->completions != 1 || !host->saved) return false;
    std::printf("  saved %s as record %d; people %lld -> %lld\n",
                KRRecordCopyCompositeName(host->saved.get()).value_or("").c_str(),
                int(KRRecordGetRecordID(host->saved.get())), static_cast<long long>(before),
                static_cast<long long>(KRKinrollGetPersonCount(db.get())));
    // Left as it was for the demonstrations that follow.
    return KRKinrollRemoveRecord(db.get(), host->saved.get()) && KRKinrollSave(db.get()) &&
           KRKinrollGetPersonCount(db.get()) == before;
}

}  // namespace demos
