#pragma once
// A transparent bitmap to draw into, sized in points at a scale (pixels per
// point). User space starts as points with the origin at the top left and y
// growing downwards, so pictures and text come out upright.
//
// The graphics state (transform, fill and stroke colours, line style, alpha,
// compositing operator and clip) is saved and restored as a stack. Every
// drawing operation composites with the current operator inside the clip:
//   SourceOver      source over destination
//   Clear           destination becomes transparent where the shape covers
//   Copy            source replaces destination, alpha included, inside the shape
//   DestinationOut  destination is erased by the source's alpha
// Clips are shapes (paths, rectangles) or the alpha of an image laid over a
// rectangle; they intersect until the state is restored.

#include "Base/Object.h"
#include "Base/Ref.h"
#include "Drawing/Bitmap.h"
#include "Drawing/Color.h"
#include "Drawing/Font.h"
#include "Drawing/Geometry.h"
#include "Drawing/Gradient.h"
#include "Drawing/Image.h"
#include "Drawing/Path.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _cairo_pattern cairo_pattern_t;

namespace gfx {

enum class CompositeOperator { SourceOver, Clear, Copy, DestinationOut };
enum class FillRule { NonZero, EvenOdd };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

class BitmapContext : public base::Object {
public:
    // The largest side, in pixels, of a context.
    static constexpr int kMaxPixelDimension = 16384;

    // Nothing when the size is empty or the pixel size exceeds the limit.
    // The pixel size is the point size times the scale, rounded up.
    static RefPtr<BitmapContext> create(Size size, float scale);

    Size size() const { return m_size; }
    float scale() const { return m_scale; }
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }

    void saveGState();
    void restoreGState();

    void translateBy(float dx, float dy);
    void scaleBy(float sx, float sy);
    void rotateBy(float radians);
    void concatCTM(const AffineTransform& transform);
    // User space to points (the scale to pixels is not included).
    AffineTransform ctm() const;

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    Color fillColor() const { return state().fill; }
    Color strokeColor() const { return state().stroke; }
    void setLineWidth(float width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // Multiplies everything drawn (0 to 1).
    void setAlpha(float alpha);
    float alpha() const { return state().alpha; }
    void setCompositeOperator(CompositeOperator op);
    CompositeOperator compositeOperator() const { return state().op; }

    void fillPath(const Path& path, FillRule rule = FillRule::NonZero);
    void strokePath(const Path& path);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    // Makes the rectangle transparent, whatever the operator.
    void clearRect(const Rect& rect);

    void clipToPath(const Path& path, FillRule rule = FillRule::NonZero);
    void clipToRect(const Rect& rect);
    // Clips to the image's alpha stretched over the rectangle; everything
    // outside the rectangle is clipped out.
    void clipToMask(const Rect& rect, const Image& mask);
    // The smallest rectangle, in user space, holding everything the clip lets through.
    Rect clipBoundingBox() const;

    // Paints the clip with the gradient from `start` to `end`. Without
    // `extend`, nothing is painted before the start or after the end.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend = false);
    void drawRadialGradient(const Gradient& gradient, Point startCenter, float startRadius, Point endCenter,
                            float endRadius, bool extend = false);

    // Draws the image stretched into the rectangle with the current operator and alpha.
    void drawImage(const Image& image, const Rect& rect);

    // Text on one line, the top left of its line box at `point`.
    void drawText(const std::string& text, Point point, const Font& font, const Color& color);
    // Text laid out in the rectangle's width with the style, clipped to the rectangle.
    void drawTextInRect(const std::string& text, const Rect& rect, const Font& font, const Color& color,
                        const TextStyle& style = TextStyle());
    // Runs of their own fonts and colours laid out as one paragraph in the rectangle, clipped to it.
    void drawTextRunsInRect(const std::vector<TextRun>& runs, const Rect& rect, const TextStyle& style = TextStyle());

    // A copy of what is drawn so far.
    Ref<Image> makeImage() const;
    Bitmap bitmap() const;
    std::vector<uint8_t> pngData() const;
    std::vector<uint8_t> jpegData(float quality) const;

    std::string description() const override;

protected:
    BitmapContext(Size size, float scale, int pixelWidth, int pixelHeight);
    ~BitmapContext() override;

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        float alpha = 1;
        CompositeOperator op = CompositeOperator::SourceOver;
        // Device-space coverage of the image-mask clips, or none.
        cairo_surface_t* mask = nullptr;
    };
    const State& state() const { return m_states.back(); }
    State& state() { return m_states.back(); }
    // Runs a drawing operation, honouring the image-mask clip.
    void perform(const std::function<void(cairo_t*)>& draw);
    // The same, clipped to `rect` for this one operation; nothing for an empty rect.
    void performInRect(const Rect& rect, const std::function<void(cairo_t*)>& draw);
    // Adds the stops, paints the clip with the pattern and releases it.
    void paintGradient(cairo_pattern_t* pattern, const Gradient& gradient, bool extend);

    Size m_size;
    float m_scale;
    int m_pixelWidth;
    int m_pixelHeight;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    std::vector<State> m_states;
};

}  // namespace gfx
