/*
 * Checks which name properties a card lists for display and editing, and the helpers around them:
 * label permissions, name cloning, integer list conversion, per-property texts and the equality of
 * linked infos. The name lists depend on the name ordering and on a setting in the framework
 * bundle, both of which are set through static calls and not on an object. A case that needs a
 * certain ordering or bundle therefore sets it before it asks for a list. Records are made either
 * loose or in a kinroll, whose database home lies in a temporary directory.
 */
#include "KRPersonAdditions.h"

#include "Base/Bundle.h"
#include "Base/PropertyList.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "KRPersonLinkedInfo.h"
#include "KRUIPerson.h"
#include "Testing/TestEnvironment.h"

#include <filesystem>
#include <fstream>

namespace {

using base::Ref;

class KRPersonAdditionsTests : public testing_support::KRTest {
protected:
    // Points the database home into the temporary directory before the body of a case runs, so a
    // kinroll created there does not open a database elsewhere.
    void SetUp() override {
        KRTest::SetUp();
        KRInitialize();
        KRTestSetDatabaseHomeDirectory((tempDir().path() / "db").string());
    }
    // A framework bundle of this test's own with a string table and, when
    // given, the card-display resource.
    void frameworkBundle(const std::string& strings, std::optional<bool> phoneticByDefault) {
        const std::filesystem::path root = tempDir().path() / "Framework";
        std::filesystem::create_directories(root / "en.lproj");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the bundle path is switched.
        std::ofstream(root / "en.lproj" / "KR.strings") << strings;
        // With no value the plist is not written at all, which is a different situation from a
        // stored false.
        if (phoneticByDefault) {
            base::Dictionary settings{{"ShouldShowPhoneticNamesByDefault", base::Value(*phoneticByDefault)}};
            base::Dictionary plist{{"_LOCALIZABLE_", base::Value(settings)}};
            // ASSERT_TRUE returns from the function it stands in, which is why this helper has to
            // return void.
            ASSERT_TRUE(base::PropertyList::writeFile(root / "KRCardDisplay.plist", base::Value(plist)));
        }
        // Done last, so the files are already in place when the new path is first used.
        base::Bundle::setFrameworkBundlePath(root);
    }
};

TEST_F(KRPersonAdditionsTests, NameListsFollowTheNameOrderAndThePhoneticSetting) {
    // A first argument of 1 puts the last name ahead of the first name, and 0 does the reverse.
    KRTestSetNameFormatAndSortOrdering(1, 0);
    const KRPropertyList lastFirst = KRPersonAdditions::copyNamePropertiesWithCurrentNameFormat();
    // Only the first four entries are compared. The phonetic last name follows directly behind the
    // last name it belongs to.
    EXPECT_EQ(KRPropertyList(lastFirst.begin(), lastFirst.begin() + 4),
              (KRPropertyList{kKRPersonPrefixProperty, kKRPersonLastNameProperty, kKRPersonLastNamePhoneticProperty,
                              kKRPersonFirstNameProperty}));
    KRTestSetNameFormatAndSortOrdering(0, 0);
    // Index 1 is the place right after the prefix, where the other ordering had the last name.
    EXPECT_EQ(KRPersonAdditions::copyNamePropertiesWithCurrentNameFormat()[1], kKRPersonFirstNameProperty);

    // These counts include the phonetic names. When those are shown by default, two entries leave
    // each of the first two lists: 8 becomes 6, and 6 becomes 4.
    EXPECT_EQ(KRPersonAdditions::copyOptionalNameProperties().size(), 8u);
    EXPECT_EQ(KRPersonAdditions::copyOptionalNameAffixProperties().size(), 6u);
    EXPECT_EQ(KRPersonAdditions::copyDefaultDisplayedProperties().size(), 11u);
    EXPECT_EQ(KRPersonAdditions::copyOptionalProperties().front(), kKRPersonBirthdayProperty);
}

TEST_F(KRPersonAdditionsTests, PhoneticNamesShownByDefaultLeaveTheOptionalLists) {
    frameworkBundle("", true);
    EXPECT_EQ(KRPersonAdditions::copyOptionalNameProperties().size(), 6u);
    EXPECT_EQ(KRPersonAdditions::copyOptionalNameAffixProperties(),
              (KRPropertyList{kKRPersonPrefixProperty, kKRPersonMiddleNameProperty, kKRPersonSuffixProperty,
                              kKRPersonNicknameProperty}));
}

TEST_F(KRPersonAdditionsTests, NamePropertiesForEditingAndDisplay) {
    KRTestSetNameFormatAndSortOrdering(0, 0);
    Ref<KRUIPerson> person = KRUIPerson::person();
    KRRecordSetValue(person->record(), kKRPersonNicknameProperty, base::Value("Annie"));
    // First name, last name and organization are listed although this person has none of them. The
    // nickname is listed because it has a value.
    EXPECT_EQ(KRPersonAdditions::copyNamePropertiesForEditing_person(true, person.ptr()),
              (KRPropertyList{kKRPersonFirstNameProperty, kKRPersonLastNameProperty, kKRPersonNicknameProperty,
                              kKRPersonOrganizationProperty}));
    // Display mode lists what the person lacks.
    const auto missing =
        KRPersonAdditions::copyNamePropertiesForEditing_includeRequiredNameProperties_person(false, false, person.ptr());
    EXPECT_EQ(std::count(missing->begin(), missing->end(), kKRPersonNicknameProperty), 0);
    // One fewer than the eight optional names, in line with the nickname being left out.
    EXPECT_EQ(missing->size(), 7u);
    // Without a person the answer is no list at all, not an empty one.
    EXPECT_EQ(KRPersonAdditions::copyNamePropertiesForEditing_person(true, nullptr), std::nullopt);
}

TEST_F(KRPersonAdditionsTests, LabelPermissionsOfTheSourcePolicy) {
    Ref<KRKinroll> kinroll = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    KRTestSourceSeed seed;
    seed.name = "Nubilo";
    seed.hasPolicy = true;
    // The label list is present but empty, which forbids labels. That is not the same as having no
    // rule, as the URL row below shows.
    seed.policyRules.push_back(
        {kKRPersonType, kKRPersonEmailProperty, std::nullopt, std::vector<std::pair<std::string, int>>{}});
    seed.policyRules.push_back({kKRPersonType, kKRPersonPhoneProperty, std::nullopt,
                                std::vector<std::pair<std::string, int>>{{"_$!<Home>!$_", 1}}});
    // The person is created in the seeded source, so that source's policy governs the answers.
    Ref<KRRecord> person = KRPersonCreateInSource(KRTestSeedSource(kinroll.ptr(), seed));
    struct Case {
        KRRecordRef record;
        KRPropertyID property;
        bool labels, custom;
    };
    // Phone has a rule naming one label, so labels are allowed but custom ones are not. A property
    // without a rule, or a null record, is not restricted.
    const Case cases[] = {
        {person.ptr(), kKRPersonEmailProperty, false, false},  // an empty list: no labels at all
        {person.ptr(), kKRPersonPhoneProperty, true, false},
        {person.ptr(), kKRPersonURLProperty, true, true},
        {nullptr, kKRPersonPhoneProperty, true, true},
    };
    for (const Case& c : cases) {
        // Both start as false for each row, so an expected true has to come from the call and not
        // from the row before.
        bool labels = false, custom = false;
        KRPersonAdditions::person_allowsLabels_customLabels_forProperty(c.record, &labels, &custom, c.property);
        EXPECT_EQ(labels, c.labels) << c.property;
        EXPECT_EQ(custom, c.custom) << c.property;
    }
}

TEST_F(KRPersonAdditionsTests, CloningNamesFillsOnlyEmptyOnes) {
    Ref<KRRecord> from = KRPersonCreate();
    Ref<KRRecord> to = KRPersonCreate();
    KRRecordSetValue(from.ptr(), kKRPersonFirstNameProperty, base::Value("Ann"));
    KRRecordSetValue(from.ptr(), kKRPersonLastNameProperty, base::Value("Lee"));
    // An empty string counts as no name: the target must end up with the nickname absent, not set
    // to "".
    KRRecordSetValue(from.ptr(), kKRPersonNicknameProperty, base::Value(""));
    KRRecordSetValue(to.ptr(), kKRPersonLastNameProperty, base::Value("Kim"));
    KRPersonAdditions::cloneNamePropertiesFromPerson_toPerson(from.ptr(), to.ptr());
    EXPECT_EQ(KRRecordCopyValueUnfiltered(to.ptr(), kKRPersonFirstNameProperty).stringOr(), "Ann");
    EXPECT_EQ(KRRecordCopyValueUnfiltered(to.ptr(), kKRPersonLastNameProperty).stringOr(), "Kim");
    EXPECT_TRUE(KRRecordCopyValueUnfiltered(to.ptr(), kKRPersonNicknameProperty).isAbsent());
}

TEST_F(KRPersonAdditionsTests, IntegerListConversions) {
    EXPECT_EQ(KRPersonAdditions::arrayByWrappingIntegersInCFArray(std::nullopt), std::nullopt);
    EXPECT_EQ(KRPersonAdditions::arrayByWrappingIntegersInCFArray(KRPropertyList{}), base::Array());
    // The values are deliberately not in ascending order, so the round trip also shows that the
    // order is kept.
    const auto numbers = KRPersonAdditions::arrayByWrappingIntegersInCFArray(KRPropertyList{18, 3});
    EXPECT_EQ(KRPersonAdditions::newCFArrayByUnwrappingIntegersInArray(numbers), (KRPropertyList{18, 3}));
}

TEST_F(KRPersonAdditionsTests, PerPropertyTextsSubstituteSafely) {
    frameworkBundle("\"ADD_NEW_ITEM\" = \"add %@ %s %n %d\";\n\"ADD_NEW_ITEM Phone\" = \"add phone\";\n", std::nullopt);
    // The key with the property's name appended wins over the general key when the table has both.
    EXPECT_EQ(KRCCopyLocalizedStringForPropertyWithFormatKey("ADD_NEW_ITEM", kKRPersonPhoneProperty), "add phone");
    // Extra specifiers in a table text find no argument and render as nothing.
    const std::string email = KRPersonCopyLocalizedPropertyName(kKRPersonEmailProperty).value_or("");
    // The property name fills %@, while %s and %d become nothing and %n stays as plain text. The
    // spaces around them remain, giving two before %n and one after it.
    EXPECT_EQ(KRCCopyLocalizedStringForPropertyWithFormatKey("ADD_NEW_ITEM", kKRPersonEmailProperty),
              "add " + email + "  %n ");
}

TEST_F(KRPersonAdditionsTests, EqualLinkedInfosHashAlike) {
    Ref<KRKinroll> kinroll = KRKinrollCreateWithOptions(nullptr).releaseNonNull();
    Ref<KRRecord> record = KRPersonCreate();
    ASSERT_TRUE(KRKinrollAddRecord(kinroll.ptr(), record.ptr()));
    ASSERT_TRUE(KRKinrollSave(kinroll.ptr()));
    // Each call wraps the same record in a new person object, so two infos agree in content but
    // share no person object.
    const auto info = [&] {
        Ref<KRPersonLinkedInfo> i = KRPersonLinkedInfo::make();
        i->setType("Nubilo");
        i->setName("Ann");
        i->setPerson(KRUIPerson::personWithKRPerson(record.ptr()));
        i->setUnified(true);
        return i;
    };
    Ref<KRPersonLinkedInfo> a = info(), b = info();
    // Without this check the equality below could pass merely because both infos held the same
    // pointer.
    ASSERT_NE(a->person().get(), b->person().get());
    EXPECT_TRUE(a->isEqual(b.ptr()));
    EXPECT_EQ(a->hash(), b->hash());
    // One differing flag is enough to make the infos unequal.
    b->setUnified(false);
    EXPECT_FALSE(a->isEqual(b.ptr()));
    EXPECT_NE(a->description().find(", unified YES"), std::string::npos);
}

}  // namespace
