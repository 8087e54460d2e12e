#pragma once
// Who places the legacy card's content-switching tabs: the card's root view
// (KRPersonContainerView). The card's scroll views (the table, or a plug-in's
// overlaying container) tell it when they scroll and lay out, and it keeps the
// tabs under the card header, or pinned at the top once the header has
// scrolled away.

#include "Base/Protocol.h"
#include "Toolkit/Geometry.h"

namespace tk {
class ScrollView;
class View;
}  // namespace tk

class KRPersonTabsLayoutManager : public base::Protocol {
public:
    // The card header's height plus that of the tabs while they show.
    virtual float heightForHeaderAndContentSwitchingTabs() = 0;
    virtual void repositionContentSwitchingTabs() = 0;
    virtual void didChangeContentOffset_inScrollView(const tk::Point& offset, tk::ScrollView* scrollView) = 0;
    // Puts the tabs, their shadow and their border just above the view.
    virtual void moveContentSwitchingTabsAboveView_inScrollView(tk::View* view, tk::ScrollView* scrollView) = 0;
};
