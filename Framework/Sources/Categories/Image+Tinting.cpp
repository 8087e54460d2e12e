#include "Categories/Image+Tinting.h"

#include "Base/Bundle.h"
#include "Toolkit/Color.h"
#include "KRAppearanceImage.h"
#include "KRFrameworkSwitches.h"

namespace Tinting {

KRImageRef kr_imageNamed(std::string_view name) {
    return KRAppearanceImage::imageNamed_inBundle(name, *KRKinrollUIBundle());
}

KRImageRef kr_tintedImageNamed_withTint(std::string_view name, const tk::Color* tint) {
    KRImageRef image = kr_imageNamed(name);
    if (!image || !tint) return image;
    return KRImageRef(image->imageWithTint(*tint));
}

}  // namespace Tinting
