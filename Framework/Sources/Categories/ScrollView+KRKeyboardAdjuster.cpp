/*
 * Turns a keyboard notification's information into a bottom inset. The overlap is measured first,
 * its change since the last call is added to the insets, and a table then scrolls its edited row
 * into view. The caller keeps the last overlap between calls and must pass the same variable for
 * the same view, since the insets are changed by differences.
 */
#include "Categories/ScrollView+KRKeyboardAdjuster.h"

#include "Categories/TableView+KRKeyboardAdjuster.h"
#include "KRPersonTableViewDataSource.h"

#include "Toolkit/Keyboard.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TextView.h"
#include "Toolkit/Window.h"

namespace ScrollView_KRKeyboardAdjuster {

namespace {

// When the information names no duration.
constexpr double kDefaultAnimationDuration = 0.3;

// The responder's row, or the legacy card's partly selected cell, back into view.
void scrollEditedRowToVisible(tk::TableView& table) {
    tk::Window* window = table.window();
    auto* first = window ? dynamic_cast<tk::View*>(window->firstResponder()) : nullptr;
    // The table itself is left out because it belongs to no single row.
    if (first && first != &table && first->isDescendantOfView(&table)) {
        for (tk::TableViewCell* cell : table.visibleCells()) {
            if (!first->isDescendantOfView(cell)) continue;
            if (std::optional<tk::IndexPath> row = table.indexPathForCell(cell))
                TableView_KRKeyboardAdjuster::
                    kr_internalScrollToRowAtIndexPathRespectingCaretOfActiveTextView_atScrollPosition_animated(
                        table, *row, tk::TableViewScrollPositionNone, true);
            return;
        }
        // The responder is in the table but in no visible cell, so there is no row to scroll to,
        // and the partly selected cell is not tried instead.
        return;
    }
    auto* source = dynamic_cast<KRPersonTableViewDataSource*>(table.dataSource());
    if (!source) return;
    // Holds the data source while its cell is looked up and the table scrolls.
    base::Ref<KRPersonTableViewDataSource> keep(*source);
    if (tk::TableViewCell* cell = source->partiallySelectedCell())
        if (std::optional<tk::IndexPath> row = table.indexPathForCell(cell))
            table.scrollToRowAtIndexPath_atScrollPosition_animated(*row, tk::TableViewScrollPositionNone, true);
}

}  // namespace

float kr_verticalOverlapUsingKeyboardInfo(const tk::ScrollView& view, const base::Dictionary& keyboardInfo) {
    if (!tk::Keyboard::shared().isVisible()) return 0;
    tk::Rect frame = tk::rectFromValue(keyboardInfo.get(tk::KeyboardFrameEndUserInfoKey)).value_or(tk::Rect{});
    // The frame goes from screen to window to view coordinates, where it can be compared with the
    // view's bounds. A null source view stands for the window.
    if (tk::Window* window = view.window()) frame = window->convertRectFromScreen(frame);
    frame = view.convertRect_fromView(frame, nullptr);
    float bottom = tk::maxY(view.bounds());
    // Bounds ending at 600 with the keyboard's top at 400 give 200; a keyboard that starts at or
    // below the bottom gives 0.
    return bottom > tk::minY(frame) ? bottom - tk::minY(frame) : 0;
}

void kr_adjustForAutomaticKeyboardInfo_lastAdjustment(tk::ScrollView& view, const base::Dictionary& keyboardInfo,
                                                      float& lastAdjustment) {
    base::Ref<tk::ScrollView> keep(view);
    float overlap = kr_verticalOverlapUsingKeyboardInfo(view, keyboardInfo);
    if (overlap != lastAdjustment) {
        // Going from 0 to 216 adds 216, then 260 adds 44, and hiding the keyboard takes off 260.
        // Working with the change preserves whatever inset the view had for other reasons.
        float change = overlap - lastAdjustment;
        double duration =
            keyboardInfo.get(tk::KeyboardAnimationDurationUserInfoKey).asReal().value_or(kDefaultAnimationDuration);
        // Starting from the current state lets a new change take over smoothly from one still
        // running.
        tk::View::animateWithDuration_delay_options_animations_completion(
            duration, 0, tk::ViewAnimationOptionBeginFromCurrentState,
            [&view, change] {
                tk::EdgeInsets content = view.contentInset();
                content.bottom += change;
                view.setContentInset(content);
                tk::EdgeInsets indicators = view.scrollIndicatorInsets();
                indicators.bottom += change;
                view.setScrollIndicatorInsets(indicators);
            },
            nullptr);
        lastAdjustment = overlap;
    }
    // Runs even when the overlap is unchanged, and after the insets so that the last rows have
    // room to scroll clear of the keyboard.
    if (auto* table = dynamic_cast<tk::TableView*>(&view)) scrollEditedRowToVisible(*table);
}

void kr_scrollToSelectionOfTextView_animated(tk::ScrollView& view, tk::TextView& textView, bool animated) {
    if (!textView.selectedRange().found()) return;
    // The caret is given in the text view's coordinates, but the scroll view needs it in its own.
    tk::Rect selection = textView.convertRect_toView(textView.caretRectForSelection(), &view);
    view.scrollRectToVisible_animated(selection, animated);
}

void kr_scrollToSelectionOfTextView(tk::ScrollView& view, tk::TextView& textView) {
    kr_scrollToSelectionOfTextView_animated(view, textView, true);
}

}  // namespace ScrollView_KRKeyboardAdjuster
