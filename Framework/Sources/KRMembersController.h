#pragma once
// Runs the contact-list screen for its view controller: the list table fed by
// KRMembersDataSource, the search bar with its search display, the name
// search on an operation queue and its results (KRMembersFilteredDataSource),
// the empty-list label, the count text, and the user's ordering preferences.
// A tap in either table becomes what the picker's behaviour calls for.
//
// Name search: each keystroke cancels the queue; an operation is made only
// for text to search in a filter with sources or groups, tagged with the next
// sequence number. Only the current number's results count, and its first
// batch replaces the old results. While more are coming the results table is
// reloaded only when the results cross a multiple of 150. Directories are
// searched 0.75 s after the last keystroke. Main thread only; the operation
// itself runs on the queue's worker and hands over ready rows, which the
// results show as they come: no person is looked up until a row is tapped.

#include "KRPeoplePickerBehavior.h"
#include "Base/OperationQueue.h"
#include "ContactsDatabase/KRSearchOperation.h"
#include "KRMembersDataSource.h"
#include "KRMembersFilteredDataSource.h"
#include "KRMembersSearchDisplayController.h"
#include "KRModel.h"
#include "Toolkit/SearchBar.h"
#include "Toolkit/SearchDisplayController.h"

#include <optional>
#include <string>

class KRMembersController;

class KRMembersControllerDelegate : public base::Protocol {
public:
    virtual bool showInsertEditorForPerson_animate(KRRecordRef person, bool animate) = 0;
    virtual bool showCardForPerson_animate(KRRecordRef person, bool animate) = 0;
    virtual void personWasSelected(KRRecordRef person) = 0;
    // A KRPeoplePickerBehavior, or another value that ignores taps.
    virtual int64_t behavior() = 0;
    virtual bool membersController_shouldAllowSelectingPersonWithRecordID(KRMembersController*, KRRecordID) = 0;
    virtual void membersControllerWillStartSearching(KRMembersController*) = 0;
    virtual void membersControllerWillEndSearching(KRMembersController*) = 0;
    virtual void membersControllerDidEndSearching(KRMembersController*) = 0;
    virtual void membersControllerDidEndServerSearch(KRMembersController*) = 0;
    virtual KRModel* model() = 0;
    struct Opt_allowsShowingPersonsCards {
        virtual ~Opt_allowsShowingPersonsCards() = default;
        virtual bool allowsShowingPersonsCards() = 0;
    };
    struct Opt_showCardForPerson_withMemberCell_animate {
        virtual ~Opt_showCardForPerson_withMemberCell_animate() = default;
        virtual bool showCardForPerson_withMemberCell_animate(KRRecordRef person, KRMemberCell* cell, bool animate) = 0;
    };
};

class KRMembersControllerSearchCompletionDelegate : public base::Protocol {
public:
    virtual void membersControllerDidCompleteSearch(KRMembersController*) = 0;
};

inline constexpr const char* kKRPreferenceChangedNotification = "com.orvane.Kinroll.PreferenceChanged";
inline constexpr int64_t kKRNoContactsLabelTag = 100;
inline constexpr double kKRDirectorySearchDelay = 0.75;
inline constexpr size_t kKRSearchReloadStride = 150;

class KRMembersController final
    : public base::Object,
      public KRMembersDataSourceDelegate,
      public KRSearchOperationDelegate,
      public tk::SearchDisplayDelegate,
      public tk::SearchDisplayDelegate::Opt_searchDisplayController_shouldReloadTableForSearchString,
      public tk::SearchDisplayDelegate::Opt_searchDisplayControllerWillBeginSearch,
      public tk::SearchDisplayDelegate::Opt_searchDisplayControllerWillEndSearch,
      public tk::SearchDisplayDelegate::Opt_searchDisplayControllerDidEndSearch,
      public KRMembersSearchDisplayController::Opt_makeMainTableViewVisible,
      public tk::SearchBarDelegate,
      public tk::SearchBarDelegate::Opt_searchBarCancelButtonClicked {
public:
    static base::Ref<KRMembersController> initWithKinroll(KRKinrollRef kinroll);
    ~KRMembersController() override;

    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    void setKinroll(KRKinrollRef kinroll);
    KRMembersControllerDelegate* membersControllerDelegate() const { return m_membersControllerDelegate.unsafeGet(); }
    void setMembersControllerDelegate(KRMembersControllerDelegate* delegate) { m_membersControllerDelegate = delegate; }
    void setParentViewController(tk::ViewController* controller) { m_parentViewController = controller; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(KRStyleProviderProtocol* styleProvider);
    void setSearchCompletionDelegate(KRMembersControllerSearchCompletionDelegate* delegate) {
        m_searchCompletionDelegate = delegate;
    }

    // The screen: a table of the members with the search bar, built once.
    tk::View* contentView();
    tk::TableView* tableView() const { return m_tableView.get(); }
    tk::TableView* currentTableView();
    KRMembersDataSource& membersDataSource();
    KRMembersFilteredDataSource& searchDataSource();
    tk::SearchBar* __searchBar() const { return m_searchBar.get(); }
    KRMembersSearchDisplayController* __searchController() const { return m_searchController.get(); }
    base::OperationQueue& operationQueue();
    uint32_t searchSequenceNumber() const { return m_searchSequenceNumber; }

    bool isSearching() const;
    std::string currentSearchText() const;
    bool isServerSearchGroup();
    bool shouldShowIndex();
    // The count text under the list: empty below 10 members, else
    // "CONTACTS_COUNT" with the number grouped for the current locale.
    const std::string& countString() const { return m_countString; }
    // With a title or a value, the banner row on top of the list (section 0,
    // made on first use); with neither, none.
    void setBannerTitle_value(const std::optional<std::string>& title, const std::optional<std::string>& value);
    void reload();
    void displayedMembersListChanged();
    void resetStateForDisplayedFilterChange();
    void cancelSearchingAnimated(bool animated);
    // Unhides the list's own table (asked by the search display before a search ends).
    void makeMainTableViewVisible() override;

    // Finding and showing a member: while searching, the position in the
    // results; otherwise the model's row, as a global row of the main table.
    int64_t globalIndexOfMember(KRRecordRef person);
    std::optional<tk::IndexPath> tableViewPathToMember(KRRecordRef person);
    bool selectAndScrollMemberVisible(KRRecordRef person);
    void deselectAllRowsWithAnimation(bool animated);
    const std::optional<tk::IndexPath>& selectedIndexPath() const { return m_selectedIndexPath; }
    // Appearing: after a pop the row of the person last chosen is selected
    // again (no animation, no scrolling) when its cell still shows that
    // person, else found and scrolled to.
    void viewWillAppear(bool animated, bool afterPop);
    void viewDidAppear(bool animated);
    void _reselectLastSelectedCellIfNeeded();
    // Row and header heights of the provider's class, after a text-size change.
    void _reloadFontSizes();

    // A tap on a person in either table.
    bool showCardForPerson_withMemberCell_animate(KRRecordRef person, KRMemberCell* cell, bool animate);

    // Name search.
    static base::RefPtr<KRSearchOperation>
    newNameSearchOperationWithString_contactsFilter_kinroll_delegate_inOutSequenceNumber(
        const std::string& text, KRContactsFilter* filter, KRKinrollRef kinroll, KRSearchOperationDelegate* delegate,
        uint32_t* sequenceNumber);
    void _searchForWords(const std::string& text);
    static std::optional<std::string> _localizedStringForError(int64_t code);
    void _updateCountString();
    void _updateEmptyTableViewAnimated(bool animated);
    void _preferencesChanged();

    // KRMembersDataSourceDelegate.
    void krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(base::Object* dataSource, KRRecordRef person,
                                                                        tk::IndexPath path, KRMemberCell* cell,
                                                                        bool animate) override;
    bool krDataSourceAllowsShowingPersonsCards(base::Object* dataSource) override;
    bool krDataSource_shouldAllowSelectingPersonWithRecordID(base::Object* dataSource, KRRecordID recordID) override;
    // KRSearchOperationDelegate.
    void searchOperation_didFindMatches_moreComing(KRSearchOperation* operation, KRSearchMatches matches,
                                                   bool moreComing) override;
    // Search display and bar.
    bool searchDisplayController_shouldReloadTableForSearchString(tk::SearchDisplayController* controller,
                                                                  const std::string& text) override;
    void searchDisplayControllerWillBeginSearch(tk::SearchDisplayController* controller) override;
    void searchDisplayControllerWillEndSearch(tk::SearchDisplayController* controller) override;
    void searchDisplayControllerDidEndSearch(tk::SearchDisplayController* controller) override;
    void searchBarCancelButtonClicked(tk::SearchBar* searchBar) override;

private:
    explicit KRMembersController(KRKinrollRef kinroll);
    KRModel* _model();
    void _cancelPendingDirectorySearch();

    base::RefPtr<KRKinroll> m_kinroll;
    base::RefPtr<KRMembersDataSource> m_membersDataSource;
    base::RefPtr<KRMembersFilteredDataSource> m_searchDataSource;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    uint32_t m_memberCount = 0;
    std::string m_countString;
    base::RefPtr<tk::View> m_contentView;
    base::RefPtr<tk::TableView> m_tableView;
    base::RefPtr<tk::SearchBar> m_searchBar;
    base::RefPtr<KRMembersSearchDisplayController> m_searchController;
    base::WeakPtr<tk::ViewController> m_parentViewController;
    uint32_t m_searchSequenceNumber = 0;
    base::RefPtr<base::OperationQueue> m_operationQueue;
    base::WeakDelegate<KRMembersControllerDelegate> m_membersControllerDelegate;
    bool m_showingCardFromSearch = false;
    bool m_shouldDeactivateSearch = false;
    std::optional<tk::IndexPath> m_selectedIndexPath;
    bool m_needToClearOldResults = false;
    base::WeakDelegate<KRMembersControllerSearchCompletionDelegate> m_searchCompletionDelegate;
    base::ObserverToken m_contentSizeObserver;
};
