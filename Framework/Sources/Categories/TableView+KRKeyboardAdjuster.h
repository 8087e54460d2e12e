#pragma once
// The keyboard adjuster's row scrolling on a table: deferred to the next turn
// of the run loop (so that the table has taken its new insets and rows), and
// for a row taller than what the insets leave visible, only as far as the
// first responder (a text view's caret) needs.

#include "Toolkit/TableView.h"

namespace TableView_KRKeyboardAdjuster {
// Nothing while the table is registered with the adjuster and the keyboard is
// off screen; otherwise the deferred scroll below.
void kr_scrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
    tk::TableView& table, tk::IndexPath indexPath, tk::TableViewScrollPosition position, bool animated);
// Replaces the table's pending deferred scroll with one on the next turn.
void kr_internalScrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
    tk::TableView& table, tk::IndexPath indexPath, tk::TableViewScrollPosition position, bool animated);
// The deferred scroll itself; nothing when the row no longer exists.
void kr_delayedScrollRespectingCaretOfActiveTextViewToCell_atIndexPath_atScrollPosition_animated(
    tk::TableView& table, tk::TableViewCell* cell, tk::IndexPath indexPath, tk::TableViewScrollPosition position,
    bool animated);
}  // namespace TableView_KRKeyboardAdjuster
