// The legacy card's property group over real people of a database: the merge
// of linked people into items, the reads and pseudo-indexes, the rows of both
// modes, edits within the sources' policies, the linked-card warnings, the
// write-back, and the field texts and address layouts.

#include "KRActionsController.h"
#include "KRPropertyGroup.h"

#include "KRAddressFormatting.h"
#include "KRDateFormatting.h"
#include "KRFrameworkBundles.h"
#include "KRStyleProvider.h"

#include "Base/Calendar.h"
#include "Base/Format.h"
#include "Base/Preferences.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPhoneFormatting.h"
#include "ContactsDatabase/KRProperties.h"
#include "ContactsDatabase/KRRecord.h"
#include "Testing/DatabaseTest.h"
#include "Toolkit/AlertView.h"

#include <gtest/gtest.h>

namespace {

using base::Ref;
using base::Value;
using Label = std::optional<std::string>;
using People = std::vector<Ref<KRUIPerson>>;

// The style of a host whose notes name the account they come from.
class NotesWithSourceStyle final : public KRStyleProvider {
public:
    // The new object goes straight into a Ref, so a caller has no raw pointer to free. The
    // override below is what a group asks when it decides whether notes need their account named.
    static base::Ref<NotesWithSourceStyle> make() { return base::adoptRef(new NotesWithSourceStyle); }
    bool cardNotesLabelIncludesSource() override { return true; }
};

// Built-in labels in their stored form, markers included; a custom label such as "Cabin" is plain
// text. Expectations on propertyLabelAtIndex and on saved entries compare this stored form, while
// the localized reads give the text meant for display.
const std::string kHome = "_$!<Home>!$_", kWork = "_$!<Work>!$_", kMobile = "_$!<Mobile>!$_";

// Common ground of the tests: people are seeded into the `kinroll` handle of the base class, a
// group is built over them, and results are read either from the group or, after a save, through a
// second handle. The count helpers split an item's records into writable and read-only ones.
class KRPropertyGroupTests : public testing_support::DatabaseHandleTest {
protected:
    // Visible alerts are kept by the AlertView class and not by the fixture, so one left open
    // would turn up in a later test that lists them. They go first, before the base class tears
    // down its own state.
    void TearDown() override {
        tk::AlertView::dismissAllForTesting();
        DatabaseHandleTest::TearDown();
    }

    // A saved person with these values in `source` (none: the default source).
    Ref<KRUIPerson> person(const std::map<KRPropertyID, Value>& values, KRRecordRef source = nullptr) {
        // The record is seeded first and then wrapped. The dereference takes for granted that
        // wrapping succeeds, so a failed seed stops the test here and not at some later
        // expectation.
        return *KRUIPerson::initWithKRPerson(KRTestSeedPerson(kinroll.get(), source, values));
    }
    KRRecordRef readonlySource() { return KRTestSeedReadonlySource(kinroll.get()); }
    // A writable source that accepts only these labels of the property (phones by default).
    KRRecordRef sourceWithLabels(std::vector<std::pair<std::string, int>> labels,
                                 std::optional<int> maximum = std::nullopt,
                                 KRPropertyID property = kKRPersonPhoneProperty) {
        // The source gets exactly one rule, for the given property of person records. With no
        // `maximum` the rule carries no count limit, and a test can then look at labels alone;
        // passing 1 makes a person with one phone already full.
        KRTestSourceSeed seed;
        seed.name = "Server";
        seed.hasPolicy = true;
        KRTestPolicyRule rule;
        rule.recordType = kKRPersonType;
        rule.property = property;
        rule.maximumCount = maximum;
        rule.supportedLabels = std::move(labels);
        seed.policyRules = {rule};
        return KRTestSeedSource(kinroll.get(), seed);
    }
    static Ref<KRPropertyGroup> group(KRPropertyID property, const People& people) {
        // Items exist as soon as setPeople returns; the tests read them with no further load. Each
        // call builds a separate group from what the records hold now, so edits pending in one
        // group do not show in another until updateRecord has run.
        auto made = KRPropertyGroup::initWithProperty_context(property, 0);
        made->setPeople(people);
        return made;
    }
    static Value multi(KRPropertyType type, std::vector<std::pair<Value, Label>> entries) {
        // Entries keep the order given, which later decides item order and identifiers: the first
        // entry of a list is the one found under identifier 0. A missing label is passed on as no
        // label at all, not as an empty string, and the new identifiers are not asked for.
        auto values = KRMultiValueCreateMutable(type);
        for (auto& [value, label] : entries)
            KRMultiValueAddValueAndLabel(values.ptr(), value,
                                         label ? std::optional<std::string_view>(*label) : std::nullopt, nullptr);
        // The RefPtr shares ownership of the list, so the returned Value stays valid after the
        // local handle is gone.
        return Value(base::RefPtr<base::Object>(values.ptr()));
    }
    static Value strings(std::vector<std::pair<Value, Label>> entries) {
        return multi(kKRMultiStringPropertyType, std::move(entries));
    }
    static Value day(int year, int month, int dayOfMonth) {
        // Noon GMT puts the moment in the middle of the day: day(1980, 3, 5) is 12:00 on 5 March,
        // and a reader eight hours behind still sees 04:00 on the same date. Passing
        // kKRYearlessDateYear as the year makes a birthday without one.
        base::DateComponents c;
        c.era = 1;
        c.year = year;
        c.month = month;
        c.day = dayOfMonth;
        c.hour = 12;
        return Value(*base::Calendar::gregorianGMT().dateFromComponents(c));
    }
    static Value profile(std::initializer_list<std::pair<std::string, Value>> entries) {
        return Value(base::Dictionary(entries));
    }
    // One social profile as a person's value.
    static Value profiles(std::initializer_list<std::pair<std::string, Value>> entries) {
        return multi(kKRMultiDictionaryPropertyType, {{profile(entries), std::nullopt}});
    }
    static base::Dictionary rowInfo(int64_t index, bool editable) {
        // The index here is an item index and not a row number. Together with the flag it names
        // one side of an item: the writable people when true, the read-only ones when false.
        return base::Dictionary{{std::string(kKRMultiCellContentViewDataProviderIndexKey), Value(index)},
                                {std::string(kKRMultiCellContentViewDataProviderEditableKey), Value(editable)}};
    }
    // The stored value of a person read through a second handle.
    Value storedValue(const KRUIPerson& who, KRPropertyID property) {
        // A second handle sees what has been saved, not what is pending in `kinroll`. Call
        // updateRecord on the group and then KRKinrollSave before this, or the old value comes
        // back. A person who is not found gives a none Value.
        auto other = open();
        KRRecordRef record = KRKinrollGetPersonWithRecordID(other.ptr(), who.recordID());
        return record ? KRRecordCopyValue(record, property) : Value();
    }
    static std::vector<std::pair<Value, Label>> entries(const Value& value) {
        // A value that is not a list gives an empty result, so a missing property and an empty
        // list look alike here. Identifiers are dropped; order, values and labels are what gets
        // compared.
        std::vector<std::pair<Value, Label>> out;
        if (auto list = value.asObjectOf<KRMultiValue>())
            for (const auto& entry : list->entries()) out.push_back({entry.value, entry.label});
        return out;
    }
    static size_t writableCount(const KRPropertyGroup& g, int64_t index) {
        // An index that holds no item yields no people list, which counts as zero.
        auto people = g.writablePeopleAtIndex(index);
        return people ? people->size() : 0;
    }
    static size_t readonlyCount(const KRPropertyGroup& g, int64_t index) {
        // The record infos cover both sides of an item, so the rest after the writable people is
        // the read-only side: Ann writable and Bob read-only give 2 - 1 = 1. The subtraction is
        // unsigned and relies on every writable person being among the infos.
        return g.allRecordInfosAtIndex(index).size() - writableCount(g, index);
    }
};

// Each row puts Ann's value, and mostly Bob's, on one card and checks how many items result and
// what item 0 shows. For profiles, two differing URLs keep them apart; otherwise the service must
// agree, then the user names decide, and identifiers count when a user name is missing. In the
// profile rows that merge, the value shown is Bob's, the one examined last.
TEST_F(KRPropertyGroupTests, LinkedPeopleMergeEqualValuesIntoItems) {
    // Two people's notes that differ in line endings alone become one item showing the LF form.
    // Within one person's list the same difference keeps two entries, because a person's own
    // values are not merged with each other.
    const Value note = Value("line one\r\nline two"), noteLF = Value("line one\nline two");
    // `items` counts the whole group, whereas label, counts and value describe item 0. Where two
    // items are expected, the counts of 1 and 0 show that Bob did not join the first one.
    struct Case {
        const char* name;
        KRPropertyID property;
        Value ann, bob;  // bob: nothing means bob is not on the card
        bool bobReadonly;
        int64_t items;
        Label label;  // of item 0
        size_t writable, readonly;
        Value value;  // of item 0
    } cases[] = {
        {"normalised phones", kKRPersonPhoneProperty, strings({{Value("+1 415-555-0100"), kHome}}),
         strings({{Value("+14155550100"), kHome}}), false, 1, kHome, 2, 0, Value("+1 415-555-0100")},
        {"phones without digits are told apart", kKRPersonPhoneProperty, strings({{Value("ask"), std::nullopt}}),
         strings({{Value("later"), std::nullopt}}), false, 2, std::nullopt, 1, 0, Value("ask")},
        {"one person: CR LF and LF stay apart", kKRPersonEmailProperty,
         strings({{Value("a\r\nb"), std::nullopt}, {Value("a\nb"), std::nullopt}}), Value(), false, 2, std::nullopt, 1, 0,
         Value("a\r\nb")},
        {"two people: CR LF is LF", kKRPersonNoteProperty, note, noteLF, false, 1, std::nullopt, 2, 0, noteLF},
        {"one person's equal values stay two", kKRPersonEmailProperty,
         strings({{Value("a@example.com"), kHome}, {Value("a@example.com"), kWork}}), Value(), false, 2, kHome, 1, 0,
         Value("a@example.com")},
        {"the writable side's label wins", kKRPersonEmailProperty, strings({{Value("a@example.com"), kHome}}),
         strings({{Value("a@example.com"), kWork}}), true, 1, kHome, 1, 1, Value("a@example.com")},
        {"a read-only label fills a missing one", kKRPersonEmailProperty,
         strings({{Value("a@example.com"), std::nullopt}}), strings({{Value("a@example.com"), kWork}}), true, 1, kWork, 1,
         1, Value("a@example.com")},
        {"birthdays with and without year", kKRPersonBirthdayProperty, day(1980, 3, 5), day(kKRYearlessDateYear, 3, 5),
         false, 1, std::nullopt, 2, 0, day(1980, 3, 5)},
        {"the year wins from either side", kKRPersonBirthdayProperty, day(kKRYearlessDateYear, 3, 5), day(1980, 3, 5),
         false, 1, std::nullopt, 2, 0, day(1980, 3, 5)},
        {"birthdays on other days", kKRPersonBirthdayProperty, day(1980, 3, 5), day(1980, 3, 6), false, 2, std::nullopt,
         1, 0, day(1980, 3, 5)},
        {"a note on one of two people is everyone's", kKRPersonNoteProperty, Value("hello"), Value(), false, 1,
         std::nullopt, 2, 0, Value("hello")},
        {"profiles without URL: service and user name", kKRPersonSocialProfileProperty,
         multi(kKRMultiDictionaryPropertyType,
               {{profile({{"service", Value("twitter")}, {"username", Value("ann")}}), std::nullopt}}),
         multi(kKRMultiDictionaryPropertyType,
               {{profile({{"service", Value("twitter")}, {"username", Value("ann")}, {"displayname", Value("A")}}),
                 std::nullopt}}),
         false, 1, std::nullopt, 2, 0,
         profile({{"service", Value("twitter")}, {"username", Value("ann")}, {"displayname", Value("A")}})},
        {"profiles by service and user identifier", kKRPersonSocialProfileProperty,
         profiles({{"service", Value("flickr")}, {"identifier", Value("42")}}),
         profiles({{"service", Value("flickr")}, {"identifier", Value("42")}, {"username", Value("x")}}), false, 1,
         std::nullopt, 2, 0,
         profile({{"service", Value("flickr")}, {"identifier", Value("42")}, {"username", Value("x")}})},
        {"user names decide before identifiers", kKRPersonSocialProfileProperty,
         profiles({{"service", Value("flickr")}, {"identifier", Value("42")}, {"username", Value("a")}}),
         profiles({{"service", Value("flickr")}, {"identifier", Value("42")}, {"username", Value("b")}}), false, 2,
         std::nullopt, 1, 0,
         profile({{"service", Value("flickr")}, {"identifier", Value("42")}, {"username", Value("a")}})},
        {"one address: service and user name decide", kKRPersonSocialProfileProperty,
         profiles({{"service", Value("twitter")}, {"username", Value("ann")}, {"url", Value("u1")}}),
         profiles({{"service", Value("twitter")}, {"username", Value("ann")}}), false, 1, std::nullopt, 2, 0,
         profile({{"service", Value("twitter")}, {"username", Value("ann")}})},
        {"other services never match", kKRPersonSocialProfileProperty,
         profiles({{"service", Value("twitter")}, {"username", Value("ann")}}),
         profiles({{"service", Value("flickr")}, {"username", Value("ann")}}), false, 2, std::nullopt, 1, 0,
         profile({{"service", Value("twitter")}, {"username", Value("ann")}})},
        {"profiles with other URLs stay apart", kKRPersonSocialProfileProperty,
         multi(kKRMultiDictionaryPropertyType,
               {{profile({{"service", Value("twitter")}, {"username", Value("ann")}, {"url", Value("u1")}}),
                 std::nullopt}}),
         multi(kKRMultiDictionaryPropertyType,
               {{profile({{"service", Value("twitter")}, {"username", Value("ann")}, {"url", Value("u2")}}),
                 std::nullopt}}),
         false, 2, std::nullopt, 1, 0,
         profile({{"service", Value("twitter")}, {"username", Value("ann")}, {"url", Value("u1")}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A none value means the property is left out of the seed altogether, so the person is
        // stored without it and not with an empty value.
        People people{person(c.ann.isNone() ? std::map<KRPropertyID, Value>{}
                                            : std::map<KRPropertyID, Value>{{c.property, c.ann}})};
        // The note row gives Bob no value and still needs him on the card, since it expects both
        // people to be writable for Ann's note. In the other rows a none value for Bob means that
        // Ann is alone.
        const bool twoPeople = !c.bob.isNone() || c.property == kKRPersonNoteProperty;
        if (twoPeople)
            people.push_back(person(c.bob.isNone() ? std::map<KRPropertyID, Value>{}
                                                   : std::map<KRPropertyID, Value>{{c.property, c.bob}},
                                    c.bobReadonly ? readonlySource() : nullptr));
        auto g = group(c.property, people);
        EXPECT_EQ(g->itemCount(), c.items);
        EXPECT_EQ(g->propertyLabelAtIndex(0), c.label);
        EXPECT_EQ(writableCount(*g, 0), c.writable);
        EXPECT_EQ(readonlyCount(*g, 0), c.readonly);
        EXPECT_EQ(g->propertyValueAtIndex(0), c.value);
    }
}

// Equal values of one person stay separate items, so a linked person's equal value has two
// candidates. The test pins down which one it joins and that the label shown for the merged item
// does not leak into anyone's record.
TEST_F(KRPropertyGroupTests, APersonJoiningAMergedValueRelabelsOnlyTheItemItJoins) {
    // Ann holds one address twice, as home and as work; Bob the same as mobile.
    auto ann =
        person({{kKRPersonEmailProperty, strings({{Value("x@example.com"), kHome}, {Value("x@example.com"), kWork}})}});
    auto bob = person({{kKRPersonEmailProperty, strings({{Value("x@example.com"), kMobile}})}});
    auto g = group(kKRPersonEmailProperty, {ann, bob});
    ASSERT_EQ(g->itemCount(), 2);
    EXPECT_EQ(g->propertyLabelAtIndex(0), kHome);
    // Bob joined Ann's work entry, and the item now shows his label. Ann's own entry under it is
    // still labelled work, which the save further down confirms.
    EXPECT_EQ(g->propertyLabelAtIndex(1), kMobile);
    EXPECT_EQ(writableCount(*g, 0), 1u);
    EXPECT_EQ(writableCount(*g, 1), 2u);

    // Editing the first item's value writes Ann's home entry and keeps its label.
    g->setPropertyValue_atIndex(Value("y@example.com"), 0);
    // Two steps are needed: updateRecord moves the group's edits into the records, and
    // KRKinrollSave makes them visible to the second handle that storedValue opens.
    g->updateRecord();
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    auto stored = entries(storedValue(*ann, kKRPersonEmailProperty));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], (std::pair<Value, Label>{Value("y@example.com"), kHome}));
    // Item 1 showed mobile but was not edited, so Ann's second entry keeps both its value and its
    // own label. Writing the shown label back would have turned work into mobile.
    EXPECT_EQ(stored[1], (std::pair<Value, Label>{Value("x@example.com"), kWork}));
}

// Equivalence of profiles is not transitive: a profile without URL matches both u1 and u2, which
// do not match each other. The outcome therefore depends on the order of the search, and the test
// fixes it to the first match.
TEST_F(KRPropertyGroupTests, AFuzzyMatchJoinsTheFirstEquivalentValueSeen) {
    auto sp = [](const char* url) {
        return profile({{"service", Value("twitter")}, {"username", Value("ann")}, {"url", Value(url)}});
    };
    // Two of Ann's profiles that are not equivalent to each other, and one of
    // Bob's without address that is equivalent to both.
    auto ann = person({{kKRPersonSocialProfileProperty,
                        multi(kKRMultiDictionaryPropertyType, {{sp("u1"), std::nullopt}, {sp("u2"), std::nullopt}})}});
    // An empty string stands for a profile with no url key at all; the key is set just for "u9".
    // Ann can be reused in both rounds because neither group is edited or written back.
    for (const char* bobsUrl : {"", "u9"}) {
        SCOPED_TRACE(bobsUrl);
        base::Dictionary bobs{{"service", Value("twitter")}, {"username", Value("ann")}};
        if (*bobsUrl) bobs.set("url", Value(bobsUrl));
        auto bob = person(
            {{kKRPersonSocialProfileProperty, multi(kKRMultiDictionaryPropertyType, {{Value(bobs), std::nullopt}})}});
        auto g = group(kKRPersonSocialProfileProperty, {ann, bob});
        if (*bobsUrl) {
            // Ann's u1 and u2 plus Bob's u9 make three items, although service and user name are
            // the same in all of them.
            EXPECT_EQ(g->itemCount(), 3) << "addresses that differ never match";
            continue;
        }
        ASSERT_EQ(g->itemCount(), 2);
        // Bob joins u1 and not u2 as well, giving 2 and 1 writable people. Were he put into both,
        // an edit of either item would write to his single entry.
        EXPECT_EQ(writableCount(*g, 0), 2u);
        EXPECT_EQ(writableCount(*g, 1), 1u);
    }
}

// An item can have several carriers whose values differ in detail. The value shown, the person and
// the identifier must come from the same entry, or an action would be applied to somebody else's
// value.
TEST_F(KRPropertyGroupTests, TheBestValueAndWhoCarriesItAreReportedTogether) {
    // Ann's birthday has a year, the read-only copy's has none: Ann's wins
    // although the copy is examined last.
    auto ann = person({{kKRPersonBirthdayProperty, day(1980, 3, 5)}});
    auto copy = person({{kKRPersonBirthdayProperty, day(kKRYearlessDateYear, 3, 5)}}, readonlySource());
    auto g = group(kKRPersonBirthdayProperty, {ann, copy});
    ASSERT_EQ(g->itemCount(), 1);
    base::RefPtr<KRUIPerson> carrier;
    // Starts at a number that neither call below should return, so a lookup that left the variable
    // untouched would be noticed.
    KRMultiValueIdentifier identifier = 7;
    g->getAnyIdentifier_andPerson_atIndex(&identifier, &carrier, 0);
    EXPECT_EQ(carrier.get(), ann.ptr());
    // A birthday is a single value with no list entry behind it, which is reported as identifier
    // -1.
    EXPECT_EQ(identifier, -1);
    // Forcing the read-only side bypasses the choice of the best value: the copy's birthday
    // without year is returned although Ann's is the one normally shown.
    EXPECT_EQ(g->propertyValueAtIndex_forceUseReadonly(0, true), day(kKRYearlessDateYear, 3, 5));

    // A multi-value: the walk stops at the first entry with value and label.
    auto bob = person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), std::nullopt}})}});
    auto cat = person({{kKRPersonPhoneProperty, strings({{Value("+1 415 555 0100"), kWork}})}}, readonlySource());
    auto phones = group(kKRPersonPhoneProperty, {bob, cat});
    phones->getAnyIdentifier_andPerson_atIndex(&identifier, &carrier, 0);
    // Bob is writable but his entry has no label, so the walk goes on to Cat's, which has both.
    // Being read-only does not rule her out as the carrier, and the number shown is hers, spacing
    // included.
    EXPECT_EQ(carrier.get(), cat.ptr());
    EXPECT_EQ(identifier, 0);
    EXPECT_EQ(phones->propertyValueAtIndex(0), Value("+1 415 555 0100"));
    // The reverse lookup needs the person as well as the identifier, since identifiers belong to
    // one person's list: Bob's only entry may carry the same number as Cat's. Cat has one entry,
    // so identifier 1 is not found.
    EXPECT_EQ(phones->indexOfIdentifier_person(0, cat.ptr()), 0);
    EXPECT_EQ(phones->indexOfIdentifier_person(1, cat.ptr()), kKRPropertyGroupNotFound);
    // The identifier may be left out by passing null. An index past the end clears the person
    // instead of leaving Cat from the call before.
    phones->getAnyIdentifier_andPerson_atIndex(nullptr, &carrier, 5);
    EXPECT_EQ(carrier.get(), nullptr);
}

// The controller must receive person, identifier and value from one entry. Bob comes first and is
// writable, yet the labelled number shown is Cat's, so an action has to act on hers.
TEST_F(KRPropertyGroupTests, ActionsActOnTheEntryWhoseValueIsShown) {
    auto bob = person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), std::nullopt}})}});
    auto cat = person({{kKRPersonPhoneProperty, strings({{Value("+1 415 555 0100"), kWork}})}}, readonlySource());
    auto phones = group(kKRPersonPhoneProperty, {bob, cat});
    // This is a reference to the group's own controller. Preparing it for another item changes
    // what is read through it, so take what you need before the next call.
    KRActionsController& controller = phones->actionsControllerPreparedWithValueAtIndex(0);
    EXPECT_EQ(controller.person(), cat.ptr());
    EXPECT_EQ(controller.multiValueIdentifier(), 0);
    EXPECT_EQ(controller.value(), Value("+1 415 555 0100"));
    EXPECT_EQ(controller.stringValue(), phones->stringValueAtIndex(0));
    // The group keeps its one controller and prepares it again for each item.
    EXPECT_EQ(&phones->actionsControllerPreparedWithValueAtIndex(kKRPropertyGroupNotFound), &controller);
    // Preparing for an index without an item wipes the state left from item 0: no person,
    // identifier -1 and no text.
    EXPECT_EQ(controller.person(), nullptr);
    EXPECT_EQ(controller.multiValueIdentifier(), -1);
    EXPECT_EQ(controller.stringValue(), std::nullopt);
}

// In display mode each item is one row, editable if somebody writable carries it. While editing,
// an item has a row for its writable people and then one for its read-only people, if it has them.
// Items with 2, 1 and 1 sides thus give 3 rows in display mode and 4 while editing.
TEST_F(KRPropertyGroupTests, RowsMapToItemsInBothModes) {
    // Item 0: Ann and a read-only copy; item 1: only Ann; item 2: only the copy.
    auto ann =
        person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), kHome}, {Value("+14155550199"), kWork}})}});
    auto copy =
        person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), kHome}, {Value("+14155550111"), kWork}})}},
               readonlySource());
    auto g = group(kKRPersonPhoneProperty, {ann, copy});
    ASSERT_EQ(g->itemCount(), 3);
    // Item 2 is the number that the copy alone holds: Ann's values come first, and what the second
    // person adds is appended after them.
    ASSERT_EQ(g->stringValueAtIndex(2), KRPhoneFormatting::krCopyPhoneNumberFromString("+14155550111"));

    struct Case {
        bool editing;
        int64_t row, index;
        bool editable;
    } cases[] = {
        {false, 0, 0, true},
        {false, 1, 1, true},
        {false, 2, 2, false},
        {false, 3, kKRPropertyGroupNotFound, false},
        {true, 0, 0, true},
        {true, 1, 0, false},
        {true, 2, 1, true},
        {true, 3, 2, false},
        {true, 4, kKRPropertyGroupNotFound, false},
        {true, -1, kKRPropertyGroupNotFound, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.editing ? "editing row " : "row ") << c.row);
        // Both start at values the call must overwrite: -9 is not a result in the table, and true
        // would be wrong for the rows out of range.
        int64_t index = -9;
        bool editable = true;
        g->getIndex_andEditableFlag_forRow_whenEditing(&index, &editable, c.row, c.editing);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(editable, c.editable);
        // For real rows the mapping must also work backwards. Rows out of range have no item to
        // start from.
        if (c.index != kKRPropertyGroupNotFound) {
            EXPECT_EQ(g->rowForIndex_editableFlag_whenEditing(c.index, c.editable, c.editing), c.row);
        }
    }
    EXPECT_EQ(g->rowCountWhenEditing(false), 3);
    EXPECT_EQ(g->rowCountWhenEditing(true), 4);
    // Item 1 has no read-only people, hence no such row while editing. In the next line item 2 has
    // no writable people, so asking for it as editable finds nothing in display mode either.
    EXPECT_EQ(g->rowForIndex_editableFlag_whenEditing(1, false, true), kKRPropertyGroupNotFound);
    EXPECT_EQ(g->rowForIndex_editableFlag_whenEditing(2, true, false), kKRPropertyGroupNotFound);
    // The flag is the mode being entered. Row 1 is the read-only row of item 0, the one row that
    // editing adds (4 - 3 = 1); leaving the mode deletes that same row, numbered as it stood while
    // editing.
    EXPECT_EQ(g->rowsToInsertInTransition(true), (std::vector<int64_t>{1}));
    EXPECT_EQ(g->rowsToDeleteInTransition(false), (std::vector<int64_t>{1}));
    EXPECT_TRUE(g->rowsToInsertInTransition(false).empty());

    // Row infos name a list while editing and the whole item otherwise.
    EXPECT_EQ(g->peopleFromInfo_whenEditing(rowInfo(0, false), true).size(), 1u);
    EXPECT_EQ(g->peopleFromInfo_whenEditing(rowInfo(0, false), false).size(), 2u);
    EXPECT_EQ(g->displayTextForInfo(rowInfo(2, false)), g->stringValueAtIndex(2));
    // An info without keys names no item, but counts as editable.
    EXPECT_EQ(KRPropertyGroup::indexFromInfo({}), kKRPropertyGroupNotFound);
    EXPECT_TRUE(KRPropertyGroup::editableFlagFromInfo({}));
}

TEST_F(KRPropertyGroupTests, PseudoIndexesHoldTheNewTheDeletedAndTheInsertionItem) {
    auto ann =
        person({{kKRPersonEmailProperty, strings({{Value("a@example.com"), kHome}, {Value("b@example.com"), kWork}})}});
    auto g = group(kKRPersonEmailProperty, {ann});
    // One below the range, one past the end and the not-found constant all read as nothing instead
    // of asserting, so callers may pass on the result of a failed lookup. The pseudo-indexes are
    // negative as well but do hold items.
    for (int64_t nothing : {int64_t(-1), g->itemCount(), kKRPropertyGroupNotFound}) {
        SCOPED_TRACE(nothing);
        EXPECT_TRUE(g->propertyValueAtIndex(nothing).isNone());
        EXPECT_EQ(g->propertyLabelAtIndex(nothing), std::nullopt);
        EXPECT_TRUE(g->allRecordInfosAtIndex(nothing).empty());
    }
    EXPECT_EQ(g->insertionIndex(), kKRPropertyGroupNotFound);

    // The card was asked to show a value as if added: it becomes the last item.
    g->setPropertyValue_atIndex(Value("new@example.com"), kKRPropertyGroupInsertionItemIndex);
    g->setPropertyLabel_atIndex(kMobile, kKRPropertyGroupInsertionItemIndex);
    ASSERT_EQ(g->insertionIndex(), 2);
    EXPECT_EQ(g->propertyValueAtIndex(kKRPropertyGroupInsertionItemIndex), Value("new@example.com"));
    EXPECT_EQ(g->propertyLabelAtIndex(2), kMobile);
    g->reloadFromModel();
    ASSERT_EQ(g->insertionIndex(), 2) << "the insertion value and label survive a reload";
    EXPECT_EQ(g->propertyValueAtIndex(2), Value("new@example.com"));
    EXPECT_EQ(g->actualPropertyLabelAtIndex_forPerson(2, ann.ptr()), kMobile);
    EXPECT_TRUE(g->hasChanges());

    // Removing an earlier item: -4 still finds the insertion item by identity,
    // and -3 keeps what was removed while its row goes.
    // (The card empties a value before it removes its row; this row is
    // removed as it stands to show what -3 keeps.)
    EXPECT_TRUE(g->removeItemAtRow(0));
    EXPECT_EQ(g->insertionIndex(), 1);
    EXPECT_EQ(g->propertyValueAtIndex(kKRPropertyGroupInsertionItemIndex), Value("new@example.com"));
    EXPECT_EQ(g->propertyValueAtIndex(kKRPropertyGroupDeletedItemIndex), Value("a@example.com"));
    EXPECT_EQ(g->propertyLabelAtIndex(kKRPropertyGroupDeletedItemIndex), kHome);
    EXPECT_EQ(g->writablePeopleAtIndex(kKRPropertyGroupDeletedItemIndex)->size(), 1u);

    // The new-value row: typed, then added as a real item.
    g->setValue_forKey_forIndex(Value("typed@example.com"), "", kKRPropertyGroupNewItemIndex);
    EXPECT_TRUE(g->canSaveAtIndex_editableFlag(kKRPropertyGroupNewItemIndex, true));
    // A value still waiting in the new-value row belongs to no person yet, and updateRecord
    // asserts rather than drop it. Call addPreinsertedItem first.
    EXPECT_ASSERTION(g->updateRecord(), "expected no preinserted value when told to update");
    g->addPreinsertedItem();
    // Three items less the removed one plus the typed one make three again, with the typed address
    // last. The new-value row is then replaced by an empty item, ready for the next entry.
    EXPECT_EQ(g->itemCount(), 3);
    EXPECT_EQ(g->propertyValueAtIndex(2), Value("typed@example.com"));
    EXPECT_TRUE(g->propertyValueAtIndex(kKRPropertyGroupNewItemIndex).isNone()) << "a fresh new-value item";
    // The new-value row has no read-only side, so forcing one is treated as a caller's mistake.
    EXPECT_ASSERTION(g->propertyValueAtIndex_forceUseReadonly(kKRPropertyGroupNewItemIndex, true),
                     "Should not be using readonly value for preinserted row.");
}

// A merged item is edited once but written per person, and each person's source may refuse. The
// test looks at the shown label and at each person's own label separately, because the two can
// differ after a partial refusal.
TEST_F(KRPropertyGroupTests, EditsStayWithinEachSourcesPolicy) {
    // Ann's source takes home and work only; Bob's takes anything.
    auto ann = person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), kHome}})}},
                      sourceWithLabels({{kHome, 5}, {kWork, 5}}));
    auto bob = person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), kHome}})}});
    auto g = group(kKRPersonPhoneProperty, {ann, bob});
    ASSERT_EQ(g->itemCount(), 1);
    // Ann's source refuses "Cabin" and Bob's takes it. One acceptance is enough for the item to
    // show the new label.
    g->setPropertyLabel_atIndex(std::string("Cabin"), 0);
    EXPECT_EQ(g->propertyLabelAtIndex(0), "Cabin");
    EXPECT_EQ(g->actualPropertyLabelAtIndex_forPerson(0, ann.ptr()), kHome) << "refused: Ann's entry is untouched";
    EXPECT_EQ(g->actualPropertyLabelAtIndex_forPerson(0, bob.ptr()), "Cabin");

    // When every writable person refuses, the shown label stays what saving keeps.
    auto alone = group(kKRPersonPhoneProperty, {ann});
    alone->setPropertyLabel_atIndex(std::string("Cabin"), 0);
    EXPECT_EQ(alone->propertyLabelAtIndex(0), kHome);
    EXPECT_FALSE(alone->hasChanges());
    alone->setPropertyLabel_atIndex(kWork, 0);
    EXPECT_EQ(alone->propertyLabelAtIndex(0), kWork);
    EXPECT_TRUE(alone->hasChanges());

    // Adding: a policy maximum counts the person's items; a single value only while empty.
    auto limited =
        person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), kHome}})}}, sourceWithLabels({{kHome, 5}}, 1));
    // One phone against a maximum of 1 leaves no room. Bob has a phone too, but his source sets no
    // limit, so the next line allows another.
    EXPECT_FALSE(group(kKRPersonPhoneProperty, {limited})->allowsAddingForPerson(limited.ptr()));
    EXPECT_TRUE(group(kKRPersonPhoneProperty, {bob})->allowsAdding());
    EXPECT_TRUE(group(kKRPersonNoteProperty, {bob})->allowsAdding());
    auto noted = person({{kKRPersonNoteProperty, Value("hi")}});
    EXPECT_FALSE(group(kKRPersonNoteProperty, {noted})->allowsAdding());
    auto reader = person({{kKRPersonPhoneProperty, strings({{Value("1"), kHome}})}}, readonlySource());
    // Nobody on this card can take a new value: the one person is read-only and no preinserted
    // person has been set.
    EXPECT_FALSE(group(kKRPersonPhoneProperty, {reader})->allowsAdding());

    // The sound property's alerts are fixed: nothing is added to them.
    EXPECT_FALSE(group(kKRPersonSoundProperty, {bob})->allowsAdding());
}

// An address holding just a country counts as empty when it is new and as a value when it already
// exists. Otherwise the country filled in by default would be saved as an address nobody typed.
TEST_F(KRPropertyGroupTests, EmptinessDecidesWhatCanBeSavedAndDeleted) {
    const base::Dictionary countryOnly{{"Country", Value("Germany")}, {"CountryCode", Value("de")}};
    auto ann =
        person({{kKRPersonAddressProperty, multi(kKRMultiDictionaryPropertyType,
                                                 {{Value(base::Dictionary{{"Street", Value("Main St")}}), kHome}})}});
    auto g = group(kKRPersonAddressProperty, {ann});
    g->setPropertyValue_atIndex(Value(countryOnly), 0);
    EXPECT_TRUE(g->canSaveAtIndex_editableFlag(0, true)) << "an existing address reduced to its country stays";
    EXPECT_TRUE(g->canDeleteAtIndex_editableFlag(0, true));
    EXPECT_FALSE(g->canDeleteAtIndex_editableFlag(0, false));
    g->setPropertyValue_atIndex(Value(countryOnly), kKRPropertyGroupNewItemIndex);
    EXPECT_FALSE(g->canSaveAtIndex_editableFlag(kKRPropertyGroupNewItemIndex, true)) << "a new one is empty";

    // A read-only copy keeps the row in display mode when the writable value is emptied.
    auto bob = person({{kKRPersonEmailProperty, strings({{Value("b@example.com"), kHome}})}});
    auto copy = person({{kKRPersonEmailProperty, strings({{Value("b@example.com"), kHome}})}}, readonlySource());
    auto both = group(kKRPersonEmailProperty, {bob, copy});
    // True would tell the caller that the row should go. In display mode the row also stands for
    // the read-only copy, which still has the address, so it stays.
    EXPECT_FALSE(both->setEmptyValueAtIndex_editableFlag_whenEditing(0, true, false));
    EXPECT_FALSE(both->canSaveAtIndex_editableFlag(0, true));
    // An emptied value does not hold up the group as a whole: that item has nothing to save, but
    // saving the group is still allowed.
    EXPECT_TRUE(both->canSave());
    EXPECT_FALSE(both->setEmptyValueAtIndex_editableFlag_whenEditing(0, true, true)) << "already empty";
    // Only the writable side is removed. The item lives on through the copy, so the item count
    // stays 1 and the editing rows drop from 2 to 1.
    EXPECT_FALSE(both->removeItemAtRow_whenEditing(0, true)) << "the read-only row stays";
    EXPECT_EQ(both->itemCount(), 1);
    EXPECT_EQ(both->rowCountWhenEditing(true), 1);
    // Row 0 is now the read-only row, as the writable one above it has gone, so repeating the same
    // call asserts.
    EXPECT_ASSERTION(both->removeItemAtRow_whenEditing(0, true), "Tried to remove item at non-editable row 0");
    EXPECT_ASSERTION(both->removeItemAtRow_whenEditing(3, true),
                     "Cannot remove item at out-of-bounds index 3 in property group with 1 rows");
}

// Editing a value shared by linked people warns once, and so does adding one; the fact is kept in
// the preferences, beyond the life of a group. The steps also check that a value just added in
// this card does not set off the edit warning.
TEST_F(KRPropertyGroupTests, LinkedCardWarningsShowOncePerDevice) {
    auto shared = [&] {
        return person(
            {{kKRPersonPhoneProperty, strings({{Value("+14155550100"), kHome}, {Value("+14155550200"), kWork}})}});
    };
    auto ann = shared(), bob = shared();
    auto g = group(kKRPersonPhoneProperty, {ann, bob});
    // Lists the alerts as text and dismisses them, so each call reports just what has appeared
    // since the one before.
    auto shown = [] {
        std::vector<std::string> texts;
        for (const auto& alert : tk::AlertView::visibleAlerts()) {
            texts.push_back(alert->title() + ": " + alert->message() + " [" + alert->buttonTitleAtIndex(0) + "]");
            alert->dismissWithClickedButtonIndex_animated(0, false);
        }
        return texts;
    };
    const std::string add = KRLocalizedFrameworkString("LINKED_CARD_ADD_WARNING_TITLE") + ": " +
                            base::format(KRLocalizedFrameworkString("LINKED_CARD_ADD_WARNING_EXPLANATION_FORMAT"), "2") +
                            " [OK]";
    const std::string edit =
        KRLocalizedFrameworkString("LINKED_CARD_EDIT_WARNING_TITLE") + ": " +
        base::format(KRLocalizedFrameworkString("LINKED_CARD_EDIT_WARNING_EXPLANATION_FORMAT"), "2") + " [OK]";

    g->setValue_forKey_forIndex(Value("+1415555"), "", kKRPropertyGroupNewItemIndex);
    EXPECT_EQ(shown(), std::vector<std::string>{add});
    g->addPreinsertedItem();
    // An earlier item goes: the value just added moves up and is still known.
    ASSERT_TRUE(g->setEmptyValueAtIndex_editableFlag_whenEditing(0, true, true));
    ASSERT_TRUE(g->removeItemAtRow(0));
    // After the first phone is removed, the work number is item 0 and the added one has moved from
    // 2 to 1. Had the group remembered the old index, this edit would raise the warning.
    g->setValue_forKey_forIndex(Value("+14155550177"), "", 1);
    EXPECT_TRUE(shown().empty()) << "the value just added is not warned about again";
    g->setValue_forKey_forIndex(Value("+14155550188"), "", 0);
    EXPECT_EQ(shown(), std::vector<std::string>{edit});
    EXPECT_TRUE(base::Preferences::peoplePicker()->boolForKey("HasSeenMultipleEditWarning"));

    // Any later card: nothing more.
    auto again = group(kKRPersonPhoneProperty, {ann, bob});
    again->setValue_forKey_forIndex(Value("+14155550166"), "", 0);
    again->setValue_forKey_forIndex(Value("+1415"), "", kKRPropertyGroupNewItemIndex);
    EXPECT_TRUE(shown().empty());
}

// The first half edits, removes and adds on a card with one writable and one read-only person. The
// second has no writable person among the linked ones, so a new value needs the preinserted person
// to land on.
TEST_F(KRPropertyGroupTests, WriteBackReachesOnlyWritableRecords) {
    auto ann =
        person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), kHome}, {Value("+14155550101"), kWork}})}});
    auto copy = person({{kKRPersonPhoneProperty, strings({{Value("+14155550100"), kHome}})}}, readonlySource());
    auto g = group(kKRPersonPhoneProperty, {ann, copy});
    ASSERT_EQ(g->itemCount(), 2);

    g->setPropertyValue_atIndex(Value("+14155550999"), 0);  // shared with the read-only copy
    ASSERT_TRUE(g->setEmptyValueAtIndex_editableFlag_whenEditing(1, true, true));
    // The row has to be looked up: item 0 takes rows 0 and 1 while editing because the copy shares
    // it, so item 1 is at row 2. removeItemAtRow counts rows as in editing mode.
    EXPECT_TRUE(g->removeItemAtRow(g->rowForIndex_editableFlag_whenEditing(1, true, true)));
    g->setPropertyValue_atIndex(Value("+14155550123"), kKRPropertyGroupNewItemIndex);
    g->setPropertyLabel_atIndex(std::nullopt, kKRPropertyGroupNewItemIndex);
    g->addPreinsertedItem();
    g->updateRecord();
    // The edits are in the records by now, so the group reports no changes even before the save.
    EXPECT_FALSE(g->hasChanges());
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));

    // The edited entry keeps its place and label, the removed 0101 is gone, and the added number
    // is appended with no label.
    EXPECT_EQ(
        entries(storedValue(*ann, kKRPersonPhoneProperty)),
        (std::vector<std::pair<Value, Label>>{{Value("+14155550999"), kHome}, {Value("+14155550123"), std::nullopt}}));
    EXPECT_EQ(entries(storedValue(*copy, kKRPersonPhoneProperty)),
              (std::vector<std::pair<Value, Label>>{{Value("+14155550100"), kHome}}));

    // Every linked person read-only: the new value goes to the preinserted
    // person, also when one of them has no value at all.
    auto bare = person({}, readonlySource());
    // The new person must be in the database before the group writes to it; the save below then
    // stores the person together with the phone.
    auto fresh = KRUIPerson::personInKinroll(kinroll.get());
    ASSERT_TRUE(fresh->addToKinroll(kinroll.get()));
    auto ro = KRPropertyGroup::initWithProperty_context(kKRPersonPhoneProperty, 0);
    ro->setPreinsertedPerson(fresh.ptr());
    ro->setPeople({copy, bare});
    // Both linked people are read-only, which alone would forbid adding. The preinserted person is
    // what makes it possible.
    ASSERT_TRUE(ro->allowsAdding());
    ro->setPropertyValue_atIndex(Value("+14155550777"), kKRPropertyGroupNewItemIndex);
    ro->addPreinsertedItem();
    ro->updateRecord();
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    EXPECT_EQ(entries(storedValue(*fresh, kKRPersonPhoneProperty)),
              (std::vector<std::pair<Value, Label>>{{Value("+14155550777"), std::nullopt}}));
    EXPECT_TRUE(storedValue(*bare, kKRPersonPhoneProperty).isAbsent());
}

// Three addresses differ in their country code alone, so differences in layout come from the
// country. The steps build on each other: the same address is read, left alone, moved to another
// country, trimmed and finally saved.
TEST_F(KRPropertyGroupTests, AddressesFollowTheirCountrysLayout) {
    auto address = [](const char* code) {
        return Value(
            base::Dictionary{{"Street", Value("1 Main")}, {"City", Value("Town")}, {"CountryCode", Value(code)}});
    };
    auto ann = person({{kKRPersonAddressProperty,
                        multi(kKRMultiDictionaryPropertyType,
                              {{address("us"), kHome}, {address("de"), kWork}, {address("jp"), std::nullopt}})}});
    auto g = group(kKRPersonAddressProperty, {ann});
    ASSERT_EQ(g->itemCount(), 3);
    // Writes a layout as text: the keys of a line in order, then a slash to close the line. "State
    // ZIP / " is thus one line with two fields.
    auto layout = [&](int64_t index) {
        std::string text;
        // Held in a local so that the lines outlive the loop that walks them. The dereference
        // needs an item of an address property; others have no layout.
        auto lines = g->lineInfosAtIndex(index);
        for (const Value& line : *lines) {
            for (const Value& part : *line.asArray()) text += part.asDictionary()->get("krProperty").stringOr() + " ";
            text += "/ ";
        }
        return text;
    };
    EXPECT_EQ(layout(0), "Street / City / State ZIP / Country / ");
    EXPECT_EQ(layout(1), "Street / ZIP City / Country / ");
    EXPECT_EQ(layout(2), "Country / ZIP / State City / Street / ");
    EXPECT_EQ(group(kKRPersonPhoneProperty, {ann})->lineInfosAtIndex(0), std::nullopt);
    // The placeholder and keyboard of a field come from its part of the layout.
    EXPECT_EQ(g->placeholderTextForKey_info("ZIP", rowInfo(1, true)), "Postal Code");
    EXPECT_FALSE(g->keyboardSettingsForKey_info("ZIP", rowInfo(1, true)).empty());

    // A country known by its code only shows its name, which joins the value
    // without making an edit.
    const std::string germany = KRPropertyGroup::localizedCountryNameForCountryCode("de");
    EXPECT_NE(germany, KRLocalizedFrameworkString("SET_COUNTRY"));
    // The order matters: reading the field is what adds the name to the value, and the next line
    // finds it there.
    EXPECT_EQ(g->valueForKey_info("Country", rowInfo(1, true)), Value(germany));
    EXPECT_EQ(g->propertyValueAtIndex(1).asDictionary()->get("Country"), Value(germany));
    EXPECT_FALSE(g->hasChanges());
    // A code with no known country gives the prompt to choose one, which is why the name of
    // Germany was compared with that text above.
    EXPECT_EQ(KRPropertyGroup::localizedCountryNameForCountryCode("zz"), KRLocalizedFrameworkString("SET_COUNTRY"));

    // The same country again changes nothing; a trim without a new country
    // keeps keys the layout does not show (the user never saw them go).
    g->setValue_forKey_forIndex(Value("Nowhere"), "SubLocality", 1);
    // Setting SubLocality was an edit. Clearing the flag lets the next check speak for
    // setCountryCode alone.
    g->setHasChanges(false);
    g->setCountryCode_atIndex(std::string("de"), 1);
    EXPECT_FALSE(g->hasChanges());
    g->trimValueForCountryCodeAtIndex(1);
    EXPECT_TRUE(g->propertyValueAtIndex(1).asDictionary()->contains("SubLocality"));

    // A new country renames, relays out and trims what its layout lacks.
    g->setCountryCode_atIndex(std::string("jp"), 1);
    EXPECT_TRUE(g->hasChanges());
    EXPECT_EQ(layout(1), layout(2));
    EXPECT_EQ(g->propertyValueAtIndex(1).asDictionary()->get("Country"),
              Value(KRPropertyGroup::localizedCountryNameForCountryCode("jp")));
    g->trimValueForCountryCodeAtIndex(1);
    // SubLocality is gone because the new layout has no such field. CountryCode stays although it
    // is not a field either, and Country is last because it joined the value after the seeded
    // keys.
    EXPECT_EQ(g->propertyValueAtIndex(1).asDictionary()->keys(),
              (std::vector<std::string>{"Street", "City", "CountryCode", "Country"}));

    // The new-value address starts in the default country, without a name.
    EXPECT_EQ(g->countryCodeAtIndex(kKRPropertyGroupNewItemIndex), KRDefaultCountryCode());
    EXPECT_FALSE(g->propertyValueAtIndex(kKRPropertyGroupNewItemIndex).asDictionary()->contains("Country"));
    EXPECT_ASSERTION(group(kKRPersonPhoneProperty, {ann})->countryCodeAtIndex(0), "require address property");

    // Removing an item moves the layouts of the later ones down.
    ASSERT_TRUE(g->setEmptyValueAtIndex_editableFlag_whenEditing(0, true, true));
    // The American address goes; the former items 1 and 2 are now 0 and 1.
    ASSERT_TRUE(g->removeItemAtRow(0));
    EXPECT_EQ(layout(1), "Country / ZIP / State City / Street / ");

    // The edits reach the record.
    g->updateRecord();
    ASSERT_TRUE(KRKinrollSave(kinroll.get()));
    auto stored = entries(storedValue(*ann, kKRPersonAddressProperty));
    ASSERT_EQ(stored.size(), 2u);
    // The first stored address is the one that began as German, now with the new code and without
    // the trimmed key.
    EXPECT_EQ(stored[0].first.asDictionary()->get("CountryCode"), Value("jp"));
    EXPECT_FALSE(stored[0].first.asDictionary()->contains("SubLocality"));
}

// One person carries a message account, two profiles, a phone and a note, and a group is made for
// each property in turn. What is shown can differ from what is stored: a service has a display
// name, a missing label is replaced by the property's name.
TEST_F(KRPropertyGroupTests, FieldsShowTheirTextsLabelsAndServices) {
    auto im = [](const char* user, const char* service) {
        return Value(base::Dictionary{{"username", Value(user)}, {"service", Value(service)}});
    };
    auto ann = person(
        {{kKRPersonInstantMessageProperty, multi(kKRMultiDictionaryPropertyType, {{im("ann", "GoogleTalk"), kHome}})},
         {kKRPersonSocialProfileProperty,
          multi(kKRMultiDictionaryPropertyType,
                {{Value(base::Dictionary{{"service", Value("twitter")}, {"username", Value("ann")}}), std::nullopt},
                 {Value(base::Dictionary{{"service", Value("flickr")}, {"identifier", Value("42")}}), std::nullopt}})},
         {kKRPersonPhoneProperty, strings({{Value("+14155550100"), std::nullopt}})},
         {kKRPersonNoteProperty, Value("ann's note")}});

    auto messages = group(kKRPersonInstantMessageProperty, {ann});
    EXPECT_EQ(messages->stringValueAtIndex(0), "ann (Google)");
    EXPECT_EQ(messages->valueForKey_info("service", rowInfo(0, true)), Value("Google"));
    EXPECT_EQ(messages->placeholderTextForKey_info("", rowInfo(0, true)),
              KRKinrollCopyLocalizedLabel(kKRPersonInstantMessageUsernameKey).value_or(""));
    EXPECT_TRUE(messages->serviceAtIndex(kKRPropertyGroupNewItemIndex).has_value()) << "a new value suggests a service";
    // A source that refuses a work-labelled probe message shows user names only.
    auto strict = person(
        {{kKRPersonInstantMessageProperty, multi(kKRMultiDictionaryPropertyType, {{im("ann", "GoogleTalk"), kHome}})}},
        sourceWithLabels({{kHome, 5}}, std::nullopt, kKRPersonInstantMessageProperty));
    auto strictMessages = group(kKRPersonInstantMessageProperty, {strict});
    // This source knows the home label alone, so the probe is refused. The service then disappears
    // from the text and is not suggested for a new value, although the stored message still has
    // one.
    EXPECT_FALSE(strictMessages->instantMessageServiceIsSupported());
    EXPECT_EQ(strictMessages->stringValueAtIndex(0), "ann");
    EXPECT_FALSE(strictMessages->serviceAtIndex(kKRPropertyGroupNewItemIndex).has_value());

    auto profiles = group(kKRPersonSocialProfileProperty, {ann});
    // A Twitter user name is shown with an @ sign. The second profile has no user name, so its
    // identifier takes the place of one.
    EXPECT_EQ(profiles->stringValueAtIndex(0), "@ann");
    EXPECT_EQ(profiles->stringValueAtIndex(1), "42");
    EXPECT_EQ(profiles->labelTextForInfo(rowInfo(1, true)), "flickr");
    // The suggestion follows the service of the last profile with a listed one.
    EXPECT_EQ(profiles->serviceAtIndex(kKRPropertyGroupNewItemIndex), std::string("linkedin"));
    // A new service rebuilds the address from the user name, or the user
    // identifier without one; not for the new-value row.
    profiles->setService_atIndex(std::string("twitter"), 1);
    EXPECT_EQ(profiles->propertyValueAtIndex(1).asDictionary()->get("url"),
              Value(*socialProfileURLForServiceAndUsername("twitter", "42")));
    profiles->setService_atIndex(std::string("facebook"), kKRPropertyGroupNewItemIndex);
    EXPECT_FALSE(profiles->propertyValueAtIndex(kKRPropertyGroupNewItemIndex).asDictionary()->contains("url"));
    EXPECT_ASSERTION(group(kKRPersonPhoneProperty, {ann})->serviceAtIndex(0),
                     "require instant message or social profile property");

    // A new phone takes the best label the catalogue offers, which is no edit.
    auto phones = group(kKRPersonPhoneProperty, {ann});
    EXPECT_EQ(phones->valueForKey_info("", rowInfo(0, true)),
              Value(KRPhoneFormatting::krCopyPhoneNumberFromString("+14155550100")));
    // Asking for the text is what gives the new row its label, so this call must precede the check
    // of propertyLabelAtIndex below. The suggestion alone does not mark the group as changed.
    auto shown = phones->localizedPropertyLabelAtIndex(kKRPropertyGroupNewItemIndex);
    EXPECT_EQ(shown, KRKinrollCopyLocalizedLabel(kMobile));
    EXPECT_EQ(phones->propertyLabelAtIndex(kKRPropertyGroupNewItemIndex), kMobile);
    EXPECT_FALSE(phones->hasChanges());
    // The stored phone has no label, and the property's own name stands in for it.
    EXPECT_EQ(phones->localizedPropertyLabelAtIndex(0),
              KRPersonCopyLocalizedLowercasePropertyName(kKRPersonPhoneProperty));

    // Notes of two linked people name their accounts when the style asks for it.
    auto bob = person({{kKRPersonNoteProperty, Value("bob's note")}});
    // The two notes differ in text, so they stay separate items and there is something to tell
    // apart.
    auto notes = group(kKRPersonNoteProperty, {ann, bob});
    ASSERT_EQ(notes->itemCount(), 2);
    EXPECT_FALSE(notes->shouldDisambiguateNotes()) << "no style provider asks for it";
    // The Ref returned by make ends with this statement, so the group has to keep its own
    // reference for the calls that follow.
    notes->setStyleProvider(NotesWithSourceStyle::make().ptr());
    ASSERT_TRUE(notes->shouldDisambiguateNotes());
    EXPECT_EQ(notes->labelTextForInfo(rowInfo(1, true)),
              base::format(KRLocalizedFrameworkString("LINKED_NOTES_LABEL_WITH_SOURCE"), bob->primarySourceName()));
    // With one person on the card there is nothing to tell apart: the label is the plain property
    // name even though the style asks for the account.
    auto one = group(kKRPersonNoteProperty, {ann});
    one->setStyleProvider(NotesWithSourceStyle::make().ptr());
    EXPECT_EQ(one->labelTextForInfo(rowInfo(0, true)), KRPersonCopyLocalizedLowercasePropertyName(kKRPersonNoteProperty));
    EXPECT_EQ(notes->placeholderTextForKey_info("", rowInfo(0, true)),
              KRLocalizedFrameworkString("ADD_NOTES_PLACEHOLDER"));
    EXPECT_ASSERTION(phones->shouldDisambiguateNotes(), "require note property");
}

}  // namespace
