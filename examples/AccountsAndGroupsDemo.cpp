// The accounts-and-groups screen on the host's database: the picker presents
// it, the host prints its sections and rows, chooses the first group (or the
// first account when there is no group), taps Done and prints the list that
// shows. Last it chooses everything again, so the stored choice is all
// contacts as before.
#include "ExampleDemos.h"
#include "ScreenPicture.h"

#include "Base/RunLoop.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "KRAccountsAndGroupDataSource.h"
#include "KRAccountsAndGroupsViewController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Window.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// The picker's delegate, whose cancel callback does nothing because the script never cancels. The
// demo holds a reference to it for as long as it uses the picker, which is handed only a plain
// pointer.
class QuietHost : public base::Object, public KRPeoplePickerNavigationControllerDelegate {
public:
    void peoplePickerNavigationControllerDidCancel(KRPeoplePickerNavigationController*) override {}
};

// Runs the main loop for about the given time, so that presentations, callbacks and other queued
// work can take place between two steps of the script.
void runFor(double seconds) {
    base::RunLoop& loop = base::RunLoop::main();
    loop.schedule(seconds, [&loop] { loop.stop(); });
    loop.run();
}

// Returns null when nothing is presented, when what is presented is not a navigation controller,
// or when another screen is on top. Callers have to check it after each presentation.
KRAccountsAndGroupsViewController* presentedScreen(KRPeoplePickerNavigationController& picker) {
    auto* navigation = dynamic_cast<tk::NavigationController*>(picker.presentedViewController());
    return navigation ? dynamic_cast<KRAccountsAndGroupsViewController*>(navigation->topViewController()) : nullptr;
}

// The heading gives the full number of people, but at most ten names follow. A person without a
// composite name prints as an empty line.
void printList(KRPeoplePickerNavigationController& picker) {
    KRModel* model = picker.model();
    std::printf("  list \"%s\": %u people\n", picker.membersViewController()->title().c_str(),
                model->numberOfDisplayedMembers());
    for (uint32_t i = 0; i < model->numberOfDisplayedMembers() && i < 10; ++i)
        std::printf("    %s\n", KRRecordCopyCompositeName(model->displayedMemberAtIndex(i)).value_or("").c_str());
}

}  // namespace

namespace demos {

// Goes through the screen twice, once to narrow the list and once to select everything again, and
// runs the loop after each step that changes what is shown. Returns false if the database, the
// first groups screen or its Done action fails.
bool showAccountsAndGroups(const std::string& databaseDirectory) {
    base::RefPtr<KRKinroll> db = KRKinrollCreateWithDatabaseDirectory(databaseDirectory);
    if (!db) return false;
    base::Ref<tk::Window> window = tk::Window::create();
    base::Ref<tk::ViewController> hostScreen = tk::ViewController::create();
    window->setRootViewController(hostScreen.ptr());
    window->makeKeyAndVisible();
    base::Ref<QuietHost> host = base::adoptRef(new QuietHost);
    base::Ref<KRPeoplePickerNavigationController> picker = KRPeoplePickerNavigationController::initWithKinroll(db.get());
    picker->setPeoplePickerDelegate(host.ptr());
    hostScreen->presentViewController_animated_completion(picker.ptr(), false, nullptr);
    // Gives the picker time to come up before the groups screen is presented on top of it.
    runFor(0.3);

    // What the Groups button does.
    picker->presentGroupsViewController();
    runFor(0.5);
    KRAccountsAndGroupsViewController* screen = presentedScreen(*picker);
    if (!screen) return false;
    KRAccountsAndGroupDataSource* rows = screen->dataSource();
    std::printf("Accounts and groups \"%s\":\n", screen->title().c_str());
    writeScreenPicture(*screen, "accounts-and-groups");
    std::optional<tk::IndexPath> choice;
    // The rows are read straight from the data source, with null for the table, so all of them are
    // printed and not only those that fit on the screen.
    for (int64_t s = 0; s < rows->numberOfSectionsInTableView(nullptr); ++s) {
        std::printf("  [%s]\n", rows->tableView_titleForHeaderInSection(nullptr, s).c_str());
        for (int64_t r = 0; r < rows->tableView_numberOfRowsInSection(nullptr, s); ++r) {
            KRGroupWrapper* wrapper = rows->groupWrapperForIndexPath({s, r});
            std::printf("    %s%s\n", wrapper->name().c_str(), wrapper->isSelected() ? "  (checked)" : "");
            // Directory and global rows are printed but can never become the choice.
            if (wrapper->isDirectoryWrapper() || wrapper->isGlobalWrapper()) continue;
            // The first candidate is taken as it comes, and only a group may replace one that is
            // not a group. With the rows account, group A, group B the choice goes from the
            // account to A and stays there.
            if (!choice || (wrapper->group() && !rows->groupWrapperForIndexPath(*choice)->group()))
                choice = tk::IndexPath{s, r};
        }
    }
    // Having nothing to choose counts as success: the rows have been printed and there is no list
    // to narrow.
    if (!choice) return true;
    std::printf("  choose \"%s\", Done\n", rows->groupWrapperForIndexPath(*choice)->name().c_str());
    // A tap on a checked row takes it away; the row is chosen when it is checked.
    if (!rows->groupWrapperForIndexPath(*choice)->isSelected()) screen->tableView()->tapRowAtIndexPath(*choice);
    // Done is sent through the bar button's own action, as a tap would do. If the action reports
    // false, the demo stops, since the list would not show the choice.
    if (!screen->navigationItem()->rightBarButtonItem()->sendAction()) return false;
    runFor(0.5);
    printList(*picker);

    // Back to everything.
    picker->presentGroupsViewController();
    runFor(0.5);
    // The screen and its data source are fetched again, because the pointers from the first round
    // belong to a screen that Done has closed.
    if ((screen = presentedScreen(*picker))) {
        rows = screen->dataSource();
        for (int64_t s = 0; s < rows->numberOfSectionsInTableView(nullptr); ++s)
            for (int64_t r = 0; r < rows->tableView_numberOfRowsInSection(nullptr, s); ++r) {
                KRGroupWrapper* wrapper = rows->groupWrapperForIndexPath({s, r});
                // Selects only the rows at the top level. Rows below a parent and directory rows
                // are left as they are.
                if (!wrapper->isDirectoryWrapper() && !wrapper->parentGroupWrapper()) wrapper->setSelected(true);
            }
        // The rows were selected directly and not by taps, so the change is marked by hand before
        // Done is sent.
        rows->setDirty(true);
        screen->navigationItem()->rightBarButtonItem()->sendAction();
        runFor(0.5);
    }
    // The picker is dismissed and the loop runs once more before the window loses its root, while
    // the host and the delegate still exist.
    hostScreen->dismissViewControllerAnimated_completion(false, nullptr);
    runFor(0.2);
    window->setRootViewController(nullptr);
    return true;
}

}  // namespace demos
