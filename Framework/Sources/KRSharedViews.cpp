#include "KRSharedViews.h"

#include "KPUIContact/KRContactHeaderView.h"
#include "KRRefreshController.h"

#include "Base/Once.h"

#include <memory>
#include <utility>

namespace {

// Made at start-up, so that the process reset drops the set before the caches
// made on first use that its members use as they go.
base::OnceValue<std::unique_ptr<KRSharedViews>>& kept = *new base::OnceValue<std::unique_ptr<KRSharedViews>>;

// The set whose members are being dropped, while they are.
KRSharedViews* dropping = nullptr;

}  // namespace

KRSharedViews& KRSharedViews::shared() {
    return *kept.get([] { return std::make_unique<KRSharedViews>(); });
}

KRCellPools& KRSharedViews::pools() { return dropping ? dropping->cellPools : shared().cellPools; }

KRSharedViews::~KRSharedViews() {
    // In declaration order; the pools take what the headers hand back, and go last.
    KRSharedViews* outer = std::exchange(dropping, this);
    displayHeader = nullptr;
    editingHeader = nullptr;
    refreshController = nullptr;
    { KRCellPools pooled = std::exchange(cellPools, {}); }
    dropping = outer;
}
