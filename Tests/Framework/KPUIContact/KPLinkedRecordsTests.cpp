/*
 * Checks the kp_links helpers that work on bare person records: storing, reading and removing a
 * picture with its crop, and turning a person into a vCard. The picture test writes through one
 * database handle and reads through a second, so the data has to pass through the saved store. The
 * vCard test needs no database and compares a parsed card with the person it came from. Null
 * persons must give empty or false answers.
 */
#include "KPUIContact/KPLinkedRecords.h"

#include "Base/ImageCodec.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "ContactsDatabase/KRVCardExporter.h"
#include "Testing/TestEnvironment.h"

namespace {

using base::Ref;

class KPLinkedRecordsTests : public testing_support::KRTest {
protected:
    // Points the database at a folder inside the test's temporary directory. Handles opened later
    // in the same test then share one store, which is separate from that of other tests.
    void SetUp() override {
        KRTest::SetUp();
        KRInitialize();
        KRTestSetDatabaseHomeDirectory((tempDir().path() / "db").string());
    }
    void TearDown() override {
        // The codec setting belongs to no handle or record, so it is reset here to keep it from
        // reaching the next test.
        KRImageSetCodec(std::nullopt);
        KRTest::TearDown();
    }
    // Encodes a real, single-coloured PNG with four bytes per pixel, so 40 by 30 gives 4800 bytes
    // before encoding.
    static base::Data picture(uint32_t width, uint32_t height) {
        base::RGBAImage image{width, height, {}};
        for (uint32_t i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), {40, 80, 120, 255});
        return base::ImageCodec::encodePNG(image);
    }
};

TEST_F(KPLinkedRecordsTests, PicturesKeepTheirCropAndSurviveTheSave) {
    Ref<KRKinroll> kinroll = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    Ref<KRRecord> person = KRPersonCreate();
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), person.ptr()));
    EXPECT_FALSE(kp_links::hasImageData(person.ptr()));

    const base::Data original = picture(40, 30);
    ASSERT_TRUE(kp_links::setImageDataAndCropRect(person.ptr(), original, kKRImageFormatOriginal, {5, 5, 20, 20}));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // Opened after the save, so it can see the picture only if it was really stored.
    Ref<KRKinroll> other = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    KRRecordRef reread = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person.ptr()));
    ASSERT_TRUE(reread);
    EXPECT_TRUE(kp_links::hasImageData(reread));
    kp_links::CropRect crop;
    // The original must come back byte for byte: the crop is kept beside the picture and not
    // applied to it.
    EXPECT_EQ(kp_links::copyImageDataAndCropRect(reread, kKRImageFormatOriginal, &crop), original);
    EXPECT_EQ(crop, (kp_links::CropRect{5, 5, 20, 20}));
    // Only the original was set, so the thumbnail must have been derived from it.
    EXPECT_TRUE(kp_links::copyImageDataWithFormat(reread, kKRImageFormatThumbnail));

    EXPECT_TRUE(kp_links::removeImageData(reread));
    EXPECT_FALSE(kp_links::hasImageData(reread));
    EXPECT_EQ(kp_links::copyImageData(reread), std::nullopt);
}

TEST_F(KPLinkedRecordsTests, AVCardFormReadsBackAsThePerson) {
    Ref<KRRecord> person = KRPersonCreate();
    KRRecordSetValue(person.ptr(), kKRPersonFirstNameProperty, base::Value("Zoë"));
    // The line break, semicolon and comma all have a meaning in vCard syntax. They survive only if
    // the writer escapes them and the reader undoes it.
    KRRecordSetValue(person.ptr(), kKRPersonNoteProperty, base::Value("line one\nline two; with, marks"));
    Ref<KRMultiValue> phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
    KRMultiValueAddValueAndLabel(phones.ptr(), base::Value("+1 555 0100"), "_$!<Mobile>!$_", nullptr);
    KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty, base::Value(base::RefPtr<base::Object>(phones.ptr())));

    std::optional<base::Data> card = kp_links::copyVCardRepresentation(person.ptr());
    ASSERT_TRUE(card);
    std::vector<Ref<KRRecord>> read = KRPersonCreatePeopleFromVCardRepresentation(*card);
    ASSERT_EQ(read.size(), 1u);
    for (KRPropertyID property : {kKRPersonFirstNameProperty, kKRPersonNoteProperty})
        EXPECT_EQ(KRRecordCopyValue(read[0].ptr(), property), KRRecordCopyValue(person.ptr(), property)) << property;
    auto readPhones = KRRecordCopyValue(read[0].ptr(), kKRPersonPhoneProperty).asObjectOf<KRMultiValue>();
    ASSERT_TRUE(readPhones);
    EXPECT_EQ(KRMultiValueCopyValueAtIndex(readPhones.get(), 0).stringOr(), "+1 555 0100");
    EXPECT_EQ(KRMultiValueCopyLabelAtIndex(readPhones.get(), 0), std::optional<std::string>("_$!<Mobile>!$_"));
    EXPECT_EQ(kp_links::copyVCardRepresentation(nullptr), std::nullopt);
}

TEST_F(KPLinkedRecordsTests, NoPersonHasNoPictureAndTakesNone) {
    EXPECT_FALSE(kp_links::hasImageData(nullptr));
    EXPECT_EQ(kp_links::copyImageData(nullptr), std::nullopt);
    // Asking for a crop as well must not change the answer for a null person; what `crop` holds
    // afterwards is not checked.
    kp_links::CropRect crop{1, 2, 3, 4};
    EXPECT_EQ(kp_links::copyImageDataAndCropRect(nullptr, kKRImageFormatOriginal, &crop), std::nullopt);
    EXPECT_FALSE(kp_links::setImageData(nullptr, picture(2, 2)));
    EXPECT_FALSE(kp_links::removeImageData(nullptr));
}

}  // namespace
