#pragma once
// The image picker and camera. Nothing is shown: a test supplies the result
// (an info dictionary whose images are tk::Image objects) or cancels. The
// delegate gets the current finish message when it implements it, else the
// legacy one with the edited (or original) image and the rest of the result
// (original image and data, full-screen image, crop rectangle) as its editing
// info. Dismissing the picker is the delegate's business.

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "Toolkit/Image.h"
#include "Toolkit/ViewController.h"

namespace tk {

class ImagePickerController;

using ImagePickerControllerSourceType = int;
enum : int {
    ImagePickerControllerSourceTypePhotoLibrary = 0,
    ImagePickerControllerSourceTypeCamera = 1,
    ImagePickerControllerSourceTypeSavedPhotosAlbum = 2,
};

// Result keys.
inline constexpr const char* ImagePickerControllerEditedImage = "tkImagePickerControllerEditedImage";
inline constexpr const char* ImagePickerControllerOriginalImage = "tkImagePickerControllerOriginalImage";
inline constexpr const char* ImagePickerControllerOriginalData = "tkImagePickerControllerOriginalData";
inline constexpr const char* ImagePickerControllerFullScreenImage = "tkImagePickerControllerFullScreenImage";
// The crop rectangle as four reals (x, y, width, height).
inline constexpr const char* ImagePickerControllerCropRect = "tkImagePickerControllerCropRect";

class ImagePickerControllerDelegate : public base::Protocol {
public:
    struct Opt_imagePickerController_didFinishPickingMediaWithInfo {
        virtual ~Opt_imagePickerController_didFinishPickingMediaWithInfo() = default;
        virtual void imagePickerController_didFinishPickingMediaWithInfo(ImagePickerController*,
                                                                         const base::Dictionary& info) = 0;
    };
    struct Opt_imagePickerController_didFinishPickingImage_editingInfo {
        virtual ~Opt_imagePickerController_didFinishPickingImage_editingInfo() = default;
        virtual void imagePickerController_didFinishPickingImage_editingInfo(ImagePickerController*, Image*,
                                                                             const base::Dictionary& editingInfo) = 0;
    };
    struct Opt_imagePickerControllerDidCancel {
        virtual ~Opt_imagePickerControllerDidCancel() = default;
        virtual void imagePickerControllerDidCancel(ImagePickerController*) = 0;
    };
};

// The platform's private picker settings, stored as set.
struct ImagePickerPrivateOptions {
    bool phoneStyleCroppingOnTablet = false;
    bool allowsAnySuperview = false;
    bool forcesNativeScreenScale = false;
    bool singleScaleCroppedImage = false;
    int savingOptions = 0;  // 1 or 5 as the callers pass them
};

class ImagePickerController : public ViewController {
public:
    static base::Ref<ImagePickerController> create() { return base::adoptRef(new ImagePickerController); }
    // An editing picker over an existing picture; nothing when the data does not decode.
    static base::RefPtr<ImagePickerController> editingPickerWithImageData_cropRect(const base::Data& data,
                                                                                   const Rect& cropRect);

    // Photo library and saved album are available; the camera only when a test says so.
    static bool isSourceTypeAvailable(ImagePickerControllerSourceType type);
    static void setSourceTypeAvailable(ImagePickerControllerSourceType type, bool available);

    ImagePickerControllerSourceType sourceType() const { return m_sourceType; }
    // Asserts that the source is available, as the platform throws.
    void setSourceType(ImagePickerControllerSourceType type);
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool v) { m_allowsEditing = v; }
    ImagePickerPrivateOptions& privateOptions() { return m_options; }
    Image* editingImage() const { return m_editingImage.get(); }
    Rect editingCropRect() const { return m_cropRect; }

    void setDelegate(ImagePickerControllerDelegate* d) { m_delegate = d; }
    ImagePickerControllerDelegate* delegate() const { return m_delegate.unsafeGet(); }

    // The user finishes with a result, or cancels.
    void finishPickingWithInfo(const base::Dictionary& info);
    void cancel();

protected:
    ImagePickerController() = default;

private:
    ImagePickerControllerSourceType m_sourceType = ImagePickerControllerSourceTypePhotoLibrary;
    bool m_allowsEditing = false;
    ImagePickerPrivateOptions m_options;
    base::RefPtr<Image> m_editingImage;
    Rect m_cropRect{};
    base::WeakDelegate<ImagePickerControllerDelegate> m_delegate;
};

}  // namespace tk
