#pragma once
// Table views. The table asks its data source for counts at a reload and for
// cells only for rows inside its viewport (its bounds); rows that scroll out
// go back to a reuse queue per identifier and come out again through
// prepareForReuse. Batch updates (insertions, deletions, moves and reloads of
// rows and sections) check the new counts against the old ones less the
// deletions and moves out plus the insertions and moves in, and fail an
// assertion as the platform throws, keeping the old counts; rows that stay
// keep their cells and the selection follows its row. A long press on a row
// shows the edit menu with the commands the delegate allows for that row.
// Reloads, batches, selections and scrolls are recorded.

#include "Base/Protocol.h"
#include "Drawing/BitmapContext.h"
#include "Toolkit/ScrollView.h"
#include "Toolkit/TableViewCell.h"
#include "Toolkit/ViewController.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace tk {

class TableView;

struct IndexPath {
    int64_t section = 0;
    int64_t row = 0;
    static IndexPath indexPathForRow_inSection(int64_t row, int64_t section) { return IndexPath{section, row}; }
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

enum TableViewStyle : int { TableViewStylePlain = 0, TableViewStyleGrouped = 1 };
enum TableViewRowAnimation : int {
    TableViewRowAnimationFade = 0,
    TableViewRowAnimationRight = 1,
    TableViewRowAnimationLeft = 2,
    TableViewRowAnimationTop = 3,
    TableViewRowAnimationBottom = 4,
    TableViewRowAnimationNone = 5,
    TableViewRowAnimationMiddle = 6,
    TableViewRowAnimationAutomatic = 100,
};
enum TableViewScrollPosition : int {
    TableViewScrollPositionNone = 0,
    TableViewScrollPositionTop = 1,
    TableViewScrollPositionMiddle = 2,
    TableViewScrollPositionBottom = 3
};
enum TableViewCellSeparatorStyle : int {
    TableViewCellSeparatorStyleNone = 0,
    TableViewCellSeparatorStyleSingleLine = 1,
    TableViewCellSeparatorStyleSingleLineEtched = 2
};
inline constexpr const char* TableViewIndexSearch = "{search}";

class TableViewDataSource : public base::Protocol {
public:
    virtual int64_t tableView_numberOfRowsInSection(TableView*, int64_t section) = 0;
    virtual base::RefPtr<TableViewCell> tableView_cellForRowAtIndexPath(TableView*, IndexPath) = 0;
    struct Opt_numberOfSectionsInTableView {
        virtual ~Opt_numberOfSectionsInTableView() = default;
        virtual int64_t numberOfSectionsInTableView(TableView*) = 0;
    };
    struct Opt_tableView_titleForHeaderInSection {
        virtual ~Opt_tableView_titleForHeaderInSection() = default;
        virtual std::string tableView_titleForHeaderInSection(TableView*, int64_t) = 0;
    };
    struct Opt_tableView_titleForFooterInSection {
        virtual ~Opt_tableView_titleForFooterInSection() = default;
        virtual std::string tableView_titleForFooterInSection(TableView*, int64_t) = 0;
    };
    struct Opt_tableView_canEditRowAtIndexPath {
        virtual ~Opt_tableView_canEditRowAtIndexPath() = default;
        virtual bool tableView_canEditRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_commitEditingStyle_forRowAtIndexPath {
        virtual ~Opt_tableView_commitEditingStyle_forRowAtIndexPath() = default;
        virtual void tableView_commitEditingStyle_forRowAtIndexPath(TableView*, TableViewCellEditingStyle, IndexPath) = 0;
    };
    struct Opt_sectionIndexTitlesForTableView {
        virtual ~Opt_sectionIndexTitlesForTableView() = default;
        virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView*) = 0;
    };
    struct Opt_tableView_sectionForSectionIndexTitle_atIndex {
        virtual ~Opt_tableView_sectionForSectionIndexTitle_atIndex() = default;
        virtual int64_t tableView_sectionForSectionIndexTitle_atIndex(TableView*, const std::string&, int64_t) = 0;
    };
};

class TableViewDelegate : public base::Protocol {
public:
    struct Opt_tableView_heightForRowAtIndexPath {
        virtual ~Opt_tableView_heightForRowAtIndexPath() = default;
        virtual float tableView_heightForRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_heightForHeaderInSection {
        virtual ~Opt_tableView_heightForHeaderInSection() = default;
        virtual float tableView_heightForHeaderInSection(TableView*, int64_t) = 0;
    };
    struct Opt_tableView_heightForFooterInSection {
        virtual ~Opt_tableView_heightForFooterInSection() = default;
        virtual float tableView_heightForFooterInSection(TableView*, int64_t) = 0;
    };
    struct Opt_tableView_viewForHeaderInSection {
        virtual ~Opt_tableView_viewForHeaderInSection() = default;
        virtual base::RefPtr<View> tableView_viewForHeaderInSection(TableView*, int64_t) = 0;
    };
    struct Opt_tableView_viewForFooterInSection {
        virtual ~Opt_tableView_viewForFooterInSection() = default;
        virtual base::RefPtr<View> tableView_viewForFooterInSection(TableView*, int64_t) = 0;
    };
    // The edit menu of a row: shown on a long press when should-show answers
    // yes, with the standard commands can-perform allows; perform runs the
    // command the user picks. A delegate must answer all three to have one.
    struct Opt_tableView_shouldShowMenuForRowAtIndexPath {
        virtual ~Opt_tableView_shouldShowMenuForRowAtIndexPath() = default;
        virtual bool tableView_shouldShowMenuForRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_canPerformAction_forRowAtIndexPath_withSender {
        virtual ~Opt_tableView_canPerformAction_forRowAtIndexPath_withSender() = default;
        virtual bool tableView_canPerformAction_forRowAtIndexPath_withSender(TableView*, const std::string& action,
                                                                             IndexPath, base::Object* sender) = 0;
    };
    struct Opt_tableView_performAction_forRowAtIndexPath_withSender {
        virtual ~Opt_tableView_performAction_forRowAtIndexPath_withSender() = default;
        virtual void tableView_performAction_forRowAtIndexPath_withSender(TableView*, const std::string& action,
                                                                          IndexPath, base::Object* sender) = 0;
    };
    // A batch update has placed its rows and is about to lay them out: what
    // the delegate keeps by row (measured heights) follows its rows through
    // lastUpdateNewIndexPathForRow before the table asks for heights again.
    struct Opt_tableView_didUpdateRows {
        virtual ~Opt_tableView_didUpdateRows() = default;
        virtual void tableView_didUpdateRows(TableView*) = 0;
    };
    struct Opt_tableView_willDisplayCell_forRowAtIndexPath {
        virtual ~Opt_tableView_willDisplayCell_forRowAtIndexPath() = default;
        virtual void tableView_willDisplayCell_forRowAtIndexPath(TableView*, TableViewCell*, IndexPath) = 0;
    };
    // Answers the row to select instead, or nothing to refuse.
    struct Opt_tableView_willSelectRowAtIndexPath {
        virtual ~Opt_tableView_willSelectRowAtIndexPath() = default;
        virtual std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_didSelectRowAtIndexPath {
        virtual ~Opt_tableView_didSelectRowAtIndexPath() = default;
        virtual void tableView_didSelectRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_didDeselectRowAtIndexPath {
        virtual ~Opt_tableView_didDeselectRowAtIndexPath() = default;
        virtual void tableView_didDeselectRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_accessoryButtonTappedForRowWithIndexPath {
        virtual ~Opt_tableView_accessoryButtonTappedForRowWithIndexPath() = default;
        virtual void tableView_accessoryButtonTappedForRowWithIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_editingStyleForRowAtIndexPath {
        virtual ~Opt_tableView_editingStyleForRowAtIndexPath() = default;
        virtual TableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_titleForDeleteConfirmationButtonForRowAtIndexPath {
        virtual ~Opt_tableView_titleForDeleteConfirmationButtonForRowAtIndexPath() = default;
        virtual std::string tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_willBeginEditingRowAtIndexPath {
        virtual ~Opt_tableView_willBeginEditingRowAtIndexPath() = default;
        virtual void tableView_willBeginEditingRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_tableView_didEndEditingRowAtIndexPath {
        virtual ~Opt_tableView_didEndEditingRowAtIndexPath() = default;
        virtual void tableView_didEndEditingRowAtIndexPath(TableView*, IndexPath) = 0;
    };
    struct Opt_scrollViewDidScroll {
        virtual ~Opt_scrollViewDidScroll() = default;
        virtual void scrollViewDidScroll(ScrollView*) = 0;
    };
    struct Opt_scrollViewWillBeginDragging {
        virtual ~Opt_scrollViewWillBeginDragging() = default;
        virtual void scrollViewWillBeginDragging(ScrollView*) = 0;
    };
};

class TableView : public ScrollView {
public:
    static base::Ref<TableView> initWithFrame_style(const Rect& frame, TableViewStyle style);
    ~TableView() override;

    TableViewStyle style() const { return m_style; }
    void setDataSource(TableViewDataSource* d) {
        m_dataSource = d;
        setNeedsReload();
    }
    TableViewDataSource* dataSource() const { return m_dataSource.unsafeGet(); }
    void setDelegate(TableViewDelegate* d) {
        m_delegate = d;
        setNeedsReload();
    }
    TableViewDelegate* delegate() const { return m_delegate.unsafeGet(); }
    float rowHeight() const { return m_rowHeight; }
    void setRowHeight(float h) { m_rowHeight = h; }
    float sectionHeaderHeight() const { return m_headerHeight; }
    void setSectionHeaderHeight(float h) { m_headerHeight = h; }
    float sectionFooterHeight() const { return m_footerHeight; }
    void setSectionFooterHeight(float h) { m_footerHeight = h; }
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s) { m_separatorStyle = s; }
    Color* separatorColor() const { return m_separatorColor.get(); }
    void setSeparatorColor(base::RefPtr<Color> c) { m_separatorColor = std::move(c); }
    View* tableHeaderView() const { return m_tableHeader.get(); }
    virtual void setTableHeaderView(base::RefPtr<View> v);
    View* tableFooterView() const { return m_tableFooter.get(); }
    void setTableFooterView(base::RefPtr<View> v);
    // Give the header (footer) view a new height and lay the rows out again
    // around it; nothing without one.
    void setTableHeaderViewHeight(float height);
    void setTableFooterViewHeight(float height);
    View* backgroundView() const { return m_backgroundView.get(); }
    void setBackgroundView(base::RefPtr<View> v) { m_backgroundView = std::move(v); }
    bool allowsSelectionDuringEditing() const { return m_selectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool v) { m_selectionDuringEditing = v; }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool v) { m_allowsSelection = v; }

    // Data.
    virtual void reloadData();
    int64_t numberOfSections();
    int64_t numberOfRowsInSection(int64_t section);
    const std::vector<std::string>& sectionIndexTitles();

    // Cells.
    using CellFactory = std::function<base::Ref<TableViewCell>(const std::string& reuseIdentifier)>;
    void registerCellFactory_forCellReuseIdentifier(CellFactory factory, std::string identifier);
    template <typename Cell> void registerClass_forCellReuseIdentifier(std::string identifier) {
        registerCellFactory_forCellReuseIdentifier(
            [](const std::string& id) { return base::Ref<TableViewCell>(Cell::initWithStyle_reuseIdentifier(0, id)); },
            std::move(identifier));
    }
    // A queued cell of this identifier (after prepareForReuse), or nothing. Overridable: the
    // index-path form goes through it.
    virtual base::RefPtr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // Never empty: a queued cell, else a new one of the registered class.
    virtual base::Ref<TableViewCell> dequeueReusableCellWithIdentifier_forIndexPath(const std::string& identifier,
                                                                                    IndexPath ip);
    size_t reuseQueueSize(const std::string& identifier) const;

    TableViewCell* cellForRowAtIndexPath(IndexPath ip);
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::vector<TableViewCell*> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::optional<IndexPath> indexPathForRowAtPoint(const Point& point);
    Rect rectForRowAtIndexPath(IndexPath ip);
    Rect rectForSection(int64_t section);
    Rect rectForHeaderInSection(int64_t section);
    View* headerViewForSection(int64_t section);
    View* footerViewForSection(int64_t section);

    // Selection.
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath_animated_scrollPosition(std::optional<IndexPath> ip, bool animated,
                                                      TableViewScrollPosition position);
    void deselectRowAtIndexPath_animated(IndexPath ip, bool animated);
    void scrollToRowAtIndexPath_atScrollPosition_animated(IndexPath ip, TableViewScrollPosition position, bool animated);

    // Editing.
    bool isEditing() const { return m_editing; }
    void setEditing_animated(bool editing, bool animated);
    void setEditing(bool editing) { setEditing_animated(editing, false); }
    // The row showing a swipe-to-delete button, if any.
    std::optional<IndexPath> swipedRow() const { return m_swiped; }

    // Updates.
    virtual void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void insertSections_withRowAnimation(const std::set<int64_t>& sections, TableViewRowAnimation animation);
    void deleteSections_withRowAnimation(const std::set<int64_t>& sections, TableViewRowAnimation animation);
    void reloadSections_withRowAnimation(const std::set<int64_t>& sections, TableViewRowAnimation animation);
    // Moves a row: `from` names its place before the update, `to` after it.
    // The row keeps its cell; it may not also be deleted or reloaded.
    void moveRowAtIndexPath_toIndexPath(IndexPath from, IndexPath to);
    // Where the last batch update (endUpdates, or a single insert, delete,
    // move or reload) put each row it kept: for an index path before that
    // update, the path of the same row after it. Rows deleted or reloaded, and
    // rows of sections deleted or reloaded, map to nothing, as does every row
    // once reloadData has run or before any update. Things kept by row (such
    // as measured heights) follow their rows through it.
    std::optional<IndexPath> lastUpdateNewIndexPathForRow(IndexPath old) const;
    // The same map for every row before the last update that it kept.
    std::map<IndexPath, IndexPath> lastUpdateRowMap() const;

    // What a user does (the test driver calls these).
    // Tap: will-select (which may redirect or refuse), select, did-select. Answers the row selected.
    std::optional<IndexPath> tapRowAtIndexPath(IndexPath ip);
    void tapAccessoryButtonForRowAtIndexPath(IndexPath ip);
    // Scrolls to the section the data source names for the title. Answers it (or nothing).
    std::optional<int64_t> tapSectionIndexTitleAtIndex(int64_t index);
    // Shows the delete button if the row may be deleted; answers whether it shows.
    bool swipeToDeleteRowAtIndexPath(IndexPath ip);
    // Taps the delete button of the swiped row: commits the delete.
    bool tapDeleteConfirmationButton();
    // The title the delete button shows for a row.
    std::string deleteConfirmationTitleForRowAtIndexPath(IndexPath ip);
    // Long press: when the delegate answers the three menu questions and
    // should-show says yes, the shared edit menu shows at the row, its
    // commands going to the delegate for that row. Answers whether it shows.
    bool longPressRowAtIndexPath(IndexPath ip);

    void layoutSubviews() override;
    std::string debugState() const override;

    // Drawing: the titles of headers and footers that have no view of their own,
    // and the section index over the rows, along the trailing edge.
    void drawRect(const Rect& rect) override;
    void drawSectionIndex(gfx::BitmapContext& context);
    // A tap on a row selects it as tapRowAtIndexPath does; one on the index jumps to its section.
    void touchesEnded(const std::vector<Touch>& touches) override;

protected:
    TableView(const Rect& frame, TableViewStyle style);
    void didScroll() override;
    void willBeginDragging() override;
    void boundsSizeDidChange(const Size& oldSize) override;
    // A cell the table stopped showing: it waits in the table's queue of its
    // identifier. A subclass that keeps its cells elsewhere may take it instead.
    virtual void enqueueReusableCell(base::Ref<TableViewCell> cell);
    // A section header or footer view the table took down (at a reload or an
    // update); the table keeps none for reuse.
    virtual void didEndDisplayingHeaderView(base::Ref<View>) {}

private:
    struct SectionLayout {
        float headerY = 0, headerHeight = 0, footerHeight = 0;
        std::vector<float> rowY;
        std::vector<float> rowHeight;
        float endY = 0;
        std::string headerTitle, footerTitle;
    };
    struct PendingUpdates {
        std::set<int64_t> deletedSections, insertedSections, reloadedSections;
        std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
        std::vector<std::pair<IndexPath, IndexPath>> movedRows;  // from (old), to (new)
        bool empty() const {
            return deletedSections.empty() && insertedSections.empty() && reloadedSections.empty() &&
                   deletedRows.empty() && insertedRows.empty() && reloadedRows.empty() && movedRows.empty();
        }
    };
    // What the last update did, for mapping its rows.
    struct AppliedUpdate {
        std::vector<int64_t> oldCounts;
        std::vector<int64_t> newOfOld;  // new section of each old section, -1 when deleted
        PendingUpdates updates;
    };
    class RowMenuTarget;
    static std::optional<IndexPath> mapThroughUpdate(const AppliedUpdate& applied, IndexPath ip);
    void setNeedsReload();
    void setHeightOfHeaderOrFooter(View* view, float height);
    void ensureLoaded();
    void loadCounts();
    void computeLayout();
    void layoutVisibleRows();
    // Moves shown rows and header views to where the layout now puts them.
    void placeVisibleViews();
    Rect sectionIndexFrame() const;
    void recycle(base::Ref<TableViewCell> cell);
    void dropHeaderViews();
    void applyUpdates(const PendingUpdates& updates, int animation);
    void checkRow(IndexPath ip, const std::vector<int64_t>& counts, const char* what) const;
    void updateSectionLocation(TableViewCell* cell, IndexPath ip) const;
    void addRowOperation(const char* kind, const std::vector<IndexPath>& paths, int animation);
    void addSectionOperation(const char* kind, const std::set<int64_t>& sections, int animation);

    TableViewStyle m_style;
    base::WeakDelegate<TableViewDataSource> m_dataSource;
    base::WeakDelegate<TableViewDelegate> m_delegate;
    float m_rowHeight = 44, m_headerHeight, m_footerHeight;
    TableViewCellSeparatorStyle m_separatorStyle = TableViewCellSeparatorStyleSingleLine;
    base::RefPtr<Color> m_separatorColor;
    base::RefPtr<View> m_tableHeader, m_tableFooter, m_backgroundView;
    bool m_selectionDuringEditing = false, m_allowsSelection = true;
    bool m_needsReload = true;
    std::vector<int64_t> m_rowCounts;
    std::vector<SectionLayout> m_sections;
    std::vector<std::string> m_indexTitles;
    std::map<IndexPath, base::Ref<TableViewCell>> m_visible;
    std::map<int64_t, base::RefPtr<View>> m_headerViews, m_footerViews;
    std::map<std::string, std::vector<base::Ref<TableViewCell>>> m_reuse;
    std::map<std::string, CellFactory> m_factories;
    std::optional<IndexPath> m_selected;
    bool m_editing = false;
    std::optional<IndexPath> m_swiped;
    int m_updateDepth = 0;
    PendingUpdates m_pending;
    std::optional<AppliedUpdate> m_lastUpdate;
    base::RefPtr<Responder> m_menuTarget;
    int m_pendingAnimation = TableViewRowAnimationNone;
    bool m_inLayout = false;
};

}  // namespace tk
