/*
 * Adds the card's own steps around the toolkit table's scrolling, touches, layout and reload. In
 * the first three the toolkit acts first and the card follows, while a reload has the header and
 * footer views supplied beforehand.
 */
#include "KRPersonTableView.h"

#include "KRPersonTableViewDataSource.h"

void KRPersonTableView::setContentOffset(const tk::Point& offset) {
    tk::TableView::setContentOffset(offset);
    tk::View* background = backgroundView();
    if (background && background->tag() == kKRPersonTableMarkedBackgroundViewTag) {
        tk::Rect bounds = background->bounds();
        bounds.origin = offset;
        background->setBounds(bounds);
    }
    contentOffsetDidChange();
}

void KRPersonTableView::touchesBegan(const std::vector<tk::Touch>& touches) {
    // The helper's answer to the touch may release the table, so it is held until the call ends.
    base::Ref<KRPersonTableView> keep(*this);
    tk::TableView::touchesBegan(touches);
    if (auto helper = m_helper.lock()) helper->personTableView_touchesBegan(this, touches);
}

void KRPersonTableView::layoutSubviews() {
    tk::TableView::layoutSubviews();
    auto manager = tabsLayoutManager();
    if (!manager) return;
    if (auto* source = dynamic_cast<KRPersonTableViewDataSource*>(dataSource())) {
        tk::View* container = source->tableHeaderViewContainer();
        if (container && container->superview() == this)
            manager->moveContentSwitchingTabsAboveView_inScrollView(container, this);
    }
    manager->repositionContentSwitchingTabs();
}

void KRPersonTableView::reloadData() {
    // The views go only to the table the data source names as its own.
    if (auto* source = dynamic_cast<KRPersonTableViewDataSource*>(dataSource()))
        if (source->tableView() == this) source->supplyHeaderAndFooterViewsToTable();
    tk::TableView::reloadData();
}
