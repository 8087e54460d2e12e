/*
 * Stands in for the picker by passing a supplied result, or a cancel, to the delegate. Which
 * sources count as available is one setting for the whole process, shared by all pickers and
 * checked whenever a source type is set. Finishing and cancelling both go to the recorder first
 * and then to the delegate, and neither dismisses the picker.
 */
#include "Toolkit/ImagePickerController.h"

#include "Base/ProcessSetting.h"
#include "Toolkit/Recorder.h"

#include <set>

namespace tk {

namespace {
// The sources a test made available or took away; unset, the photo library and the saved photos.
struct AvailableSourcesTag;
using AvailableSources = base::ProcessSetting<std::set<int>, AvailableSourcesTag>;
std::set<int> availableSources() {
    return AvailableSources::get().value_or(
        std::set<int>{ImagePickerControllerSourceTypePhotoLibrary, ImagePickerControllerSourceTypeSavedPhotosAlbum});
}
}  // namespace

bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType type) {
    return availableSources().count(type) > 0;
}

void ImagePickerController::setSourceTypeAvailable(ImagePickerControllerSourceType type, bool available) {
    // Starts from the set in force, so the first change keeps the defaults: adding the camera
    // gives 0, 1 and 2, and removing the photo library leaves 2.
    std::set<int> sources = availableSources();
    if (available) sources.insert(type);
    else sources.erase(type);
    AvailableSources::set(std::move(sources));
}

void ImagePickerController::setSourceType(ImagePickerControllerSourceType type) {
    // Availability is checked at this moment only; taking the source away later does not change a
    // picker that already uses it.
    KR_ASSERT(isSourceTypeAvailable(type), "The image picker's source type is not available");
    m_sourceType = type;
}

// Decodes before creating anything, so bad data leaves no half-set picker. The image has scale 1,
// so its points are its pixels.
base::RefPtr<ImagePickerController> ImagePickerController::editingPickerWithImageData_cropRect(const base::Data& data,
                                                                                               const Rect& cropRect) {
    base::RefPtr<Image> image = Image::imageWithData(data);
    if (!image) return nullptr;
    base::Ref<ImagePickerController> picker = create();
    picker->m_editingImage = std::move(image);
    picker->m_cropRect = cropRect;
    picker->m_allowsEditing = true;
    return picker.ptr();
}

void ImagePickerController::finishPickingWithInfo(const base::Dictionary& info) {
    // The delegate may let go of the picker during the call, so this reference keeps it alive
    // until the end.
    base::Ref<ImagePickerController> keep(*this);
    Recorder::shared().record("imagePicker.finish", this, {{"keys", int64_t(info.size())}});
    auto d = m_delegate.lock();
    using Current = ImagePickerControllerDelegate::Opt_imagePickerController_didFinishPickingMediaWithInfo;
    using Legacy = ImagePickerControllerDelegate::Opt_imagePickerController_didFinishPickingImage_editingInfo;
    // One message at most is sent: a delegate that implements both forms gets the current one
    // alone.
    if (auto* current = d.optional<Current>()) {
        current->imagePickerController_didFinishPickingMediaWithInfo(this, info);
    } else if (auto* legacy = d.optional<Legacy>()) {
        // The edited image is preferred to the original. With neither in the result, the delegate
        // is passed a null image.
        base::RefPtr<Image> image = info.get(ImagePickerControllerEditedImage).asObjectOf<Image>();
        if (!image) image = info.get(ImagePickerControllerOriginalImage).asObjectOf<Image>();
        base::Dictionary editingInfo;
        // Copies just the keys that are present. The edited image is left out, as it travels as
        // the image argument.
        for (const char* key : {ImagePickerControllerOriginalImage, ImagePickerControllerOriginalData,
                                ImagePickerControllerFullScreenImage, ImagePickerControllerCropRect})
            if (info.contains(key)) editingInfo.set(key, info.get(key));
        legacy->imagePickerController_didFinishPickingImage_editingInfo(this, image.get(), editingInfo);
    }
}

void ImagePickerController::cancel() {
    base::Ref<ImagePickerController> keep(*this);
    Recorder::shared().record("imagePicker.cancel", this);
    // The cancel message is optional: without a delegate, or with one that lacks it, the record is
    // the sole effect.
    if (auto d = m_delegate.lock())
        if (auto* c = d.optional<ImagePickerControllerDelegate::Opt_imagePickerControllerDidCancel>())
            c->imagePickerControllerDidCancel(this);
}

}  // namespace tk
