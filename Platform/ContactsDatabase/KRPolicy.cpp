/*
 * Answers what a source accepts for a property and trims values to fit. Each call looks up the
 * rule for the record type and property; without a policy or a matching rule, everything is
 * accepted. KRPolicyShouldSetValueForRecordType only reports whether a value fits, while
 * filterValue returns a reduced one.
 */
#include "ContactsDatabase/KRPolicy.h"

#include "ContactsDatabase/KRMultiValue.h"

#include <algorithm>

using base::Value;
using kr_detail::PolicyRule;

base::Ref<KRPolicy> KRPolicy::create(std::vector<PolicyRule> rules) {
    return base::adoptRef(new KRPolicy(std::move(rules)));
}

const PolicyRule* KRPolicy::rule(KRRecordType recordType, KRPropertyID property) const {
    // The first matching rule wins, so a second one for the same pair has no effect. The returned
    // pointer leads into m_rules and is valid only while the policy lives.
    for (const PolicyRule& r : m_rules)
        if (r.recordType == recordType && r.property == property) return &r;
    return nullptr;
}

int KRPolicyMaximumNumberOfValuesForProperty(KRPolicyRef policy, KRRecordType recordType, KRPropertyID property) {
    const PolicyRule* rule = policy ? policy->rule(recordType, property) : nullptr;
    // A negative maximum is read as 0, which means the property may hold no value.
    return rule && rule->maximumCount ? std::max(0, *rule->maximumCount) : kKRPolicyUnlimitedCount;
}

std::optional<base::Dictionary> KRPolicyCopySupportedLabelsForProperty(KRPolicyRef policy, KRRecordType recordType,
                                                                       KRPropertyID property) {
    const PolicyRule* rule = policy ? policy->rule(recordType, property) : nullptr;
    if (!rule || !rule->labels) return std::nullopt;
    base::Dictionary labels;
    for (const auto& [label, count] : *rule->labels) labels.set(label, Value(count));
    return labels;
}

namespace {
bool labelSupported(const PolicyRule& rule, const std::optional<std::string>& label) {
    if (!rule.labels) return true;
    if (!label) return !rule.labels->empty();  // no label is stored as the source's first label
    return std::any_of(rule.labels->begin(), rule.labels->end(), [&](const auto& l) { return l.first == *label; });
}
}  // namespace

bool KRPolicyShouldSetValueForRecordType(KRPolicyRef policy, KRRecordType recordType, KRPropertyID property,
                                         const Value& value, bool* labelsWouldChange) {
    // Cleared before the early returns, so the caller gets a defined answer on each path.
    if (labelsWouldChange) *labelsWouldChange = false;
    const PolicyRule* rule = policy ? policy->rule(recordType, property) : nullptr;
    if (!rule) return true;
    int maximum = KRPolicyMaximumNumberOfValuesForProperty(policy, recordType, property);
    if (maximum == 0) return false;
    auto mv = value.asObjectOf<KRMultiValue>();
    if (!mv) return true;
    // Unsupported labels are only reported here; they do not change the return value.
    if (labelsWouldChange)
        for (const auto& entry : mv->entries())
            if (!labelSupported(*rule, entry.label)) *labelsWouldChange = true;
    return static_cast<int64_t>(mv->entries().size()) <= maximum;
}

namespace kr_detail {
Value filterValue(KRPolicyRef policy, KRRecordType recordType, KRPropertyID property, const Value& value) {
    const PolicyRule* rule = policy ? policy->rule(recordType, property) : nullptr;
    if (!rule || value.isAbsent()) return value;
    int maximum = KRPolicyMaximumNumberOfValuesForProperty(policy, recordType, property);
    // An absent value stands for a property that may hold nothing, whether the input was single or
    // multiple.
    if (maximum == 0) return Value();
    auto mv = value.asObjectOf<KRMultiValue>();
    if (!mv) return value;
    std::vector<KRMultiValue::Entry> kept;
    for (const auto& entry : mv->entries()) {
        // The limit counts kept entries, not positions. With a maximum of 2 and labels home and
        // work, the entries home, custom, work keep home and work.
        if (static_cast<int>(kept.size()) >= maximum) break;
        if (entry.label && !labelSupported(*rule, entry.label)) continue;
        kept.push_back(entry);
    }
    // When nothing was dropped the original value is returned and no new multi-value is made.
    if (kept.size() == mv->entries().size()) return value;
    // The original's next identifier is carried over, not worked out again from the entries that
    // were kept.
    auto filtered = KRMultiValue::make(mv->propertyType(), false, std::move(kept), mv->nextIdentifier());
    return Value(base::RefPtr<base::Object>(filtered.ptr()));
}
}  // namespace kr_detail
