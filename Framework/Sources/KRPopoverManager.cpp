/*
 * Shows and dismisses action sheets and popovers on a tablet, and keeps a presenter anchored while
 * its window rotates or the keyboard changes. A process-wide table pairs a presenter with its
 * manager and holds both. Anchoring puts the manager in the delegate's place, remembers the real
 * delegate and listens for the window's rotation. The first rotation notice closes a visible
 * presenter and the second shows it again, while the dismissal messages in between are held back.
 * A real dismissal is passed on, after which the delegate is restored and the table entry goes.
 */
#include "KRPopoverManager.h"

#include "Base/Assert.h"
#include "Base/Once.h"
#include "Toolkit/Device.h"
#include "Toolkit/Keyboard.h"

#include <functional>
#include <map>
#include <memory>

namespace {

bool isTablet() { return tk::Device::current().userInterfaceIdiom() == tk::UserInterfaceIdiomTablet; }

// Presenter (by identity) to its manager; the entry also holds the presenter.
struct Entry {
    // A strong reference, so the address used as the key cannot pass to another object while the
    // entry exists. It also keeps a presenter alive that its opener has already let go of.
    base::Ref<base::Object> presenter;
    base::Ref<KRPopoverManager> manager;
};
using Table = std::map<const base::Object*, Entry>;

Table& table() {
    static base::OnceValue<std::unique_ptr<Table>> managers;
    return *managers.get([] { return std::make_unique<Table>(); });
}

}  // namespace

KRPopoverManager::KRPopoverManager() {
    // The keyboard observers live as long as the manager, unlike the rotation observers, which
    // come and go with each anchoring. Their blocks capture a bare this, so the destructor has to
    // remove them.
    auto& center = base::NotificationCenter::defaultCenter();
    for (const char* name : {tk::KeyboardDidShowNotification, tk::KeyboardDidHideNotification})
        center.addOwnedObserver(this, name, nullptr, [this](const base::Notification& n) { keyboardDidChange(n); });
}

KRPopoverManager::~KRPopoverManager() { base::NotificationCenter::defaultCenter().removeObservers(this); }

// The table --------------------------------------------------------------------------------------

base::RefPtr<KRPopoverManager> KRPopoverManager::existingManagerForPresenter(const base::Object* presenter) {
    Table& managers = table();
    auto it = managers.find(presenter);
    return it == managers.end() ? nullptr : base::RefPtr<KRPopoverManager>(it->second.manager.ptr());
}

base::Ref<KRPopoverManager> KRPopoverManager::managerForPresenter(base::Object* presenter) {
    KR_ASSERT(presenter, "A popover manager needs a presenter");
    // One presenter keeps one manager: anchoring it again reuses the manager, which lets
    // presenterDidDismiss notice the new anchoring.
    if (base::RefPtr<KRPopoverManager> manager = existingManagerForPresenter(presenter)) return base::Ref(*manager);
    base::Ref<KRPopoverManager> manager = base::adoptRef(new KRPopoverManager);
    table().emplace(presenter, Entry{base::Ref<base::Object>(*presenter), manager});
    return manager;
}

// Both references are released when the function returns, which may destroy the presenter and the
// manager. A caller that goes on using either must hold its own reference. A presenter with no
// entry is ignored, so removing twice does no harm.
void KRPopoverManager::removeManagerForPresenter(base::Object* presenter) {
    Table& managers = table();
    auto it = managers.find(presenter);
    if (it == managers.end()) return;
    // Let go of the entry only once it is out of the table: the manager's teardown may reach the table.
    Entry gone = std::move(it->second);
    managers.erase(it);
}

// Class operations -------------------------------------------------------------------------------

void KRPopoverManager::resignFirstResponderIfNeeded() {
    if (!isTablet()) return;
    if (base::RefPtr<tk::Window> key = tk::Window::keyWindow())
        if (base::RefPtr<tk::Responder> responder = key->firstResponder()) responder->resignFirstResponder();
    // Read after the responder has resigned: a keyboard with automatic appearance turned off that
    // is still visible is ordered out explicitly.
    tk::Keyboard& keyboard = tk::Keyboard::shared();
    if (!keyboard.automaticAppearanceEnabled() && keyboard.isVisible())
        keyboard.orderOutWithDuration(tk::Keyboard::kAnimationDuration);
}

void KRPopoverManager::actionSheet_showFromRect_inView_direction_animated(tk::ActionSheet* sheet, const tk::Rect& rect,
                                                                          tk::View* view, unsigned directions,
                                                                          bool animated) {
    if (!isTablet()) return;
    resignFirstResponderIfNeeded();
    sheet->showFromRect_inView_permittedArrowDirections_animated(rect, view, directions, animated);
}

void KRPopoverManager::actionSheet_showFromRect_inView_animated(tk::ActionSheet* sheet, const tk::Rect& rect,
                                                                tk::View* view, bool animated) {
    actionSheet_showFromRect_inView_direction_animated(sheet, rect, view, tk::PopoverArrowDirectionAny, animated);
}

void KRPopoverManager::actionSheet_showFromBarButtonItem_animated(tk::ActionSheet* sheet, tk::BarButtonItem* item,
                                                                  bool animated) {
    if (!isTablet()) return;
    resignFirstResponderIfNeeded();
    sheet->showFromBarButtonItem_animated(item, animated);
}

void KRPopoverManager::actionSheet_showFromRect_inView_animated_direction_autorotate(tk::ActionSheet* sheet,
                                                                                     const tk::Rect& rect, tk::View* view,
                                                                                     bool animated, unsigned directions,
                                                                                     bool autorotate) {
    // Checked before the table is touched. Otherwise a device that never shows the sheet would
    // still gain an entry holding it, and stopAutorotatePresenter, which also returns early there,
    // would not remove it.
    if (!isTablet()) return;
    // Anchoring comes before showing, so the manager is already the sheet's delegate when the
    // sheet appears.
    if (autorotate) managerForPresenter(sheet)->startAutorotateActionSheet_fromView(sheet, view);
    actionSheet_showFromRect_inView_direction_animated(sheet, rect, view, directions, animated);
}

void KRPopoverManager::actionSheet_showFromView_animated_direction_autorotate(tk::ActionSheet* sheet, tk::View* view,
                                                                              bool animated, unsigned directions,
                                                                              bool autorotate) {
    KR_ASSERT(view, "An action sheet needs a view to show in");
    // The arrow points at the whole view: its bounds, in its own coordinates, serve as the
    // rectangle.
    actionSheet_showFromRect_inView_animated_direction_autorotate(sheet, view->bounds(), view, animated, directions,
                                                                  autorotate);
}

void KRPopoverManager::actionSheet_showFromView_animated_autorotate(tk::ActionSheet* sheet, tk::View* view, bool animated,
                                                                    bool autorotate) {
    actionSheet_showFromView_animated_direction_autorotate(sheet, view, animated, tk::PopoverArrowDirectionAny,
                                                           autorotate);
}

void KRPopoverManager::actionSheet_showFromBarButtonItem_animated_autorotate(tk::ActionSheet* sheet,
                                                                             tk::BarButtonItem* item, bool animated,
                                                                             bool autorotate) {
    if (!isTablet()) return;
    if (autorotate) managerForPresenter(sheet)->startAutorotateActionSheet_fromBarButtonItem(sheet, item);
    actionSheet_showFromBarButtonItem_animated(sheet, item, animated);
}

void KRPopoverManager::actionSheet_dismissWithClickedButtonIndex_animated(tk::ActionSheet* sheet, int64_t index,
                                                                          bool animated) {
    if (!isTablet()) return;
    // The table may hold the last reference to the sheet, and its entry can go during the
    // dismissal or in the stop below.
    base::Ref<tk::ActionSheet> keep(*sheet);
    sheet->dismissWithClickedButtonIndex_animated(index, animated);
    // If the dismissal message came during the call, presenterDidDismiss may have removed the
    // entry already, and this finds nothing to do. Otherwise the stop hands the sheet back to its
    // real delegate.
    stopAutorotatePresenter(sheet);
}

void KRPopoverManager::dismissPopoverForActionSheet(tk::ActionSheet* sheet) {
    if (!isTablet()) return;
    base::Ref<tk::ActionSheet> keep(*sheet);
    // A popover is dismissed only if the manager filed under this sheet is keeping one. That call
    // ends the anchoring filed under the popover, so the sheet's own entry still needs the stop
    // below.
    if (base::RefPtr<KRPopoverManager> manager = existingManagerForPresenter(sheet))
        if (base::RefPtr<tk::PopoverController> popover = manager->m_autorotatePopoverController)
            popoverController_dismissPopoverAnimated(popover.get(), true);
    stopAutorotatePresenter(sheet);
}

void KRPopoverManager::popoverController_presentPopoverFromRect_inView_permittedArrowDirections_animated(
    tk::PopoverController* popover, const tk::Rect& rect, tk::View* view, unsigned directions, bool animated) {
    if (!isTablet()) return;
    resignFirstResponderIfNeeded();
    popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(rect, view, directions, animated);
}

void KRPopoverManager::popoverController_presentPopoverFromView_permittedArrowDirections_animated_representDelegate(
    tk::PopoverController* popover, tk::View* view, unsigned directions, bool animated,
    KRPopoverRepresentDelegate* representDelegate) {
    if (!isTablet()) return;
    KR_ASSERT(view, "A popover needs a view to point at");
    // The popover is anchored first, so its delegate is already in place when it is presented. The
    // same view and directions go to both calls, which lets a later showing match this one.
    managerForPresenter(popover)
        ->startAutorotatePopoverController_showFromView_permittedArrowDirections_representDelegate(
            popover, view, directions, representDelegate);
    popoverController_presentPopoverFromRect_inView_permittedArrowDirections_animated(popover, view->bounds(), view,
                                                                                      directions, animated);
}

void KRPopoverManager::popoverController_dismissPopoverAnimated(tk::PopoverController* popover, bool animated) {
    if (!isTablet()) return;
    base::Ref<tk::PopoverController> keep(*popover);
    popover->dismissPopoverAnimated(animated);
    // The delegate found here may be the popover's manager, which relays the message to the real
    // delegate. A delegate that does not implement the message is skipped.
    if (auto* told =
            base::implements<KRPopoverDismissalDelegate::Opt_kr_PopoverDidDismissProgramatically>(popover->delegate())) {
        // Holds the delegate through its own handler, which may release it.
        base::RefPtr<base::Object> keepDelegate = dynamic_cast<base::Object*>(told);
        told->_kr_PopoverDidDismissProgramatically(popover);
    }
    stopAutorotatePresenter(popover);
}

void KRPopoverManager::stopAutorotatePresenter(base::Object* presenter) {
    if (!isTablet()) return;
    // Stopping comes before removal: the presenter gets its real delegate back while the manager
    // still knows it, and only then may the manager be destroyed. With no entry both steps do
    // nothing.
    if (base::RefPtr<KRPopoverManager> manager = existingManagerForPresenter(presenter)) manager->stopAutorotate();
    removeManagerForPresenter(presenter);
}

// Keeping a presenter anchored -------------------------------------------------------------------

void KRPopoverManager::startAutorotatePopoverController_showFromView_permittedArrowDirections_representDelegate(
    tk::PopoverController* popover, tk::View* view, unsigned directions, KRPopoverRepresentDelegate* representDelegate) {
    // An earlier anchoring must be undone first. The popover's delegate would otherwise still be
    // this manager, which would record itself as the real delegate and forward messages to itself
    // without end.
    if (autorotates()) stopAutorotate();
    // A view outside a window gives no window to observe, so nothing is anchored. Any earlier
    // anchoring has already been stopped by then.
    if (!view || !view->window()) return;
    // Numbers the anchoring, so that presenterDidDismiss can tell whether the real delegate
    // started a new one while it was being told.
    ++m_generation;
    // Read before setDelegate replaces it; in the other order the real delegate would be lost.
    m_realPopoverDelegate = popover->delegate();
    popover->setDelegate(this);
    m_autorotateView = view;
    m_autorotateDirrections = directions;
    m_autorotatePopoverController = popover;
    m_representDelegate = representDelegate;
    startObservingRotationOfWindow(view->window());
}

void KRPopoverManager::startAutorotateActionSheet_fromView(tk::ActionSheet* sheet, tk::View* view) {
    if (autorotates()) stopAutorotate();
    if (!view || !view->window()) return;
    m_autorotateView = view;
    keepActionSheet(sheet, view->window());
}

void KRPopoverManager::startAutorotateActionSheet_fromBarButtonItem(tk::ActionSheet* sheet, tk::BarButtonItem* item) {
    if (autorotates()) stopAutorotate();
    // The window is not asked of the bar button item; the key window at this moment is the one
    // observed. No view is kept, which is how windowDidRotate knows to show the sheet from the
    // item.
    tk::Window* key = tk::Window::keyWindow();
    if (!key || !item) return;
    m_autorotateBarButtonItem = item;
    keepActionSheet(sheet, key);
}

// The shared end of both action sheet starts. The caller must have stopped any earlier anchoring
// and set the view or the item, since this records only the sheet, its delegate and the window to
// observe.
void KRPopoverManager::keepActionSheet(tk::ActionSheet* sheet, tk::Window* window) {
    ++m_generation;
    m_realSheetDelegate = sheet->delegate();
    sheet->setDelegate(this);
    m_autorotateActionSheet = sheet;
    startObservingRotationOfWindow(window);
}

void KRPopoverManager::stopAutorotate() {
    if (!autorotates()) return;
    // Keeps the manager alive to the last assignment, in case restoring the delegate or clearing a
    // field releases it.
    base::Ref<KRPopoverManager> keep(*this);
    stopObservingRotation();
    // Has to run before the presenter fields are cleared, because it finds through them the object
    // whose delegate is restored.
    revertDelegate();
    m_autorotateView = nullptr;
    m_autorotateResponder = nullptr;
    m_autorotateBarButtonItem = nullptr;
    m_autorotateDirrections = 0;
    m_autorotatePopoverController = nullptr;
    m_representDelegate = nullptr;
    m_autorotateActionSheet = nullptr;
    // A stop between the rotation notices never hears the second one.
    m_rotating = false;
    // Cleared along with m_rotating so that a later anchoring starts clean: a stale m_rotating
    // would swallow its dismissal messages, and a stale value here could show a presenter again
    // that no rotation had closed.
    m_closedForRotation = false;
}

base::Object* KRPopoverManager::delegateOwner() const {
    if (m_autorotatePopoverController) return m_autorotatePopoverController.get();
    return m_autorotateActionSheet.get();
}

void KRPopoverManager::revertDelegate() {
    // The delegate is put back only while the manager still holds the place, so one set by other
    // code in the meantime is not overwritten. This also makes a second call harmless, as when
    // presenterDidDismiss reverts and stopAutorotate then reverts again.
    if (m_autorotatePopoverController && m_autorotatePopoverController->delegate() == this)
        m_autorotatePopoverController->setDelegate(m_realPopoverDelegate.unsafeGet());
    if (m_autorotateActionSheet && m_autorotateActionSheet->delegate() == this)
        m_autorotateActionSheet->setDelegate(m_realSheetDelegate.unsafeGet());
    m_realPopoverDelegate = nullptr;
    m_realSheetDelegate = nullptr;
}

tk::Window* KRPopoverManager::observedWindow() const {
    // Looked up at the time of use, since the view may have left its window since anchoring; the
    // key window then stands in.
    if (m_autorotateView && m_autorotateView->window()) return m_autorotateView->window();
    return tk::Window::keyWindow();
}

void KRPopoverManager::startObservingRotationOfWindow(tk::Window* window) {
    auto& center = base::NotificationCenter::defaultCenter();
    // Passing the window limits the notices to that window's rotations. The blocks capture a bare
    // this, and stopObservingRotation or the destructor takes them away.
    center.addOwnedObserver(this, tk::WindowWillRotateNotification, window,
                            [this](const base::Notification& n) { windowWillRotate(n); });
    center.addOwnedObserver(this, tk::WindowDidRotateNotification, window,
                            [this](const base::Notification& n) { windowDidRotate(n); });
}

void KRPopoverManager::stopObservingRotation() {
    // Every rotation notice to this manager, whichever window it came from.
    auto& center = base::NotificationCenter::defaultCenter();
    // Removal goes by name, so the keyboard observers added in the constructor stay.
    center.removeObservers(this, tk::WindowWillRotateNotification);
    center.removeObservers(this, tk::WindowDidRotateNotification);
}

// Rotation and the keyboard ----------------------------------------------------------------------

void KRPopoverManager::windowWillRotate(const base::Notification&) {
    base::Ref<KRPopoverManager> keep(*this);
    // Set before anything is closed. The dismissals below can send did-dismiss messages back to
    // this manager, and without the flag they would count as final and end the anchoring in
    // mid-rotation.
    m_rotating = true;
    m_closedForRotation = false;
    if (base::RefPtr<tk::PopoverController> popover = m_autorotatePopoverController) {
        // A popover that is already closed leaves m_closedForRotation false, so windowDidRotate
        // will not open it.
        if (!popover->isPopoverVisible()) return;
        // Forgets the responder of an earlier rotation, so that only one found inside the popover
        // now can be restored.
        m_autorotateResponder = nullptr;
        // The responder inside the popover's content is brought back after the rotation. This
        // toolkit's popover takes nothing from the keyboard as it closes, so the keyboard stays.
        if (tk::Window* window = observedWindow())
            if (auto* view = dynamic_cast<tk::View*>(window->firstResponder()))
                if (popover->contentViewController()->isViewLoaded() &&
                    view->isDescendantOfView(popover->contentViewController()->view()))
                    m_autorotateResponder = view;
        m_closedForRotation = true;
        popover->dismissPopoverAnimated(false);
    } else if (base::RefPtr<tk::ActionSheet> sheet = m_autorotateActionSheet) {
        if (!sheet->isVisible()) return;
        m_closedForRotation = true;
        // The cancel button's index: no other button of the sheet may be taken as chosen.
        sheet->dismissWithClickedButtonIndex_animated(sheet->cancelButtonIndex(), false);
    }
}

void KRPopoverManager::windowDidRotate(const base::Notification&) {
    base::Ref<KRPopoverManager> keep(*this);
    // Taken into a local and cleared at once, so one closing leads to at most one showing.
    bool reshow = m_closedForRotation;
    m_closedForRotation = false;
    base::RefPtr<tk::View> anchor = m_autorotateView;
    if (m_autorotatePopoverController) {
        // The opener may name another view to point at, for instance when the rotation has rebuilt
        // the layout. The answer serves this showing only; m_autorotateView is left as it was.
        auto delegate = m_representDelegate.lock();
        if (delegate) {
            base::RefPtr<tk::View> represented = delegate->viewToRepresentPopover(m_autorotatePopoverController.get());
            // A view in no window cannot anchor anything: the kept view serves.
            if (represented && represented->window()) anchor = represented;
        }
    }
    if (reshow) {
        // The field is read again because the represent delegate has just run and may have ended
        // the anchoring.
        if (!m_autorotatePopoverController) {
            if (base::RefPtr<tk::ActionSheet> sheet = m_autorotateActionSheet) {
                if (anchor) sheet->showFromRect_inView_animated(anchor->bounds(), anchor.get(), true);
                else if (m_autorotateBarButtonItem)
                    sheet->showFromBarButtonItem_animated(m_autorotateBarButtonItem.get(), true);
            }
        } else if (anchor) {
            base::Ref<tk::PopoverController> popover(*m_autorotatePopoverController);
            // The responder is restored before the popover is presented, and exchange empties the
            // field so that it is used once.
            if (base::RefPtr<tk::Responder> responder = std::exchange(m_autorotateResponder, nullptr))
                responder->becomeFirstResponder();
            popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(anchor->bounds(), anchor.get(),
                                                                                     m_autorotateDirrections, true);
        }
    }
    // Cleared last, so a dismissal message arriving while the presenter is shown again is still
    // held back. From here on a dismissal is final.
    m_rotating = false;
}

void KRPopoverManager::keyboardDidChange(const base::Notification&) {
    base::RefPtr<tk::PopoverController> popover = m_autorotatePopoverController;
    // Only a popover still on screen: one closed elsewhere stays closed.
    if (!popover || !popover->isPopoverVisible() || !m_autorotateView) return;
    base::Ref<KRPopoverManager> keep(*this);
    // Presenting a visible popover again places it anew for the space the keyboard has left or
    // taken. The kept view and directions are used without asking the represent delegate, and
    // action sheets are not moved.
    popover->presentPopoverFromRect_inView_permittedArrowDirections_animated(
        m_autorotateView->bounds(), m_autorotateView.get(), m_autorotateDirrections, true);
}

// Delegate messages ------------------------------------------------------------------------------

void KRPopoverManager::presenterDidDismiss(base::Object* presenter, const std::function<void()>& tellRealDelegate,
                                           bool implemented) {
    base::Ref<KRPopoverManager> keep(*this);
    base::Ref<base::Object> keepPresenter(*presenter);
    // Suppose the count is 1 here. If the real delegate presents the same popover again with
    // anchoring, the same manager starts over and the count becomes 2, so the check below returns
    // and the new anchoring and its entry survive.
    uint64_t generation = m_generation;
    if (implemented) {
        // The real delegate is back in place before it is told, so it finds the presenter in its
        // own hands. If it sets a different delegate in its handler, the later stopAutorotate
        // leaves that one alone.
        revertDelegate();
        tellRealDelegate();
    }
    // The real delegate may have anchored the presenter again; that anchoring stays.
    if (m_generation != generation) return;
    stopAutorotate();
    // The final dismissal: the table lets go of the presenter and of this manager.
    if (existingManagerForPresenter(presenter).get() == this) removeManagerForPresenter(presenter);
}

bool KRPopoverManager::popoverControllerShouldDismissPopover(tk::PopoverController* popover) {
    auto real = m_realPopoverDelegate.lock();
    if (auto* d = real.optional<tk::PopoverControllerDelegate::Opt_popoverControllerShouldDismissPopover>())
        return d->popoverControllerShouldDismissPopover(popover);
    // With no real delegate, or one that does not implement the question, the popover may close.
    return true;
}

void KRPopoverManager::popoverControllerDidDismissPopover(tk::PopoverController* popover) {
    // The popover was closed for the rotation and is due back, so the real delegate hears nothing
    // and the anchoring goes on.
    if (m_rotating) return;
    // The lock must outlive the call below: presenterDidDismiss clears m_realPopoverDelegate
    // before it uses d. When d is null, implemented is false and the block never runs.
    auto real = m_realPopoverDelegate.lock();
    auto* d = real.optional<tk::PopoverControllerDelegate::Opt_popoverControllerDidDismissPopover>();
    presenterDidDismiss(
        popover, [&] { d->popoverControllerDidDismissPopover(popover); }, d != nullptr);
}

// Only relays. The anchoring is ended by popoverController_dismissPopoverAnimated, which sends
// this message and then stops the presenter.
void KRPopoverManager::_kr_PopoverDidDismissProgramatically(tk::PopoverController* popover) {
    auto real = m_realPopoverDelegate.lock();
    if (auto* d = base::implements<KRPopoverDismissalDelegate::Opt_kr_PopoverDidDismissProgramatically>(real.get()))
        d->_kr_PopoverDidDismissProgramatically(popover);
}

// A click is passed on and changes nothing here; the anchoring lasts until the sheet reports that
// it has gone.
void KRPopoverManager::actionSheet_clickedButtonAtIndex(tk::ActionSheet* sheet, int64_t index) {
    auto real = m_realSheetDelegate.lock();
    if (auto* d = real.optional<tk::ActionSheetDelegate::Opt_actionSheet_clickedButtonAtIndex>())
        d->actionSheet_clickedButtonAtIndex(sheet, index);
}

void KRPopoverManager::actionSheet_willDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) {
    // The dismissal this manager makes for a rotation is not reported.
    if (m_rotating) return;
    // The anchoring stays in place at this point, because the did-dismiss message still has to
    // pass through this manager.
    auto real = m_realSheetDelegate.lock();
    if (auto* d = real.optional<tk::ActionSheetDelegate::Opt_actionSheet_willDismissWithButtonIndex>())
        d->actionSheet_willDismissWithButtonIndex(sheet, index);
}

void KRPopoverManager::actionSheet_didDismissWithButtonIndex(tk::ActionSheet* sheet, int64_t index) {
    // Mirrors the popover's case: a sheet closed for a rotation keeps its anchoring, and any other
    // dismissal is reported once and then ends it.
    if (m_rotating) return;
    auto real = m_realSheetDelegate.lock();
    auto* d = real.optional<tk::ActionSheetDelegate::Opt_actionSheet_didDismissWithButtonIndex>();
    presenterDidDismiss(
        sheet, [&] { d->actionSheet_didDismissWithButtonIndex(sheet, index); }, d != nullptr);
}
