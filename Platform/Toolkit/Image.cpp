/*
 * Loads, draws and derives the toolkit's images. A lookup by name goes from the cache to a list of
 * candidate file names, then to the decoder, and the file's name gives the scale. Derived images
 * are new objects, some sharing the stored picture and some holding changed pixels. Orientation is
 * kept beside the pixels and applied when an image is drawn, encoded or flipped, while caps and
 * sizes are counted in points of the shown picture.
 */
#include "Toolkit/Image.h"

#include "Base/Assert.h"
#include "Base/Bundle.h"
#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/Once.h"
#include "Drawing/Path.h"
#include "Toolkit/Color.h"
#include "Toolkit/Window.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace tk {

namespace {

// Loaded images by bundle folder and name, and the toolkit's own pictures.
struct ImageCaches {
    std::map<std::string, base::Ref<Image>> named;
    std::map<std::string, base::Ref<Image>> toolkit;
};

// Built on first use. Nothing removes an entry, so a cached image lives as long as the caches.
ImageCaches& caches() {
    static base::OnceValue<std::unique_ptr<ImageCaches>> c;
    return *c.get([] { return std::make_unique<ImageCaches>(); });
}

// Ignores case, so Photo.JPG counts. A name such as icon.v2 does not, and is still tried with the
// usual endings.
bool hasImageExtension(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

// The scale an "@Nx" suffix before the extension gives, else 1.
float scaleFromFileName(const std::string& file) {
    auto dot = file.rfind('.');
    std::string stem = file.substr(0, dot);
    if (stem.size() >= 3 && stem.back() == 'x' && stem[stem.size() - 3] == '@') {
        char digit = stem[stem.size() - 2];
        if (digit >= '1' && digit <= '9') return float(digit - '0');
    }
    return 1;
}

std::vector<std::string> candidateFiles(const std::string& name) {
    if (hasImageExtension(name)) return {name};
    int screenScale = std::max(1, int(std::lround(Screen::mainScreen().scale())));
    std::vector<std::string> files{base::format("%@@%@x.png", name, screenScale), name + ".png", name + "@2x.png",
                                   name + "@3x.png", name + ".jpg"};
    std::vector<std::string> unique;
    // Drops repeats without sorting, since the first file that decodes wins.
    for (auto& f : files)
        if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
    return unique;
}

// A file that cannot be opened gives nullopt; an empty one gives empty data, which goes on to the
// decoder.
std::optional<base::Data> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return base::Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

gfx::Color gfxColor(const Color& c) { return gfx::Color(c.red(), c.green(), c.blue(), c.alpha()); }

bool isQuarterTurn(ImageOrientation o) {
    return o == ImageOrientationLeft || o == ImageOrientationRight || o == ImageOrientationLeftMirrored ||
           o == ImageOrientationRightMirrored;
}

// Expects one of the toolkit's names: whatever the tests below do not match is drawn as a delete
// button.
base::Ref<Image> drawToolkitImage(const std::string& name) {
    const float scale = 2;
    // The context and the image get the same scale, so that draw works in points and the image's
    // size() comes back as `size`.
    auto picture = [&](Size size, const std::function<void(gfx::BitmapContext&)>& draw) {
        auto context = gfx::BitmapContext::create(size, scale);
        KR_ASSERT(context, "A toolkit image needs a drawing context");
        draw(*context);
        return Image::imageWithCGImage_scale_orientation(context->makeImage(), scale, ImageOrientationUp);
    };
    auto chevron = [](gfx::BitmapContext& c, gfx::Color color) {
        gfx::Path p;
        // The path keeps 1 point, half the line width, from the edges of the 9 x 13 picture.
        p.moveTo({1, 1});
        p.lineTo({8, 6.5f});
        p.lineTo({1, 12});
        c.setStrokeColor(color);
        c.setLineWidth(2);
        c.strokePath(p);
    };
    if (name == ToolkitImageTableNextArrow)
        return picture({9, 13}, [&](gfx::BitmapContext& c) { chevron(c, gfx::Color::gray(0.78f, 1)); });
    if (name == ToolkitImageTableNextArrowSelected)
        return picture({9, 13}, [&](gfx::BitmapContext& c) { chevron(c, gfx::Color::white()); });
    if (name == ToolkitImageSectionListHeaderBackground) {
        auto image = picture({1, 23}, [](gfx::BitmapContext& c) {
            c.setFillColor(gfx::Color(0.85f, 0.87f, 0.9f, 0.9f));
            c.fillRect({0, 0, 1, 23});
        });
        // Caps of 11 above and below leave one of the 23 rows to stretch; with no side caps the
        // whole width stretches.
        return image->resizableImageWithCapInsets(EdgeInsets(11, 0, 11, 0));
    }
    bool pressed = name == ToolkitImageDeleteButtonDarkPressed;
    auto image = picture({30, 30}, [&](gfx::BitmapContext& c) {
        c.setFillColor(pressed ? gfx::Color(0.55f, 0.1f, 0.1f, 1) : gfx::Color(0.8f, 0.15f, 0.15f, 1));
        c.fillPath(gfx::Path::roundedRect({0, 0, 30, 30}, 6));
    });
    // Caps of 7 hold the corners of radius 6 whole, so they keep their shape while the 16 points
    // between them stretch.
    return image->resizableImageWithCapInsets(EdgeInsets(7, 7, 7, 7));
}

}  // namespace

// A scale of zero or less becomes 1, because size() divides by it.
Image::Image(base::Ref<gfx::Image> picture, float scale, ImageOrientation orientation, EdgeInsets caps)
    : m_picture(std::move(picture)), m_scale(scale > 0 ? scale : 1), m_orientation(orientation), m_capInsets(caps) {}

// When both bundles have the name, the framework's image wins.
base::RefPtr<Image> Image::imageNamed(const std::string& name) {
    if (auto image = imageNamed_inBundle(name, base::Bundle::frameworkBundle())) return image;
    return imageNamed_inBundle(name, base::Bundle::mainBundle());
}

base::RefPtr<Image> Image::imageNamed_inBundle(const std::string& name, const base::Bundle& bundle) {
    if (name.empty()) return nullptr;
    // The key holds the name as asked, so icon and icon.png are separate entries even if they lead
    // to the same file. The line break keeps folder and name apart.
    std::string key = bundle.bundlePath().string() + '\n' + name;
    auto& named = caches().named;
    if (auto it = named.find(key); it != named.end()) return it->second.ptr();
    base::RefPtr<Image> image = imageWithContentsOfResource_inBundle(name, bundle);
    // A miss is not stored, so the next request searches the bundle again.
    if (image) named.emplace(key, base::Ref<Image>(*image));
    return image;
}

base::RefPtr<Image> Image::imageWithContentsOfResource_inBundle(const std::string& name, const base::Bundle& bundle) {
    if (name.empty()) return nullptr;
    for (const std::string& file : candidateFiles(name)) {
        auto path = bundle.pathForResource_ofType(file, "");
        if (!path) continue;
        // A file that is found but does not decode does not end the search; the next candidate
        // gets its turn.
        if (base::RefPtr<Image> image = imageWithContentsOfFile(*path)) return image;
    }
    return nullptr;
}

base::RefPtr<Image> Image::imageWithContentsOfFile(const std::filesystem::path& path) {
    auto data = readFile(path);
    if (!data) return nullptr;
    std::string error;
    base::RefPtr<gfx::Image> picture = gfx::Image::createWithData(*data, &error);
    if (!picture) {
        KR_LOG_WARNING(base::format("An image file could not be read: %@", error));
        return nullptr;
    }
    // The scale is read from the last path component alone, so an @2x in a folder's name has no
    // effect.
    return base::adoptRef(
        new Image(base::Ref<gfx::Image>(*picture), scaleFromFileName(path.filename().string()), ImageOrientationUp, {}));
}

base::RefPtr<Image> Image::toolkitImageNamed(const std::string& name) {
    static const char* const names[] = {ToolkitImageTableNextArrow, ToolkitImageTableNextArrowSelected,
                                        ToolkitImageSectionListHeaderBackground, ToolkitImageDeleteButtonDark,
                                        ToolkitImageDeleteButtonDarkPressed};
    // Unknown names must stop here, because drawToolkitImage would draw a delete button for them
    // and the cache would keep it.
    if (std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; }) == std::end(names))
        return nullptr;
    auto& toolkit = caches().toolkit;
    auto it = toolkit.find(name);
    if (it == toolkit.end()) it = toolkit.emplace(name, drawToolkitImage(name)).first;
    return it->second.ptr();
}

base::RefPtr<Image> Image::imageWithData_scale(const base::Data& data, float scale) {
    base::RefPtr<gfx::Image> picture = gfx::Image::createWithData(data);
    if (!picture) return nullptr;
    return base::adoptRef(new Image(base::Ref<gfx::Image>(*picture), scale, ImageOrientationUp, {}));
}

base::Ref<Image> Image::imageWithCGImage_scale_orientation(base::Ref<gfx::Image> picture, float scale,
                                                           ImageOrientation orientation) {
    return base::adoptRef(new Image(std::move(picture), scale, orientation, {}));
}

Size Image::size() const {
    Size pixels = pixelSize();
    Size points(pixels.width / m_scale, pixels.height / m_scale);
    // 40 x 20 pixels at scale 2 are 20 x 10 points, shown as 10 x 20 after a quarter turn.
    return isQuarterTurn(m_orientation) ? Size(points.height, points.width) : points;
}

// Shares the stored picture; just the caps differ.
base::Ref<Image> Image::withCaps(const EdgeInsets& caps) const {
    return base::adoptRef(new Image(m_picture, m_scale, m_orientation, caps));
}

base::Ref<Image> Image::resizableImageWithCapInsets(const EdgeInsets& insets) const { return withCaps(insets); }

// Works out the far caps so that one point is left to stretch: a width of 30 with a left cap of 10
// gives a right cap of 19. A cap of 0 leaves that whole direction stretchable, and max keeps a cap
// as wide as the image from giving -1.
base::Ref<Image> Image::stretchableImageWithLeftCapWidth_topCapHeight(int leftCapWidth, int topCapHeight) const {
    Size s = size();
    // The middle is the point after the left (top) cap; the rest is the far cap.
    float right = leftCapWidth > 0 ? std::max(0.0f, s.width - float(leftCapWidth) - 1) : 0;
    float bottom = topCapHeight > 0 ? std::max(0.0f, s.height - float(topCapHeight) - 1) : 0;
    return withCaps(EdgeInsets(float(topCapHeight), float(leftCapWidth), bottom, right));
}

base::Ref<Image> Image::imageWithTintColor(const Color& color) const {
    return base::adoptRef(new Image(m_picture->tinted(gfxColor(color)), m_scale, m_orientation, m_capInsets));
}

// The rectangle is in stored pixels, not in points or the shown orientation. The caps are dropped,
// as they were measured on the whole picture.
base::RefPtr<Image> Image::imageByCroppingToRect(const Rect& pixelRect) const {
    base::RefPtr<gfx::Image> part = m_picture->cropped(pixelRect);
    if (!part) return nullptr;
    return base::adoptRef(new Image(base::Ref<gfx::Image>(*part), m_scale, m_orientation, {}));
}

// Goes through the output pixels and works out for each the stored pixel it comes from, so every
// output pixel is set exactly once.
gfx::Bitmap Image::orientedBitmap() const {
    gfx::Bitmap raw = m_picture->bitmap();
    if (m_orientation == ImageOrientationUp) return raw;
    const int rw = raw.width(), rh = raw.height();
    const bool quarter = isQuarterTurn(m_orientation);
    const int w = quarter ? rh : rw, h = quarter ? rw : rh;
    // Both lines rest on the enum's numbers: the mirrored forms start at 4, in the same order as
    // the plain ones. LeftMirrored is 6, and 6 % 4 gives Left.
    const bool mirrored = m_orientation >= ImageOrientationUpMirrored;
    const int turn = m_orientation % 4;
    gfx::Bitmap out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The mirroring is done in the shown picture, after the turn, so x is flipped across
            // the output width before the turn is traced back.
            int sx = mirrored ? w - 1 - x : x;
            int rx = sx, ry = y;
            switch (turn) {
            case ImageOrientationDown:
                rx = rw - 1 - sx;
                ry = rh - 1 - y;
                break;
            // For 3 x 2 stored pixels the output is 2 x 3, and its (0, 0) comes from (2, 0): the
            // top right corner moves to the top left.
            case ImageOrientationLeft:
                rx = rw - 1 - y;
                ry = sx;
                break;
            // In the same 3 x 2 case, (0, 0) comes from (0, 1): the bottom left corner moves to
            // the top left.
            case ImageOrientationRight:
                rx = y;
                ry = rh - 1 - sx;
                break;
            default: break;
            }
            out.setPremultiplied(x, y, raw.premultiplied(rx, ry));
        }
    return out;
}

// An upright image hands out its stored picture; any other builds a new bitmap on each call, so
// drawing a turned image costs a full pixel copy each time.
base::Ref<gfx::Image> Image::orientedPicture() const {
    if (m_orientation == ImageOrientationUp) return m_picture;
    return gfx::Image::createWithBitmap(orientedBitmap());
}

base::Ref<Image> Image::imageWithHorizontallyFlippedOrientation() const {
    gfx::Bitmap shown = orientedBitmap();
    gfx::Bitmap out(shown.width(), shown.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) out.setPremultiplied(x, y, shown.premultiplied(shown.width() - 1 - x, y));
    // Left and right caps change places with the pixels. The result is marked upright because
    // orientedBitmap has already applied the turn, which would otherwise be applied twice.
    EdgeInsets caps(m_capInsets.top, m_capInsets.right, m_capInsets.bottom, m_capInsets.left);
    return base::adoptRef(new Image(gfx::Image::createWithBitmap(out), m_scale, ImageOrientationUp, caps));
}

void Image::drawInRect_blendMode_alpha(gfx::BitmapContext& context, const Rect& rect, gfx::CompositeOperator op,
                                       float alpha) const {
    base::Ref<gfx::Image> shown = orientedPicture();
    // Keeps the operator and alpha set below from outliving this call; both ways out must restore.
    context.saveGState();
    context.setCompositeOperator(op);
    context.setAlpha(alpha);
    if (!isStretchable()) {
        context.drawImage(*shown, rect);
        context.restoreGState();
        return;
    }
    // Nine parts: the caps keep their size (in points), the middle stretches.
    const EdgeInsets& c = m_capInsets;
    Size s = size();
    // The four cuts that bound three columns, in points. A 30-point image with caps of 7 has cuts
    // at 0, 7, 23 and 30; in a rectangle from 0 to 100 they fall at 0, 7, 93 and 100, so the
    // middle 16 stretch to 86.
    float srcX[4] = {0, c.left, s.width - c.right, s.width};
    float srcY[4] = {0, c.top, s.height - c.bottom, s.height};
    // A rectangle with a negative width or height would otherwise give negative parts, which the
    // loop skips.
    Rect r = rect.standardized();
    float dstX[4] = {r.minX(), r.minX() + c.left, r.maxX() - c.right, r.maxX()};
    float dstY[4] = {r.minY(), r.minY() + c.top, r.maxY() - c.bottom, r.maxY()};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Cropping takes pixels, so the cuts are multiplied by the scale: at scale 2 the
            // middle column above starts at 14 and is 32 wide.
            Rect src(srcX[col] * m_scale, srcY[row] * m_scale, (srcX[col + 1] - srcX[col]) * m_scale,
                     (srcY[row + 1] - srcY[row]) * m_scale);
            Rect dst(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
            // Parts vanish where a cap is 0, or where the rectangle is smaller than its two caps:
            // a width of 10 with caps of 7 gives a middle of -4.
            if (src.width() <= 0 || src.height() <= 0 || dst.size.width <= 0 || dst.size.height <= 0) continue;
            if (base::RefPtr<gfx::Image> part = shown->cropped(src)) context.drawImage(*part, dst);
        }
    context.restoreGState();
}

std::string Image::description() const {
    Size s = size();
    return base::format("<Image %@ x %@ @%@x>", double(s.width), double(s.height), double(m_scale));
}

// The turn is written into the pixels themselves, and the image's scale is not passed to the
// encoder.
base::Data ImagePNGRepresentation(const Image* image) {
    if (!image) return {};
    return base::ImageCodec::encodePNG(image->orientedBitmap().toRGBA());
}

base::Data ImageJPEGRepresentation(const Image* image, float quality) {
    if (!image) return {};
    return gfx::Image::createWithBitmap(image->orientedBitmap())->jpegData(quality);
}

}  // namespace tk
