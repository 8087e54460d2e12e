// The table checked the way a model tester checks a view over a model: a data
// source of named rows, batches of insertions, deletions, moves and reloads,
// and after each batch the counts, the cells on screen, the selection and the
// table's map of old rows to new checked against what the model now holds.

#include "Testing/ToolkitDriver.h"

#include "Toolkit/Label.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TextField.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::ToolkitTest;
using tk::IndexPath;
using Sections = std::vector<std::vector<std::string>>;

// The reuse identifier shared by SetUp, which registers the cell class under it, the model, which
// dequeues by it, and the test that reads the length of its queue.
constexpr const char* kCell = "Row";

// Rows are names; a cell shows its row's name as it was when the table asked
// for it, so a cell the table kept through a batch still shows the old name.
class Model final : public base::Object,
                    public tk::TableViewDataSource,
                    public tk::TableViewDataSource::Opt_numberOfSectionsInTableView,
                    public tk::TableViewDelegate,
                    public tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath,
                    public tk::TableViewDelegate::Opt_tableView_viewForFooterInSection,
                    public tk::TableViewDelegate::Opt_tableView_shouldShowMenuForRowAtIndexPath,
                    public tk::TableViewDelegate::Opt_tableView_canPerformAction_forRowAtIndexPath_withSender,
                    public tk::TableViewDelegate::Opt_tableView_performAction_forRowAtIndexPath_withSender {
public:
    static base::Ref<Model> create() { return base::adoptRef(new Model); }

    int64_t numberOfSectionsInTableView(tk::TableView*) override { return int64_t(sections.size()); }
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t section) override {
        return int64_t(sections[size_t(section)].size());
    }
    // Needs the cell class registered under kCell first, as SetUp does. The text is written only
    // here, when the table asks, and that is what lets shown() tell a stale cell from a fresh one.
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView* table, IndexPath ip) override {
        base::Ref<tk::TableViewCell> cell = table->dequeueReusableCellWithIdentifier_forIndexPath(kCell, ip);
        cell->textLabel()->setText(name(ip));
        return cell.ptr();
    }
    float tableView_heightForRowAtIndexPath(tk::TableView*, IndexPath ip) override {
        // Heights go by row name, so a height set for "a" applies wherever "a" sits. A name
        // without an entry is 44 high, the figure behind the positions the tests expect.
        auto it = heights.find(name(ip));
        return it == heights.end() ? 44 : it->second;
    }
    base::RefPtr<tk::View> tableView_viewForFooterInSection(tk::TableView*, int64_t section) override {
        footersAsked.push_back(section);
        // Null means the section has no footer view. The section may still take up footer height,
        // as the footer test shows.
        if (!footerSections.count(section)) return nullptr;
        // The frame is left empty because the table places the footer itself: the footer test
        // reads back 0, 88, 320, 30.
        return tk::View::initWithFrame(tk::Rect{}).ptr();
    }
    bool tableView_shouldShowMenuForRowAtIndexPath(tk::TableView*, IndexPath ip) override {
        return name(ip) != "no menu";
    }
    bool tableView_canPerformAction_forRowAtIndexPath_withSender(tk::TableView*, const std::string& action, IndexPath,
                                                                 base::Object*) override {
        // The same answer for every row, so "copy" is the one command a row's menu can offer, and
        // "paste" is turned down.
        return action == "copy";
    }
    void tableView_performAction_forRowAtIndexPath_withSender(tk::TableView*, const std::string& action, IndexPath ip,
                                                              base::Object*) override {
        performed.push_back(action + " " + name(ip));
    }

    // The path is not checked against the sections, so it must name a row the model holds now. A
    // path from before a batch may name another row or none.
    const std::string& name(IndexPath ip) const { return sections[size_t(ip.section)][size_t(ip.row)]; }
    // Returns the first match in section and row order, so a test that looks a row up by name must
    // keep that name unique. Nothing found gives nullopt, the same answer the table's row map
    // gives for a deleted row, so the two can be compared directly.
    std::optional<IndexPath> find(const std::string& row) const {
        for (size_t s = 0; s < sections.size(); ++s)
            for (size_t r = 0; r < sections[s].size(); ++r)
                if (sections[s][r] == row) return IndexPath{int64_t(s), int64_t(r)};
        return std::nullopt;
    }

    // Tests assign this directly and the table isn't told. Each assignment has to be followed by a
    // batch that describes the change, or by a reload, before the two agree again.
    Sections sections;
    std::map<std::string, float> heights;
    std::set<int64_t> footerSections;
    std::vector<int64_t> footersAsked;
    std::vector<std::string> performed;

private:
    Model() = default;
};

class TableViewTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        model = Model::create();
        table = tk::TableView::initWithFrame_style(tk::Rect(0, 0, 320, 480), tk::TableViewStylePlain);
        // Registered before the data source is set, so that a cell can be dequeued as soon as the
        // table asks the model for one.
        table->registerClass_forCellReuseIdentifier<tk::TableViewCell>(kCell);
        table->setDataSource(model.get());
        table->setDelegate(model.get());
        window().addSubview(table.get());
        window().makeKeyAndVisible();
    }
    void releaseTestObjects() override {
        // The fixture lets go of the table first, while it still holds the model that serves the
        // table as data source and delegate.
        table = nullptr;
        model = nullptr;
    }

    // Replaces the rows and reloads, which gives a test a known starting point that doesn't depend
    // on any batch run before.
    void load(Sections sections) {
        model->sections = std::move(sections);
        table->reloadData();
    }
    // What each visible cell shows, by row.
    std::map<IndexPath, std::string> shown() {
        // Reads the text out of the cells themselves, while expected() reads the model. Both take
        // their paths from the table's list of visible rows, so comparing them checks what is
        // shown at each of those places.
        std::map<IndexPath, std::string> texts;
        for (const IndexPath& ip : table->indexPathsForVisibleRows())
            texts[ip] = table->cellForRowAtIndexPath(ip)->textLabel()->text();
        return texts;
    }
    // The rows the model holds in view, by row.
    std::map<IndexPath, std::string> expected() {
        std::map<IndexPath, std::string> texts;
        for (const IndexPath& ip : table->indexPathsForVisibleRows()) texts[ip] = model->name(ip);
        return texts;
    }

    base::RefPtr<Model> model;
    base::RefPtr<tk::TableView> table;
};

// One batch: the model before and after, and what the table is told.
struct Batch {
    const char* name;
    // Each name appears once in a list, and a name found in both lists stands for the same row.
    // The checks work out where a row should have gone from that alone.
    Sections before, after;
    // Run between beginUpdates and endUpdates by the loop, so it holds only the changes
    // themselves.
    std::function<void(tk::TableView&)> update;
    // Rows the batch reloads: they keep their place but not their cell.
    std::set<std::string> reloaded = {};
};

TEST_F(TableViewTest, RowsCellsSelectionAndTheRowMapFollowEachBatch) {
    auto rows = [](std::vector<IndexPath> paths) { return paths; };
    const auto none = tk::TableViewRowAnimationNone;
    const Batch batches[] = {
        {"delete and insert in one section",
         {{"a", "b", "c", "d"}},
         {{"a", "x", "c", "d", "y"}},
         [&](tk::TableView& t) {
             // Deletions are numbered by the old rows and insertions by the new ones. Old row 1 is
             // "b", new rows 1 and 4 are "x" and "y", and 4 - 1 + 2 gives the 5 rows of the new
             // model.
             t.deleteRowsAtIndexPaths_withRowAnimation(rows({{0, 1}}), none);
             t.insertRowsAtIndexPaths_withRowAnimation(rows({{0, 1}, {0, 4}}), none);
         }},
        {"insertions at the top push every row down",
         {{"a", "b"}},
         {{"x", "y", "a", "b"}},
         [&](tk::TableView& t) {
             // Both paths are final places: "a" goes from row 0 to 2 and "b" from 1 to 3.
             t.insertRowsAtIndexPaths_withRowAnimation(rows({{0, 0}, {0, 1}}), none);
         }},
        {"a section inserted before and one deleted after",
         {{"a", "b"}, {"c"}, {"d"}},
         {{"x"}, {"a", "b"}, {"d"}},
         [&](tk::TableView& t) {
             // Section 0 is a new index and the deleted section 1 an old one, holding "c". Old
             // section 0 becomes 1, and old section 2 stays at 2 because the insertion and the
             // deletion cancel out.
             t.insertSections_withRowAnimation({0}, none);
             t.deleteSections_withRowAnimation({1}, none);
         }},
        {"rows deleted in a section after a deleted one",
         {{"a", "b"}, {"c", "d", "e"}},
         {{"c", "e"}},
         [&](tk::TableView& t) {
             t.deleteSections_withRowAnimation({0}, none);
             // Row {1, 1} is still counted in the old sections although section 0 goes in the same
             // batch, so it is "d". "c" and "e" end up in section 0.
             t.deleteRowsAtIndexPaths_withRowAnimation(rows({{1, 1}}), none);
         }},
        {"a move down past a deletion",
         {{"a", "b", "c", "d", "e"}},
         {{"a", "c", "e", "b"}},
         [&](tk::TableView& t) {
             t.deleteRowsAtIndexPaths_withRowAnimation(rows({{0, 3}}), none);
             // The source is an old path and the target a final one. With "d" gone, "b" lands at
             // row 3, the last of four, and "c" and "e" close up to rows 1 and 2.
             t.moveRowAtIndexPath_toIndexPath({0, 1}, {0, 3});
         }},
        {"a move up past an insertion",
         {{"a", "b", "c", "d"}},
         {{"d", "x", "a", "b", "c"}},
         [&](tk::TableView& t) {
             t.insertRowsAtIndexPaths_withRowAnimation(rows({{0, 1}}), none);
             // "d" takes new row 0 and "x" new row 1, and the rows nobody mentioned fill the
             // places left in their old order: "a", "b" and "c" at 2, 3 and 4.
             t.moveRowAtIndexPath_toIndexPath({0, 3}, {0, 0});
         }},
        {"two rows swapped by two moves",
         {{"a", "b", "c"}},
         {{"c", "b", "a"}},
         [&](tk::TableView& t) {
             t.moveRowAtIndexPath_toIndexPath({0, 0}, {0, 2});
             // Old row 2 is "c" whatever the first move did. Read one after the other, the first
             // move would give b, c, a and the second would carry "a" back to the top, undoing the
             // swap.
             t.moveRowAtIndexPath_toIndexPath({0, 2}, {0, 0});
         }},
        {"a move into another section",
         {{"a", "b"}, {"c"}},
         {{"a"}, {"c", "b"}},
         [&](tk::TableView& t) {
             // A move changes the counts of both sections: 2 - 1 = 1 in the first and 1 + 1 = 2 in
             // the second.
             t.moveRowAtIndexPath_toIndexPath({0, 1}, {1, 1});
         }},
        {"reloaded rows keep their place with a new cell",
         {{"a", "b", "c"}},
         {{"a", "b", "c"}},
         [&](tk::TableView& t) {
             t.reloadRowsAtIndexPaths_withRowAnimation(rows({{0, 1}}), none);
         },
         {"b"}},
        {"a reloaded section among a deletion",
         {{"a"}, {"b", "c"}, {"d", "e"}},
         {{"b", "c", "f"}, {"e"}},
         [&](tk::TableView& t) {
             t.deleteSections_withRowAnimation({0}, none);
             // The reloaded section is named by its old index and may change its number of rows
             // without an insertion: "f" comes in with the reload. Its old rows have no entry in
             // the row map, though "b" and "c" are still in the model.
             t.reloadSections_withRowAnimation({1}, none);
             // Again an old path: row 0 of old section 2 is "d", which leaves "e" alone in what is
             // now section 1.
             t.deleteRowsAtIndexPaths_withRowAnimation(rows({{2, 0}}), none);
         },
         {"b", "c"}},
    };
    for (const Batch& batch : batches) {
        SCOPED_TRACE(batch.name);
        load(batch.before);
        // The cells are remembered by address, before the batch, to tell afterwards whether a row
        // kept its very cell or got another one with the same text.
        std::map<std::string, tk::TableViewCell*> cellOf;
        for (const auto& [ip, text] : shown()) cellOf[text] = table->cellForRowAtIndexPath(ip);
        // The last row of the first section stays selected through the batch when it stays.
        const std::string selected = batch.before[0].back();
        table->selectRowAtIndexPath_animated_scrollPosition(model->find(selected), false,
                                                            tk::TableViewScrollPositionNone);

        // The model takes its final state before the batch is described. The table checks the
        // batch against the counts the model gives, so with the old rows still in place a correct
        // batch would not add up.
        model->sections = batch.after;
        table->beginUpdates();
        batch.update(*table);
        table->endUpdates();

        // An ASSERT, because the loop below asks for the rows of each new section and makes no
        // sense if the table has a different number of them.
        ASSERT_EQ(table->numberOfSections(), int64_t(batch.after.size()));
        for (size_t s = 0; s < batch.after.size(); ++s)
            EXPECT_EQ(table->numberOfRowsInSection(int64_t(s)), int64_t(batch.after[s].size())) << "section " << s;
        EXPECT_EQ(shown(), expected()) << "every cell on screen shows the row it sits at";

        // The row map is read in two ways, as a whole and row by row through
        // lastUpdateNewIndexPathForRow, and both must agree with the model. A row that went is a
        // missing key in one and nullopt in the other.
        std::map<IndexPath, IndexPath> map = table->lastUpdateRowMap();
        for (size_t s = 0; s < batch.before.size(); ++s)
            for (size_t r = 0; r < batch.before[s].size(); ++r) {
                const IndexPath old{int64_t(s), int64_t(r)};
                const std::string& row = batch.before[s][r];
                // A reloaded row counts as gone even though the model would still find it, since
                // the table maps only rows that carry over.
                std::optional<IndexPath> now = batch.reloaded.count(row) ? std::nullopt : model->find(row);
                EXPECT_EQ(table->lastUpdateNewIndexPathForRow(old), now) << row;
                EXPECT_EQ(map.count(old) ? std::optional(map.at(old)) : std::nullopt, now) << row;
                // Only rows that carry over and had a cell on screen before are held to keeping
                // it. Reloaded rows have no new path here, so nothing is asked of their cells.
                if (now && cellOf.count(row)) {
                    EXPECT_EQ(table->cellForRowAtIndexPath(*now), cellOf[row]) << row << " kept its cell";
                }
            }
        // The selection obeys the same rule as the map. In the swap "c" is selected at row 2 and
        // must be selected at row 0 afterwards; where the first section is deleted, nothing may
        // remain selected.
        std::optional<IndexPath> selectedNow = batch.reloaded.count(selected) ? std::nullopt : model->find(selected);
        EXPECT_EQ(table->indexPathForSelectedRow(), selectedNow) << "the selection follows " << selected;
    }
}

TEST_F(TableViewTest, CellsOfRowsThatGoServeTheRowsThatCome) {
    load({{"a", "b", "c", "d"}});
    // Addresses of the cells made for the first four rows, to recognize them when they turn up
    // again under new rows.
    std::set<tk::TableViewCell*> made;
    for (tk::TableViewCell* cell : table->visibleCells()) made.insert(cell);

    model->sections = {{"a", "x", "y", "d"}};
    table->beginUpdates();
    // The same two paths mean different rows in the two calls: the old "b" and "c" here, the new
    // "x" and "y" below.
    table->deleteRowsAtIndexPaths_withRowAnimation({{0, 1}, {0, 2}}, tk::TableViewRowAnimationFade);
    table->insertRowsAtIndexPaths_withRowAnimation({{0, 1}, {0, 2}}, tk::TableViewRowAnimationFade);
    table->endUpdates();

    for (int64_t row : {1, 2}) {
        tk::TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell);
        EXPECT_TRUE(made.count(cell)) << "row " << row << " took a cell a deleted row gave up";
        // A count of one shows that the cell went through reuse for this batch and was not simply
        // left in place with a new text.
        EXPECT_EQ(cell->reuseCount(), 1) << "through prepareForReuse";
    }
    // Two cells were given up and two taken, so none is left waiting.
    EXPECT_EQ(table->reuseQueueSize(kCell), 0u);
    EXPECT_EQ(shown(), expected());
}

// A field whose editing ends deletes its row, as a form drops a value emptied
// and left.
class RowDroppingField final : public base::Object,
                               public tk::TextFieldDelegate,
                               public tk::TextFieldDelegate::Opt_textFieldDidEndEditing {
public:
    // Both are held by plain reference, so the model and the table must outlive this delegate. In
    // the test the fixture owns them.
    RowDroppingField(Model& model, tk::TableView& table) : model(model), table(table) {}
    void textFieldDidEndEditing(tk::TextField*) override {
        std::optional<IndexPath> row = model.find("edited");
        // Once the row is gone the search finds nothing, so a further end of editing changes
        // neither the model nor the table.
        if (!row) return;
        auto& rows = model.sections[size_t(row->section)];
        // The model drops the row before the batch starts, while the path found above stays the
        // old one, which is what a deletion has to name.
        rows.erase(rows.begin() + row->row);
        table.beginUpdates();
        table.deleteRowsAtIndexPaths_withRowAnimation({*row}, tk::TableViewRowAnimationFade);
        table.endUpdates();
    }
    Model& model;
    tk::TableView& table;
};

TEST_F(TableViewTest, ARowScrolledAwayWhileItsFieldEditsMayChangeTheTableAsTheFieldLetsGo) {
    Sections rows(1);
    rows[0] = {"top", "edited"};
    // Forty rows after the first two make 42, enough to scroll both off the screen and still fill
    // it.
    for (int i = 0; i < 40; ++i) rows[0].push_back("row " + std::to_string(i));
    load(rows);
    tk::TableViewCell* cell = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell);
    base::Ref<tk::TextField> field = tk::TextField::initWithFrame(tk::Rect(0, 0, 200, 30));
    auto dropping = base::makeRef<RowDroppingField>(*model, *table);
    field->setDelegate(dropping.ptr());
    // The field sits inside the cell, so when the table takes the cell away the field has to stop
    // editing, and that calls the delegate in the middle of the table's own layout.
    cell->contentView()->addSubview(field.ptr());
    ASSERT_TRUE(field->becomeFirstResponder());

    // Scrolled far enough for both first rows to leave: the field's row goes
    // while the table recycles them, and the rows that come in are the model's.
    table->setContentOffset(tk::Point(0, 44 * 20));
    // At an offset of 880 the first two rows, 0 to 88, lie far above the view. Laying out now
    // makes the recycling, and the deletion it sets off, happen before the checks.
    table->layoutIfNeeded();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(model->find("edited"));
    // 42 rows less the one the delegate deleted.
    EXPECT_EQ(table->numberOfRowsInSection(0), 41);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(shown(), expected());
    // The delegate is declared after the field, so its reference is the first to go at the end of
    // the scope. The field is detached while the delegate still exists.
    field->setDelegate(nullptr);
}

TEST_F(TableViewTest, ABatchWithNoChangesMeasuresTheRowsAgain) {
    load({{"a", "b", "c"}});
    ASSERT_FLOAT_EQ(table->rectForRowAtIndexPath({0, 2}).origin.y, 88);
    // Only the delegate's answer changes. The table isn't told, and the empty batch below is what
    // makes it ask again.
    model->heights["a"] = 100;
    table->beginUpdates();
    table->endUpdates();
    EXPECT_FLOAT_EQ(table->rectForRowAtIndexPath({0, 1}).origin.y, 100);
    // 100 for "a" and 44 for "b" put the third row at 144.
    EXPECT_FLOAT_EQ(table->cellForRowAtIndexPath({0, 2})->frame().origin.y, 144) << "the cells move with their rows";
    // An empty batch still counts as an update, and its map leads each row to itself.
    EXPECT_EQ(table->lastUpdateNewIndexPathForRow({0, 2}), (IndexPath{0, 2}));
}

// Each case loads the same rows, changes the model and sends a batch that must be refused with an
// exact message. The table is then compared with its state before the batch, not with the model,
// which has already moved on.
TEST_F(TableViewTest, AnUpdateWhoseCountsDoNotAddUpIsRefusedAndTheTableKeepsWhatItShowed) {
    struct Case {
        const char* name;
        Sections after;
        std::function<void(tk::TableView&)> update;
        const char* message;
    };
    const auto none = tk::TableViewRowAnimationNone;
    const Case cases[] = {
        {"rows added without an insertion",
         {{"a", "b", "c", "x"}, {"d"}},
         [](tk::TableView&) {},
         "Invalid batch update: invalid number of rows in section 0. There are 4 rows after the update; there must be 3 "
         "(3 before, 0 inserted, 0 deleted)"},
        {"a deletion the model did not make",
         {{"a", "b", "c"}, {"d"}},
         [&](tk::TableView& t) {
             // The model still has "d", so section 1 holds 1 row where 1 - 1 = 0 is due.
             t.deleteRowsAtIndexPaths_withRowAnimation({{1, 0}}, none);
         },
         "Invalid batch update: invalid number of rows in section 1. There are 1 rows after the update; there must be 0 "
         "(1 before, 0 inserted, 1 deleted)"},
        {"a move counted in neither section",
         {{"a", "b", "c"}, {"d"}},
         [](tk::TableView& t) {
             // Section 0 should drop to 2 and section 1 rise to 2, but the model is unchanged. The
             // message expected is the one for section 0.
             t.moveRowAtIndexPath_toIndexPath({0, 0}, {1, 0});
         },
         "Invalid batch update: invalid number of rows in section 0. There are 3 rows after the update; there must be 2 "
         "(3 before, 0 inserted, 0 deleted, 0 moved in, 1 moved out)"},
        {"a move of a deleted row",
         {{"b", "c"}, {"d", "a"}},
         [&](tk::TableView& t) {
             t.deleteRowsAtIndexPaths_withRowAnimation({{0, 0}}, none);
             // The move names the row just deleted. The message expected is about that clash, not
             // about the counts.
             t.moveRowAtIndexPath_toIndexPath({0, 0}, {1, 1});
         },
         "Invalid batch update: attempt to move row 0 of section 0, which is also deleted or reloaded"},
        {"a move onto an inserted row",
         {{"b", "c"}, {"a", "d"}},
         [&](tk::TableView& t) {
             t.insertRowsAtIndexPaths_withRowAnimation({{1, 0}}, none);
             t.deleteRowsAtIndexPaths_withRowAnimation({{1, 0}}, none);
             // The counts do add up here: 3 - 1 = 2 in section 0 and 1 + 1 - 1 + 1 = 2 in section
             // 1. What is wrong is that the inserted and the moved row both claim {1, 0}.
             t.moveRowAtIndexPath_toIndexPath({0, 0}, {1, 0});
         },
         "Invalid batch update: attempt to move a row to row 0 of section 1, where another row is inserted or moved"},
        {"a move past the end",
         {{"b", "c"}, {"d", "a"}},
         [](tk::TableView& t) {
             // Section 1 ends with 2 rows, so 1 is its last row and the target 2 lies just past
             // it, though the counts are right.
             t.moveRowAtIndexPath_toIndexPath({0, 0}, {1, 2});
         },
         "Invalid batch update: attempt to move a row to row 2 of section 1, which does not exist"},
        {"a row moved twice",
         {{"a", "b", "c"}, {"d"}},
         [](tk::TableView& t) {
             t.moveRowAtIndexPath_toIndexPath({0, 0}, {0, 1});
             // Moves within one section leave its count alone, so only the repeated source row
             // gives this batch away.
             t.moveRowAtIndexPath_toIndexPath({0, 0}, {0, 2});
         },
         "Invalid batch update: attempt to move row 0 of section 0 more than once"},
        {"an insertion past the new end",
         {{"a", "b", "c", "x"}, {"d"}},
         [&](tk::TableView& t) {
             // The new section has rows 0 to 3. One insertion matches the growth from 3 to 4, but
             // its path is one too far.
             t.insertRowsAtIndexPaths_withRowAnimation({{0, 4}}, none);
         },
         "Invalid batch update: attempt to insert row 4 of section 0, which does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load({{"a", "b", "c"}, {"d"}});
        table->selectRowAtIndexPath_animated_scrollPosition(IndexPath{0, 2}, false, tk::TableViewScrollPositionNone);
        const std::map<IndexPath, std::string> before = shown();
        // The count is taken before the batch, so the check below looks at what this case adds and
        // not at what earlier work recorded.
        const size_t batches = driver().recorder().count("table.batch");

        model->sections = c.after;
        EXPECT_ASSERTION(
            {
                table->beginUpdates();
                c.update(*table);
                table->endUpdates();
            },
            c.message);

        EXPECT_EQ(table->numberOfRowsInSection(0), 3) << "the old counts stay";
        EXPECT_EQ(table->numberOfRowsInSection(1), 1);
        EXPECT_EQ(shown(), before) << "and so do the cells";
        EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
        EXPECT_EQ(driver().recorder().count("table.batch"), batches) << "nothing is recorded";
        // The next update starts afresh.
        table->reloadData();
        // After the refusal a reload is enough to bring the table level with the model, and the
        // next case can open a new batch.
        EXPECT_EQ(shown(), expected());
    }
}

TEST_F(TableViewTest, FooterViewsAreAskedForSectionsInViewAndGoAtAReload) {
    // Set before the load, because the delegate must already answer for section 0 when the table
    // asks for footers.
    model->footerSections = {0};
    table->setSectionFooterHeight(30);
    load({{"a", "b"}, {"c"}});
    table->layoutIfNeeded();
    // The reference keeps the old footer alive past the reload. Its superview can then still be
    // read, and a new footer can't turn up at the same address and pass for the old one.
    base::RefPtr<tk::View> footer = table->footerViewForSection(0);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->superview(), table.get());
    EXPECT_EQ(footer->frame(), tk::makeRect(0, 88, 320, 30)) << "below the section's rows";
    EXPECT_FALSE(table->footerViewForSection(1)) << "the delegate answered none";
    // Two rows of 44 and the footer of 30 come before it: 88 + 30 = 118.
    EXPECT_FLOAT_EQ(table->rectForRowAtIndexPath({1, 0}).origin.y, 118);
    EXPECT_FLOAT_EQ(table->contentSize().height, 118 + 44 + 30)
        << "a plain table keeps room for the footer of every section";

    table->reloadData();
    EXPECT_FALSE(footer->superview()) << "taken down at the reload";
    EXPECT_NE(table->footerViewForSection(0), footer.get());
}

TEST_F(TableViewTest, ALongPressShowsTheRowsMenuAndSendsThePickedCommandToTheDelegate) {
    load({{"a", "no menu"}});
    tk::MenuController& menu = tk::MenuController::shared();
    // The delegate refuses a menu for this row by its name, so the press reports false and nothing
    // is shown.
    EXPECT_FALSE(table->longPressRowAtIndexPath({0, 1}));
    EXPECT_FALSE(menu.isMenuVisible());

    ASSERT_TRUE(table->longPressRowAtIndexPath({0, 0}));
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.targetRect(), table->rectForRowAtIndexPath({0, 0}));
    EXPECT_EQ(menu.availableCommands(), std::vector<std::string>{"copy"});
    EXPECT_FALSE(menu.performCommand("paste"));
    // The row is pressed again so that "copy" is picked from a menu just shown, whatever the
    // refused "paste" left behind.
    ASSERT_TRUE(table->longPressRowAtIndexPath({0, 0}));
    EXPECT_TRUE(menu.performCommand("copy"));
    EXPECT_EQ(model->performed, std::vector<std::string>{"copy a"});
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(menu.commandTarget(), nullptr) << "once the menu hides, commands go to the first responder again";
}

}  // namespace

// A delegate that measures each row once and keeps the height by row, as the
// person card does: its heights must follow their rows through an update
// before the table lays the rows out again.
class MeasuringDelegate final : public base::Object,
                                public tk::TableViewDelegate,
                                public tk::TableViewDelegate::Opt_tableView_heightForRowAtIndexPath,
                                public tk::TableViewDelegate::Opt_tableView_didUpdateRows {
public:
    static base::Ref<MeasuringDelegate> create(Model& model) { return base::adoptRef(new MeasuringDelegate(model)); }
    float tableView_heightForRowAtIndexPath(tk::TableView*, IndexPath ip) override {
        auto it = measured.find(ip);
        if (it != measured.end()) return it->second;
        // Counts only the rows not found in the cache, so the test can tell a kept height from one
        // measured anew.
        ++measurements;
        const float height = model.name(ip) == "tall" ? 100 : 44;
        measured.emplace(ip, height);
        return height;
    }
    // Moves the cached heights to their rows' new paths through the table's row map. It has to run
    // before the table asks for heights again, or a lookup by new path would find another row's
    // height. Deleted and reloaded rows have no new path and drop out, so a reloaded row is
    // measured afresh.
    void tableView_didUpdateRows(tk::TableView* table) override {
        // A separate map is filled because old and new paths overlap: when {0, 1} becomes {0, 0},
        // writing in place would mix moved entries with ones still to be moved.
        std::map<IndexPath, float> moved;
        for (const auto& [ip, height] : measured)
            if (auto now = table->lastUpdateNewIndexPathForRow(ip)) moved.emplace(*now, height);
        measured = std::move(moved);
    }

    Model& model;
    std::map<IndexPath, float> measured;
    int measurements = 0;

private:
    explicit MeasuringDelegate(Model& m) : model(m) {}
};

TEST_F(TableViewTest, HeightsKeptByRowFollowTheirRowsBeforeTheTableLaysThemOut) {
    base::Ref<MeasuringDelegate> measuring = MeasuringDelegate::create(*model);
    table->setDelegate(measuring.ptr());
    load({{"a", "tall", "b"}});
    ASSERT_EQ(measuring->measurements, 3);
    model->sections = {{"tall", "b"}};
    // A deletion outside beginUpdates and endUpdates is an update of its own, so the delegate is
    // told and the heights move at once.
    table->deleteRowsAtIndexPaths_withRowAnimation({{0, 0}}, tk::TableViewRowAnimationFade);
    EXPECT_FLOAT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, 100) << "the tall row kept its height";
    EXPECT_FLOAT_EQ(table->rectForRowAtIndexPath({0, 1}).origin.y, 100);
    // "tall" and "b" were found under their new paths, {0, 0} and {0, 1}, so the three first
    // measurements still stand.
    EXPECT_EQ(measuring->measurements, 3) << "rows that only moved are not measured again";
    model->sections = {{"c", "tall", "b"}};
    table->beginUpdates();
    table->insertRowsAtIndexPaths_withRowAnimation({{0, 0}}, tk::TableViewRowAnimationFade);
    // {0, 1} is an old path and means "b", not "tall", which only arrives at row 1 through this
    // batch. "b" loses its height and is measured again at row 2.
    table->reloadRowsAtIndexPaths_withRowAnimation({{0, 1}}, tk::TableViewRowAnimationNone);
    table->endUpdates();
    EXPECT_FLOAT_EQ(table->rectForRowAtIndexPath({0, 1}).origin.y, 44);
    // "c" at 44 and "tall" at 100 come before it.
    EXPECT_FLOAT_EQ(table->rectForRowAtIndexPath({0, 2}).origin.y, 144);
    EXPECT_EQ(measuring->measurements, 5) << "the inserted and the reloaded row are measured";
    // The delegate is local to this test while the table belongs to the fixture, so the table is
    // detached before the delegate goes.
    table->setDelegate(nullptr);
}
