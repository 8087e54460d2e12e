#pragma once
// The search results table of the contact list: one section, one member
// cell per found person, in the order found. Taps go to the same
// KRMembersDataSourceDelegate as the main list. Main thread only.
//
// The results are the search's ready rows (identifier and name pieces): a
// cell draws from its row, and the person is looked up in the database only
// when its row is tapped.

#include "ContactsDatabase/KRSearchOperation.h"
#include "KRMemberCell.h"
#include "KRMembersDataSourceDelegate.h"
#include "KRStyleProviderProtocol.h"
#include "Toolkit/TableView.h"

#include <optional>
#include <vector>

inline constexpr const char* kKRSearchResultCellIdentifier = "KRSearchResultCell";

class KRMembersFilteredDataSource final : public base::Object,
                                          public tk::TableViewDataSource,
                                          public tk::TableViewDelegate,
                                          public tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath,
                                          public tk::TableViewDelegate::Opt_tableView_willDisplayCell_forRowAtIndexPath,
                                          public tk::TableViewDelegate::Opt_tableView_didSelectRowAtIndexPath,
                                          public tk::TableViewDelegate::Opt_scrollViewWillBeginDragging {
public:
    static base::Ref<KRMembersFilteredDataSource> init() { return base::adoptRef(new KRMembersFilteredDataSource); }

    const KRSearchMatches& records() const { return m_records; }
    void addRecords(KRSearchMatches records);
    void removeAllRecords() { m_records.clear(); }
    size_t count() const { return m_records.size(); }
    // The person of a result, looked up by its identifier; none past the end
    // or when it is gone.
    KRRecordRef personAtIndex(size_t index) const;

    KRKinrollRef kinroll() const { return m_kinroll.get(); }
    void setKinroll(KRKinrollRef kinroll) { m_kinroll = kinroll; }
    KRMembersDataSourceDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRMembersDataSourceDelegate* delegate) { m_delegate = delegate; }
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(KRStyleProviderProtocol* styleProvider) { m_styleProvider = styleProvider; }
    bool isInPopover() const { return m_isInPopover; }
    void setIsInPopover(bool inPopover) { m_isInPopover = inPopover; }

    int64_t tableView_numberOfRowsInSection(tk::TableView* tableView, int64_t section) override;
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* tableView,
                                                                    tk::IndexPath path) override;
    float tableView_heightForRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) override;
    void tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* tableView, tk::TableViewCell* cell,
                                                     tk::IndexPath path) override;
    void tableView_didSelectRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) override;
    void scrollViewWillBeginDragging(tk::ScrollView* scrollView) override;

private:
    KRMembersFilteredDataSource() = default;

    KRSearchMatches m_records;
    base::RefPtr<KRKinroll> m_kinroll;
    base::WeakDelegate<KRMembersDataSourceDelegate> m_delegate;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    bool m_isInPopover = false;
    std::optional<float> m_rowHeight;  // the provider's, as of the table's last count
};
