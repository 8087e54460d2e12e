#pragma once
// Layout constraints. The view that holds a constraint solves it at its layout
// pass (Toolkit/ConstraintLayout.h). The visual format parser understands what
// the system writes: "H:|-(m)-[a(==w@750)]-[b]|", metrics by name, priorities
// and option flags.

#include "Base/Value.h"

#include <map>
#include <string>
#include <vector>

namespace tk {

class View;

enum LayoutAttribute : int {
    LayoutAttributeNotAnAttribute = 0,
    LayoutAttributeLeft = 1,
    LayoutAttributeRight = 2,
    LayoutAttributeTop = 3,
    LayoutAttributeBottom = 4,
    LayoutAttributeLeading = 5,
    LayoutAttributeTrailing = 6,
    LayoutAttributeWidth = 7,
    LayoutAttributeHeight = 8,
    LayoutAttributeCenterX = 9,
    LayoutAttributeCenterY = 10,
    LayoutAttributeLastBaseline = 11,
    LayoutAttributeFirstBaseline = 12,
};

enum LayoutRelation : int {
    LayoutRelationLessThanOrEqual = -1,
    LayoutRelationEqual = 0,
    LayoutRelationGreaterThanOrEqual = 1
};

// Option flags of the visual format.
enum : uint64_t { LayoutFormatAlignAllCenterY = 1u << LayoutAttributeCenterY };

inline constexpr float LayoutPriorityRequired = 1000;

class LayoutConstraint final : public base::Object {
public:
    static base::Ref<LayoutConstraint> constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
        View* item, LayoutAttribute attribute, LayoutRelation relation, View* toItem, LayoutAttribute toAttribute,
        float multiplier, float constant);
    // The constraints of a visual format. Unknown view or metric names fail an assertion.
    static std::vector<base::Ref<LayoutConstraint>> constraintsWithVisualFormat_options_metrics_views(
        const std::string& format, uint64_t options, const std::map<std::string, float>& metrics,
        const std::map<std::string, View*>& views);

    // The items, or nothing once the view is gone.
    View* firstItem() const { return m_firstAlive.expired() ? nullptr : m_first; }
    LayoutAttribute firstAttribute() const { return m_firstAttribute; }
    LayoutRelation relation() const { return m_relation; }
    View* secondItem() const { return m_secondAlive.expired() ? nullptr : m_second; }
    bool hasSecondItem() const { return m_second != nullptr; }
    LayoutAttribute secondAttribute() const { return m_secondAttribute; }
    float multiplier() const { return m_multiplier; }
    float constant() const { return m_constant; }
    void setConstant(float c) { m_constant = c; }
    float priority() const { return m_priority; }
    void setPriority(float p) { m_priority = p; }
    bool isActive() const { return m_active; }
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string id) { m_identifier = std::move(id); }

    void setActiveInternal(bool active) { m_active = active; }
    // A required constraint that could not hold is reported once.
    bool hasReportedConflict() const { return m_reportedConflict; }
    void setReportedConflict() const { m_reportedConflict = true; }
    base::Dictionary recordedInfo() const;
    std::string description() const override;

private:
    LayoutConstraint() = default;
    // Items are not owned: views own their constraints.
    View* m_first = nullptr;
    View* m_second = nullptr;
    base::WeakPtr<View> m_firstAlive, m_secondAlive;
    LayoutAttribute m_firstAttribute = LayoutAttributeNotAnAttribute, m_secondAttribute = LayoutAttributeNotAnAttribute;
    LayoutRelation m_relation = LayoutRelationEqual;
    float m_multiplier = 1, m_constant = 0, m_priority = LayoutPriorityRequired;
    bool m_active = false;
    mutable bool m_reportedConflict = false;
    std::string m_identifier;
};

}  // namespace tk
