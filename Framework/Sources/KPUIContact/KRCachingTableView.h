#pragma once
// The table of the current card. Its cells and section header and footer
// views come from two pools shared by every caching table of the process, one
// for tables in display mode and one for tables in editing mode (the table's
// own editing flag chooses), and go back to them when the card goes away.
// Each table also remembers the cell it handed out for each row until its
// next reload, so that asking again for a row answers the same, laid-out cell.
// The cells and header views it stops showing (at a reload, an update or a
// scroll) wait with it and are the first it hands out again, once no row
// remembers them, so that reloading an open card builds nothing anew.
//
// Reuse identifiers are class names: a missing cell or header/footer view is
// made from the class its identifier names, looked up in base::ClassRegistry.
// A card view class registers itself there once, in its own .cpp file:
//
//   const KRCachingTableView::RegisterViewClass<KRContactCell> registration("KRContactCell");
//
// The registration runs when the class's file is linked into the program:
// the card table names each class it registers through its type, which links
// it (a registered class keeps a virtual function out of line for that).

#include "KRAppearanceTypes.h"

#include "Base/ClassRegistry.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TableViewHeaderFooterView.h"

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class KRCachingTableView : public tk::TableView {
public:
    static base::Ref<KRCachingTableView> initWithFrame_style(const tk::Rect& frame, tk::TableViewStyle style) {
        return base::adoptRef(new KRCachingTableView(frame, style));
    }
    ~KRCachingTableView() override;

    // Registers a cell class (made with the default style) or a header/footer
    // view class under `name` in the class registry.
    template <typename T> struct RegisterViewClass {
        explicit RegisterViewClass(KRClassName name) {
            static_assert(std::is_base_of_v<tk::TableViewCell, T> || std::is_base_of_v<tk::TableViewHeaderFooterView, T>,
                          "card views are cells or header/footer views");
            base::ClassRegistry::registerClass(name, [name] {
                if constexpr (std::is_base_of_v<tk::TableViewCell, T>)
                    return base::RefPtr<base::Object>(
                        T::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, name));
                else return base::RefPtr<base::Object>(T::initWithReuseIdentifier(name));
            });
        }
    };
    // A new cell or header/footer view of the class `identifier` names, with
    // that reuse identifier; nothing when it names no such class.
    static base::RefPtr<tk::View> makeViewOfClassNamed(const std::string& identifier);

    // ---- Pools
    // Stores a cell or header/footer view at the end of its identifier's list
    // in the editing or the display pool, unless it is already there.
    static void cacheCell_editing(tk::View* view, bool editing);
    // The last cell waiting under `identifier` in one pool, taken out and
    // prepared for reuse; nothing when none waits. For tables of other kinds
    // that use the cells made ahead for them.
    static base::RefPtr<tk::TableViewCell> takeCellFromPool_editing(const std::string& identifier, bool editing);
    // How many views wait under `identifier` in one pool.
    static size_t pooledViewCount(const std::string& identifier, bool editing);
    // Builds `count` cells of each class, in order, lays out their
    // constraints once (after entering editing, for the editing pool) and
    // stores them. Every class must be registered.
    static void preCacheCells_editing(const std::vector<std::pair<KRClassName, int>>& cells, bool editing);

    bool isCellsLayoutCachingEnabled() const { return m_cachingEnabled; }
    void setCellsLayoutCachingEnabled(bool enabled) { m_cachingEnabled = enabled; }

    // ---- Dequeuing
    base::RefPtr<tk::TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier) override;
    base::Ref<tk::TableViewCell> dequeueReusableCellWithIdentifier_forIndexPath(const std::string& identifier,
                                                                                tk::IndexPath indexPath) override;
    base::RefPtr<tk::TableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(
        const std::string& identifier);
    // What the table builds for a header/footer identifier when no view waits.
    using HeaderFooterFactory = std::function<base::Ref<tk::TableViewHeaderFooterView>(const std::string&)>;
    void registerHeaderFooterFactory_forHeaderFooterViewReuseIdentifier(HeaderFooterFactory factory,
                                                                        std::string identifier);
    // The cell of the identifier the table keeps for measuring rows: taken
    // like any other the first time, then the same one, never shown, until
    // the table gives its cells back. Nothing when the table has none to give.
    tk::TableViewCell* sizingCellWithIdentifier(const std::string& identifier);
    // The cell handed out for the row since the last reload, or nothing.
    tk::TableViewCell* cachedCellForIndexPath(tk::IndexPath indexPath) const;
    // Every view this table handed out through the pools, until given back.
    const std::vector<base::Ref<tk::View>>& cellsToBeReusedOnDealloc() const { return m_cellsToBeReused; }

    // Gives every recorded view back to the pool of the table's current mode,
    // and forgets which row had which cell.
    void cacheCellsForReuse();
    void reloadData() override;
    void beginUpdates() override;
    // A cell the table stopped showing, or one it handed out that no row
    // shows (a cell only measured): when the table recorded it, it waits with
    // the table for its next dequeue; otherwise it goes to the platform queue.
    void enqueueReusableCell(base::Ref<tk::TableViewCell> cell) override;

protected:
    KRCachingTableView(const tk::Rect& frame, tk::TableViewStyle style);

protected:
    void didEndDisplayingHeaderView(base::Ref<tk::View> view) override;

private:
    void invalidateCachedCells();
    void record(tk::View* view);
    bool isRecorded(const tk::View& view) const;
    void keepStopped(base::Ref<tk::View> view);
    template <typename T> base::RefPtr<T> takeStopped(const std::string& identifier);

    bool m_cachingEnabled = true;
    std::vector<base::Ref<tk::View>> m_cellsToBeReused;
    std::map<std::string, base::Ref<tk::TableViewCell>, std::less<>> m_sizingCells;
    // Recorded views the table stopped showing and has not handed out since.
    std::vector<base::Ref<tk::View>> m_stopped;
    std::map<tk::IndexPath, base::Ref<tk::TableViewCell>> m_cellsReusedByIndex;
    std::map<std::string, HeaderFooterFactory> m_headerFooterFactories;
};
