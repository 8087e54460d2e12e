/*
 * Drives a table that keeps cells in two places: a memory of which cell each row was given, and
 * static pools, split by identifier and by editing mode, that tables share. Dequeued cells of
 * known classes are recorded by the table, and cacheCellsForReuse() or the table's destruction
 * moves them into the pool of its current mode, where another table can take them. Reloading or
 * beginning updates clears the row memory. Turning the pools off stops the recording but not the
 * row memory. The exact pool counts hold only if a test starts with empty pools.
 */
#include "KPUIContact/KRCachingTableView.h"

#include "KPUIContact/KRCardGroupItem.h"
#include "KPUIContact/KRContactCell.h"

#include "Testing/TestEnvironment.h"

#include <algorithm>
#include <set>

namespace {

using base::Ref;
using base::RefPtr;
using tk::IndexPath;

// The reuse identifier is also the name of the cell class, and by that name a cell can be built
// when the pool has none.
constexpr const char* kCell = "KRContactCell";

// An item with nothing of its own, enough to see whether a cell still holds one.
class RowItem final : public KRCardGroupItem {
public:
    static Ref<RowItem> make() { return base::adoptRef(new RowItem); }
};

// Rows of one kind, taken as the card controller takes them: the remembered
// cell first, else one dequeued for the row.
class Rows final : public base::Object, public tk::TableViewDataSource {
public:
    explicit Rows(int64_t count) : m_count(count) {}
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return m_count; }
    // The cast is unchecked, so this data source may only be set on a KRCachingTableView. Asking
    // for the remembered cell first keeps a row on its cell; the dequeue runs only for a row that
    // has none.
    RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, IndexPath indexPath) override {
        auto* caching = static_cast<KRCachingTableView*>(table);
        if (tk::TableViewCell* cell = caching->cachedCellForIndexPath(indexPath)) return cell;
        return caching->dequeueReusableCellWithIdentifier_forIndexPath("KRContactCell", indexPath).ptr();
    }

private:
    int64_t m_count;
};

class KRCachingTableViewTests : public testing_support::KRTest {
protected:
    // Editing is switched on before any cell is taken, because the mode decides which pool the
    // table draws from.
    static Ref<KRCachingTableView> table(bool editing = false) {
        Ref<KRCachingTableView> t =
            KRCachingTableView::initWithFrame_style(tk::makeRect(0, 0, 320, 480), tk::TableViewStylePlain);
        t->registerClass_forCellReuseIdentifier<KRContactCell>(kCell);
        if (editing) t->setEditing(true);
        return t;
    }
    // Takes a reference of its own, so that a test can still look at the cell once its table has
    // let go of it.
    static Ref<KRContactCell> contactCell(tk::TableViewCell* cell) {
        auto* contact = dynamic_cast<KRContactCell*>(cell);
        EXPECT_NE(contact, nullptr);
        return Ref<KRContactCell>(*contact);
    }
    static Ref<KRContactCell> newCell() { return KRContactCell::initWithStyle_reuseIdentifier(0, kCell); }
    static size_t pooled(bool editing) { return KRCachingTableView::pooledViewCount(kCell, editing); }
};

TEST_F(KRCachingTableViewTests, ARowKeepsItsCellUntilTheTableReloadsOrBeginsUpdates) {
    // Both ways of clearing the row memory are run with the pools on and off, since the memory
    // must work the same without them. The lambdas capture nothing, which lets them convert to the
    // plain function pointer.
    struct Case {
        const char* name;
        bool caching;
        void (*invalidate)(KRCachingTableView&);
    } cases[] = {
        {"reload, pools on", true, [](KRCachingTableView& t) { t.reloadData(); }},
        {"reload, pools off", false, [](KRCachingTableView& t) { t.reloadData(); }},
        {"updates, pools on", true,
         [](KRCachingTableView& t) {
             t.beginUpdates();
             t.endUpdates();
         }},
        {"updates, pools off", false,
         [](KRCachingTableView& t) {
             t.beginUpdates();
             t.endUpdates();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<KRCachingTableView> t = table();
        t->setCellsLayoutCachingEnabled(c.caching);
        const IndexPath row{1, 2};
        Ref<KRContactCell> first = contactCell(t->dequeueReusableCellWithIdentifier_forIndexPath(kCell, row).ptr());
        // Set by hand, so that the check after the invalidation can show that the flag was
        // cleared.
        first->setHasBeenDisplayed(true);
        EXPECT_EQ(t->dequeueReusableCellWithIdentifier_forIndexPath(kCell, row).ptr(), first.ptr());
        EXPECT_EQ(t->cachedCellForIndexPath(row), first.ptr());

        c.invalidate(*t);
        EXPECT_FALSE(first->hasBeenDisplayed());
        EXPECT_EQ(t->cachedCellForIndexPath(row), nullptr);
        // The test still holds the first cell, so a newly built one can't turn up at the same
        // address and make this comparison misleading.
        EXPECT_NE(t->dequeueReusableCellWithIdentifier_forIndexPath(kCell, row).ptr(), first.ptr());
    }
}

TEST_F(KRCachingTableViewTests, CellsComeOutOfAPoolLastInFirstOutAndOnlyThoseArePreparedForReuse) {
    Ref<KRContactCell> a = newCell(), b = newCell(), c = newCell();
    // The second cell is offered twice but waits once, which gives 3 and not 4. The repeat doesn't
    // move it to the top either: the cells come out as c, b, a.
    for (KRContactCell* cell : {a.ptr(), b.ptr(), c.ptr(), b.ptr()}) KRCachingTableView::cacheCell_editing(cell, false);
    EXPECT_EQ(pooled(false), 3u);

    Ref<KRCachingTableView> t = table();
    std::vector<tk::TableViewCell*> taken;
    for (int i = 0; i < 4; ++i) taken.push_back(t->dequeueReusableCellWithIdentifier(kCell).get());
    EXPECT_EQ(taken[0], c.ptr());
    EXPECT_EQ(taken[1], b.ptr());
    EXPECT_EQ(taken[2], a.ptr());
    EXPECT_EQ(pooled(false), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(taken[size_t(i)]->reuseCount(), 1) << i;
    ASSERT_NE(taken[3], nullptr);
    EXPECT_EQ(taken[3]->reuseCount(), 0) << "a cell built anew is not prepared for reuse";
    EXPECT_EQ(taken[3]->reuseIdentifier(), kCell);
    // The record counts cells from the pool and the one built anew alike, so giving back would put
    // all four into the pool.
    EXPECT_EQ(t->cellsToBeReusedOnDealloc().size(), 4u);
}

TEST_F(KRCachingTableViewTests, DisplayAndEditingCellsNeverMix) {
    Ref<KRCachingTableView> editingTable = table(true);
    RefPtr<tk::TableViewCell> editingCell = editingTable->dequeueReusableCellWithIdentifier(kCell);
    editingTable->cacheCellsForReuse();
    EXPECT_EQ(pooled(true), 1u);
    EXPECT_EQ(pooled(false), 0u);

    // A cell waits in the editing pool at this point, yet the display table must not get it and
    // has another one built.
    Ref<KRCachingTableView> displayTable = table();
    RefPtr<tk::TableViewCell> displayCell = displayTable->dequeueReusableCellWithIdentifier(kCell);
    EXPECT_NE(displayCell.get(), editingCell.get());
    displayTable->cacheCellsForReuse();
    EXPECT_EQ(pooled(false), 1u);

    // With one cell in each pool, both tables get their own back.
    EXPECT_EQ(editingTable->dequeueReusableCellWithIdentifier(kCell).get(), editingCell.get());
    EXPECT_EQ(displayTable->dequeueReusableCellWithIdentifier(kCell).get(), displayCell.get());
}

TEST_F(KRCachingTableViewTests, WithThePoolsOffNothingIsRecordedOrGivenBack) {
    // One cell is put into the pool beforehand. The count is still 1 at the end, which shows that
    // the table neither took from the pool nor added to it.
    KRCachingTableView::cacheCell_editing(newCell().ptr(), false);
    Ref<KRCachingTableView> t = table();
    t->setCellsLayoutCachingEnabled(false);
    EXPECT_EQ(t->dequeueReusableCellWithIdentifier(kCell).get(), nullptr) << "the platform queue is empty";
    // With an index path the table must produce a cell, so one is built here although the call
    // without a path gave null.
    t->dequeueReusableCellWithIdentifier_forIndexPath(kCell, IndexPath{0, 0});
    // The rows are measured with a cell the table builds as it would for a row, not none.
    tk::TableViewCell* sizing = t->sizingCellWithIdentifier(kCell);
    ASSERT_NE(sizing, nullptr);
    EXPECT_EQ(sizing->reuseIdentifier(), kCell);
    // The sizing cell is made once and kept, so measuring many rows doesn't build a cell for each.
    EXPECT_EQ(t->sizingCellWithIdentifier(kCell), sizing);
    EXPECT_TRUE(t->cellsToBeReusedOnDealloc().empty());
    t->cacheCellsForReuse();
    EXPECT_EQ(pooled(false), 1u);
}

TEST_F(KRCachingTableViewTests, AnIdentifierThatNamesNoClassGetsThePlatformCellUnrecorded) {
    Ref<KRCachingTableView> t = table();
    // The registration lets the table build a cell under this identifier, but the identifier
    // itself names no card view class. Such a cell bypasses the row memory, the record and the
    // pools.
    t->registerClass_forCellReuseIdentifier<tk::TableViewCell>("plain");
    EXPECT_EQ(t->dequeueReusableCellWithIdentifier("plain").get(), nullptr);
    Ref<tk::TableViewCell> cell = t->dequeueReusableCellWithIdentifier_forIndexPath("plain", IndexPath{0, 0});
    EXPECT_EQ(cell->reuseIdentifier(), "plain");
    EXPECT_EQ(t->cachedCellForIndexPath(IndexPath{0, 0}), nullptr);
    EXPECT_TRUE(t->cellsToBeReusedOnDealloc().empty());
    t->cacheCellsForReuse();
    EXPECT_EQ(KRCachingTableView::pooledViewCount("plain", false), 0u);
}

TEST_F(KRCachingTableViewTests, ARowWhoseKindChangedWithoutAReloadFailsAnAssertion) {
    Ref<KRCachingTableView> t = table();
    // The row now remembers a contact cell. Asking for another kind at the same row without a
    // reload in between must fail loudly, as the remembered cell would be of the wrong class.
    t->dequeueReusableCellWithIdentifier_forIndexPath(kCell, IndexPath{0, 3});
    EXPECT_ASSERTION(t->dequeueReusableCellWithIdentifier_forIndexPath("KRGroupHeaderFooterView", IndexPath{0, 3}),
                     "Dequeuing cached cell with identifier: KRContactCell doesn't match identifier: "
                     "KRGroupHeaderFooterView at indexPath: <index path: section 0, row 3>");
}

TEST_F(KRCachingTableViewTests, DestructionGivesBackToThePoolOfTheModeAtThatMoment) {
    // A Ref can't be empty, so it starts with a throwaway cell and is pointed at the table's cell
    // inside the block.
    Ref<KRContactCell> cell = newCell();
    {
        Ref<KRCachingTableView> t = table();
        Ref<KRContactCell> taken =
            contactCell(t->dequeueReusableCellWithIdentifier_forIndexPath(kCell, IndexPath{0, 0}).ptr());
        taken->setHasBeenDisplayed(true);
        cell = taken;
        // The cell was taken in display mode, but the table is editing when it is destroyed, so
        // the cell lands in the editing pool.
        t->setEditing(true);
    }
    EXPECT_EQ(pooled(true), 1u);
    EXPECT_EQ(pooled(false), 0u);
    EXPECT_FALSE(cell->hasBeenDisplayed());
}

// A card that goes away gives its cells back while its table may still be on
// screen, animating out. Its rows must not keep cells that now wait in a pool
// or serve another card, and the cells must not keep its items.
TEST_F(KRCachingTableViewTests, GivingBackForgetsTheRowsAndLetsGoOfTheItems) {
    Ref<KRCachingTableView> leaving = table();
    Ref<KRContactCell> cell =
        contactCell(leaving->dequeueReusableCellWithIdentifier_forIndexPath(kCell, IndexPath{0, 0}).ptr());
    cell->setCardGroupItem(RowItem::make());
    leaving->cacheCellsForReuse();
    EXPECT_EQ(cell->cardGroupItem(), nullptr);
    EXPECT_EQ(leaving->cachedCellForIndexPath(IndexPath{0, 0}), nullptr);

    Ref<KRCachingTableView> next = table();
    // The next table gets the very cell that was given back. The pool is then empty, so the
    // leaving table, asking again for its old row, has to have another one built.
    EXPECT_EQ(next->dequeueReusableCellWithIdentifier_forIndexPath(kCell, IndexPath{0, 0}).ptr(), cell.ptr());
    EXPECT_NE(leaving->dequeueReusableCellWithIdentifier_forIndexPath(kCell, IndexPath{0, 0}).ptr(), cell.ptr())
        << "one cell would serve two tables";
}

TEST_F(KRCachingTableViewTests, HeaderAndFooterViewsTravelThroughThePools) {
    const std::string identifier = "header";
    Ref<KRCachingTableView> t = table();
    EXPECT_EQ(t->dequeueReusableHeaderFooterViewWithIdentifier(identifier).get(), nullptr);
    int built = 0;
    // Counts the headers built. It stays at 1 after the second dequeue, which shows that this one
    // came from the pool.
    t->registerHeaderFooterFactory_forHeaderFooterViewReuseIdentifier(
        [&built](const std::string& id) {
            ++built;
            return tk::TableViewHeaderFooterView::initWithReuseIdentifier(id);
        },
        identifier);
    RefPtr<tk::TableViewHeaderFooterView> header = t->dequeueReusableHeaderFooterViewWithIdentifier(identifier);
    ASSERT_NE(header.get(), nullptr);
    EXPECT_EQ(t->cellsToBeReusedOnDealloc().size(), 1u);
    t->cacheCellsForReuse();
    EXPECT_EQ(KRCachingTableView::pooledViewCount(identifier, false), 1u);
    EXPECT_EQ(t->dequeueReusableHeaderFooterViewWithIdentifier(identifier).get(), header.get());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(t->dequeueReusableCellWithIdentifier(identifier).get(), nullptr) << "a header is no cell";
}

TEST_F(KRCachingTableViewTests, PreCachingBuildsCellsOfKnownClassesIntoTheirPool) {
    // No table is needed to fill a pool. The cells are built for the mode given, so a table in
    // that mode later receives one that is already editing.
    KRCachingTableView::preCacheCells_editing({{kCell, 2}}, true);
    EXPECT_EQ(pooled(true), 2u);
    EXPECT_EQ(pooled(false), 0u);
    // A name with no class behind it fails an assertion instead of being skipped.
    EXPECT_ASSERTION(KRCachingTableView::preCacheCells_editing({{"KRNoSuchCell", 1}}, false),
                     "No card view class is registered as KRNoSuchCell");
    Ref<KRCachingTableView> t = table(true);
    Ref<KRContactCell> cell = contactCell(t->dequeueReusableCellWithIdentifier(kCell).get());
    EXPECT_TRUE(cell->isEditing());
    EXPECT_EQ(cell->leftContentMargin(), 8);
}

TEST_F(KRCachingTableViewTests, ATableShowsItsRowsWithPooledCellsAndGivesThemAllBack) {
    Ref<KRContactCell> a = newCell(), b = newCell();
    KRCachingTableView::cacheCell_editing(a.ptr(), false);
    KRCachingTableView::cacheCell_editing(b.ptr(), false);
    // Made outside the block, so that the data source outlives the table that uses it.
    Ref<Rows> rows = base::adoptRef(new Rows(3));
    {
        Ref<KRCachingTableView> t = table();
        t->setDataSource(rows.ptr());
        t->layoutIfNeeded();
        ASSERT_EQ(t->visibleCells().size(), 3u);
        // Two pooled cells meet three rows. The last one in comes out first, so row 0 gets b, row
        // 1 gets a, and row 2 gets a new cell.
        EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath{0, 0}), b.ptr());
        EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath{0, 1}), a.ptr());
        EXPECT_EQ(t->cachedCellForIndexPath(IndexPath{0, 2}), t->cellForRowAtIndexPath(IndexPath{0, 2}));
        EXPECT_EQ(pooled(false), 0u);
        EXPECT_EQ(t->cellsToBeReusedOnDealloc().size(), 3u);
    }
    // One more than the pool held at the start: the cell built for the third row joins the two
    // that were lent.
    EXPECT_EQ(pooled(false), 3u);
}

// Reloads and scrolls of a shown table serve its rows with the cells it took
// down, so that the cells it holds stay as many as it shows; a cell a row
// still remembers (scrolled away, not reloaded) serves no other row.
TEST_F(KRCachingTableViewTests, TakenDownCellsServeTheRowsAgainOnceNoRowRemembersThem) {
    Ref<Rows> rows = base::adoptRef(new Rows(40));
    Ref<KRCachingTableView> t = table();
    t->setDataSource(rows.ptr());
    t->layoutIfNeeded();
    const std::vector<tk::TableViewCell*> shown = t->visibleCells();
    ASSERT_EQ(shown.size(), 11u);
    // The number to hold steady. A reload that built cells instead of using those taken down would
    // make the record grow.
    const size_t recorded = t->cellsToBeReusedOnDealloc().size();
    for (int i = 0; i < 3; ++i) {
        t->reloadData();
        t->layoutIfNeeded();
        EXPECT_EQ(t->cellsToBeReusedOnDealloc().size(), recorded) << i;
    }
    std::vector<tk::TableViewCell*> again = t->visibleCells();
    // Compared as sets, because after a reload a cell may serve another row than before.
    EXPECT_EQ(std::set<tk::TableViewCell*>(again.begin(), again.end()),
              std::set<tk::TableViewCell*>(shown.begin(), shown.end()));
    // Three reloads prepare each cell three times. A lower count would mean that a cell had sat
    // out a reload or been built during one.
    for (tk::TableViewCell* cell : again) EXPECT_EQ(cell->reuseCount(), 3);

    // Scrolled two screens down, the first rows keep their cells for when they come back.
    tk::TableViewCell* first = t->cellForRowAtIndexPath(IndexPath{0, 0});
    // 960 is twice the table's height of 480, so no row of the first screen is still in view.
    // Those rows weren't reloaded and keep their cells, so the rows now shown need others.
    t->setContentOffset_animated(tk::Point{0, 960}, false);
    t->layoutIfNeeded();
    for (tk::TableViewCell* cell : t->visibleCells()) EXPECT_FALSE(std::count(again.begin(), again.end(), cell));
    t->setContentOffset_animated(tk::Point{0, 0}, false);
    t->layoutIfNeeded();
    EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath{0, 0}), first);

    // Given back, they wait in the pool only: the rows shown after that are
    // served from the pool, and no cell both waits there and shows.
    t->cacheCellsForReuse();
    t->reloadData();
    t->layoutIfNeeded();
    const std::vector<tk::TableViewCell*> afterGiving = t->visibleCells();
    // The record has shrunk to the cells now shown. The extra ones from the scrolled screen were
    // given back and wait in the pool.
    EXPECT_EQ(t->cellsToBeReusedOnDealloc().size(), afterGiving.size());
    // Empties the pool one cell at a time; a null result ends the loop.
    while (RefPtr<tk::TableViewCell> waiting = KRCachingTableView::takeCellFromPool_editing(kCell, false))
        EXPECT_FALSE(std::count(afterGiving.begin(), afterGiving.end(), waiting.get()));
}

}  // namespace
