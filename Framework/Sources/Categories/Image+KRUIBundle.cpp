/*
 * Asks the framework bundle first, so its image hides one of the same name in the host's main
 * bundle.
 */
#include "Categories/Image+KRUIBundle.h"

#include "Categories/Image+Tinting.h"

#include "Base/Bundle.h"
#include "Toolkit/Image.h"

namespace KRUIBundle {

KRImageRef krImageNamed(std::string_view name) {
    if (KRImageRef image = Tinting::kr_imageNamed(name)) return image;
    return tk::Image::imageWithContentsOfResource_inBundle(std::string(name), *base::Bundle::mainBundle());
}

}  // namespace KRUIBundle
