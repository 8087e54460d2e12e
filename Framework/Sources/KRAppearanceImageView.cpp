/*
 * Draws one of two images into the view's bounds, chosen by the highlighted flag. The constructor
 * takes the frame size from the normal image, setHighlighted flips the flag and asks for a redraw,
 * and drawRect picks the image when the toolkit draws.
 */
#include "KRAppearanceImageView.h"

#include "KRDrawingContext.h"

base::Ref<KRAppearanceImageView> KRAppearanceImageView::initWithImage_highlightedImage(
    base::RefPtr<KRAppearanceImage> image, base::RefPtr<KRAppearanceImage> highlighted) {
    return base::adoptRef(new KRAppearanceImageView(std::move(image), std::move(highlighted)));
}

KRAppearanceImageView::KRAppearanceImageView(base::RefPtr<KRAppearanceImage> image,
                                             base::RefPtr<KRAppearanceImage> highlighted)
    : tk::View(tk::Rect{}), m_image(std::move(image)), m_highlighted(std::move(highlighted)) {
    // The images may have clear parts, and with no image nothing is drawn at all, so what lies
    // behind must show through.
    setOpaque(false);
    // Without a normal image the frame stays empty, even if a highlighted one was given.
    if (m_image) setFrame(tk::Rect{tk::Point{0, 0}, m_image->size()});
}

void KRAppearanceImageView::setHighlighted(bool highlighted) {
    // Setting the same state again costs no redraw.
    if (highlighted == m_isHighlighted) return;
    m_isHighlighted = highlighted;
    setNeedsDisplay();
}

void KRAppearanceImageView::drawRect(const tk::Rect&) {
    // A highlighted view without a highlighted image keeps showing the normal one.
    KRAppearanceImage* shown = m_isHighlighted && m_highlighted ? m_highlighted.get() : m_image.get();
    gfx::BitmapContext* context = KRDrawingContext::current();
    if (shown && context) shown->drawInRect(*context, bounds());
}
