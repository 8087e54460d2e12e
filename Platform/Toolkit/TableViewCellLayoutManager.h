#pragma once
// How a table cell shares its width between its content, its accessory and
// its delete button. A cell without a manager gets the standard answers (the
// static operations below, which the base class answers too); a subclass
// changes them for the cells it is installed on (`TableViewCell::setLayoutManager`).

#include "Base/Ref.h"
#include "Toolkit/Geometry.h"

namespace tk {

class TableView;
class TableViewCell;

class TableViewCellLayoutManager : public base::Object {
public:
    static base::Ref<TableViewCellLayoutManager> create() { return base::adoptRef(new TableViewCellLayoutManager); }

    // The width a cell of the table leaves to its content view: the table's
    // width less the delete button while it shows, else less the accessory.
    virtual float widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
        TableView* tableView, bool editing, bool showingDeleteConfirmation, const Rect& accessoryViewBounds) const;
    // The background view's frame before and after a change to the editing state: the cell's bounds.
    virtual Rect backgroundStartingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const;
    virtual Rect backgroundEndingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const;
    // The content view's frame before and after such a change: the cell's
    // bounds less what its accessory and its delete button take.
    virtual Rect contentStartingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const;
    virtual Rect contentEndingRectForCell_forNewEditingState(TableViewCell* cell, bool editing) const;
    // Where the delete button sits while it shows: against the right edge, centred on the row.
    virtual Rect deleteConfirmationRectForCell(TableViewCell* cell) const;
    // Around every change of the cell's state mask; they call the cell's own
    // willTransitionToState and didTransitionToState.
    virtual void cell_willTransitionToState(TableViewCell* cell, unsigned state);
    virtual void cell_didTransitionToState(TableViewCell* cell, unsigned state);

    // The standard answers.
    static Rect standardBackgroundRectForCell(const TableViewCell& cell);
    static Rect standardContentRectForCell_editing(const TableViewCell& cell, bool editing);
    static Rect standardDeleteConfirmationRectForCell(const TableViewCell& cell);
    // What the accessory (its view, else its glyph) takes from the right of a cell in the editing state.
    static float accessoryRoomForCell_editing(const TableViewCell& cell, bool editing);

    // The delete button's size and its gap to the cell's right edge.
    static constexpr float kDeleteConfirmationButtonWidth = 63;
    static constexpr float kDeleteConfirmationButtonHeight = 32;
    static constexpr float kDeleteConfirmationButtonMargin = 7;
    // The room the button takes from the content: the button and a gap on each side.
    static constexpr float kDeleteConfirmationRoom = kDeleteConfirmationButtonWidth + 2 * kDeleteConfirmationButtonMargin;

protected:
    TableViewCellLayoutManager() = default;
};

}  // namespace tk
