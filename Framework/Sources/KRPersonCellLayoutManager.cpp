/*
 * Adjusts the toolkit's cell layout for the legacy card's value rows. The background and content
 * rectangles come from the base class and are then inset for the requested editing state, while
 * the row width is computed here from the table's frame. Full edit mode is a separate question
 * from a cell's editing flag: the width calculation asks the table's data source, the delete
 * button's placement asks the delegate. A state transition informs the row's update delegate first
 * and then goes on to the base class.
 */
#include "KRPersonCellLayoutManager.h"

#include "KRPersonTableViewDataSource.h"

#include "Toolkit/TableView.h"

namespace {
// What every row gives up beside the card insets, and what the card's full
// edit mode takes besides (the edit control).
constexpr float kRowMargin = 20;
constexpr float kFullEditingControlWidth = 33;
constexpr float kDeleteConfirmationWidth = 75;
constexpr float kAccessoryGap = 10;

// Insets taken as they stand (a rectangle left with no room is not made null).
tk::Rect inset(const tk::Rect& rect, const tk::EdgeInsets& insets) {
    return tk::Rect(rect.origin.x + insets.left, rect.origin.y + insets.top,
                    rect.size.width - (insets.left + insets.right), rect.size.height - (insets.top + insets.bottom));
}
}  // namespace

KRInsets KRPersonCellLayoutManager::cellInsets(bool editing) const {
    return m_styleProvider ? m_styleProvider->cardCellBackgroundInsetsWhenEditing(editing) : KRInsets{};
}

tk::Rect KRPersonCellLayoutManager::insetForEditingState(const tk::Rect& rect, bool editing) const {
    return inset(rect, cellInsets(editing));
}

float KRPersonCellLayoutManager::deleteConfirmationWidth() { return kDeleteConfirmationWidth; }

float KRPersonCellLayoutManager::accessoryViewInsetForBounds(const tk::Rect& bounds) {
    const float right = bounds.maxX();
    // Measured to the right edge, not by width: bounds (0, 0, 20, 20) take 20 + 10 = 30. An edge
    // at 0 counts as no accessory, so the gap is left out too.
    return right == 0 ? 0 : right + kAccessoryGap;
}

float KRPersonCellLayoutManager::
    widthForCellContentViewInTableView_whenEditing_isShowingDeleteConfirmation_accessoryViewBounds(
        tk::TableView* tableView, bool editing, bool showingDeleteConfirmation,
        const tk::Rect& accessoryViewBounds) const {
    const KRInsets insets = cellInsets(editing);
    // A table 320 wide with card insets of 10 on both sides gives 280. Full edit mode leaves 247;
    // a delete button then leaves 172, or an accessory ending at 20 leaves 217 instead. A missing
    // table counts as width 0.
    float width = (tableView ? tableView->frame().width() : 0) - (insets.left + kRowMargin + insets.right);
    auto* card = tableView ? dynamic_cast<KRPersonTableViewDataSource*>(tableView->dataSource()) : nullptr;
    if (card && card->isInFullEditingMode()) width -= kFullEditingControlWidth;
    if (showingDeleteConfirmation) width -= deleteConfirmationWidth();
    else width -= accessoryViewInsetForBounds(accessoryViewBounds);
    return width;
}

tk::Rect KRPersonCellLayoutManager::backgroundStartingRectForCell_forNewEditingState(tk::TableViewCell* cell,
                                                                                     bool editing) const {
    return insetForEditingState(
        tk::TableViewCellLayoutManager::backgroundStartingRectForCell_forNewEditingState(cell, editing), editing);
}

tk::Rect KRPersonCellLayoutManager::backgroundEndingRectForCell_forNewEditingState(tk::TableViewCell* cell,
                                                                                   bool editing) const {
    return insetForEditingState(
        tk::TableViewCellLayoutManager::backgroundEndingRectForCell_forNewEditingState(cell, editing), editing);
}

tk::Rect KRPersonCellLayoutManager::contentStartingRectForCell_forNewEditingState(tk::TableViewCell* cell,
                                                                                  bool editing) const {
    return insetForEditingState(
        tk::TableViewCellLayoutManager::contentStartingRectForCell_forNewEditingState(cell, editing), editing);
}

tk::Rect KRPersonCellLayoutManager::contentEndingRectForCell_forNewEditingState(tk::TableViewCell* cell,
                                                                                bool editing) const {
    return insetForEditingState(
        tk::TableViewCellLayoutManager::contentEndingRectForCell_forNewEditingState(cell, editing), editing);
}

tk::Rect KRPersonCellLayoutManager::deleteConfirmationRectForCell(tk::TableViewCell* cell) const {
    // Without a delegate the row is taken as not in full edit mode.
    bool full = false;
    if (auto delegate = m_delegate.lock())
        full = delegate->personCellLayoutManager_isCellInFullEditMode(const_cast<KRPersonCellLayoutManager*>(this), cell);
    const float right = cellInsets(full).right;
    tk::Rect button = tk::TableViewCellLayoutManager::deleteConfirmationRectForCell(cell);
    const float rowHeight = m_styleProvider ? m_styleProvider->personViewRowHeightWhenEditing(cell->isEditing()) : 0;
    if (cell->bounds().height() > 2 * rowHeight) {
        // A tall row: the button goes on the part of it that can be seen.
        tk::ScrollView* scroller = nullptr;
        for (tk::View* up = cell->superview(); up && !scroller; up = up->superview())
            scroller = dynamic_cast<tk::ScrollView*>(up);
        if (scroller) {
            // A scroll view's bounds move with its content offset, so insetting them gives the
            // visible area in the same coordinates as the converted row.
            const tk::Rect visible = inset(scroller->bounds(), scroller->contentInset());
            const tk::Rect row = cell->convertRect_toView(cell->bounds(), scroller);
            const tk::Rect seen = visible.intersection(row);
            // A row wholly out of sight keeps the button where it was.
            if (!visible.contains(row) && !seen.isEmpty()) {
                // With 100 to 500 visible and a row from 50 to 350, the part seen runs from 100 to
                // 350, so the button gets y 50 and height 250 within the cell. A row fully in view
                // skips this and keeps the base class's placement.
                const tk::Rect back = cell->convertRect_fromView(seen, scroller);
                button.origin.y = back.origin.y;
                button.size.height = back.size.height;
            }
        }
    }
    // The card's right inset is applied last, so it shifts x alone and the button keeps its width.
    return tk::Rect(button.origin.x - right, button.origin.y, button.size.width, button.size.height);
}

void KRPersonCellLayoutManager::cell_willTransitionToState(tk::TableViewCell* cell, unsigned state) {
    KRMultiCell* multi = cellAsMultiCell(cell);
    const unsigned bit = tk::TableViewCellStateShowingDeleteConfirmation;
    // The exclusive or keeps the bits that differ from the cell's current mask, and the mask
    // narrows them to the delete bit, so a transition that leaves the delete button as it was
    // sends no message.
    if (multi && ((state ^ multi->stateMask()) & bit)) {
        // Held by reference so that the row stays alive while its delegate reacts.
        if (base::RefPtr<KRMultiCellContentView> row = multi->multiCellContentView()) {
            if (auto delegate = row->lockedUpdateDelegate()) {
                if (state & bit) delegate->multiCellContentViewWillShowDeleteConfirmation(row.get());
                else delegate->multiCellContentViewWillHideDeleteConfirmation(row.get());
            }
        }
    }
    tk::TableViewCellLayoutManager::cell_willTransitionToState(cell, state);
}

KRMultiCell* KRPersonCellLayoutManager::cellAsMultiCell(tk::TableViewCell* cell) {
    auto* multi = dynamic_cast<KRMultiCell*>(cell);
    // A null cell passes the assertion and gives null, so callers have to test the result.
    KR_ASSERT(!cell || multi, "expected multi cell");
    return multi;
}
