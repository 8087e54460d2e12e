/*
 * Checks what happens when the record of a contact card is merged into a person: which values are
 * added, which stay, and when the database is saved. The tests fill a source and a target record,
 * run the merger and read the target back through entries() or text(). Both readers copy values
 * unfiltered, so entries that an account's policy would hide are compared too. Tests that count
 * saves read the shared counter just before the merge, after the saves of their own setup. Two
 * tests then open a second database handle, to see that the result reached the store and not just
 * the record in memory.
 */
#include "KRRecordMerger.h"

#include "Base/ImageCodec.h"
#include "ContactsDatabase/KRImage.h"
#include "ContactsDatabase/KRKinroll.h"
#include "ContactsDatabase/KRLinking.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPersonImage.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "ContactsDatabase/KRVCardExporter.h"
#include "KPUIContact/KPLinkedRecords.h"
#include "Testing/DatabaseTest.h"

namespace {

using base::Ref;

using Entries = std::vector<std::pair<std::optional<std::string>, base::Value>>;

class KRRecordMergerTests : public testing_support::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Pins the name format and the sort ordering before the handle is made, so that each test
        // starts from the same settings.
        KRTestSetNameFormatAndSortOrdering(0, 0);
        m_kinroll = KRKinrollCreateWithOptions(nullptr);
        ASSERT_TRUE(m_kinroll);
    }
    void TearDown() override {
        // The handle is let go before the base class takes its database down.
        m_kinroll = nullptr;
        // The codec is set without a handle, so releasing m_kinroll does not undo it and it is
        // cleared separately.
        KRImageSetCodec(std::nullopt);
        DatabaseTest::TearDown();
    }
    KRKinrollRef kinroll() { return m_kinroll.get(); }

    // Builds a property value from label and value pairs, in the given order. The list takes its
    // type from the property, so strings and address dictionaries both go through here. A label of
    // nullopt makes an entry without a label.
    static base::Value list(KRPropertyID property, const Entries& entries) {
        Ref<KRMultiValue> multi = KRMultiValueCreateMutable(KRPersonGetTypeOfProperty(property));
        for (const auto& [label, value] : entries) KRMultiValueAddValueAndLabel(multi.ptr(), value, label, nullptr);
        return base::Value(base::RefPtr<base::Object>(multi.ptr()));
    }
    static Entries entries(KRRecordRef record, KRPropertyID property) {
        Entries out;
        // When the record has no such value, multi is null and the loop ends at once, so an absent
        // property and an empty list both come back as {}. A test that needs the difference has to
        // ask isAbsent() itself.
        base::RefPtr<KRMultiValue> multi = KRRecordCopyValueUnfiltered(record, property).asObjectOf<KRMultiValue>();
        for (KRIndex i = 0; multi && i < KRMultiValueGetCount(multi.get()); ++i)
            out.emplace_back(KRMultiValueCopyLabelAtIndex(multi.get(), i), KRMultiValueCopyValueAtIndex(multi.get(), i));
        return out;
    }
    // A 4 by 4 picture of one opaque grey: 16 pixels of 4 bytes, 64 bytes before encoding. The
    // same shade is expected to give the same data again, so the tests call this a second time to
    // get the value to compare with.
    static base::Data picture(uint8_t shade) {
        base::RGBAImage image{4, 4, {}};
        for (int i = 0; i < 16; ++i) image.pixels.insert(image.pixels.end(), {shade, shade, shade, 255});
        return base::ImageCodec::encodePNG(image);
    }
    static std::string text(KRRecordRef record, KRPropertyID property) {
        // A value that is absent reads as "(none)", which keeps it apart from an empty string.
        return KRRecordCopyValueUnfiltered(record, property).stringOr("(none)");
    }

    base::RefPtr<KRKinroll> m_kinroll;
};

TEST_F(KRRecordMergerTests, PhoneNumbersDifferingOnlyInPunctuationAreNotAddedAgain) {
    Ref<KRRecord> person = addPerson(kinroll(), Saving::Saved, "Ann");
    KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty,
                     list(kKRPersonPhoneProperty, {{"_$!<Mobile>!$_", base::Value("+1 (555) 123-4567")}}));
    // Saved before the merge, so the pending changes and the save counted below come from the
    // merger alone.
    KRKinrollSave(kinroll());
    Ref<KRRecord> card = KRPersonCreate();
    // Traced against the stored "+1 (555) 123-4567": the first entry has the same digits and plus
    // sign and is dropped, although its label differs. "555 9999" is new and is added. "555-9999"
    // then matches the number just added, so values taken over from the card have to join the
    // comparison as well.
    KRRecordSetValue(card.ptr(), kKRPersonPhoneProperty,
                     list(kKRPersonPhoneProperty, {{"_$!<Work>!$_", base::Value("+15551234567")},
                                                   {"_$!<Home>!$_", base::Value("555 9999")},
                                                   {"other", base::Value("555-9999")}}));
    const int saves = KRTestGetCounters().saves;

    // No property list means that the merge is not narrowed to given properties.
    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(card.ptr(), std::nullopt, person.ptr());

    EXPECT_EQ(entries(person.ptr(), kKRPersonPhoneProperty),
              (Entries{{"_$!<Mobile>!$_", base::Value("+1 (555) 123-4567")}, {"_$!<Home>!$_", base::Value("555 9999")}}));
    // Exactly one save for the whole merge, after which nothing is left pending on the person.
    EXPECT_EQ(KRTestGetCounters().saves, saves + 1);
    EXPECT_FALSE(person->hasPendingChanges());
}

TEST_F(KRRecordMergerTests, MultiValuesAreComparedByTheirWholeContent) {
    Ref<KRRecord> to = KRPersonCreate();
    Ref<KRRecord> from = KRPersonCreate();
    const base::Dictionary home{{"Street", base::Value("1 Main St")}, {"City", base::Value("Springfield")}};
    // Differs from the first address in the city alone, with the same street. A comparison that
    // stopped at the street would take the two for one and drop this address.
    base::Dictionary elsewhere = home;
    elsewhere.set("City", base::Value("Shelbyville"));
    KRRecordSetValue(to.ptr(), kKRPersonAddressProperty,
                     list(kKRPersonAddressProperty, {{"_$!<Home>!$_", base::Value(home)}}));
    // The first entry repeats the stored address under another label and must not be added, since
    // labels play no part in the comparison. The second is a different address and has to arrive
    // with its label still absent.
    KRRecordSetValue(
        from.ptr(), kKRPersonAddressProperty,
        list(kKRPersonAddressProperty, {{"_$!<Work>!$_", base::Value(home)}, {std::nullopt, base::Value(elsewhere)}}));
    KRRecordSetValue(from.ptr(), kKRPersonEmailProperty,
                     list(kKRPersonEmailProperty, {{"_$!<Home>!$_", base::Value("a@b.c")}}));

    // The result says whether the target was changed: true here, as one address is added, and
    // false for the same call further down.
    EXPECT_TRUE(
        KRRecordMerger::mergeMultiValueProperty_fromRecord_intoRecord(kKRPersonAddressProperty, from.ptr(), to.ptr()));
    EXPECT_EQ(entries(to.ptr(), kKRPersonAddressProperty),
              (Entries{{"_$!<Home>!$_", base::Value(home)}, {std::nullopt, base::Value(elsewhere)}}));
    // Again: nothing left to add.
    EXPECT_FALSE(
        KRRecordMerger::mergeMultiValueProperty_fromRecord_intoRecord(kKRPersonAddressProperty, from.ptr(), to.ptr()));
    // A target without the property takes the source's list whole; a source without it changes nothing.
    EXPECT_TRUE(
        KRRecordMerger::mergeMultiValueProperty_fromRecord_intoRecord(kKRPersonEmailProperty, from.ptr(), to.ptr()));
    EXPECT_EQ(entries(to.ptr(), kKRPersonEmailProperty), (Entries{{"_$!<Home>!$_", base::Value("a@b.c")}}));
    EXPECT_FALSE(
        KRRecordMerger::mergeMultiValueProperty_fromRecord_intoRecord(kKRPersonURLProperty, from.ptr(), to.ptr()));
    // Asked directly because entries() gives {} for an empty list as well; the target must not end
    // up with an empty list that it did not have before.
    EXPECT_TRUE(KRRecordCopyValueUnfiltered(to.ptr(), kKRPersonURLProperty).isAbsent());
}

TEST_F(KRRecordMergerTests, SingleValuesAndNotes) {
    struct Case {
        const char* name;
        KRPropertyID property;
        base::Value storedValue, cardValue;
        base::Value expected;
    };
    // Text is copied just where the target has none, so "Acme" stays. Notes are joined with a line
    // break instead, unless the stored note already ends with the card's: "Met at the fair\nLikes
    // tea" ends with "Likes tea" and stays as it is. An integer is not copied even into an empty
    // target.
    const Case cases[] = {
        {"missing value is copied", kKRPersonJobTitleProperty, base::Value(), base::Value("Chemist"),
         base::Value("Chemist")},
        {"present value stays", kKRPersonOrganizationProperty, base::Value("Acme"), base::Value("Other"),
         base::Value("Acme")},
        {"note is appended", kKRPersonNoteProperty, base::Value("Met at the fair"), base::Value("Likes tea"),
         base::Value("Met at the fair\nLikes tea")},
        {"note already at the end", kKRPersonNoteProperty, base::Value("Met at the fair\nLikes tea"),
         base::Value("Likes tea"), base::Value("Met at the fair\nLikes tea")},
        {"missing note is copied", kKRPersonNoteProperty, base::Value(), base::Value("Likes tea"),
         base::Value("Likes tea")},
        {"integers are never merged", kKRPersonKindProperty, base::Value(),
         base::Value(int64_t(kKRPersonKindOrganization)), base::Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<KRRecord> to = KRPersonCreate();
        Ref<KRRecord> from = KRPersonCreate();
        // An absent stored value leaves the property unset, which is the state the copying cases
        // need.
        if (!c.storedValue.isAbsent()) KRRecordSetValue(to.ptr(), c.property, c.storedValue);
        KRRecordSetValue(from.ptr(), c.property, c.cardValue);
        KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(from.ptr(), KRPropertyList{c.property}, to.ptr());
        const base::Value result = KRRecordCopyValueUnfiltered(to.ptr(), c.property);
        // An absent result is checked with isAbsent() instead of being compared as a value.
        if (c.expected.isAbsent()) EXPECT_TRUE(result.isAbsent());
        else EXPECT_EQ(result, c.expected);
    }
}

TEST_F(KRRecordMergerTests, OnlyTheGivenPropertiesAreMergedAndNothingChangedSavesNothing) {
    Ref<KRRecord> person = addPerson(kinroll(), Saving::Saved, "Ann");
    Ref<KRRecord> card = KRPersonCreate();
    // The three values have different parts: the first name meets one already stored, the
    // department is new, and the nickname is new too but is never listed, so it must not get
    // across.
    KRRecordSetValue(card.ptr(), kKRPersonFirstNameProperty, base::Value("Other"));
    KRRecordSetValue(card.ptr(), kKRPersonDepartmentProperty, base::Value("Sales"));
    KRRecordSetValue(card.ptr(), kKRPersonNicknameProperty, base::Value("Annie"));
    const int saves = KRTestGetCounters().saves;

    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(card.ptr(), KRPropertyList{kKRPersonFirstNameProperty},
                                                               person.ptr());
    // The stored "Ann" wins, so this merge changes nothing and must not save either.
    EXPECT_EQ(KRTestGetCounters().saves, saves);
    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(card.ptr(), KRPropertyList{kKRPersonDepartmentProperty},
                                                               person.ptr());
    EXPECT_EQ(text(person.ptr(), kKRPersonDepartmentProperty), "Sales");
    EXPECT_EQ(text(person.ptr(), kKRPersonNicknameProperty), "(none)");
    EXPECT_EQ(text(person.ptr(), kKRPersonFirstNameProperty), "Ann");
    // Counted over both merges: none for the first name, one for the department.
    EXPECT_EQ(KRTestGetCounters().saves, saves + 1);
}

TEST_F(KRRecordMergerTests, NamesComeFromTheCardsPreferredPersonForTheName) {
    KRTestSourceSeed seed;
    seed.name = "Other";
    KRRecordRef otherSource = KRTestSeedSource(kinroll(), seed);
    Ref<KRRecord> card = addPerson(kinroll(), Saving::Saved, "Ann");
    // A second "Ann" in another source, to be linked with the card so that the two stand for one
    // person.
    Ref<KRRecord> named = addPerson(kinroll(), Saving::Saved, "Ann", {}, otherSource);
    KRRecordSetValue(card.ptr(), kKRPersonMiddleNameProperty, base::Value("Card"));
    KRRecordSetValue(named.ptr(), kKRPersonMiddleNameProperty, base::Value("Preferred"));
    // A decoy: the preferred person supplies names, but the note has to come from the card itself,
    // so this text must not appear in the result.
    KRRecordSetValue(named.ptr(), kKRPersonNoteProperty, base::Value("Not this one"));
    KRRecordSetValue(card.ptr(), kKRPersonNoteProperty, base::Value("From the card"));
    // The link comes first, since the preference is given among linked people. Both are saved
    // before the merge looks for the preferred person.
    ASSERT_TRUE(KRPersonLinkPerson(card.ptr(), named.ptr()));
    KRPersonSetPreferredLinkedPersonForName(named.ptr());
    ASSERT_TRUE(KRKinrollSave(kinroll()));

    // A new person without values, so whatever the merger chooses is copied and nothing stored
    // stands in its way.
    Ref<KRRecord> person = KRPersonCreate();
    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(
        card.ptr(), KRPropertyList{kKRPersonMiddleNameProperty, kKRPersonNoteProperty}, person.ptr());
    EXPECT_EQ(text(person.ptr(), kKRPersonMiddleNameProperty), "Preferred");
    EXPECT_EQ(text(person.ptr(), kKRPersonNoteProperty), "From the card");
}

TEST_F(KRRecordMergerTests, EntriesHiddenByTheSourcePolicySurviveTheMerge) {
    KRTestSourceSeed seed;
    seed.name = "Limited";
    seed.hasPolicy = true;
    // At most one email address is allowed in this account, while the person below is given two. A
    // filtered read would therefore not show them all.
    seed.policyRules.push_back({kKRPersonType, kKRPersonEmailProperty, 1, std::nullopt});
    Ref<KRRecord> person = addPerson(kinroll(), Saving::Saved, "Ann", {}, KRTestSeedSource(kinroll(), seed));
    KRRecordSetValue(person.ptr(), kKRPersonEmailProperty,
                     list(kKRPersonEmailProperty,
                          {{"_$!<Home>!$_", base::Value("one@x.y")}, {"_$!<Work>!$_", base::Value("two@x.y")}}));
    ASSERT_TRUE(KRKinrollSave(kinroll()));
    Ref<KRRecord> card = KRPersonCreate();
    KRRecordSetValue(card.ptr(), kKRPersonEmailProperty,
                     list(kKRPersonEmailProperty, {{std::nullopt, base::Value("three@x.y")}}));

    // If the merger started from the filtered list and wrote it back, a hidden address would be
    // lost. The result has to hold both stored addresses in their old order, with the new one
    // after them.
    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(card.ptr(), KRPropertyList{kKRPersonEmailProperty},
                                                               person.ptr());
    EXPECT_EQ(entries(person.ptr(), kKRPersonEmailProperty), (Entries{{"_$!<Home>!$_", base::Value("one@x.y")},
                                                                      {"_$!<Work>!$_", base::Value("two@x.y")},
                                                                      {std::nullopt, base::Value("three@x.y")}}));
}

TEST_F(KRRecordMergerTests, ACardReadFromVCardDataMergesIntoTheStoredPerson) {
    Ref<KRRecord> person = addPerson(kinroll(), Saving::Saved, "Ann");
    KRRecordSetValue(person.ptr(), kKRPersonPhoneProperty,
                     list(kKRPersonPhoneProperty, {{"_$!<Mobile>!$_", base::Value("+1 (555) 123-4567")}}));
    KRRecordSetValue(person.ptr(), kKRPersonNoteProperty, base::Value("Likes tea"));
    ASSERT_TRUE(KRKinrollSave(kinroll()));

    // Each value tries another rule: the first name meets a stored one, the note is already there,
    // the phone number differs in punctuation alone, and the email address is new.
    Ref<KRRecord> sender = KRPersonCreate();
    KRRecordSetValue(sender.ptr(), kKRPersonFirstNameProperty, base::Value("Annie"));
    KRRecordSetValue(sender.ptr(), kKRPersonNoteProperty, base::Value("Likes tea"));
    KRRecordSetValue(sender.ptr(), kKRPersonPhoneProperty,
                     list(kKRPersonPhoneProperty, {{"_$!<Work>!$_", base::Value("+1 555 123 4567")}}));
    KRRecordSetValue(sender.ptr(), kKRPersonEmailProperty,
                     list(kKRPersonEmailProperty, {{"_$!<Work>!$_", base::Value("ann@example.org")}}));
    // The sender is written out as vCard data and read back, so the merge gets a record as the
    // reader builds it and not one filled by hand.
    std::optional<base::Data> data = kp_links::copyVCardRepresentation(sender.ptr());
    ASSERT_TRUE(data);
    std::vector<Ref<KRRecord>> cards = KRPersonCreatePeopleFromVCardRepresentation(*data);
    ASSERT_EQ(cards.size(), 1u);

    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(cards[0].ptr(), std::nullopt, person.ptr());
    // A second handle reads what was saved. Looking at person itself would also pass if the
    // changes were still waiting in memory.
    Ref<KRKinroll> other = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    KRRecordRef saved = KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person.ptr()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(text(saved, kKRPersonFirstNameProperty), "Ann");
    EXPECT_EQ(text(saved, kKRPersonNoteProperty), "Likes tea");
    // The stored number keeps its own spelling and its Mobile label; neither is taken from the
    // card.
    EXPECT_EQ(entries(saved, kKRPersonPhoneProperty), (Entries{{"_$!<Mobile>!$_", base::Value("+1 (555) 123-4567")}}));
    // The Work label has to survive both the trip through the vCard data and the merge.
    EXPECT_EQ(entries(saved, kKRPersonEmailProperty), (Entries{{"_$!<Work>!$_", base::Value("ann@example.org")}}));
}

TEST_F(KRRecordMergerTests, ACardWithAPictureReplacesTheStoredOneAndOneWithoutLeavesIt) {
    Ref<KRRecord> person = addPerson(kinroll(), Saving::Saved, "Ann");
    ASSERT_TRUE(KRPersonSetImageData(person.ptr(), picture(10)));
    ASSERT_TRUE(KRKinrollSave(kinroll()));

    // This card has a note but no picture, so the merge has something to do and still must leave
    // the stored picture alone.
    Ref<KRRecord> plain = KRPersonCreate();
    KRRecordSetValue(plain.ptr(), kKRPersonNoteProperty, base::Value("no picture"));
    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(plain.ptr(), std::nullopt, person.ptr());
    EXPECT_EQ(KRPersonCopyImageData(person.ptr()), picture(10));

    Ref<KRRecord> pictured = KRPersonCreate();
    ASSERT_TRUE(KRPersonSetImageData(pictured.ptr(), picture(200)));
    const int saves = KRTestGetCounters().saves;
    // The list of properties is empty, not absent, so no property is merged. The picture is taken
    // over all the same, and that alone is enough to cause one save.
    KRRecordMerger::mergeVCardRecord_withProperties_intoRecord(pictured.ptr(), KRPropertyList{}, person.ptr());
    EXPECT_EQ(KRTestGetCounters().saves, saves + 1);
    // Read through a second handle, so the new picture is known to have been stored.
    Ref<KRKinroll> other = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    EXPECT_EQ(KRPersonCopyImageData(KRKinrollGetPersonWithRecordID(other.ptr(), KRRecordGetRecordID(person.ptr()))),
              picture(200));
}

}  // namespace
