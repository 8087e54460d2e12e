#include "KRPersonImageView.h"

#include "Categories/Image+Tinting.h"
#include "KRFrameworkBundles.h"
#include "KRImageAdditions.h"

#include "Base/Format.h"
#include "Base/Log.h"
#include "Base/PropertyList.h"
#include "ContactsDatabase/KRDynamicLoader.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRRecord.h"
#include "Drawing/BitmapContext.h"
#include "Services/PhotoLibrary.h"
#include "Toolkit/Font.h"
#include "Toolkit/Pasteboard.h"
#include "Toolkit/Screen.h"
#include "Toolkit/ViewAnimation.h"

#include <algorithm>
#include <cmath>

using base::Ref;
using base::RefPtr;

namespace {

// The key of format 2 is "2", and its crop sits under "2-cropRect". Copying and pasting both build
// their keys here, so a change to either form stops earlier copies from being read.
std::string formatKey(int format) { return base::format("%d", format); }
std::string cropKey(int format) { return base::format("%@-%@", formatKey(format), "cropRect"); }

// The formats copied as the plain JPEG item, in order of preference.
constexpr int kPlainItemFormats[] = {kKRImageFormatOriginal, kKRImageFormatLargeFullScreen, kKRImageFormatFullScreen,
                                     kKRImageFormatThumbnail};

// The picture when the data is a PNG or JPEG that decodes within the codec's limits.
KRImageRef decodedPicture(const base::Data& data) {
    // The limit applies to the encoded bytes and comes before the decoder sees them. Empty data,
    // data over the limit and data of an unrecognised format all end as no picture.
    if (data.empty() || data.size() > KRPersonImageView::kMaximumPasteboardPhotoBytes) return nullptr;
    if (!base::ImageCodec::sniffFormat(data)) return nullptr;
    return tk::Image::imageWithData(data);
}

// The rectangle of a crop dictionary whose four numbers are all finite.
std::optional<KRRect> finiteCropRect(const base::Value& value) {
    // One unusable number refuses the whole rectangle. Negative numbers pass here, because
    // clampedToPicture deals with them once the picture's size is known.
    const base::Dictionary* dictionary = value.asDictionary();
    if (!dictionary) return std::nullopt;
    for (const char* key : {"x", "y", "w", "h"}) {
        const base::Value& number = dictionary->get(key);
        if (!number.isInteger() && !number.isReal()) return std::nullopt;
        // A number that cannot be read as a real becomes NAN, so the finiteness test below refuses
        // it as well. The bound of 1e9 also keeps out finite but absurd values.
        const double n = number.asReal().value_or(NAN);
        if (!std::isfinite(n) || std::fabs(n) > 1e9) return std::nullopt;
    }
    return KRImageAdditions::rectFromDictionary(*dictionary);
}

// The crop limited to the picture's pixels.
KRRect clampedToPicture(const KRRect& crop, const tk::Image& picture) {
    // The origin is limited first, so the room left for the width and height cannot be negative.
    // In a 100 by 80 picture, a crop at (90, -5) of 30 by 200 becomes one at (90, 0) of 10 by 80.
    const tk::Size size = picture.pixelSize();
    const float x = std::clamp(crop.origin.x, 0.f, size.width);
    const float y = std::clamp(crop.origin.y, 0.f, size.height);
    const float w = std::clamp(crop.size.width, 0.f, size.width - x);
    const float h = std::clamp(crop.size.height, 0.f, size.height - y);
    return tk::makeRect(x, y, w, h);
}

// The largest square in the middle of a picture.
svc::PixelRect centredSquare(double width, double height) {
    // Rounding the origin down keeps it on a whole pixel: a 101 by 50 picture gives a square of
    // side 50 at x 25, y 0.
    const double side = std::min(width, height);
    return {std::floor((width - side) / 2), std::floor((height - side) / 2), side, side};
}

// Each word holds alpha in its top byte, then red, green and blue, while the service's picture
// wants red, green, blue, alpha. The shifts 16, 8, 0, 24 reorder them, so 0x80402010 is stored as
// 40 20 10 80.
svc::Picture pictureOf(const tk::Image& image) {
    const gfx::Bitmap bitmap = image.CGImage().bitmap();
    svc::Picture picture{bitmap.width(), bitmap.height(), {}};
    picture.rgba.reserve(bitmap.words().size() * 4);
    for (uint32_t argb : bitmap.words())
        for (int shift : {16, 8, 0, 24}) picture.rgba.push_back(uint8_t(argb >> shift));
    return picture;
}

// The reverse of pictureOf: four bytes are packed back into one alpha-first word. A picture
// without area gives none, which the caller takes as no thumbnail. The scale of 1 makes one pixel
// one point.
RefPtr<tk::Image> imageOf(const svc::Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return nullptr;
    gfx::Bitmap bitmap(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.pixel(x, y);
            bitmap.setPremultiplied(x, y, uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return tk::Image::imageWithCGImage_scale_orientation(gfx::Image::createWithBitmap(bitmap), 1, tk::ImageOrientationUp);
}

// The photo library, loaded on first use; none (logged) when it cannot be.
svc::PhotoLibraryService* photoLibrary() {
    std::string error;
    // No failure is remembered here, so a later call tries the load again and logs again. Callers
    // must handle a null result at every call.
    if (!KRDynamicLoader::loadLibraryAtPath(kKRPhotoLibraryPath, nullptr, &error)) {
        KR_LOG_ERROR(base::format("Could not load %@: %@", kKRPhotoLibraryPath, error));
        return nullptr;
    }
    return &svc::PhotoLibrary::get();
}

}  // namespace

KRImageRef KRPersonImageView::newImageWithName(std::string_view name) { return Tinting::kr_imageNamed(name); }

KRPersonImageView::KRPersonImageView(const tk::Rect& frame, RefPtr<KRStyleProviderProtocol> provider)
    : KRPasteboardControl(frame), m_styleProvider(std::move(provider)) {}

// ---- Settings ----------------------------------------------------------------------------

void KRPersonImageView::setStyleProvider(RefPtr<KRStyleProviderProtocol> provider) {
    // Setting the same provider again keeps the existing views.
    if (provider == m_styleProvider) return;
    m_styleProvider = std::move(provider);
    // The placeholder and menu mask take their images from the provider when they are made, so
    // views made for the old provider are dropped. The getters build new ones at the next use.
    for (tk::View* view : {static_cast<tk::View*>(m_displayImageView.get()),
                           static_cast<tk::View*>(m_editingImageView.get()), static_cast<tk::View*>(m_emptyView.get())})
        if (view) view->removeFromSuperview();
    m_displayImageView = nullptr;
    m_editingImageView = nullptr;
    m_emptyView = nullptr;
    m_copyMenuMaskView = nullptr;
}

void KRPersonImageView::setDisplayedPerson(RefPtr<KRUIPerson> person) {
    // People are compared by identity. Setting the same object again does not fetch its photo
    // anew; a changed photo of the same person needs a reload.
    if (person == m_displayedPerson) return;
    m_displayedPerson = std::move(person);
    // Cleared at once rather than at the next layout, so that personImage() does not hand out the
    // previous person's picture in between.
    m_personImage = nullptr;
    setNeedsReload();
}

void KRPersonImageView::setIsEditing_animate(bool editing, bool) {
    if (editing == m_isEditing) return;
    // The flag must change before the reflow, which reads it to choose the views, the overlay and
    // the label.
    m_isEditing = editing;
    setUserInteractionEnabled(editing);
    reflow();
}

void KRPersonImageView::setMultiplePhotoBackdropEnabled(bool enabled) {
    if (enabled == m_multiplePhotoBackdropEnabled) return;
    m_multiplePhotoBackdropEnabled = enabled;
    // The flag selects only the background, mask and overlay, so the photo is not fetched again,
    // and the redraw can wait for the next layout.
    setNeedsReflow();
}

// ---- Style images ------------------------------------------------------------------------

KRImageRef KRPersonImageView::maskImage() const {
    if (!m_styleProvider) return nullptr;
    return m_multiplePhotoBackdropEnabled ? m_styleProvider->cardPhotoMaskMultipleImage()
                                          : m_styleProvider->cardPhotoMaskImage();
}

KRImageRef KRPersonImageView::backgroundImage() const {
    if (!m_styleProvider) return nullptr;
    return m_multiplePhotoBackdropEnabled ? m_styleProvider->cardPhotoEditMultiplePhotoBackdropImage()
                                          : m_styleProvider->cardPhotoBackgroundImage();
}

KRImageRef KRPersonImageView::overlayImage() const {
    if (!m_styleProvider) return nullptr;
    // Outside editing there is a single overlay, whatever the backdrop flag says; the flag counts
    // only while editing.
    if (!m_isEditing) return m_styleProvider->cardPhotoOverlayImage();
    return m_multiplePhotoBackdropEnabled ? m_styleProvider->cardPhotoEditMultipleOverlayImage()
                                          : m_styleProvider->cardPhotoEditOverlayImage();
}

KRImageRef KRPersonImageView::attributionImage() const {
    if (!m_styleProvider || !m_displayedPerson || !m_displayedPerson->isFromFacebook()) return nullptr;
    return m_styleProvider->cardPhotoFacebookAttributionImage();
}

// ---- Views -------------------------------------------------------------------------------

Ref<tk::ImageView> KRPersonImageView::makeImageView(float alpha) {
    Ref<tk::ImageView> view = tk::ImageView::initWithFrame(bounds());
    // The framed picture can be larger than the bounds when the background image is. Centring
    // shows it at its own size, with the surplus hanging over evenly on the sides instead of being
    // squeezed in.
    view->setContentMode(tk::ViewContentModeCenter);
    view->setUserInteractionEnabled(false);
    view->setAlpha(alpha);
    addSubview(view.ptr());
    return view;
}

Ref<KRClippingImageView> KRPersonImageView::makeClippingView(KRImageRef image) {
    // The view is not added to a parent here, because the two callers differ: the placeholder is
    // added when made, the menu mask only while the menu shows.
    Ref<KRClippingImageView> view = KRClippingImageView::initWithImage(std::move(image));
    view->setFrame(bounds());
    view->setStyleProvider(m_styleProvider);
    view->setOpaque(false);
    return view;
}

tk::ImageView* KRPersonImageView::displayImageView() {
    // Asking for the view creates it and adds it as a subview. Code that only wants to know
    // whether it exists must test the member instead, as reflow does.
    if (!m_displayImageView) m_displayImageView = makeImageView(1);
    return m_displayImageView.get();
}

tk::ImageView* KRPersonImageView::editingImageView() {
    // Starts transparent, so merely creating it covers nothing; reflow raises its alpha when it
    // takes part in a swap.
    if (!m_editingImageView) m_editingImageView = makeImageView(0);
    return m_editingImageView.get();
}

KRClippingImageView* KRPersonImageView::emptyView() {
    if (!m_emptyView) {
        m_emptyView = makeClippingView(m_styleProvider ? m_styleProvider->cardPhotoEditPlaceholderImage() : nullptr);
        m_emptyView->setLabel(KRLocalizedFrameworkString("PHOTO_ADD_LABEL"));
        m_emptyView->setUserInteractionEnabled(false);
        addSubview(m_emptyView.get());
    }
    return m_emptyView.get();
}

KRClippingImageView* KRPersonImageView::copyMenuMaskView() {
    if (!m_copyMenuMaskView)
        m_copyMenuMaskView =
            makeClippingView(m_styleProvider ? m_styleProvider->cardPhotoPasteboardMaskImage() : nullptr);
    return m_copyMenuMaskView.get();
}

// ---- Reload and reflow -------------------------------------------------------------------

void KRPersonImageView::setNeedsReload() {
    m_needsReload = true;
    setNeedsLayout();
}

void KRPersonImageView::setNeedsReflow() {
    m_needsReflow = true;
    setNeedsLayout();
}

void KRPersonImageView::layoutSubviews() {
    // The reload goes first because it reflows and clears m_needsReflow itself. With both flags
    // set, the frame is therefore drawn once, not twice.
    if (m_needsReload) reload();
    if (m_needsReflow) reflow();
}

void KRPersonImageView::reload() {
    // The old picture is let go before the new one is fetched and decoded.
    m_personImage = nullptr;
    m_personImage = copyDefaultImageForPerson(m_displayedPerson.get());
    reflow();
    m_needsReload = false;
}

KRImageRef KRPersonImageView::copyDefaultImageForPerson(KRUIPerson* person) {
    if (!person) return nullptr;
    std::optional<base::Data> data;
    // A live delegate has the final word: when it has no thumbnail for the person, the result is
    // none, and the person's own thumbnail is not tried. The crop is not asked for, hence the null
    // pointer.
    if (auto delegate = m_imageDataDelegate.lock()) {
        if (KRImageData format0 =
                delegate->imageDataWithFormat_cropRect_forPerson(kKRImageFormatThumbnail, nullptr, person))
            data = *format0;
    } else if (m_displayedPerson) {
        data = m_displayedPerson->preferredPhotoThumbnail();
    }
    return data ? tk::Image::imageWithData(*data) : nullptr;
}

void KRPersonImageView::reflow() {
    // Holds a reference so that this object lasts to the end of the method even if one of the
    // calls below drops its last other owner.
    Ref keep(*this);
    KRImageRef framed = framedPhoto();
    (m_isEditing ? editingImageView() : displayImageView())->setImage(framed);

    tk::View* leaving = nullptr;
    tk::View* entering = nullptr;
    // Two questions pick the pair to swap: is there a photo, and is the card being edited. The
    // entering view is the editing picture, the display picture or, when editing without a photo,
    // the placeholder. The two views of a pair are never the same one.
    if (m_personImage) {
        if (m_isEditing) {
            // While editing, the placeholder may be what is on screen, for instance when a photo
            // has just been pasted into an empty card. It then leaves; otherwise the display
            // picture does.
            leaving =
                m_emptyView && m_emptyView->superview() ? static_cast<tk::View*>(m_emptyView.get()) : displayImageView();
            entering = editingImageView();
        } else {
            leaving = editingImageView();
            entering = displayImageView();
        }
    } else if (m_isEditing) {
        // If the display picture has already been swapped out, the editing picture is the one that
        // has to make way for the placeholder.
        leaving = m_displayImageView && m_displayImageView->superview() ? displayImageView() : editingImageView();
        entering = emptyView();
    } else {
        leaving = emptyView();
        entering = displayImageView();
    }
    // Both views need full alpha, since the editing picture is made transparent and would
    // otherwise stay unseen after the swap.
    leaving->setAlpha(1);
    entering->setAlpha(1);
    tk::View::transitionFromView_toView_duration_options_completion(
        leaving, entering, 0, tk::ViewAnimationOptionTransitionCrossDissolve, nullptr);
    m_needsReflow = false;
}

KRImageRef KRPersonImageView::framedPhoto() {
    if (!m_styleProvider) return nullptr;
    KRImageRef picture = m_personImage;
    if (!picture) {
        if (m_isEditing || !m_displayedPerson || !m_styleProvider->shouldShowCardPhotoPlaceholder()) return nullptr;
        const int kind = m_displayedPerson->kind();
        if (kind == 1) picture = m_styleProvider->cardPlaceholderCompanyImage();
        else if (kind == 0) picture = m_styleProvider->cardPlaceholderPersonImage();
        if (!picture) return nullptr;
    }
    const KRImageRef background = backgroundImage();
    const tk::Rect b = bounds();
    // The background sets the size of the result and may exceed the view; without one the view's
    // own size is used. An empty canvas is refused before a context is made.
    const tk::Rect canvas = background ? tk::Rect{tk::Point{}, background->size()} : b;
    if (canvas.size.width <= 0 || canvas.size.height <= 0) return nullptr;
    // Centres the photo area in the canvas on whole points. With a 70 by 70 background and 64 by
    // 64 bounds, dx and dy are 3 and the photo area is 64 by 64 at (3, 3). A border of 2 and no
    // offset then put the picture at (5, 5), 60 by 60.
    const float dx = std::floor((canvas.size.width - b.size.width) * 0.5f);
    const float dy = std::floor((canvas.size.height - b.size.height) * 0.5f);
    const tk::Rect photoFrame = tk::rectInset(canvas, dx, dy);
    const float border = m_styleProvider->cardPhotoFrameBorderSize();
    const KROffset offset = m_styleProvider->cardPhotoOffset();
    const tk::Rect pictureFrame = tk::rectOffset(tk::rectInset(photoFrame, border, border), offset.width, offset.height);

    const float scale = tk::Screen::mainScreen().scale();
    // The context is made at the screen's scale, and the finished image carries the same scale, so
    // its size in points equals the canvas.
    RefPtr<gfx::BitmapContext> context = gfx::BitmapContext::create(canvas.size, scale);
    if (!context) return nullptr;
    // The order of drawing is the layering. The background lies underneath and is not clipped, so
    // it must come before the mask.
    if (background) background->drawInRect(*context, canvas);
    context->saveGState();
    // The mask covers the photo area, not the smaller picture frame, and cuts both the picture and
    // the overlay.
    if (const KRImageRef mask = maskImage()) context->clipToMask(photoFrame, mask->CGImage());
    picture->drawInRect(*context, pictureFrame);
    if (const KRImageRef overlay = overlayImage()) overlay->drawInRect(*context, photoFrame);
    // Ends the clipping, so that the attribution and the edit label below are drawn whole.
    context->restoreGState();
    if (const KRImageRef attribution = attributionImage(); attribution && !m_isEditing)
        attribution->drawInRect(*context, photoFrame);
    if (m_isEditing && m_personImage) drawEditLabel(*context, pictureFrame);
    return tk::Image::imageWithCGImage_scale_orientation(context->makeImage(), scale, tk::ImageOrientationUp);
}

void KRPersonImageView::drawEditLabel(gfx::BitmapContext& context, const tk::Rect& frame) const {
    const std::string text = KRLocalizedFrameworkString("PHOTO_EDIT_LABEL");
    const Ref<tk::Font> font = tk::Font::boldSystemFontOfSize(12);
    // Starts at the wished size and receives the size that fits. The text may shrink from 12 to 8
    // points to stay within the frame's width less 4, and it is then drawn in a font of that very
    // size.
    float used = 12;
    const tk::Size size = font->sizeOfString_minFontSize_actualFontSize_forWidth(text, 8, &used, frame.size.width - 4);
    const Ref<tk::Font> drawn = font->fontWithSize(used);
    // The provider is used without a test, so this may be called only after framedPhoto has
    // checked that there is one.
    const float border = m_styleProvider->cardPhotoFrameBorderSize();
    const float x = frame.origin.x + (frame.size.width - size.width) * 0.5f;
    // Centres the text in a strip 15 points high that ends one border width above the frame's
    // bottom. For a frame at y 5 with height 60, border 2 and text 13 high, y is 5 + 60 - 15 - 2 +
    // 1 = 49.
    const float y = frame.origin.y + frame.size.height - 15 - border + (15 - size.height) * 0.5f;
    const tk::Rect line = tk::makeRect(x, y, size.width, size.height);
    // The half-transparent black copy, one point lower, goes first so that the white text lies
    // over it as over a shadow.
    context.drawTextInRect(text, tk::rectOffset(line, 0, 1), drawn->drawingFont(), gfx::Color(0, 0, 0, 0.5f));
    context.drawTextInRect(text, line, drawn->drawingFont(), gfx::Color(1, 1, 1, 1));
}

// ---- Edit menu ---------------------------------------------------------------------------

bool KRPersonImageView::krShouldShowMenu() {
    return canPerformAction_withSender("copy", nullptr) || canPerformAction_withSender("paste", nullptr);
}

void KRPersonImageView::krMenuControllerWillShow(tk::MenuController& menu) {
    // The mask view is a subview only while the menu is up; krMenuControllerWillHide takes it out
    // again.
    addSubview(copyMenuMaskView());
    menu.setTargetRect_inView(bounds(), this);
}

void KRPersonImageView::krMenuControllerWillHide() {
    // Tests the member rather than calling the getter, which would build a view just to remove it.
    if (m_copyMenuMaskView) m_copyMenuMaskView->removeFromSuperview();
}

bool KRPersonImageView::canPerformAction_withSender(const std::string& action, base::Object*) const {
    auto delegate = m_imageDataDelegate.lock();
    if (!delegate) return false;
    if (action == "copy" || action == "copy:") {
        // Copying concerns the person the delegate names, which need not be the displayed one.
        RefPtr<KRUIPerson> shown = delegate->personForImageData();
        return shown && delegate->hasImageDataForPerson(shown.get());
    }
    if (action == "paste" || action == "paste:") {
        // Depends on m_allowsEditing, not on whether the card is being edited now. Only the
        // pasteboard's types are looked at here, so paste can be offered and still find nothing
        // that decodes.
        return m_allowsEditing && !delegate->writablePeople().empty() &&
               tk::Pasteboard::generalPasteboard().containsPasteboardTypes(
                   {tk::PasteboardTypePNG, tk::PasteboardTypeJPEG, tk::PasteboardImageDataKey});
    }
    return false;
}

base::Dictionary KRPersonImageView::newDictionaryWithImageData() const {
    base::Dictionary dictionary;
    auto delegate = m_imageDataDelegate.lock();
    RefPtr<KRUIPerson> shown = delegate ? delegate->personForImageData() : nullptr;
    // An empty dictionary stands for no delegate, no person or no photo, and copy then leaves the
    // pasteboard alone.
    if (!shown || !delegate->hasImageDataForPerson(shown.get())) return dictionary;
    KRImageAdditions::forEachImageFormat([&](int format) {
        KRRect crop;
        KRImageData data = delegate->imageDataWithFormat_cropRect_forPerson(format, &crop, shown.get());
        // Leaves only the lambda: a format without data gets neither key, and the next format is
        // tried.
        if (!data) return;
        dictionary.set(formatKey(format), base::Value(*data));
        dictionary.set(cropKey(format), base::Value(KRImageAdditions::newDictionaryFromRect(crop)));
    });
    return dictionary;
}

void KRPersonImageView::copy(base::Object*) {
    const base::Dictionary dictionary = newDictionaryWithImageData();
    const base::Value* plain = nullptr;
    // Takes the first preferred format the person has; with only 0 and 4 present, 4 becomes the
    // plain item. The pointer refers into the dictionary, which must therefore stay alive and
    // unchanged until the items are set.
    for (int format : kPlainItemFormats)
        if ((plain = dictionary.find(formatKey(format)))) break;
    if (!plain) return;
    // The list is built before the pasteboard is touched, so a failure here keeps the earlier
    // contents.
    std::optional<std::string> list = base::PropertyList::serialize(base::Value(dictionary));
    if (!list) return;
    tk::Pasteboard::generalPasteboard().setItems({base::Dictionary{{tk::PasteboardTypeJPEG, *plain}},
                                                  base::Dictionary{{tk::PasteboardImageDataKey, base::Value(*list)}}});
}

// ---- Paste -------------------------------------------------------------------------------

bool KRPersonImageView::readPhotoDictionary(PastedFormats& formats) const {
    const std::vector<base::Value> values =
        tk::Pasteboard::generalPasteboard().valuesForPasteboardType(tk::PasteboardImageDataKey);
    if (values.empty()) return false;
    // The text is only a view into the last of the values, so that vector must outlive the
    // parsing. The list is accepted as a string or as raw data.
    std::string_view text;
    if (const std::string* string = values.back().asString()) text = *string;
    else if (const base::Data* data = values.back().asData())
        text = std::string_view(reinterpret_cast<const char*>(data->data()), data->size());
    if (text.empty() || text.size() > kMaximumPasteboardPhotoBytes) return false;
    // Size and nesting are limited because the list may come from any program. The format entries
    // and their crop dictionaries need little depth.
    base::PropertyList::Limits limits;
    limits.maxBytes = kMaximumPasteboardPhotoBytes;
    limits.maxDepth = 4;
    std::optional<base::Value> list = base::PropertyList::parse(text, nullptr, limits);
    const base::Dictionary* dictionary = list ? list->asDictionary() : nullptr;
    if (!dictionary) return false;
    bool hasData = false;
    KRImageAdditions::forEachImageFormat([&](int format) {
        const base::Value* value = dictionary->find(formatKey(format));
        const base::Data* data = value ? value->asData() : nullptr;
        if (!data) return;
        KRImageRef picture = decodedPicture(*data);
        if (!picture) return;
        KRRect crop;
        if (const base::Value* cropValue = dictionary->find(cropKey(format))) {
            std::optional<KRRect> finite = finiteCropRect(*cropValue);
            // A crop that is present but unusable drops its format altogether, while an absent
            // crop leaves the default rectangle. The other formats are still read in both cases.
            if (!finite) return;
            crop = clampedToPicture(*finite, *picture);
        }
        // The bytes are kept as they came; decoding served only to check them and to learn the
        // size. A slot is filled only together with hasData, so a false result leaves the array
        // untouched for readPlainPicture.
        formats[size_t(KRSlotForImageFormat(format))] = {KRMakeImageData(*data), crop};
        hasData = true;
    });
    return hasData;
}

bool KRPersonImageView::readPlainPicture(PastedFormats& formats) const {
    const tk::Pasteboard& pasteboard = tk::Pasteboard::generalPasteboard();
    for (const char* type : {tk::PasteboardTypePNG, tk::PasteboardTypeJPEG}) {
        const KRImageRef picture = decodedPicture(pasteboard.imageDataForType(type));
        // A PNG that is missing or does not decode gives way to the JPEG.
        if (!picture) continue;
        const tk::Size size = picture->pixelSize();
        svc::PhotoLibraryService* library = photoLibrary();
        // Without the library a centred square stands in for its proposal.
        const svc::PixelRect square =
            library ? library->proposedSquareCrop(size.width, size.height) : centredSquare(size.width, size.height);
        // The proposed square is cut to the picture's pixels like any other crop, whichever of the
        // two sources it came from.
        const KRRect crop = clampedToPicture(
            tk::makeRect(float(square.x), float(square.y), float(square.width), float(square.height)), *picture);
        // The original is stored whole and encoded anew as JPEG, even when a PNG was pasted; the
        // square goes beside it as the crop.
        formats[size_t(KRSlotForImageFormat(kKRImageFormatOriginal))] = {
            KRMakeImageData(tk::ImageJPEGRepresentation(picture.get(), kPastedJPEGQuality)), crop};
        // Without the library the database makes format 0 from the square crop when it saves.
        const int side = int(std::lround((m_styleProvider ? m_styleProvider->personViewHeaderImageWidth() : 0) *
                                         tk::Screen::mainScreen().scale()));
        if (library && side > 0) {
            // The thumbnail is already cut to the square, so it is stored with an empty crop. If
            // it cannot be made, the paste still succeeds with the original alone.
            if (RefPtr<tk::Image> thumbnail = imageOf(library->croppedPicture(
                    pictureOf(*picture), {crop.origin.x, crop.origin.y, crop.size.width, crop.size.height}, side)))
                formats[size_t(KRSlotForImageFormat(kKRImageFormatThumbnail))] = {
                    KRMakeImageData(tk::ImageJPEGRepresentation(thumbnail.get(), kPastedJPEGQuality)), KRRect()};
        }
        return true;
    }
    return false;
}

void KRPersonImageView::paste(base::Object*) { pastePhotoFromPasteboard(); }

bool KRPersonImageView::pastePhotoFromPasteboard() {
    if (!m_displayedPerson) return false;
    // The delegate's callbacks below may let go of this view, so a reference is held until the
    // result is returned.
    Ref keep(*this);
    auto delegate = m_imageDataDelegate.lock();
    if (!delegate) return false;
    PastedFormats formats;
    // The property list is preferred, as it can carry several formats with their crops; the plain
    // picture is read only when the list gives nothing usable.
    if (!readPhotoDictionary(formats) && !readPlainPicture(formats)) return false;

    bool written = true;
    for (const Ref<KRUIPerson>& person : delegate->writablePeople()) {
        // Each format is passed on for each person, including those the pasteboard did not supply,
        // whose data and crop are empty. A refusal is noted, but the remaining formats and people
        // are still written.
        KRImageAdditions::forEachImageFormat([&](int format) {
            const PastedFormat& pasted = formats[size_t(KRSlotForImageFormat(format))];
            if (!KRPersonSetImageDataAndTruncatedCropRect(person->record(), format, pasted.data, pasted.cropRect))
                written = false;
        });
    }
    if (!written) KR_LOG_ERROR("A pasted photo could not be written into every linked card");
    bool saved = true;
    // The save goes through the kinroll of the displayed person's record. Without one nothing is
    // saved here, and the result rests on the writes alone.
    if (KRKinrollRef kinroll = KRCGetKinrollForRecord(m_displayedPerson->record())) {
        // The delegate must hear of the save before it happens.
        delegate->imageWillSave();
        RefPtr<KRError> error;
        saved = KRKinrollSave(kinroll, &error);
        if (!saved)
            KR_LOG_ERROR(
                base::format("A pasted photo could not be saved: %@", error ? error->errorDescription() : std::string()));
    }
    // Runs even after a failed write or save, since some records may have changed already and the
    // delegate's picture data would be out of date.
    delegate->refreshImageData();
    return written && saved;
}
