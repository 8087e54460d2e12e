// The legacy property group's reading side: the writable people of an item,
// its stored label, the label each person's own value carries, and the two
// pseudo-indices of the item being added and the item being deleted.

#include "KRPropertyGroup.h"

#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPolicy.h"
#include "Testing/TestEnvironment.h"

namespace {

using testing_support::KRTest;

class KRPropertyGroupTests : public KRTest {
protected:
    // A person outside any database whose phones carry these labels; answers the values' identifiers.
    static std::vector<KRMultiValueIdentifier> givePhones(KRUIPerson& person,
                                                          const std::vector<std::optional<std::string>>& labels) {
        auto phones = KRMultiValueCreateMutable(kKRMultiStringPropertyType);
        std::vector<KRMultiValueIdentifier> identifiers;
        for (size_t i = 0; i < labels.size(); ++i) {
            KRMultiValueIdentifier id = -1;
            KRMultiValueAddValueAndLabel(phones.ptr(), base::Value("555-010" + std::to_string(i)),
                                         labels[i] ? std::optional<std::string_view>(*labels[i]) : std::nullopt, &id);
            identifiers.push_back(id);
        }
        person.setValue_forProperty(base::Value(base::RefPtr<base::Object>(phones.ptr())), kKRPersonPhoneProperty);
        return identifiers;
    }
};

TEST_F(KRPropertyGroupTests, ItemsAnswerTheirPeopleAndLabelsAndPseudoIndicesTheNewAndDeletedItems) {
    auto ann = KRUIPerson::person(), bob = KRUIPerson::person(), stranger = KRUIPerson::person();
    auto annIds = givePhones(*ann, {std::string(kKRHomeLabel), std::nullopt});
    auto bobIds = givePhones(*bob, {std::string(kKRWorkLabel)});
    auto policy = KRPolicy::create({});

    auto group = KRPropertyGroup::initWithProperty_defaultPolicy(kKRPersonPhoneProperty, policy);
    group->setItems({
        {std::string(kKRHomeLabel), {{ann, annIds[0]}, {bob, bobIds[0]}}},  // one number both carry
        {std::nullopt, {{ann, annIds[1]}}},
        {std::string("Cabin"), {}},
    });
    group->setNewItem(KRPropertyGroup::Item{std::string("_$!<Mobile>!$_"), {{bob, -1}}});
    group->setDeletedItem(KRPropertyGroup::Item{std::string("_$!<Pager>!$_"), {}});

    EXPECT_EQ(group->property(), kKRPersonPhoneProperty);
    EXPECT_EQ(group->itemCount(), 3);
    EXPECT_EQ(group->defaultPolicy(), policy.ptr());

    using People = std::vector<const KRUIPerson*>;
    auto people = [&](int64_t index) -> std::optional<People> {
        auto found = group->writablePeopleAtIndex(index);
        if (!found) return std::nullopt;
        People out;
        for (const auto& p : *found) out.push_back(p.ptr());
        return out;
    };
    using Label = std::optional<std::string>;
    struct Case {
        int64_t index;
        std::optional<People> people;
        Label label, annsLabel, bobsLabel, strangersLabel;
    } cases[] = {
        {0, People{ann.ptr(), bob.ptr()}, std::string(kKRHomeLabel), std::string(kKRHomeLabel), std::string(kKRWorkLabel),
         std::nullopt},
        {1, People{ann.ptr()}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {2, std::nullopt, std::string("Cabin"), std::nullopt, std::nullopt, std::nullopt},
        {3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {-2, People{bob.ptr()}, std::string("_$!<Mobile>!$_"), std::string("_$!<Mobile>!$_"),
         std::string("_$!<Mobile>!$_"), std::string("_$!<Mobile>!$_")},
        {-3, std::nullopt, std::string("_$!<Pager>!$_"), std::string("_$!<Pager>!$_"), std::string("_$!<Pager>!$_"),
         std::string("_$!<Pager>!$_")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(people(c.index), c.people);
        EXPECT_EQ(group->propertyLabelAtIndex(c.index), c.label);
        EXPECT_EQ(group->actualPropertyLabelAtIndex_forPerson(c.index, ann.ptr()), c.annsLabel);
        EXPECT_EQ(group->actualPropertyLabelAtIndex_forPerson(c.index, bob.ptr()), c.bobsLabel)
            << "each person's own value decides, not the item's label";
        EXPECT_EQ(group->actualPropertyLabelAtIndex_forPerson(c.index, stranger.ptr()), c.strangersLabel);
    }
}

TEST_F(KRPropertyGroupTests, APersonWhoseValueHasGoneHasNoLabelInTheItem) {
    auto ann = KRUIPerson::person();
    auto ids = givePhones(*ann, {std::string(kKRHomeLabel)});
    auto group = KRPropertyGroup::initWithProperty_defaultPolicy(kKRPersonPhoneProperty, nullptr);
    group->setItems({{std::string(kKRHomeLabel), {{ann, ids[0]}}}, {std::string(kKRWorkLabel), {{ann, ids[0] + 99}}}});
    EXPECT_EQ(group->defaultPolicy(), nullptr);
    EXPECT_EQ(group->actualPropertyLabelAtIndex_forPerson(1, ann.ptr()), std::nullopt)
        << "no value of the person has the item's identifier";
    EXPECT_EQ(group->actualPropertyLabelAtIndex_forPerson(0, ann.ptr()), std::string(kKRHomeLabel));
    ann->removePropertyValue(kKRPersonPhoneProperty);
    EXPECT_EQ(group->actualPropertyLabelAtIndex_forPerson(0, ann.ptr()), std::nullopt);
    EXPECT_EQ(group->propertyLabelAtIndex(0), std::string(kKRHomeLabel));
    group->setNewItem(std::nullopt);
    EXPECT_EQ(group->propertyLabelAtIndex(-2), std::nullopt);
    EXPECT_EQ(group->writablePeopleAtIndex(-2), std::nullopt);
}

}  // namespace
