#pragma once
// The contact list's table: the model's sections with their headers, a row
// of KRMemberCell per member, the section index and its jumps, an optional
// banner as section 0, and the mark of the user's own card. The table's data
// source and delegate for the list screen and the car-display list; taps go
// to its KRMembersDataSourceDelegate. Main thread only.
//
// Rows: the member index of a row is its global row (counted across all
// sections), less one when a banner is shown (the banner is global row 0).
// Headers and the index are shown only from the provider's
// membersCountToShowIndex members on. A jump by the index far past the rows
// the model has read lets the model start again around the section, so a
// jump costs the rows it shows wherever it lands.

#include "KRBannerView.h"
#include "KRMemberCell.h"
#include "KRMembersDataSourceDelegate.h"
#include "KRModel.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"
#include "Toolkit/TableView.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kKRMemberCellIdentifier = "KRMemberCellIdentifer";
inline constexpr const char* kKRSectionListHeaderViewReuseIdentifier = "KRSectionListHeaderViewReuseIdentifier";
inline constexpr int64_t kKRMembersNotFound = 0x7FFFFFFF;

class KRMembersDataSource final : public base::Object,
                                  public tk::TableViewDataSource,
                                  public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
                                  public tk::TableViewDataSource::Opt_sectionIndexTitlesForTableView,
                                  public tk::TableViewDataSource::Opt_tableView_sectionForSectionIndexTitle_atIndex,
                                  public tk::TableViewDelegate,
                                  public tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath,
                                  public tk::TableViewDelegate::Opt_tableView_heightForHeaderInSection,
                                  public tk::TableViewDelegate::Opt_tableView_viewForHeaderInSection,
                                  public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                                  public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
                                  public tk::TableViewDelegate::Opt_scrollViewWillBeginDragging {
public:
    static base::Ref<KRMembersDataSource> init() { return base::adoptRef(new KRMembersDataSource); }
    ~KRMembersDataSource() override;

    KRMembersDataSourceDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRMembersDataSourceDelegate* delegate) { m_delegate = delegate; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(KRStyleProviderProtocol* styleProvider) { m_styleProvider = styleProvider; }
    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    // Moves the me-card callbacks to the new handle and reads the me card again.
    void setKinroll(KRKinrollRef kinroll);
    // The handle whose collation orders the index and the headers when the
    // data source has none of its own: it marks no row as the user's card.
    KRKinrollRef collationKinroll() const { return m_kinroll ? m_kinroll.get() : m_collationKinroll.get(); }
    void setCollationKinroll(KRKinrollRef kinroll);
    KRModel* model() const { return m_model.get(); }
    void setModel(KRModel* model) { m_model = model; }
    KRUIPerson* meCard() const { return m_meCard.get(); }
    void _recomputeMeCard();

    KRBannerView* bannerView() const { return m_bannerView.get(); }
    // Adding a banner inserts section 0, removing one deletes it, without
    // animation; replacing one changes no sections.
    void setBannerView_inTableView(KRBannerView* banner, tk::TableView* tableView);
    // The model has a group, or more than one source.
    bool shouldShowGroups() const;

    // Table data source and delegate.
    int64_t numberOfSectionsInTableView(tk::TableView* tableView) override;
    int64_t tableView_numberOfRowsInSection(tk::TableView* tableView, int64_t section) override;
    float tableView_heightForHeaderInSection(tk::TableView* tableView, int64_t section) override;
    float tableView_heightForRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) override;
    std::vector<std::string> sectionIndexTitlesForTableView(tk::TableView* tableView) override;
    int64_t tableView_sectionForSectionIndexTitle_atIndex(tk::TableView* tableView, const std::string& title,
                                                          int64_t index) override;
    // Counts one use of the index and answers nothing, so that the table
    // jumps by section (tableView_sectionForSectionIndexTitle_atIndex).
    std::optional<tk::IndexPath> tableView_indexPathForSectionIndexTitle_atIndex(tk::TableView* tableView,
                                                                                 const std::string& title, int64_t index);
    tk::Rect tableView_frameForSectionIndexGivenProposedFrame(tk::TableView* tableView, tk::Rect proposed);
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* tableView,
                                                                    tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* tableView, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    base::RefPtr<tk::View> tableView_viewForHeaderInSection(tk::TableView* tableView, int64_t section) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) override;
    void scrollViewWillBeginDragging(tk::ScrollView* scrollView) override;

    // Row arithmetic.
    int64_t displayedMemberIndexForIndexPath_inTableView(tk::IndexPath path, tk::TableView* tableView);
    static int64_t globalRowForBanner() { return 0; }
    int64_t globalRowForDisplayedMemberIndex(int64_t memberIndex) const;
    std::optional<tk::IndexPath> indexPathForDisplayedMemberIndex_inTableView(int64_t memberIndex,
                                                                              tk::TableView* tableView);
    std::optional<std::string> titleForHeaderInSection(int64_t section);
    std::string displayableSectionIndexFromSectionIndex(const std::string& index);
    std::string sectionIndexFromDisplayableSectionIndex(const std::string& index);
    std::string displayableSectionHeaderFromSectionHeader(const std::string& header);
    std::string sectionHeaderFromDisplayableSectionHeader(const std::string& header);
    void createAllDisplayableSectionIndexAndHeaderCaches();
    // The order of every header of the collation; "#" last.
    const std::map<std::string, int64_t>& sectionHeaderSortingIndices();

private:
    KRMembersDataSource() = default;
    bool _showsIndex() const;
    // The section list's entry of a table section, or none (the banner, past the end).
    const KRModelSectionEntry* _entryForSection(int64_t section) const;
    int64_t _sortingIndexOfTitle(const std::string& header);
    int64_t _sectionForSectionIndexTitle(tk::TableView* tableView, const std::string& title, int64_t index);
    // The key's entry in one of the display maps (built on first need), or the key itself.
    const std::string& _displayForm(const std::map<std::string, std::string>& map, const std::string& key);

    base::WeakDelegate<KRMembersDataSourceDelegate> m_delegate;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::RefPtr<KRKinroll> m_kinroll;
    base::RefPtr<KRKinroll> m_collationKinroll;
    base::RefPtr<KRModel> m_model;
    std::optional<std::vector<std::string>> m_sectionIndexTitles;
    std::optional<std::map<std::string, int64_t>> m_sectionHeaderToSortingIndex;
    // The database gives no display forms: once built, the maps stay empty
    // and every lookup answers its input.
    bool m_displayCachesBuilt = false;
    std::map<std::string, std::string> m_displayableSectionHeaderToSectionHeader;
    std::map<std::string, std::string> m_sectionHeaderToDisplayableSectionHeader;
    std::map<std::string, std::string> m_displayableSectionIndexToSectionIndex;
    std::map<std::string, std::string> m_sectionIndexToDisplayableSectionIndex;
    base::RefPtr<KRBannerView> m_bannerView;
    base::RefPtr<KRUIPerson> m_meCard;
};
