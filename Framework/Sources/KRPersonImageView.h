#pragma once
// The legacy card's photo: the framed picture of the person's photo (or a
// placeholder) composed from the style provider's background, mask, overlay
// and attribution images; a display picture, an editing picture and an
// add-photo placeholder, swapped when the card enters or leaves editing; copy
// and paste of the photo through the edit menu.
//
// The photo's data comes from the card's image data delegate. A copied photo
// fills the general pasteboard with two items: the JPEG item (the first of
// formats 2, 4, 1, 0 the person has) and the system's own item, a property
// list of the data of each format under "0", "1", "2", "4" and its crop under
// "<format>-cropRect" (keys "x", "y", "w", "h"). Paste takes that list, or
// else a PNG or JPEG picture; the pasteboard is outside data, so only what
// decodes as a picture of a sane size is taken. Pasting writes into every
// writable linked person and saves at once.

#include "KRAppearanceTypes.h"
#include "KRClippingImageView.h"
#include "KRPasteboardControl.h"
#include "KRPersonImageDataDelegate.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Toolkit/ImageView.h"

#include <array>
#include <string_view>

class KRPersonImageView : public KRPasteboardControl {
public:
    // The pasteboard's own photo item and a list larger than this is refused.
    static constexpr size_t kMaximumPasteboardPhotoBytes = 16 * 1024 * 1024;
    // JPEG quality of a pasted picture.
    static constexpr float kPastedJPEGQuality = 0.8f;

    static base::Ref<KRPersonImageView> initWithFrame_styleProvider(const tk::Rect& frame,
                                                                    base::RefPtr<KRStyleProviderProtocol> provider) {
        return base::adoptRef(new KRPersonImageView(frame, std::move(provider)));
    }

    // The framework bundle's image of that name, owned by the caller, or
    // nothing when the bundle has none.
    static KRImageRef newImageWithName(std::string_view name);

    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);
    KRUIPerson* displayedPerson() const { return m_displayedPerson.get(); }
    void setDisplayedPerson(base::RefPtr<KRUIPerson> person);
    bool isEditing() const { return m_isEditing; }
    // Reflows at once; the only way interaction changes.
    void setIsEditing_animate(bool editing, bool animate);
    bool multiplePhotoBackdropEnabled() const { return m_multiplePhotoBackdropEnabled; }
    void setMultiplePhotoBackdropEnabled(bool enabled);
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    KRPersonImageDataDelegate* imageDataDelegate() const { return m_imageDataDelegate.unsafeGet(); }
    void setImageDataDelegate(KRPersonImageDataDelegate* delegate) { m_imageDataDelegate = delegate; }

    KRImageRef maskImage() const;
    KRImageRef backgroundImage() const;
    KRImageRef overlayImage() const;
    KRImageRef attributionImage() const;

    // The views, made on first use.
    tk::ImageView* displayImageView();
    tk::ImageView* editingImageView();
    KRClippingImageView* emptyView();
    KRClippingImageView* copyMenuMaskView();
    // The decoded picture of format 0, or none.
    tk::Image* personImage() const { return m_personImage.get(); }

    void setNeedsReload();
    void setNeedsReflow();
    void layoutSubviews() override;
    void reload();
    void reflow();
    // The format-0 picture of the person, decoded; none without data.
    KRImageRef copyDefaultImageForPerson(KRUIPerson* person);
    KRImageRef framedPhoto();

    bool krShouldShowMenu() override;
    void krMenuControllerWillShow(tk::MenuController& menu) override;
    void krMenuControllerWillHide() override;
    bool canPerformAction_withSender(const std::string& action, base::Object* sender) const override;
    void copy(base::Object* sender) override;
    void paste(base::Object* sender) override;
    // What paste: does; NO when nothing usable was on the pasteboard, a
    // person refused the photo or the save failed (logged).
    bool pastePhotoFromPasteboard();

private:
    KRPersonImageView(const tk::Rect& frame, base::RefPtr<KRStyleProviderProtocol> provider);

    struct PastedFormat {
        KRImageData data;
        KRRect cropRect;
    };
    using PastedFormats = std::array<PastedFormat, kKRImageFormatCount>;
    bool readPhotoDictionary(PastedFormats& formats) const;
    bool readPlainPicture(PastedFormats& formats) const;
    base::Dictionary newDictionaryWithImageData() const;
    void drawEditLabel(gfx::BitmapContext& context, const tk::Rect& frame) const;
    base::Ref<tk::ImageView> makeImageView(float alpha);
    base::Ref<KRClippingImageView> makeClippingView(KRImageRef image);

    base::RefPtr<tk::ImageView> m_displayImageView, m_editingImageView;
    base::RefPtr<KRClippingImageView> m_emptyView, m_copyMenuMaskView;
    KRImageRef m_personImage;
    bool m_isEditing = false;
    bool m_needsReflow = false;
    bool m_needsReload = true;
    bool m_allowsEditing = false;
    bool m_multiplePhotoBackdropEnabled = false;
    base::RefPtr<KRUIPerson> m_displayedPerson;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    base::WeakDelegate<KRPersonImageDataDelegate> m_imageDataDelegate;
};
