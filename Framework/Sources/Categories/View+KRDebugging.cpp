/*
 * Makes a view's extent visible by colouring its layer, with a fill faint enough to let what lies
 * behind show through.
 */
#include "Categories/View+KRDebugging.h"

#include "Toolkit/Color.h"
#include "Toolkit/Layer.h"
#include "Toolkit/View.h"

namespace KRDebugging {

void krSetLayoutDebuggingColor(tk::View& view, const tk::Color& color) {
    tk::Layer* layer = view.layer();
    layer->setBorderColor(base::RefPtr<tk::Color>(const_cast<tk::Color*>(&color)));
    layer->setBorderWidth(1);
    layer->setBackgroundColor(color.colorWithAlphaComponent(0.25f));
}

}  // namespace KRDebugging
