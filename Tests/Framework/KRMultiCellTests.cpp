// The legacy card's value cell: it hosts one row view, passes its edit mode
// (unless editing is disabled, as on a swiped row) and cell style on to it,
// and keeps touches on an editing row's parts from selecting it.

#include "PersonCellFixtures.h"

#include "KRMultiCell.h"

#include "Testing/ToolkitDriver.h"
#include "Toolkit/TableView.h"
#include "Toolkit/Window.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace person_cell_testing;

namespace {

// Records the touches that come up the responder chain from its subviews.
class TouchRecorder final : public tk::View {
public:
    static base::Ref<TouchRecorder> create() { return base::adoptRef(new TouchRecorder); }
    void touchesBegan(const std::vector<tk::Touch>&) override { heard.push_back("began"); }
    void touchesEnded(const std::vector<tk::Touch>&) override { heard.push_back("ended"); }
    std::vector<std::string> heard;

private:
    TouchRecorder() : tk::View(tk::makeRect(0, 0, 320, 480)) {}
};

// A row without a label divider (the alert rows).
class DividerlessRow final : public KRMultiCellContentView {
public:
    static base::Ref<DividerlessRow> create() { return base::adoptRef(new DividerlessRow); }
    bool wantsLabelDivider() const override { return false; }

private:
    DividerlessRow() : KRMultiCellContentView(tk::Rect(), -1) {}
};

// One section of value cells; which of them have editing disabled.
class ValueRows final : public base::Object, public tk::TableViewDataSource {
public:
    static base::Ref<ValueRows> create() { return base::adoptRef(new ValueRows); }
    int64_t tableView_numberOfRowsInSection(tk::TableView*, int64_t) override { return int64_t(disabled.size()); }
    base::RefPtr<tk::TableViewCell> tableView_cellForRowAtIndexPath(tk::TableView*, tk::IndexPath ip) override {
        base::Ref<KRMultiCell> cell = KRMultiCell::initWithStyle_reuseIdentifier(0, "KRMultiCellContentView");
        cell->setMultiCellContentView(KRMultiCellContentView::initWithFrame(tk::Rect()).ptr());
        cell->setEditingDisabled(disabled[size_t(ip.row)]);
        return cell.ptr();
    }
    std::vector<bool> disabled;
};

class MultiCellTest : public testing_support::ToolkitTest {
protected:
    static base::Ref<KRMultiCell> makeCell() {
        base::Ref<KRMultiCell> cell = KRMultiCell::initWithStyle_reuseIdentifier(0, "KRMultiCellContentView");
        cell->setFrame(tk::makeRect(0, 0, 320, 44));
        return cell;
    }
};

TEST_F(MultiCellTest, EditModeReachesTheRowUnlessEditingIsDisabled) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        base::Ref<KRMultiCell> cell = makeCell();
        base::Ref<KRMultiCellContentView> row = KRMultiCellContentView::initWithFrame(tk::Rect());
        cell->setMultiCellContentView(row.ptr());
        cell->setEditingDisabled(disabled);
        cell->setEditing_animated(true, false);
        EXPECT_TRUE(cell->isEditing());
        EXPECT_EQ(row->isEditing(), !disabled);
        // Editing enabled again, the next change reaches the row.
        cell->setEditingDisabled(false);
        cell->setEditing_animated(false, false);
        EXPECT_FALSE(row->isEditing());
    }

    // Through the table: the swiped row's cell stays in display mode when the table starts editing.
    base::Ref<ValueRows> rows = ValueRows::create();
    rows->disabled = {false, true};
    base::Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 400), tk::TableViewStylePlain);
    table->setDataSource(rows.ptr());
    window().addSubview(table.ptr());
    table->layoutIfNeeded();
    table->setEditing_animated(true, false);
    auto row = [&](int64_t index) {
        auto* cell = dynamic_cast<KRMultiCell*>(table->cellForRowAtIndexPath({0, index}));
        return cell ? cell->multiCellContentView() : nullptr;
    };
    ASSERT_TRUE(row(0) && row(1));
    EXPECT_TRUE(row(0)->isEditing());
    EXPECT_FALSE(row(1)->isEditing());
    table->removeFromSuperview();
}

TEST_F(MultiCellTest, HostsOneRowViewInItsContentView) {
    base::Ref<KRMultiCell> cell = makeCell();
    EXPECT_EQ(cell->sizeThatFits(tk::Size(320, 0)).height, 0);
    base::Ref<KRMultiCellContentView> first = KRMultiCellContentView::initWithFrame(tk::Rect());
    first->setStyleProvider(RowStyle::create());
    cell->setMultiCellContentView(first.ptr());
    cell->setMultiCellContentView(first.ptr());
    EXPECT_EQ(first->superview(), cell->contentView());
    EXPECT_EQ(std::count_if(cell->contentView()->subviews().begin(), cell->contentView()->subviews().end(),
                            [&](const base::Ref<tk::View>& view) { return view.ptr() == first.ptr(); }),
              1);
    cell->layoutIfNeeded();
    EXPECT_EQ(text(first->frame()), text(cell->contentView()->bounds()));
    // The cell measures as its row.
    EXPECT_EQ(cell->sizeThatFits(tk::Size(320, 0)).height, 44);
    first->setEditing(true);
    EXPECT_EQ(cell->sizeThatFits(tk::Size(320, 0)).height, 50);
    cell->setKrCellStyle(2);
    EXPECT_EQ(first->krCellStyle(), 2);

    // A row taken elsewhere meanwhile stays where it is when replaced.
    base::Ref<tk::View> elsewhere = tk::View::create();
    elsewhere->addSubview(first.ptr());
    base::Ref<KRMultiCellContentView> second = KRMultiCellContentView::initWithFrame(tk::Rect());
    cell->setMultiCellContentView(second.ptr());
    EXPECT_EQ(first->superview(), elsewhere.ptr());
    EXPECT_EQ(second->superview(), cell->contentView());
    // A row still in the cell goes when replaced; a row taken out is put back.
    cell->setMultiCellContentView(first.ptr());
    EXPECT_EQ(second->superview(), nullptr);
    first->removeFromSuperview();
    cell->setMultiCellContentView(first.ptr());
    EXPECT_EQ(first->superview(), cell->contentView());
    cell->setMultiCellContentView(nullptr);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(cell->multiCellContentView(), nullptr);
}

TEST_F(MultiCellTest, TouchesOnAnEditingRowsPartsDoNotReachTheCell) {
    struct Case {
        const char* name;
        bool editing, divider, onPart;
        bool reachesCell;
    };
    const Case cases[] = {
        {"editing, on a part", true, true, true, false},
        {"editing, on the row itself", true, true, false, true},
        {"display, on a part", false, true, true, true},
        {"row without divider, on a part", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Ref<TouchRecorder> table = TouchRecorder::create();
        window().addSubview(table.ptr());
        base::Ref<KRMultiCell> cell = makeCell();
        cell->setFrame(tk::makeRect(0, 100, 320, 44));
        table->addSubview(cell.ptr());
        base::Ref<KRMultiCellContentView> row = c.divider ? KRMultiCellContentView::initWithFrame(tk::Rect())
                                                          : base::Ref<KRMultiCellContentView>(DividerlessRow::create());
        cell->setMultiCellContentView(row.ptr());
        // An entry field of the row.
        base::Ref<tk::View> part = tk::View::initWithFrame(tk::makeRect(100, 10, 100, 20));
        row->addSubview(part.ptr());
        cell->layoutIfNeeded();
        row->setEditing(c.editing);
        driver().tapAt(tk::Point(c.onPart ? 150 : 40, 120));
        EXPECT_EQ(table->heard,
                  c.reachesCell ? (std::vector<std::string>{"began", "ended"}) : std::vector<std::string>{});
        table->removeFromSuperview();
    }
}

}  // namespace
