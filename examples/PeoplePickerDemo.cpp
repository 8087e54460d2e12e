// The people picker on the host's database, presented by a host screen: the
// list's sections and index, a name search typed into its search bar, and
// the card of the person the host chose from the results. Nothing is written
// to the database.
#include "ExampleDemos.h"

#include "Base/OperationQueue.h"
#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "KPUIContact/KPContact.h"
#include "KPUIContact/KPLabeledValue.h"
#include "KPUIContact/KPPhoneNumber.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRMembersController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"
#include "ScreenPicture.h"
#include "Toolkit/Window.h"

#include <cstdio>
#include <string>

namespace {

// The host's side: it takes the first person it is offered.
class PickingHost : public base::Object,
                    public KRPeoplePickerNavigationControllerDelegate,
                    public KRPeoplePickerNavigationControllerDelegate::
                        Opt_peoplePickerNavigationController_shouldContinueAfterSelectingPerson {
public:
    // Stays empty until a person is offered, and is also empty when that person has no composite
    // name, so an empty string alone doesn't tell the two cases apart.
    std::string chosen;
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) override {
        std::printf("  cancelled\n");
    }
    // Returning true lets the picker carry on to the person's card. The demonstration depends on
    // that, since it later looks for the card on top of the picker's stack; with false it would
    // have to expect the list there.
    bool peoplePickerNavigationController_shouldContinueAfterSelectingPerson(KRPeoplePickerNavigationController*,
                                                                             KRRecordRef person) override {
        chosen = KRRecordCopyCompositeName(person).value_or("");
        return true;
    }
};

// Lets the real clock run the loop for a moment.
void runFor(double seconds) {
    base::RunLoop& loop = base::RunLoop::main();
    // The stop is scheduled before run() is entered, because run() blocks this thread and nothing
    // after it could end it. runFor(0.5) thus handles timers and posted work for about half a
    // second, then returns.
    loop.schedule(seconds, [&loop] { loop.stop(); });
    loop.run();
}

}  // namespace

namespace demos {

bool showPeoplePicker(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    base::Ref<tk::Window> window = tk::Window::create();
    base::Ref<tk::ViewController> hostScreen = tk::ViewController::create();
    window->setRootViewController(hostScreen.ptr());
    window->makeKeyAndVisible();
    // Held here until the function returns, because the picker is handed only a plain pointer to
    // it.
    base::Ref<PickingHost> host = base::adoptRef(new PickingHost);

    base::Ref<KRPeoplePickerNavigationController> picker = KRPeoplePickerNavigationController::initWithKinroll(db.get());
    picker->setPeoplePickerDelegate(host.ptr());
    picker->setPrompt("Choose a contact");
    hostScreen->presentViewController_animated_completion(picker.ptr(), true, nullptr);
    // The presentation is animated, so the loop gets time to finish it before the list and its
    // sections are read.
    runFor(0.5);

    KRMembersViewController* list = picker->membersViewController();
    if (!list) return false;
    KRModel* model = picker->model();
    std::printf("People picker \"%s\" (%s):\n", list->title().c_str(), list->navigationItem()->prompt().c_str());
    const KRModelSectionList& sections = model->displayedMemberSectionLists();
    for (uint32_t s = 0; s < sections.count; ++s)
        std::printf("  [%s] %u\n", sections.entries[s].header.c_str(), sections.entries[s].rowCount);
    KRMembersController* members = list->membersController();
    // The titles are joined without a separator: "A", "B" and "C" print as "ABC".
    std::string index;
    for (const std::string& title : members->membersDataSource().sectionIndexTitlesForTableView(members->tableView()))
        index += title;
    std::printf("  index: %s\n", index.c_str());
    writeScreenPicture(*picker, "picker-list");

    // A search typed into the bar, one letter at a time.
    tk::TextField* field = members->__searchBar()->searchField();
    // The field takes the focus before any text goes in, as it would under a person's tap; if it
    // refuses, the search can't be shown and the demonstration fails.
    if (!field->becomeFirstResponder()) return false;
    runFor(0.1);
    const std::string typed = "a";
    field->insertText(typed);
    // Waiting comes first so that the queued search work has ended; the loop turn after it then
    // runs what that work left for the main loop. Reading the results earlier could show those
    // from before the letter was typed.
    members->operationQueue().waitUntilAllOperationsAreFinished();
    runFor(0.1);
    const KRMembersFilteredDataSource& found = members->searchDataSource();
    const auto& results = found.records();
    std::printf("  search \"%s\": %zu results\n", typed.c_str(), results.size());
    writeScreenPicture(*picker, "picker-search");
    for (size_t i = 0; i < results.size(); ++i)
        std::printf("    %s\n", KRRecordCopyCompositeName(found.personAtIndex(i)).value_or("").c_str());

    // The first result chosen: the host hears it and its card comes.
    if (!results.empty()) {
        tk::TableView* table = members->__searchController()->searchResultsTableView();
        // Laid out first, so that the row for section 0, row 0 is in place when it is tapped.
        table->layoutIfNeeded();
        table->tapRowAtIndexPath(tk::IndexPath{0, 0});
        runFor(0.5);
        // The cast gives null when something other than a card is on top. The chosen name is
        // printed before that is checked, so the output shows whether the host was told even when
        // no card came.
        auto* card = dynamic_cast<KRContactViewController*>(picker->topViewController());
        std::printf("  chosen: %s\n", host->chosen.c_str());
        if (!card || !card->contact()) return false;
        std::printf("  card of %s:\n", KRRecordCopyCompositeName(card->contact()->record()).value_or("").c_str());
        // A contact without numbers yields an empty list here, so the loop prints nothing.
        for (const auto& phone : card->contact()->phoneNumbers().value_or(KPLabeledValues{})) {
            // Null when the value is not a phone number object; the label is then printed with an
            // empty number.
            base::RefPtr<KPPhoneNumber> number = phone->value().asObjectOf<KPPhoneNumber>();
            std::printf("    phone %s: %s\n", phone->localizedLabel().value_or("").c_str(),
                        number ? number->stringValue().value_or("").c_str() : "");
        }
        for (const auto& email : card->contact()->emailAddresses().value_or(KPLabeledValues{}))
            std::printf("    email %s: %s\n", email->localizedLabel().value_or("").c_str(),
                        email->value().asString() ? email->value().asString()->c_str() : "");
    }

    // Taken down from the inside out: editing ends while the field is still on screen, the picker
    // is dismissed without animation, and only then does the window let go of the host screen.
    // Each loop turn lets pending work finish while the window, picker and host still exist.
    window->endEditing(true);
    hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
    runFor(0.1);
    window->setRootViewController(nullptr);
    runFor(0.1);
    return true;
}

}  // namespace demos
