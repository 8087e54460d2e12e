/*
 * Shows a contact's photo as a circle and, in editing, lets the user take, choose, crop, paste or
 * delete one. An edit lives only in the view: m_state says which kind it is,
 * m_currentThumbnailImage is the picture shown, and m_photoPickerInfo or m_currentImage holds the
 * data behind it. Each edit sets these together and then calls updatePhoto. saveEdits writes the
 * result to the writable linked contacts, while reloadPhoto throws it away, so saving has to come
 * before setEditing changes the mode.
 */
#include "KPUIContact/KRContactPhotoView.h"

#include "Base/Assert.h"
#include "Base/NotificationCenter.h"
#include "Base/Once.h"
#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Image+KRUIBundle.h"
#include "ContactsDatabase/KRImage.h"
#include "KRActionSheet.h"
#include "KRFrameworkBundles.h"
#include "KRHostSwitches.h"
#include "KRImageAdditions.h"
#include "KRPixelAlignment.h"
#include "Toolkit/Accessibility.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/Font.h"
#include "Toolkit/GestureRecognizer.h"
#include "Toolkit/Layer.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Pasteboard.h"
#include "Toolkit/Window.h"

#include <cmath>
#include <limits>

namespace {

base::Data jpegOf(const tk::Image* image) { return tk::ImageJPEGRepresentation(image, KRContactPhotoView::kJPEGQuality); }

base::RefPtr<tk::Image> imageIn(const base::Dictionary& info, const char* key) {
    return KRImageAdditions::pickedImage(info, key);
}
tk::Rect cropRectIn(const base::Dictionary& info) { return KRImageAdditions::pickedCropRect(info); }
std::optional<base::Data> originalDataIn(const base::Dictionary& info) {
    return KRImageAdditions::pickedOriginalData(info);
}

}  // namespace

// The order counts: paste tries the types from the front, so PNG wins when the pasteboard offers
// both.
const std::vector<std::string>& KRContactPhotoView::supportedPasteboardTypes() {
    static base::OnceValue<std::vector<std::string>> types;
    return types.get([] { return std::vector<std::string>{tk::PasteboardTypePNG, tk::PasteboardTypeJPEG}; });
}

base::Ref<KRContactPhotoView> KRContactPhotoView::initWithContact_frame(base::RefPtr<KPContact> contact,
                                                                        const tk::Rect& frame) {
    return base::adoptRef(new KRContactPhotoView(std::move(contact), frame));
}

KRContactPhotoView::KRContactPhotoView(base::RefPtr<KPContact> contact, const tk::Rect& frame)
    : tk::Control(frame), m_contact(std::move(contact)),
      m_contactImageView(tk::ImageView::initWithFrame(tk::Rect(0, 0, kPhotoSide, kPhotoSide))),
      m_addPhotoLabel(tk::Label::create()), m_editPhotoLabel(tk::Label::create()) {
    // Decoded first because updatePhoto, at the end of the constructor, shows this image and picks
    // the caption by whether it is null.
    m_currentThumbnailImage = thumbnailOf(m_contact.get());

    m_contactImageView->setContentMode(tk::ViewContentModeScaleAspectFill);
    // Half the side as radius turns the square into a circle; without the clipping below, the
    // picture's corners would still show.
    m_contactImageView->layer()->setCornerRadius(kPhotoSide / 2);
    m_contactImageView->setClipsToBounds(true);
    addSubview(m_contactImageView.ptr());

    m_addPhotoLabel->setFrame(bounds());
    m_addPhotoLabel->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    m_addPhotoLabel->setTextColor(tintColor());
    m_addPhotoLabel->setTextAlignment(tk::TextAlignmentCenter);
    m_addPhotoLabel->setFont(tk::Font::systemFontOfSize(13));
    m_addPhotoLabel->setNumberOfLines(3);
    m_addPhotoLabel->setText(KRLocalizedFrameworkString("PHOTO_ADD_LABEL"));
    m_addPhotoLabel->setHidden(true);
    m_addPhotoLabel->sizeToFit();
    addSubview(m_addPhotoLabel.ptr());

    m_editPhotoLabel->setTextColor(tintColor());
    m_editPhotoLabel->setTextAlignment(tk::TextAlignmentCenter);
    m_editPhotoLabel->setFont(tk::Font::preferredFontForTextStyle(tk::FontTextStyleFootnote));
    m_editPhotoLabel->setText(KRLocalizedFrameworkString("PHOTO_EDIT_LABEL"));
    m_editPhotoLabel->setHidden(true);
    // layoutSubviews keeps this size and only moves the label, so a new text or font needs another
    // sizeToFit.
    m_editPhotoLabel->sizeToFit();
    addSubview(m_editPhotoLabel.ptr());

    addGestureRecognizer(tk::TapGestureRecognizer::initWithTarget_action(
                             this, tk::Selector::make("tapGesture:", &KRContactPhotoView::tapGesture))
                             .ptr());
    addGestureRecognizer(tk::LongPressGestureRecognizer::initWithTarget_action(
                             this, tk::Selector::make("longPressGesture:", &KRContactPhotoView::longPressGesture))
                             .ptr());
    // The notification comes from the shared menu controller, whichever view opened the menu, so
    // menuWillHide has to check that this view is concerned.
    m_menuObserver = base::NotificationCenter::defaultCenter().addObserver(
        tk::MenuControllerWillHideMenuNotification, nullptr, [this](const base::Notification&) { menuWillHide(); });
    updatePhoto();
}

KRContactPhotoView::~KRContactPhotoView() {
    // Whoever presents the picker may hold it longer than this view lives, so it must not keep
    // calling back here.
    if (m_imagePicker) m_imagePicker->setDelegate(nullptr);
}

// Null means no photo: there is no contact, or the contact has no thumbnail.
base::RefPtr<tk::Image> KRContactPhotoView::thumbnailOf(const KPContact* contact) {
    if (!contact) return nullptr;
    std::optional<base::Data> data = contact->photoThumbnail();
    return data ? tk::Image::imageWithData(*data) : nullptr;
}

// ---- Showing the photo -------------------------------------------------------------------

void KRContactPhotoView::setEditing(bool editing) {
    // The early return protects unsaved edits: setting the same mode again must not reach
    // reloadPhoto, which drops them.
    if (editing == m_editing) return;
    m_editing = editing;
    reloadPhoto();
}

// All four fields go back together. A leftover m_photoPickerInfo, for example, would still be
// taken for the current photo by currentImageDataAndCropRect, ahead of the stored one.
void KRContactPhotoView::reloadPhoto() {
    m_currentThumbnailImage = thumbnailOf(m_contact.get());
    m_currentImage = nullptr;
    m_photoPickerInfo.reset();
    m_state = PhotoState::Stored;
    updatePhoto();
}

void KRContactPhotoView::updatePhoto() {
    updatePhotoWithImage(m_currentThumbnailImage.get());
    updateAttributionBadge();
}

// The image decides which caption applies, the edit one with a picture and the add one without.
// The mode then decides whether that caption is visible, so in display both are hidden.
void KRContactPhotoView::updatePhotoWithImage(tk::Image* image) {
    m_contactImageView->setImage(base::RefPtr<tk::Image>(image));
    tk::Label& shown = image ? *m_editPhotoLabel : *m_addPhotoLabel;
    tk::Label& hidden = image ? *m_addPhotoLabel : *m_editPhotoLabel;
    hidden.setHidden(true);
    shown.setHidden(!m_editing);
    shown.setAlpha(m_editing ? 1 : 0);
    showStateOutline();
}

// An empty circle gets a thin outline so that it can be seen; a picture needs none.
// setHighlightedFrame also calls this to undo the highlight, so the border is worked out afresh
// from the state and no earlier value has to be remembered.
void KRContactPhotoView::showStateOutline() {
    tk::Layer* layer = m_contactImageView->layer();
    if (showsImage()) {
        layer->setBorderWidth(0);
        layer->setBorderColor(nullptr);
    } else {
        layer->setBorderWidth(1);
        layer->setBorderColor(KRUIDefaultColors::cardCellSeparatorColor());
    }
}

// The badge appears in display only, and only over a picture. A unified contact that is not a
// Facebook one itself still gets it when the linked contact preferred for the photo is.
void KRContactPhotoView::updateAttributionBadge() {
    bool facebook = false;
    if (m_contact) {
        facebook = m_contact->isFacebook();
        if (!facebook && m_contact->isUnified()) facebook = m_contact->preferredContactForPhoto()->isFacebook();
    }
    if (!m_editing && m_currentThumbnailImage && facebook) {
        if (!m_attributionImageView) {
            m_attributionImageView = tk::ImageView::initWithImage(KRUIBundle::krImageNamed("facebook-icon"));
            addSubview(m_attributionImageView.get());
            // A new badge has no proper place yet; layoutSubviews gives it one. Later changes only
            // hide or show the same view.
            setNeedsLayout();
        }
        m_attributionImageView->setHidden(false);
    } else if (m_attributionImageView) {
        m_attributionImageView->setHidden(true);
    }
}

// ---- Size and layout ---------------------------------------------------------------------

float KRContactPhotoView::editLabelLineHeight() const {
    const tk::Font* font = m_editPhotoLabel->font();
    return font->lineHeight() + font->leading() + 2;
}

// The caption strip is counted in display too, where the caption is hidden, so switching modes
// does not change the view's size.
tk::Size KRContactPhotoView::intrinsicContentSize() const {
    return tk::Size{kPhotoSide, kPhotoSide + editLabelLineHeight()};
}

tk::Size KRContactPhotoView::sizeThatFits(const tk::Size&) const { return intrinsicContentSize(); }

// The picture's frame is the fixed point here: it is read, not set, and the captions and the badge
// are placed around it.
void KRContactPhotoView::layoutSubviews() {
    const tk::Rect image = m_contactImageView->frame();
    tk::Rect add = image;
    // Insets the add caption by half a point on each side: a picture 60 wide at x 0 gives a label
    // 59 wide at x 0.5, before pixel alignment.
    add.origin.x += 0.5f;
    add.origin.y += 0.5f;
    add.size.width -= 1;
    add.size.height -= 1;
    m_addPhotoLabel->setFrame(KRUIPixelAlignedRect(add, this));

    const tk::Size editSize = m_editPhotoLabel->frame().size;
    const float centreX = image.origin.x + image.size.width / 2;
    // The picture is created at y 0, so its height is also its lower edge. With a height of 60 and
    // a strip of 18, the caption is centred at 60 + 9 = 69.
    const float centreY = image.size.height + editLabelLineHeight() / 2;
    m_editPhotoLabel->setFrame(KRUIPixelAlignedRect(
        tk::Rect(centreX - editSize.width / 2, centreY - editSize.height / 2, editSize.width, editSize.height), this));

    if (m_attributionImageView) {
        // The badge sits at the left, one point above the picture's lower edge: a badge 16 high on
        // a picture 60 high starts at y 43. A missing icon gives an empty frame.
        const tk::Size badge = m_attributionImageView->image() ? m_attributionImageView->image()->size() : tk::Size{};
        m_attributionImageView->setFrame(KRUIPixelAlignedRect(
            tk::Rect(0, image.origin.y + image.size.height - badge.height - 1, badge.width, badge.height), this));
    }
}

void KRContactPhotoView::tintColorDidChange() {
    base::Ref<tk::Color> tint = tintColor();
    // A label that already has an equal colour is left alone, which spares it a needless update.
    for (tk::Label* label : {m_addPhotoLabel.ptr(), m_editPhotoLabel.ptr()})
        if (!label->textColor() || !label->textColor()->isEqual(tint.ptr())) label->setTextColor(tint.ptr());
}

// ---- Taps and zooming --------------------------------------------------------------------

void KRContactPhotoView::tapGesture(base::Object*) {
    // In editing a tap asks what to do with the photo; in display it zooms, provided the host has
    // zooming switched on.
    if (m_editing) {
        showPhotoSheet();
        return;
    }
    if (!KRUIIsZoomPhotosEnabled()) return;
    // A copy menu left open by a long press would otherwise stay up during the zoom.
    tk::MenuController::shared().setMenuVisible_animated(false, true);
    zoomPhoto();
}

// Works from the contact's largest stored photo and not from the thumbnail on show, which would be
// too coarse for a whole window.
void KRContactPhotoView::zoomPhoto() {
    tk::Window* window = this->window();
    base::RefPtr<tk::Image> photo;
    if (m_contact)
        if (std::optional<base::Data> data = m_contact->largestAvailablePhoto()) photo = tk::Image::imageWithData(*data);

    // The photo's pixels are compared with the window's width in points. In a window 320 wide the
    // limit is 240: a photo 240 pixels wide zooms, one of 239 only bounces. Without a window there
    // is nothing to zoom into, so that bounces too.
    if (window && photo && photo->pixelSize().width >= 0.75f * window->bounds().size.width) {
        const tk::Rect windowBounds = window->bounds();
        m_zoomOverlay = tk::View::initWithFrame(windowBounds);
        m_zoomOverlay->setBackgroundColor(tk::Color::blackColor());
        m_zoomOverlay->setAlpha(0);
        m_zoomOverlay->setUserInteractionEnabled(true);
        m_zoomOverlay->addGestureRecognizer(
            tk::TapGestureRecognizer::initWithTarget_action(
                this, tk::Selector::make("dismissZoom:", &KRContactPhotoView::dismissZoom))
                .ptr());
        window->addSubview(m_zoomOverlay.get());

        base::Ref<tk::ImageView> zoomed = tk::ImageView::initWithImage(photo);
        zoomed->setContentMode(tk::ViewContentModeScaleAspectFit);
        zoomed->setAlpha(0);
        // Starts exactly over the small picture, in window coordinates, so that the photo seems to
        // grow out of it.
        zoomed->setFrame(m_contactImageView->convertRect_toView(m_contactImageView->bounds(), window));
        m_zoomOverlay->addSubview(zoomed.ptr());

        tk::Application::shared().setStatusBarHidden_withAnimation(true, tk::StatusBarAnimationSlide);
        // The animation holds its own references, so it does not depend on m_zoomOverlay, which
        // dismissZoom clears.
        base::Ref<tk::View> overlay(*m_zoomOverlay);
        tk::View::animateWithDuration_animations(0.25, [overlay, zoomed, windowBounds] {
            overlay->setAlpha(1);
            zoomed->setAlpha(1);
            zoomed->setFrame(windowBounds);
        });
        return;
    }

    // A small photo, or none, bounces.
    const tk::Rect frame = m_contactImageView->frame();
    // Grows the picture by 5 points on each side, 60 to 70 for example, and then returns it to the
    // frame read beforehand. The blocks hold the image view and not this view.
    base::Ref<tk::ImageView> imageView = m_contactImageView;
    tk::View::animateWithDuration_animations_completion(
        0.15,
        [imageView, frame] {
            imageView->setFrame(
                tk::Rect(frame.origin.x - 5, frame.origin.y - 5, frame.size.width + 10, frame.size.height + 10));
        },
        [imageView, frame](bool) {
            tk::View::animateWithDuration_animations(0.15, [imageView, frame] { imageView->setFrame(frame); });
        });
}

void KRContactPhotoView::dismissZoom(base::Object*) {
    if (!m_zoomOverlay) return;
    tk::Application::shared().setStatusBarHidden_withAnimation(false, tk::StatusBarAnimationFade);
    base::Ref<tk::View> overlay(*m_zoomOverlay);
    // Cleared before the fade starts, so a second tap during it returns at the top. The local
    // reference keeps the overlay until the completion removes it from the window.
    m_zoomOverlay = nullptr;
    tk::View::animateWithDuration_animations_completion(
        0.25, [overlay] { overlay->setAlpha(0); }, [overlay](bool) { overlay->removeFromSuperview(); });
}

// ---- Photo sheet and pickers -------------------------------------------------------------

void KRContactPhotoView::showPhotoSheet() {
    auto delegate = m_delegate.lock();
    KR_ASSERT(delegate.get(), "Need an KRPresenterDelegate to present action sheets");
    // The buttons vary with the device and the photo, so each action carries a tag. Without a
    // camera but with a photo, choosing is button 0, editing 1 and deleting 2; with a camera each
    // moves up by one.
    base::Ref<KRActionSheet> sheet = KRActionSheet::init();
    sheet->setDelegate(this);
    const bool tabletInBackground = tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet &&
                                    tk::Application::shared().applicationState() == tk::ApplicationStateBackground;
    if (tk::ImagePickerController::isSourceTypeAvailable(tk::ImagePickerControllerSourceTypeCamera) &&
        !tabletInBackground)
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("TAKE_PHOTO"), kTakePhotoTag);
    if (tk::ImagePickerController::isSourceTypeAvailable(tk::ImagePickerControllerSourceTypePhotoLibrary))
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("CHOOSE_PHOTO"), kChoosePhotoTag);
    if (showsImage()) {
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("EDIT_PHOTO"), kEditPhotoTag);
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("DELETE_PHOTO"), kDeletePhotoTag);
    }
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(KRLocalizedFrameworkString("CANCEL")));
    delegate->sender_presentActionSheet(this, sheet.ptr());
}

// Answers two sheets, the photo sheet and the delete confirmation, and tells them apart by type.
// The confirmation must therefore stay a plain tk::ActionSheet: as a KRActionSheet, its delete
// button would end up in the tag switch and deletePhoto would not run.
void KRContactPhotoView::actionSheet_willDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) {
    if (index < 0 || index == sheet->cancelButtonIndex()) return;
    auto* photoSheet = dynamic_cast<KRActionSheet*>(sheet);
    if (!photoSheet) {
        // The delete confirmation.
        if (index == sheet->destructiveButtonIndex()) deletePhoto();
        return;
    }
    auto delegate = m_delegate.lock();
    KR_ASSERT(delegate.get(), "Need an KRPresenterDelegate to present view controllers and action sheets");
    switch (photoSheet->kr_tagAtIndex(index)) {
    case kTakePhotoTag: {
        base::Ref<tk::ImagePickerController> picker = tk::ImagePickerController::create();
        picker->setSourceType(tk::ImagePickerControllerSourceTypeCamera);
        presentPicker(picker, tk::ModalPresentationFullScreen);
        break;
    }
    case kChoosePhotoTag: {
        base::Ref<tk::ImagePickerController> picker = tk::ImagePickerController::create();
        picker->setSourceType(tk::ImagePickerControllerSourceTypePhotoLibrary);
        presentPicker(picker, tk::ModalPresentationCurrentContext);
        break;
    }
    case kEditPhotoTag: {
        tk::Rect crop{};
        // A photo picked earlier in this session comes back as its original with the last crop, so
        // the user can also widen the crop again. If there is no data, or no picker can be made
        // from it, nothing is presented.
        std::optional<base::Data> data = currentImageDataAndCropRect(&crop);
        base::RefPtr<tk::ImagePickerController> picker =
            data ? tk::ImagePickerController::editingPickerWithImageData_cropRect(*data, crop) : nullptr;
        if (picker) presentPicker(*picker, tk::ModalPresentationCurrentContext);
        break;
    }
    case kDeletePhotoTag: {
        // Nothing is deleted yet; the confirmation reports to this same method, which then calls
        // deletePhoto.
        base::Ref<tk::ActionSheet> confirmation =
            tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
                "", this, KRLocalizedFrameworkString("CANCEL"), KRLocalizedFrameworkString("DELETE_PHOTO"), {});
        delegate->sender_presentActionSheet(this, confirmation.ptr());
        break;
    }
    default: break;
    }
}

void KRContactPhotoView::presentPicker(base::Ref<tk::ImagePickerController> picker, tk::ModalPresentationStyle style) {
    picker->setDelegate(this);
    picker->setAllowsEditing(true);
    tk::ImagePickerPrivateOptions& options = picker->privateOptions();
    options.savingOptions = 5;
    options.phoneStyleCroppingOnTablet = true;
    options.allowsAnySuperview = true;
    options.forcesNativeScreenScale = true;
    options.singleScaleCroppedImage = true;
    picker->setModalPresentationStyle(style);
    // Stored before presenting, so that releasePicker can recognise the picker and the destructor
    // can detach from it.
    m_imagePicker = picker.ptr();
    if (auto delegate = m_delegate.lock()) delegate->sender_presentViewController(this, picker.ptr());
}

void KRContactPhotoView::releasePicker(tk::ImagePickerController* picker) {
    // Dismissing runs the delegate's code, which may let go of this view; the reference keeps the
    // members below valid.
    base::Ref<KRContactPhotoView> keep(*this);
    if (auto delegate = m_delegate.lock()) delegate->sender_dismissViewController(this, picker);
    // Only the current picker is forgotten. A late answer from an earlier one must not drop the
    // picker that has replaced it.
    if (m_imagePicker.get() == picker) {
        m_imagePicker->setDelegate(nullptr);
        m_imagePicker = nullptr;
    }
}

void KRContactPhotoView::imagePickerController_didFinishPickingMediaWithInfo(tk::ImagePickerController* picker,
                                                                             const base::Dictionary& info) {
    // The whole info is kept although only the edited image is shown: saveEdits needs the
    // original, its crop rectangle and the full-screen picture from it.
    m_photoPickerInfo = info;
    m_currentImage = nullptr;
    m_currentThumbnailImage = imageIn(info, tk::ImagePickerControllerEditedImage);
    m_state = PhotoState::Picked;
    updatePhoto();
    releasePicker(picker);
}

// An edit made before the picker was opened stays as it was.
void KRContactPhotoView::imagePickerControllerDidCancel(tk::ImagePickerController* picker) { releasePicker(picker); }

// Only the view changes here; the contact keeps its photo until saveEdits runs in the Deleted
// state.
void KRContactPhotoView::deletePhoto() {
    m_currentImage = nullptr;
    m_currentThumbnailImage = nullptr;
    m_photoPickerInfo.reset();
    m_state = PhotoState::Deleted;
    updatePhoto();
}

// ---- Menu and pasteboard -----------------------------------------------------------------

bool KRContactPhotoView::pasteboardHasSupportedImage() const {
    // Looks at the types alone and decodes nothing, so paste can be offered and still find no
    // usable picture.
    return tk::Pasteboard::generalPasteboard().containsPasteboardTypes(supportedPasteboardTypes());
}

void KRContactPhotoView::longPressGesture(base::Object* recognizer) {
    auto* gesture = dynamic_cast<tk::GestureRecognizer*>(recognizer);
    // The recogniser also reports later stages of the same press; only its beginning may open the
    // menu.
    if (!gesture || gesture->state() != tk::GestureRecognizerStateBegan) return;
    // Fails when canBecomeFirstResponder says no, as for an empty photo with nothing to paste, and
    // then no empty menu appears. Being first responder is also what menuWillHide tests later.
    if (!becomeFirstResponder()) return;
    tk::MenuController& menu = tk::MenuController::shared();
    menu.setTargetRect_inView(bounds(), this);
    menu.setMenuVisible_animated(true, true);
    setHighlightedFrame(true);
}

bool KRContactPhotoView::canBecomeFirstResponder() const {
    return showsImage() || (m_editing && pasteboardHasSupportedImage());
}

bool KRContactPhotoView::canPerformAction_withSender(const std::string& action, base::Object*) const {
    // Action names are accepted with and without the colon. Anything but copy and paste is
    // refused, which keeps other commands out of the menu.
    if (action == "copy:" || action == "copy") return showsImage();
    if (action == "paste:" || action == "paste") return m_editing && pasteboardHasSupportedImage();
    return false;
}

void KRContactPhotoView::copy(base::Object*) {
    std::optional<base::Data> data = currentImageData();
    // Without a picture to copy, the pasteboard keeps what it holds.
    if (!data) return;
    tk::Pasteboard::generalPasteboard().setItems({base::Dictionary{{tk::PasteboardTypeJPEG, base::Value(*data)}}});
}

void KRContactPhotoView::paste(base::Object*) {
    const tk::Pasteboard& pasteboard = tk::Pasteboard::generalPasteboard();
    for (const std::string& type : supportedPasteboardTypes()) {
        const base::Data data = pasteboard.imageDataForType(type);
        // Empty or undecodable data moves on to the next type, so a broken PNG beside a good JPEG
        // still pastes the JPEG.
        if (data.empty()) continue;
        if (base::RefPtr<tk::Image> image = tk::Image::imageWithData(data)) {
            m_currentImage = image;
            m_currentThumbnailImage = image;
            // Needed because currentImageDataAndCropRect looks at the picker's info first: left in
            // place, it would make a save write the photo picked earlier instead of the pasted
            // one.
            m_photoPickerInfo.reset();
            m_state = PhotoState::Pasted;
            updatePhoto();
            return;
        }
    }
    // Nothing that decodes: the photo stays as it is.
}

void KRContactPhotoView::menuWillHide() {
    if (!isFirstResponder()) return;
    setHighlightedFrame(false);
}

void KRContactPhotoView::setHighlightedFrame(bool highlighted) {
    if (!highlighted) {
        showStateOutline();
        return;
    }
    tk::Layer* layer = m_contactImageView->layer();
    layer->setBorderWidth(1);
    layer->setBorderColor(tintColor());
}

// ---- Data and saving ---------------------------------------------------------------------

std::optional<base::Data> KRContactPhotoView::currentImageDataAndCropRect(tk::Rect* cropRect) const {
    // No thumbnail means no data, even if the contact still stores a photo; this is how a deletion
    // not yet saved hides it. Otherwise the sources are tried from newest to oldest: the picker's
    // info, the pasted image, the contact.
    if (!m_currentThumbnailImage) return std::nullopt;
    if (m_photoPickerInfo) {
        if (cropRect) *cropRect = cropRectIn(*m_photoPickerInfo);
        return originalDataIn(*m_photoPickerInfo);
    }
    if (m_currentImage) {
        // An empty rectangle stands for no crop, as a pasted picture is used whole.
        if (cropRect) *cropRect = tk::Rect{};
        return jpegOf(m_currentImage.get());
    }
    if (!m_contact) return std::nullopt;
    gfx::Rect stored{};
    std::optional<base::Data> data = m_contact->largestAvailablePhotoAndCropRect(&stored);
    if (cropRect) *cropRect = tk::Rect(stored.origin.x, stored.origin.y, stored.size.width, stored.size.height);
    return data;
}

std::vector<base::Ref<KPContact>> KRContactPhotoView::writableContacts() const {
    std::vector<base::Ref<KPContact>> targets;
    if (!m_contact) return targets;
    for (base::Ref<KPContact>& linked : m_contact->linkedContacts())
        if (!linked->isReadonly()) targets.push_back(std::move(linked));
    // The fallback counts only when no linked contact can be written. If it is missing as well,
    // the list stays empty and saveEdits changes nothing.
    if (targets.empty() && m_readonlyEditableContact) targets.push_back(*m_readonlyEditableContact);
    return targets;
}

void KRContactPhotoView::saveEdits() {
    // The stored photo is left alone: writing it back would replace every
    // linked record's own photo, crop rectangle and formats.
    if (m_state == PhotoState::Stored) return;
    const std::vector<base::Ref<KPContact>> targets = writableContacts();

    if (m_state == PhotoState::Picked && m_photoPickerInfo) {
        const base::Dictionary& info = *m_photoPickerInfo;
        const tk::Rect crop = cropRectIn(info);
        const std::optional<base::Data> original = originalDataIn(info);
        base::RefPtr<tk::Image> fullScreen = imageIn(info, tk::ImagePickerControllerFullScreenImage);
        m_currentThumbnailImage = imageIn(info, tk::ImagePickerControllerEditedImage);
        // Each picture is encoded once, whatever the number of records it goes to.
        std::optional<base::Data> fullScreenData, thumbnailData;
        int fullScreenFormat = kKRImageFormatFullScreen;
        if (fullScreen) {
            const tk::Size size = fullScreen->size();
            // The picture is filed as large full screen only if that format is no larger than the
            // picture itself; a smaller one goes under the ordinary full-screen format.
            if (KRPersonImageFormatIsLessThanOrEqualToPixelSize(kKRImageFormatLargeFullScreen, int(size.width),
                                                                int(size.height)))
                fullScreenFormat = kKRImageFormatLargeFullScreen;
            fullScreenData = jpegOf(fullScreen.get());
        }
        if (m_currentThumbnailImage) thumbnailData = jpegOf(m_currentThumbnailImage.get());
        for (const base::Ref<KPContact>& target : targets) {
            // Clears the old photo first, so that a format not written this time does not survive.
            // A former large full-screen picture, for instance, would otherwise stay beside a new
            // ordinary one.
            target->removePhoto();
            if (original)
                target->setImageData_forFormat_cropRect(
                    *original, kKRImageFormatOriginal,
                    gfx::Rect(crop.origin.x, crop.origin.y, crop.size.width, crop.size.height));
            if (fullScreenData) target->setImageData_forFormat_cropRect(*fullScreenData, fullScreenFormat, gfx::Rect{});
            if (thumbnailData)
                target->setImageData_forFormat_cropRect(*thumbnailData, kKRImageFormatThumbnail, gfx::Rect{});
        }
        return;
    }

    // Pasted or deleted.
    const std::optional<base::Data> data = currentImageData();
    for (const base::Ref<KPContact>& target : targets) {
        if (data) target->setPhoto(*data);
        else target->removePhoto();
    }
}
