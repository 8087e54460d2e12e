#include "KRPersonImageDataDelegate.h"

#include "ImageDataFixtures.h"
#include "PictureFixtures.h"

#include "Testing/DatabaseTest.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRTestSupport.h"

namespace {

using base::Ref;
using base::RefPtr;

using image_data_fixtures::DataSourceStandIn;

const gfx::Color kRed{1, 0, 0, 1};
const gfx::Color kBlue{0, 0, 1, 1};

class KRPersonImageDataDelegateTest : public testing_support::DatabaseHandleTest {
protected:
    void SetUp() override {
        DatabaseHandleTest::SetUp();
        delegate->setDataSource(source.ptr());
    }
    void TearDown() override {
        source->m_people.clear();
        source->headerPeople.clear();
        delegate->resetImageData();
        handle = nullptr;
        DatabaseHandleTest::TearDown();
    }

    // A saved person in `from` (the default source when none), with a stored
    // 80-pixel photo when asked.
    Ref<KRUIPerson> person(const std::string& name, bool withPhoto, KRRecordRef from = nullptr) {
        // The person is added as pending, so the single save below writes the name and the photo
        // together. Saving comes before wrapping, and tests rely on the wrapper's recordID() to
        // find the same person through another handle.
        Ref<KRRecord> record = addPerson(kinroll.get(), Saving::Pending, name, {}, from);
        if (withPhoto) {
            EXPECT_TRUE(picture_fixtures::storePhoto(record.ptr(), 80, {4, 4, 60, 60}));
        }
        EXPECT_TRUE(KRKinrollSave(kinroll.get()));
        return *KRUIPerson::personWithKRPerson(record.ptr());
    }
    // Links the records of the card's people, first to each other one, and saves.
    void linkCard() {
        // Starting at 1 makes a star around person 0: three people give the links 0-1 and 0-2, and
        // one person gives none. The list must not be empty, because the save goes through the
        // first person's kinroll, which may be `handle` and not the fixture's own.
        for (size_t i = 1; i < source->m_people.size(); ++i)
            EXPECT_TRUE(KRPersonLinkPerson(source->m_people[0]->record(), source->m_people[i]->record()));
        EXPECT_TRUE(KRKinrollSave(source->m_people[0]->kinroll()));
    }
    KRRecordRef directorySource() {
        KRTestSourceSeed seed;
        seed.name = "Directory";
        return KRTestSeedSource(kinroll.get(), seed);
    }
    // The person with that record identifier as read through a new handle.
    KRRecordRef reread(const KRUIPerson& person) {
        // Replaces the handle of an earlier call, so finish with records read before calling
        // again. To read several people in one go, call this once and fetch the others through
        // `handle`, as the save test does.
        handle = open();
        return KRKinrollGetPersonWithRecordID(handle.get(), person.recordID());
    }

    Ref<DataSourceStandIn> source = base::makeRef<DataSourceStandIn>();
    Ref<KRPersonTableViewImageDataDelegate> delegate = KRPersonTableViewImageDataDelegate::init();
    RefPtr<KRKinroll> handle;
};

TEST_F(KRPersonImageDataDelegateTest, FormatsTakeTheirSlotsInVisitingOrder) {
    EXPECT_EQ(KRSlotForImageFormat(kKRImageFormatThumbnail), 0);
    EXPECT_EQ(KRSlotForImageFormat(kKRImageFormatFullScreen), 1);
    EXPECT_EQ(KRSlotForImageFormat(kKRImageFormatOriginal), 2);
    EXPECT_EQ(KRSlotForImageFormat(kKRImageFormatLargeFullScreen), 3);
    // Slots are consecutive but format values are not: 3 is a valid slot number and yet no format,
    // so passing it must trip the assertion.
    EXPECT_ASSERTION(KRSlotForImageFormat(3), "unexpected image format");
}

// Pins down what hasImageChanges() counts. Data is compared by object and not by content, and the
// crop rectangle is compared as well, so a difference in either one is enough.
TEST_F(KRPersonImageDataDelegateTest, OnlyAnotherDataObjectOrRectangleIsAChange) {
    Ref<KRUIPerson> anna = person("Anna", true);
    KRRect crop;
    KRImageData stored = delegate->imageDataWithFormat_cropRect_forPerson(kKRImageFormatOriginal, &crop, anna.ptr());
    ASSERT_TRUE(stored);
    EXPECT_EQ(crop, tk::makeRect(4, 4, 60, 60));

    // Marking does not count as a change by itself, so each case starts from
    // a removed format (no data, zero rectangle) or from the stored data.
    struct Case {
        const char* what;
        // True starts the case with all formats marked as removed; false starts it with nothing
        // pending, so that the delegate falls back to what the record stores.
        bool fromRemoved;
        KRImageData data;
        KRRect crop;
        bool changes;
    };
    // The third case hands back the very data and crop read above. It still counts as a change,
    // because the reset made the delegate forget that object and the stored data it meets is a
    // different one.
    const Case cases[] = {
        {"removed again", true, nullptr, KRRect(), false},
        {"removed, with a rectangle", true, nullptr, tk::makeRect(0, 0, 1, 1), true},
        {"stored data read back: another object", false, stored, crop, true},
        {"equal data in another object", true, KRMakeImageData(*stored), KRRect(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate->resetImageData();
        // A null value is the removal marker. The assertion after it matters: if marking already
        // counted as a change, the cases that expect one would pass without testing the setter.
        if (c.fromRemoved) delegate->markImagesWith_forPerson(base::Value::null(), anna.ptr());
        ASSERT_FALSE(delegate->hasImageChanges());
        delegate->setImageData_withFormat_cropRect_forPerson(c.data, kKRImageFormatOriginal, c.crop, anna.ptr());
        EXPECT_EQ(delegate->hasImageChanges(), c.changes);
    }

    // A pending object answers as itself, with its rectangle.
    KRImageData picture = KRMakeImageData(picture_fixtures::pngOf(20, 20, kRed));
    delegate->setImageData_withFormat_cropRect_forPerson(picture, kKRImageFormatOriginal, tk::makeRect(1, 2, 3, 4),
                                                         anna.ptr());
    // Compares the objects themselves, so a delegate that returned a copy with equal bytes would
    // fail here.
    EXPECT_EQ(delegate->imageDataWithFormat_cropRect_forPerson(kKRImageFormatOriginal, &crop, anna.ptr()), picture);
    EXPECT_EQ(crop, tk::makeRect(1, 2, 3, 4));
}

TEST_F(KRPersonImageDataDelegateTest, TheRemovalMarkerHidesStoredData) {
    Ref<KRUIPerson> anna = person("Anna", true);
    ASSERT_TRUE(delegate->hasImageDataForPerson(anna.ptr()));

    // Setting null data is a removal of this one format. The rectangle passed along is dropped,
    // which the zero crop checked below shows.
    delegate->setImageData_withFormat_cropRect_forPerson(nullptr, kKRImageFormatOriginal, tk::makeRect(1, 1, 5, 5),
                                                         anna.ptr());
    // Starts away from zero so that the check can tell a rectangle written as zero from one left
    // untouched.
    KRRect crop = tk::makeRect(9, 9, 9, 9);
    bool removed = false;
    EXPECT_FALSE(
        delegate->imageDataWithFormat_cropRect_forPerson_isRemoved(kKRImageFormatOriginal, &crop, anna.ptr(), &removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(crop, KRRect());
    // The other formats still read as stored.
    EXPECT_TRUE(delegate->hasImageDataForPerson(anna.ptr()));
    EXPECT_TRUE(delegate->imageDataWithFormat_cropRect_forPerson(kKRImageFormatThumbnail, nullptr, anna.ptr()));

    // Unlike the setter above, this covers all formats, so nothing stored shines through any more
    // and the person counts as having no photo.
    delegate->removeImageDataForPerson(anna.ptr());
    EXPECT_FALSE(delegate->hasImageDataForPerson(anna.ptr()));
    // Equal wrappers share the pending changes.
    EXPECT_FALSE(delegate->hasImageDataForPerson(anna->copy().ptr()));

    // Dropping the marks brings the stored data back.
    delegate->markImagesWith_forPerson(base::Value(), anna.ptr());
    EXPECT_TRUE(delegate->hasImageDataForPerson(anna.ptr()));
    // Two markers are accepted: an empty Value drops the pending marks, and Value::null() marks
    // the formats as removed. Another value, such as a string, is a programming error and asserts.
    EXPECT_ASSERTION(delegate->markImagesWith_forPerson(base::Value("x"), anna.ptr()), "unexpected marker");
    EXPECT_FALSE(delegate->hasImageDataForPerson(nullptr));
}

TEST_F(KRPersonImageDataDelegateTest, ReadOnlyPeopleAndNoPersonTakeNoChanges) {
    KRRecordRef directory = directorySource();
    Ref<KRUIPerson> local = person("Anna", false);
    Ref<KRUIPerson> remote = person("Anna", true, directory);
    // The source turns read-only after the remote person and her photo are saved, as the setup
    // itself has to write there. Both people are then fetched through a handle opened after the
    // switch.
    ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, true));
    handle = open();
    auto readOnly = KRUIPerson::personWithKRRecordID_fromKinroll(remote->recordID(), handle.get());
    auto writable = KRUIPerson::personWithKRRecordID_fromKinroll(local->recordID(), handle.get());
    ASSERT_TRUE(readOnly && writable && readOnly->isReadonly() && !writable->isReadonly());
    source->m_people = {*writable, *readOnly};
    EXPECT_EQ(delegate->writablePeople().size(), 1u);
    EXPECT_EQ(delegate->writablePeople()[0].ptr(), writable.get());

    KRImageData picture = KRMakeImageData(picture_fixtures::pngOf(20, 20, kRed));
    // Setting and removing on a read-only person, or on none, must be silently ignored. The stored
    // photo of the read-only person has to remain readable afterwards, which tells ignoring apart
    // from a removal.
    delegate->setImageData_withFormat_cropRect_forPerson(picture, kKRImageFormatOriginal, {}, readOnly.get());
    delegate->removeImageDataForPerson(readOnly.get());
    delegate->setImageData_withFormat_cropRect_forPerson(picture, kKRImageFormatOriginal, {}, nullptr);
    delegate->removeImageDataForPerson(nullptr);
    EXPECT_FALSE(delegate->hasImageChanges());
    EXPECT_TRUE(delegate->hasImageDataForPerson(readOnly.get()));
    source->m_people.clear();
}

TEST_F(KRPersonImageDataDelegateTest, SaveWritesEveryFormatOfEveryMappedPersonWithTruncatedCrops) {
    Ref<KRUIPerson> anna = person("Anna", true);
    Ref<KRUIPerson> bert = person("Bert", true);
    Ref<KRUIPerson> cleo = person("Cleo", true);
    const base::Data original = picture_fixtures::pngOf(100, 100, kRed);
    const base::Data large = picture_fixtures::pngOf(30, 30, kBlue);
    // The fractions are cut off, not rounded: 10.9 becomes 10, 20.5 becomes 20, and 50.99 and
    // 50.01 both become 50. The result ends at 60 and 70 inside the 100-pixel picture, so clamping
    // has no part in the numbers checked below.
    delegate->setImageData_withFormat_cropRect_forPerson(KRMakeImageData(original), kKRImageFormatOriginal,
                                                         tk::makeRect(10.9f, 20.5f, 50.99f, 50.01f), anna.ptr());
    delegate->setImageData_withFormat_cropRect_forPerson(KRMakeImageData(large), kKRImageFormatLargeFullScreen, {},
                                                         anna.ptr());
    delegate->removeImageDataForPerson(bert.ptr());
    // Taken before the update, since Cleo serves as the control: she has a photo but no pending
    // change, and her bytes must come out the same.
    std::optional<base::Data> cleoBefore = KRPersonCopyImageData(cleo->record());

    // Success also clears the pending changes. The records are changed at this point but not yet
    // saved, hence the separate save before rereading.
    ASSERT_TRUE(delegate->updateRecordImages());
    EXPECT_FALSE(delegate->hasImageChanges());
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));

    int x = 0, y = 0, w = 0, h = 0;
    KRRecordRef annaAgain = reread(*anna);
    EXPECT_EQ(KRPersonCopyImageDataAndCropRect(annaAgain, kKRImageFormatOriginal, &x, &y, &w, &h), original);
    EXPECT_EQ((std::array{x, y, w, h}), (std::array{10, 20, 50, 50}));
    EXPECT_EQ(KRPersonCopyImageDataWithFormat(annaAgain, kKRImageFormatLargeFullScreen), large);
    // No thumbnail was set above, yet one must still be there after the original was replaced.
    EXPECT_TRUE(KRPersonCopyImageDataWithFormat(annaAgain, kKRImageFormatThumbnail));
    EXPECT_FALSE(KRPersonHasImageData(KRKinrollGetPersonWithRecordID(handle.get(), bert->recordID())));
    // A person without pending changes is not written.
    EXPECT_EQ(KRPersonCopyImageData(KRKinrollGetPersonWithRecordID(handle.get(), cleo->recordID())), cleoBefore);
}

TEST_F(KRPersonImageDataDelegateTest, AFailedWriteKeepsThePendingChangesAndSaysSo) {
    Ref<KRUIPerson> anna = person("Anna", true);
    // An object that holds no bytes is not the same as null: null would be a removal, while this
    // is data that cannot be written and so makes the update fail.
    KRImageData empty = KRMakeImageData({});
    delegate->setImageData_withFormat_cropRect_forPerson(empty, kKRImageFormatLargeFullScreen, {}, anna.ptr());

    EXPECT_FALSE(delegate->updateRecordImages());
    EXPECT_TRUE(delegate->hasImageChanges());
    // The failed change is still the same pending object, so the user's edit is not lost and can
    // be replaced or tried again.
    EXPECT_EQ(delegate->imageDataWithFormat_cropRect_forPerson(kKRImageFormatLargeFullScreen, nullptr, anna.ptr()),
              empty);

    // Once the change is mended the next save writes and resets.
    KRImageData large = KRMakeImageData(picture_fixtures::pngOf(30, 30, kBlue));
    delegate->setImageData_withFormat_cropRect_forPerson(large, kKRImageFormatLargeFullScreen, {}, anna.ptr());
    EXPECT_TRUE(delegate->updateRecordImages());
    EXPECT_FALSE(delegate->hasImageChanges());
    // Read from the record itself, without a save or a new handle, because updateRecordImages()
    // already puts the data there.
    EXPECT_EQ(KRPersonCopyImageDataWithFormat(anna->record(), kKRImageFormatLargeFullScreen), *large);
}

TEST_F(KRPersonImageDataDelegateTest, HostileCropsAreTruncatedIntoTheIntegers) {
    Ref<KRUIPerson> anna = person("Anna", false);
    const base::Data original = picture_fixtures::pngOf(100, 100, kRed);
    const float huge = 1e20f;
    // Calls the writing function directly, past the delegate. In C++ converting a NaN or a float
    // beyond the range of int, such as 1e20, is undefined, so these values must be caught before
    // the conversion.
    ASSERT_TRUE(KRPersonSetImageDataAndTruncatedCropRect(anna->record(), kKRImageFormatOriginal,
                                                         KRMakeImageData(original),
                                                         tk::makeRect(std::nanf(""), -huge, huge, 40.7f)));
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_TRUE(KRPersonCopyImageDataAndCropRect(reread(*anna), kKRImageFormatOriginal, &x, &y, &w, &h));
    // Converted without overflow, then clamped to the picture by the database.
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    // The sum is taken in 64 bits so that the check itself cannot overflow should a huge width
    // come back.
    EXPECT_LE(int64_t(x) + w, 100);
    EXPECT_LE(int64_t(y) + h, 100);
}

TEST_F(KRPersonImageDataDelegateTest, TheShownPersonIsChosenAmongLinkedPeopleWithAPhoto) {
    KRRecordRef directory = directorySource();
    struct Case {
        const char* what;
        bool showsLinkedPeople;
        std::array<bool, 3> photos;  // first, second (writable), third (read-only)
        int preferred;               // -1: none stored
        // Index into the three people, like `preferred`.
        int shown;
        // Whether the choice departs from the stored preference, with the first person standing in
        // when none is stored. With no preference, showing person 0 is no change and showing
        // person 1 is one. When linked people are not shown it stays false, even with a differing
        // preference.
        bool changed;
    };
    const Case cases[] = {
        {"linked people not shown: always the first", false, {false, true, true}, 1, 0, false},
        {"the preferred person with a photo", true, {true, true, false}, 1, 1, false},
        {"the first person with a photo", true, {true, true, true}, -1, 0, false},
        {"a writable person before a read-only one", true, {false, true, true}, -1, 1, true},
        {"the preferred person without a photo", true, {true, false, false}, 1, 0, true},
        {"only a read-only person has one", true, {false, false, true}, -1, 2, true},
        {"nobody has one: the preferred person", true, {false, false, false}, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KRRecordID> ids;
        ids.push_back(person("First", c.photos[0])->recordID());
        ids.push_back(person("Second", c.photos[1])->recordID());
        ids.push_back(person("Third", c.photos[2], directory)->recordID());
        // Locked after the third person is stored and unlocked at the end of the round, because
        // the next round adds another person to the same source.
        ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, true));
        handle = open();
        for (KRRecordID id : ids)
            source->m_people.push_back(*KRUIPerson::personWithKRRecordID_fromKinroll(id, handle.get()));
        linkCard();
        if (c.preferred >= 0) {
            // The preference is written through the same handle the card's people came from, and
            // before the delegate is first asked, since the answer is kept from then on.
            KRPersonSetPreferredLinkedPersonForImage(source->m_people[size_t(c.preferred)]->record());
            ASSERT_TRUE(KRKinrollSave(handle.get()));
        }
        source->showsLinkedPeople = c.showsLinkedPeople;

        RefPtr<KRUIPerson> shown = delegate->personForImageData();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isEqual(source->m_people[size_t(c.shown)].ptr()));
        EXPECT_EQ(delegate->didChangePreferredPersonForImage(), c.changed);
        // Kept until reset.
        EXPECT_EQ(delegate->personForImageData(), shown);

        // Drops the kept choice; otherwise the next case would be answered with this one's person.
        delegate->resetImageData();
        source->m_people.clear();
        ASSERT_TRUE(KRTestSetSourceReadOnly(kinroll.get(), directory, false));
    }
}

TEST_F(KRPersonImageDataDelegateTest, RemovingTheShownPhotoMovesTheCardToAnotherPerson) {
    source->m_people = {person("First", true), person("Second", true), person("Third", false)};
    linkCard();
    RefPtr<KRUIPerson> shown = delegate->personForImageData();
    ASSERT_TRUE(shown && shown->isEqual(source->m_people[0].ptr()));
    EXPECT_FALSE(delegate->didChangePreferredPersonForImage());

    // The third person has no photo and is not the one shown, so removing hers must leave the
    // choice alone.
    delegate->removeImageDataForPerson(source->m_people[2].ptr());
    EXPECT_EQ(delegate->personForImageData(), shown);
    EXPECT_FALSE(delegate->didChangePreferredPersonForImage());

    // The shown person loses her photo, so the delegate has to choose again. The second person
    // still has one and takes over, which also counts as a changed preference.
    delegate->removeImageDataForPerson(source->m_people[0].ptr());
    EXPECT_TRUE(delegate->personForImageData()->isEqual(source->m_people[1].ptr()));
    EXPECT_TRUE(delegate->didChangePreferredPersonForImage());

    // Without any photo left the card goes back to the first person.
    delegate->removeImageDataForPerson(source->m_people[1].ptr());
    EXPECT_TRUE(delegate->personForImageData()->isEqual(source->m_people[0].ptr()));
    EXPECT_TRUE(delegate->hasImageChanges());
}

TEST_F(KRPersonImageDataDelegateTest, AChangedShownPersonAloneStoresThePreferenceOnSave) {
    source->m_people = {person("First", true), person("Second", true)};
    linkCard();
    delegate->setPersonForImageData(source->m_people[0]);
    EXPECT_TRUE(delegate->didChangePreferredPersonForImage());  // there was none
    delegate->resetImageData();
    // Called for its effect: it chooses and keeps the first person, so the next setter has someone
    // to compare with. Without it even the same person would count as a change, as it did above.
    delegate->personForImageData();
    // Another wrapper of the shown person is no change; another person is.
    delegate->setPersonForImageData(source->m_people[0]->copy());
    EXPECT_FALSE(delegate->didChangePreferredPersonForImage());
    delegate->setPersonForImageData(source->m_people[1]);
    EXPECT_TRUE(delegate->didChangePreferredPersonForImage());
    // The preference and the pictures are tracked apart. The update must store a new preference
    // even though no picture is pending.
    EXPECT_FALSE(delegate->hasImageChanges());

    EXPECT_TRUE(delegate->updateRecordImages());
    EXPECT_FALSE(delegate->didChangePreferredPersonForImage());
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    KRRecordRef first = reread(*source->m_people[0]);
    // The preference is a link from one record to another, so it is compared by record identifier,
    // which holds across handles.
    EXPECT_EQ(KRRecordGetRecordID(KRPersonCopyPreferredLinkedPersonForImage(first).ptr()),
              source->m_people[1]->recordID());
}

TEST_F(KRPersonImageDataDelegateTest, ReloadAndSaveNoticesGoToTheDataSource) {
    source->m_people = {person("Anna", true)};
    delegate->refreshImageData();
    ASSERT_EQ(source->headerPeople.size(), 1u);
    EXPECT_TRUE(source->headerPeople[0]->isEqual(source->m_people[0].ptr()));
    delegate->imageWillSave();
    EXPECT_EQ(source->ignoredChanges, 1);
    // The photo menu takes its absence for YES.
    EXPECT_FALSE(base::implements<KRPersonImageDataDelegate::Opt_shouldUseSourceTypeSpecificStrings>(
        static_cast<KRPersonImageDataDelegate*>(delegate.ptr())));
}

}  // namespace
