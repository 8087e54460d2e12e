#pragma once
// A view that shows an image (or its highlighted image while highlighted).
// Its natural size is the shown image's size in points. It draws the shown
// image over its bounds, or unscaled against its left edge in the left content mode.

#include "Toolkit/Image.h"
#include "Toolkit/View.h"

namespace tk {

class ImageView : public View {
public:
    static base::Ref<ImageView> create() { return base::adoptRef(new ImageView(Rect{}, nullptr)); }
    static base::Ref<ImageView> initWithFrame(const Rect& frame) { return base::adoptRef(new ImageView(frame, nullptr)); }
    // Sized to the image.
    static base::Ref<ImageView> initWithImage(base::RefPtr<Image> image);

    Image* image() const { return m_image.get(); }
    virtual void setImage(base::RefPtr<Image> image);
    Image* highlightedImage() const { return m_highlightedImage.get(); }
    void setHighlightedImage(base::RefPtr<Image> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The image shown now.
    Image* currentImage() const;

    void drawRect(const Rect& rect) override;
    Size sizeThatFits(const Size& size) const override;
    Size intrinsicContentSize() const override;
    std::string debugState() const override;

protected:
    ImageView(const Rect& frame, base::RefPtr<Image> image);

private:
    base::RefPtr<Image> m_image, m_highlightedImage;
    bool m_highlighted = false;
};

}  // namespace tk
