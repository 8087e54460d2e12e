/*
 * Feeds the search results table from rows that the search has already prepared, one record per
 * row. The count, cell and tap callbacks index the same record list, so a row number means the
 * same person in each of them until the list is changed. Building a cell copies the row's
 * identifier and name pieces, while a tap first turns the identifier into a person through the
 * kinroll. The delegate is held weakly: the callbacks lock it before use and have an answer ready
 * for when it is gone.
 */
#include "KRMembersFilteredDataSource.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "KRHostSwitches.h"
#include "KRStyleProvider.h"
#include "KRUIPerson.h"
#include "Toolkit/Device.h"

void KRMembersFilteredDataSource::addRecords(KRSearchMatches records) {
    // The first batch is taken over whole by the move; later ones go behind it, so the rows
    // already there keep their indexes. Records found twice are kept twice.
    if (m_records.empty()) m_records = std::move(records);
    else
        m_records.insert(m_records.end(), std::make_move_iterator(records.begin()),
                         std::make_move_iterator(records.end()));
}

KRRecordRef KRMembersFilteredDataSource::personAtIndex(size_t index) const {
    // Without a kinroll there is nothing to look up in, so even a valid index gives null.
    if (index >= m_records.size() || !m_kinroll) return nullptr;
    return KRKinrollGetPersonWithRecordID(m_kinroll.get(), m_records[index].recordID);
}

int64_t KRMembersFilteredDataSource::tableView_numberOfRowsInSection(tk::TableView*, int64_t) {
    // A reload asks the count before the heights: the height of this reload's
    // rows is read once here, not once a row.
    m_rowHeight = KRStyleProvider::memberRowHeight();
    return int64_t(m_records.size());
}

float KRMembersFilteredDataSource::tableView_heightForRowAtIndexPath(tk::TableView*, tk::IndexPath) {
    // A height asked for before any count is read here and then kept until the next count replaces
    // it.
    if (!m_rowHeight) m_rowHeight = KRStyleProvider::memberRowHeight();
    return *m_rowHeight;
}

base::RefPtr<tk::TableViewCell> KRMembersFilteredDataSource::tableView_cellForRowAtIndexPath(tk::TableView* tableView,
                                                                                             tk::IndexPath path) {
    base::RefPtr<KRMemberCell> cell;
    if (tableView)
        cell = base::dynamicPointerCast<KRMemberCell>(
            tableView->dequeueReusableCellWithIdentifier(kKRSearchResultCellIdentifier));
    // Reached without a table, with no spare cell, or when the spare one is of another class.
    if (!cell)
        cell = KRMemberCell::initWithStyleProvider_reuseIdentifier(m_styleProvider.get(), kKRSearchResultCellIdentifier);
    auto delegate = m_delegate.lock();
    // The delegate calls below could drop the last reference to this object, which is still used
    // after them.
    base::Ref keep(*this);
    // A row outside the records still gets a cell, only an unfilled one.
    if (path.row >= 0 && size_t(path.row) < m_records.size()) {
        const KRSearchMatch& row = m_records[size_t(path.row)];
        cell->setRecordID_namePieces(row.recordID, KRMemberNamePieces{row.namePieces, row.delimiter, row.sortPieceIndex});
        if (delegate)
            cell->setUserInteractionEnabled(
                delegate->krDataSource_shouldAllowSelectingPersonWithRecordID(this, row.recordID));
    }
    // With no delegate to ask, the row keeps its disclosure indicator.
    const bool showsCards = !delegate || delegate->krDataSourceAllowsShowingPersonsCards(this);
    cell->setAccessoryType(showsCards ? tk::TableViewCellAccessoryDisclosureIndicator : tk::TableViewCellAccessoryNone);
    return cell;
}

void KRMembersFilteredDataSource::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView* tableView,
                                                                              tk::TableViewCell* cell, tk::IndexPath) {
    if (auto* member = dynamic_cast<KRMemberCell*>(cell); member && member->contactNameView() && m_styleProvider)
        member->contactNameView()->setStyleProvider(m_styleProvider.get());
    if (tableView && m_styleProvider && m_isInPopover && !KRUIShouldUseLegacyUI() &&
        tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet)
        tableView->setBackgroundColor(KRUIDefaultColors::cardBackgroundInPopoverColor());
}

void KRMembersFilteredDataSource::tableView_didSelectRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) {
    // A row the table shows before it was reloaded may lie past the records.
    if (path.row < 0 || size_t(path.row) >= m_records.size()) return;
    auto delegate = m_delegate.lock();
    if (!delegate) return;
    base::Ref keep(*this);
    // The one place a result's person is looked up; one gone meanwhile is not shown.
    base::RefPtr<KRRecord> person = personAtIndex(size_t(path.row));
    // The lookup gives null for a person deleted since the search ran.
    if (!person) return;
    auto* cell = tableView ? dynamic_cast<KRMemberCell*>(tableView->cellForRowAtIndexPath(path)) : nullptr;
    delegate->krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(this, person.get(), path, cell, true);
}

void KRMembersFilteredDataSource::scrollViewWillBeginDragging(tk::ScrollView* scrollView) {
    using Opt = KRMembersDataSourceDelegate::Opt_krScrollViewDidBeginDragging;
    auto delegate = m_delegate.lock();
    // The dragging message is optional, so a delegate without it, or no delegate at all, ends
    // here.
    if (auto* d = delegate.optional<Opt>()) d->krScrollViewDidBeginDragging(scrollView);
}
