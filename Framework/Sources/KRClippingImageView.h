#pragma once
// The legacy card's photo: an image over the whole bounds, cut by a mask
// image (the photo frame's shape), with a few centred lines of text over it,
// each with a one-point bevel below (such as the text of an empty frame).
// Without a mask the view is opaque.

#include "KRStyleProviderProtocol.h"

#include "Toolkit/Image.h"
#include "Toolkit/View.h"

#include <optional>
#include <string>
#include <vector>

class KRClippingImageView : public tk::View {
public:
    // Framed to the image's size at the origin (zero size without one).
    static base::Ref<KRClippingImageView> initWithImage(base::RefPtr<tk::Image> image);

    // Drawn stretched over the bounds; the view draws only while it has one.
    tk::Image* image() const { return m_image.get(); }
    void setImage(base::RefPtr<tk::Image> image);
    // Its alpha, laid over the bounds, masks the drawing; none: no clipping.
    tk::Image* clippingImage() const { return m_clippingImage.get(); }
    void setClippingImage(base::RefPtr<tk::Image> image);
    // The label split at each line feed; no label gives no lines.
    const std::vector<std::string>& labelLines() const { return m_labelLines; }
    void setLabel(const std::optional<std::string>& label);
    // Source of the label's colours and of the frame border size; without one
    // the label is not drawn.
    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) { m_styleProvider = std::move(provider); }

    void drawRect(const tk::Rect& rect) override;

protected:
    explicit KRClippingImageView(const tk::Rect& frame) : tk::View(frame) {}

private:
    void drawLabel(gfx::BitmapContext& context) const;

    base::RefPtr<tk::Image> m_image, m_clippingImage;
    std::vector<std::string> m_labelLines;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
};
