#pragma once
// The root view of the legacy person card. It holds the card's table, a
// plug-in's overlaying container when one shows in place of the table, a
// header that does not scroll (placed above the table), and the
// content-switching tabs with their pocket shadow and border, which live in
// the current scroll view and stick under the card header, or at the top of
// the visible area once the header has scrolled away. The shadow fades in over
// the first 10 points the content slides under the tabs and the border fades
// out at the same rate.

#include "KRPersonOverlayingContainerView.h"
#include "KRPersonTabsLayoutManager.h"
#include "KRPersonTableView.h"

#include "Base/Ref.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/SegmentedControl.h"
#include "Toolkit/View.h"

class KRPersonTableViewDataSource;

class KRPersonContainerView : public tk::View, public KRPersonTabsLayoutManager {
public:
    static base::Ref<KRPersonContainerView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRPersonContainerView(frame));
    }
    ~KRPersonContainerView() override;

    KRPersonTableView* tableView() const { return m_tableView.get(); }
    // The new table gets this view as its tabs layout manager and goes to the back.
    void setTableView(base::RefPtr<KRPersonTableView> table);
    // Supplies the card header and its container; not retained.
    KRPersonTableViewDataSource* dataSource() const { return m_dataSource.get().get(); }
    void setDataSource(KRPersonTableViewDataSource* dataSource);
    KRPersonOverlayingContainerView* overlayingContainerView() const { return m_overlayingContainerView.get(); }
    // Moves the background view, the card header and the tabs to the new current scroll view.
    void setOverlayingContainerView(base::RefPtr<KRPersonOverlayingContainerView> view);
    tk::View* nonScrollableHeaderView() const { return m_nonScrollableHeaderView.get(); }
    void setNonScrollableHeaderView(base::RefPtr<tk::View> view);
    // The overlaying container when there is one, else the table.
    tk::ScrollView* currentScrollView() const;
    // Where the card header goes: the overlaying container, else the data
    // source's header container of the table.
    tk::View* viewContainingHeaderView() const;

    // Each keeps its origin and height, takes this view's width and, unless
    // the tabs are hidden, goes into the current scroll view.
    tk::SegmentedControl* contentSwitchingTabs() const { return m_contentSwitchingTabs.get(); }
    void setContentSwitchingTabs(base::RefPtr<tk::SegmentedControl> tabs);
    tk::ImageView* contentSwitchingTabsPocketShadow() const { return m_contentSwitchingTabsPocketShadow.get(); }
    void setContentSwitchingTabsPocketShadow(base::RefPtr<tk::ImageView> shadow);
    tk::ImageView* contentSwitchingTabsBorder() const { return m_contentSwitchingTabsBorder.get(); }
    void setContentSwitchingTabsBorder(base::RefPtr<tk::ImageView> border);
    bool hidesContentSwitchingTabs() const { return m_hidesContentSwitchingTabs; }
    // Hiding also resets the current scroll view's minimum bottom inset.
    void setHidesContentSwitchingTabs(bool hides);
    // 0 without tabs or while they are hidden.
    float heightNeededForContentSwitchingTabs() const;

    // KRPersonTabsLayoutManager.
    float heightForHeaderAndContentSwitchingTabs() override;
    void repositionContentSwitchingTabs() override;
    // Back at the very top, the current scroll view needs no extra bottom inset.
    void didChangeContentOffset_inScrollView(const tk::Point& offset, tk::ScrollView* scrollView) override;
    void moveContentSwitchingTabsAboveView_inScrollView(tk::View* view, tk::ScrollView* scrollView) override;

    // Keeping the tabs where they are across a content switch: their y in this
    // view's coordinates, and the offset of the current scroll view that puts
    // them there again (raising its minimum bottom inset when the content is
    // too short for that offset).
    float prepareToRestoreTabsPosition() const;
    void restoreTabsPosition(float tabsY);

    // A width change places the card header again.
    void setFrame(const tk::Rect& frame) override;
    void layoutSubviews() override;

private:
    explicit KRPersonContainerView(const tk::Rect& frame) : tk::View(frame) {}
    KRPersonTabsScrollView* currentTabsScrollView() const;
    tk::View* realHeaderView() const;
    // Puts one of the tabs' views in place of the old one.
    template <typename V> void replaceTabsView(base::RefPtr<V>& slot, base::RefPtr<V> view);
    void addTabsViewsToCurrentScrollView();

    base::RefPtr<KRPersonTableView> m_tableView;
    base::WeakPtr<KRPersonTableViewDataSource> m_dataSource;
    base::RefPtr<KRPersonOverlayingContainerView> m_overlayingContainerView;
    base::RefPtr<tk::View> m_nonScrollableHeaderView;
    base::RefPtr<tk::SegmentedControl> m_contentSwitchingTabs;
    base::RefPtr<tk::ImageView> m_contentSwitchingTabsPocketShadow, m_contentSwitchingTabsBorder;
    bool m_hidesContentSwitchingTabs = false;
};
