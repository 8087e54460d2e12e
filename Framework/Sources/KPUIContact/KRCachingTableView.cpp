#include "KPUIContact/KRCachingTableView.h"

#include "KPUIContact/KRContactCell.h"
#include "KRSharedViews.h"

#include "Base/Assert.h"
#include "Base/Format.h"

#include <algorithm>
#include <iterator>

namespace {

using PoolList = KRCellPools::List;
using Pool = KRCellPools::Pool;

// The two pools of the process, kept with the shared headers: what waits there belongs to them.
KRCellPools& pools() { return KRSharedViews::pools(); }

std::string reuseIdentifierOf(const tk::View& view) {
    if (auto* cell = dynamic_cast<const tk::TableViewCell*>(&view)) return cell->reuseIdentifier();
    if (auto* headerFooter = dynamic_cast<const tk::TableViewHeaderFooterView*>(&view))
        return headerFooter->reuseIdentifier();
    return {};
}

// The last view of the identifier's list in one pool, taken out and prepared
// for reuse; nothing when the list is empty or its last view is of another kind.
template <typename T> base::RefPtr<T> takeFromPool(const std::string& identifier, bool editing) {
    Pool& pool = pools().forMode(editing);
    auto it = pool.find(identifier);
    if (it == pool.end() || it->second.empty()) return nullptr;
    base::RefPtr<T> view(dynamic_cast<T*>(it->second.back().ptr()));
    if (!view) return nullptr;
    it->second.pop_back();
    view->prepareForReuse();
    return view;
}

std::string describe(tk::IndexPath indexPath) {
    return base::format("<index path: section %@, row %@>", indexPath.section, indexPath.row);
}

}  // namespace

KRCachingTableView::KRCachingTableView(const tk::Rect& frame, tk::TableViewStyle style) : tk::TableView(frame, style) {}

KRCachingTableView::~KRCachingTableView() {
    cacheCellsForReuse();
    invalidateCachedCells();
}

base::RefPtr<tk::View> KRCachingTableView::makeViewOfClassNamed(const std::string& identifier) {
    base::RefPtr<base::Object> made = base::ClassRegistry::create(identifier);
    if (auto* cell = dynamic_cast<tk::TableViewCell*>(made.get())) {
        cell->setReuseIdentifier(identifier);
        return base::RefPtr<tk::View>(cell);
    }
    if (auto* headerFooter = dynamic_cast<tk::TableViewHeaderFooterView*>(made.get()))
        return base::RefPtr<tk::View>(headerFooter);
    return nullptr;
}

// ---- Pools --------------------------------------------------------------------------

void KRCachingTableView::cacheCell_editing(tk::View* view, bool editing) {
    if (!view) return;
    PoolList& list = pools().forMode(editing)[reuseIdentifierOf(*view)];
    if (std::any_of(list.begin(), list.end(), [view](const base::Ref<tk::View>& held) { return held.ptr() == view; }))
        return;
    list.push_back(base::Ref<tk::View>(*view));
}

base::RefPtr<tk::TableViewCell> KRCachingTableView::takeCellFromPool_editing(const std::string& identifier,
                                                                             bool editing) {
    return takeFromPool<tk::TableViewCell>(identifier, editing);
}

size_t KRCachingTableView::pooledViewCount(const std::string& identifier, bool editing) {
    const Pool& pool = pools().forMode(editing);
    auto it = pool.find(identifier);
    return it == pool.end() ? 0 : it->second.size();
}

void KRCachingTableView::preCacheCells_editing(const std::vector<std::pair<KRClassName, int>>& cells, bool editing) {
    for (const auto& [cellClass, count] : cells) {
        for (int i = 0; i < count; ++i) {
            base::RefPtr<tk::View> view = makeViewOfClassNamed(cellClass);
            KR_ASSERT(view, base::format("No card view class is registered as %@", cellClass));
            if (auto* cell = dynamic_cast<tk::TableViewCell*>(view.get()); cell && editing)
                cell->setEditing_animated(true, false);
            view->updateConstraints();
            cacheCell_editing(view.get(), editing);
        }
    }
}

// ---- Views the table stopped showing ----------------------------------------------------

bool KRCachingTableView::isRecorded(const tk::View& view) const {
    return std::any_of(m_cellsToBeReused.begin(), m_cellsToBeReused.end(),
                       [&view](const base::Ref<tk::View>& recorded) { return recorded.ptr() == &view; });
}

void KRCachingTableView::keepStopped(base::Ref<tk::View> view) {
    if (std::none_of(m_stopped.begin(), m_stopped.end(),
                     [&view](const base::Ref<tk::View>& kept) { return kept.ptr() == view.ptr(); }))
        m_stopped.push_back(std::move(view));
}

void KRCachingTableView::enqueueReusableCell(base::Ref<tk::TableViewCell> cell) {
    // A cell given back to the pools (the table goes away, and may still be
    // laid out while animating out) is no longer this table's to hand out.
    if (m_cachingEnabled && isRecorded(*cell)) keepStopped(std::move(cell));
    else tk::TableView::enqueueReusableCell(std::move(cell));
}

void KRCachingTableView::didEndDisplayingHeaderView(base::Ref<tk::View> view) {
    if (m_cachingEnabled && isRecorded(*view)) keepStopped(std::move(view));
}

// The latest stopped view of the identifier that is free again, taken out and
// prepared as a pooled one is. A view shown again since it stopped (a row that
// scrolled back) is not, nor a cell a row still remembers, nor one of the
// other mode (the pools never mix them).
template <typename T> base::RefPtr<T> KRCachingTableView::takeStopped(const std::string& identifier) {
    for (auto it = m_stopped.rbegin(); it != m_stopped.rend(); ++it) {
        auto* view = dynamic_cast<T*>(it->ptr());
        if (!view || view->superview() || view->reuseIdentifier() != identifier) continue;
        if constexpr (std::is_base_of_v<tk::TableViewCell, T>) {
            if (view->isEditing() != isEditing()) continue;
            if (std::any_of(m_cellsReusedByIndex.begin(), m_cellsReusedByIndex.end(),
                            [view](const auto& remembered) { return remembered.second.ptr() == view; }))
                continue;
        }
        base::RefPtr<T> taken(view);
        m_stopped.erase(std::next(it).base());
        if (auto* cell = dynamic_cast<KRContactCell*>(taken.get())) cell->prepareForPool();
        taken->prepareForReuse();
        return taken;
    }
    return nullptr;
}

// ---- Dequeuing ----------------------------------------------------------------------

void KRCachingTableView::record(tk::View* view) { m_cellsToBeReused.push_back(base::Ref<tk::View>(*view)); }

base::RefPtr<tk::TableViewCell> KRCachingTableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    if (!m_cachingEnabled) return tk::TableView::dequeueReusableCellWithIdentifier(identifier);
    if (base::RefPtr<tk::TableViewCell> stopped = takeStopped<tk::TableViewCell>(identifier)) return stopped;
    base::RefPtr<tk::TableViewCell> cell = takeFromPool<tk::TableViewCell>(identifier, isEditing());
    if (!cell) {
        if (!base::ClassRegistry::hasClass(identifier))
            return tk::TableView::dequeueReusableCellWithIdentifier(identifier);
        base::RefPtr<tk::View> made = makeViewOfClassNamed(identifier);
        cell = base::RefPtr<tk::TableViewCell>(dynamic_cast<tk::TableViewCell*>(made.get()));
        if (!cell) return nullptr;
    }
    record(cell.get());
    return cell;
}

base::Ref<tk::TableViewCell> KRCachingTableView::dequeueReusableCellWithIdentifier_forIndexPath(
    const std::string& identifier, tk::IndexPath indexPath) {
    base::RefPtr<tk::TableViewCell> cell;
    if (auto it = m_cellsReusedByIndex.find(indexPath); it != m_cellsReusedByIndex.end()) {
        cell = it->second.ptr();
    } else {
        base::Ref<tk::TableViewCell> dequeued =
            tk::TableView::dequeueReusableCellWithIdentifier_forIndexPath(identifier, indexPath);
        if (base::ClassRegistry::hasClass(identifier)) m_cellsReusedByIndex.emplace(indexPath, dequeued);
        cell = dequeued.ptr();
    }
    KR_ASSERT(cell->reuseIdentifier() == identifier,
              base::format("Dequeuing cached cell with identifier: %@ doesn't match identifier: %@ at indexPath: %@",
                           cell->reuseIdentifier(), identifier, describe(indexPath)));
    return cell.releaseNonNull();
}

base::RefPtr<tk::TableViewHeaderFooterView> KRCachingTableView::dequeueReusableHeaderFooterViewWithIdentifier(
    const std::string& identifier) {
    base::RefPtr<tk::TableViewHeaderFooterView> view;
    if (m_cachingEnabled) view = takeStopped<tk::TableViewHeaderFooterView>(identifier);
    if (view) return view;
    if (m_cachingEnabled) view = takeFromPool<tk::TableViewHeaderFooterView>(identifier, isEditing());
    if (!view) {
        auto it = m_headerFooterFactories.find(identifier);
        if (it != m_headerFooterFactories.end()) view = it->second(identifier).ptr();
    }
    if (view && m_cachingEnabled) record(view.get());
    return view;
}

void KRCachingTableView::registerHeaderFooterFactory_forHeaderFooterViewReuseIdentifier(HeaderFooterFactory factory,
                                                                                        std::string identifier) {
    m_headerFooterFactories[std::move(identifier)] = std::move(factory);
}

tk::TableViewCell* KRCachingTableView::sizingCellWithIdentifier(const std::string& identifier) {
    if (auto it = m_sizingCells.find(identifier); it != m_sizingCells.end()) return it->second.ptr();
    base::RefPtr<tk::TableViewCell> cell = dequeueReusableCellWithIdentifier(identifier);
    // Without the pools nothing is made on a plain dequeue: the table builds
    // the cell its rows would get, from what it registered for a card class.
    if (!cell && !m_cachingEnabled && base::ClassRegistry::hasClass(identifier))
        cell = tk::TableView::dequeueReusableCellWithIdentifier_forIndexPath(identifier, tk::IndexPath{}).ptr();
    if (!cell) return nullptr;
    return m_sizingCells.emplace(identifier, cell.releaseNonNull()).first->second.ptr();
}

tk::TableViewCell* KRCachingTableView::cachedCellForIndexPath(tk::IndexPath indexPath) const {
    auto it = m_cellsReusedByIndex.find(indexPath);
    return it == m_cellsReusedByIndex.end() ? nullptr : it->second.ptr();
}

// ---- Giving back and invalidating ------------------------------------------------------

void KRCachingTableView::cacheCellsForReuse() {
    // A table that is still on screen (animating out) may ask for rows after
    // this: with its map of rows gone it takes cells anew, and a cell that now
    // waits in a pool or serves another card is never handed to its rows.
    const bool editing = isEditing();
    m_stopped.clear();
    m_sizingCells.clear();
    std::vector<base::Ref<tk::View>> recorded = std::exchange(m_cellsToBeReused, {});
    for (const base::Ref<tk::View>& view : recorded) {
        if (auto* cell = dynamic_cast<KRContactCell*>(view.ptr())) cell->prepareForPool();
        cacheCell_editing(view.ptr(), editing);
    }
    invalidateCachedCells();
}

void KRCachingTableView::invalidateCachedCells() {
    std::map<tk::IndexPath, base::Ref<tk::TableViewCell>> remembered = std::exchange(m_cellsReusedByIndex, {});
    for (auto& [indexPath, cell] : remembered)
        if (auto* contactCell = dynamic_cast<KRContactCell*>(cell.ptr())) contactCell->setHasBeenDisplayed(false);
}

void KRCachingTableView::reloadData() {
    invalidateCachedCells();
    tk::TableView::reloadData();
}

void KRCachingTableView::beginUpdates() {
    invalidateCachedCells();
    tk::TableView::beginUpdates();
}
