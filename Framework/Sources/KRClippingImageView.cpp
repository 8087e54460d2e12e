/*
 * Draws an image over the view's bounds, optionally cut to the shape of a mask image, with centred
 * lines of text on top. The setters store their value and ask for a redraw, and drawRect then puts
 * the parts together. The text needs a style provider for its colours and is left out without one.
 */
#include "KRClippingImageView.h"

#include "Base/StringUtilities.h"
#include "Drawing/BitmapContext.h"
#include "Toolkit/Color.h"
#include "Toolkit/Font.h"
#include "Toolkit/GraphicsContext.h"

namespace {

// The label's font size, in points.
constexpr float kLabelFontSize = 13;

}  // namespace

base::Ref<KRClippingImageView> KRClippingImageView::initWithImage(base::RefPtr<tk::Image> image) {
    // Without an image the view starts with an empty frame.
    const tk::Size size = image ? image->size() : tk::Size{};
    base::Ref<KRClippingImageView> view = base::adoptRef(new KRClippingImageView(tk::Rect{tk::Point{}, size}));
    view->m_image = std::move(image);
    return view;
}

void KRClippingImageView::setImage(base::RefPtr<tk::Image> image) {
    if (image == m_image) return;
    // The frame is not adjusted: a later image is drawn into the bounds the view already has.
    m_image = std::move(image);
    setNeedsDisplay();
}

void KRClippingImageView::setClippingImage(base::RefPtr<tk::Image> image) {
    if (image == m_clippingImage) return;
    m_clippingImage = std::move(image);
    // A masked view leaves parts undrawn, so it must not claim to be opaque.
    setOpaque(!m_clippingImage);
    setNeedsDisplay();
}

void KRClippingImageView::setLabel(const std::optional<std::string>& label) {
    m_labelLines = label ? base::split(*label, "\n") : std::vector<std::string>{};
    setNeedsDisplay();
}

void KRClippingImageView::drawRect(const tk::Rect&) {
    gfx::BitmapContext* context = tk::GraphicsGetCurrentContext();
    if (!m_image || !context) return;
    const tk::Rect b = bounds();
    context->saveGState();
    // The mask stays in force until the state is restored, so it cuts the label as well as the
    // image.
    if (m_clippingImage) context->clipToMask(b, m_clippingImage->CGImage());
    m_image->drawInRect(*context, b);
    if (!m_labelLines.empty()) drawLabel(*context);
    context->restoreGState();
}

void KRClippingImageView::drawLabel(gfx::BitmapContext& context) const {
    if (!m_styleProvider) return;
    const base::Ref<tk::Font> font = tk::Font::boldSystemFontOfSize(kLabelFontSize);
    const KRColorRef color = m_styleProvider->cardClippingImageLabelColor();
    const KRColorRef bevel = m_styleProvider->cardClippingImageLabelBevelColor();
    // Dereferences the colour, so each use below tests it for null first.
    const auto drawn = [](const KRColorRef& c) { return gfx::Color(c->red(), c->green(), c->blue(), c->alpha()); };
    const tk::Rect b = bounds();
    const float lines = float(m_labelLines.size());
    // Centres the block of lines in the height left after the frame border. With a height of 60,
    // two lines of 16 and a border of 4, the first line starts 12 below the top.
    float y = b.origin.y + (b.size.height - lines * font->lineHeight() - m_styleProvider->cardPhotoFrameBorderSize()) / 2;
    for (const std::string& line : m_labelLines) {
        const tk::Size measured = font->sizeOfString(line);
        const float x = b.origin.x + (b.size.width - measured.width) / 2;
        // The bevel goes first and one point lower, so the text covers all but its lower edge.
        if (bevel) context.drawText(line, gfx::Point{x, y + 1}, font->drawingFont(), drawn(bevel));
        if (color) context.drawText(line, gfx::Point{x, y}, font->drawingFont(), drawn(color));
        y += measured.height;
    }
}
