#pragma once
// The contact list's search display: the toolkit's, except that ending a
// search first asks the delegate to make the list's own table visible again,
// so that the list is there before the results go. Main thread only.

#include "Toolkit/SearchDisplayController.h"

class KRMembersSearchDisplayController final : public tk::SearchDisplayController {
public:
    // What the delegate may answer besides the toolkit's search display messages.
    struct Opt_makeMainTableViewVisible {
        virtual ~Opt_makeMainTableViewVisible() = default;
        virtual void makeMainTableViewVisible() = 0;
    };

    static base::Ref<KRMembersSearchDisplayController> initWithSearchBar_contentsController(tk::SearchBar* searchBar,
                                                                                            tk::ViewController* contents);

    void setActive_animated(bool active, bool animated) override;

private:
    KRMembersSearchDisplayController(tk::SearchBar* searchBar, tk::ViewController* contents)
        : tk::SearchDisplayController(searchBar, contents) {}
};
