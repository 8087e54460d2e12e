#pragma once
// Policies: what a source accepts, per record type and property: a maximum
// number of values and the labels it supports (each with its own maximum).
// A policy is borrowed from its source (KRSourceGetPolicy); a source without
// one accepts anything, and callers then use 2147483647 as the maximum.
//
// The record-type argument of the calls is a record type (kKRPersonType).

#include "ContactsDatabase/KRTypes.h"

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kr_detail {
// What a source accepts for one property of one record type.
struct PolicyRule {
    KRRecordType recordType = 0;
    KRPropertyID property = 0;
    std::optional<int> maximumCount;                                 // nothing: no limit
    std::optional<std::vector<std::pair<std::string, int>>> labels;  // nothing: any label
};
}  // namespace kr_detail

class KRPolicy final : public base::Object {
public:
    static base::Ref<KRPolicy> create(std::vector<kr_detail::PolicyRule> rules);
    const kr_detail::PolicyRule* rule(KRRecordType recordType, KRPropertyID property) const;

private:
    explicit KRPolicy(std::vector<kr_detail::PolicyRule> rules) : m_rules(std::move(rules)) {}
    std::vector<kr_detail::PolicyRule> m_rules;
};

inline constexpr int kKRPolicyUnlimitedCount = INT_MAX;

// INT_MAX when the policy sets no limit.
int KRPolicyMaximumNumberOfValuesForProperty(KRPolicyRef policy, KRRecordType recordType, KRPropertyID property);
// label -> maximum count; nothing when any label is accepted. An empty
// dictionary accepts no label at all (and no custom label).
[[nodiscard]] std::optional<base::Dictionary> KRPolicyCopySupportedLabelsForProperty(KRPolicyRef policy,
                                                                                     KRRecordType recordType,
                                                                                     KRPropertyID property);
// Whether the source would take `value` for `property`: NO when the property
// may hold no value, or a multi-value has more entries than the maximum.
// *labelsWouldChange (when given) answers whether some entry's label is not
// supported and would be replaced on storing.
bool KRPolicyShouldSetValueForRecordType(KRPolicyRef policy, KRRecordType recordType, KRPropertyID property,
                                         const base::Value& value, bool* labelsWouldChange);

namespace kr_detail {
// The filtered form of `value` (see KRRecordCopyValue).
base::Value filterValue(KRPolicyRef policy, KRRecordType recordType, KRPropertyID property, const base::Value& value);
}  // namespace kr_detail
