/*
 * Turns the model's flat list of members into table sections and rows, and turns table positions
 * back into members. A path is checked against the row counts and becomes a member index; the
 * model gives the record at that index, which fills a cell or goes to the delegate on a tap. An
 * index jump compares titles and headers by their place in the collation, using two caches filled
 * on first use. The section arithmetic consults m_bannerView each time instead of keeping an
 * offset, so that field has to be current before the table asks for its counts.
 */
#include "KRMembersDataSource.h"

#include "ContactsDatabase/KRPersonList.h"
#include "KRBlurSupport.h"
#include "KRGlimcallStyleProvider.h"
#include "KRPixelAlignment.h"
#include "KRSectionListVibrantHeaderView.h"
#include "KRStyleProvider.h"
#include "KRUIDataCollector.h"

#include <cmath>

namespace {

// Added as the last index title and given the highest place in the sorting order; the jump code
// relies on its being last.
constexpr const char* kOtherHeader = "#";
// Stands for the letters a shortened index leaves out.
constexpr const char* kIndexPlaceholder = "\u2022";

// The context is the bare data source pointer given at registration, so the callback may run only
// while that object lives; the destructor and setKinroll unregister it with the same function and
// context.
void MeCardInvalidationCallback(KRKinrollRef, const base::Dictionary*, void* context) {
    static_cast<KRMembersDataSource*>(context)->_recomputeMeCard();
}

// Answers an owning reference, so the provider stays alive while the caller uses it, whether it is
// the one set or the default.
base::Ref<KRStyleProviderProtocol> providerOr(KRStyleProviderProtocol* provider) {
    if (provider) return base::Ref<KRStyleProviderProtocol>(*provider);
    return KRStyleProvider::defaultStyleProvider();
}

// The cast also fails for a null provider and for one that implements only the protocol; both get
// the base class height.
float memberHeaderRowHeightOf(KRStyleProviderProtocol* provider) {
    if (auto* styled = dynamic_cast<KRStyleProvider*>(provider)) return styled->classMemberHeaderRowHeight();
    return KRStyleProvider::memberHeaderRowHeight();
}

// The answer may refer to the key itself, so it lives no longer than the caller's key. The display
// lookups copy it into the string they return.
const std::string& lookUp(const std::map<std::string, std::string>& map, const std::string& key) {
    auto found = map.find(key);
    return found == map.end() ? key : found->second;
}

}  // namespace

KRMembersDataSource::~KRMembersDataSource() {
    // Both registrations hold this object as a bare pointer and must be gone before its memory is.
    if (m_kinroll) {
        KRKinrollUnregisterChangeCallback(m_kinroll.get(), MeCardInvalidationCallback, this);
        KRKinrollUnregisterExternalChangeCallback(m_kinroll.get(), MeCardInvalidationCallback, this);
    }
}

// ---- Handle and me card

void KRMembersDataSource::setKinroll(KRKinrollRef kinroll) {
    // Registering the same handle again would add the callbacks a second time, while the
    // destructor removes them once.
    if (kinroll == m_kinroll.get()) return;
    // The old handle has to lose its callbacks before the assignment below, which may release the
    // last reference to it.
    if (m_kinroll) {
        KRKinrollUnregisterChangeCallback(m_kinroll.get(), MeCardInvalidationCallback, this);
        KRKinrollUnregisterExternalChangeCallback(m_kinroll.get(), MeCardInvalidationCallback, this);
    }
    m_kinroll = kinroll;
    if (kinroll) {
        KRKinrollRegisterChangeCallback(kinroll, MeCardInvalidationCallback, this);
        KRKinrollRegisterExternalChangeCallback(kinroll, MeCardInvalidationCallback, this);
    }
    // Runs for a null handle too, which clears the card read from the old one.
    _recomputeMeCard();
}

void KRMembersDataSource::setCollationKinroll(KRKinrollRef kinroll) {
    if (kinroll == m_collationKinroll.get()) return;
    m_collationKinroll = kinroll;
    // Titles and sorting order are both derived from the collation handle. Dropping them together
    // keeps them in step; the next request rebuilds each.
    m_sectionIndexTitles.reset();
    m_sectionHeaderToSortingIndex.reset();
}

void KRMembersDataSource::_recomputeMeCard() {
    // Cleared first, so that having no handle or no me card leaves no row marked. Only the field
    // changes here: cells compare against it when they are next filled.
    m_meCard = nullptr;
    if (!m_kinroll) return;
    if (base::RefPtr<KRRecord> me = KRKinrollCopyMe(m_kinroll.get())) m_meCard = KRUIPerson::personWithKRPerson(me.get());
}

bool KRMembersDataSource::shouldShowGroups() const {
    return m_model && (!m_model->allGroups().empty() || m_model->allSources().size() > 1);
}

// ---- Banner

void KRMembersDataSource::setBannerView_inTableView(KRBannerView* banner, tk::TableView* tableView) {
    if (banner == m_bannerView.get()) return;
    const bool hadBanner = static_cast<bool>(m_bannerView);
    // Set before the table is told, because numberOfSectionsInTableView counts the banner from
    // this field and the count must agree with the insertion or deletion that follows.
    m_bannerView = banner;
    if (!tableView || hadBanner == static_cast<bool>(banner)) return;
    // The animation switch is shared by all views, so its previous value is put back rather than
    // simply turned on: a caller that had animations off keeps them off.
    const bool animations = tk::View::areAnimationsEnabled();
    tk::View::setAnimationsEnabled(false);
    if (banner) tableView->insertSections_withRowAnimation({0}, tk::TableViewRowAnimationNone);
    else tableView->deleteSections_withRowAnimation({0}, tk::TableViewRowAnimationNone);
    tk::View::setAnimationsEnabled(animations);
}

// ---- Sections and rows

const KRModelSectionEntry* KRMembersDataSource::_entryForSection(int64_t section) const {
    // With a banner and three model sections, table section 0 has no entry, sections 1 to 3 give
    // entries 0 to 2, and section 4 has none. Without the banner, sections 0 to 2 give the same
    // entries directly.
    if (!m_model || section < 0) return nullptr;
    if (m_bannerView) {
        if (section == 0) return nullptr;
        --section;
    }
    if (section >= int64_t(m_model->displayedMemberSectionListsCount())) return nullptr;
    return &m_model->displayedMemberSectionLists().entries[size_t(section)];
}

bool KRMembersDataSource::_showsIndex() const {
    return m_model &&
           int64_t(m_model->numberOfDisplayedMembers()) >= providerOr(m_styleProvider.get())->membersCountToShowIndex();
}

int64_t KRMembersDataSource::numberOfSectionsInTableView(tk::TableView*) {
    return (m_model ? int64_t(m_model->displayedMemberSectionListsCount()) : 0) + (m_bannerView ? 1 : 0);
}

int64_t KRMembersDataSource::tableView_numberOfRowsInSection(tk::TableView*, int64_t section) {
    if (m_bannerView && section == 0) return 1;
    if (const KRModelSectionEntry* entry = _entryForSection(section)) return entry->rowCount;
    return m_model ? m_model->numberOfDisplayedMembers() : 0;
}

float KRMembersDataSource::tableView_heightForHeaderInSection(tk::TableView* tableView, int64_t section) {
    // The banner gets no header band even when the index is shown. Below the index threshold every
    // section's height is 0, matching the missing header view.
    const bool bannerSection = m_bannerView && section == 0;
    const float height = _showsIndex() && !bannerSection ? memberHeaderRowHeightOf(m_styleProvider.get()) : 0;
    return KRUIRoundToViewScale(height, tableView);
}

float KRMembersDataSource::tableView_heightForRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) {
    if (m_bannerView && path.section == 0) return KRBannerView::defaultHeight();
    return tableView ? tableView->rowHeight() : 44;
}

std::optional<std::string> KRMembersDataSource::titleForHeaderInSection(int64_t section) {
    const KRModelSectionEntry* entry = _entryForSection(section);
    // Having no title is how the jump search recognises the banner section and skips it.
    if (!entry) return std::nullopt;
    return displayableSectionHeaderFromSectionHeader(entry->header);
}

int64_t KRMembersDataSource::displayedMemberIndexForIndexPath_inTableView(tk::IndexPath path, tk::TableView* tableView) {
    const int64_t sections = numberOfSectionsInTableView(tableView);
    // Rejects a path that no longer fits the current counts, so a stale one cannot reach into a
    // neighbouring section's members.
    if (path.section < 0 || path.section >= sections || path.row < 0 ||
        path.row >= tableView_numberOfRowsInSection(tableView, path.section))
        return kKRMembersNotFound;
    // Example with a banner and sections of 3 and 4 members: path section 2, row 1 gives 1 + 1 + 3
    // = 5 as global row, and 4 as member index once the banner is taken off.
    int64_t global = path.row;
    for (int64_t s = 0; s < path.section; ++s) global += tableView_numberOfRowsInSection(tableView, s);
    if (!m_bannerView) return global;
    return global == globalRowForBanner() ? kKRMembersNotFound : global - 1;
}

int64_t KRMembersDataSource::globalRowForDisplayedMemberIndex(int64_t memberIndex) const {
    // The marker passes through unchanged; adding the banner's row to it would make it an ordinary
    // number that callers no longer recognise.
    if (memberIndex == kKRMembersNotFound) return kKRMembersNotFound;
    return m_bannerView ? memberIndex + 1 : memberIndex;
}

std::optional<tk::IndexPath> KRMembersDataSource::indexPathForDisplayedMemberIndex_inTableView(int64_t memberIndex,
                                                                                               tk::TableView* tableView) {
    int64_t global = globalRowForDisplayedMemberIndex(memberIndex);
    if (global == kKRMembersNotFound || global < 0) return std::nullopt;
    const int64_t sections = numberOfSectionsInTableView(tableView);
    // Undoes the sum made in displayedMemberIndexForIndexPath_inTableView. Member 4 with a banner
    // and sections of 3 and 4 starts as global row 5, becomes 4 after the banner and 1 after the
    // first section, and ends as section 2, row 1. A row past the last section leaves the loop
    // without a path.
    for (int64_t s = 0; s < sections; ++s) {
        const int64_t rows = tableView_numberOfRowsInSection(tableView, s);
        if (global < rows) return tk::IndexPath{s, global};
        global -= rows;
    }
    return std::nullopt;
}

// ---- Display forms

void KRMembersDataSource::createAllDisplayableSectionIndexAndHeaderCaches() {
    // The database has no display forms of its own: every map stays empty.
    m_displayCachesBuilt = true;
}

const std::string& KRMembersDataSource::_displayForm(const std::map<std::string, std::string>& map,
                                                     const std::string& key) {
    // The flag, not an empty map, tells whether the maps were built, since they may rightly be
    // empty.
    if (!m_displayCachesBuilt) createAllDisplayableSectionIndexAndHeaderCaches();
    return lookUp(map, key);
}

std::string KRMembersDataSource::displayableSectionIndexFromSectionIndex(const std::string& index) {
    return _displayForm(m_sectionIndexToDisplayableSectionIndex, index);
}

std::string KRMembersDataSource::sectionIndexFromDisplayableSectionIndex(const std::string& index) {
    return _displayForm(m_displayableSectionIndexToSectionIndex, index);
}

std::string KRMembersDataSource::displayableSectionHeaderFromSectionHeader(const std::string& header) {
    return _displayForm(m_sectionHeaderToDisplayableSectionHeader, header);
}

std::string KRMembersDataSource::sectionHeaderFromDisplayableSectionHeader(const std::string& header) {
    return _displayForm(m_displayableSectionHeaderToSectionHeader, header);
}

// ---- Section index

std::vector<std::string> KRMembersDataSource::sectionIndexTitlesForTableView(tk::TableView*) {
    if (!m_sectionIndexTitles) {
        m_sectionIndexTitles.emplace();
        for (const std::string& index : KRKinrollCopySectionIndices(collationKinroll()))
            m_sectionIndexTitles->push_back(displayableSectionIndexFromSectionIndex(index));
        m_sectionIndexTitles->push_back(kOtherHeader);
    }
    // The cache is filled before this test because _sectionForSectionIndexTitle reads it after
    // calling here, even when the index is hidden and the answer is empty.
    if (!_showsIndex()) return {};
    return *m_sectionIndexTitles;
}

const std::map<std::string, int64_t>& KRMembersDataSource::sectionHeaderSortingIndices() {
    if (!m_sectionHeaderToSortingIndex) {
        m_sectionHeaderToSortingIndex.emplace();
        int64_t next = 0;
        // Numbers run on across the dictionaries: headers A and B in one and C in the next get 0,
        // 1 and 2, and "#" gets 3. A header met twice keeps its later number. Entries without a
        // header list, and headers that are not strings, use up no number.
        for (const base::Value& entry : KRKinrollCopySectionHeaderDictionaries(collationKinroll(), nullptr)) {
            const base::Dictionary* dictionary = entry.asDictionary();
            const base::Array* headers = dictionary ? dictionary->get("Headers").asArray() : nullptr;
            if (!headers) continue;
            for (const base::Value& header : *headers)
                if (const std::string* text = header.asString()) (*m_sectionHeaderToSortingIndex)[*text] = next++;
        }
        (*m_sectionHeaderToSortingIndex)[kOtherHeader] = next;
    }
    return *m_sectionHeaderToSortingIndex;
}

int64_t KRMembersDataSource::_sortingIndexOfTitle(const std::string& header) {
    const auto& indices = sectionHeaderSortingIndices();
    // The not-found value is larger than the places given to known headers, so the comparisons in
    // the jump search put an unknown header last without a special case.
    auto found = indices.find(header);
    return found == indices.end() ? kKRMembersNotFound : found->second;
}

int64_t KRMembersDataSource::tableView_sectionForSectionIndexTitle_atIndex(tk::TableView* tableView,
                                                                           const std::string& title, int64_t index) {
    // The search reads only section entries, no member rows, so the model can still move its
    // window before rows are requested. A banner section has no entry and leaves the model alone.
    const int64_t section = _sectionForSectionIndexTitle(tableView, title, index);
    // The table shows the section next: far past the cached rows, the model
    // starts again around them instead of reading every row in between.
    if (const KRModelSectionEntry* entry = _entryForSection(section))
        m_model->invalidateDisplayedMembersBeforeJumpToRange({entry->firstRow, 1});
    return section;
}

int64_t KRMembersDataSource::_sectionForSectionIndexTitle(tk::TableView* tableView, const std::string& title,
                                                          int64_t index) {
    const int64_t sections = numberOfSectionsInTableView(tableView);
    // Called to fill the cache; its answer is ignored because it is empty while the index is
    // hidden.
    sectionIndexTitlesForTableView(tableView);
    const std::vector<std::string>& titles = *m_sectionIndexTitles;
    // The last title goes to the last section whatever that section's header is; with no sections
    // at all the answer is 0.
    if (index == int64_t(titles.size()) - 1) return std::max<int64_t>(sections - 1, 0);
    std::string tapped = title;
    // A tapped placeholder takes the title after its position: at index 3 it becomes titles[4].
    if (tapped == kIndexPlaceholder && index + 1 < int64_t(titles.size())) tapped = titles[size_t(index + 1)];
    // A title the collation does not know sorts after every one it knows.
    const int64_t wanted = _sortingIndexOfTitle(sectionIndexFromDisplayableSectionIndex(tapped));
    int64_t lastWalked = 0;
    // Relies on sections being in collation order. With sections A, B and E at places 0, 1 and 4,
    // a tap on C (2) passes B, stops at E and answers B's section. A tap sorting before the first
    // header answers the section ahead of it, which is the banner if there is one.
    for (int64_t section = 0; section < sections; ++section) {
        std::optional<std::string> sectionTitle = titleForHeaderInSection(section);
        if (!sectionTitle) continue;
        const int64_t order = _sortingIndexOfTitle(sectionHeaderFromDisplayableSectionHeader(*sectionTitle));
        // Without the first test, an unknown title would match the first section with an unknown
        // header, since both carry the not-found value. Instead it walks on to the last titled
        // section.
        if (wanted != kKRMembersNotFound && order == wanted) return section;
        if (order > wanted) return section > 0 ? section - 1 : 0;
        lastWalked = section;
    }
    return lastWalked;
}

std::optional<tk::IndexPath> KRMembersDataSource::tableView_indexPathForSectionIndexTitle_atIndex(tk::TableView*,
                                                                                                  const std::string&,
                                                                                                  int64_t) {
    KRUIDataCollector::sharedCollector()->logIndexUsage();
    return std::nullopt;
}

tk::Rect KRMembersDataSource::tableView_frameForSectionIndexGivenProposedFrame(tk::TableView*, tk::Rect proposed) {
    const float maximum = providerOr(m_styleProvider.get())->membersIndexMaximumHeight();
    if (proposed.size.height > maximum) {
        // Centres the shortened index in the proposed frame, rounding the offset down to a whole
        // number: height 500 with a maximum of 401 moves the origin by 49.
        proposed.origin.y += std::floor((proposed.size.height - maximum) / 2);
        proposed.size.height = maximum;
    }
    return proposed;
}

// ---- Cells and headers

base::RefPtr<tk::TableViewCell> KRMembersDataSource::tableView_cellForRowAtIndexPath(tk::TableView* tableView,
                                                                                     tk::IndexPath path) {
    // The banner is itself the cell, so it bypasses the reuse queue and the same object is handed
    // out each time.
    if (m_bannerView && path.section == 0) return m_bannerView;
    base::RefPtr<KRMemberCell> cell;
    if (tableView)
        cell =
            base::dynamicPointerCast<KRMemberCell>(tableView->dequeueReusableCellWithIdentifier(kKRMemberCellIdentifier));
    if (!cell) cell = KRMemberCell::initWithStyleProvider_reuseIdentifier(m_styleProvider.get(), kKRMemberCellIdentifier);

    const int64_t member = displayedMemberIndexForIndexPath_inTableView(path, tableView);
    KRRecordRef record =
        m_model && member != kKRMembersNotFound ? m_model->displayedMemberAtIndex(uint32_t(member)) : nullptr;
    base::RefPtr<KRUIPerson> person = KRUIPerson::personWithKRPerson(record);
    // A dequeued cell still shows its former row, so person, accessory, me mark and name state are
    // set on every pass, including when there is no person.
    cell->setPerson(person.get());
    cell->setAccessoryType(tk::TableViewCellAccessoryNone);

    // Every card linked with the user's own card is marked, whichever of them the row shows.
    bool isMeCard = false;
    if (person && m_meCard)
        for (const base::Ref<KRUIPerson>& linked : person->linkedPeople())
            for (const base::Ref<KRUIPerson>& mine : m_meCard->linkedPeople())
                isMeCard = isMeCard || linked->isEqual(mine.ptr());
    cell->setIsMeCard(isMeCard);

    // A refused person is drawn disabled; the row itself stays selectable.
    bool selectable = true;
    if (auto delegate = m_delegate.lock(); delegate && person) {
        // Holds this object through the delegate call, which could otherwise drop the last
        // reference while the method is still running.
        base::Ref keep(*this);
        selectable = delegate->krDataSource_shouldAllowSelectingPersonWithRecordID(this, person->recordID());
    }
    if (KRMemberNameView* nameView = cell->contactNameView()) {
        nameView->setUserInteractionEnabled(selectable);
        nameView->setNeedsDisplay();
    }
    return cell;
}

void KRMembersDataSource::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*, tk::TableViewCell* cell,
                                                                      tk::IndexPath) {
    // A reused cell may have been made under an earlier provider, so the current one is applied
    // just before display. With none set, the name view keeps what it has.
    if (auto* member = dynamic_cast<KRMemberCell*>(cell); member && member->contactNameView() && m_styleProvider)
        member->contactNameView()->setStyleProvider(m_styleProvider.get());
}

base::RefPtr<tk::View> KRMembersDataSource::tableView_viewForHeaderInSection(tk::TableView* tableView, int64_t section) {
    if (!_showsIndex()) return nullptr;
    std::optional<std::string> title = titleForHeaderInSection(section);
    if (!title) return nullptr;
    base::Ref<KRStyleProviderProtocol> provider = providerOr(m_styleProvider.get());
    // A fresh header is made for each request; the reuse identifier is passed on, but no header is
    // dequeued here. The vibrant kind needs both the KRGlimcallStyleProvider and blur support.
    base::RefPtr<KRSectionListHeaderView> header;
    if (dynamic_cast<KRGlimcallStyleProvider*>(provider.ptr()) && KRUIIsBlurSupported())
        header = KRSectionListVibrantHeaderView::initWithReuseIdentifier(kKRSectionListHeaderViewReuseIdentifier);
    else header = KRSectionListHeaderView::initWithReuseIdentifier(kKRSectionListHeaderViewReuseIdentifier);
    header->setGroupedStyle(tableView && tableView->style() == tk::TableViewStyleGrouped);
    header->setStyleProvider(provider.ptr());
    header->textLabel()->setTextAlignment(tk::TextAlignmentLeft);
    header->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    header->setContentMode(tk::ViewContentModeRedraw);
    header->textLabel()->setText(*title);
    if (KRFontRef font = provider->memberNameBoldFontForSectionHeader()) header->textLabel()->setFont(*font);
    return header;
}

// ---- Selection and scrolling

void KRMembersDataSource::tableView_didSelectRowAtIndexPath(tk::TableView* tableView, tk::IndexPath path) {
    const int64_t member = displayedMemberIndexForIndexPath_inTableView(path, tableView);
    // Taps on the banner and on rows that no longer exist end here, so the delegate hears only of
    // member rows.
    if (member == kKRMembersNotFound || !m_model) return;
    auto delegate = m_delegate.lock();
    if (!delegate) return;
    base::Ref keep(*this);
    // May be null, without a table or when the row's cell is not a KRMemberCell, so the delegate
    // has to accept a missing cell.
    auto* cell = tableView ? dynamic_cast<KRMemberCell*>(tableView->cellForRowAtIndexPath(path)) : nullptr;
    delegate->krDataSource_selectedPerson_atIndexPath_withMemberCell_animate(
        this, m_model->displayedMemberAtIndex(uint32_t(member)), path, cell, true);
}

void KRMembersDataSource::scrollViewWillBeginDragging(tk::ScrollView* scrollView) {
    using Opt = KRMembersDataSourceDelegate::Opt_krScrollViewDidBeginDragging;
    auto delegate = m_delegate.lock();
    // Forwarded only to a delegate that implements this optional interface; for others the drag
    // has no effect here.
    if (auto* d = delegate.optional<Opt>()) d->krScrollViewDidBeginDragging(scrollView);
}
