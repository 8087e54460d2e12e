#pragma once
// The round photo at the left of the card header. In display mode it shows
// the contact's thumbnail (with a badge for a Facebook photo), copies it
// through the edit menu and, with photo zooming on, enlarges it. In editing it
// offers the photo sheet (take, choose, edit, delete), pastes a photo, keeps
// the picked, pasted or deleted photo in memory and writes it into the
// contact when the card saves (saveEdits).
//
// States: as stored (after creation, a reload or a change of mode), picked,
// pasted, deleted. Saving writes nothing in the stored state, so the linked
// records keep their own photos, crop rectangles and formats; otherwise it
// writes into the contact's writable linked records (for a read-only contact,
// into the editable contact the card made for it).

#include "KPUIContact/KPContact.h"
#include "KPUIContact/KRPresenterDelegate.h"
#include "Base/NotificationCenter.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/Control.h"
#include "Toolkit/ImagePickerController.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/Label.h"

#include <optional>
#include <string>
#include <vector>

class KRContactPhotoView final
    : public tk::Control,
      public tk::ImagePickerControllerDelegate,
      public tk::ImagePickerControllerDelegate::Opt_imagePickerController_didFinishPickingMediaWithInfo,
      public tk::ImagePickerControllerDelegate::Opt_imagePickerControllerDidCancel,
      public tk::ActionSheetDelegate,
      public tk::ActionSheetDelegate::Opt_actionSheet_willDismissWithButtonIndex {
public:
    enum class PhotoState { Stored, Picked, Pasted, Deleted };
    // Tags of the photo sheet's buttons.
    static constexpr int32_t kTakePhotoTag = 33;
    static constexpr int32_t kEditPhotoTag = 35;
    static constexpr int32_t kDeletePhotoTag = 36;
    static constexpr int32_t kChoosePhotoTag = 38;
    static constexpr float kPhotoSide = 60;
    // Data written into the contact.
    static constexpr float kJPEGQuality = 0.8f;

    static base::Ref<KRContactPhotoView> initWithContact_frame(base::RefPtr<KPContact> contact, const tk::Rect& frame);
    ~KRContactPhotoView() override;

    // PNG, then JPEG.
    static const std::vector<std::string>& supportedPasteboardTypes();

    KPContact* contact() const { return m_contact.get(); }
    // Kept without reloading; the header reloads after it.
    void setContact(base::RefPtr<KPContact> contact) { m_contact = std::move(contact); }
    // Where a read-only contact's photo goes: the new editable contact the card
    // made for it.
    KPContact* editableContactForReadonlyContact() const { return m_readonlyEditableContact.get(); }
    void setEditableContactForReadonlyContact(base::RefPtr<KPContact> contact) {
        m_readonlyEditableContact = std::move(contact);
    }
    bool isEditing() const { return m_editing; }
    // A change reloads the photo: a pick or paste not saved is dropped.
    void setEditing(bool editing);
    KRPresenterDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPresenterDelegate* delegate) { m_delegate = delegate; }

    PhotoState photoState() const { return m_state; }
    tk::Image* currentThumbnailImage() const { return m_currentThumbnailImage.get(); }
    tk::Image* currentImage() const { return m_currentImage.get(); }
    const std::optional<base::Dictionary>& photoPickerInfo() const { return m_photoPickerInfo; }
    tk::ImageView* contactImageView() const { return m_contactImageView.ptr(); }
    tk::Label* addPhotoLabel() const { return m_addPhotoLabel.ptr(); }
    tk::Label* editPhotoLabel() const { return m_editPhotoLabel.ptr(); }
    tk::ImageView* attributionImageView() const { return m_attributionImageView.get(); }
    // The picker shown now, until it finishes or is cancelled.
    tk::ImagePickerController* imagePicker() const { return m_imagePicker.get(); }
    // The full-screen overlay of a zoomed photo, while it is shown.
    tk::View* zoomOverlay() const { return m_zoomOverlay.get(); }

    void reloadPhoto();
    void updatePhoto();
    void updatePhotoWithImage(tk::Image* image);
    void updateAttributionBadge();

    // The photo's data: the pick's original, the paste's JPEG, or the stored
    // photo in the first present format of 2, 1, 4, 0; none without a photo.
    std::optional<base::Data> currentImageData() const { return currentImageDataAndCropRect(nullptr); }
    std::optional<base::Data> currentImageDataAndCropRect(tk::Rect* cropRect) const;
    void saveEdits();

    tk::Size intrinsicContentSize() const override;
    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

    void tapGesture(base::Object* recognizer);
    void longPressGesture(base::Object* recognizer);
    bool canBecomeFirstResponder() const override;
    bool canPerformAction_withSender(const std::string& action, base::Object* sender) const override;
    void copy(base::Object* sender) override;
    void paste(base::Object* sender) override;
    void menuWillHide();
    void setHighlightedFrame(bool highlighted);

    void actionSheet_willDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;
    void imagePickerController_didFinishPickingMediaWithInfo(tk::ImagePickerController* picker,
                                                             const base::Dictionary& info) override;
    void imagePickerControllerDidCancel(tk::ImagePickerController* picker) override;

private:
    KRContactPhotoView(base::RefPtr<KPContact> contact, const tk::Rect& frame);

    static base::RefPtr<tk::Image> thumbnailOf(const KPContact* contact);
    bool showsImage() const { return m_contactImageView->image() != nullptr; }
    bool pasteboardHasSupportedImage() const;
    float editLabelLineHeight() const;
    // The separator outline without an image, none with one.
    void showStateOutline();
    void showPhotoSheet();
    void presentPicker(base::Ref<tk::ImagePickerController> picker, tk::ModalPresentationStyle style);
    void releasePicker(tk::ImagePickerController* picker);
    void deletePhoto();
    void zoomPhoto();
    void dismissZoom(base::Object* recognizer);
    // The records a save writes into.
    std::vector<base::Ref<KPContact>> writableContacts() const;

    base::RefPtr<KPContact> m_contact, m_readonlyEditableContact;
    bool m_editing = false;
    base::WeakDelegate<KRPresenterDelegate> m_delegate;
    PhotoState m_state = PhotoState::Stored;
    base::RefPtr<tk::Image> m_currentThumbnailImage, m_currentImage;
    std::optional<base::Dictionary> m_photoPickerInfo;
    base::Ref<tk::ImageView> m_contactImageView;
    base::Ref<tk::Label> m_addPhotoLabel, m_editPhotoLabel;
    base::RefPtr<tk::ImageView> m_attributionImageView;
    base::RefPtr<tk::ImagePickerController> m_imagePicker;
    base::RefPtr<tk::View> m_zoomOverlay;
    base::ObserverToken m_menuObserver;
};
