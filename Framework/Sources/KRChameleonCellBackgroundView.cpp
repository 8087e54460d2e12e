/*
 * Paints the backgrounds of grouped and plain cells. The grouped view redraws when its style,
 * section location or frame changes, and drawRect derives the rounded corners, the open edges and
 * the separators from the location. Neighbouring cells each draw their own part of a shared
 * section, so the edge offsets of one must fit those of the next.
 */
#include "KRChameleonCellBackgroundView.h"

#include "KRStyleProviderSupport.h"
#include "Categories/Color+KRGlimcallColors.h"

#include "Drawing/BitmapContext.h"
#include "Drawing/Path.h"
#include "Toolkit/Color.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Image.h"

namespace {

// The corner radius of grouped cells.
constexpr float kGroupedCornerRadius = 10;

// A missing colour becomes clear, so strokes and fills need no null check.
gfx::Color components(const KRColorRef& color) {
    return color ? gfx::Color(color->red(), color->green(), color->blue(), color->alpha()) : gfx::Color::clear();
}

void strokeLine(gfx::BitmapContext& context, const KRColorRef& color, gfx::Point from, gfx::Point to) {
    gfx::Path path;
    path.moveTo(from);
    path.lineTo(to);
    context.setStrokeColor(components(color));
    context.strokePath(path);
}

// The shadow along the top of a grouped section, shared by every grouped view.
KRImageRef wideShadowImage() {
    return KR_KEPT([] {
        KRImageRef image = krImageNamed("vc~KRWideShadow");
        return image ? KRImageRef(image->stretchableImageWithLeftCapWidth_topCapHeight(10, 14)) : nullptr;
    }());
}

}  // namespace

void KRTabulaGlimcallGroupedCellBackgroundView::setKrCellStyle(int32_t style) {
    // The cell pushes its style and location together even if only one changed; equal values are
    // dropped to avoid a needless redraw.
    if (style == krCellStyle()) return;
    KRChameleonCellBackgroundView::setKrCellStyle(style);
    setNeedsDisplay();
}

void KRTabulaGlimcallGroupedCellBackgroundView::setSectionLocation(int32_t location) {
    if (location == sectionLocation()) return;
    KRChameleonCellBackgroundView::setSectionLocation(location);
    setNeedsDisplay();
}

void KRTabulaGlimcallGroupedCellBackgroundView::setFrame(const tk::Rect& frame) {
    if (frame == this->frame()) return;
    KRChameleonCellBackgroundView::setFrame(frame);
    setNeedsDisplay();
}

void KRTabulaGlimcallGroupedCellBackgroundView::drawRect(const tk::Rect&) {
    // Style 2 leaves the view empty.
    if (krCellStyle() == 2) return;
    gfx::BitmapContext* context = tk::GraphicsGetCurrentContext();
    if (!context) return;
    const bool top = isTopCell(), bottom = isBottomCell();
    unsigned corners = 0;
    if (top) corners |= gfx::RectCornerTopLeft | gfx::RectCornerTopRight;
    if (bottom) corners |= gfx::RectCornerBottomLeft | gfx::RectCornerBottomRight;
    const float radius = kGroupedCornerRadius;
    const tk::Rect b = bounds();
    // The half-point inset puts a one-point stroke on whole points. Bounds of 300 by 44 at the
    // origin give 0.5, 0.5, 299, 43, so the top line covers y 0 to 1.
    tk::Rect r = tk::makeRect(b.origin.x + 0.5f, b.origin.y + 0.5f, b.size.width - 1, b.size.height - 1);
    context->saveGState();
    context->setLineWidth(1);

    if (bottom) {
        // Makes room for a light line under the outline. For a height of 44 the light stroke's
        // lower edge is at 43.5 and, once the origin is moved back, the outline's is at 42.5.
        r.size.height -= 1;
        r.origin.y += 1;
        context->setStrokeColor(components(KRGlimcallColors::glimcallLightSeparatorColor()));
        context->strokePath(gfx::Path::roundedRect(r, radius, corners));
        r.origin.y -= 1;
    }
    if (!top) {
        // An open end is pushed out of the bounds so that no outline shows there. A middle cell 44
        // high gets an outline from -0.5 to 44.5, both edges lying outside 0 to 44.
        r.origin.y -= 1;
        r.size.height += 1;
    }
    if (!bottom) r.size.height += 1;

    const gfx::Path outline = gfx::Path::roundedRect(r, radius, corners);
    context->saveGState();
    context->clipToPath(outline);
    // Copy replaces the pixels, so a translucent fill does not mix with the light line stroked
    // before; the shadow needs SourceOver again to blend.
    context->setCompositeOperator(gfx::CompositeOperator::Copy);
    context->setFillColor(components(KRGlimcallColors::glimcallShadowedGroupBackgroundColor()));
    context->fillRect(b);
    context->setCompositeOperator(gfx::CompositeOperator::SourceOver);
    if (top) {
        if (KRImageRef shadow = wideShadowImage()) shadow->drawInRect(*context, b);
    }
    // The clip has to go before the outline is stroked, or the outer half of the line would be cut
    // off.
    context->restoreGState();
    context->setStrokeColor(components(KRGlimcallColors::glimcallSectionOutlineColor()));
    context->strokePath(outline);

    // The separators stop short of the side outlines. In a middle cell 44 high the light line is
    // at 0.5 and the dark one at 43.5, so a cell's dark line meets the next cell's light one.
    const float left = r.origin.x + 1, right = r.origin.x + r.size.width - 1;
    if (!top)
        strokeLine(*context, KRGlimcallColors::glimcallLightSeparatorColor(), {left, r.origin.y + 1},
                   {right, r.origin.y + 1});
    if (!bottom) {
        const float y = r.origin.y + r.size.height - 1;
        strokeLine(*context, KRGlimcallColors::glimcallDarkSeparatorColor(), {left, y}, {right, y});
    }
    context->restoreGState();
}

void KRTabulaGlimcallEtchedPlainCellBackgroundView::drawRect(const tk::Rect&) {
    gfx::BitmapContext* context = tk::GraphicsGetCurrentContext();
    if (!context) return;
    const tk::Rect b = bounds();
    context->saveGState();
    // Painting a clear colour with SourceOver would change nothing; Copy erases the band.
    context->setCompositeOperator(gfx::CompositeOperator::Copy);
    context->setFillColor(gfx::Color::clear());
    context->fillRect(tk::makeRect(b.origin.x, b.origin.y, b.size.width, 1));
    context->restoreGState();
}
