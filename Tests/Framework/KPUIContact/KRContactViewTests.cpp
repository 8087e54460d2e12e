/*
 * Pins down the fixed answers KRContactView gives about a card: which properties it lists and in
 * what order, which are multi-valued or fixed, and which cell identifier each row uses. No view is
 * built; the tests call static functions and compare whole lists, so a changed order fails just as
 * a missing entry does. Two answers depend on outside state: the name order follows a database
 * setting, and the required names follow a property list in the framework bundle. The fixture
 * therefore gives the database a temporary home and can swap in a framework bundle of its own.
 */
#include "KPUIContact/KRContactView.h"

#include "Base/Bundle.h"
#include "Base/PropertyList.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRPersonNames.h"
#include "ContactsDatabase/KRTestSupport.h"
#include "Testing/TestEnvironment.h"

#include <filesystem>

namespace {

using Keys = std::vector<std::string>;

class KRContactViewVocabularyTests : public testing_support::KRTest {
protected:
    void SetUp() override {
        KRTest::SetUp();
        KRInitialize();
        // The database home lies under the test's temporary directory, which keeps these tests
        // away from a real contacts store.
        KRTestSetDatabaseHomeDirectory((tempDir().path() / "db").string());
    }
    // A framework bundle of this test's own, holding the card-display resource
    // with the given contents (none: no resource at all).
    void cardDisplayResource(std::optional<base::Value> contents) {
        const std::filesystem::path root = tempDir().path() / "Framework";
        std::filesystem::create_directories(root);
        if (contents) {
            ASSERT_TRUE(base::PropertyList::writeFile(root / "KRCardDisplay.plist", *contents));
        }
        // The bundle path is switched last, once the directory has been filled, so a lookup
        // through it meets the finished contents.
        base::Bundle::setFrameworkBundlePath(root);
    }
    // Nests the flag one level down, under "_LOCALIZABLE_", where the card's lookup expects it.
    // The parameter is a Value rather than a bool so that a case can also store a flag of the
    // wrong type, such as the string "YES".
    static base::Value phoneticSetting(base::Value flag) {
        return base::Value(base::Dictionary{
            {"_LOCALIZABLE_", base::Value(base::Dictionary{{"ShouldShowPhoneticNamesByDefault", flag}})}});
    }
};

// The full list has twelve entries, while the default and optional lists hold four and six. The
// two left over, ringtone and textTone, belong to neither shorter list. Both shorter lists keep
// the relative order of the full one.
TEST_F(KRContactViewVocabularyTests, CardPropertyListsAreInTheCardsOrder) {
    EXPECT_EQ(KRContactView::allCardProperties(),
              (Keys{"phoneNumbers", "emailAddresses", "ringtone", "textTone", "urlAddresses", "postalAddresses",
                    "birthday", "dates", "relatedNames", "socialProfiles", "instantMessageAddresses", "note"}));
    EXPECT_EQ(KRContactView::defaultCardProperties(),
              (Keys{"phoneNumbers", "emailAddresses", "urlAddresses", "postalAddresses"}));
    EXPECT_EQ(KRContactView::optionalCardProperties(),
              (Keys{"birthday", "dates", "relatedNames", "socialProfiles", "instantMessageAddresses", "note"}));
}

TEST_F(KRContactViewVocabularyTests, NamePropertiesFollowTheDefaultNameOrderAtEachCall) {
    KRTestSetNameFormatAndSortOrdering(0, 0);
    EXPECT_EQ(KRContactView::nameProperties(),
              (Keys{"namePrefix", "givenName", "phoneticGivenName", "middleName", "phoneticMiddleName", "familyName",
                    "phoneticFamilyName", "nameSuffix", "nickname", "jobTitle", "departmentName", "organizationName"}));
    // Only the first argument changes, from 0 to 1. That moves familyName and its phonetic partner
    // ahead of givenName, while middleName still follows the given names. Making both calls in one
    // test shows that the first result is not kept and returned again.
    KRTestSetNameFormatAndSortOrdering(1, 0);
    EXPECT_EQ(KRContactView::nameProperties(),
              (Keys{"namePrefix", "familyName", "phoneticFamilyName", "givenName", "phoneticGivenName", "middleName",
                    "phoneticMiddleName", "nameSuffix", "nickname", "jobTitle", "departmentName", "organizationName"}));
}

// The phonetic names are required only when the flag is a boolean true. A false flag, a string, or
// a top level that is an array falls back to the three plain names instead of failing.
TEST_F(KRContactViewVocabularyTests, RequiredNamesComeFromTheCardDisplayResource) {
    const Keys withPhonetics{"givenName", "phoneticGivenName", "familyName", "phoneticFamilyName", "organizationName"};
    const Keys plain{"givenName", "familyName", "organizationName"};
    struct Case {
        const char* name;
        std::optional<base::Value> resource;
        Keys expected;
    } cases[] = {
        {"phonetic by default", phoneticSetting(base::Value(true)), withPhonetics},
        {"not by default", phoneticSetting(base::Value(false)), plain},
        {"no resource", std::nullopt, plain},
        {"flag of another type", phoneticSetting(base::Value("YES")), plain},
        {"not a dictionary", base::Value(base::Array{base::Value(true)}), plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the process remembers from the previous case before the next bundle is
        // installed, so each case gets its own answer within one test.
        base::resetProcessStateForTesting();
        cardDisplayResource(c.resource);
        EXPECT_EQ(KRContactView::requiredNameProperties(), c.expected);
    }
}

// The two traits are independent, and the table covers all four combinations: phoneNumbers is
// multi-valued only, note is fixed only, ringtone is both and birthday is neither.
TEST_F(KRContactViewVocabularyTests, MultiValuedAndFixedProperties) {
    struct Case {
        const char* key;
        bool multiValued, fixed;
    } cases[] = {
        {"phoneNumbers", true, false}, {"ringtone", true, true},
        {"textTone", true, true},      {"birthday", false, false},
        {"note", false, true},         {"dates", true, false},
        {"givenName", false, true},    {"organizationName", false, true},
        {"jobTitle", false, true},     {"phoneticMiddleName", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KRContactView::isMultiValueProperty(c.key), c.multiValued);
        EXPECT_EQ(KRContactView::isFixedValueProperty(c.key), c.fixed);
    }
}

// Several properties may share one cell class: birthday and dates both use the date cell, ringtone
// and textTone the alert cell. A property without a special cell, such as jobTitle, gets
// KRPropertySimpleCell.
TEST_F(KRContactViewVocabularyTests, EveryPropertyHasTheIdentifierOfItsCellClass) {
    const std::pair<const char*, const char*> cases[] = {
        {"phoneNumbers", "KRPropertyPhoneNumberCell"},
        {"emailAddresses", "KRPropertyEmailAddressCell"},
        {"urlAddresses", "KRPropertyURLAddressCell"},
        {"postalAddresses", "KRPropertyPostalAddressCell"},
        {"note", "KRPropertyNoteCell"},
        {"birthday", "KRPropertyDateCell"},
        {"dates", "KRPropertyDateCell"},
        {"socialProfiles", "KRPropertySocialProfileCell"},
        {"instantMessageAddresses", "KRPropertyInstantMessageCell"},
        {"ringtone", "KRPropertyAlertCell"},
        {"textTone", "KRPropertyAlertCell"},
        {"relatedNames", "KRPropertyRelatedNameCell"},
        {"jobTitle", "KRPropertySimpleCell"},
        {"", "KRPropertySimpleCell"},
    };
    for (const auto& [key, identifier] : cases)
        EXPECT_EQ(KRContactView::cellIdentifierForProperty(key), identifier) << key;
}

// A class name passed in comes back unchanged, and the other functions return fixed names. The
// spacer row's identifier is the plain KRContactCell, so it cannot be derived from the function's
// name.
TEST_F(KRContactViewVocabularyTests, RowIdentifiersAreClassNames) {
    EXPECT_EQ(KRContactView::cellIdentifierForClass("KRSomeCell"), "KRSomeCell");
    EXPECT_EQ(KRContactView::cellIdentifierForActions(), "KRContactActionCell");
    EXPECT_EQ(KRContactView::cellIdentifierForSplitActions(), "KRContactActionSplitCell");
    EXPECT_EQ(KRContactView::cellIdentifierForPropertyPlaceholder(), "KRPropertyPlaceholderCell");
    EXPECT_EQ(KRContactView::cellIdentifierForGroupSpacer(), "KRContactCell");
    EXPECT_EQ(KRContactView::cellIdentifierForGlimcallGroup(), "KRGlimcallCell");
    EXPECT_EQ(KRContactView::cellIdentifierForLinkedCardsGroup(), "KRLinkedCardsCell");
    EXPECT_EQ(KRContactView::cellIdentifierForLinkedCardsPlaceholderGroup(), "KRLinkedCardsPlaceholderCell");
    EXPECT_EQ(KRContactView::headerFooterIdentifierForGroupHeaderFooter(), "KRGroupHeaderFooterView");
}

}  // namespace
