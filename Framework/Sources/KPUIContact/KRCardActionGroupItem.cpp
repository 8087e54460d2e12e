/*
 * Builds action rows and picks the cell identifier for each from the group it is shown in.
 */
#include "KPUIContact/KRCardActionGroupItem.h"

#include "Base/Assert.h"
#include "KPUIContact/KRCardGroup.h"
#include "KPUIContact/KRContactView.h"

base::Ref<KRCardActionGroupItem> KRCardActionGroupItem::actionGroupItemWithAction(base::Ref<KRContactAction> action) {
    base::Ref<KRCardActionGroupItem> item = init();
    item->addAction(std::move(action));
    return item;
}

base::Ref<KRCardActionGroupItem> KRCardActionGroupItem::actionGroupItemWithActions(const KRContactActions& actions) {
    KR_ASSERT(!actions.empty() && actions.size() <= 2, "We currently only support at most two actions in a cell");
    base::Ref<KRCardActionGroupItem> item = init();
    // The bound keeps a row to two even where the assertion lets execution go on: of three
    // actions, the first two stay.
    for (size_t i = 0; i < actions.size() && i < 2; ++i) item->addAction(actions[i]);
    return item;
}

std::string KRCardActionGroupItem::cellClass() const { return KRContactView::cellIdentifierForActions(); }

std::string KRCardActionGroupItem::cellClassInGroup(const KRCardGroup* group) const {
    // The group's flag decides, not the number of actions, so a single action in a split group
    // gets the split cell too.
    return group && group->useSplitActions() ? KRContactView::cellIdentifierForSplitActions() : cellClass();
}
