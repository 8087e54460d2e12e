#pragma once
// Popovers (tablet). The delegate's should-dismiss and did-dismiss are sent
// only when the user dismisses (a tap outside), never for a dismissal by code.
// Presentations record the anchor rect and the arrow directions.

#include "Base/Protocol.h"
#include "Toolkit/ViewController.h"

namespace tk {

class PopoverController;

// Arrow directions: 1 up, 2 down, 4 left, 8 right; 15 any, 12 left or right.
enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1,
    PopoverArrowDirectionDown = 2,
    PopoverArrowDirectionLeft = 4,
    PopoverArrowDirectionRight = 8,
    PopoverArrowDirectionAny = 15
};

class PopoverControllerDelegate : public base::Protocol {
public:
    struct Opt_popoverControllerShouldDismissPopover {
        virtual ~Opt_popoverControllerShouldDismissPopover() = default;
        virtual bool popoverControllerShouldDismissPopover(PopoverController*) = 0;
    };
    struct Opt_popoverControllerDidDismissPopover {
        virtual ~Opt_popoverControllerDidDismissPopover() = default;
        virtual void popoverControllerDidDismissPopover(PopoverController*) = 0;
    };
};

class PopoverController final : public base::Object {
public:
    static base::Ref<PopoverController> initWithContentViewController(ViewController* content);

    ViewController* contentViewController() const { return m_content.ptr(); }
    // Another content (required); a shown popover shows it in the old one's place.
    void setContentViewController_animated(ViewController* content, bool animated);
    void setDelegate(PopoverControllerDelegate* d) { m_delegate = d; }
    PopoverControllerDelegate* delegate() const { return m_delegate.unsafeGet(); }
    Size popoverContentSize() const { return m_size; }
    void setPopoverContentSize_animated(const Size& s, bool) { m_size = s; }
    bool isPopoverVisible() const { return m_visible; }
    Rect anchorRect() const { return m_anchor; }
    unsigned arrowDirections() const { return m_directions; }

    // A view without a window cannot anchor a popover: nothing is shown.
    void presentPopoverFromRect_inView_permittedArrowDirections_animated(const Rect& rect, View* view,
                                                                         unsigned directions, bool animated);
    void presentPopoverFromBarButtonItem_permittedArrowDirections_animated(BarButtonItem* item, unsigned directions,
                                                                           bool animated);
    // By code: no delegate messages.
    void dismissPopoverAnimated(bool animated);
    // The user taps outside: should-dismiss, then did-dismiss. Answers whether it closed.
    bool userTapOutside();

    static std::vector<base::Ref<PopoverController>> visiblePopovers();
    static void dismissAllForTesting();

private:
    explicit PopoverController(ViewController* content) : m_content(*content) {}
    void show(const Rect& anchor, unsigned directions, bool animated, const char* from);
    void close(bool animated, bool byUser);
    base::Ref<ViewController> m_content;
    base::WeakDelegate<PopoverControllerDelegate> m_delegate;
    Size m_size{320, 1100};
    bool m_visible = false;
    Rect m_anchor{};
    unsigned m_directions = 0;
};

}  // namespace tk
