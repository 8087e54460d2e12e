/*
 * Loads pictures from a bundle, derives tinted and stretchable images from them and draws them. An
 * image is set up when it is made: the deriving methods leave the receiver alone and return a new
 * object. Drawing either scales the whole picture or, for a stretchable image, cuts it into nine
 * tiles by its caps.
 */
#include "KRAppearanceImage.h"

#include "Base/Bundle.h"
#include "Base/Format.h"
#include "Drawing/BitmapContext.h"

#include <algorithm>
#include <fstream>
#include <iterator>

base::RefPtr<KRAppearanceImage> KRAppearanceImage::imageNamed_inBundle(std::string_view name, const base::Bundle& bundle) {
    if (name.empty()) return nullptr;
    // The name is tried as it stands first, which serves names that already have their extension,
    // and then with "png". A path that is not a regular file, such as a directory, counts as not
    // found.
    std::optional<std::filesystem::path> path = bundle.pathForResource_ofType(name, "");
    if (!path || !std::filesystem::is_regular_file(*path)) path = bundle.pathForResource_ofType(name, "png");
    if (!path || !std::filesystem::is_regular_file(*path)) return nullptr;
    std::ifstream in(*path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    base::RefPtr<gfx::Image> picture = gfx::Image::createWithData(data);
    if (!picture) return nullptr;
    return imageWithPicture(*picture);
}

base::Ref<KRAppearanceImage> KRAppearanceImage::imageWithPicture(base::Ref<gfx::Image> picture) {
    return base::adoptRef(new KRAppearanceImage(std::move(picture)));
}

tk::Size KRAppearanceImage::size() const {
    return tk::Size{float(m_picture->pixelWidth()), float(m_picture->pixelHeight())};
}

base::Ref<KRAppearanceImage> KRAppearanceImage::imageWithTint(const tk::Color& tint) const {
    base::Ref<KRAppearanceImage> image =
        imageWithPicture(m_picture->tinted(gfx::Color(tint.red(), tint.green(), tint.blue(), tint.alpha())));
    // The new image starts out plain, so the caps have to be carried over or a tinted stretchable
    // image would be scaled whole.
    image->m_stretchable = m_stretchable;
    image->m_leftCap = m_leftCap;
    image->m_topCap = m_topCap;
    return image;
}

base::Ref<KRAppearanceImage> KRAppearanceImage::stretchableImageWithLeftCapWidth_topCapHeight(int leftCapWidth,
                                                                                             int topCapHeight) const {
    // Shares the picture and copies no pixels. Negative caps are taken as 0.
    base::Ref<KRAppearanceImage> image = imageWithPicture(m_picture);
    image->m_stretchable = true;
    image->m_leftCap = std::max(0, leftCapWidth);
    image->m_topCap = std::max(0, topCapHeight);
    return image;
}

void KRAppearanceImage::drawInRect(gfx::BitmapContext& context, const tk::Rect& rect) const {
    const float w = float(m_picture->pixelWidth()), h = float(m_picture->pixelHeight());
    if (!m_stretchable || w <= 0 || h <= 0) {
        context.drawImage(*m_picture, rect);
        return;
    }
    // Nine tiles: caps whole, the middle row and column stretched.
    const float left = std::min(float(m_leftCap), w), top = std::min(float(m_topCap), h);
    // The right cap is what remains after the left cap and one stretched column. A width of 21
    // with a left cap of 10 gives a right cap of 10 and cuts at 0, 10, 11 and 21; drawn 100 wide,
    // that one column covers 80. Without a left cap there is no right cap either, and the full
    // width stretches. Rows work the same way with the top cap.
    const float right = m_leftCap ? std::max(0.0f, w - left - 1) : 0;
    const float bottom = m_topCap ? std::max(0.0f, h - top - 1) : 0;
    const float xs[] = {0, left, w - right, w};
    const float ys[] = {0, top, h - bottom, h};
    const float dxs[] = {rect.origin.x, rect.origin.x + left, rect.origin.x + rect.size.width - right,
                         rect.origin.x + rect.size.width};
    const float dys[] = {rect.origin.y, rect.origin.y + top, rect.origin.y + rect.size.height - bottom,
                         rect.origin.y + rect.size.height};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const tk::Rect source = tk::makeRect(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            const tk::Rect target =
                tk::makeRect(dxs[column], dys[row], dxs[column + 1] - dxs[column], dys[row + 1] - dys[row]);
            // A cap of 0 makes its tiles empty, and there is nothing to crop or draw for them.
            if (tk::rectIsEmpty(source) || tk::rectIsEmpty(target)) continue;
            if (base::RefPtr<gfx::Image> tile = m_picture->cropped(source)) context.drawImage(*tile, target);
        }
    }
}

std::string KRAppearanceImage::description() const {
    // Reads like "<KRAppearanceImage 21x9 stretchable>", with the size in pixels.
    return base::format("<KRAppearanceImage %@x%@%@>", m_picture->pixelWidth(), m_picture->pixelHeight(),
                        m_stretchable ? " stretchable" : "");
}
