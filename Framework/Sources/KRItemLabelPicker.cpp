#include "KRItemLabelPicker.h"

#include "Base/Assert.h"
#include "Base/Once.h"
#include "Base/StringUtilities.h"
#include "ContactsDatabase/KRConstants.h"
#include "ContactsDatabase/KRMultiValue.h"
#include "ContactsDatabase/KRPolicy.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using Labels = KRItemLabelPicker::Labels;

std::string home() { return "_$!<Home>!$_"; }
std::string work() { return "_$!<Work>!$_"; }
std::string other() { return std::string(kKROtherLabel); }

struct BuiltInLabels {
    std::map<KRPropertyID, Labels> byProperty;
    Labels fallback;
    std::set<std::string, std::less<>> neverCustom;
};

const BuiltInLabels& builtIns() {
    static base::OnceValue<BuiltInLabels> table;
    return table.get([] {
        BuiltInLabels t;
        std::string handix(kKRPersonPhoneHandixLabel);
        t.byProperty[kKRPersonPhoneProperty] = {
            "_$!<Mobile>!$_",   handix,          home(), work(), "_$!<Main>!$_", "_$!<HomeFAX>!$_", "_$!<WorkFAX>!$_",
            "_$!<OtherFAX>!$_", "_$!<Pager>!$_", other()};
        t.byProperty[kKRPersonURLProperty] = {"_$!<HomePage>!$_", home(), work(), other()};
        t.byProperty[kKRPersonDateProperty] = {"_$!<Anniversary>!$_", other()};
        t.byProperty[kKRPersonEmailProperty] = {home(), work(), other()};
        t.byProperty[kKRPersonRelatedNamesProperty] = {"_$!<Mother>!$_",    "_$!<Father>!$_",  "_$!<Parent>!$_",
                                                       "_$!<Brother>!$_",   "_$!<Sister>!$_",  "_$!<Child>!$_",
                                                       "_$!<Friend>!$_",    "_$!<Spouse>!$_",  "_$!<Partner>!$_",
                                                       "_$!<Assistant>!$_", "_$!<Manager>!$_", other()};
        t.byProperty[kKRPersonNoteProperty] = {};
        t.fallback = t.byProperty[kKRPersonEmailProperty];
        t.neverCustom = {"_$!<Mobile>!$_",
                         handix,
                         "_$!<Main>!$_",
                         "_$!<WorkFAX>!$_",
                         "_$!<Pager>!$_",
                         "_$!<HomeFAX>!$_",
                         "_$!<HomePage>!$_",
                         "_$!<Mother>!$_",
                         "_$!<Father>!$_",
                         "_$!<Parent>!$_",
                         "_$!<Brother>!$_",
                         "_$!<Sister>!$_",
                         "_$!<Child>!$_",
                         "_$!<Friend>!$_",
                         "_$!<Spouse>!$_",
                         "_$!<Partner>!$_",
                         "_$!<Assistant>!$_",
                         "_$!<Manager>!$_",
                         home(),
                         work(),
                         other(),
                         "_$!<Anniversary>!$_",
                         "_$!<OtherFAX>!$_"};
        return t;
    });
}

bool contains(const std::vector<base::Ref<KRUIPerson>>& people, const KRUIPerson* person) {
    return std::any_of(people.begin(), people.end(), [&](const auto& p) { return p.ptr() == person; });
}

bool contains(const Labels& labels, std::string_view label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

void count(base::Dictionary& usage, const std::string& label) { usage.set(label, usage.get(label).intOr(0) + 1); }

// The labels of the person's own values of the property.
Labels labelsOfValues(KRPropertyID property, const KRUIPerson* person) {
    Labels labels;
    base::RefPtr<KRMultiValue> values = person->copyPropertyValue(property).asObjectOf<KRMultiValue>();
    if (!values) return labels;
    for (KRIndex i = 0, n = KRMultiValueGetCount(values.get()); i < n; ++i)
        if (auto label = KRMultiValueCopyLabelAtIndex(values.get(), i)) labels.push_back(std::move(*label));
    return labels;
}

}  // namespace

const Labels& KRItemLabelPicker::builtInLabelsForProperty(KRPropertyID property) {
    const BuiltInLabels& t = builtIns();
    auto found = t.byProperty.find(property);
    return found == t.byProperty.end() ? t.fallback : found->second;
}

bool KRItemLabelPicker::isBuiltInLabel(std::string_view label) { return builtIns().neverCustom.count(label) > 0; }

Labels KRItemLabelPicker::defaultLabelsForProperty_policy(KRPropertyID property, KRPolicyRef policy) {
    if (policy)
        if (auto supported = KRPolicyCopySupportedLabelsForProperty(policy, 0, property);
            supported && !supported->empty())
            return supported->keys();
    return builtInLabelsForProperty(property);
}

base::Dictionary KRItemLabelPicker::copyLabelUsageForPropertyGroup_person(const KRPropertyGroup* group,
                                                                          const KRUIPerson* person) {
    base::Dictionary usage;
    if (!group) return usage;
    for (int64_t i = 0; i < group->itemCount(); ++i) {
        auto people = group->writablePeopleAtIndex(i);
        if (!people || !contains(*people, person)) continue;
        if (auto label = group->actualPropertyLabelAtIndex_forPerson(i, person)) count(usage, *label);
    }
    if (auto adding = group->writablePeopleAtIndex(kKRPropertyGroupNewItemIndex); adding && contains(*adding, person))
        if (auto label = group->propertyLabelAtIndex(kKRPropertyGroupNewItemIndex)) count(usage, *label);
    return usage;
}

base::Dictionary KRItemLabelPicker::copyLabelUsageForProperty_person(KRPropertyID property, const KRUIPerson* person) {
    base::Dictionary usage;
    if (!person) return usage;
    for (const std::string& label : labelsOfValues(property, person)) count(usage, label);
    return usage;
}

std::optional<Labels> KRItemLabelPicker::defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
    const KRPropertyGroup* group, int64_t index, KRKinrollRef, int64_t* outBestLabelIndex,
    const std::optional<Labels>& forceIncludeLabels) {
    KR_ASSERT(group, "Tried to get default labels without property group or person.");
    std::vector<const KRUIPerson*> people;
    if (auto writable = group->writablePeopleAtIndex(index))
        for (const auto& p : *writable) people.push_back(p.ptr());
    return offeredLabels(group->property(), group, std::move(people), outBestLabelIndex, forceIncludeLabels);
}

std::optional<Labels> KRItemLabelPicker::defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
    KRPropertyID property, const KRUIPerson* person, KRKinrollRef, int64_t* outBestLabelIndex,
    const std::optional<Labels>& forceIncludeLabels) {
    KR_ASSERT(person, "Tried to get default labels without property group or person.");
    return offeredLabels(property, nullptr, {person}, outBestLabelIndex, forceIncludeLabels);
}

std::optional<std::string> KRItemLabelPicker::defaultLabelForProperty_person_kinroll(KRPropertyID property,
                                                                                     const KRUIPerson* person,
                                                                                     KRKinrollRef kinroll) {
    if (!person) return std::nullopt;
    int64_t best = kLabelIndexNotFound;
    auto labels = defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(property, person, kinroll,
                                                                                               &best, std::nullopt);
    if (!labels || best < 0 || best >= int64_t(labels->size())) return std::nullopt;
    return (*labels)[size_t(best)];
}

std::optional<Labels> KRItemLabelPicker::offeredLabels(KRPropertyID property, const KRPropertyGroup* group,
                                                       std::vector<const KRUIPerson*> people, int64_t* outBestLabelIndex,
                                                       const std::optional<Labels>& forceIncludeLabels) {
    const Labels& built = builtInLabelsForProperty(property);
    Labels result;
    int64_t best = kLabelIndexNotFound;
    auto forced = [&](const std::string& label) { return forceIncludeLabels && contains(*forceIncludeLabels, label); };

    for (const KRUIPerson* person : people) {
        KRPolicyRef policy = person->policy();
        if (!policy && group) policy = group->defaultPolicy();
        std::optional<base::Dictionary> supported =
            policy ? KRPolicyCopySupportedLabelsForProperty(policy, 0, property) : std::nullopt;
        Labels taken;
        if (supported) {
            if (supported->empty()) continue;
            base::Dictionary usage = group ? copyLabelUsageForPropertyGroup_person(group, person)
                                           : copyLabelUsageForProperty_person(property, person);
            auto qualifies = [&](const std::string& label) {
                int64_t allowed = supported->get(label).intOr(0);
                return (allowed >= 1 && usage.get(label).intOr(0) < allowed) || forced(label);
            };
            auto take = [&](const std::string& label) {
                if (best == kLabelIndexNotFound && usage.get(label).intOr(0) == 0)
                    best = int64_t(result.size() + taken.size());
                taken.push_back(label);
            };
            for (const std::string& label : built)
                if (supported->find(label) && qualifies(label)) take(label);
            Labels rest;
            for (const std::string& label : supported->keys())
                if (!contains(taken, label) && qualifies(label)) rest.push_back(label);
            std::sort(rest.begin(), rest.end(), [](const std::string& a, const std::string& b) {
                return base::localizedCaseInsensitiveCompare(a, b) < 0;
            });
            for (const std::string& label : rest) take(label);
            if (!taken.empty() && best == kLabelIndexNotFound) best = int64_t(result.size());
        } else {
            taken = defaultLabelsForProperty_policy(property, policy);
            if (outBestLabelIndex && !taken.empty() && best == kLabelIndexNotFound) {
                Labels used;
                if (group) {
                    for (int64_t i = 0; i < group->itemCount(); ++i)
                        if (auto label = group->actualPropertyLabelAtIndex_forPerson(i, person)) used.push_back(*label);
                } else {
                    KR_ASSERT(result.empty(), "should only have one iteration of the outer for loop over the people, "
                                              "so allDefaultLabels should be empty right now");
                    used = labelsOfValues(property, person);
                }
                auto unused = std::find_if(taken.begin(), taken.end(),
                                           [&](const std::string& label) { return !contains(used, label); });
                if (unused != taken.end()) best = int64_t(unused - taken.begin());
                else if (auto o = std::find(taken.begin(), taken.end(), other()); o != taken.end())
                    best = int64_t(o - taken.begin());
                else best = int64_t(result.size());
            }
        }
        result.insert(result.end(), taken.begin(), taken.end());
    }
    if (outBestLabelIndex) *outBestLabelIndex = best;
    if (result.empty()) return std::nullopt;
    return result;
}
