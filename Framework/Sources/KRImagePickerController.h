#pragma once
// The legacy card's photo menu: the sheet shown when the photo is tapped
// while editing (Take Photo, Choose Photo, Edit Photo, Delete Photo) and the
// flows behind its buttons. It drives the toolkit's image picker, turns the
// picked picture into the card's image formats and records them as pending
// changes in the card's image data delegate (written when the card is
// saved), offers the photos of the card's linked people instead (a sheet, or
// on the tablet a list in a popover) and removes photos after a confirmation.
//
// The card's pickers delegate makes a new menu for each showing, is its
// delegate, hands it the image data delegate and shows its sheet. A menu
// drives at most one image picker at a time. Main thread only.

#include "KRContentController.h"
#include "KRMultipleImagePickerViewController.h"
#include "KRPersonImageDataDelegate.h"
#include "KRStyleProviderProtocol.h"
#include "KRUIPerson.h"

#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/ImagePickerController.h"
#include "Toolkit/ImageView.h"
#include "Toolkit/PopoverController.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class KRActionSheet;
class KRImagePickerController;
class KRPersonImageView;
class KRPersonViewControllerHelper;

// What the menu asks of and tells its owner (the card's pickers delegate).
class KRImagePickerControllerDelegate : public KRContentControllerDelegate {
public:
    virtual std::vector<base::Ref<KRUIPerson>> selectedPeople() = 0;
    // The card's photo view: the anchor of popovers and the target of the
    // animation that applies a picked photo.
    virtual KRPersonImageView* personImageView() = 0;
    // The menu sends these two with no object.
    virtual void imagePickerWillBeShown(base::Object* object) = 0;
    virtual void imagePickerWillBeRemoved(base::Object* object) = 0;
    virtual void removeImagePickerControllerFromUI() = 0;
    // The menu's flow is over: its owner lets it go.
    virtual void finishTearingDownImagePickerController() = 0;
    // The menu sends it with no picker and no photo.
    virtual void imagePicker_pickedPhoto(KRImagePickerController* picker, tk::Image* photo) = 0;
    virtual void showImageMenuForHelper(KRPersonViewControllerHelper* helper) = 0;
    virtual void imagePicker_presentActionSheet(KRImagePickerController* picker, tk::ActionSheet* sheet) = 0;
    virtual void imagePicker_didDismissActionSheet(KRImagePickerController* picker, tk::ActionSheet* sheet) = 0;
    // Nothing: the top-level view of the photo view's window.
    virtual tk::View* imagePickerControllerViewForApplyImageAnimation(KRImagePickerController* picker) = 0;
    virtual tk::ViewController* imagePickerControllerViewControllerToPresentModal(KRImagePickerController* picker) = 0;
    virtual KRStyleProviderProtocol* styleProvider() const = 0;
    virtual bool popoverSizeUpdatesDisabled() const = 0;
    virtual void setPopoverSizeUpdatesDisabled(bool disabled) = 0;
    virtual KRImagePickerController* imagePicker() const = 0;
};

class KRImagePickerController final
    : public KRContentController,
      public tk::ImagePickerControllerDelegate,
      public tk::ImagePickerControllerDelegate::Opt_imagePickerController_didFinishPickingImage_editingInfo,
      public tk::ImagePickerControllerDelegate::Opt_imagePickerControllerDidCancel,
      public tk::ActionSheetDelegate,
      public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
      public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex,
      public tk::AlertViewDelegate,
      public tk::AlertViewDelegate::Opt_alertView_clickedButtonAtIndex,
      public tk::PopoverControllerDelegate,
      public KRMultipleSourceImagePickerDelegate {
public:
    // The menu's sheet buttons (first tag; a linked photo's second tag is its
    // person's index in `people`).
    enum ButtonTag : int32_t {
        kTakePhotoTag = 33,
        kChooseExistingTag = 34,
        kEditPhotoTag = 35,
        kDeletePhotoTag = 36,
        kUseLinkedPhotoTag = 37,
        kChooseLinkedPhotoTag = 38,
    };
    // A linked-photo entry's keys.
    static constexpr const char* kButtonTitleKey = "KRImagePickerController_ButtonTitleKey";
    static constexpr const char* kIndexNumberKey = "KRImagePickerController_IndexNumberKey";
    // The preference (people picker domain) set once the linked-cards warning was shown.
    static constexpr const char* kHasSeenMultipleImageWarningKey = "HasSeenMultipleImageWarning";

    static base::Ref<KRImagePickerController> initWithContentControllerDelegate_kinroll(
        KRImagePickerControllerDelegate* delegate, KRKinrollRef kinroll);
    ~KRImagePickerController() override;

    // Not retained. A new delegate replaces `people` and `writablePeople` with its lists.
    KRPersonImageDataDelegate* imageDataDelegate() const { return m_imageDataDelegate.unsafeGet(); }
    void setImageDataDelegate(KRPersonImageDataDelegate* delegate);
    const std::vector<base::Ref<KRUIPerson>>& people() const { return m_people; }
    const std::vector<base::Ref<KRUIPerson>>& writablePeople() const { return m_writablePeople; }

    // The current sheet; the menu sheet is built on the first request.
    tk::View* contentView() override;
    // Meaningful once the sheet is built: with NO the owner opens the photo library directly.
    bool hasMultipleActions() const;
    // A camera, and on the tablet an application in the foreground.
    bool canTakePhoto() const;

    // The flows.
    void takePhoto();
    void chooseExisting();
    void editPhoto();
    void choosePhoto();
    void usePhotoFromPerson(KRUIPerson* person);
    void deletePhoto(bool confirmed);
    void deletePhotoNoConfirm() { deletePhoto(false); }

    // Takes the picker off the screen.
    void orderOut(base::Object* sender);
    // Ends the flow without a picture.
    void cancelPicker();
    void resume();
    void suspend();
    void back_save(base::Object* sender, bool save) override;
    void reload() override {}

    // The popover the tablet shows the picker or the linked-photo list in:
    // made with `controller` as content on first use, else given it.
    tk::PopoverController* popoverPresenterForViewController(tk::ViewController* controller);
    tk::PopoverController* popoverPresenter() const { return m_popoverPresenter.get(); }
    // The current image picker, if any; editing an existing photo or not.
    tk::ImagePickerController* currentImagePicker() const { return m_imagePicker.get(); }
    bool isEditingImage() const { return m_editingImage; }
    // The view that flies from the picker to the photo while a picked photo is applied.
    tk::ImageView* bounceImageView() const { return m_animation ? m_animation->imageView.get() : nullptr; }

    // The entries of the linked-photo choice, in the order offered.
    std::vector<base::Dictionary> buttonTitlesAndIndicesForPickingPreferredPhoto();

    // Toolkit delegates.
    void imagePickerController_didFinishPickingImage_editingInfo(tk::ImagePickerController* picker, tk::Image* image,
                                                                 const base::Dictionary& editingInfo) override;
    void imagePickerControllerDidCancel(tk::ImagePickerController* picker) override;
    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override;
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;
    void alertView_clickedButtonAtIndex(tk::AlertView* alert, int64_t index) override;
    void multipleSourcePicker_didSelectPerson(KRMultipleImagePickerViewController* picker, KRUIPerson* person) override;
    void multipleSourcePickerDidSelectPhotoPicker(KRMultipleImagePickerViewController* picker) override;

private:
    KRImagePickerController(KRImagePickerControllerDelegate* delegate, KRKinrollRef kinroll);

    // The delegate kept alive for the call; empty when gone.
    struct Owner {
        base::RefPtr<base::Object> keep;
        KRImagePickerControllerDelegate* delegate = nullptr;
        KRImagePickerControllerDelegate* operator->() const { return delegate; }
        explicit operator bool() const { return delegate != nullptr; }
    };
    Owner owner() const;
    KRStyleProviderProtocol* ownerStyleProvider() const;
    bool presentsInPopover() const;

    // Runs the action on the next turn of the main run loop, after cancelling
    // a pending one of the same name (and object).
    void delayedPerform(const std::string& action, std::function<void(KRImagePickerController&)> perform,
                        const void* object = nullptr);
    void doEditPhoto();

    void showPicker(tk::ImagePickerControllerSourceType source);
    void dropPicker();
    void dropSheet();
    base::Ref<tk::ImagePickerController> _createImagePicker();
    base::RefPtr<tk::ImagePickerController> _createImagePickerForEditingImageData_shouldSaveFullSize_cropRect(
        const base::Data& data, bool saveFullSize, const KRRect& cropRect);
    void configurePicker(tk::ImagePickerController& picker, bool editing, bool saveFullSize);
    void _showImagePickerWithPriorConfirmation(bool confirm);
    void tearDown();
    void applyPickedImage(tk::Image* image);
    void bounceAnimationDidStop();

    std::string _formatStringForSource_withSuffix_useAbbreviatedStrings(KRRecordRef source, bool withSuffix,
                                                                        bool abbreviated);
    void addButtonForSource_suffix_name_indexInAllPeople_toArray(bool primary, KRUIPerson* person,
                                                                 std::optional<int> suffix, const std::string& name,
                                                                 size_t indexInAllPeople,
                                                                 std::vector<base::Dictionary>& entries);
    std::optional<size_t> indexInPeople(const KRUIPerson* person) const;

    // Sheet state, computed when the menu sheet is built.
    bool m_hasExistingPhoto = false;
    bool m_allowsEditingExistingPhoto = false;
    bool m_canChoosePhoto = false;
    bool m_canChooseFromMultiplePhotos = false;
    bool m_builtMenuSheet = false;
    base::RefPtr<tk::ActionSheet> m_sheet;

    // The current picker; editing an existing photo, from this data.
    base::RefPtr<tk::ImagePickerController> m_imagePicker;
    bool m_editingImage = false;
    KRImageData m_editingSourceData;
    base::RefPtr<tk::AlertView> m_warning;

    std::vector<base::Ref<KRUIPerson>> m_people;
    std::vector<base::Ref<KRUIPerson>> m_writablePeople;
    base::RefPtr<tk::PopoverController> m_popoverPresenter;
    base::WeakDelegate<KRPersonImageDataDelegate> m_imageDataDelegate;

    // The running apply animation; the menu keeps itself alive until it ends.
    struct BounceAnimation {
        base::Ref<KRImagePickerController> self;
        base::RefPtr<tk::ImageView> imageView;
        base::WeakPtr<tk::View> personImageView;
        uint64_t generation = 0;
    };
    std::optional<BounceAnimation> m_animation;
    uint64_t m_animationGeneration = 0;
};
