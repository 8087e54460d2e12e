// The sharing sheet and the image picker, finished or cancelled as a user would.

#include "Testing/ToolkitDriver.h"

#include "Base/Format.h"
#include "Toolkit/ActivityViewController.h"
#include "Toolkit/ImagePickerController.h"
#include "Toolkit/Keyboard.h"

namespace {

using testing_support::ToolkitTest;
using namespace tk;

// Plays the user's part for the sharing sheet and the image picker by calling their finish and
// cancel methods, then checks which source or delegate methods were called and when the
// completions came. CardSource gives fixed answers and logs the activity it is asked about. The
// two picker delegates differ in the optional interfaces they inherit, and a class takes part in
// an optional message by inheriting its interface. The sheet's completion comes only after a
// dismissal or a turn of the run loop, so the test drives the loop between checks.
class CardSource final : public base::Object,
                         public ActivityItemSource,
                         public ActivityItemSource::Opt_activityViewController_dataTypeIdentifierForActivityType,
                         public ActivityItemSource::Opt_activityViewController_subjectForActivityType {
public:
    // Not logged, so asked holds just the requests for the real item, which come once an activity
    // has been picked.
    base::Value activityViewControllerPlaceholderItem(ActivityViewController*) override { return base::Data{}; }
    base::Value activityViewController_itemForActivityType(ActivityViewController*, const std::string& type) override {
        asked.push_back(type);
        return std::string("BEGIN:VCARD");
    }
    std::string activityViewController_dataTypeIdentifierForActivityType(ActivityViewController*,
                                                                         const std::string&) override {
        return "public.vcard";
    }
    std::string activityViewController_subjectForActivityType(ActivityViewController*, const std::string&) override {
        return "Ada Lovelace";
    }
    std::vector<std::string> asked;
};

class SharingTest : public ToolkitTest {};

TEST_F(SharingTest, TheSheetAsksItsSourcesForThePickedActivityAndCompletesAfterItsDismissal) {
    auto root = ViewController::create();
    driver().show(root.ptr());
    auto source = base::adoptRef(new CardSource);
    // Two kinds of item: the source object is asked for its content, while the plain string is
    // passed on as it is.
    auto sheet = ActivityViewController::initWithActivityItems_applicationActivities(
        {base::Value(base::RefPtr<base::Object>(source)), std::string("plain text")}, {});
    sheet->setExcludedActivityTypes({ActivityTypePrint});
    std::vector<std::string> completions;
    // The handler writes through a reference, so completions has to outlive every sheet that may
    // still call it.
    sheet->setCompletionHandler([&](const std::string& type, bool completed) {
        completions.push_back(type + (completed ? " done" : " cancelled"));
    });
    root->presentViewController_animated_completion(sheet.ptr(), true, nullptr);
    driver().settle();

    // Print was excluded above, so the call is refused. It must not reach the source either: asked
    // holds only the second activity.
    EXPECT_FALSE(sheet->completeWithActivityType(ActivityTypePrint));
    ASSERT_TRUE(sheet->completeWithActivityType(ActivityTypeNearbySharing));
    EXPECT_EQ(source->asked, std::vector<std::string>{ActivityTypeNearbySharing});
    EXPECT_TRUE(completions.empty()) << "the completion waits for the dismissal";
    driver().settle();
    EXPECT_EQ(completions, std::vector<std::string>{std::string(ActivityTypeNearbySharing) + " done"});
    EXPECT_EQ(root->presentedViewController(), nullptr);

    const RecordedEvent* e = Recorder::shared().last("activity");
    ASSERT_TRUE(e);
    // One entry for each item, in the order given to the sheet: a dictionary of answers for the
    // source, and the bare string for the other.
    const base::Array* items = e->info.get("items").asArray();
    // The pointer is tested before the size, since a value that is not an array gives null.
    ASSERT_TRUE(items && items->size() == 2);
    const base::Dictionary* answers = (*items)[0].asDictionary();
    ASSERT_TRUE(answers);
    EXPECT_EQ(answers->get("item").stringOr(), "BEGIN:VCARD");
    EXPECT_EQ(answers->get("dataType").stringOr(), "public.vcard");
    EXPECT_EQ(answers->get("subject").stringOr(), "Ada Lovelace");
    EXPECT_FALSE(answers->contains("attachmentName")) << "not implemented, not asked";
    EXPECT_EQ((*items)[1].stringOr(), "plain text");

    EXPECT_TRUE(ActivityViewController::activityTypeBringsUpKeyboard(ActivityTypeMail));
    EXPECT_FALSE(ActivityViewController::activityTypeBringsUpKeyboard(ActivityTypeNearbySharing));

    // Cancelled without being presented: the completion still comes, on the next turn.
    auto unpresented = ActivityViewController::initWithActivityItems_applicationActivities({}, {});
    unpresented->setCompletionHandler(
        [&](const std::string&, bool completed) { completions.push_back(completed ? "done" : "cancelled"); });
    unpresented->cancel();
    // Still the one entry from the first sheet: cancel returns before its handler has run.
    EXPECT_EQ(completions.size(), 1u);
    runUntilIdle();
    EXPECT_EQ(completions.back(), "cancelled");
}

// Implements both finish messages, so a log with "current" and no "legacy" shows that the toolkit
// sends one form and not both.
class CurrentPickerDelegate final
    : public base::Object,
      public ImagePickerControllerDelegate,
      public ImagePickerControllerDelegate::Opt_imagePickerController_didFinishPickingMediaWithInfo,
      public ImagePickerControllerDelegate::Opt_imagePickerController_didFinishPickingImage_editingInfo,
      public ImagePickerControllerDelegate::Opt_imagePickerControllerDidCancel {
public:
    void imagePickerController_didFinishPickingMediaWithInfo(ImagePickerController*,
                                                             const base::Dictionary& info) override {
        // Logs how many entries the result holds; the test passes three and so expects "current
        // 3".
        calls.push_back(base::format("current %@", int64_t(info.size())));
    }
    void imagePickerController_didFinishPickingImage_editingInfo(ImagePickerController*, Image*,
                                                                 const base::Dictionary&) override {
        calls.push_back("legacy");
    }
    void imagePickerControllerDidCancel(ImagePickerController*) override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
};

// Implements the older finish message alone and has no cancel message. It holds a reference to the
// image, so the test can compare it after the call has returned.
class LegacyPickerDelegate final
    : public base::Object,
      public ImagePickerControllerDelegate,
      public ImagePickerControllerDelegate::Opt_imagePickerController_didFinishPickingImage_editingInfo {
public:
    void imagePickerController_didFinishPickingImage_editingInfo(ImagePickerController*, Image* image,
                                                                 const base::Dictionary& editingInfo) override {
        picked = image;
        keys = editingInfo.size();
    }
    base::RefPtr<Image> picked;
    // Entries in the editing info, which leaves out the image passed as an argument.
    size_t keys = 0;
};

TEST_F(SharingTest, TheImagePickerHandsTheResultToTheDelegateFormItImplements) {
    // Both images share these pixels but are separate objects, so comparing pointers later tells
    // which of them was handed over.
    auto pixels = gfx::Image::createWithBitmap(gfx::Bitmap(4, 4));
    auto original = Image::imageWithCGImage_scale_orientation(pixels, 1, ImageOrientationUp);
    auto edited = Image::imageWithCGImage_scale_orientation(pixels, 2, ImageOrientationUp);
    base::Dictionary info{{ImagePickerControllerOriginalImage, base::Value(base::RefPtr<base::Object>(original))},
                          {ImagePickerControllerEditedImage, base::Value(base::RefPtr<base::Object>(edited))},
                          {ImagePickerControllerCropRect, valueWithRect(Rect(0, 0, 4, 4))}};

    auto picker = ImagePickerController::create();
    auto current = base::adoptRef(new CurrentPickerDelegate);
    picker->setDelegate(current.ptr());
    picker->finishPickingWithInfo(info);
    picker->cancel();
    EXPECT_EQ(current->calls, (std::vector<std::string>{"current 3", "cancel"})) << "the current form wins";

    auto legacy = base::adoptRef(new LegacyPickerDelegate);
    picker->setDelegate(legacy.ptr());
    picker->finishPickingWithInfo(info);
    EXPECT_EQ(legacy->picked.get(), edited.ptr()) << "the edited image first";
    // Three entries went in and the edited image became the argument, which leaves the original
    // and the crop rectangle: 3 - 1 = 2.
    EXPECT_EQ(legacy->keys, 2u);
    // The rest of the result comes along; the edited image is the argument only.
    info.set(ImagePickerControllerFullScreenImage, base::Value(base::RefPtr<base::Object>(original)));
    info.set(ImagePickerControllerOriginalData, base::Value(ImagePNGRepresentation(original.ptr())));
    picker->finishPickingWithInfo(info);
    // With the two entries just added, 5 - 1 = 4.
    EXPECT_EQ(legacy->keys, 4u);
    picker->cancel();  // no cancel message implemented: nothing happens

    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceTypePhotoLibrary));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceTypeCamera));
    // This check has to come before the camera is made available below, after which the same call
    // succeeds.
    EXPECT_ASSERTION(picker->setSourceType(ImagePickerControllerSourceTypeCamera),
                     "The image picker's source type is not available");
    // Availability is set on the class, not on one picker, so the picker made earlier accepts the
    // camera from here on.
    ImagePickerController::setSourceTypeAvailable(ImagePickerControllerSourceTypeCamera, true);
    picker->setSourceType(ImagePickerControllerSourceTypeCamera);
    EXPECT_EQ(picker->sourceType(), ImagePickerControllerSourceTypeCamera);

    // Starts from encoded data: the PNG is decoded again, and its 4 by 4 size shows that the image
    // came through.
    auto editing = ImagePickerController::editingPickerWithImageData_cropRect(ImagePNGRepresentation(original.ptr()),
                                                                              Rect(1, 1, 2, 2));
    ASSERT_TRUE(editing);
    EXPECT_EQ(editing->editingImage()->size(), Size(4, 4));
    EXPECT_EQ(editing->editingCropRect(), Rect(1, 1, 2, 2));
    // Two bytes are not an image, so the factory returns null instead of a picker.
    EXPECT_FALSE(ImagePickerController::editingPickerWithImageData_cropRect(base::Data{1, 2}, Rect()));
}

}  // namespace
