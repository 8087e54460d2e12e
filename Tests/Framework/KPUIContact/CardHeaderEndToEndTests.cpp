// The card header on the current person card, end to end: the card shows its
// headers above its tables, the name rows edit the names (and fill their
// phonetic rows) and the photo view's edits are saved by Done, all read back
// from the database.

#include "CardControllerStandIn.h"
#include "KPUIContact/KPLinkedRecords.h"
#include "KPUIContact/KPMutableContact.h"
#include "KRCapabilitiesManager.h"
#include "KPUIContact/KRContactHeaderView.h"
#include "KPUIContact/KRContactViewController.h"
#include "KRStyleProvider.h"
#include "KPUIContact/KRPropertyNameCell.h"
#include "PictureFixtures.h"

#include "Base/ImageCodec.h"
#include "Base/Locale.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/NavigationController.h"
#include "Toolkit/NavigationItem.h"
#include "Toolkit/Pasteboard.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::RefPtr;
using kp_links::CropRect;

// Drives a real person card in a test window and compares what the user would see with what was
// stored. A test seeds records in the fixture's kinroll, shows a contact built from one of them,
// and switches between display and editing through the card's right bar button. The edits go in
// through the name rows or through a paste on the photo view. Where a test checks what was saved,
// it opens a second kinroll and looks the record up by ID, so a value that merely lingers in the
// card's own objects can't pass.
const std::string kGiven(KPContactGivenNameProperty), kPhoneticGiven(KPContactPhoneticGivenNameProperty);

// The helpers share the card member: show() must run before tapEditOrDone(), nameRowOf() or
// nameRow(), which dereference it unchecked.
class CardHeaderEndToEndTests : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        // The expected texts depend on language and region, such as the order in "Ann Lee", so
        // both are fixed here and not taken from the machine.
        base::Locale::setPreferredLanguages({"en"});
        base::Locale::setCurrentIdentifier("en_US");
        // The general pasteboard is shared by the process. It is emptied before and after each
        // test so that a photo copied by one test can't be pasted in another.
        tk::Pasteboard::generalPasteboard().clear();
    }
    void releaseTestObjects() override {
        tk::Pasteboard::generalPasteboard().clear();
        // The members would otherwise hold the card until gtest destroys the fixture object, which
        // happens only after TearDown.
        navigation = nullptr;
        card = nullptr;
        // The video-call row asked the capabilities; the manager goes while
        // the identity service it listens to is still there.
        KRCapabilitiesManager::_setDefaultCapabilitiesManager(nullptr);
    }

    // The unified contact of a saved person.
    Ref<KPContact> unified(KRRecordRef person) {
        // The record is looked up again by ID in the fixture's kinroll, and releaseNonNull
        // requires that a contact came back. The read-backs use initWithRecord_unify with false
        // instead, to see a single record without its linked ones.
        return KPContact::initWithRecord(KRKinrollGetPersonWithRecordID(kinroll.get(), KRRecordGetRecordID(person)))
            .releaseNonNull();
    }
    void show(Ref<KPContact> contact) {
        // The card is kept as a member so that a test can still question it after the window has
        // taken the navigation controller. Settling before returning lets the tests read frames
        // and texts at once.
        card = KRContactViewController::initWithContact(std::move(contact));
        navigation = tk::NavigationController::initWithRootViewController(card.get());
        driver->show(navigation.get());
        driver->settle();
    }
    void tapEditOrDone() {
        // The item is fetched on every call because one helper serves both ways: the first call
        // starts editing, the next one acts as Done and saves. Its action is performed directly on
        // its target, without a touch. A failed ASSERT leaves only this helper and not the calling
        // test.
        tk::BarButtonItem* item = card->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(item);
        item->action().perform(*item->target(), item);
        driver->settle();
    }
    int64_t nameRowOf(const std::string& property) {
        // A group's position in nameEditingGroups is also its row in the name table. With groups
        // for given and family name in that order, the family name would be row 1. A property
        // without a group gives -1.
        const auto& names = card->nameEditingGroups();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i]->property() == property) return int64_t(i);
        return -1;
    }
    KRPropertyNameCell* nameRow(const std::string& property) {
        KRContactHeaderView* header = card->editingHeaderView();
        // The header is laid out first because it sizes the table, and the table then needs its
        // own layout before it has a cell to return. The result is null if the cell is of another
        // class, so callers assert on it. The table owns the cell.
        header->layoutIfNeeded();
        header->nameTable()->layoutIfNeeded();
        return dynamic_cast<KRPropertyNameCell*>(
            header->nameTable()->cellForRowAtIndexPath(tk::IndexPath{0, nameRowOf(property)}));
    }

    // A saved person with a stored photo of its own (a picture of that width
    // as original under `crop`, and a thumbnail).
    Ref<KRRecord> personWithPhoto(const std::string& first, float width, CropRect crop, KRRecordRef source = nullptr) {
        // The person is added with its save pending, so that record and photo are stored together
        // by the one KRKinrollSave below.
        Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Pending, first, "Lee", source);
        EXPECT_TRUE(picture_fixtures::storePhoto(person.ptr(), width, crop));
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return person;
    }
    // A snapshot of a record's images for comparison before and after an edit. The array is
    // indexed by format number; readBack fills 0, 1, 2 and 4, so slot 3 is empty in every snapshot
    // and can't affect equality.
    struct Stored {
        std::optional<base::Data> formats[5];
        CropRect crop;
        bool operator==(const Stored&) const = default;
    };
    Stored readBack(KRRecordRef person) {
        Ref<KRKinroll> fresh = open();
        KRRecordRef reread = KRKinrollGetPersonWithRecordID(fresh.ptr(), KRRecordGetRecordID(person));
        Stored stored;
        if (!reread) {
            // ASSERT macros can't be used in a function that returns a value, so the failure is
            // recorded and an empty snapshot returned. The test fails even if two such snapshots
            // compare equal.
            ADD_FAILURE() << "record gone";
            return stored;
        }
        for (int format : {0, 1, 2, 4}) stored.formats[format] = kp_links::copyImageDataWithFormat(reread, format);
        // Called for the crop rectangle alone; the image data it returns was already read in the
        // loop.
        kp_links::copyImageDataAndCropRect(reread, kKRImageFormatOriginal, &stored.crop);
        return stored;
    }
    // Ann with a photo, linked to a record of a read-only directory with a photo of its own.
    std::pair<Ref<KRRecord>, Ref<KRRecord>> annAndHerDirectoryRecord() {
        KRTestSourceSeed seed;
        seed.name = "Directory";
        KRRecordRef directory = KRTestSeedSource(kinroll.get(), seed);
        Ref<KRRecord> ann = personWithPhoto("Ann", 200, {10, 10, 150, 150});
        Ref<KRRecord> listed = personWithPhoto("Ann", 120, {0, 5, 100, 100}, directory);
        EXPECT_TRUE(KRPersonLinkPerson(ann.ptr(), listed.ptr()));
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        // The source becomes read-only last, since the steps above still have to write the listed
        // person, the photo and the link.
        EXPECT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, true));
        return {ann, listed};
    }

    RefPtr<KRContactViewController> card;
    RefPtr<tk::NavigationController> navigation;
};

TEST_F(CardHeaderEndToEndTests, TheCardShowsTheHeaderOfItsModeAboveItsTable) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann", "Lee");
    show(unified(ann.ptr()));
    KRContactHeaderView* display = card->displayHeaderView();
    EXPECT_EQ(card->contactHeaderView(), display);
    EXPECT_EQ(card->displayContactView()->tableHeaderView(), display);
    EXPECT_EQ(display->nameLabel()->text(), "Ann Lee");
    // The height the card reports to the table has to match the frame the header really got, or
    // the first rows would overlap it or leave a gap.
    EXPECT_EQ(display->frame().size.height, card->heightForHeaderInTableView(card->displayContactView()));
    EXPECT_GT(card->desiredHeightForWidth(320), 0);

    tapEditOrDone();
    KRContactHeaderView* editing = card->editingHeaderView();
    EXPECT_EQ(card->contactHeaderView(), editing);
    EXPECT_EQ(card->editingContactView()->tableHeaderView(), editing);
    EXPECT_TRUE(editing->isEditing());
    EXPECT_EQ(editing->editingGroups().size(), card->nameEditingGroups().size());
    EXPECT_EQ(editing->delegate(), card->presentingDelegate());
    EXPECT_EQ(editing->contentMargins(), display->contentMargins());

    // A second card, while this one shows the shared headers, gets headers of its own.
    RefPtr<KRContactViewController> other = KRContactViewController::initWithContact(unified(ann.ptr()));
    EXPECT_NE(other->displayHeaderView(), display);
    EXPECT_NE(other->editingHeaderView(), editing);
}

TEST_F(CardHeaderEndToEndTests, TheStyleProviderAndTheTableColourTheHeaderOfTheMode) {
    Ref<KRRecord> ann = addPerson(kinroll.get(), Saving::Saved, "Ann", "Lee");
    show(unified(ann.ptr()));
    Ref<KRStyleProvider> provider = KRStyleProvider::defaultStyleProvider();
    KRContactHeaderView* header = card->displayHeaderView();
    // Clearing the colour first means the assertion below can hold only if applyStyleProvider set
    // it.
    header->setBackgroundColor(nullptr);
    card->applyStyleProvider(*provider);
    ASSERT_TRUE(header->backgroundColor());
    EXPECT_TRUE(header->backgroundColor()->isEqual(provider->cardCellBackgroundColor().get()));
    EXPECT_TRUE(header->nameLabel()->textColor()->isEqual(provider->cardValueTextColor().get()));
    EXPECT_TRUE(header->taglineLabel()->textColor()->isEqual(provider->cardValueTextColor().get()));
    // Placed above its table, the header takes the table's colours.
    card->displayContactView()->setBackgroundColor(tk::Color::lightGrayColor());
    // The reload is what carries the table's new colour to the header, replacing the one the style
    // provider gave it a moment ago.
    card->reloadData();
    EXPECT_TRUE(header->backgroundColor()->isEqual(tk::Color::lightGrayColor().ptr()));
    EXPECT_TRUE(header->nameLabel()->backgroundColor()->isEqual(card->displayContactView()->backgroundColor()));
}

TEST_F(CardHeaderEndToEndTests, ACyrillicGivenNameAndItsReadingAreSavedByDone) {
    Ref<KRRecord> person = addPerson(kinroll.get(), Saving::Saved, "Ann", "Lee");
    show(unified(person.ptr()));
    tapEditOrDone();
    ASSERT_TRUE(card->isEditing());
    // The phonetic row must exist before the name is typed, since the test watches it being
    // filled.
    card->addedGroupWithName(kPhoneticGiven);
    driver->settle();
    // The new phonetic row takes the keyboard.
    KRPropertyNameCell* phonetic = nameRow(kPhoneticGiven);
    ASSERT_TRUE(phonetic);
    EXPECT_TRUE(phonetic->textField()->isFirstResponder());

    KRPropertyNameCell* given = nameRow(kGiven);
    ASSERT_TRUE(given);
    // The phonetic row holds the keyboard at this point. Without moving it, the backspaces and the
    // typed name would go to the wrong field.
    ASSERT_TRUE(given->textField()->becomeFirstResponder());
    while (!given->textField()->text().empty()) driver->pressBackspace();
    driver->type("Иван");
    // The reading appears while the name is typed, before Done: "Иван" gives "Ivan". The row is
    // looked up again in case the table has replaced its cell.
    EXPECT_EQ(nameRow(kPhoneticGiven)->textField()->text(), "Ivan");

    tapEditOrDone();
    EXPECT_FALSE(card->isEditing());
    Ref<KRKinroll> fresh = open();
    RefPtr<KPContact> stored = KPContact::initWithRecord_unify(
        KRKinrollGetPersonWithRecordID(fresh.ptr(), KRRecordGetRecordID(person.ptr())), false);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->givenName(), "Иван");
    EXPECT_EQ(stored->phoneticGivenName(), "Ivan");
    // The family name wasn't edited, so it shows that saving left the other names alone.
    EXPECT_EQ(stored->familyName(), "Lee");
    EXPECT_EQ(card->displayHeaderView()->nameLabel()->text(), "Иван Lee");
}

TEST_F(CardHeaderEndToEndTests, APastedPhotoIsSavedInEveryFormatWhileTheReadOnlyRecordKeepsItsOwn) {
    auto [ann, listed] = annAndHerDirectoryRecord();
    // Taken before the card is shown, so it holds the directory record's images and crop as
    // seeded.
    const Stored listedBefore = readBack(listed.ptr());
    ASSERT_TRUE(listedBefore.formats[kKRImageFormatOriginal]);
    show(unified(ann.ptr()));
    tapEditOrDone();
    KRContactPhotoView* photo = card->editingHeaderView()->photoView();
    const base::Data pasted =
        tk::ImageJPEGRepresentation(picture_fixtures::pictureOf(640, 640, gfx::Color{1, 1, 0, 1}).ptr(), 0.8f);
    tk::Pasteboard::generalPasteboard().setItems({base::Dictionary{{tk::PasteboardTypeJPEG, base::Value(pasted)}}});
    ASSERT_TRUE(photo->canPerformAction_withSender("paste:", nullptr));
    photo->paste(nullptr);
    ASSERT_EQ(photo->photoState(), KRContactPhotoView::PhotoState::Pasted);
    // A reload of the card while editing keeps the paste.
    card->reloadData();
    ASSERT_EQ(photo->photoState(), KRContactPhotoView::PhotoState::Pasted);
    tapEditOrDone();

    const Stored annAfter = readBack(ann.ptr());
    for (int format : {kKRImageFormatThumbnail, kKRImageFormatOriginal}) ASSERT_TRUE(annAfter.formats[format]) << format;
    // Either of the two full-screen formats is enough here; the thumbnail and the original are
    // both required.
    EXPECT_TRUE(annAfter.formats[kKRImageFormatFullScreen] || annAfter.formats[kKRImageFormatLargeFullScreen]);
    EXPECT_EQ(base::ImageCodec::sniffFormat(*annAfter.formats[kKRImageFormatOriginal]), base::ImageFormat::JPEG);
    const Stored before = readBack(listed.ptr());
    EXPECT_EQ(before, listedBefore);
    // Would catch a save that gave Ann the linked record's picture in place of the pasted one.
    EXPECT_NE(annAfter.formats[kKRImageFormatThumbnail], listedBefore.formats[kKRImageFormatThumbnail]);
}

TEST_F(CardHeaderEndToEndTests, APhotoPastedOnAReadOnlyContactIsKeptInItsNewEditableContact) {
    KRTestSourceSeed seed;
    seed.name = "Directory";
    KRRecordRef directory = KRTestSeedSource(kinroll.get(), seed);
    Ref<KRRecord> listed = personWithPhoto("Bo", 120, {0, 5, 100, 100}, directory);
    ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, true));
    const Stored listedBefore = readBack(listed.ptr());
    show(unified(listed.ptr()));
    ASSERT_TRUE(card->contact()->isReadonly());
    tapEditOrDone();
    // Only the photo changes: that is enough for the new editable contact to be stored.
    tk::Pasteboard::generalPasteboard().setItems({base::Dictionary{
        {tk::PasteboardTypeJPEG, base::Value(tk::ImageJPEGRepresentation(
                                     picture_fixtures::pictureOf(64, 64, gfx::Color{1, 0, 0, 1}).ptr(), 0.8f))}}});
    card->editingHeaderView()->photoView()->paste(nullptr);
    tapEditOrDone();

    EXPECT_EQ(readBack(listed.ptr()), listedBefore);
    // The contact created for the edit is expected last in the list. A valid record ID shows that
    // Done stored it.
    KPContact* editable = card->mutableContacts().back().ptr();
    ASSERT_TRUE(editable->hasValidRecordID());
    Ref<KRKinroll> fresh = open();
    KRRecordRef stored = KRKinrollGetPersonWithRecordID(fresh.ptr(), editable->recordID());
    ASSERT_TRUE(stored);
    // The name was never typed, so it must have been carried over from the read-only contact.
    EXPECT_EQ(KPContact::initWithRecord_unify(stored, false)->givenName(), "Bo");
    EXPECT_TRUE(kp_links::copyImageDataWithFormat(stored, kKRImageFormatThumbnail));
}

TEST_F(CardHeaderEndToEndTests, EditAndDoneWithoutTouchingThePhotoChangeNoImage) {
    auto [ann, listed] = annAndHerDirectoryRecord();
    // A third linked record, this one writable. The three photos differ in width (200, 120 and 90)
    // and in crop, so an image written to the wrong record would show in the comparisons.
    Ref<KRRecord> work = personWithPhoto("Ann", 90, {1, 2, 80, 80});
    ASSERT_TRUE(KRPersonLinkPerson(ann.ptr(), work.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    const Stored annBefore = readBack(ann.ptr()), workBefore = readBack(work.ptr()),
                 listedBefore = readBack(listed.ptr());
    show(unified(ann.ptr()));

    // A paste that was cancelled, then an edit of the name alone.
    tapEditOrDone();
    tk::Pasteboard::generalPasteboard().setItems({base::Dictionary{
        {tk::PasteboardTypeJPEG, base::Value(tk::ImageJPEGRepresentation(
                                     picture_fixtures::pictureOf(64, 64, gfx::Color{1, 0, 0, 1}).ptr(), 0.8f))}}});
    card->editingHeaderView()->photoView()->paste(nullptr);
    card->editCancel(nullptr);
    driver->settle();
    tapEditOrDone();
    // The cancelled paste must not survive into the new editing session, or Done would save it.
    EXPECT_EQ(card->editingHeaderView()->photoView()->photoState(), KRContactPhotoView::PhotoState::Stored);
    KRPropertyNameCell* given = nameRow(kGiven);
    ASSERT_TRUE(given);
    ASSERT_TRUE(given->textField()->becomeFirstResponder());
    // The letter is added after the existing text, turning "Ann" into "Anne".
    driver->type("e");
    tapEditOrDone();

    // Ann's record is written for its new name, yet its image data and crop must come back equal.
    EXPECT_EQ(readBack(ann.ptr()), annBefore);
    EXPECT_EQ(readBack(work.ptr()), workBefore);
    EXPECT_EQ(readBack(listed.ptr()), listedBefore);
    Ref<KRKinroll> fresh = open();
    // Proves that Done did save. Without this, unchanged images could just mean that nothing was
    // written.
    EXPECT_EQ(KPContact::initWithRecord_unify(KRKinrollGetPersonWithRecordID(fresh.ptr(), KRRecordGetRecordID(ann.ptr())),
                                              false)
                  ->givenName(),
              "Anne");
}

}  // namespace
