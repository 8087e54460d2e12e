// Table cells share their width between content, accessory and delete button
// by their layout manager: the standard answers without one, a manager's own
// answers for the background and content views, the editing change moving
// them from the manager's starting rectangles to its ending ones, and the
// state changes passing through the manager to the cell.

#include "Testing/TestEnvironment.h"

#include "Toolkit/TableView.h"
#include "Toolkit/TableViewCell.h"

#include <string>
#include <vector>

namespace {

using tk::Rect;
using tk::TableViewCell;
using tk::TableViewCellLayoutManager;

// Hears its state changes with the mask they found.
class StateCell final : public TableViewCell {
public:
    static base::Ref<StateCell> create() { return base::adoptRef(new StateCell); }
    void willTransitionToState(unsigned state) override { heard.push_back({"will", state, stateMask()}); }
    void didTransitionToState(unsigned state) override { heard.push_back({"did", state, stateMask()}); }
    struct Heard {
        std::string what;
        unsigned state, maskThen;
        friend bool operator==(const Heard&, const Heard&) = default;
    };
    std::vector<Heard> heard;

private:
    StateCell() : TableViewCell(tk::TableViewCellStyleDefault, "state") { setFrame(tk::makeRect(0, 0, 320, 44)); }
};

// Insets the background by 4 and the content by 8 (by 16 while editing) and
// says which questions it was asked.
class InsetManager final : public TableViewCellLayoutManager {
public:
    static base::Ref<InsetManager> create() { return base::adoptRef(new InsetManager); }
    Rect backgroundStartingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const override {
        asked.push_back(editing ? "background start editing" : "background start");
        return cell->bounds().insetBy(2, 2);
    }
    Rect backgroundEndingRectForCell_forNewEditingState(TableViewCell* cell, bool) const override {
        return cell->bounds().insetBy(4, 4);
    }
    Rect contentStartingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const override {
        asked.push_back(editing ? "content start editing" : "content start");
        return cell->bounds().insetBy(editing ? 8 : 16, 0);
    }
    Rect contentEndingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const override {
        return cell->bounds().insetBy(editing ? 16 : 8, 0);
    }
    Rect deleteConfirmationRectForCell(TableViewCell*) const override { return tk::makeRect(1, 2, 3, 4); }
    void cell_willTransitionToState(TableViewCell* cell, unsigned state) override {
        asked.push_back("will");
        TableViewCellLayoutManager::cell_willTransitionToState(cell, state);
    }
    mutable std::vector<std::string> asked;

private:
    InsetManager() = default;
};

class TableViewCellLayoutManagerTest : public testing_support::KRTest {};

TEST_F(TableViewCellLayoutManagerTest, StandardLayoutLeavesRoomForAccessoryAndDeleteButton) {
    struct Case {
        const char* name;
        tk::TableViewCellAccessoryType accessory, editingAccessory;
        float accessoryViewWidth;
        bool editing, deleting;
        float contentWidth;
    };
    const Case cases[] = {
        {"plain", tk::TableViewCellAccessoryNone, tk::TableViewCellAccessoryNone, 0, false, false, 320},
        {"accessory glyph", tk::TableViewCellAccessoryDisclosureIndicator, tk::TableViewCellAccessoryNone, 0, false,
         false, 290},
        {"editing glyph while editing", tk::TableViewCellAccessoryNone, tk::TableViewCellAccessoryCheckmark, 0, true,
         false, 290},
        {"editing glyph in display", tk::TableViewCellAccessoryNone, tk::TableViewCellAccessoryCheckmark, 0, false, false,
         320},
        {"accessory view", tk::TableViewCellAccessoryDisclosureIndicator, tk::TableViewCellAccessoryNone, 40, false,
         false, 270},
        // The delete button (63 wide, 7 from each side) takes the accessory's place.
        {"delete button", tk::TableViewCellAccessoryNone, tk::TableViewCellAccessoryNone, 40, false, true, 243},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::Ref<StateCell> cell = StateCell::create();
        cell->setAccessoryType(c.accessory);
        cell->setEditingAccessoryType(c.editingAccessory);
        if (c.accessoryViewWidth)
            cell->setAccessoryView(tk::View::initWithFrame(tk::makeRect(0, 0, c.accessoryViewWidth, 20)));
        cell->setEditing_animated(c.editing, false);
        if (c.deleting) cell->transitionToState(cell->stateMask() | tk::TableViewCellStateShowingDeleteConfirmation);
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->frame(), tk::makeRect(0, 0, c.contentWidth, 44));
        EXPECT_EQ(cell->deleteConfirmationRect(), tk::makeRect(250, 6, 63, 32));
    }

    // The width a table's cells leave to their content, by the same rules.
    base::Ref<TableViewCellLayoutManager> plain = TableViewCellLayoutManager::create();
    base::Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(tk::makeRect(0, 0, 320, 400), tk::TableViewStylePlain);
    EXPECT_EQ(plain->widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
                  table.ptr(), false, false, tk::makeRect(0, 0, 40, 20)),
              270);
    EXPECT_EQ(plain->widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
                  table.ptr(), true, true, tk::makeRect(0, 0, 40, 20)),
              243);
}

TEST_F(TableViewCellLayoutManagerTest, ManagerPlacesTheViewsAndHearsTheStateChanges) {
    base::Ref<StateCell> cell = StateCell::create();
    cell->setBackgroundView(tk::View::create());
    base::Ref<InsetManager> manager = InsetManager::create();
    cell->setLayoutManager(manager.ptr());
    EXPECT_TRUE(cell->needsLayout());
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->backgroundView()->frame(), tk::makeRect(4, 4, 312, 36));
    EXPECT_EQ(cell->contentView()->frame(), tk::makeRect(8, 0, 304, 44));
    EXPECT_EQ(cell->deleteConfirmationRect(), tk::makeRect(1, 2, 3, 4));

    // The editing change asks where the views start from, then leaves them where the new state has them.
    cell->setEditing_animated(true, true);
    EXPECT_EQ(manager->asked, (std::vector<std::string>{"will", "background start editing", "content start editing"}));
    EXPECT_EQ(cell->contentView()->frame(), tk::makeRect(16, 0, 288, 44));
    EXPECT_EQ(cell->backgroundView()->frame(), tk::makeRect(4, 4, 312, 36));
    // The cell's own hooks still run, through the manager, around the change of the mask.
    using Heard = StateCell::Heard;
    EXPECT_EQ(cell->heard, (std::vector<Heard>{{"will", 1, 0}, {"did", 1, 1}}));

    cell->heard.clear();
    cell->transitionToState(1);
    EXPECT_TRUE(cell->heard.empty());
    cell->transitionToState(3);
    cell->setEditing_animated(false, false);
    EXPECT_EQ(cell->heard, (std::vector<Heard>{{"will", 3, 1}, {"did", 3, 3}, {"will", 0, 3}, {"did", 0, 0}}));
    EXPECT_EQ(cell->contentView()->frame(), tk::makeRect(8, 0, 304, 44));

    // Without the manager the cell takes the standard layout again.
    cell->setLayoutManager(nullptr);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame(), tk::makeRect(0, 0, 320, 44));
    EXPECT_EQ(cell->backgroundView()->frame(), tk::makeRect(0, 0, 320, 44));
}

}  // namespace
