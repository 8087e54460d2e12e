#pragma once
// The keyboard adjuster's steps on a scroll view: how far the keyboard covers
// it, the inset change that keeps the covered part reachable, and scrolling a
// text view's caret into sight.

#include "Base/Value.h"

namespace tk {
class ScrollView;
class TextView;
}  // namespace tk

namespace ScrollView_KRKeyboardAdjuster {
// The height by which the keyboard's end frame in the information covers the
// bottom of the view's bounds; 0 while the keyboard is not on screen. Without
// a frame the keyboard counts as an empty rectangle at the screen's origin.
float kr_verticalOverlapUsingKeyboardInfo(const tk::ScrollView& view, const base::Dictionary& keyboardInfo);
// Changes the bottom content and indicator insets by the change in overlap
// since `lastAdjustment` (with the keyboard's duration, else 0.3 s) and
// stores the new overlap there; then, in a table, brings the first
// responder's row (or the legacy card's partly selected cell) into view.
void kr_adjustForAutomaticKeyboardInfo_lastAdjustment(tk::ScrollView& view, const base::Dictionary& keyboardInfo,
                                                      float& lastAdjustment);
// Scrolls the text view's selection into sight; nothing without a selection.
void kr_scrollToSelectionOfTextView_animated(tk::ScrollView& view, tk::TextView& textView, bool animated);
void kr_scrollToSelectionOfTextView(tk::ScrollView& view, tk::TextView& textView);
}  // namespace ScrollView_KRKeyboardAdjuster
