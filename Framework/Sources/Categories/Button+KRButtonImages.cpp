/*
 * Hangs up to two tables of images on a button as associated objects, one for its images and one
 * for its backgrounds. The public functions differ only in the key they pass to `lookUp` and
 * `store`, so both kinds follow the same rules.
 */
#include "Categories/Button+KRButtonImages.h"

#include "KRAppearanceImage.h"

#include "Base/AssociatedObjects.h"
#include "Toolkit/Label.h"

#include <map>

namespace {

class StateImages final : public base::Object {
public:
    std::map<unsigned, base::RefPtr<KRAppearanceImage>> images;
};

// Only the addresses of these two serve as keys; their values are never read.
char kImagesKey;
char kBackgroundImagesKey;

KRImageRef lookUp(const tk::Button& button, const void* key, unsigned state) {
    base::RefPtr<StateImages> table = base::associatedObjectAs<StateImages>(&button, key);
    if (!table) return nullptr;
    auto it = table->images.find(state);
    // With only a normal image set, asking for the highlighted state returns the normal one.
    if (it == table->images.end()) it = table->images.find(tk::ControlStateNormal);
    return it == table->images.end() ? nullptr : it->second;
}

void store(tk::Button& button, const void* key, KRImageRef image, unsigned state) {
    base::RefPtr<StateImages> table = base::associatedObjectAs<StateImages>(&button, key);
    if (!table) {
        table = base::adoptRef(new StateImages);
        base::setAssociatedObject(&button, key, table);
    }
    // A null image removes the state's entry, so that state shows the normal image again.
    if (image) table->images[state] = std::move(image);
    else table->images.erase(state);
    button.setNeedsDisplay();
}

}  // namespace

namespace KRButtonImages {

KRImageRef imageForState(const tk::Button& button, unsigned state) { return lookUp(button, &kImagesKey, state); }
void setImage_forState(tk::Button& button, KRImageRef image, unsigned state) {
    store(button, &kImagesKey, std::move(image), state);
}
KRImageRef backgroundImageForState(const tk::Button& button, unsigned state) {
    return lookUp(button, &kBackgroundImagesKey, state);
}
void setBackgroundImage_forState(tk::Button& button, KRImageRef image, unsigned state) {
    store(button, &kBackgroundImagesKey, std::move(image), state);
}

}  // namespace KRButtonImages
