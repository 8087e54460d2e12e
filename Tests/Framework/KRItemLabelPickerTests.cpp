// The legacy card's label catalogue: built-in lists per property, the labels
// a source policy allows with their limits, forced labels, and the best label
// for a new value across the people of an item.

#include "KRItemLabelPicker.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPolicy.h"
#include "Testing/TestEnvironment.h"

namespace {

using testing_support::KRTest;
using Labels = KRItemLabelPicker::Labels;

const std::string kMobile = "_$!<Mobile>!$_", kHome = "_$!<Home>!$_", kWork = "_$!<Work>!$_", kOther = "_$!<Other>!$_",
                  kMain = "_$!<Main>!$_";

class KRItemLabelPickerTests : public KRTest {
protected:
    // Gives the person values of the property with these labels; answers their identifiers.
    static std::vector<KRMultiValueIdentifier> give(KRUIPerson& person, KRPropertyID property, const Labels& labels) {
        auto values = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        std::vector<KRMultiValueIdentifier> ids;
        for (size_t i = 0; i < labels.size(); ++i) {
            KRMultiValueIdentifier id = -1;
            KRMultiValueAddValueAndLabel(values.ptr(), base::Value("value " + std::to_string(i)), labels[i], &id);
            ids.push_back(id);
        }
        person.setValue_forProperty(base::Value(base::RefPtr<base::Object>(values.ptr())), property);
        return ids;
    }
    // A policy that allows these labels of the phone property, each up to its count.
    static base::Ref<KRPolicy> phonePolicy(std::vector<std::pair<std::string, int>> labels) {
        kr_detail::PolicyRule rule;
        rule.recordType = kKRPersonType;
        rule.property = kKRPersonPhoneProperty;
        rule.labels = std::move(labels);
        return KRPolicy::create({rule});
    }
    // A phone group whose stored items are the person's values and whose new item is the person's.
    static base::Ref<KRPropertyGroup> phoneGroup(const std::vector<base::Ref<KRUIPerson>>& people,
                                                 const std::vector<std::vector<KRMultiValueIdentifier>>& ids,
                                                 KRPolicyRef policy) {
        auto group = KRPropertyGroup::initWithProperty_defaultPolicy(kKRPersonPhoneProperty, policy);
        std::vector<KRPropertyGroup::Item> items;
        KRPropertyGroup::Item adding;
        for (size_t p = 0; p < people.size(); ++p) {
            for (KRMultiValueIdentifier id : ids[p]) items.push_back({std::nullopt, {{people[p], id}}});
            adding.members.push_back({people[p], -1});
        }
        group->setItems(std::move(items));
        group->setNewItem(adding);
        return group;
    }
    static std::optional<Labels> offerForNewItem(const KRPropertyGroup& group, int64_t* best,
                                                 std::optional<Labels> force = std::nullopt) {
        return KRItemLabelPicker::defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
            &group, kKRPropertyGroupNewItemIndex, nullptr, best, force);
    }
};

TEST_F(KRItemLabelPickerTests, EveryPropertyHasItsBuiltInListAndOthersGetTheEmailList) {
    struct Case {
        KRPropertyID property;
        size_t count;
        std::string first, last;
    } cases[] = {
        {kKRPersonPhoneProperty, 10, kMobile, kOther},
        {kKRPersonURLProperty, 4, "_$!<HomePage>!$_", kOther},
        {kKRPersonDateProperty, 2, "_$!<Anniversary>!$_", kOther},
        {kKRPersonEmailProperty, 3, kHome, kOther},
        {kKRPersonRelatedNamesProperty, 12, "_$!<Mother>!$_", kOther},
        {kKRPersonAddressProperty, 3, kHome, kOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        const Labels& labels = KRItemLabelPicker::builtInLabelsForProperty(c.property);
        ASSERT_EQ(labels.size(), c.count);
        EXPECT_EQ(labels.front(), c.first);
        EXPECT_EQ(labels.back(), c.last);
    }
    EXPECT_EQ(KRItemLabelPicker::builtInLabelsForProperty(kKRPersonPhoneProperty)[1], kKRPersonPhoneHandixLabel);
    EXPECT_TRUE(KRItemLabelPicker::builtInLabelsForProperty(kKRPersonNoteProperty).empty());
    auto person = KRUIPerson::person();
    int64_t best = 0;
    EXPECT_EQ(KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
                  kKRPersonNoteProperty, person.ptr(), nullptr, &best, std::nullopt),
              std::nullopt);
    EXPECT_EQ(best, KRItemLabelPicker::kLabelIndexNotFound);

    EXPECT_TRUE(KRItemLabelPicker::isBuiltInLabel(kKRPersonPhoneHandixLabel));
    EXPECT_TRUE(KRItemLabelPicker::isBuiltInLabel("_$!<OtherFAX>!$_"));
    EXPECT_FALSE(KRItemLabelPicker::isBuiltInLabel("Cabin"));
}

TEST_F(KRItemLabelPickerTests, WithoutAPolicyTheBestLabelIsTheFirstUnusedOrElseOther) {
    struct Case {
        KRPropertyID property;
        Labels used;
        int64_t best;
    } cases[] = {
        {kKRPersonEmailProperty, {}, 0},
        {kKRPersonEmailProperty, {kHome, kWork}, 2},
        {kKRPersonEmailProperty, {kHome, kWork, kOther}, 2},
        {kKRPersonRelatedNamesProperty, KRItemLabelPicker::builtInLabelsForProperty(kKRPersonRelatedNamesProperty), 11},
        {kKRPersonURLProperty, {"_$!<HomePage>!$_", kWork}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.property << " using " << c.used.size());
        auto person = KRUIPerson::person();
        give(*person, c.property, c.used);
        int64_t best = -5;
        auto offered = KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
            c.property, person.ptr(), nullptr, &best, std::nullopt);
        EXPECT_EQ(offered, KRItemLabelPicker::builtInLabelsForProperty(c.property));
        EXPECT_EQ(best, c.best);
        EXPECT_EQ(KRItemLabelPicker::defaultLabelForProperty_person_kinroll(c.property, person.ptr(), nullptr),
                  KRItemLabelPicker::builtInLabelsForProperty(c.property)[size_t(c.best)]);
    }
    EXPECT_ASSERTION(KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
                         kKRPersonEmailProperty, nullptr, nullptr, nullptr, std::nullopt),
                     "Tried to get default labels without property group or person.");
}

TEST_F(KRItemLabelPickerTests, APolicyOffersItsLabelsWithinTheirLimitsUnlessForced) {
    auto ann = KRUIPerson::person();
    auto ids = give(*ann, kKRPersonPhoneProperty, {kMobile});

    struct Case {
        std::string name;
        std::vector<std::pair<std::string, int>> allowed;
        std::optional<Labels> force;
        std::optional<Labels> offered;
        int64_t best;
    } cases[] = {
        {"once each, Mobile used", {{kMobile, 1}, {kHome, 1}, {kWork, 1}}, std::nullopt, Labels{kHome, kWork}, 0},
        {"an empty dictionary", {}, std::nullopt, std::nullopt, KRItemLabelPicker::kLabelIndexNotFound},
        {"a saved label used up is forced", {{kMobile, 1}, {kHome, 1}}, Labels{kMobile}, Labels{kMobile, kHome}, 1},
        {"a maximum of 0 only when forced", {{kMain, 0}, {kWork, 2}}, std::nullopt, Labels{kWork}, 0},
        {"a maximum of 0 forced", {{kMain, 0}, {kWork, 2}}, Labels{kMain}, Labels{kWork, kMain}, 0},
        {"policy labels after the built-in ones, by their strings",
         {{"zeta", 1}, {"Alpha", 1}, {kHome, 1}, {kMobile, 3}},
         std::nullopt,
         Labels{kMobile, kHome, "Alpha", "zeta"},
         1},
        {"an unknown forced label is not offered", {{kHome, 1}}, Labels{"Cabin"}, Labels{kHome}, 0},
        {"everything used", {{kMobile, 1}}, std::nullopt, std::nullopt, KRItemLabelPicker::kLabelIndexNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto policy = phonePolicy(c.allowed);
        auto group = phoneGroup({ann}, {ids}, policy.ptr());
        int64_t best = -5;
        EXPECT_EQ(offerForNewItem(*group, &best, c.force), c.offered);
        EXPECT_EQ(best, c.best);
    }
}

TEST_F(KRItemLabelPickerTests, TwoPeopleOnOneItemOfferBothListsInTurn) {
    auto ann = KRUIPerson::person(), bob = KRUIPerson::person();
    auto annIds = give(*ann, kKRPersonPhoneProperty, {kMobile, kHome});
    auto bobIds = give(*bob, kKRPersonPhoneProperty, {kHome});
    auto policy = phonePolicy({{kMobile, 1}, {kHome, 1}, {kWork, 2}});
    auto group = phoneGroup({ann, bob}, {annIds, bobIds}, policy.ptr());
    group->setNewItem(KRPropertyGroup::Item{std::string(kWork), {{ann, -1}, {bob, -1}}});

    auto annUsage = KRItemLabelPicker::copyLabelUsageForPropertyGroup_person(group.ptr(), ann.ptr());
    EXPECT_EQ(annUsage.get(kMobile).intOr(0), 1);
    EXPECT_EQ(annUsage.get(kWork).intOr(0), 1) << "the item being added counts";

    int64_t best = -5;
    // Ann: Work (1 of 2 used). Bob: Mobile (unused), Work (1 of 2 used).
    EXPECT_EQ(offerForNewItem(*group, &best), (Labels{kWork, kMobile, kWork}));
    EXPECT_EQ(best, 0) << "Ann took a label first, though she uses it already";

    group->setNewItem(KRPropertyGroup::Item{std::string(kHome), {{ann, -1}, {bob, -1}}});
    // Ann: Work (unused). Bob: Mobile (unused), Work (unused).
    EXPECT_EQ(offerForNewItem(*group, &best), (Labels{kWork, kMobile, kWork}));
    EXPECT_EQ(best, 0);

    auto personUsage = KRItemLabelPicker::copyLabelUsageForProperty_person(kKRPersonPhoneProperty, ann.ptr());
    EXPECT_EQ(personUsage.get(kHome).intOr(0), 1);
    EXPECT_EQ(personUsage.get(kWork).intOr(0), 0);
}

}  // namespace
