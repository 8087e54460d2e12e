// The sharing sheet gets a contact's vCard under a file name made safe from
// its display name.

#include "KRShareContactActivityItem.h"

#include "KPUIContact/KPMutableContact.h"
#include "Testing/DatabaseTest.h"

namespace {

using base::Ref;

// Checks what a contact hands to the sharing sheet: the cleaned file name, the vCard data, the
// subject and the thumbnail. The name rules are tested straight on the static function with a
// table of inputs, while the other tests save a contact in the fixture's database and call the
// item's activity methods with a null controller. Contacts go through saved(), so the item works
// from a stored record and not from the object being edited.
class KRShareContactActivityItemTests : public testing_support::DatabaseHandleTest {
protected:
    Ref<KPContact> saved(const std::string& given, const std::string& family) {
        Ref<KPMutableContact> edit = KPMutableContact::contact();
        // An empty argument leaves the property unset, so saved("", "") gives a contact without
        // any name.
        if (!given.empty()) edit->setGivenName(given);
        if (!family.empty()) edit->setFamilyName(family);
        EXPECT_TRUE(edit->saveContactInKinroll(kinroll.get()));
        // Opens a fresh contact on the saved record, so the tests do not share the mutable object.
        return *KPContact::contactWithRecord(edit->record());
    }
};

TEST_F(KRShareContactActivityItemTests, AttachmentNameIsASafeFileNameOfTheDisplayName) {
    struct Case {
        std::optional<std::string> displayName;
        std::string expected;
    };
    const std::string longName(300, 'a');
    // Slashes, backslashes, colons, control characters and direction marks are dropped, and
    // leading dots and spaces go too. "../../etc/passwd" loses its slashes and then its leading
    // dots, leaving "etcpasswd". "/../" leaves nothing and falls back to "Contact", as a missing
    // or empty name does. The joined emoji must come through whole, although its joiners are
    // invisible as well.
    const Case cases[] = {
        {"Ann Lee", "Ann Lee"},
        {std::nullopt, "Contact"},
        {"", "Contact"},
        {"../../etc/passwd", "etcpasswd"},
        {"a\\b:c", "abc"},
        {"..hidden", "hidden"},
        {" . .x", "x"},
        {"Ann\nLee\x01\x7f", "AnnLee"},
        // A right-to-left override would make "gpj.exe" read as "exe.jpg".
        {"Ann\u202Egpj.exe", "Anngpj.exe"},
        {"Ann\u2066Lee\u2069\u200F", "AnnLee"},
        {"/../", "Contact"},
        {longName, std::string(KRShareContactActivityItem::kMaximumAttachmentNameLength, 'a')},
        {"Zoë 👩‍👩‍👧", "Zoë 👩‍👩‍👧"},
    };
    // The optional is printed with a fallback because the second case has no name to show.
    for (const Case& c : cases)
        EXPECT_EQ(KRShareContactActivityItem::attachmentBaseNameForDisplayName(c.displayName), c.expected)
            << c.displayName.value_or("(none)");
}

TEST_F(KRShareContactActivityItemTests, AnswersTheSheetWithTheContactsCard) {
    Ref<KPContact> ann = saved("Ann", "Lee");
    Ref<KRShareContactActivityItem> item = KRShareContactActivityItem::initWithContact(ann.ptr());
    // The placeholder is empty data; the card itself comes from the call made with an activity
    // type.
    EXPECT_EQ(item->activityViewControllerPlaceholderItem(nullptr), base::Value(base::Data()));
    EXPECT_EQ(item->activityViewController_dataTypeIdentifierForActivityType(nullptr, tk::ActivityTypeMail),
              "public.vcard");
    EXPECT_EQ(item->activityViewController_itemForActivityType(nullptr, tk::ActivityTypeMail),
              base::Value(*ann->vCardRepresentation()));
    EXPECT_EQ(item->activityViewController_subjectForActivityType(nullptr, tk::ActivityTypeMail), "Ann Lee");
    EXPECT_EQ(item->activityViewController_attachmentNameForActivityType(nullptr, tk::ActivityTypeMail), "Ann Lee.vcf");

    Ref<KPContact> nameless = saved("", "");
    // The same item is pointed at another contact, so a file name kept from "Ann Lee" would fail
    // the next check.
    item->setContact(nameless.ptr());
    EXPECT_EQ(item->activityViewController_attachmentNameForActivityType(nullptr, tk::ActivityTypeMail), "Contact.vcf");
}

TEST_F(KRShareContactActivityItemTests, NearbySharingGetsAMonogramOfTheSuggestedWidth) {
    Ref<KPContact> ann = saved("Ann", "Lee");
    Ref<KRShareContactActivityItem> item = KRShareContactActivityItem::initWithContact(ann.ptr());
    base::RefPtr<tk::Image> monogram = item->activityViewController_thumbnailImageForActivityType_suggestedSize(
        nullptr, tk::ActivityTypeNearbySharing, tk::Size{80, 80});
    // Stops the test before the size is read from a null image.
    ASSERT_TRUE(monogram);
    EXPECT_EQ(monogram->size().width, 80);
    // Without a photo no other activity gets a thumbnail.
    EXPECT_FALSE(item->activityViewController_thumbnailImageForActivityType_suggestedSize(nullptr, tk::ActivityTypeMail,
                                                                                          tk::Size{80, 80}));
    allowLiveObjects();  // the monogrammer keeps its discs for the process
}

}  // namespace
