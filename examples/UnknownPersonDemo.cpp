// The unknown-person screen on vCard data a host received: one person is
// shown on a card that offers adding it; several are listed with a row that
// adds all of them. Nothing is written to the database.
#include "ExampleDemos.h"

#include "ContactsDatabase/KRKinroll.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRUnknownPersonViewController.h"
#include "KPUIContact/KRUnknownPersonViewController_Modern.h"
#include "Toolkit/Label.h"
#include "Toolkit/TableViewCell.h"

#include <cstdio>

namespace {

// The iterator pair covers just the characters, so the literal's terminating null does not become
// part of the data.
base::Data vCard(const std::string& text) { return base::Data(text.begin(), text.end()); }

// Two complete cards back to back in one buffer; the first carries only a phone number and the
// second only an email.
const char* kTwoPeople = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lindqvist;Maja;;;\r\nFN:Maja Lindqvist\r\n"
                         "TEL;TYPE=CELL:555-0170\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Okafor;Tunde;;;\r\nFN:Tunde Okafor\r\n"
                         "EMAIL;TYPE=WORK:tunde@example.com\r\nEND:VCARD\r\n";

}  // namespace

namespace demos {

// Returns false as soon as the database, a cast or an expected child object is null; lines already
// printed stay printed. `db` is declared before the controllers, so it is released after them and
// the raw pointer given to `setKinroll` stays valid throughout.
bool showUnknownPerson(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;

    std::printf("Unknown person, several people:\n");
    base::Ref<KRUnknownPersonViewController> several =
        KRUnknownPersonViewController::initWithVCardData(vCard(kTwoPeople));
    // The factory returns the base type, while the calls below go through the derived one. `list`
    // owns nothing and depends on `several` staying in scope.
    auto* list = dynamic_cast<KRUnknownPersonViewController_Modern*>(several.ptr());
    if (!list) return false;
    list->setKinroll(db.get());
    // Called for its effect, as the result is dropped; the table is fetched only afterwards.
    list->view();
    tk::TableView* table = list->vCardTableView();
    if (!table) return false;
    // The loops stand in for the table, requesting each cell directly; a section with zero rows
    // prints nothing.
    for (int64_t section = 0; section < table->numberOfSections(); ++section)
        for (int64_t row = 0; row < table->numberOfRowsInSection(section); ++row) {
            base::RefPtr<tk::TableViewCell> cell =
                list->tableView_cellForRowAtIndexPath(table, tk::IndexPath{section, row});
            std::printf("  %s\n", cell->textLabel()->text().c_str());
        }
    // The temporary string from `value_or` lives until `printf` returns, which keeps its `c_str()`
    // valid; a person without a name prints as empty.
    for (const base::Ref<KRRecord>& person : list->vCards())
        std::printf("  %s: %zu matching contacts\n", KRRecordCopyCompositeName(person.ptr()).value_or("").c_str(),
                    list->findMatchingCardsForRecord(person.ptr()).size());

    std::printf("Unknown person, one person:\n");
    // A single card this time, and this controller is given no database.
    base::Ref<KRUnknownPersonViewController> one = KRUnknownPersonViewController::initWithVCardData(
        vCard("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lindqvist;Maja;;;\r\nTEL:555-0170\r\nEND:VCARD\r\n"));
    auto* card = dynamic_cast<KRUnknownPersonViewController_Modern*>(one.ptr());
    if (!card || !card->contactViewController()) return false;
    KRContactViewController* shown = card->contactViewController();
    // These answers are only printed, not checked, so they cannot change the return value.
    std::printf("  outside the database: %s, editable: %s, offers adding: %s\n",
                shown->contact()->isUnknown() ? "yes" : "no", shown->allowsEditing() ? "yes" : "no",
                shown->allowsAddingToKinroll() ? "yes" : "no");
    return true;
}

}  // namespace demos
