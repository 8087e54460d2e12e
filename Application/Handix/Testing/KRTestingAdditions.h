#pragma once
// Hooks an outside test harness uses to drive the contact list: type a
// search, pop back to the list safely, find every row of the accounts-and-
// groups screen, open a database in another directory and list the database
// directories present. Built only into test programs (the KRTestingAdditions
// library), never into the shipped library; nothing in the system calls them.
// Main thread only.
//
// A requirement that does not hold is reported through the assertion handler
// with the texts below, and the hook goes no further.

#include "KRMembersController.h"

#include "Toolkit/TableView.h"

#include <string>
#include <vector>

class KRAccountsAndGroupsViewController;
class KRMembersViewController;
class KRModel;
class KRPeoplePickerNavigationController;

namespace KRPeoplePickerNavigationControllerTesting {
// Handed down to the root list's members controller.
void setSearchCompletionDelegate(KRPeoplePickerNavigationController& picker,
                                 KRMembersControllerSearchCompletionDelegate* delegate);
// Requires the root list on top ("Expected MembersViewController as top view
// controller when testing search").
void searchCurrentContactsGroupUsingQuery_animated(KRPeoplePickerNavigationController& picker, const std::string& query,
                                                   bool animated);
// Pops to the root list. Without animation the list's table is detached from
// its data source while the stack unwinds and attached again afterwards.
void safePopToRootViewControllerAnimated(KRPeoplePickerNavigationController& picker, bool animated);
// Opens a database on `directory` and gives it to the picker; nothing when it
// cannot be opened. The list's choice of group is not stored while the picker
// is on that database, so the user's own choice survives the test.
void __loadDatabaseAtDirectory(KRPeoplePickerNavigationController& picker, const std::string& directory);
}  // namespace KRPeoplePickerNavigationControllerTesting

namespace KRMembersViewControllerTesting {
void setSearchCompletionDelegate(KRMembersViewController& list, KRMembersControllerSearchCompletionDelegate* delegate);
void searchCurrentContactsGroupForWords_animated(KRMembersViewController& list, const std::string& words, bool animated);
}  // namespace KRMembersViewControllerTesting

namespace KRMembersControllerTesting {
// Opens the search display, gives the search bar the keyboard, puts the words
// into it and searches for them.
void searchCurrentContactsGroupForWords_animated(KRMembersController& controller, const std::string& words,
                                                 bool animated);
}  // namespace KRMembersControllerTesting

namespace KRAccountsAndGroupsViewControllerTesting {
// Every row of every section, in order. Requires the screen on top of the
// navigation controller that shows it, and a table as its view.
std::vector<tk::IndexPath> allGroupWrapperIndexPaths(KRAccountsAndGroupsViewController& screen);
}  // namespace KRAccountsAndGroupsViewControllerTesting

namespace KRModelTesting {
// The home of the databases.
std::string databaseHomeDirectory(const KRModel& model);
// The directory of the model's database.
std::string databaseFullDirectory(const KRModel& model);
// The full directory with the home directory taken off its front (once);
// the full directory as it is when it does not lie in the home directory.
std::string databaseSubdirectory(const KRModel& model);
// Every directory below the home directory holding a database ("*.sqlitedb"),
// in the file system's order, one entry for a run of databases in the same
// directory; a database directly in the home directory puts the home first.
// Symbolic links are neither followed nor taken; no home gives nothing.
std::vector<std::string> allDatabaseDirectories(const KRModel& model);
}  // namespace KRModelTesting
