/*
 * Creates the search display for a required search bar and, when a search is ended, calls the
 * delegate before handing over to the toolkit.
 */
#include "KRMembersSearchDisplayController.h"

#include "Base/Assert.h"

base::Ref<KRMembersSearchDisplayController> KRMembersSearchDisplayController::initWithSearchBar_contentsController(
    tk::SearchBar* searchBar, tk::ViewController* contents) {
    KR_ASSERT(searchBar, "A search display controller needs a search bar");
    return base::adoptRef(new KRMembersSearchDisplayController(searchBar, contents));
}

void KRMembersSearchDisplayController::setActive_animated(bool active, bool animated) {
    base::Ref<KRMembersSearchDisplayController> keep(*this);
    if (!active) {
        tk::SearchDisplayDelegate* held = delegate();
        // Holds the delegate through its own callback and the toolkit call that follows; one that
        // is not a base::Object cannot be held this way.
        base::RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(held);
        if (auto* visible = dynamic_cast<Opt_makeMainTableViewVisible*>(held)) visible->makeMainTableViewVisible();
    }
    tk::SearchDisplayController::setActive_animated(active, animated);
}
