#pragma once
// Which labels the legacy card offers for one value of a multi-value
// property, and which of them suits a new value best. Its class operations
// are the legacy card's label catalogue: the property groups ask it for the
// label of a new value, the card table whether a label choice is worth
// offering, and the controllers for the label of values they add.
//
// Labels are strings: built-in ones are written "_$!<Home>!$_" (and the maker
// phone's plain label counts as built-in); any other string is a custom label.

#include "KRPropertyGroup.h"
#include "KRUIPerson.h"

#include "Base/Value.h"
#include "ContactsDatabase/KRTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KRItemLabelPicker {
public:
    KRItemLabelPicker() = delete;

    using Labels = std::vector<std::string>;
    // The best index when there is none.
    static constexpr int64_t kLabelIndexNotFound = 0x7FFFFFFF;

    // The property's built-in labels; a property without a list of its own gets the e-mail list.
    static const Labels& builtInLabelsForProperty(KRPropertyID property);
    // The labels the policy supports for the property, when it names any; else the built-in list.
    static Labels defaultLabelsForProperty_policy(KRPropertyID property, KRPolicyRef policy);
    // How many of the person's values carry each label: over the group's items
    // of the person and the item being added, or over the person's own values.
    static base::Dictionary copyLabelUsageForPropertyGroup_person(const KRPropertyGroup* group, const KRUIPerson* person);
    static base::Dictionary copyLabelUsageForProperty_person(KRPropertyID property, const KRUIPerson* person);

    // The labels offered for an item of a group (across its writable people)
    // or for one property of one person; nothing when none is offered. The
    // best index goes through `outBestLabelIndex` when given; labels of
    // `forceIncludeLabels` the catalogue knows are offered whatever their
    // limits. The database handle is not used.
    static std::optional<Labels> defaultLabelsForPropertyGroup_index_kinroll_outBestLabelIndex_forceIncludeLabels(
        const KRPropertyGroup* group, int64_t index, KRKinrollRef kinroll, int64_t* outBestLabelIndex,
        const std::optional<Labels>& forceIncludeLabels);
    static std::optional<Labels> defaultLabelsForProperty_person_kinroll_outBestLabelIndex_forceIncludeLabels(
        KRPropertyID property, const KRUIPerson* person, KRKinrollRef kinroll, int64_t* outBestLabelIndex,
        const std::optional<Labels>& forceIncludeLabels);
    // The best of the labels offered for the person, or nothing.
    static std::optional<std::string> defaultLabelForProperty_person_kinroll(KRPropertyID property,
                                                                             const KRUIPerson* person,
                                                                             KRKinrollRef kinroll);

    // The built-in labels never listed as custom ones.
    static bool isBuiltInLabel(std::string_view label);

private:
    static std::optional<Labels> offeredLabels(KRPropertyID property, const KRPropertyGroup* group,
                                               std::vector<const KRUIPerson*> people, int64_t* outBestLabelIndex,
                                               const std::optional<Labels>& forceIncludeLabels);
};
