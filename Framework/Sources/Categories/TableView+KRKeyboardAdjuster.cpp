/*
 * Scrolls a table to a row one run loop turn after the request. The public entry filters requests,
 * the internal one schedules a zero-delay timer, and the timer's callback scrolls against the rows
 * and insets it finds then. The table's adjuster record holds the pending timer: scheduling
 * cancels the old one and stores the new, and the callback clears it. A table without a record has
 * no such slot, so its requests do not cancel one another.
 */
#include "Categories/TableView+KRKeyboardAdjuster.h"

#include "Categories/ScrollView+KRKeyboardAdjuster.h"
#include "KRKeyboardAdjuster.h"

#include "Base/RunLoop.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/TextView.h"
#include "Toolkit/Window.h"

namespace TableView_KRKeyboardAdjuster {

void kr_scrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
    tk::TableView& table, tk::IndexPath indexPath, tk::TableViewScrollPosition position, bool animated) {
    if (KRKeyboardAdjuster::sharedAdjuster().containsScrollView(&table) && !tk::Keyboard::shared().isVisible()) return;
    kr_internalScrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(table, indexPath, position,
                                                                                               animated);
}

void kr_internalScrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
    tk::TableView& table, tk::IndexPath indexPath, tk::TableViewScrollPosition position, bool animated) {
    base::RefPtr<tk::TableViewCell> cell = table.cellForRowAtIndexPath(indexPath);
    KRAdjusterRecord* record = KRKeyboardAdjuster::sharedAdjuster().recordForScrollView(&table);
    if (record) record->cancelDelayedScroll();
    base::Ref<base::Timer> timer =
        base::Timer::scheduledTimer(0, [table = base::Ref<tk::TableView>(table), cell, indexPath, position, animated] {
            kr_delayedScrollRespectingCaretOfActiveTextViewToCell_atIndexPath_atScrollPosition_animated(
                *table, cell.get(), indexPath, position, animated);
        });
    if (record) record->setDelayedScrollTimer(timer);
}

void kr_delayedScrollRespectingCaretOfActiveTextViewToCell_atIndexPath_atScrollPosition_animated(
    tk::TableView& table, tk::TableViewCell* cell, tk::IndexPath indexPath, tk::TableViewScrollPosition position,
    bool animated) {
    (void)cell;  // the row's cell now is the one that counts
    // Clearing the timer below can destroy the closure that holds the table, so this reference
    // keeps it alive to the end.
    base::Ref<tk::TableView> keep(table);
    if (KRAdjusterRecord* record = KRKeyboardAdjuster::sharedAdjuster().recordForScrollView(&table))
        record->setDelayedScrollTimer(nullptr);
    // Rows may have gone since the request. The section is checked first because the row count is
    // asked for that section.
    if (indexPath.section < 0 || indexPath.section >= table.numberOfSections() || indexPath.row < 0 ||
        indexPath.row >= table.numberOfRowsInSection(indexPath.section))
        return;

    tk::TableViewCell* current = table.cellForRowAtIndexPath(indexPath);
    tk::Window* window = table.window();
    tk::Responder* firstResponder = window ? window->firstResponder() : nullptr;
    tk::EdgeInsets insets = table.contentInset();
    // With a height of 600 and insets of 64 and 260, 276 remains: a row of 44 scrolls normally,
    // one of 300 does not.
    float visibleHeight = table.bounds().size.height - insets.top - insets.bottom;
    // A row without a cell counts as height 0.
    float cellHeight = current ? current->frame().size.height : 0;
    if (cellHeight <= visibleHeight) {
        table.scrollToRowAtIndexPath_atScrollPosition_animated(indexPath, position, animated);
        return;
    }
    // Too tall to show whole: only as far as the first responder needs.
    auto* first = dynamic_cast<tk::View*>(firstResponder);
    if (!first) return;
    // The first responder may be a view inside the text view, so its superview is tried first.
    if (auto* textView = dynamic_cast<tk::TextView*>(first->superview()))
        ScrollView_KRKeyboardAdjuster::kr_scrollToSelectionOfTextView(table, *textView);
    else if (auto* textView = dynamic_cast<tk::TextView*>(first))
        ScrollView_KRKeyboardAdjuster::kr_scrollToSelectionOfTextView(table, *textView);
    else table.scrollRectToVisible_animated(first->convertRect_toView(first->bounds(), &table), animated);
}

}  // namespace TableView_KRKeyboardAdjuster
