/*
 * Answers how a cell's width is divided between content, accessory and delete button. The static
 * functions compute the standard frames from the cell's bounds, state mask and accessories, and
 * the virtual ones hand those out unless a subclass overrides them. Nothing is stored here, so one
 * manager can serve several cells.
 */
#include "Toolkit/TableViewCellLayoutManager.h"

#include "Toolkit/TableView.h"
#include "Toolkit/TableViewCell.h"

#include <algorithm>

namespace tk {

namespace {
// The room the accessory glyph of a cell without an accessory view takes.
constexpr float kAccessoryGlyphRoom = 30;
// The gap between an accessory view and the cell's right edge.
constexpr float kAccessoryViewMargin = 10;
}  // namespace

// A view beats a glyph: a 20 wide view takes 30 with its margin, a glyph takes a flat 30, and no
// accessory takes 0.
float TableViewCellLayoutManager::accessoryRoomForCell_editing(const TableViewCell& cell, bool editing) {
    View* view = editing && cell.editingAccessoryView() ? cell.editingAccessoryView() : cell.accessoryView();
    if (view) return view->frame().width() + kAccessoryViewMargin;
    const TableViewCellAccessoryType type = editing ? cell.editingAccessoryType() : cell.accessoryType();
    return type != TableViewCellAccessoryNone ? kAccessoryGlyphRoom : 0;
}

Rect TableViewCellLayoutManager::standardBackgroundRectForCell(const TableViewCell& cell) { return cell.bounds(); }

Rect TableViewCellLayoutManager::standardContentRectForCell_editing(const TableViewCell& cell, bool editing) {
    const Rect b = cell.bounds();
    const bool deleting = cell.stateMask() & TableViewCellStateShowingDeleteConfirmation;
    // The delete button replaces the accessory's room instead of adding to it. A 320 wide cell
    // then keeps 320 - 77 = 243 for its content.
    const float room = deleting ? kDeleteConfirmationRoom : accessoryRoomForCell_editing(cell, editing);
    return Rect(0, 0, std::max(0.0f, b.width() - room), b.height());
}

// In a 320 by 44 cell the button sits at x 250, y 6, which leaves 7 on each side: content ends at
// 243 and the button at 313.
Rect TableViewCellLayoutManager::standardDeleteConfirmationRectForCell(const TableViewCell& cell) {
    const Rect b = cell.bounds();
    return Rect(b.width() - kDeleteConfirmationButtonMargin - kDeleteConfirmationButtonWidth,
                (b.height() - kDeleteConfirmationButtonHeight) / 2, kDeleteConfirmationButtonWidth,
                kDeleteConfirmationButtonHeight);
}

float TableViewCellLayoutManager::
    widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
        TableView* tableView, bool, bool showingDeleteConfirmation, const Rect& accessoryViewBounds) const {
    // Starts from the table's width, not a cell's, and takes a missing table as 0. The editing
    // flag isn't used; a 320 wide table with a 20 wide accessory gives 290.
    const float width = tableView ? tableView->frame().width() : 0;
    if (showingDeleteConfirmation) return width - kDeleteConfirmationRoom;
    return width - (accessoryViewBounds.width() > 0 ? accessoryViewBounds.width() + kAccessoryViewMargin : 0);
}

Rect TableViewCellLayoutManager::backgroundStartingRectForCell_forNewEditingState(TableViewCell* cell, bool) const {
    return standardBackgroundRectForCell(*cell);
}

Rect TableViewCellLayoutManager::backgroundEndingRectForCell_forNewEditingState(TableViewCell* cell, bool) const {
    return standardBackgroundRectForCell(*cell);
}

Rect TableViewCellLayoutManager::contentStartingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const {
    // The content starts from where the old state had it.
    return standardContentRectForCell_editing(*cell, !editing);
}

Rect TableViewCellLayoutManager::contentEndingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const {
    return standardContentRectForCell_editing(*cell, editing);
}

Rect TableViewCellLayoutManager::deleteConfirmationRectForCell(TableViewCell* cell) const {
    return standardDeleteConfirmationRectForCell(*cell);
}

// The cell's own hooks are reached only through these two when a manager is installed, so an
// override that doesn't call the base silences them.
void TableViewCellLayoutManager::cell_willTransitionToState(TableViewCell* cell, unsigned state) {
    cell->willTransitionToState(state);
}

void TableViewCellLayoutManager::cell_didTransitionToState(TableViewCell* cell, unsigned state) {
    cell->didTransitionToState(state);
}

}  // namespace tk
