#include "Categories/Image+Tinting.h"

#include "Base/Bundle.h"
#include "Base/LruCache.h"
#include "Base/Once.h"
#include "KRFrameworkBundles.h"
#include "Toolkit/Color.h"
#include "Toolkit/Image.h"
#include "Toolkit/Screen.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace Tinting {

namespace {

// Framework images read and recoloured, kept for the process: the card's
// transport buttons ask for the same few glyphs, in the same few colours, on
// every reload. Keyed by the bundle folder and the screen scale (which file is
// read), the name and the tint's components; only images that were found are kept.
using KeptImages = base::LruCache<std::string, base::Ref<tk::Image>>;

KeptImages& keptImages() {
    static base::OnceValue<std::unique_ptr<KeptImages>> kept;
    return *kept.get([] { return std::make_unique<KeptImages>(256); });
}

// Components go in bit for bit, so that no two colours or scales share a key.
void appendComponents(std::string& key, std::initializer_list<float> components) {
    for (float component : components) key.append(reinterpret_cast<const char*>(&component), sizeof component);
}

std::string imageKey(const base::Bundle& bundle, std::string_view name) {
    std::string key = bundle.bundlePath().string();
    key += '\n';
    appendComponents(key, {tk::Screen::mainScreen().scale()});
    key += name;
    return key;
}

}  // namespace

KRImageRef kr_imageNamed(std::string_view name) {
    return tk::Image::imageWithContentsOfResource_inBundle(std::string(name), *KRKinrollUIBundle());
}

KRImageRef kr_tintedImageNamed_withTint(std::string_view name, const tk::Color* tint) {
    KRImageRef image = kr_imageNamed(name);
    if (!image || !tint) return image;
    return KRImageRef(image->imageWithTintColor(*tint));
}

KRImageRef kr_keptTintedImageNamed_withTint(std::string_view name, const tk::Color* tint) {
    std::string key = imageKey(*KRKinrollUIBundle(), name);
    if (tint) {
        key += '\n';
        appendComponents(key, {tint->red(), tint->green(), tint->blue(), tint->alpha()});
    }
    if (std::optional<base::Ref<tk::Image>> kept = keptImages().find(key)) return KRImageRef(kept->ptr());
    KRImageRef image = kr_tintedImageNamed_withTint(name, tint);
    if (image) keptImages().insert(key, base::Ref<tk::Image>(*image));
    return image;
}

}  // namespace Tinting
