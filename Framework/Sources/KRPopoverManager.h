#pragma once
// Presents the legacy card's action sheets and popovers on the tablet and, on
// request, keeps each one anchored: closed before the window rotates and shown
// again at the same anchor afterwards (a popover opened with a represent
// delegate follows the view that delegate answers), and a visible popover
// presented again after the keyboard shows or hides.
//
// One manager serves one presenter (a popover or a sheet). A process-wide
// table, made on first use, holds each manager and its presenter from the
// first managerForPresenter until the entry is removed: by
// removeManagerForPresenter, the dismissing class operations,
// stopAutorotatePresenter, or the user's dismissal of an anchored presenter.
//
// While it keeps a presenter anchored the manager is the presenter's delegate
// and passes every message on to the presenter's own delegate (the real
// delegate). It keeps two to itself: a dismissal it made for a rotation is
// not reported (a sheet closes with its cancel button's index, which the
// toolkit reports as no click), and a dismissal at any other time gives the
// presenter its real delegate back before passing the message on.
//
// Every presenting and dismissing class operation acts only on the tablet
// idiom; on the phone idiom they do nothing (callers show their sheets
// themselves). managerForPresenter and removeManagerForPresenter work on
// every idiom. Main thread only.

#include "Base/NotificationCenter.h"
#include "Base/Object.h"
#include "Base/Protocol.h"
#include "Toolkit/ActionSheet.h"
#include "Toolkit/BarButtonItem.h"
#include "Toolkit/PopoverController.h"
#include "Toolkit/Window.h"

#include <functional>

// Answers, after a rotation, the view to anchor a popover at.
class KRPopoverRepresentDelegate : public base::Protocol {
public:
    virtual base::RefPtr<tk::View> viewToRepresentPopover(tk::PopoverController* popover) = 0;
};

// A message a popover's delegate may implement: the popover was dismissed by
// KRPopoverManager::popoverController_dismissPopoverAnimated.
class KRPopoverDismissalDelegate : public base::Protocol {
public:
    struct Opt_kr_PopoverDidDismissProgramatically {
        virtual ~Opt_kr_PopoverDidDismissProgramatically() = default;
        virtual void _kr_PopoverDidDismissProgramatically(tk::PopoverController* popover) = 0;
    };
};

class KRPopoverManager final : public base::Object,
                               public tk::PopoverControllerDelegate,
                               public tk::PopoverControllerDelegate::Opt_popoverControllerShouldDismissPopover,
                               public tk::PopoverControllerDelegate::Opt_popoverControllerDidDismissPopover,
                               public KRPopoverDismissalDelegate::Opt_kr_PopoverDidDismissProgramatically,
                               public tk::ActionSheetDelegate,
                               public tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex,
                               public tk::ActionSheetDelegate::Opt_actionSheet_willDismissWithButtonIndex,
                               public tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex {
public:
    ~KRPopoverManager() override;

    // Class operations (tablet idiom only, unless said otherwise).

    // The key window's first responder resigns; with the automatic keyboard
    // off, a keyboard still on screen is ordered out.
    static void resignFirstResponderIfNeeded();
    static void actionSheet_showFromRect_inView_direction_animated(tk::ActionSheet* sheet, const tk::Rect& rect,
                                                                   tk::View* view, unsigned directions, bool animated);
    static void actionSheet_showFromRect_inView_animated(tk::ActionSheet* sheet, const tk::Rect& rect, tk::View* view,
                                                         bool animated);
    static void actionSheet_showFromBarButtonItem_animated(tk::ActionSheet* sheet, tk::BarButtonItem* item,
                                                           bool animated);
    static void actionSheet_showFromRect_inView_animated_direction_autorotate(tk::ActionSheet* sheet,
                                                                              const tk::Rect& rect, tk::View* view,
                                                                              bool animated, unsigned directions,
                                                                              bool autorotate);
    static void actionSheet_showFromView_animated_direction_autorotate(tk::ActionSheet* sheet, tk::View* view,
                                                                       bool animated, unsigned directions,
                                                                       bool autorotate);
    static void actionSheet_showFromView_animated_autorotate(tk::ActionSheet* sheet, tk::View* view, bool animated,
                                                             bool autorotate);
    static void actionSheet_showFromBarButtonItem_animated_autorotate(tk::ActionSheet* sheet, tk::BarButtonItem* item,
                                                                      bool animated, bool autorotate);
    static void actionSheet_dismissWithClickedButtonIndex_animated(tk::ActionSheet* sheet, int64_t index, bool animated);
    static void dismissPopoverForActionSheet(tk::ActionSheet* sheet);
    static void popoverController_presentPopoverFromRect_inView_permittedArrowDirections_animated(
        tk::PopoverController* popover, const tk::Rect& rect, tk::View* view, unsigned directions, bool animated);
    static void popoverController_presentPopoverFromView_permittedArrowDirections_animated_representDelegate(
        tk::PopoverController* popover, tk::View* view, unsigned directions, bool animated,
        KRPopoverRepresentDelegate* representDelegate);
    static void popoverController_dismissPopoverAnimated(tk::PopoverController* popover, bool animated);
    static void stopAutorotatePresenter(base::Object* presenter);
    // Every idiom: the presenter's manager, made and entered when there is none.
    static base::Ref<KRPopoverManager> managerForPresenter(base::Object* presenter);
    // Every idiom: the entry goes, releasing the presenter and its manager.
    static void removeManagerForPresenter(base::Object* presenter);

    // Keeping one presenter anchored; a second start stops the first. A view
    // in no window (or, for an item, no key window) starts nothing.
    void startAutorotatePopoverController_showFromView_permittedArrowDirections_representDelegate(
        tk::PopoverController* popover, tk::View* view, unsigned directions,
        KRPopoverRepresentDelegate* representDelegate);
    void startAutorotateActionSheet_fromView(tk::ActionSheet* sheet, tk::View* view);
    void startAutorotateActionSheet_fromBarButtonItem(tk::ActionSheet* sheet, tk::BarButtonItem* item);
    void stopAutorotate();
    bool autorotates() const { return m_autorotateView || m_autorotateBarButtonItem; }
    // The kept popover, else the kept sheet.
    base::Object* delegateOwner() const;
    void revertDelegate();
    tk::Window* observedWindow() const;
    void startObservingRotationOfWindow(tk::Window* window);
    void stopObservingRotation();

    tk::View* autorotateView() const { return m_autorotateView.get(); }
    tk::Responder* autorotateResponder() const { return m_autorotateResponder.get(); }
    tk::BarButtonItem* autorotateBarButtonItem() const { return m_autorotateBarButtonItem.get(); }
    unsigned autorotateDirrections() const { return m_autorotateDirrections; }
    tk::PopoverController* autorotatePopoverController() const { return m_autorotatePopoverController.get(); }
    tk::ActionSheet* autorotateActionSheet() const { return m_autorotateActionSheet.get(); }
    KRPopoverRepresentDelegate* representDelegate() const { return m_representDelegate.unsafeGet(); }
    bool isRotating() const { return m_rotating; }

    // Notification handlers.
    void windowWillRotate(const base::Notification& notification);
    void windowDidRotate(const base::Notification& notification);
    void keyboardDidChange(const base::Notification& notification);

    // Delegate messages (the rest are passed on to the real delegate).
    bool popoverControllerShouldDismissPopover(tk::PopoverController* popover) override;
    void popoverControllerDidDismissPopover(tk::PopoverController* popover) override;
    void _kr_PopoverDidDismissProgramatically(tk::PopoverController* popover) override;
    void actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) override;
    void actionSheet_willDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;
    void actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) override;

private:
    KRPopoverManager();
    static base::RefPtr<KRPopoverManager> existingManagerForPresenter(const base::Object* presenter);
    // Stands in for the sheet's delegate and follows the window's rotations (the anchor is set).
    void keepActionSheet(tk::ActionSheet* sheet, tk::Window* window);
    // The user's (or anyone's but this manager's) dismissal of the kept presenter.
    void presenterDidDismiss(base::Object* presenter, const std::function<void()>& tellRealDelegate, bool implemented);

    base::RefPtr<tk::View> m_autorotateView;
    base::RefPtr<tk::Responder> m_autorotateResponder;
    base::RefPtr<tk::BarButtonItem> m_autorotateBarButtonItem;
    unsigned m_autorotateDirrections = 0;
    base::RefPtr<tk::PopoverController> m_autorotatePopoverController;
    base::RefPtr<tk::ActionSheet> m_autorotateActionSheet;
    base::WeakDelegate<KRPopoverRepresentDelegate> m_representDelegate;
    base::WeakDelegate<tk::PopoverControllerDelegate> m_realPopoverDelegate;
    base::WeakDelegate<tk::ActionSheetDelegate> m_realSheetDelegate;
    bool m_rotating = false;
    // Whether the kept presenter was on screen when this manager closed it for a rotation.
    bool m_closedForRotation = false;
    // Counts starts, so that a dismissal does not stop anchoring its real delegate began anew.
    uint64_t m_generation = 0;
};
