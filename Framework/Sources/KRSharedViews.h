#pragma once
// The views and controllers every screen of the process shares: the card's
// two shared headers, the contact list's refresh controller and the card
// tables' two cell pools, on the main thread only. They are one kept value,
// made on first use and dropped by the process reset (before the caches made
// on first use: its once-value is made at start-up), and its members go in
// the order they are declared: the headers first (their name tables hand
// their rows back to the pools as they go), then the refresh controller, then
// the pools with every view waiting in them. The value is never destroyed at
// exit, when the services the refresh controller leaves may be gone already.

#include "Base/Ref.h"
#include "Toolkit/View.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class KRContactHeaderView;
class KRRefreshController;

// The cells and header/footer views waiting for a card table, by reuse
// identifier, one pool for tables in display mode and one for editing.
struct KRCellPools {
    using List = std::vector<base::Ref<tk::View>>;
    using Pool = std::map<std::string, List, std::less<>>;
    Pool display, editing;
    Pool& forMode(bool editingMode) { return editingMode ? editing : display; }
};

class KRSharedViews {
public:
    // The process's one set, made (empty) on first use.
    static KRSharedViews& shared();
    // The pools the card tables take from and give back to. While the set is
    // being dropped, the ones it is dropping, so that what a dropped header
    // hands back goes with them instead of making the set again.
    static KRCellPools& pools();

    KRSharedViews() = default;
    ~KRSharedViews();
    KRSharedViews(const KRSharedViews&) = delete;
    KRSharedViews& operator=(const KRSharedViews&) = delete;

    base::RefPtr<KRContactHeaderView> displayHeader, editingHeader;
    base::RefPtr<KRRefreshController> refreshController;
    KRCellPools cellPools;
};
