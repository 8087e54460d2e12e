/*
 * Reaches from the picker to its list controller and on to that list's members controller, so a
 * delegate or a search handed in at the top passes through the namespaces below to the object that
 * does the work. A missing link in that chain ends the hook quietly, while the wrong screen on top
 * is reported through KR_ASSERT_NOT_REACHED. The group rows are counted from the table on screen.
 * The model functions at the end work on directory paths and the file system and touch no view.
 */
#include "Handix/Testing/KRTestingAdditions.h"

#include "KRAccountsAndGroupsViewController.h"
#include "KRMembersDataSource.h"
#include "KRMembersSearchDisplayController.h"
#include "KRMembersViewController.h"
#include "KRModel.h"
#include "KRPeoplePickerNavigationController.h"

#include "ContactsDatabase/KRKinroll.h"

#include "Base/Assert.h"
#include "Base/Log.h"
#include "Toolkit/SearchBar.h"

#include <filesystem>
#include <system_error>

namespace KRPeoplePickerNavigationControllerTesting {

void setSearchCompletionDelegate(KRPeoplePickerNavigationController& picker,
                                 KRMembersControllerSearchCompletionDelegate* delegate) {
    if (KRMembersViewController* list = picker.membersViewController())
        KRMembersViewControllerTesting::setSearchCompletionDelegate(*list, delegate);
}

void searchCurrentContactsGroupUsingQuery_animated(KRPeoplePickerNavigationController& picker, const std::string& query,
                                                   bool animated) {
    KRMembersViewController* list = picker.membersViewController();
    // With another screen on top, the hook stops here before any search state of the list is
    // touched.
    if (!list || picker.topViewController() != list) {
        KR_ASSERT_NOT_REACHED("Expected MembersViewController as top view controller when testing search");
        return;
    }
    KRMembersViewControllerTesting::searchCurrentContactsGroupForWords_animated(*list, query, animated);
}

void safePopToRootViewControllerAnimated(KRPeoplePickerNavigationController& picker, bool animated) {
    // The picker stays alive until the pop is over, even if something called on the way lets go of
    // it.
    base::Ref<KRPeoplePickerNavigationController> keep(picker);
    // Only the pop without animation detaches the table; an animated one leaves it its data source
    // throughout.
    if (animated) {
        KR_LOG_DIAGNOSTIC("safePop animated");
        picker.popToRootViewControllerAnimated(true);
        return;
    }
    // The list's table must not ask for rows while the stack unwinds under it;
    // it gets its data source back once the list is on top again.
    KRMembersViewController* list = picker.membersViewController();
    KRMembersController* members = list ? list->membersController() : nullptr;
    // A table is found only through a members controller, so wherever `table` is set, `members` is
    // too and can be used unchecked below.
    tk::TableView* table = members ? members->tableView() : nullptr;
    if (table) table->setDataSource(nullptr);
    picker.popToRootViewControllerAnimated(false);
    if (table) {
        table->setDataSource(&members->membersDataSource());
        // The rows may have changed while the table had no data source, so it has to ask for them
        // again.
        table->reloadData();
    }
}

void __loadDatabaseAtDirectory(KRPeoplePickerNavigationController& picker, const std::string& directory) {
    base::RefPtr<KRKinroll> kinroll = KRKinrollCreateWithDatabaseDirectory(directory);
    // A failed open leaves the model and the picker on the database they had.
    if (!kinroll) return;
    // The model gets the database first, through the call that stores no selection, so it already
    // has it when the picker is given the same one.
    if (KRModel* model = picker.model()) model->setKinrollNotStoringSelection(kinroll.get());
    picker.setKinroll(kinroll.get());
}

}  // namespace KRPeoplePickerNavigationControllerTesting

namespace KRMembersViewControllerTesting {

void setSearchCompletionDelegate(KRMembersViewController& list, KRMembersControllerSearchCompletionDelegate* delegate) {
    if (KRMembersController* members = list.membersController()) members->setSearchCompletionDelegate(delegate);
}

void searchCurrentContactsGroupForWords_animated(KRMembersViewController& list, const std::string& words, bool animated) {
    if (KRMembersController* members = list.membersController())
        KRMembersControllerTesting::searchCurrentContactsGroupForWords_animated(*members, words, animated);
}

}  // namespace KRMembersViewControllerTesting

namespace KRMembersControllerTesting {

void searchCurrentContactsGroupForWords_animated(KRMembersController& controller, const std::string& words,
                                                 bool animated) {
    base::Ref<KRMembersController> keep(controller);
    // Called for its effect alone: the view it returns is dropped, and the search controller and
    // the bar are asked for only afterwards.
    controller.contentView();
    if (KRMembersSearchDisplayController* search = controller.__searchController())
        search->setActive_animated(true, animated);
    if (tk::SearchBar* bar = controller.__searchBar()) {
        bar->becomeFirstResponder();
        bar->setText(words);
    }
    // The words go to the search directly as well as into the bar, so a controller without a
    // search bar still searches.
    controller._searchForWords(words);
}

}  // namespace KRMembersControllerTesting

namespace KRAccountsAndGroupsViewControllerTesting {

std::vector<tk::IndexPath> allGroupWrapperIndexPaths(KRAccountsAndGroupsViewController& screen) {
    tk::NavigationController* navigation = screen.navigationController();
    // Checked before the view is asked for. A screen in no navigation controller fails here too.
    if (!navigation || navigation->topViewController() != &screen) {
        KR_ASSERT_NOT_REACHED("require AccountsAndGroupsViewController as top view controller when accessing its view");
        return {};
    }
    auto* table = dynamic_cast<tk::TableView*>(screen.view());
    if (!table) {
        KR_ASSERT_NOT_REACHED("require AccountsAndGroupsViewController's view to be a table view");
        return {};
    }
    std::vector<tk::IndexPath> paths;
    // Sections of two and one rows give (0,0), (0,1), (1,0) as section and row; an empty section
    // adds nothing.
    for (int64_t section = 0, sections = table->numberOfSections(); section < sections; ++section)
        for (int64_t row = 0, rows = table->numberOfRowsInSection(section); row < rows; ++row)
            paths.push_back(tk::IndexPath::indexPathForRow_inSection(row, section));
    return paths;
}

}  // namespace KRAccountsAndGroupsViewControllerTesting

namespace KRModelTesting {

// The home does not depend on the model, which is why the parameter has no name.
std::string databaseHomeDirectory(const KRModel&) { return KRCKinrollCopyDBDirectory(); }

std::string databaseFullDirectory(const KRModel& model) { return KRCKinrollCopyKinrollDBDirectory(model.kinroll()); }

std::string databaseSubdirectory(const KRModel& model) {
    const std::string home = databaseHomeDirectory(model);
    const std::string full = databaseFullDirectory(model);
    // Only a leading home directory, and only a whole one ("/a/kinroll" is not
    // in "/a/kin"), is taken off.
    if (home.empty() || full.compare(0, home.size(), home) != 0) return full;
    // With the home "/a/kin", position 6 of "/a/kinroll" is 'r', so the full path is returned. A
    // home that ends in '/' already ends at a boundary.
    if (full.size() > home.size() && full[home.size()] != '/' && home.back() != '/') return full;
    // The rest keeps its leading slash unless the home ends in one: "/a/kin/x" gives "/x" for
    // "/a/kin" and "x" for "/a/kin/". Equal paths give an empty string.
    return full.substr(home.size());
}

std::vector<std::string> allDatabaseDirectories(const KRModel& model) {
    namespace fs = std::filesystem;
    const std::string home = databaseHomeDirectory(model);
    std::vector<std::string> directories;
    std::error_code error;
    if (home.empty() || !fs::is_directory(home, error)) return directories;
    // Links below the home are not followed (the iterator's default) nor
    // taken: a database reached through one does not lie in the home.
    fs::recursive_directory_iterator walk(home, fs::directory_options::skip_permission_denied, error);
    std::optional<std::string> taken;
    // A failed step ends the walk, and what was found so far is returned. `increment` rewrites
    // `error` before the condition reads it, so an error left by the symlink test does not stop
    // the loop.
    for (fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        if (entry.is_symlink(error) || entry.path().extension() != ".sqlitedb") continue;
        std::string parent = entry.path().parent_path().lexically_relative(home).generic_string();
        // A database directly in the home has the relative parent ".", which becomes the empty
        // string that the steps below test for.
        if (parent == ".") parent.clear();
        if (!parent.empty()) parent += '/';
        // Compares with the previous database only: a walk that meets "a/", "a/b/" and "a/" again
        // lists "a/" twice. `taken` is optional because an empty string already means the home
        // itself.
        if (taken && *taken == parent) continue;
        taken = parent;
        if (parent.empty()) directories.insert(directories.begin(), home);
        else directories.push_back((fs::path(home) / parent).string());
    }
    return directories;
}

}  // namespace KRModelTesting
