#pragma once
// One action row of a card group: one action, or two side by side in a group
// with split actions.

#include "Base/Ref.h"
#include "KPUIContact/KRCardGroupItem.h"
#include "KPUIContact/KRContactAction.h"

#include <vector>

using KRContactActions = std::vector<base::Ref<KRContactAction>>;

class KRCardActionGroupItem final : public KRCardGroupItem {
public:
    static base::Ref<KRCardActionGroupItem> actionGroupItemWithAction(base::Ref<KRContactAction> action);
    // One or two actions, in order (more is refused with an assertion).
    static base::Ref<KRCardActionGroupItem> actionGroupItemWithActions(const KRContactActions& actions);
    static base::Ref<KRCardActionGroupItem> initWithAction(base::Ref<KRContactAction> action) {
        return actionGroupItemWithAction(std::move(action));
    }
    // An empty row.
    static base::Ref<KRCardActionGroupItem> init() { return base::adoptRef(new KRCardActionGroupItem); }

    void addAction(base::Ref<KRContactAction> action) { m_actions.push_back(std::move(action)); }
    const KRContactActions& actions() const { return m_actions; }
    std::string cellClass() const override;
    // The split action cell in a group that splits its actions.
    std::string cellClassInGroup(const KRCardGroup* group) const override;

private:
    KRCardActionGroupItem() = default;
    KRContactActions m_actions;
};
