#include "Categories/Image+KRUIBundle.h"

#include "Categories/Image+Tinting.h"

#include "Base/Bundle.h"
#include "KRAppearanceImage.h"

namespace KRUIBundle {

KRImageRef krImageNamed(std::string_view name) {
    if (KRImageRef image = Tinting::kr_imageNamed(name)) return image;
    return KRAppearanceImage::imageNamed_inBundle(name, *base::Bundle::mainBundle());
}

}  // namespace KRUIBundle
