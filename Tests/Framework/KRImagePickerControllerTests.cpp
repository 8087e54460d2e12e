// The legacy card's photo menu, driven as the user drives it: the editing
// card's photo is tapped, the menu's sheet offers what the card's people
// allow, a scripted image picker hands back a picture, and the pending
// formats reach the database only when the card is saved.

#include "KRImagePickerController.h"

#include "PictureFixtures.h"

#include "KRActionSheet.h"
#include "KRCapabilitiesManager.h"
#include "KRMultipleImagePickerViewController.h"
#include "KRPersonImageView.h"
#include "KRPersonPickersDelegate.h"
#include "KRPersonTableViewDataSource.h"
#include "KRPersonViewControllerHelper.h"
#include "KRPersonViewController_Legacy.h"
#include "KRStyleProvider.h"

#include "Base/Format.h"
#include "Base/Preferences.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRRecord.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Services/DeviceCapabilities.h"
#include "Testing/DatabaseTest.h"
#include "Testing/TestEnvironment.h"
#include "Testing/ToolkitDriver.h"
#include "Testing/WindowHarness.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/AlertView.h"
#include "Toolkit/Device.h"
#include "Toolkit/ImagePickerController.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/Screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using base::Ref;
using base::RefPtr;
using base::Value;

// Seeds people in a test database, puts their editing card on screen and taps through the photo
// menu, checking the sheets, the pending formats and what a second database handle reads. The
// fixture owns the card and its navigation controller, while the menu is looked up anew through
// the card's data source, because it goes away when a flow ends. A typical test makes people,
// shows the card, then calls tapPhoto, tapSheetButton, pick and done in that order; these four
// settle the driver, so the next step sees a finished screen. Tests that loop over cases release
// the card between rounds. The last fixture checks the tablet's list of linked photos without a
// card.
const gfx::Color kGreen{0, 1, 0, 1};

class KRImagePickerControllerTest : public testing_support::WindowTest<testing_support::DatabaseHandleTest> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Start each test with a camera, so that one that turned it off cannot change the sheet
        // another test sees. Tests that need no camera turn it off themselves before they build
        // the card.
        setCamera(true);
    }
    // Loops call this by hand between rounds, so the card may already be null when it runs again.
    // Ending the edit is the same call done() makes, so formats still pending on the card are
    // saved here and not dropped.
    void releaseTestObjects() override {
        if (card) card->setEditing_animated(false, false);
        navigation = nullptr;
        card = nullptr;
        // Clear the default manager as well, so that one made while the camera was set one way
        // does not serve the next round.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // Set the device capability and the picker's own source type together. If only one changed,
    // the menu and the picker could disagree about whether there is a camera.
    static void setCamera(bool available) {
        svc::Capabilities::standIn().set(svc::capability::kCamera, available);
        tk::ImagePickerController::setSourceTypeAvailable(tk::ImagePickerControllerSourceTypeCamera, available);
    }
    KRRecordRef seedSource(const char* name, bool readOnly = false) {
        KRTestSourceSeed seed;
        seed.name = name;
        seed.readOnly = readOnly;
        return KRTestSeedSource(kinroll.get(), seed);
    }
    // A saved person in `source` (the default one when none), with a stored photo when asked.
    Ref<KRRecord> person(const std::string& first, bool withPhoto, KRRecordRef source = nullptr) {
        Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, first, "", source);
        if (withPhoto) {
            // The crop given here, origin 4,4 and size 60 by 60, is the one the editing test
            // expects the editor to open with. The photo is stored before the save below, so
            // person and photo are written together.
            EXPECT_TRUE(picture_fixtures::storePhoto(record.ptr(), 80, {4, 4, 60, 60}));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return record;
    }
    void link(const std::vector<Ref<KRRecord>>& records) {
        // Each later record is linked to the first, so a single record makes no link and is just
        // saved again. The idle run lets work queued by the save finish before a card is built on
        // these people.
        for (size_t i = 1; i < records.size(); ++i) EXPECT_TRUE(KRPersonLinkPerson(records[0].ptr(), records[i].ptr()));
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        runUntilIdle();
    }

    // The editing legacy card of the person, in a navigation controller on screen.
    void editCard(KRRecordRef shown, bool unified, RefPtr<KRStyleProviderProtocol> style = nullptr) {
        card = KRPersonViewController_Legacy::initWithKinroll(kinroll.get());
        // The style, the linked people, the editing permission and the person are all set before
        // the card goes on screen. Editing starts only after the card has settled there, so that
        // tapPhoto finds a photo view with a window.
        if (style) card->setStyleProvider(style);
        card->setShouldShowLinkedPeople(unified);
        card->setAllowsEditing(true);
        card->setDisplayedPerson(shown);
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
        card->setEditing_animated(true, false);
        driver->settle();
    }
    // The unified editing card of linked people "Ann", one per source (the
    // default one, then "Work", "Club", ...), each with a photo as asked.
    std::vector<Ref<KRRecord>> editLinkedCard(const std::vector<bool>& photos,
                                              RefPtr<KRStyleProviderProtocol> style = nullptr) {
        const char* names[] = {"Work", "Club", "Home", "School"};
        std::vector<Ref<KRRecord>> records;
        // The first person takes the default source and person i takes names[i - 1], which is why
        // the bound is inclusive. With four names there can be five people: i = 4 uses names[3],
        // "School", and further flags are ignored.
        for (size_t i = 0; i < photos.size() && i <= std::size(names); ++i)
            records.push_back(person("Ann", photos[i], i ? seedSource(names[i - 1]) : nullptr));
        link(records);
        editCard(records[0].ptr(), true, std::move(style));
        return records;
    }
    KRPersonTableViewDataSource& source() { return *card->dataSource(); }
    // Null while no flow is running, so tests use it both to reach the menu and to see that it was
    // torn down. Ask again after each step and don't keep the pointer, since a settled flow may
    // have released the menu.
    KRImagePickerController* menu() { return source().pickersDelegate()->imagePicker(); }
    KRPersonImageDataDelegate& images() { return *source().imageDataDelegate(); }
    void tapPhoto() {
        KRPersonImageView* photo = source().personImageView();
        // A tap needs a view that is in a window. As in the other helpers, a failed ASSERT leaves
        // only this function and the calling test goes on, so later failures in that test may just
        // follow from this one.
        ASSERT_TRUE(photo && photo->window());
        driver->tap(*photo);
        driver->settle();
    }

    static RefPtr<tk::ActionSheet> shownSheet() {
        // The last visible sheet is taken as the current one, so after Delete Photo this gives the
        // confirmation. It is returned as a counted reference, which keeps the sheet usable after
        // a tap has dismissed it.
        auto sheets = tk::ActionSheet::visibleSheets();
        return sheets.empty() ? nullptr : RefPtr<tk::ActionSheet>(sheets.back().ptr());
    }
    static std::vector<std::string> titles(const tk::ActionSheet* sheet) {
        std::vector<std::string> all;
        // A null sheet gives an empty list through the loop condition, so a comparison of titles
        // fails cleanly where no sheet is up.
        for (int64_t i = 0; sheet && i < sheet->numberOfButtons(); ++i) all.push_back(sheet->buttonTitleAtIndex(i));
        return all;
    }
    void tapSheetButton(const std::string& title) {
        RefPtr<tk::ActionSheet> sheet = shownSheet();
        ASSERT_TRUE(sheet);
        const std::vector<std::string> all = titles(sheet.get());
        // Whole titles are compared, so "Delete Photo" does not match "Delete Photo from 3 Linked
        // Cards". With equal titles the first one is tapped.
        auto found = std::find(all.begin(), all.end(), title);
        ASSERT_NE(found, all.end()) << title;
        sheet->tapButtonAtIndex(found - all.begin());
        driver->settle();
    }
    static RefPtr<tk::AlertView> shownAlert() {
        auto alerts = tk::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : RefPtr<tk::AlertView>(alerts.back().ptr());
    }
    // The picker the menu shows; the card presents it.
    tk::ImagePickerController* shownPicker() {
        // A picker that exists but is not presented by a view controller counts as none. The
        // tablet test therefore asks the menu itself for the picker that its popover holds.
        tk::ImagePickerController* picker = menu() ? menu()->currentImagePicker() : nullptr;
        return picker && picker->presentingViewController() ? picker : nullptr;
    }

    // What the scripted picker hands back: the edited picture, the full-screen
    // picture of that size and, when given, the original's data and the crop.
    static base::Dictionary pickedInfo(bool edited, tk::Size fullScreen, std::optional<base::Data> original,
                                       std::optional<tk::Rect> crop) {
        // Parts that are not given are left out of the dictionary and not stored as empty values,
        // so the menu meets a missing key. The edited picture has a fixed size of 40 by 40, and
        // only the full-screen picture's size varies, as that is what the choice of format depends
        // on.
        base::Dictionary info;
        if (edited)
            info.set(tk::ImagePickerControllerEditedImage,
                     Value(RefPtr<base::Object>(picture_fixtures::pictureOf(40, 40, kGreen))));
        info.set(tk::ImagePickerControllerFullScreenImage,
                 Value(RefPtr<base::Object>(picture_fixtures::pictureOf(fullScreen.width, fullScreen.height, kGreen))));
        if (original) info.set(tk::ImagePickerControllerOriginalData, Value(*original));
        if (crop) info.set(tk::ImagePickerControllerCropRect, tk::valueWithRect(*crop));
        return info;
    }
    void pick(const base::Dictionary& info) {
        tk::ImagePickerController* picker = shownPicker();
        ASSERT_TRUE(picker);
        picker->finishPickingWithInfo(info);
        // Settling here runs the flight of the picture and the teardown of the menu to their end.
        // A test that wants to see the flight has to call finishPickingWithInfo itself.
        driver->settle();
    }
    void done() {
        card->setEditing_animated(false, false);
        driver->settle();
    }

    // A format of the person as a second handle reads it, with the original's crop.
    std::optional<base::Data> stored(KRRecordRef who, int format, tk::Rect* crop = nullptr) {
        // A handle of its own sees only what was saved, so a format still pending on the card
        // reads as missing or as its old data. If the person can't be found, the function returns
        // before it touches the crop.
        Ref<KRKinroll> other = open();
        KRRecordRef person = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(who));
        if (!person) return std::nullopt;
        int x = 0, y = 0, w = 0, h = 0;
        std::optional<base::Data> data = KRPersonCopyImageDataAndCropRect(person, format, &x, &y, &w, &h);
        if (crop) *crop = tk::makeRect(float(x), float(y), float(w), float(h));
        return data;
    }
    // The pending state of a format of the shown card's person.
    enum class Pending { Stored, Data, Removed };
    Pending pending(KRRecordRef who, int format) {
        auto* delegate = source().imageDataDelegate();
        RefPtr<KRUIPerson> wrapper = KRUIPerson::personWithKRPerson(who);
        // Removal is checked first, as it outranks data. Data means that the format has bytes
        // while the card as a whole has changes, not that this very format changed. Stored is also
        // the answer for a format that has no bytes and was not removed.
        bool removed = false;
        KRImageData data =
            delegate->imageDataWithFormat_cropRect_forPerson_isRemoved(format, nullptr, wrapper.get(), &removed);
        if (removed) return Pending::Removed;
        return data && delegate->hasImageChanges() ? Pending::Data : Pending::Stored;
    }

    RefPtr<KRPersonViewController_Legacy> card;
    RefPtr<tk::NavigationController> navigation;
};

// ---- The sheet

TEST_F(KRImagePickerControllerTest, TheSheetOffersWhatThePeopleAndTheDeviceAllow) {
    struct Case {
        const char* what;
        std::vector<bool> photos;  // one linked person each, the first one shown
        bool camera;
        std::vector<std::string> buttons;
        std::vector<int32_t> tags;
    };
    // Buttons and tags pair up by position. "Choose Photo" keeps its title but carries tag 38 in
    // place of 34 once another linked person has a photo as well; a linked person without one
    // leaves it at 34. Edit and Delete need a photo, and Take needs a camera.
    const std::vector<Case> cases{
        {"no photo", {false}, true, {"Take Photo", "Choose Photo", "Cancel"}, {33, 34, -1}},
        {"one photo",
         {true},
         true,
         {"Take Photo", "Choose Photo", "Edit Photo", "Delete Photo", "Cancel"},
         {33, 34, 35, 36, -1}},
        {"one photo, no camera",
         {true},
         false,
         {"Choose Photo", "Edit Photo", "Delete Photo", "Cancel"},
         {34, 35, 36, -1}},
        {"two linked photos",
         {true, true},
         true,
         {"Take Photo", "Choose Photo", "Edit Photo", "Delete Photo", "Cancel"},
         {33, 38, 35, 36, -1}},
        {"a linked card without photo",
         {true, false},
         true,
         {"Take Photo", "Choose Photo", "Edit Photo", "Delete Photo", "Cancel"},
         {33, 34, 35, 36, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setCamera(c.camera);
        editLinkedCard(c.photos);
        tapPhoto();
        RefPtr<tk::ActionSheet> sheet = shownSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(titles(sheet.get()), c.buttons);
        // The tags exist only on the KRActionSheet subclass, so the visible sheet must really be
        // one for the menu to tell which button was tapped.
        auto* tagged = dynamic_cast<KRActionSheet*>(sheet.get());
        ASSERT_TRUE(tagged);
        std::vector<int32_t> tags;
        for (int64_t i = 0; i < sheet->numberOfButtons(); ++i) tags.push_back(tagged->kr_tagAtIndex(i));
        EXPECT_EQ(tags, c.tags);
        EXPECT_EQ(sheet->cancelButtonIndex(), sheet->numberOfButtons() - 1);
        EXPECT_EQ(card->helper()->activeDialog(), sheet.get()) << "the sheet is the card's dialog";
        tapSheetButton("Cancel");
        // Clear whatever is still visible before the card is released, because shownSheet takes
        // the last visible sheet and would otherwise hand a leftover to the next round.
        tk::ActionSheet::dismissAllForTesting();
        releaseTestObjects();
    }
}

TEST_F(KRImagePickerControllerTest, WithOneActionLeftThePhotoLibraryOpensAtOnce) {
    // No camera removes Take Photo, and no photo removes Edit and Delete. That leaves Choose Photo
    // alone, and Cancel does not count as a choice.
    setCamera(false);
    Ref<KRRecord> ann = person("Ann", false);
    editCard(ann.ptr(), false);
    tapPhoto();
    EXPECT_FALSE(shownSheet()) << "no sheet for a single choice";
    tk::ImagePickerController* picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), tk::ImagePickerControllerSourceTypePhotoLibrary);
    EXPECT_TRUE(picker->allowsEditing());
    EXPECT_EQ(picker->privateOptions().savingOptions, 5);
    EXPECT_TRUE(picker->privateOptions().singleScaleCroppedImage && picker->privateOptions().forcesNativeScreenScale);
    EXPECT_EQ(picker->modalPresentationStyle(), tk::ModalPresentationCurrentContext);
}

TEST_F(KRImagePickerControllerTest, WithoutAWritablePersonNothingOffersToTakeOrChooseAPhoto) {
    // A picture taken for nobody would only be dropped.
    KRRecordRef directory = seedSource("Directory", true);
    // The person is seeded straight into the source with the test support and not by person(),
    // since the source is read-only and person() adds and saves in the ordinary way.
    KRRecordRef copy = KRTestSeedPerson(kinroll.get(), directory, {{kKRPersonFirstNameProperty, Value("Ann")}});
    ASSERT_TRUE(copy);
    editCard(copy, false);
    KRPersonPickersDelegate* pickers = source().pickersDelegate();
    // The menu is asked for directly, so the result does not depend on whether the photo of a
    // read-only card reacts to taps.
    pickers->showImageMenuForHelper(card->helper());
    driver->settle();
    EXPECT_FALSE(shownSheet());
    EXPECT_FALSE(pickers->imagePicker()) << "the menu is torn down at once";

    // The sheet itself offers neither.
    Ref<KRImagePickerController> menu =
        KRImagePickerController::initWithContentControllerDelegate_kinroll(pickers, kinroll.get());
    // The delegate is how the menu learns of the card's people, so it is set before the content
    // view is asked for. This menu is a separate one, as the card's own has just been torn down.
    menu->setImageDataDelegate(source().imageDataDelegate());
    EXPECT_EQ(titles(dynamic_cast<tk::ActionSheet*>(menu->contentView())), std::vector<std::string>{"Cancel"});
    EXPECT_FALSE(menu->hasMultipleActions());
    // Take the card's delegate off the local menu before that menu goes out of scope, because the
    // delegate lives on with the card.
    menu->setImageDataDelegate(nullptr);
}

TEST_F(KRImagePickerControllerTest, AShownPhotoOfAReadOnlyCardIsNeitherEditedNorDeleted) {
    Ref<KRRecord> ann = person("Ann", true);
    KRRecordRef copy =
        KRTestSeedPerson(kinroll.get(), seedSource("Directory", true), {{kKRPersonFirstNameProperty, Value("Ann")}});
    ASSERT_TRUE(copy);
    ASSERT_TRUE(KRPersonLinkPerson(ann.ptr(), copy));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    runUntilIdle();
    editCard(ann.ptr(), true);
    ASSERT_EQ(source().people().size(), 2u);
    // Make the read-only copy the person whose photo the card shows. Ann is still writable, so
    // taking and choosing stay on offer, while Edit and Delete follow the shown person and have to
    // go, although Ann has a photo of her own.
    images().setPersonForImageData(KRUIPerson::personWithKRPerson(copy));
    tapPhoto();
    EXPECT_EQ(titles(shownSheet().get()), (std::vector<std::string>{"Take Photo", "Choose Photo", "Cancel"}));
}

// ---- Taking, choosing and editing a photo

TEST_F(KRImagePickerControllerTest, APickedPhotoIsPendingUntilDoneSavesItForTheCard) {
    Ref<KRRecord> ann = person("Ann", false);
    editCard(ann.ptr(), false);
    tapPhoto();
    tapSheetButton("Take Photo");
    ASSERT_TRUE(shownPicker());
    EXPECT_EQ(shownPicker()->sourceType(), tk::ImagePickerControllerSourceTypeCamera);
    EXPECT_NE(shownPicker()->modalPresentationStyle(), tk::ModalPresentationCurrentContext)
        << "the camera covers the screen";

    const base::Data original = picture_fixtures::pngOf(200, 200, kGreen);
    // pick() is not used here because it settles, and the flight checked below would be over by
    // the time it returned.
    shownPicker()->finishPickingWithInfo(pickedInfo(true, {100, 100}, original, tk::makeRect(10, 20, 100, 100)));
    // The picture flies to the card's photo, then the menu goes.
    ASSERT_TRUE(menu());
    // Hold the flying view with a reference of its own: the menu that owns it is gone after
    // settling, and the test still has to see that the view left its superview.
    RefPtr<tk::ImageView> bounce(menu()->bounceImageView());
    ASSERT_TRUE(bounce && bounce->window());
    KRPersonImageView* photo = source().personImageView();
    // The center of the photo is converted into the coordinates of the flying view's superview, as
    // the two views need not share a parent. This is checked before settling, when the view
    // already has its target as its center.
    EXPECT_EQ(bounce->center(),
              photo->convertPoint_toView(tk::Point(photo->bounds().size.width / 2, photo->bounds().size.height / 2),
                                         bounce->superview()));
    driver->settle();
    EXPECT_FALSE(bounce->superview());
    bounce = nullptr;
    EXPECT_FALSE(menu()) << "the flow tore the menu down";
    EXPECT_FALSE(shownPicker());
    EXPECT_EQ(pending(ann.ptr(), kKRImageFormatThumbnail), Pending::Data);
    EXPECT_EQ(pending(ann.ptr(), kKRImageFormatOriginal), Pending::Data);
    EXPECT_FALSE(stored(ann.ptr(), kKRImageFormatOriginal)) << "nothing written before Done";

    done();
    // Compare bytes as well as the crop: the original must reach the database unchanged, with the
    // crop 10,20,100,100 stored beside it and not cut out of it.
    tk::Rect crop;
    EXPECT_EQ(stored(ann.ptr(), kKRImageFormatOriginal, &crop), original);
    EXPECT_EQ(crop, tk::makeRect(10, 20, 100, 100));
    EXPECT_TRUE(stored(ann.ptr(), kKRImageFormatThumbnail));
}

TEST_F(KRImagePickerControllerTest, TheFullScreenFormatFollowsTheScreenScaleAndThePictureSize) {
    // Take the large size from the format itself, so the cases stay on the right side of the limit
    // if that size changes.
    const KRImageRect large = KRImageFormatPixelSize(kKRImageFormatLargeFullScreen);
    struct Case {
        const char* what;
        float scale;
        tk::Size picture;
        int recorded, removed;
    };
    // Only one of the two full-screen formats may hold a picture, so recording one marks the other
    // as removed. The large one needs both a high-resolution screen and a large enough picture:
    // the same large picture at scale 1, or 300 by 300 at scale 2, goes to the ordinary
    // full-screen format.
    const Case cases[] = {
        {"large picture, high resolution",
         2,
         {float(large.width), float(large.height)},
         kKRImageFormatLargeFullScreen,
         kKRImageFormatFullScreen},
        {"large picture, scale 1",
         1,
         {float(large.width), float(large.height)},
         kKRImageFormatFullScreen,
         kKRImageFormatLargeFullScreen},
        {"small picture, high resolution", 2, {300, 300}, kKRImageFormatFullScreen, kKRImageFormatLargeFullScreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scale has to be in place before the pick, since the format is chosen from it. Each
        // round adds a new Ann who already has a photo, so nothing pending carries over from the
        // round before.
        tk::Screen::mainScreen().setScale(c.scale);
        Ref<KRRecord> ann = person("Ann", true);
        editCard(ann.ptr(), false);
        tapPhoto();
        tapSheetButton("Choose Photo");
        pick(pickedInfo(true, c.picture, picture_fixtures::pngOf(50, 50, kGreen), std::nullopt));
        EXPECT_EQ(pending(ann.ptr(), c.recorded), Pending::Data);
        EXPECT_EQ(pending(ann.ptr(), c.removed), Pending::Removed);
        releaseTestObjects();
    }
    // The main screen is shared and outlives the test, so its scale is set back to 2 for those
    // that follow.
    tk::Screen::mainScreen().setScale(2);
}

TEST_F(KRImagePickerControllerTest, APickWithoutAnEditedPictureIsACancelAndKeepsThePhoto) {
    Ref<KRRecord> ann = person("Ann", true);
    editCard(ann.ptr(), false);
    tapPhoto();
    tapSheetButton("Choose Photo");
    // The info still holds a full-screen picture, so the missing edited picture alone makes this a
    // cancel. The Done that follows must then leave the stored photo as it was.
    pick(pickedInfo(false, {100, 100}, std::nullopt, std::nullopt));
    EXPECT_FALSE(menu());
    EXPECT_FALSE(shownPicker());
    EXPECT_FALSE(images().hasImageChanges());
    done();
    EXPECT_TRUE(stored(ann.ptr(), kKRImageFormatThumbnail));
}

TEST_F(KRImagePickerControllerTest, CancellingThePickerLeavesNothingPending) {
    Ref<KRRecord> ann = person("Ann", true);
    editCard(ann.ptr(), false);
    tapPhoto();
    tapSheetButton("Choose Photo");
    ASSERT_TRUE(shownPicker());
    shownPicker()->cancel();
    driver->settle();
    EXPECT_FALSE(menu());
    EXPECT_FALSE(images().hasImageChanges());
    // Check the presentation on its own, because the menu could be gone while the navigation
    // controller still presents the picker.
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(KRImagePickerControllerTest, ThePickerLeavesTheScreenWhenTheApplicationSuspends) {
    Ref<KRRecord> ann = person("Ann", true);
    editCard(ann.ptr(), false);
    tapPhoto();
    tapSheetButton("Choose Photo");
    ASSERT_TRUE(shownPicker());
    // The card is told of the suspension directly. Nothing has been picked at this point, so
    // closing the picker must act like a cancel and leave no pending format behind.
    card->applicationWillSuspend();
    driver->settle();
    EXPECT_FALSE(shownPicker());
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_FALSE(images().hasImageChanges());
}

TEST_F(KRImagePickerControllerTest, EditingKeepsTheStoredOriginalAndRecordsTheNewCrop) {
    Ref<KRRecord> ann = person("Ann", true);
    // Read the original before the card opens, so that the bytes can be compared after Done. An
    // edit may change the crop, here from 4,4,60,60 to 8,8,40,40, but not the picture it refers
    // to.
    const std::optional<base::Data> before = stored(ann.ptr(), kKRImageFormatOriginal);
    ASSERT_TRUE(before);
    editCard(ann.ptr(), false);
    tapPhoto();
    tapSheetButton("Edit Photo");
    tk::ImagePickerController* picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(menu()->isEditingImage());
    EXPECT_EQ(picker->editingCropRect(), tk::makeRect(4, 4, 60, 60)) << "the editor starts from the stored crop";
    // The picker's own original (a re-encoded copy) is not what is kept.
    pick(pickedInfo(true, {80, 80}, picture_fixtures::pngOf(80, 80, kGreen), tk::makeRect(8, 8, 40, 40)));
    done();
    tk::Rect crop;
    EXPECT_EQ(stored(ann.ptr(), kKRImageFormatOriginal, &crop), before);
    EXPECT_EQ(crop, tk::makeRect(8, 8, 40, 40));
}

TEST_F(KRImagePickerControllerTest, EditingAPhotoWithoutOriginalMakesTheEditedPictureTheOriginal) {
    Ref<KRRecord> ann = person("Ann", false);
    editCard(ann.ptr(), false);
    // A picker that hands back no original: the card's photo has none.
    tapPhoto();
    tapSheetButton("Choose Photo");
    pick(pickedInfo(true, {120, 120}, std::nullopt, std::nullopt));
    RefPtr<KRUIPerson> shown = images().personForImageData();
    ASSERT_TRUE(shown);
    // This is the state the test needs: the pick gave no original, so the card has a pending
    // full-screen picture and nothing in the original format.
    ASSERT_FALSE(images().imageDataWithFormat_cropRect_forPerson(kKRImageFormatOriginal, nullptr, shown.get()));
    // Keep this picture from before the edit, because it is what must come back as the stored
    // original. At 120 by 120 it is a small picture, so it is found in the ordinary full-screen
    // format and not in the large one.
    KRImageData fullScreen =
        images().imageDataWithFormat_cropRect_forPerson(kKRImageFormatFullScreen, nullptr, shown.get());
    ASSERT_TRUE(fullScreen);

    tapPhoto();
    tapSheetButton("Edit Photo");
    ASSERT_TRUE(shownPicker());
    // Again no original comes back, but there is a crop. A crop needs an original to refer to, so
    // the picture that was opened for editing has to become one.
    pick(pickedInfo(true, {120, 120}, std::nullopt, tk::makeRect(10, 10, 100, 100)));
    done();
    tk::Rect crop;
    EXPECT_EQ(stored(ann.ptr(), kKRImageFormatOriginal, &crop), *fullScreen) << "the picture edited, not none";
    EXPECT_EQ(crop, tk::makeRect(10, 10, 100, 100));
}

// ---- Several writable people

TEST_F(KRImagePickerControllerTest, TheLinkedCardsWarningShowsOnceEvenWhenCancelled) {
    std::vector<Ref<KRRecord>> records = editLinkedCard({false, false});
    tapPhoto();
    // Both linked people are writable, so a new picture would go to both cards, and the warning
    // comes before the picker. Neither has a photo, so there is no list of linked photos in
    // between.
    tapSheetButton("Choose Photo");
    RefPtr<tk::AlertView> warning = shownAlert();
    ASSERT_TRUE(warning);
    EXPECT_FALSE(shownPicker());
    // The preference is checked before any button is tapped. It is set by showing the warning and
    // not by accepting it, which is why Cancel below does not bring the warning back.
    EXPECT_TRUE(base::Preferences::peoplePicker()->boolForKey("HasSeenMultipleImageWarning"))
        << "set when the warning shows";
    warning->tapButtonAtIndex(warning->cancelButtonIndex());
    driver->settle();
    EXPECT_FALSE(shownPicker());

    tapPhoto();
    tapSheetButton("Choose Photo");
    EXPECT_FALSE(shownAlert());
    ASSERT_TRUE(shownPicker()) << "no second warning";

    // A picture goes to both; the last writable person is the one shown.
    pick(pickedInfo(true, {100, 100}, picture_fixtures::pngOf(60, 60, kGreen), std::nullopt));
    RefPtr<KRUIPerson> shown = images().personForImageData();
    ASSERT_TRUE(shown);
    // The new picture is on both cards now, and the person set last stays the shown one, so the
    // identity is checked against the last record.
    EXPECT_EQ(shown->recordID(), KRRecordGetRecordID(records.back().ptr()));
    done();
    for (const Ref<KRRecord>& record : records) EXPECT_TRUE(stored(record.ptr(), kKRImageFormatOriginal));
}

TEST_F(KRImagePickerControllerTest, OKOnTheWarningShowsThePicker) {
    editLinkedCard({false, false});
    tapPhoto();
    tapSheetButton("Take Photo");
    RefPtr<tk::AlertView> warning = shownAlert();
    ASSERT_TRUE(warning);
    // The alert has two buttons, so subtracting from 1 gives the other one: a cancel index of 0
    // gives 1, and 1 gives 0.
    warning->tapButtonAtIndex(1 - warning->cancelButtonIndex());
    driver->settle();
    ASSERT_TRUE(shownPicker());
    EXPECT_EQ(shownPicker()->sourceType(), tk::ImagePickerControllerSourceTypeCamera);
}

TEST_F(KRImagePickerControllerTest, DeletingAsksFirstThenRemovesThePhotoOfEveryWritablePerson) {
    // Mark the linked-cards warning as already seen, so that no alert can come between the sheet
    // and the confirmation.
    base::Preferences::peoplePicker()->setBool("HasSeenMultipleImageWarning", true);
    std::vector<Ref<KRRecord>> records = editLinkedCard({true, true, true});
    tapPhoto();
    tapSheetButton("Delete Photo");
    RefPtr<tk::ActionSheet> confirmation = shownSheet();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(titles(confirmation.get()), (std::vector<std::string>{"Delete Photo from 3 Linked Cards", "Cancel"}));

    // Cancel keeps everything.
    tapSheetButton("Cancel");
    EXPECT_FALSE(images().hasImageChanges());

    // Cancel ended the whole flow and not just the confirmation, so the second attempt starts
    // again from the photo.
    tapPhoto();
    tapSheetButton("Delete Photo");
    tapSheetButton("Delete Photo from 3 Linked Cards");
    EXPECT_FALSE(menu());
    // Confirming only marks the photos as removed. They leave the database with the Done below,
    // which has to reach all three people and not just the shown one.
    EXPECT_TRUE(images().hasImageChanges());
    done();
    for (const Ref<KRRecord>& record : records) EXPECT_FALSE(stored(record.ptr(), kKRImageFormatThumbnail));
}

// ---- Linked photos

TEST_F(KRImagePickerControllerTest, ChoosingALinkedPersonsPhotoMakesItTheCardsPhoto) {
    editLinkedCard({true, true});
    // Remember who is shown now. Which of the two people the card starts with does not matter
    // here, only that the choice moves it to the other one.
    RefPtr<KRUIPerson> shownBefore = images().personForImageData();
    ASSERT_TRUE(shownBefore);
    tapPhoto();
    tapSheetButton("Choose Photo");
    RefPtr<tk::ActionSheet> sheet = shownSheet();
    ASSERT_TRUE(sheet);
    // The shown person's own photo is not offered; the other one is, by its account.
    const std::vector<std::string> offered = titles(sheet.get());
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[1], "Choose Different Photo");
    EXPECT_EQ(offered[2], "Cancel");
    // A linked-photo button names its person by index in the menu's people.
    auto* tagged = dynamic_cast<KRActionSheet*>(sheet.get());
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->kr_tagAtIndex(0), KRImagePickerController::kUseLinkedPhotoTag);
    Ref<KRActionSheet> stale = KRActionSheet::init();
    // The second tag is the index of the person. The card has two people, so 7 is out of range, as
    // on a sheet that outlived a change of the people. The handler takes its tags from the sheet
    // it is given, so it can be called with one that was never shown.
    stale->kr_addButtonWithTitle_tag_tag2("?", KRImagePickerController::kUseLinkedPhotoTag, 7);
    EXPECT_ASSERTION(menu()->actionSheet_clickedButtonAtIndex(stale.ptr(), 0),
                     "Tried to use photo for person at out-of-bounds index.");

    tapSheetButton(offered[0]);
    EXPECT_FALSE(menu());
    RefPtr<KRUIPerson> shownAfter = images().personForImageData();
    ASSERT_TRUE(shownAfter);
    EXPECT_FALSE(shownAfter->isEqual(shownBefore.get()));
}

TEST_F(KRImagePickerControllerTest, LinkedPhotoLabelsNumberPeopleOfOneSourceAndFollowTheCardsOrder) {
    // Every source here is of the device's account: one source gives it
    // several people, numbered; several sources are told apart by their
    // names, and a name two sources share is one group. Groups come in the
    // order of their first person on the card, the shown person left out.
    struct Case {
        const char* what;
        std::vector<const char*> sources;  // one person each (the first one shown, in the default source)
        bool sourcePerPerson;              // else one source per name
        std::vector<std::pair<std::string, size_t>> expected;  // label, person
    };
    // In the second case, persons 1 and 3 share "Work" and person 2 has "Club". Work comes first
    // because person 1 does, its two photos are numbered, and the single Club photo gets no
    // number. With one other source the label says "Phone" and not "Work".
    const std::vector<Case> cases{
        {"one other source", {"", "Work", "Work"}, false, {{"Use Phone Photo 1", 1}, {"Use Phone Photo 2", 2}}},
        {"sources by name",
         {"", "Work", "Club", "Work"},
         false,
         {{"Use Work Photo 1", 1}, {"Use Work Photo 2", 3}, {"Use Club Photo", 2}}},
        {"a name shared by two sources",
         {"", "Work", "Club", "Club"},
         true,
         {{"Use Work Photo", 1}, {"Use Club Photo 1", 2}, {"Use Club Photo 2", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Ref<KRRecord>> records;
        std::map<std::string, KRRecordRef> sources;
        for (const char* name : c.sources) {
            KRRecordRef in = nullptr;
            // An empty name leaves the source null, which makes person() use the default source.
            if (*name) {
                // With a source per person a repeated name seeds a second source, which replaces
                // the first in the map, so the two "Club" people get separate sources of one name.
                // Otherwise the repeated name reuses the source seeded before.
                if (c.sourcePerPerson || !sources.count(name)) sources[name] = seedSource(name);
                in = sources[name];
            }
            records.push_back(person("Ann", true, in));
        }
        link(records);
        editCard(records[0].ptr(), true);
        // Set the shown person explicitly, because that person's photo is left out of the labels
        // and the expected lists count on it being person 0.
        images().setPersonForImageData(KRUIPerson::personWithKRPerson(records[0].ptr()));
        Ref<KRImagePickerController> menu =
            KRImagePickerController::initWithContentControllerDelegate_kinroll(source().pickersDelegate(), kinroll.get());
        menu->setImageDataDelegate(source().imageDataDelegate());
        std::vector<std::pair<std::string, size_t>> labels;
        for (const base::Dictionary& entry : menu->buttonTitlesAndIndicesForPickingPreferredPhoto()) {
            // A missing or non-integer index becomes -1, so the range check below fails before the
            // value is used as a position.
            const int64_t index = entry.get(KRImagePickerController::kIndexNumberKey).asInteger().value_or(-1);
            ASSERT_GE(index, 0);
            ASSERT_LT(size_t(index), menu->people().size());
            // The index refers to the menu's own list of people, whose order need not be that of
            // the records here. Going through the record ID gives the position in records; an ID
            // that is not found gives records.size(), which matches no expected label.
            const KRRecordID id = menu->people()[size_t(index)]->recordID();
            size_t which = 0;
            while (which < records.size() && KRRecordGetRecordID(records[which].ptr()) != id) ++which;
            labels.emplace_back(entry.get(KRImagePickerController::kButtonTitleKey).stringOr(), which);
        }
        EXPECT_EQ(labels, c.expected);
        // Same order as in the other test that builds its own menu: first take the delegate off,
        // then let the card go.
        menu->setImageDataDelegate(nullptr);
        releaseTestObjects();
    }
}

// Shows modal views in popovers, as the tablet's card does.
class PopoverStyleProvider final : public KRStyleProvider {
public:
    bool presentModalViewInPopover() override { return true; }
};

TEST_F(KRImagePickerControllerTest, TheTabletListsLinkedPhotosInAPopoverButNeverTheCamera) {
    tk::Device::current().setUserInterfaceIdiom(tk::UserInterfaceIdiomTablet);
    // Two writable people would bring up the linked-cards warning when a photo is taken, so it is
    // marked as seen beforehand.
    base::Preferences::peoplePicker()->setBool("HasSeenMultipleImageWarning", true);
    editLinkedCard({true, true}, base::makeRef<PopoverStyleProvider>());
    // Make sure the style given to the card has reached the pickers' delegate. Without it the flow
    // would not use a popover, and the checks below would fail for the wrong reason.
    ASSERT_TRUE(source().pickersDelegate()->styleProvider()->presentModalViewInPopover());

    tapPhoto();
    tapSheetButton("Choose Photo");
    tk::PopoverController* popover = menu() ? menu()->popoverPresenter() : nullptr;
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    auto* inPopover = dynamic_cast<tk::NavigationController*>(popover->contentViewController());
    ASSERT_TRUE(inPopover);
    // Keep a counted reference, because choosing the last row replaces the popover's content while
    // the list is still handling the selection.
    Ref<KRMultipleImagePickerViewController> list =
        *dynamic_cast<KRMultipleImagePickerViewController*>(inPopover->topViewController());
    ASSERT_EQ(list->entries().size(), 1u) << "the shown person's own photo is not listed";
    // One linked photo and the library row make two rows of 56 each, so the popover is 112 high.
    EXPECT_EQ(list->contentSizeForViewInPopover(), tk::Size(320, 56 * 2));

    // The last row opens the library in the same popover.
    list->tableView_didSelectRowAtIndexPath(list->tableView(), tk::IndexPath{0, 1});
    driver->settle();
    ASSERT_TRUE(menu() && menu()->currentImagePicker());
    EXPECT_EQ(popover->contentViewController(), menu()->currentImagePicker());
    // Cancelling inside the popover has to end the flow just as it does for a picker presented
    // over the card.
    menu()->currentImagePicker()->cancel();
    driver->settle();
    EXPECT_FALSE(menu());

    // The camera is presented over the card instead.
    tapPhoto();
    tapSheetButton("Take Photo");
    ASSERT_TRUE(shownPicker());
    EXPECT_EQ(shownPicker()->sourceType(), tk::ImagePickerControllerSourceTypeCamera);
    // Taking a photo must not leave even an empty popover behind, although the style asks for
    // popovers.
    EXPECT_FALSE(menu()->popoverPresenter());
}

// ---- The tablet's list

class KRMultipleImagePickerViewControllerTest : public testing_support::KRTest {};

TEST_F(KRMultipleImagePickerViewControllerTest, EntriesNeedATitleAndTheLastRowOpensTheLibrary) {
    // Notes which callback came and whether it carried a person, in order, so a single comparison
    // at the end checks both the kind and the sequence of calls.
    class Recorder final : public base::Object, public KRMultipleSourceImagePickerDelegate {
    public:
        void multipleSourcePicker_didSelectPerson(KRMultipleImagePickerViewController*, KRUIPerson* person) override {
            calls.push_back(person ? "person" : "no person");
        }
        void multipleSourcePickerDidSelectPhotoPicker(KRMultipleImagePickerViewController*) override {
            calls.push_back("library");
        }
        std::vector<std::string> calls;
    };
    Ref<Recorder> recorder = base::makeRef<Recorder>();
    Ref<KRMultipleImagePickerViewController> list =
        KRMultipleImagePickerViewController::initWithStyle(tk::TableViewStylePlain);
    list->setDelegate(recorder.ptr());
    list->addImageData_title_isSelectedImage_person(picture_fixtures::pngOf(8, 8, kGreen), "Work", false, nullptr);
    list->addImageData_title_isSelectedImage_person(std::nullopt, std::nullopt, true, nullptr);
    list->addImageData_title_isSelectedImage_person(std::nullopt, "Club", true, nullptr);
    EXPECT_EQ(list->entries().size(), 2u) << "no title, no entry";
    // The selected index counts the entries that were kept. The entry without a title was marked
    // as selected but dropped, so "Club", the third one added, ends up selected at index 1.
    EXPECT_EQ(list->selectedIndex(), 1u);
    // Two entries and the library row make three rows of 56, a height of 168.
    EXPECT_EQ(list->contentSizeForViewInPopover(), tk::Size(320, 56 * 3));

    tk::TableView* table = list->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(list->title(), "Choose Photo");
    EXPECT_EQ(table->rowHeight(), 56);
    ASSERT_EQ(list->tableView_numberOfRowsInSection(table, 0), 3);
    // The cells are asked for directly, so the list needs no window and no layout for this check.
    // Rows 0 and 1 are the entries, and row 2, just past them, is the library.
    RefPtr<tk::TableViewCell> first = list->tableView_cellForRowAtIndexPath(table, {0, 0});
    RefPtr<tk::TableViewCell> checked = list->tableView_cellForRowAtIndexPath(table, {0, 1});
    RefPtr<tk::TableViewCell> last = list->tableView_cellForRowAtIndexPath(table, {0, 2});
    EXPECT_TRUE(first->imageView()->image());
    EXPECT_EQ(first->accessoryType(), tk::TableViewCellAccessoryNone);
    EXPECT_EQ(checked->accessoryType(), tk::TableViewCellAccessoryCheckmark);
    EXPECT_EQ(last->textLabel()->text(), "Choose from Library…");

    list->tableView_didSelectRowAtIndexPath(table, {0, 0});
    list->tableView_didSelectRowAtIndexPath(table, {0, 2});
    // "Work" was added with a null person, and the delegate is still called for it. The library
    // row has a callback of its own and is not reported as a person.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"no person", "library"}));
}

}  // namespace
