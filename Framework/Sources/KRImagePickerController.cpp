/*
 * Runs a card's photo menu, from its action sheet to a stored picture. contentView builds the
 * sheet, a tapped button becomes a deferred request, and that request opens the camera, the
 * library, an editing picker, the list of linked photos or a deletion. A picked picture is written
 * to the writable people through the image data delegate and then moves into the photo view, after
 * which the owner finishes the tear-down. m_imagePicker, m_sheet and m_popoverPresenter hold the
 * interface in use, and the owner is looked up again whenever it is needed, since it may have
 * gone.
 */
#include "KRImagePickerController.h"

#include "KRAccounts.h"
#include "KRActionSheet.h"
#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"
#include "KRImageAdditions.h"
#include "KRNumberFormatting.h"
#include "KRPersonImageView.h"
#include "KRPopoverManager.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/Preferences.h"
#include "Base/RunLoop.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/Screen.h"
#include "Toolkit/Window.h"

#include <algorithm>

using base::Ref;
using base::RefPtr;

namespace {

constexpr double kBounceDuration = 0.3;

bool isTablet() { return tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet; }

// A null picture gives null data, which setImageData_withFormat_cropRect_forPerson receives as
// "store nothing" for that format.
KRImageData jpegDataOf(const tk::Image* image) {
    return image ? KRMakeImageData(tk::ImageJPEGRepresentation(image, KRImageAdditions::kPickedPictureJPEGQuality))
                 : nullptr;
}

// The top-level view of the window that holds `view`: the window's subview it lies in.
tk::View* windowContentViewForView(tk::View* view) {
    tk::Window* window = view ? view->window() : nullptr;
    if (!window) return nullptr;
    tk::View* top = view;
    while (top->superview() && top->superview() != window) top = top->superview();
    // If `view` is the window itself the climb ends at the window, which is not one of its own
    // subviews, so there is no result. For window > root > card > photo, starting at the photo,
    // the result is root.
    return top == window ? nullptr : top;
}

// A rectangle at (10, 20) of size 100 by 60 has its centre at (60, 50).
tk::Point centerOf(const tk::Rect& rect) {
    return tk::Point(rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
}

}  // namespace

Ref<KRImagePickerController> KRImagePickerController::initWithContentControllerDelegate_kinroll(
    KRImagePickerControllerDelegate* delegate, KRKinrollRef kinroll) {
    return base::adoptRef(new KRImagePickerController(delegate, kinroll));
}

KRImagePickerController::KRImagePickerController(KRImagePickerControllerDelegate* delegate, KRKinrollRef kinroll)
    : KRContentController(delegate, kinroll) {}

KRImagePickerController::~KRImagePickerController() {
    // Requests made by delayedPerform are registered under this object as their owner, so whatever
    // is still queued is withdrawn here.
    base::RunLoop::main().cancelAll(this);
    if (m_imagePicker) m_imagePicker->setDelegate(nullptr);
    // The sheet's delegate is cleared only if it is still this menu; another object may have taken
    // it over, and its setting must stay.
    if (m_sheet && m_sheet->delegate() == this) m_sheet->setDelegate(nullptr);
    if (m_popoverPresenter) m_popoverPresenter->setDelegate(nullptr);
}

// Gives the delegate together with a strong reference to it, so that it stays alive while the
// caller uses the returned Owner. The result is empty when there is no delegate, when it does not
// implement the picker protocol, or when it is not a base::Object and so cannot be retained.
// Callers therefore test it before use.
KRImagePickerController::Owner KRImagePickerController::owner() const {
    Owner owner;
    auto* delegate = dynamic_cast<KRImagePickerControllerDelegate*>(contentControllerDelegate());
    owner.keep = dynamic_cast<base::Object*>(delegate);
    if (owner.keep) owner.delegate = delegate;
    return owner;
}

KRStyleProviderProtocol* KRImagePickerController::ownerStyleProvider() const {
    Owner o = owner();
    return o ? o->styleProvider() : nullptr;
}

bool KRImagePickerController::presentsInPopover() const {
    KRStyleProviderProtocol* provider = ownerStyleProvider();
    return provider && provider->presentModalViewInPopover();
}

// Takes a snapshot of the delegate's people and writable people. Later changes to the delegate's
// own lists are not seen here, and setting the same delegate again returns early without a
// refresh. The button entries and sheet tags hold positions in m_people, so they are valid only
// for the snapshot they were built from.
void KRImagePickerController::setImageDataDelegate(KRPersonImageDataDelegate* delegate) {
    if (m_imageDataDelegate.is(delegate) || (!delegate && !m_imageDataDelegate.isSet())) return;
    m_imageDataDelegate = delegate;
    m_people = delegate ? delegate->people() : std::vector<Ref<KRUIPerson>>();
    m_writablePeople = delegate ? delegate->writablePeople() : std::vector<Ref<KRUIPerson>>();
}

// ---- The menu sheet

bool KRImagePickerController::canTakePhoto() const {
    if (!KRCapabilitiesManager::defaultCapabilitiesManager().hasCameraCapability()) return false;
    // The toolkit refuses a source it does not have.
    if (!tk::ImagePickerController::isSourceTypeAvailable(tk::ImagePickerControllerSourceTypeCamera)) return false;
    if (!isTablet()) return true;
    return tk::Application::shared().applicationState() != tk::ApplicationStateBackground;
}

tk::View* KRImagePickerController::contentView() {
    // The menu is built once. Later calls return whatever sheet is current, which is null after
    // dropSheet and may be the linked-photo or delete sheet after choosePhoto or deletePhoto.
    if (m_builtMenuSheet) return m_sheet.get();
    m_builtMenuSheet = true;
    m_hasExistingPhoto = m_allowsEditingExistingPhoto = m_canChoosePhoto = m_canChooseFromMultiplePhotos = false;
    auto data = m_imageDataDelegate.lock();
    for (const Ref<KRUIPerson>& person : m_people) {
        if (!data || !data->hasImageDataForPerson(person.ptr())) continue;
        // The second person with a photo sets the multiple flag. With photos on the first and
        // third of three people, the first sets m_hasExistingPhoto, the second is skipped, and the
        // third finds the flag set and turns on the choice among linked photos. Without a data
        // delegate nobody counts as having a photo.
        if (m_hasExistingPhoto) m_canChooseFromMultiplePhotos = true;
        m_hasExistingPhoto = true;
    }
    RefPtr<KRUIPerson> shown = data ? data->personForImageData() : nullptr;
    // Editing and deleting depend on the person whose photo is shown: a read-only person's photo
    // can be seen but not changed from here.
    m_allowsEditingExistingPhoto = m_hasExistingPhoto && shown && !shown->isReadonly();
    m_canChoosePhoto = !m_writablePeople.empty();

    Ref<KRActionSheet> sheet = KRActionSheet::init();
    sheet->setDelegate(this);
    // A photo taken goes to the writable people: none, no camera.
    if (canTakePhoto() && m_canChoosePhoto)
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("TAKE_PHOTO"), kTakePhotoTag);
    // Both branches use the same title but different tags: with several photos the button leads to
    // the linked photos, which in turn offer the library; otherwise it goes straight to the
    // library.
    if (m_canChooseFromMultiplePhotos)
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("CHOOSE_PHOTO"), kChooseLinkedPhotoTag);
    else if (m_canChoosePhoto)
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("CHOOSE_PHOTO"), kChooseExistingTag);
    if (m_allowsEditingExistingPhoto) {
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("EDIT_PHOTO"), kEditPhotoTag);
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("DELETE_PHOTO"), kDeletePhotoTag);
    }
    // The cancel button has no tag, so its index is recorded for actionSheet_clickedButtonAtIndex
    // to recognise.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(KRLocalizedFrameworkString("CANCEL")));
    m_sheet = sheet.ptr();
    return m_sheet.get();
}

// Relies on the flags that contentView works out, so contentView has to run first.
bool KRImagePickerController::hasMultipleActions() const {
    return m_allowsEditingExistingPhoto || (canTakePhoto() && m_canChoosePhoto) || m_canChooseFromMultiplePhotos;
}

// Clearing the delegate before letting go means that a sheet still closing no longer reports its
// buttons or its dismissal to this menu.
void KRImagePickerController::dropSheet() {
    if (!m_sheet) return;
    KRPopoverManager::stopAutorotatePresenter(m_sheet.get());
    m_sheet->setDelegate(nullptr);
    m_sheet = nullptr;
}

// ---- Deferred actions

void KRImagePickerController::delayedPerform(const std::string& action,
                                             std::function<void(KRImagePickerController&)> perform, const void* object) {
    const std::string tag = object ? base::format("%@ %p", action, base::FormatArg::pointer(object)) : action;
    base::RunLoop& loop = base::RunLoop::main();
    loop.cancel(this, tag);
    // The pending request keeps the menu, as a deferred message keeps its receiver.
    loop.schedule(
        0, [self = Ref<KRImagePickerController>(*this), perform = std::move(perform)] { perform(*self); }, this, tag);
}

// ---- Pickers

void KRImagePickerController::configurePicker(tk::ImagePickerController& picker, bool editing, bool saveFullSize) {
    picker.setAllowsEditing(true);
    tk::ImagePickerPrivateOptions& options = picker.privateOptions();
    options.phoneStyleCroppingOnTablet = true;
    options.allowsAnySuperview = true;
    options.forcesNativeScreenScale = true;
    options.singleScaleCroppedImage = true;
    // Only an edit that need not save full size gets 1. A new picture gets 5, and so does
    // doEditPhoto, which passes true for saveFullSize.
    options.savingOptions = editing && !saveFullSize ? 1 : 5;
    picker.setDelegate(this);
    m_editingImage = editing;
}

Ref<tk::ImagePickerController> KRImagePickerController::_createImagePicker() {
    Ref<tk::ImagePickerController> picker = tk::ImagePickerController::create();
    configurePicker(*picker, false, true);
    // A new picture brings its own original, so source data left from an earlier edit must not be
    // used for it.
    m_editingSourceData = nullptr;
    return picker;
}

RefPtr<tk::ImagePickerController> KRImagePickerController::
    _createImagePickerForEditingImageData_shouldSaveFullSize_cropRect(const base::Data& data, bool saveFullSize,
                                                                      const KRRect& cropRect) {
    RefPtr<tk::ImagePickerController> picker =
        tk::ImagePickerController::editingPickerWithImageData_cropRect(data, cropRect);
    // The editing picker can be null, in which case m_editingImage keeps its previous value and
    // doEditPhoto stops.
    if (picker) configurePicker(*picker, true, saveFullSize);
    return picker;
}

void KRImagePickerController::dropPicker() {
    // The delegate is cleared before the reference goes, so a picker that something else still
    // holds can no longer call back into this menu.
    if (!m_imagePicker) return;
    m_imagePicker->setDelegate(nullptr);
    m_imagePicker = nullptr;
}

void KRImagePickerController::showPicker(tk::ImagePickerControllerSourceType source) {
    Ref keep(*this);
    // The owner hears of the picker before availability is checked. If the source turns out to be
    // missing, cancelPicker then reports that nothing was picked, so the owner is not left
    // waiting.
    if (Owner o = owner()) o->imagePickerWillBeShown(nullptr);
    dropPicker();
    if (!tk::ImagePickerController::isSourceTypeAvailable(source)) {
        cancelPicker();
        return;
    }
    Ref<tk::ImagePickerController> picker = _createImagePicker();
    picker->setSourceType(source);
    m_imagePicker = picker.ptr();
    // With more than one writable person the picture will replace the photo of several cards, so
    // the user may be warned first.
    _showImagePickerWithPriorConfirmation(m_writablePeople.size() > 1);
}

void KRImagePickerController::takePhoto() { showPicker(tk::ImagePickerControllerSourceTypeCamera); }

void KRImagePickerController::chooseExisting() { showPicker(tk::ImagePickerControllerSourceTypePhotoLibrary); }

void KRImagePickerController::editPhoto() {
    if (Owner o = owner()) o->imagePickerWillBeShown(nullptr);
    // The loading is put off once more, so the owner has a turn of the run loop to react to the
    // notice above before the picture data is read.
    delayedPerform("doEditPhoto", [](KRImagePickerController& menu) { menu.doEditPhoto(); });
}

void KRImagePickerController::doEditPhoto() {
    Ref keep(*this);
    auto data = m_imageDataDelegate.lock();
    RefPtr<KRUIPerson> shown = data ? data->personForImageData() : nullptr;
    if (!shown) return;
    KRImageData source;
    KRRect crop{};
    // The first format with data wins, and the original comes first because a new crop should
    // start from the fullest picture. If the person has just a thumbnail, the first three lookups
    // find nothing, the fourth succeeds, and the crop stays zero.
    for (int format :
         {kKRImageFormatOriginal, kKRImageFormatLargeFullScreen, kKRImageFormatFullScreen, kKRImageFormatThumbnail}) {
        KRRect formatCrop{};
        source = data->imageDataWithFormat_cropRect_forPerson(format, &formatCrop, shown.get());
        if (!source) continue;
        // A crop rectangle reported with a thumbnail is not passed on; the picker then starts from
        // the zero rectangle.
        if (format != kKRImageFormatThumbnail) crop = formatCrop;
        break;
    }
    if (!source) return;
    dropPicker();
    m_imagePicker = _createImagePickerForEditingImageData_shouldSaveFullSize_cropRect(*source, true, crop);
    if (!m_imagePicker) return;
    // A shown person without an original is edited from the format found;
    // that picture becomes the original the new crop applies to.
    m_editingSourceData = source;
    _showImagePickerWithPriorConfirmation(m_writablePeople.size() > 1);
}

// One popover presenter is kept and its content swapped, so the linked-photo list and a picker can
// follow each other in the same popover. cancelPicker compares its content with m_imagePicker to
// learn which of them is showing.
tk::PopoverController* KRImagePickerController::popoverPresenterForViewController(tk::ViewController* controller) {
    if (!m_popoverPresenter) {
        m_popoverPresenter = tk::PopoverController::initWithContentViewController(controller).ptr();
        m_popoverPresenter->setDelegate(this);
    } else {
        m_popoverPresenter->setContentViewController_animated(controller, false);
    }
    return m_popoverPresenter.get();
}

// Puts m_imagePicker on screen, after a one-time warning if `confirm` is set. When the warning
// appears the method returns with the picker still held, and the alert's OK button calls it again
// with false. If the warning was seen before, a call with true goes straight on to present.
void KRImagePickerController::_showImagePickerWithPriorConfirmation(bool confirm) {
    Ref keep(*this);
    if (!m_imagePicker) return;
    if (confirm) {
        Ref<base::Preferences> preferences = base::Preferences::peoplePicker();
        if (!preferences->boolForKey(kHasSeenMultipleImageWarningKey)) {
            m_warning = tk::AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
                            KRLocalizedFrameworkString("LINKED_CARD_IMAGE_WARNING_TITLE"),
                            base::format(KRLocalizedFrameworkString("LINKED_CARD_IMAGE_WARNING_EXPLANATION_FORMAT"),
                                         KRNumberFormatting::newLocalizedStringWithInt(int32_t(m_writablePeople.size()))),
                            this, KRLocalizedFrameworkString("CANCEL"), {KRLocalizedFrameworkString("OK")})
                            .ptr();
            m_warning->show();
            // Shown once, whatever the answer.
            preferences->setBool(kHasSeenMultipleImageWarningKey, true);
            // Written out at once so that the warning is remembered even if the application ends
            // soon after.
            preferences->writeOutNow();
            return;
        }
    }
    Owner o = owner();
    if (!o) return;
    Ref<tk::ImagePickerController> picker = *m_imagePicker;
    tk::ViewController* presenting = o->imagePickerControllerViewControllerToPresentModal(this);
    // The camera skips this block, popover included, and is presented modally with its own
    // presentation style. Other sources go into the popover where the owner's style asks for one,
    // and otherwise appear in the current context at the presenter's popover size.
    if (picker->sourceType() != tk::ImagePickerControllerSourceTypeCamera) {
        if (presentsInPopover()) {
            KRPersonImageView* anchor = o->personImageView();
            KRPopoverManager::popoverController_presentPopoverFromRect_inView_permittedArrowDirections_animated(
                popoverPresenterForViewController(picker.ptr()), anchor ? anchor->bounds() : tk::Rect{}, anchor,
                tk::PopoverArrowDirectionUp, false);
            return;
        }
        if (presenting) picker->setContentSizeForViewInPopover(presenting->contentSizeForViewInPopover());
        picker->setModalPresentationStyle(tk::ModalPresentationCurrentContext);
    }
    if (presenting) presenting->presentViewController_animated_completion(picker.ptr(), true, nullptr);
}

void KRImagePickerController::alertView_clickedButtonAtIndex(tk::AlertView* alert, int64_t index) {
    Ref keep(*this);
    // Answers from an alert other than the current warning are ignored. Pressing Cancel leaves the
    // picker unshown and the rest of the flow untouched.
    if (alert != m_warning.get()) return;
    m_warning = nullptr;
    if (index != alert->cancelButtonIndex()) _showImagePickerWithPriorConfirmation(false);
}

// ---- Removing the picker and ending the flow

void KRImagePickerController::orderOut(base::Object*) {
    Ref keep(*this);
    Owner o = owner();
    const bool popovers = presentsInPopover();
    if (m_imagePicker) {
        // This reference keeps the picker alive through the dismissal, since the owner's callbacks
        // might lead to m_imagePicker being released.
        Ref<tk::ImagePickerController> picker = *m_imagePicker;
        if (popovers && picker->sourceType() != tk::ImagePickerControllerSourceTypeCamera) {
            if (o) o->imagePickerWillBeRemoved(nullptr);
            // The modal branch dismisses only if the presenter is still presenting this very
            // picker; otherwise the call could close something else shown in its place.
            if (m_popoverPresenter)
                KRPopoverManager::popoverController_dismissPopoverAnimated(m_popoverPresenter.get(), true);
        } else if (tk::ViewController* presenting = picker->presentingViewController();
                   presenting && presenting->presentedViewController() == picker.ptr()) {
            if (o) {
                o->imagePickerWillBeRemoved(nullptr);
                // Size updates are held off just for the dismissal call, and the owner is told
                // again right after it.
                o->setPopoverSizeUpdatesDisabled(true);
            }
            presenting->dismissViewControllerAnimated_completion(true, nullptr);
            if (o) o->setPopoverSizeUpdatesDisabled(false);
        }
        dropPicker();
    } else if (popovers && m_popoverPresenter) {
        KRPopoverManager::popoverController_dismissPopoverAnimated(m_popoverPresenter.get(), true);
    }
}

// The interface is removed before the owner finishes, as finishing may release this menu; `keep`
// holds it until the method returns. Without an owner there is nobody to do either step, and
// nothing happens.
void KRImagePickerController::tearDown() {
    Ref keep(*this);
    Owner o = owner();
    if (!o) return;
    o->removeImagePickerControllerFromUI();
    o->finishTearingDownImagePickerController();
}

// Reports to the owner that no photo was picked, then goes back one level or ends the flow. When
// the popover's content is the picker itself, or there is no popover, the whole menu is torn down.
void KRImagePickerController::cancelPicker() {
    Ref keep(*this);
    if (Owner o = owner()) o->imagePicker_pickedPhoto(nullptr, nullptr);
    if (m_popoverPresenter && m_popoverPresenter->contentViewController() != m_imagePicker.get()) {
        // The picker came from the linked-photo list, which stays.
        m_popoverPresenter->contentViewController()->dismissViewControllerAnimated_completion(true, nullptr);
        dropPicker();
        return;
    }
    tearDown();
}

void KRImagePickerController::imagePickerControllerDidCancel(tk::ImagePickerController*) { cancelPicker(); }

void KRImagePickerController::suspend() {
    Ref keep(*this);
    if (Owner o = owner()) o->imagePicker_pickedPhoto(nullptr, nullptr);
    tearDown();
}

// Ends the flow just as suspend does and also drops the sheet, which suspend leaves in place.
void KRImagePickerController::resume() {
    Ref keep(*this);
    suspend();
    dropSheet();
}

void KRImagePickerController::back_save(base::Object*, bool) { suspend(); }

// ---- A picture was picked

void KRImagePickerController::imagePickerController_didFinishPickingImage_editingInfo(tk::ImagePickerController*,
                                                                                      tk::Image* image,
                                                                                      const base::Dictionary& info) {
    Ref keep(*this);
    // Without a picture there is nothing to record: storing none would delete the photo.
    if (!image) {
        cancelPicker();
        return;
    }
    auto data = m_imageDataDelegate.lock();
    if (!data) {
        cancelPicker();
        return;
    }
    // The crop belongs to the uncropped picture, so below it is stored with the original format
    // alone; the other formats get a zero rectangle.
    const KRRect crop = KRImageAdditions::pickedCropRect(info);
    KRImageData uncropped;
    // After an edit the picture handed back is already cropped, so the original is taken from the
    // shown person's record. Where the record has none, the data that doEditPhoto loaded stands in
    // for it.
    if (m_editingImage) {
        if (RefPtr<KRUIPerson> shown = data->personForImageData())
            uncropped = data->imageDataWithFormat_cropRect_forPerson(kKRImageFormatOriginal, nullptr, shown.get());
        if (!uncropped) uncropped = m_editingSourceData;
    } else if (std::optional<base::Data> original = KRImageAdditions::pickedOriginalData(info)) {
        uncropped = KRMakeImageData(std::move(*original));
    }
    const KRImageData cardData = jpegDataOf(image);
    RefPtr<tk::Image> fullScreen = KRImageAdditions::pickedImage(info, tk::ImagePickerControllerFullScreenImage);
    const KRImageData fullScreenData = jpegDataOf(fullScreen.get());

    // The large format is used only if the picker gave a full screen picture, the screen scale is
    // above 1 and the picture's size passes the check for that format. On a screen of scale 1 the
    // normal full screen format is written and the large one is cleared.
    int fullScreenFormat = kKRImageFormatFullScreen;
    if (fullScreen && tk::Screen::mainScreen().scale() > 1 &&
        KRPersonImageFormatIsLessThanOrEqualToPixelSize(kKRImageFormatLargeFullScreen, int(fullScreen->size().width),
                                                        int(fullScreen->size().height)))
        fullScreenFormat = kKRImageFormatLargeFullScreen;
    const int otherFormat =
        fullScreenFormat == kKRImageFormatFullScreen ? kKRImageFormatLargeFullScreen : kKRImageFormatFullScreen;

    for (const Ref<KRUIPerson>& person : m_writablePeople) {
        data->setImageData_withFormat_cropRect_forPerson(cardData, kKRImageFormatThumbnail, KRRect{}, person.ptr());
        data->setImageData_withFormat_cropRect_forPerson(fullScreenData, fullScreenFormat, KRRect{}, person.ptr());
        // Storing null in the format not used removes an older picture there. Otherwise
        // doEditPhoto, which tries the large format before the normal one, could pick up the
        // previous photo.
        data->setImageData_withFormat_cropRect_forPerson(nullptr, otherFormat, KRRect{}, person.ptr());
        data->setImageData_withFormat_cropRect_forPerson(uncropped, kKRImageFormatOriginal, crop, person.ptr());
    }
    // The writable people now share the same picture, so one of them, the last, becomes the person
    // whose photo is shown.
    if (!m_writablePeople.empty()) data->setPersonForImageData(m_writablePeople.back().ptr());
    applyPickedImage(image);
}

// ---- Applying the picked photo

void KRImagePickerController::applyPickedImage(tk::Image* image) {
    Ref keep(*this);
    Owner o = owner();
    if (!o) return;
    auto data = m_imageDataDelegate.lock();
    RefPtr<tk::View> photoView(o->personImageView());
    RefPtr<tk::View> pickerView = m_imagePicker ? m_imagePicker->view() : nullptr;
    tk::Window* photoWindow = photoView ? photoView->window() : nullptr;
    tk::Window* pickerWindow = pickerView ? pickerView->window() : nullptr;
    // Worked out before anything is removed, as a view taken off the screen loses its window. In a
    // shared window the picker goes first, uncovering the photo view; in different windows it
    // stays until the animation has been set up.
    const bool differentWindows = photoWindow && photoWindow != pickerWindow;
    if (!differentWindows) o->removeImagePickerControllerFromUI();

    RefPtr<tk::View> animationView(o->imagePickerControllerViewForApplyImageAnimation(this));
    if (!animationView) animationView = windowContentViewForView(photoView.get());
    if (!animationView || !animationView->window() || !photoView) {
        if (data) data->refreshImageData();
        if (differentWindows) o->removeImagePickerControllerFromUI();
        o->finishTearingDownImagePickerController();
        return;
    }

    // Any earlier animation is dropped.
    if (m_animation && m_animation->imageView) m_animation->imageView->removeFromSuperview();
    m_animation.reset();

    Ref<tk::ImageView> bounce = tk::ImageView::initWithFrame(tk::Rect(tk::Point(0, 0), image->size()));
    bounce->setImage(RefPtr<tk::Image>(image));
    tk::Point start = centerOf(animationView->bounds());
    if (pickerView) {
        const tk::Rect pickerBounds = pickerView->bounds();
        // Through the windows when the two differ.
        const tk::Rect inWindow = pickerView->convertRect_toView(pickerBounds, nullptr);
        start = centerOf(pickerWindow == animationView->window()
                             ? pickerView->convertRect_toView(pickerBounds, animationView.get())
                             : animationView->convertRect_fromView(inWindow, nullptr));
    }
    bounce->setCenter(start);
    animationView->addSubview(bounce.ptr());
    // The number ties a completion to its own animation. If animation 1 is replaced by animation
    // 2, the late completion of 1 finds 2 stored and does nothing, so it cannot end the newer one
    // early.
    const uint64_t generation = ++m_animationGeneration;
    // The record refers back to the menu and so keeps it alive while the picture moves, even if
    // the owner lets go. Resetting m_animation breaks that cycle.
    m_animation = BounceAnimation{*this, bounce.ptr(), photoView.get(), generation};

    const tk::Rect target = photoView->convertRect_toView(photoView->bounds(), animationView.get());
    tk::View::animateWithDuration_animations_completion(
        kBounceDuration,
        [bounce, target] {
            bounce->setCenter(centerOf(target));
            bounce->setBounds(tk::Rect(tk::Point(0, 0), target.size));
        },
        [weak = base::WeakPtr<KRImagePickerController>(this), generation](bool) {
            RefPtr<KRImagePickerController> menu = weak.get();
            if (menu && menu->m_animation && menu->m_animation->generation == generation) menu->bounceAnimationDidStop();
        });
    if (differentWindows) o->removeImagePickerControllerFromUI();
}

void KRImagePickerController::bounceAnimationDidStop() {
    // The animation's own reference keeps the menu until here.
    Ref keep(*this);
    // The photo view gets its new data before the moving copy on top of it is removed.
    if (auto data = m_imageDataDelegate.lock()) data->refreshImageData();
    if (m_animation->imageView) m_animation->imageView->removeFromSuperview();
    m_animation.reset();
    if (Owner o = owner()) o->finishTearingDownImagePickerController();
}

// ---- Linked photos

std::optional<size_t> KRImagePickerController::indexInPeople(const KRUIPerson* person) const {
    for (size_t i = 0; i < m_people.size(); ++i)
        if (m_people[i].ptr() == person || m_people[i]->isEqual(person)) return i;
    return std::nullopt;
}

// Builds the key of a string made for the source's type. A local source uses the device class: "My
// Phone" becomes "MY_PHONE", and without suffix or abbreviation the key is "USE_MY_PHONE_PHOTO".
// An unknown type, or a key with no string, gives an empty result, and the caller falls back to a
// general label.
std::string KRImagePickerController::_formatStringForSource_withSuffix_useAbbreviatedStrings(KRRecordRef source,
                                                                                             bool withSuffix,
                                                                                             bool abbreviated) {
    std::string word;
    switch (KRRecordGetIntValue(source, kKRSourceTypeProperty)) {
    case kKRSourceTypeLocal: {
        std::string name = base::uppercased(tk::Device::current().deviceClassName());
        std::replace(name.begin(), name.end(), ' ', '_');
        word = std::move(name);
        break;
    }
    case kKRSourceTypeExchange: word = "EXCHANGE"; break;
    case kKRSourceTypeOndara: word = "ONDARA"; break;
    case kKRSourceTypeCardDAV:
        word = KRAccountSourceIsNubilo(source, nullptr) ? "NUBILO"
               : KRAccountSourceIsFacebook(source)      ? "FACEBOOK"
                                                        : "CARDDAV";
        break;
    default: break;
    }
    if (word.empty()) return {};
    const char* format = withSuffix
                             ? (abbreviated ? "USE_%@_PHOTO_FORMAT_SHORT_WITH_SUFFIX" : "USE_%@_PHOTO_FORMAT_WITH_SUFFIX")
                             : (abbreviated ? "USE_%@_PHOTO_SHORT" : "USE_%@_PHOTO");
    return KRLocalizedFrameworkStringOrEmpty(base::format(format, word));
}

void KRImagePickerController::addButtonForSource_suffix_name_indexInAllPeople_toArray(
    bool primary, KRUIPerson* person, std::optional<int> suffix, const std::string& name, size_t indexInAllPeople,
    std::vector<base::Dictionary>& entries) {
    KRStyleProviderProtocol* provider = ownerStyleProvider();
    const bool abbreviated = provider && provider->linkedPhotoLabelStringsDescribeSourceOnly();
    const std::string number = suffix ? KRNumberFormatting::newLocalizedStringWithInt(*suffix) : std::string();
    std::string label;
    if (primary) {
        bool specific = true;
        auto data = m_imageDataDelegate.lock();
        using Opt = KRPersonImageDataDelegate::Opt_shouldUseSourceTypeSpecificStrings;
        // The data delegate may leave this question unanswered, and then the type-specific strings
        // are used.
        if (auto* answers = data.optional<Opt>()) specific = answers->shouldUseSourceTypeSpecificStrings();
        if (specific && person->source()) {
            const std::string text =
                _formatStringForSource_withSuffix_useAbbreviatedStrings(person->source(), bool(suffix), abbreviated);
            if (!text.empty()) label = suffix ? base::format(text, number) : text;
        }
    }
    // The general label names the group itself. A primary group with a number and no abbreviation
    // uses "USE_ACCOUNT_PHOTO_FORMAT_WITH_SUFFIX", filled with the group's name and then the
    // number.
    if (label.empty()) {
        const std::string kind = primary ? "ACCOUNT" : "SOURCE";
        const std::string key = base::format(
            suffix ? (abbreviated ? "USE_%@_PHOTO_FORMAT_SHORT_WITH_SUFFIX" : "USE_%@_PHOTO_FORMAT_WITH_SUFFIX")
                   : (abbreviated ? "USE_%@_PHOTO_FORMAT_SHORT" : "USE_%@_PHOTO_FORMAT"),
            kind);
        const std::string text = KRLocalizedFrameworkString(key);
        label = suffix ? base::format(text, name, number) : base::format(text, name);
    }
    entries.push_back(base::Dictionary{{kButtonTitleKey, base::Value(label)},
                                       {kIndexNumberKey, base::Value(int64_t(indexInAllPeople))}});
}

// Groups the people with photos by primary source name and splits a group by secondary name where
// that tells its members apart. Take people 0 to 3 with photos, none of them shown, and sources
// A/x, B, A/y, A/x. A holds 0, 2 and 3 and splits into x (0, 3) and y (2), while B stays whole.
// The entries come out as B for 1, x numbered 1 and 2 for 0 and 3, then y for 2.
std::vector<base::Dictionary> KRImagePickerController::buttonTitlesAndIndicesForPickingPreferredPhoto() {
    auto data = m_imageDataDelegate.lock();
    if (!data) return {};
    KRStyleProviderProtocol* provider = ownerStyleProvider();
    const bool includeShown = provider && provider->linkedPhotoPickerIncludesCurrentPhoto();
    RefPtr<KRUIPerson> shown = data->personForImageData();

    // Groups keep the order in which their first person comes in `people`.
    using Group = std::pair<std::string, std::vector<size_t>>;
    auto add = [](std::vector<Group>& groups, const std::string& name, size_t index) {
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.first == name; });
        if (found == groups.end()) groups.push_back({name, {index}});
        else found->second.push_back(index);
    };
    std::vector<Group> primaryGroups;
    for (size_t i = 0; i < m_people.size(); ++i) {
        KRUIPerson* person = m_people[i].ptr();
        if (!data->hasImageDataForPerson(person)) continue;
        // The photo already shown is left out unless the owner's style wants it in the list;
        // choosing it would change nothing.
        if (!includeShown && shown && (shown.get() == person || shown->isEqual(person))) continue;
        add(primaryGroups, person->primarySourceName(), i);
    }
    std::vector<Group> secondaryGroups;
    std::vector<Group> keptPrimary;
    for (Group& group : primaryGroups) {
        if (group.second.size() >= 2) {
            std::vector<Group> subgroups;
            for (size_t index : group.second) add(subgroups, m_people[index]->secondarySourceName(), index);
            // If the members share one secondary name, splitting would not tell them apart, so the
            // group stays primary and its entries are numbered.
            if (subgroups.size() >= 2) {
                // Subgroups of the same name from different primary groups are merged here, so
                // their numbering runs on across both.
                for (const Group& sub : subgroups)
                    for (size_t index : sub.second) add(secondaryGroups, sub.first, index);
                continue;
            }
        }
        keptPrimary.push_back(std::move(group));
    }

    std::vector<base::Dictionary> entries;
    auto addGroup = [&](const Group& group, bool primary) {
        // Numbers start at 1, and a group of one gets none.
        const bool numbered = group.second.size() > 1;
        int number = 0;
        for (size_t index : group.second)
            addButtonForSource_suffix_name_indexInAllPeople_toArray(
                primary, m_people[index].ptr(), numbered ? std::optional<int>(++number) : std::nullopt, group.first,
                index, entries);
    };
    for (const Group& group : keptPrimary) addGroup(group, true);
    for (const Group& group : secondaryGroups) addGroup(group, false);
    return entries;
}

void KRImagePickerController::choosePhoto() {
    Ref keep(*this);
    dropSheet();
    Ref<KRActionSheet> sheet = KRActionSheet::init();
    sheet->setDelegate(this);
    m_sheet = sheet.ptr();
    const std::vector<base::Dictionary> entries = buttonTitlesAndIndicesForPickingPreferredPhoto();
    Owner o = owner();
    auto data = m_imageDataDelegate.lock();

    // On a tablet with popovers the choices appear as a list with thumbnails inside a navigation
    // controller; elsewhere the same entries become sheet buttons carrying their m_people index as
    // second tag.
    if (presentsInPopover() && isTablet()) {
        Ref<KRMultipleImagePickerViewController> list =
            KRMultipleImagePickerViewController::initWithStyle(tk::TableViewStylePlain);
        list->setDelegate(this);
        Ref<tk::NavigationController> navigation = tk::NavigationController::initWithRootViewController(list.ptr());
        RefPtr<KRUIPerson> shown = data ? data->personForImageData() : nullptr;
        for (const base::Dictionary& entry : entries) {
            const size_t index = size_t(entry.get(kIndexNumberKey).asInteger().value_or(0));
            // A negative index would have become a very large size_t, so this one test covers both
            // ends of the range.
            if (index >= m_people.size()) continue;
            KRUIPerson* person = m_people[index].ptr();
            KRImageData thumbnail =
                data ? data->imageDataWithFormat_cropRect_forPerson(kKRImageFormatThumbnail, nullptr, person) : nullptr;
            list->addImageData_title_isSelectedImage_person(
                thumbnail ? std::optional<base::Data>(*thumbnail) : std::nullopt, entry.get(kButtonTitleKey).stringOr(),
                shown && (shown.get() == person || shown->isEqual(person)), person);
        }
        if (tk::TableView* table = list->tableView()) table->reloadData();
        KRPersonImageView* anchor = o ? o->personImageView() : nullptr;
        KRPopoverManager::popoverController_presentPopoverFromRect_inView_permittedArrowDirections_animated(
            popoverPresenterForViewController(navigation.ptr()), anchor ? anchor->bounds() : tk::Rect{}, anchor,
            tk::PopoverArrowDirectionUp, true);
        return;
    }

    for (const base::Dictionary& entry : entries)
        sheet->kr_addButtonWithTitle_tag_tag2(entry.get(kButtonTitleKey).stringOr(), kUseLinkedPhotoTag,
                                              int32_t(entry.get(kIndexNumberKey).asInteger().value_or(0)));
    if (!m_writablePeople.empty())
        sheet->kr_addButtonWithTitle_tag(KRLocalizedFrameworkString("CHOOSE_DIFFERENT_PHOTO"), kChooseExistingTag);
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle(KRLocalizedFrameworkString("CANCEL")));
    KR_ASSERT(o, "don't know how to present action sheet");
    o->imagePicker_presentActionSheet(this, sheet.ptr());
}

// No picture is copied: the chosen person simply becomes the one whose photo is shown, and the
// menu closes.
void KRImagePickerController::usePhotoFromPerson(KRUIPerson* person) {
    Ref keep(*this);
    if (auto data = m_imageDataDelegate.lock()) {
        data->setPersonForImageData(RefPtr<KRUIPerson>(person));
        data->refreshImageData();
    }
    tearDown();
}

void KRImagePickerController::multipleSourcePicker_didSelectPerson(KRMultipleImagePickerViewController*,
                                                                   KRUIPerson* person) {
    usePhotoFromPerson(person);
}

void KRImagePickerController::multipleSourcePickerDidSelectPhotoPicker(KRMultipleImagePickerViewController*) {
    chooseExisting();
}

// ---- Deleting

void KRImagePickerController::deletePhoto(bool confirmed) {
    Ref keep(*this);
    if (!confirmed) {
        dropSheet();
        const std::string title =
            m_writablePeople.size() > 1
                ? base::format(KRLocalizedFrameworkString("DELETE_PHOTO_MULTIPLE_FORMAT"),
                               KRNumberFormatting::newLocalizedStringWithInt(int32_t(m_writablePeople.size())))
                : KRLocalizedFrameworkString("DELETE_PHOTO");
        Ref<tk::ActionSheet> sheet =
            tk::ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
                "", this, KRLocalizedFrameworkString("CANCEL"), title, {});
        m_sheet = sheet.ptr();
        Owner o = owner();
        KR_ASSERT(o, "don't know how to present action sheet");
        o->imagePicker_presentActionSheet(this, sheet.ptr());
        return;
    }
    auto data = m_imageDataDelegate.lock();
    if (data) {
        for (const Ref<KRUIPerson>& person : m_writablePeople) data->removeImageDataForPerson(person.ptr());
        data->refreshImageData();
    }
    if (Owner o = owner()) o->imagePicker_pickedPhoto(nullptr, nullptr);
    tearDown();
}

// ---- Sheet buttons

void KRImagePickerController::actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    Ref keep(*this);
    if (!sheet) return;
    // A sheet without a destructive button may report kButtonIndexNotFound, so an equal `index` of
    // that value must not be taken as a confirmed deletion.
    if (index == sheet->destructiveButtonIndex() && index != tk::kButtonIndexNotFound) {
        deletePhoto(true);
        return;
    }
    // Nothing to do for Cancel here; the owner hears of the closing sheet through
    // actionSheet_didDismissWithButtonIndex.
    if (index == sheet->cancelButtonIndex()) return;
    // Tags exist only on KRActionSheet. The delete confirmation is a plain tk::ActionSheet, so its
    // buttons are fully handled above.
    auto* tagged = dynamic_cast<KRActionSheet*>(sheet);
    if (!tagged) return;
    switch (tagged->kr_tagAtIndex(index)) {
    case kTakePhotoTag: delayedPerform("takePhoto", [](KRImagePickerController& m) { m.takePhoto(); }); break;
    case kChooseExistingTag:
        delayedPerform("chooseExisting", [](KRImagePickerController& m) { m.chooseExisting(); });
        break;
    case kEditPhotoTag: delayedPerform("editPhoto", [](KRImagePickerController& m) { m.editPhoto(); }); break;
    case kDeletePhotoTag:
        delayedPerform("deletePhotoNoConfirm", [](KRImagePickerController& m) { m.deletePhotoNoConfirm(); });
        break;
    case kChooseLinkedPhotoTag: delayedPerform("choosePhoto", [](KRImagePickerController& m) { m.choosePhoto(); }); break;
    case kUseLinkedPhotoTag: {
        const int32_t personIndex = tagged->kr_tag2AtIndex(index);
        KR_ASSERT(personIndex >= 0 && size_t(personIndex) < m_people.size(),
                  "Tried to use photo for person at out-of-bounds index.");
        // The person is looked up now and held by the deferred request, so a change of m_people
        // before it runs cannot redirect the choice to someone else.
        Ref<KRUIPerson> person = m_people[size_t(personIndex)];
        delayedPerform(
            "usePhotoFromPerson:", [person](KRImagePickerController& m) { m.usePhotoFromPerson(person.ptr()); },
            person.ptr());
        break;
    }
    default: break;
    }
}

void KRImagePickerController::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t) {
    Ref keep(*this);
    if (Owner o = owner()) o->imagePicker_didDismissActionSheet(this, sheet);
}
