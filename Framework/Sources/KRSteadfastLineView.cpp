/*
 * Lets the ordinary background setter through only while the flag is set.
 */
#include "KRSteadfastLineView.h"

void KRSteadfastLineView::setBackgroundColor(base::RefPtr<tk::Color> color) {
    if (m_disappearsOnHighlight) tk::View::setBackgroundColor(std::move(color));
}
