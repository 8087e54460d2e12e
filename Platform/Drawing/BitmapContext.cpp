/*
 * Draws into a cairo image surface while keeping a second state stack beside cairo's own. Cairo
 * holds the transform, shape clip, line style and operator; State holds the colours, alpha and
 * image mask, plus a copy of the operator for its getter. Saves and restores move both stacks
 * together. Drawing operations go through perform(), which draws straight to the surface or, when
 * a mask is set, through a temporary group. Colours and alpha are handed to cairo at each draw,
 * because cairo has a single source for fills, strokes and images alike.
 */
#include "Drawing/BitmapContext.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Drawing/CairoSupport.h"
#include "Drawing/TextSupport.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

namespace gfx {

namespace {

cairo_operator_t cairoOperator(CompositeOperator op) {
    switch (op) {
    case CompositeOperator::SourceOver: return CAIRO_OPERATOR_OVER;
    case CompositeOperator::Clear: return CAIRO_OPERATOR_CLEAR;
    case CompositeOperator::Copy: return CAIRO_OPERATOR_SOURCE;
    case CompositeOperator::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    }
    return CAIRO_OPERATOR_OVER;
}

void setFillRule(cairo_t* cr, FillRule rule) {
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

// Paints `image` stretched into `rect` of user space with the current operator.
void paintImage(cairo_t* cr, cairo_surface_t* image, const Rect& rect, float alpha, cairo_extend_t extend) {
    // The surface's own pixel size sets the scale: a 100 x 50 image in a 200 x 200 rectangle is
    // scaled by 2 and 4. The extend and filter settings belong to the pattern that
    // cairo_set_source_surface creates, so they must follow that call. The save and restore keep
    // the scaling and the source from leaking into later drawing.
    int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    Rect r = rect.standardized();
    cairo_save(cr);
    cairo_translate(cr, r.minX(), r.minY());
    cairo_scale(cr, r.width() / width, r.height() / height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), extend);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    if (alpha >= 1) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

}  // namespace

RefPtr<BitmapContext> BitmapContext::create(Size size, float scale) {
    KR_ASSERT(scale > 0 && std::isfinite(scale), "a bitmap context needs a positive scale");
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    // Computed and checked as doubles before the casts to int, so a huge or infinite size is
    // refused rather than overflowing. A width of 10.3 points at scale 2 gives 20.6, hence 21
    // pixels; exactly 16384 is still accepted.
    double w = std::ceil(double(size.width) * scale), h = std::ceil(double(size.height) * scale);
    if (!(w <= kMaxPixelDimension) || !(h <= kMaxPixelDimension)) return nullptr;
    return adoptRef(new BitmapContext(size, scale, int(w), int(h)));
}

BitmapContext::BitmapContext(Size size, float scale, int pixelWidth, int pixelHeight)
    : m_size(size), m_scale(scale), m_pixelWidth(pixelWidth), m_pixelHeight(pixelHeight) {
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    KR_ASSERT(cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS, "could not make an image surface");
    m_cr = cairo_create(m_surface);
    // This base scale sits beneath every later transform, which is what lets callers work in
    // points; ctm() divides it out again.
    cairo_scale(m_cr, scale, scale);
    // The bottom state must exist from the start and is never popped, since state() reads the last
    // element without a check.
    m_states.emplace_back();
}

BitmapContext::~BitmapContext() {
    // Each stacked state owns one reference to its mask, so states left by unmatched saves are
    // released here too.
    for (State& s : m_states)
        if (s.mask) cairo_surface_destroy(s.mask);
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void BitmapContext::saveGState() {
    cairo_save(m_cr);
    State copy = state();
    // The copied State duplicates only the pointer. The extra reference lets the saved and current
    // states release the mask independently, or replace it in one and keep it in the other.
    if (copy.mask) cairo_surface_reference(copy.mask);
    m_states.push_back(copy);
}

void BitmapContext::restoreGState() {
    KR_ASSERT(m_states.size() > 1, "restoreGState without a matching saveGState");
    // The reference has to be dropped before the pop, while the state holding it is still
    // reachable.
    if (state().mask) cairo_surface_destroy(state().mask);
    m_states.pop_back();
    cairo_restore(m_cr);
}

void BitmapContext::translateBy(float dx, float dy) { cairo_translate(m_cr, dx, dy); }
void BitmapContext::scaleBy(float sx, float sy) { cairo_scale(m_cr, sx, sy); }
void BitmapContext::rotateBy(float radians) { cairo_rotate(m_cr, radians); }

void BitmapContext::concatCTM(const AffineTransform& t) {
    cairo_matrix_t m;
    // The new transform applies to coordinates before the ones already in place, just as
    // translateBy and scaleBy do.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &m);
}

AffineTransform BitmapContext::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // The base scale is applied last, so it multiplies all six entries and can be divided out of
    // each. At scale 2, after translateBy(10, 0), cairo holds xx = 2 and x0 = 20, and this answers
    // 1 and 10.
    double s = m_scale;
    return AffineTransform(float(m.xx / s), float(m.yx / s), float(m.xy / s), float(m.yy / s), float(m.x0 / s),
                           float(m.y0 / s));
}

void BitmapContext::setFillColor(const Color& color) { state().fill = color; }
void BitmapContext::setStrokeColor(const Color& color) { state().stroke = color; }
void BitmapContext::setLineWidth(float width) { cairo_set_line_width(m_cr, width); }

void BitmapContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(m_cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                             : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                      : CAIRO_LINE_CAP_BUTT);
}

void BitmapContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(m_cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                              : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
}

void BitmapContext::setAlpha(float alpha) { state().alpha = std::clamp(alpha, 0.0f, 1.0f); }

void BitmapContext::setCompositeOperator(CompositeOperator op) {
    // Both copies have to change together: drawing uses cairo's, compositeOperator() answers this
    // one.
    state().op = op;
    cairo_set_operator(m_cr, cairoOperator(op));
}

void BitmapContext::perform(const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* mask = state().mask;
    if (!mask) {
        draw(m_cr);
        return;
    }
    // An image-mask clip: draw into a group that starts as a copy of the
    // bitmap, then copy the group back through the mask, so that every
    // operator (Clear and Copy included) is limited by the mask's coverage.
    // The group covers the shape clip's pixel extents; the copy back is
    // limited to those whole pixels.
    double x0, y0, x1, y1;
    cairo_save(m_cr);
    // Under the identity matrix the clip extents come back in device pixels, not user units. They
    // are then rounded outwards, so partly covered edge pixels are included.
    cairo_identity_matrix(m_cr);
    cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
    cairo_restore(m_cr);
    x0 = std::floor(x0), y0 = std::floor(y0), x1 = std::ceil(x1), y1 = std::ceil(y1);
    if (x1 <= x0 || y1 <= y0) return;

    // From here m_cr draws into the group while m_surface stays untouched, so it can serve as the
    // source of the starting copy. The inner save and restore bring back the caller's clip,
    // transform and operator before draw() runs.
    cairo_push_group(m_cr);
    cairo_save(m_cr);
    cairo_reset_clip(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(m_cr, m_surface, 0, 0);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
    draw(m_cr);
    cairo_pop_group_to_source(m_cr);

    cairo_save(m_cr);
    // The shape clip was already applied inside the group. Keeping it here would apply its soft
    // edges twice: a pixel half covered by the clip would receive a quarter of the drawing.
    cairo_reset_clip(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(m_cr);
    // With SOURCE, the mask blends between old and new pixels: coverage 0 keeps the bitmap, full
    // coverage takes the group, and one half mixes them equally. OVER would be unable to make
    // pixels more transparent, so Clear and DestinationOut would have no effect.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_mask_surface(m_cr, mask, 0, 0);
    cairo_restore(m_cr);
}

void BitmapContext::fillPath(const Path& path, FillRule rule) {
    perform([&](cairo_t* cr) {
        path.addToCairo(cr);
        setFillRule(cr, rule);
        // The fill rule and source are set inside the callback, so they apply to whichever target
        // perform() has chosen, the bitmap or the group.
        detail::setSourceColor(cr, state().fill, state().alpha);
        cairo_fill(cr);
    });
}

void BitmapContext::strokePath(const Path& path) {
    perform([&](cairo_t* cr) {
        path.addToCairo(cr);
        detail::setSourceColor(cr, state().stroke, state().alpha);
        cairo_stroke(cr);
    });
}

void BitmapContext::fillRect(const Rect& rect) { fillPath(Path::rect(rect)); }
void BitmapContext::strokeRect(const Rect& rect) { strokePath(Path::rect(rect)); }

void BitmapContext::clearRect(const Rect& rect) {
    perform([&](cairo_t* cr) {
        cairo_save(cr);
        Path::rect(rect).addToCairo(cr);
        // Set inside a save and restore, so the operator chosen by setCompositeOperator() is back
        // in force afterwards.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(cr);
        cairo_restore(cr);
    });
}

void BitmapContext::clipToPath(const Path& path, FillRule rule) {
    path.addToCairo(m_cr);
    setFillRule(m_cr, rule);
    // Cairo intersects this with the existing clip and drops the path. The clip can only shrink,
    // so restoreGState() is the way to widen it again. It is fixed under the current transform;
    // later transforms do not move it.
    cairo_clip(m_cr);
}

void BitmapContext::clipToRect(const Rect& rect) { clipToPath(Path::rect(rect)); }

Rect BitmapContext::clipBoundingBox() const {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Cairo answers two corners in the current user space, hence the subtraction for the size.
    // Only the shape clip is consulted; an image mask does not shrink the result.
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    return Rect(float(x1), float(y1), float(x2 - x1), float(y2 - y1));
}

void BitmapContext::clipToMask(const Rect& rect, const Image& image) {
    // Coverage is kept for the whole bitmap in device pixels, so perform() can lay it at (0, 0)
    // whatever the transform is by then. A new surface is made each time because saved states may
    // still share the previous one.
    cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, m_pixelWidth, m_pixelHeight);
    cairo_t* cr = cairo_create(coverage);
    // Starting from the earlier mask, or from full coverage, makes masks multiply: one half under
    // an image alpha of one half leaves a quarter. This is painted before the user transform is
    // set, since the earlier mask is already in device pixels.
    if (cairo_surface_t* previous = state().mask) cairo_set_source_surface(cr, previous, 0, 0);
    else cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    // IN keeps the coverage where the stretched image is opaque and, being
    // unbounded, removes it everywhere outside the rectangle.
    cairo_matrix_t userToDevice;
    cairo_get_matrix(m_cr, &userToDevice);
    cairo_set_matrix(cr, &userToDevice);
    cairo_set_operator(cr, CAIRO_OPERATOR_IN);
    paintImage(cr, image.surface(), rect, 1, CAIRO_EXTEND_NONE);
    cairo_destroy(cr);
    if (state().mask) cairo_surface_destroy(state().mask);
    state().mask = coverage;
}

// Takes over the caller's reference to the pattern and releases it after painting, so a pattern
// must not be passed in twice.
void BitmapContext::paintGradient(cairo_pattern_t* pattern, const Gradient& gradient, bool extend) {
    for (const GradientStop& stop : gradient.stops)
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green, stop.color.blue,
                                          stop.color.alpha);
    cairo_pattern_set_extend(pattern, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    perform([&](cairo_t* cr) {
        // Set inside the callback, where the user transform is in force, so the gradient's points
        // are read in user space.
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, state().alpha);
    });
    cairo_pattern_destroy(pattern);
}

void BitmapContext::drawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend) {
    paintGradient(cairo_pattern_create_linear(start.x, start.y, end.x, end.y), gradient, extend);
}

void BitmapContext::drawRadialGradient(const Gradient& gradient, Point startCenter, float startRadius, Point endCenter,
                                       float endRadius, bool extend) {
    paintGradient(
        cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius, endCenter.x, endCenter.y, endRadius),
        gradient, extend);
}

void BitmapContext::performInRect(const Rect& rect, const std::function<void(cairo_t*)>& draw) {
    // Also keeps a zero width or height from reaching paintImage(), where a zero scale would leave
    // the cairo context in a lasting error state.
    if (rect.isEmpty()) return;
    perform([&](cairo_t* cr) {
        cairo_save(cr);
        Path::rect(rect).addToCairo(cr);
        // Paints such as a padded image have no edge of their own and would fill the whole clip
        // without this. The restore is needed because a cairo clip cannot be widened directly.
        cairo_clip(cr);
        draw(cr);
        cairo_restore(cr);
    });
}

void BitmapContext::drawImage(const Image& image, const Rect& rect) {
    performInRect(rect, [&](cairo_t* cr) {
        // Padding keeps the edge pixels from fading when stretched.
        paintImage(cr, image.surface(), rect, state().alpha, CAIRO_EXTEND_PAD);
    });
}

void BitmapContext::drawText(const std::string& text, Point point, const Font& font, const Color& color) {
    perform([&](cairo_t* cr) {
        detail::setSourceColor(cr, color, state().alpha);
        detail::showText(cr, text, font, point, 0, TextStyle());
    });
}

void BitmapContext::drawTextInRect(const std::string& text, const Rect& rect, const Font& font, const Color& color,
                                   const TextStyle& style) {
    performInRect(rect, [&](cairo_t* cr) {
        detail::setSourceColor(cr, color, state().alpha);
        // Layout needs a true top left corner and a positive width: x 100 with width -40 becomes x
        // 60 with width 40.
        Rect r = rect.standardized();
        detail::showText(cr, text, font, r.origin, r.width(), style);
    });
}

void BitmapContext::drawTextRunsInRect(const std::vector<TextRun>& runs, const Rect& rect, const TextStyle& style) {
    performInRect(rect, [&](cairo_t* cr) {
        // Runs bring their own colours, so the context's alpha is applied once to the finished
        // group. At alpha 0.5, overlapping opaque glyphs stay at 0.5 instead of building up to
        // 0.75.
        cairo_push_group(cr);
        Rect r = rect.standardized();
        detail::showTextRuns(cr, runs, r.origin, r.width(), style);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, state().alpha);
    });
}

Bitmap BitmapContext::bitmap() const { return detail::bitmapFromSurface(m_surface, m_scale); }

Ref<Image> BitmapContext::makeImage() const { return Image::createWithBitmap(bitmap()); }

// Each call takes a fresh copy of the pixels before encoding; to encode the same picture several
// times, keep one makeImage() result.
std::vector<uint8_t> BitmapContext::pngData() const { return makeImage()->pngData(); }

std::vector<uint8_t> BitmapContext::jpegData(float quality) const { return makeImage()->jpegData(quality); }

std::string BitmapContext::description() const {
    return base::format("<BitmapContext %d x %d pixels>", m_pixelWidth, m_pixelHeight);
}

}  // namespace gfx
