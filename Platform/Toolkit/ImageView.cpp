/*
 * Picks one of two images by the highlighted flag and draws it in the view's bounds. Drawing,
 * measuring and the debug text all go through currentImage, so they agree on which image is
 * showing. The setters store the new state and, where it may matter, ask for a redraw, which picks
 * the image afresh.
 */
#include "Toolkit/ImageView.h"

#include "Base/Format.h"
#include "Toolkit/GraphicsContext.h"

namespace tk {

ImageView::ImageView(const Rect& frame, base::RefPtr<Image> image) : View(frame), m_image(std::move(image)) {
    setUserInteractionEnabled(false);
}

base::Ref<ImageView> ImageView::initWithImage(base::RefPtr<Image> image) {
    // Read the size before the pointer is moved into the constructor; a null image gives a default
    // size.
    Size size = image ? image->size() : Size{};
    return base::adoptRef(new ImageView(Rect(Point{}, size), std::move(image)));
}

void ImageView::setImage(base::RefPtr<Image> image) {
    if (image == m_image) return;
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(base::RefPtr<Image> image) {
    m_highlightedImage = std::move(image);
    if (m_highlighted) setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    // Without a highlighted image both states show m_image, so the flag changes nothing on screen.
    if (m_highlightedImage) setNeedsDisplay();
}

Image* ImageView::currentImage() const {
    if (m_highlighted && m_highlightedImage) return m_highlightedImage.get();
    return m_image.get();
}

void ImageView::drawRect(const Rect&) {
    Image* shown = currentImage();
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!shown || !context) return;
    const Rect b = bounds();
    if (contentMode() == ViewContentModeLeft) {
        const Size size = shown->size();
        // Centred vertically: bounds 40 high and an image 20 high put the top 10 below minY; a
        // taller image overhangs both edges equally.
        shown->drawInRect(*context, Rect(b.minX(), b.minY() + (b.height() - size.height) / 2, size.width, size.height));
        return;
    }
    shown->drawInRect(*context, b);
}

Size ImageView::sizeThatFits(const Size&) const {
    Image* shown = currentImage();
    return shown ? shown->size() : Size{};
}

Size ImageView::intrinsicContentSize() const {
    Image* shown = currentImage();
    return shown ? shown->size() : Size{ViewNoIntrinsicMetric, ViewNoIntrinsicMetric};
}

std::string ImageView::debugState() const {
    std::string out = View::debugState();
    if (Image* shown = currentImage())
        out += base::format(" image=%@x%@", double(shown->size().width), double(shown->size().height));
    if (m_highlighted) out += " highlighted";
    return out;
}

}  // namespace tk
