#include "Categories/Image+Tinting.h"

#include "Base/Bundle.h"
#include "Toolkit/Color.h"
#include "Toolkit/Image.h"
#include "KRFrameworkBundles.h"

namespace Tinting {

KRImageRef kr_imageNamed(std::string_view name) {
    return tk::Image::imageWithContentsOfResource_inBundle(std::string(name), *KRKinrollUIBundle());
}

KRImageRef kr_tintedImageNamed_withTint(std::string_view name, const tk::Color* tint) {
    KRImageRef image = kr_imageNamed(name);
    if (!image || !tint) return image;
    return KRImageRef(image->imageWithTintColor(*tint));
}

}  // namespace Tinting
