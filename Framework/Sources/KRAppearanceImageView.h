#pragma once
// A view showing an image, or its highlighted image while highlighted: the
// badges and disclosure indicators the style providers make.

#include "KRAppearanceImage.h"

#include "Toolkit/View.h"

class KRAppearanceImageView final : public tk::View {
public:
    // Sized to the image.
    static base::Ref<KRAppearanceImageView> initWithImage_highlightedImage(base::RefPtr<KRAppearanceImage> image,
                                                                         base::RefPtr<KRAppearanceImage> highlighted);

    KRAppearanceImage* image() const { return m_image.get(); }
    KRAppearanceImage* highlightedImage() const { return m_highlighted.get(); }
    bool isHighlighted() const { return m_isHighlighted; }
    void setHighlighted(bool highlighted);
    void drawRect(const tk::Rect& rect) override;

private:
    KRAppearanceImageView(base::RefPtr<KRAppearanceImage> image, base::RefPtr<KRAppearanceImage> highlighted);
    base::RefPtr<KRAppearanceImage> m_image, m_highlighted;
    bool m_isHighlighted = false;
};
