// The card's photo: its four states (stored, picked, pasted, deleted), the
// sheet and pickers it shows, the edit menu, zooming, and what saving writes
// into the linked records, read back from the database.

#include "KPUIContact/KRContactPhotoView.h"

#include "Base/ImageCodec.h"
#include "Base/Preferences.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KPUIContact/KPLinkedRecords.h"
#include "KPUIContact/KPMutableContact.h"
#include "KRActionSheet.h"
#include "KRFrameworkBundles.h"
#include "PictureFixtures.h"
#include "Testing/DatabaseTest.h"
#include "Testing/ToolkitDriver.h"
#include "Toolkit/Application.h"
#include "Toolkit/Device.h"
#include "Toolkit/GestureRecognizer.h"
#include "Toolkit/MenuController.h"
#include "Toolkit/Pasteboard.h"

#include <cmath>
#include <limits>

namespace {

using base::Ref;
using base::RefPtr;
using kp_links::CropRect;
using testing_support::ToolkitDriver;
using State = KRContactPhotoView::PhotoState;

// Drives a real photo view in a test window over a test database. A presenter stands in for the
// card controller: it really shows the sheets and pickers the view asks for and keeps them, so a
// test can tap a button by its title. Most tests put people with known pictures in the database,
// show the view for one of them, change the photo, and check the view's state. For what was
// stored, the view's edits are saved first, then the database, and the record is read through a
// newly opened handle.
std::string localized(const char* key) { return KRKinrollUIBundle()->localizedStringForKey_value_table(key, key, "KR"); }

// Shows what the photo view asks, as the card controller does.
class Presenter final : public tk::ViewController, public KRPresenterDelegate {
public:
    static Ref<Presenter> create() { return base::adoptRef(new Presenter); }
    // Every sheet shown, newest last. Sheets stay here after they close, so a test that counts
    // them or loops over cases clears the list itself.
    std::vector<RefPtr<tk::ActionSheet>> sheets;
    std::vector<RefPtr<tk::ViewController>> presented;
    // Counts up until a test sets it back to 0, which loops that expect exactly one dismissal per
    // round must do.
    int dismissals = 0;

    void sender_presentViewController(base::Object*, tk::ViewController* controller) override {
        presented.emplace_back(controller);
        // Not animated, so a test need not wait for a transition.
        presentViewController_animated_completion(controller, false, nullptr);
    }
    void sender_presentActionSheet(base::Object*, tk::ActionSheet* sheet) override {
        sheets.emplace_back(sheet);
        sheet->showInView(view());
    }
    void sender_dismissViewController(base::Object*, tk::ViewController*) override {
        ++dismissals;
        dismissViewControllerAnimated_completion(false, nullptr);
    }
    bool isPresentingModalViewController() override { return presentedViewController() != nullptr; }

    // Needs at least one sheet to have been shown, since it reads the last entry without a check.
    std::vector<std::string> lastSheetTitles() const {
        std::vector<std::string> titles;
        for (int64_t i = 0; i < sheets.back()->numberOfButtons(); ++i)
            titles.push_back(sheets.back()->buttonTitleAtIndex(i));
        return titles;
    }
    // Taps the first button whose title matches exactly. A missing sheet or button is recorded as
    // a failure, but the calling test goes on.
    void tapInLastSheet(const std::string& title) {
        if (sheets.empty()) return ADD_FAILURE() << "no sheet";
        // Holds its own reference because the tap can make the view ask for another sheet, which
        // adds to the list during the call. Deleting does this to show its confirmation.
        RefPtr<tk::ActionSheet> sheet = sheets.back();
        for (int64_t i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitleAtIndex(i) == title) return sheet->tapButtonAtIndex(i);
        ADD_FAILURE() << "no button " << title;
    }
};

class KRContactPhotoViewTests : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        // Comes first because the window and driver used below belong to the base fixture.
        WindowTest::SetUp();
        base::Preferences::anyApplication()->setBool("KRZoomPhotosEnabled", true);
        // The width matters to the zoom test, whose limit of 576 points is three quarters of 768.
        window->setFrame(tk::Rect(0, 0, 768, 1024));
        presenter = Presenter::create();
        driver->show(presenter.get());
        // The pasteboard is shared by the whole process, so content left by something else could
        // otherwise make paste available.
        tk::Pasteboard::generalPasteboard().clear();
    }
    // Takes the view out of its parent, then drops the references, and settles so that pending
    // work finishes before the shared state is reset. The pasteboard, menu, camera availability
    // and device outlive a test, and a changed value would reach the next one.
    void releaseTestObjects() override {
        if (photoView) photoView->removeFromSuperview();
        photoView = nullptr;
        contact = nullptr;
        presenter = nullptr;
        driver->settle();
        tk::Pasteboard::generalPasteboard().clear();
        tk::MenuController::shared().reset();
        tk::ImagePickerController::setSourceTypeAvailable(tk::ImagePickerControllerSourceTypeCamera, false);
        tk::Device::current().reset();
    }

    // A saved person whose stored photo is a picture of that width, with its
    // original under `crop` and a thumbnail of its own.
    Ref<KRRecord> personWithPhoto(const std::string& name, float width, CropRect crop, KRRecordRef source = nullptr) {
        // Added as pending so that the person and the photo go to the database in the one save
        // below.
        Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Pending, name, "", source);
        EXPECT_TRUE(picture_fixtures::storePhoto(person.ptr(), width, crop));
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return person;
    }
    Ref<KRRecord> personWithoutPhoto(const std::string& name, KRRecordRef source = nullptr) {
        return addPerson(kinroll.get(), Saving::Saved, name, "", source);
    }
    KRRecordRef readOnlySource() {
        // Nothing here makes the source read-only. Callers first add their people to it and then
        // call KRTestSetSourceReadOnly, since the fixture itself has to write the records and
        // photos.
        KRTestSourceSeed seed;
        seed.name = "Directory";
        KRRecordRef source = KRTestSeedSource(kinroll.get(), seed);
        return source;
    }
    void link(KRRecordRef a, KRRecordRef b) {
        // A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(KRPersonLinkPerson(a, b));
        ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    }
    // The photo view of the unified contact of `person`, in the presenter's view.
    KRContactPhotoView& show(KRRecordRef person, bool editing = true) {
        // Replaces the contact and view of an earlier call without taking the old view out of the
        // presenter. Tests that loop therefore remove the view at the end of each round.
        contact = KPContact::contactWithRecord(person);
        // The photo takes a 60 by 60 square at the top; the other 20 points of height leave room
        // for the edit label below it.
        photoView = KRContactPhotoView::initWithContact_frame(contact, tk::Rect(20, 80, 60, 80));
        photoView->setDelegate(presenter.get());
        presenter->view()->addSubview(photoView.get());
        photoView->setEditing(editing);
        return *photoView;
    }
    // Saves what the view holds and reads the record back from a new handle.
    struct Stored {
        // Empty when the record has no photo, which is how the deletion test recognises success.
        std::optional<base::Data> original;
        CropRect crop;
        // Indexed by the image format's own number. Index 3 is not read and stays empty.
        std::optional<base::Data> formats[5];
    };
    Stored saveAndReadBack(KRRecordRef person) {
        // The order matters: the view first writes its edits into the records, and the database
        // save then makes them visible to another handle.
        photoView->saveEdits();
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return readBack(KRRecordGetRecordID(person));
    }
    Stored readBack(KRRecordID id) {
        // A new handle sees what was saved, not changes still pending in the test's own handle. It
        // stays open until the copies below are made.
        Ref<KRKinroll> fresh = open();
        KRRecordRef reread = KRKinrollGetPersonWithRecordID(fresh.ptr(), id);
        Stored stored;
        if (!reread) {
            // A fatal assertion cannot be used in a function that returns a value, so this records
            // the failure and returns an empty result.
            ADD_FAILURE() << "record gone";
            return stored;
        }
        stored.original = kp_links::copyImageDataAndCropRect(reread, kKRImageFormatOriginal, &stored.crop);
        for (int format : {0, 1, 2, 4}) stored.formats[format] = kp_links::copyImageDataWithFormat(reread, format);
        return stored;
    }
    // Gives each picture its own colour and size, so a mix-up shows: the edited one is 320 by 320
    // red, the original 400 by 300 green, the full-screen one blue. The crop ends at 310 across
    // and 270 down, inside the original, so it should be stored unchanged.
    static base::Dictionary pickerResult(float fullScreenWidth, float fullScreenHeight) {
        base::Dictionary info;
        info.set(tk::ImagePickerControllerEditedImage,
                 base::Value(RefPtr<base::Object>(picture_fixtures::pictureOf(320, 320, gfx::Color{1, 0, 0, 1}).ptr())));
        info.set(tk::ImagePickerControllerOriginalData,
                 base::Value(picture_fixtures::pngOf(400, 300, gfx::Color{0, 1, 0, 1})));
        // A width of 0 leaves the key out altogether, as for a picker that gives no full-screen
        // picture.
        if (fullScreenWidth > 0)
            info.set(tk::ImagePickerControllerFullScreenImage,
                     base::Value(RefPtr<base::Object>(
                         picture_fixtures::pictureOf(fullScreenWidth, fullScreenHeight, gfx::Color{0, 0, 1, 1}).ptr())));
        info.set(tk::ImagePickerControllerCropRect,
                 base::Value(base::Array{base::Value(10.0), base::Value(20.0), base::Value(300.0), base::Value(250.0)}));
        return info;
    }
    // Picks through the sheet's "Choose Photo" and the picker.
    void pick(const base::Dictionary& info) {
        // A tap opens the sheet only while the view is editing; outside editing it zooms or
        // bounces, so the view must be shown with editing on.
        driver->tap(*photoView);
        presenter->tapInLastSheet("Choose Photo");
        ASSERT_TRUE(photoView->imagePicker());
        photoView->imagePicker()->finishPickingWithInfo(info);
        // Lets the picker's dismissal and the view's reaction finish before the caller looks at
        // either.
        driver->settle();
    }
    void pasteJPEGOf(float width) {
        Ref<tk::Image> picture = picture_fixtures::pictureOf(width, width, gfx::Color{1, 1, 0, 1});
        tk::Pasteboard::generalPasteboard().setItems(
            {base::Dictionary{{tk::PasteboardTypeJPEG, base::Value(tk::ImageJPEGRepresentation(picture.ptr(), 0.8f))}}});
        // Asks first, as the edit menu would, so a refused paste fails here and not in a later
        // check.
        ASSERT_TRUE(photoView->canPerformAction_withSender("paste:", nullptr));
        photoView->paste(nullptr);
    }

    RefPtr<Presenter> presenter;
    RefPtr<KPContact> contact;
    RefPtr<KRContactPhotoView> photoView;
};

TEST_F(KRContactPhotoViewTests, SavingAnUnchangedPhotoLeavesEveryLinkedRecordAsItWas) {
    // The two records differ in width and crop, so a photo copied from one to the other would show
    // in the comparisons below.
    Ref<KRRecord> ann = personWithPhoto("Ann", 200, {10, 10, 150, 150});
    Ref<KRRecord> work = personWithPhoto("Ann", 120, {0, 5, 100, 100});
    link(ann.ptr(), work.ptr());
    const Stored before = readBack(KRRecordGetRecordID(work.ptr()));
    ASSERT_TRUE(before.original);

    show(ann.ptr());
    EXPECT_EQ(photoView->photoState(), State::Stored);
    const Stored annAfter = saveAndReadBack(ann.ptr());
    const Stored workAfter = readBack(KRRecordGetRecordID(work.ptr()));
    EXPECT_EQ(workAfter.original, before.original);
    EXPECT_EQ(workAfter.crop, (CropRect{0, 5, 100, 100}));
    EXPECT_EQ(annAfter.crop, (CropRect{10, 10, 150, 150}));
    // Each keeps its own thumbnail, not one made from the other's photo.
    EXPECT_EQ(workAfter.formats[kKRImageFormatThumbnail], before.formats[kKRImageFormatThumbnail]);
    // Thumbnails made from a pick are written as JPEG, so finding PNG here means the stored one
    // was not made again.
    EXPECT_EQ(base::ImageCodec::sniffFormat(*annAfter.formats[kKRImageFormatThumbnail]), base::ImageFormat::PNG);
}

TEST_F(KRContactPhotoViewTests, APickIsSavedAsOriginalFullScreenAndThumbnail) {
    struct Case {
        float fullScreenWidth, fullScreenHeight;
        int fullScreenFormat;  // -1: none written
    };
    // The first two cases sit on either side of a limit: 1242 by 2208 goes to the large format,
    // while one point less in width goes to the ordinary one. The last case has no full-screen
    // picture, so that check is skipped.
    const Case cases[] = {
        {1242, 2208, kKRImageFormatLargeFullScreen},
        {1241, 2208, kKRImageFormatFullScreen},
        {750, 1334, kKRImageFormatFullScreen},
        {0, 0, -1},
    };
    for (const Case& c : cases) {
        // The person starts with another photo and another crop, so the values expected below
        // cannot be left over from before.
        Ref<KRRecord> person = personWithPhoto("Ann", 100, {1, 1, 50, 50});
        show(person.ptr());
        const base::Dictionary info = pickerResult(c.fullScreenWidth, c.fullScreenHeight);
        pick(info);
        EXPECT_EQ(photoView->photoState(), State::Picked);
        // The card shows the edited 320-point picture, although the current image data checked
        // below is the original.
        EXPECT_EQ(photoView->contactImageView()->image()->size().width, 320);
        EXPECT_EQ(presenter->dismissals, 1);
        EXPECT_FALSE(photoView->imagePicker());
        tk::Rect crop{};
        EXPECT_EQ(photoView->currentImageDataAndCropRect(&crop),
                  picture_fixtures::pngOf(400, 300, gfx::Color{0, 1, 0, 1}));
        EXPECT_EQ(crop, tk::Rect(10, 20, 300, 250));

        const Stored stored = saveAndReadBack(person.ptr());
        EXPECT_EQ(stored.original, picture_fixtures::pngOf(400, 300, gfx::Color{0, 1, 0, 1})) << c.fullScreenWidth;
        EXPECT_EQ(stored.crop, (CropRect{10, 20, 300, 250}));
        if (c.fullScreenFormat >= 0) {
            // The expected bytes come from encoding the same picture at the same quality, 0.8, so
            // the comparison is exact and relies on the encoder giving equal output for equal
            // input.
            const base::Data fullScreen = tk::ImageJPEGRepresentation(
                info.get(tk::ImagePickerControllerFullScreenImage).asObjectOf<tk::Image>().get(), 0.8f);
            EXPECT_EQ(stored.formats[c.fullScreenFormat], fullScreen) << c.fullScreenWidth;
            // The full-screen picture must go to one of the two formats, not both. An empty slot
            // passes this check too.
            const int other =
                c.fullScreenFormat == kKRImageFormatFullScreen ? kKRImageFormatLargeFullScreen : kKRImageFormatFullScreen;
            EXPECT_NE(stored.formats[other], fullScreen) << c.fullScreenWidth;
        }
        const base::Data thumbnail = tk::ImageJPEGRepresentation(
            info.get(tk::ImagePickerControllerEditedImage).asObjectOf<tk::Image>().get(), 0.8f);
        EXPECT_EQ(stored.formats[kKRImageFormatThumbnail], thumbnail);
        photoView->removeFromSuperview();
        presenter->sheets.clear();
        // The next round again expects exactly one dismissal.
        presenter->dismissals = 0;
    }
}

// The picker's crop comes from another process: a rectangle running past
// the picture is clamped to it, and one that is no rectangle of points (past
// the range of a float, infinite, not a number) crops nothing.
TEST_F(KRContactPhotoViewTests, APickedCropFarOutsideThePictureIsClampedOrIgnored) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        base::Array crop;
        CropRect stored;
    };
    // In the first case the crop starts at 10, 20 and is cut at the picture's edges, leaving 400 -
    // 10 = 390 by 300 - 20 = 280. The second starts far outside but reaches past the opposite
    // edges, so it covers the whole picture. In the others a single bad number discards the entire
    // crop, even its valid values: 1e300 is beyond a float's range of about 3.4e38, and the result
    // is the full 400 by 300.
    const Case cases[] = {
        {{base::Value(10.0), base::Value(20.0), base::Value(1e30), base::Value(1e30)}, {10, 20, 390, 280}},
        {{base::Value(-1e30), base::Value(-1e30), base::Value(1e38), base::Value(1e38)}, {0, 0, 400, 300}},
        {{base::Value(10.0), base::Value(20.0), base::Value(1e300), base::Value(250.0)}, {0, 0, 400, 300}},
        {{base::Value(10.0), base::Value(-kInfinity), base::Value(300.0), base::Value(250.0)}, {0, 0, 400, 300}},
        {{base::Value(std::nan("")), base::Value(20.0), base::Value(300.0), base::Value(250.0)}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        // Has no photo of its own, so no earlier crop could pass for the stored one.
        Ref<KRRecord> person = personWithoutPhoto("Ann");
        show(person.ptr());
        base::Dictionary info = pickerResult(0, 0);
        info.set(tk::ImagePickerControllerCropRect, base::Value(c.crop));
        pick(info);
        EXPECT_EQ(saveAndReadBack(person.ptr()).crop, c.stored) << base::Value(c.crop).debugText();
        photoView->removeFromSuperview();
        presenter->sheets.clear();
        presenter->dismissals = 0;
    }
}

TEST_F(KRContactPhotoViewTests, ReadOnlyRecordsAreNeverWritten) {
    KRRecordRef directory = readOnlySource();
    Ref<KRRecord> ann = personWithoutPhoto("Ann");
    Ref<KRRecord> listed = personWithPhoto("Ann", 90, {2, 2, 80, 80}, directory);
    link(ann.ptr(), listed.ptr());
    // Comes after the photo and the link are saved, since both involve the directory record.
    ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, true));

    show(ann.ptr());
    pasteJPEGOf(64);
    EXPECT_EQ(photoView->photoState(), State::Pasted);
    const Stored annAfter = saveAndReadBack(ann.ptr());
    const Stored listedAfter = readBack(KRRecordGetRecordID(listed.ptr()));
    ASSERT_TRUE(annAfter.original);
    // The format tells where a photo came from: the paste is JPEG, while the fixture's pictures
    // are PNG. The directory record must therefore still hold PNG after the save.
    EXPECT_EQ(base::ImageCodec::sniffFormat(*annAfter.original), base::ImageFormat::JPEG);
    EXPECT_EQ(listedAfter.crop, (CropRect{2, 2, 80, 80}));
    EXPECT_EQ(base::ImageCodec::sniffFormat(*listedAfter.original), base::ImageFormat::PNG);
}

TEST_F(KRContactPhotoViewTests, AReadOnlyContactsPhotoGoesToItsEditableContact) {
    KRRecordRef directory = readOnlySource();
    Ref<KRRecord> listed = personWithPhoto("Ann", 90, {2, 2, 80, 80}, directory);
    ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, true));
    Ref<KRRecord> editable = personWithoutPhoto("Ann");

    show(listed.ptr());
    // Must be set before the save, as it tells the view which record takes the photo in place of
    // the read-only one being shown.
    photoView->setEditableContactForReadonlyContact(KPContact::contactWithRecord(editable.ptr()));
    pasteJPEGOf(64);
    photoView->saveEdits();
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_TRUE(readBack(KRRecordGetRecordID(editable.ptr())).original);
    // The record on display keeps its PNG; the pasted JPEG went to the other contact.
    EXPECT_EQ(base::ImageCodec::sniffFormat(*readBack(KRRecordGetRecordID(listed.ptr())).original),
              base::ImageFormat::PNG);
}

TEST_F(KRContactPhotoViewTests, CopyThenPasteShowsTheSamePhotoFromOneJPEGItem) {
    Ref<KRRecord> ann = personWithPhoto("Ann", 100, {0, 0, 100, 100});
    // Outside editing the photo can be copied but not replaced, so paste is refused until editing
    // is turned on below.
    show(ann.ptr(), false);
    ASSERT_TRUE(photoView->canBecomeFirstResponder());
    EXPECT_TRUE(photoView->canPerformAction_withSender("copy:", nullptr));
    EXPECT_FALSE(photoView->canPerformAction_withSender("paste:", nullptr));
    photoView->copy(nullptr);
    const auto& items = tk::Pasteboard::generalPasteboard().items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].keys(), std::vector<std::string>{tk::PasteboardTypeJPEG});

    photoView->setEditing(true);
    ASSERT_TRUE(photoView->canPerformAction_withSender("paste:", nullptr));
    photoView->paste(nullptr);
    EXPECT_EQ(photoView->photoState(), State::Pasted);
    ASSERT_TRUE(photoView->currentImage());
    // Compares the image objects themselves, not their pixels: the card shows the very image that
    // would be saved.
    EXPECT_EQ(photoView->contactImageView()->image(), photoView->currentImage());
    // The stored thumbnail is 40 by 40, so a size of 100 shows that the copy was made from the
    // original.
    EXPECT_EQ(photoView->currentImage()->pixelSize(), (tk::Size{100, 100}));
    EXPECT_EQ(tk::Pasteboard::generalPasteboard().numberOfItems(), 1u);
}

TEST_F(KRContactPhotoViewTests, PasteTakesTheFirstTypeThatGivesAnImageAndKeepsThePhotoWhenNoneDoes) {
    Ref<KRRecord> ann = personWithPhoto("Ann", 100, {0, 0, 100, 100});
    show(ann.ptr());
    // Kept to check by identity that a failed paste leaves the same image object on the card.
    tk::Image* stored = photoView->contactImageView()->image();
    ASSERT_TRUE(stored);

    tk::Pasteboard::generalPasteboard().setItems(
        {base::Dictionary{{tk::PasteboardTypePNG, base::Value(base::Data{1, 2, 3})}}});
    // The offer depends on the type listed, not on the bytes: these three are no PNG, yet paste is
    // allowed and fails later without changing the photo.
    ASSERT_TRUE(photoView->canPerformAction_withSender("paste:", nullptr));
    photoView->paste(nullptr);
    EXPECT_EQ(photoView->photoState(), State::Stored);
    EXPECT_EQ(photoView->contactImageView()->image(), stored);

    // A PNG that does not decode, then a JPEG that does.
    Ref<tk::Image> picture = picture_fixtures::pictureOf(30, 30, gfx::Color{1, 0, 1, 1});
    // Both types belong to one item, so the paste has to move on to the second type after the
    // first fails to decode.
    tk::Pasteboard::generalPasteboard().setItems(
        {base::Dictionary{{tk::PasteboardTypePNG, base::Value(base::Data{1, 2, 3})},
                          {tk::PasteboardTypeJPEG, base::Value(tk::ImageJPEGRepresentation(picture.ptr(), 0.8f))}}});
    photoView->paste(nullptr);
    EXPECT_EQ(photoView->photoState(), State::Pasted);
    EXPECT_EQ(photoView->currentImage()->pixelSize(), (tk::Size{30, 30}));
}

TEST_F(KRContactPhotoViewTests, AChangeOfModeDropsAPasteThatWasNotSaved) {
    Ref<KRRecord> ann = personWithPhoto("Ann", 100, {0, 0, 100, 100});
    show(ann.ptr());
    pasteJPEGOf(50);
    ASSERT_EQ(photoView->photoState(), State::Pasted);
    // Leaving editing without saving discards the paste; coming back must not revive it.
    photoView->setEditing(false);
    photoView->setEditing(true);
    EXPECT_EQ(photoView->photoState(), State::Stored);
    // There is no current image in the stored state. The card still shows a picture, which comes
    // from the record.
    EXPECT_FALSE(photoView->currentImage());
    EXPECT_EQ(photoView->contactImageView()->image()->pixelSize(), (tk::Size{40, 40}));  // the stored thumbnail
    // Saving now writes nothing.
    EXPECT_EQ(saveAndReadBack(ann.ptr()).crop, (CropRect{0, 0, 100, 100}));
}

TEST_F(KRContactPhotoViewTests, DeletingThroughTheSheetRemovesThePhotoFromEveryWritableRecord) {
    Ref<KRRecord> ann = personWithPhoto("Ann", 100, {0, 0, 100, 100});
    Ref<KRRecord> work = personWithPhoto("Ann", 80, {0, 0, 80, 80});
    link(ann.ptr(), work.ptr());
    show(ann.ptr());
    EXPECT_FALSE(photoView->editPhotoLabel()->isHidden());
    EXPECT_TRUE(photoView->addPhotoLabel()->isHidden());

    driver->tap(*photoView);
    // The first tap asks for confirmation and deletes nothing yet. Both sheets have a button with
    // this title, so the count of two below makes sure that the second tap lands on the
    // confirmation.
    presenter->tapInLastSheet("Delete Photo");
    ASSERT_EQ(presenter->sheets.size(), 2u);
    // An index of 0 or more means that the sheet has a destructive button.
    EXPECT_EQ(presenter->sheets.back()->destructiveButtonIndex() >= 0, true);
    presenter->tapInLastSheet("Delete Photo");
    EXPECT_EQ(photoView->photoState(), State::Deleted);
    // With no photo left, the frame gets a thin border and the add label takes the place of the
    // edit label.
    EXPECT_FALSE(photoView->contactImageView()->image());
    EXPECT_EQ(photoView->contactImageView()->layer()->borderWidth(), 1);
    EXPECT_FALSE(photoView->addPhotoLabel()->isHidden());
    EXPECT_TRUE(photoView->editPhotoLabel()->isHidden());

    EXPECT_FALSE(saveAndReadBack(ann.ptr()).original);
    // The linked record was never shown itself, yet the deletion has to reach it as well.
    EXPECT_FALSE(readBack(KRRecordGetRecordID(work.ptr())).original);
}

TEST_F(KRContactPhotoViewTests, TheSheetOffersWhatTheDeviceAndThePhotoAllow) {
    struct Case {
        bool photo, camera, tablet, background;
        std::vector<std::string> titles;
    };
    // Without a camera "Take Photo" is missing, and without a photo "Edit Photo" and "Delete
    // Photo" are. Being a tablet or being in the background does not remove the camera button by
    // itself; the last case shows that the two together do.
    const Case cases[] = {
        {false, false, false, false, {"Choose Photo", localized("CANCEL")}},
        {false, true, false, false, {"Take Photo", "Choose Photo", localized("CANCEL")}},
        {true, true, false, false, {"Take Photo", "Choose Photo", "Edit Photo", "Delete Photo", localized("CANCEL")}},
        {true, true, false, true, {"Take Photo", "Choose Photo", "Edit Photo", "Delete Photo", localized("CANCEL")}},
        {true, true, true, false, {"Take Photo", "Choose Photo", "Edit Photo", "Delete Photo", localized("CANCEL")}},
        {true, true, true, true, {"Choose Photo", "Edit Photo", "Delete Photo", localized("CANCEL")}},
    };
    Ref<KRRecord> withPhoto = personWithPhoto("Ann", 100, {0, 0, 100, 100});
    Ref<KRRecord> without = personWithoutPhoto("Bo");
    for (const Case& c : cases) {
        tk::ImagePickerController::setSourceTypeAvailable(tk::ImagePickerControllerSourceTypeCamera, c.camera);
        tk::Device::current().setUserInterfaceIdiom(c.tablet ? tk::UserInterfaceIdiomTablet
                                                             : tk::UserInterfaceIdiomPhone);
        // Has to come before the tap, because the sheet's buttons depend on the application's
        // state at that time.
        if (c.background) driver->enterBackground();
        show(c.photo ? withPhoto.ptr() : without.ptr());
        driver->tap(*photoView);
        EXPECT_EQ(presenter->lastSheetTitles(), c.titles) << c.photo << c.camera << c.tablet << c.background;
        presenter->tapInLastSheet(localized("CANCEL"));
        // Brings the application back for the next case, which may expect the foreground.
        if (c.background) driver->enterForeground();
        photoView->removeFromSuperview();
    }
}

TEST_F(KRContactPhotoViewTests, TakeAndEditPresentTheirPickersAndCancelLetsGo) {
    tk::ImagePickerController::setSourceTypeAvailable(tk::ImagePickerControllerSourceTypeCamera, true);
    Ref<KRRecord> ann = personWithPhoto("Ann", 100, {5, 5, 90, 90});
    show(ann.ptr());
    driver->tap(*photoView);
    presenter->tapInLastSheet("Take Photo");
    // Keeps the picker alive on its own account, since cancelling makes the view drop its
    // reference.
    RefPtr<tk::ImagePickerController> camera = photoView->imagePicker();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->sourceType(), tk::ImagePickerControllerSourceTypeCamera);
    EXPECT_EQ(camera->modalPresentationStyle(), tk::ModalPresentationFullScreen);
    EXPECT_TRUE(camera->allowsEditing());
    EXPECT_EQ(camera->privateOptions().savingOptions, 5);
    camera->cancel();
    driver->settle();
    EXPECT_FALSE(photoView->imagePicker());
    EXPECT_EQ(presenter->dismissals, 1);
    EXPECT_EQ(photoView->photoState(), State::Stored);

    driver->tap(*photoView);
    presenter->tapInLastSheet("Edit Photo");
    ASSERT_TRUE(photoView->imagePicker());
    // Editing starts from the crop stored with the photo, so the user goes on from the earlier
    // framing.
    EXPECT_EQ(photoView->imagePicker()->editingCropRect(), tk::Rect(5, 5, 90, 90));
    EXPECT_EQ(photoView->imagePicker()->modalPresentationStyle(), tk::ModalPresentationCurrentContext);
    photoView->imagePicker()->cancel();
}

TEST_F(KRContactPhotoViewTests, WithoutAPresenterTheSheetIsAProgrammingError) {
    Ref<KRRecord> ann = personWithoutPhoto("Ann");
    show(ann.ptr());
    photoView->setDelegate(nullptr);
    // Calls the handler directly, so the assertion is raised inside this expression. The view is
    // in editing mode, where a tap asks for the action sheet.
    EXPECT_ASSERTION(photoView->tapGesture(nullptr), "Need an KRPresenterDelegate to present action sheets");
}

TEST_F(KRContactPhotoViewTests, ATapOutsideEditingZoomsALargePhotoAndBouncesASmallOne) {
    struct Case {
        float width;  // 0: no photo
        bool fullScreen;
    };
    // The window is 768 points wide: 576 is three quarters of it.
    const Case cases[] = {{600, true}, {576, true}, {500, false}, {0, false}};
    for (const Case& c : cases) {
        // The crop is 10 by 10 in each case with a photo, so it is the width of the whole picture
        // that decides whether it zooms. At exactly 576 it still does.
        Ref<KRRecord> person = c.width > 0 ? personWithPhoto("Ann", c.width, {0, 0, 10, 10}) : personWithoutPhoto("Bo");
        show(person.ptr(), false);
        // Showing the view may record events of its own, and the counts below are for the tap
        // alone.
        driver->recorder().clear();
        driver->tap(*photoView);
        EXPECT_EQ(photoView->zoomOverlay() != nullptr, c.fullScreen) << c.width;
        // Collected before settling, so the list holds just the animations the tap started at
        // once. An event without a duration gives -1 and fails the comparison.
        std::vector<double> durations;
        for (const tk::RecordedEvent& e : driver->events("animation"))
            durations.push_back(e.info.get("duration").asReal().value_or(-1));
        if (c.fullScreen) {
            EXPECT_EQ(photoView->zoomOverlay()->superview(), window);
            EXPECT_EQ(photoView->zoomOverlay()->frame(), window->bounds());
            EXPECT_TRUE(tk::Application::shared().isStatusBarHidden());
            EXPECT_EQ(durations, std::vector<double>{0.25});
            // Holds the overlay so that its parent can still be checked after the view has let it
            // go.
            RefPtr<tk::View> overlay = photoView->zoomOverlay();
            driver->tap(*overlay);
            driver->settle();
            EXPECT_FALSE(overlay->superview());
            EXPECT_FALSE(tk::Application::shared().isStatusBarHidden());
        } else {
            driver->settle();
            // The bounce has two parts of 0.15 seconds each. One has started by now, and the
            // second appears once the first is done, which is why the events are read again after
            // settling.
            EXPECT_EQ(durations.size(), 1u);
            std::vector<double> all;
            for (const tk::RecordedEvent& e : driver->events("animation"))
                all.push_back(e.info.get("duration").asReal().value_or(-1));
            EXPECT_EQ(all, (std::vector<double>{0.15, 0.15})) << c.width;
            // The bounce must end with the photo back at its normal size.
            EXPECT_EQ(photoView->contactImageView()->frame(), tk::Rect(0, 0, 60, 60));
        }
        photoView->removeFromSuperview();
    }
}

TEST_F(KRContactPhotoViewTests, ALongPressShowsTheMenuWithTheHighlightUntilItHides) {
    Ref<KRRecord> ann = personWithPhoto("Ann", 100, {0, 0, 100, 100});
    show(ann.ptr(), false);
    tk::LongPressGestureRecognizer* press = nullptr;
    // Finds the recognizer by its type, since the view is asked for no accessor to it.
    for (const auto& g : photoView->gestureRecognizers())
        if (auto* p = dynamic_cast<tk::LongPressGestureRecognizer*>(g.ptr())) press = p;
    ASSERT_TRUE(press);
    press->simulateState(tk::GestureRecognizerStateBegan);
    EXPECT_TRUE(photoView->isFirstResponder());
    EXPECT_TRUE(tk::MenuController::shared().isMenuVisible());
    // The border marks the photo while the menu is up.
    EXPECT_EQ(photoView->contactImageView()->layer()->borderWidth(), 1);
    // Choosing the command also hides the menu, and that takes the highlight away again.
    EXPECT_TRUE(tk::MenuController::shared().performCommand("copy"));
    EXPECT_EQ(photoView->contactImageView()->layer()->borderWidth(), 0);
    EXPECT_EQ(tk::Pasteboard::generalPasteboard().numberOfItems(), 1u);
}

TEST_F(KRContactPhotoViewTests, TheEditLabelSitsBelowThePhotoAndTheViewIsTallEnoughForIt) {
    Ref<KRRecord> ann = personWithPhoto("Ann", 100, {0, 0, 100, 100});
    show(ann.ptr());
    const tk::Font* font = photoView->editPhotoLabel()->font();
    // Room for the label is its line height plus leading plus 2 points. A line height of 14 with
    // no leading would give 16, so a view of 60 by 76 with the label centred at 68.
    const float below = font->lineHeight() + font->leading() + 2;
    EXPECT_EQ(photoView->intrinsicContentSize(), (tk::Size{60, 60 + below}));
    // The size offered makes no difference: the view asks for its own size even when given 500 by
    // 500.
    EXPECT_EQ(photoView->sizeThatFits(tk::Size{500, 500}), photoView->intrinsicContentSize());
    // Lays out at once, so the frames below can be read without waiting for the window.
    photoView->layoutSubviews();
    const tk::Rect edit = photoView->editPhotoLabel()->frame();
    EXPECT_NEAR(edit.origin.x + edit.size.width / 2, 30, 0.5);
    EXPECT_NEAR(edit.origin.y + edit.size.height / 2, 60 + below / 2, 0.5);
    // Inset by half a point on each side of the 60-point photo: 0.5 + 59 = 59.5.
    EXPECT_EQ(photoView->addPhotoLabel()->frame(), tk::Rect(0.5f, 0.5f, 59, 59));
}

TEST_F(KRContactPhotoViewTests, AFacebookPhotoWearsItsBadgeOutsideEditing) {
    KRTestSourceSeed seed;
    seed.name = "Facebook";
    seed.type = kKRSourceTypeFacebook;
    KRRecordRef facebook = KRTestSeedSource(kinroll.get(), seed);
    // Ann has no photo herself, so the picture on the unified card has to come from the linked
    // Facebook record.
    Ref<KRRecord> ann = personWithoutPhoto("Ann");
    Ref<KRRecord> friendOf = personWithPhoto("Ann", 100, {0, 0, 100, 100}, facebook);
    link(ann.ptr(), friendOf.ptr());
    // Takes the record without its links, so the preference is set on this one and not on the
    // unified contact.
    KPContact::contactWithRecord_unify(friendOf.ptr(), false)->setPreferredForPhoto(true);
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));

    show(ann.ptr(), false);
    ASSERT_TRUE(photoView->attributionImageView());
    EXPECT_FALSE(photoView->attributionImageView()->isHidden());
    photoView->layoutSubviews();
    const tk::Rect badge = photoView->attributionImageView()->frame();
    EXPECT_EQ(badge.origin.x, 0);
    // The badge sits at the lower left, with its bottom edge at 59, one point above the end of the
    // photo.
    EXPECT_NEAR(badge.origin.y + badge.size.height, 59, 0.5);
    photoView->setEditing(true);
    EXPECT_TRUE(photoView->attributionImageView()->isHidden());

    Ref<KRRecord> bo = personWithPhoto("Bo", 100, {0, 0, 100, 100});
    show(bo.ptr(), false);
    // Passes both when no badge view was made and when there is one but it is hidden.
    EXPECT_FALSE(photoView->attributionImageView() && !photoView->attributionImageView()->isHidden());
}

}  // namespace
