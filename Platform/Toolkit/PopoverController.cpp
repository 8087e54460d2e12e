/*
 * Presents, re-fills and dismisses popovers, and pairs each appearance transition it begins with
 * an end scheduled on the main run loop. Both ways of presenting meet in show, while dismissal by
 * code and a tap outside meet in close, where the byUser flag decides whether the delegate hears
 * of it. A list shared by the process holds a reference to each popover from show until close, so
 * a caller may drop its own.
 */
#include "Toolkit/PopoverController.h"

#include "Base/Once.h"
#include "Base/RunLoop.h"
#include "Toolkit/Keyboard.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/Window.h"

#include <algorithm>
#include <memory>

namespace tk {

namespace {
// The popovers on screen, kept alive until dismissed; the process reset lets them go.
std::vector<base::Ref<PopoverController>>& shown() {
    static base::OnceValue<std::unique_ptr<std::vector<base::Ref<PopoverController>>>> list;
    return *list.get([] { return std::make_unique<std::vector<base::Ref<PopoverController>>>(); });
}
}  // namespace

base::Ref<PopoverController> PopoverController::initWithContentViewController(ViewController* content) {
    KR_ASSERT(content, "A popover needs a content view controller");
    return base::adoptRef(new PopoverController(content));
}

void PopoverController::setContentViewController_animated(ViewController* content, bool animated) {
    KR_ASSERT(content, "A popover needs a content view controller");
    if (content == m_content.ptr()) return;
    // Holds the outgoing controller, because the assignment below drops the popover's reference
    // while its disappearance still has to run.
    base::Ref<ViewController> old = m_content;
    m_content = *content;
    Recorder::shared().record("popover.content", this, {{"content", content->className()}, {"animated", animated}});
    // A hidden popover only swaps the pointer; show later begins the appearance of whatever
    // content is set by then.
    if (!m_visible) return;
    old->beginAppearanceTransition_animated(false, animated);
    m_content->beginAppearanceTransition_animated(true, animated);
    // The block captures both controllers by value, so another swap before it runs cannot make it
    // end the wrong pair.
    base::RunLoop::main().schedule(animated ? kPresentationDuration : 0, [old, content = m_content] {
        old->endAppearanceTransition();
        content->endAppearanceTransition();
    });
}

void PopoverController::show(const Rect& anchor, unsigned directions, bool animated, const char* from) {
    // Presenting again first closes without animation, which removes the old list entry and sends
    // the content its disappearance; otherwise the popover would be listed twice.
    if (m_visible) close(false, false);
    m_visible = true;
    m_anchor = anchor;
    m_directions = directions;
    shown().push_back(base::Ref<PopoverController>(*this));
    Recorder::shared().record("popover.present", this,
                              {{"content", m_content->className()},
                               {"rect", valueWithRect(anchor)},
                               {"directions", int64_t(directions)},
                               {"from", from},
                               {"animated", animated}});
    m_content->beginAppearanceTransition_animated(true, animated);
    base::RunLoop::main().schedule(animated ? kPresentationDuration : 0,
                                   [content = m_content] { content->endAppearanceTransition(); });
}

void PopoverController::presentPopoverFromRect_inView_permittedArrowDirections_animated(const Rect& rect, View* view,
                                                                                        unsigned directions,
                                                                                        bool animated) {
    // A refusal leaves all state alone, so a popover that is already showing stays where it is.
    if (!view || !view->window()) {
        Recorder::shared().record("popover.refused", this, {{"reason", "no window"}});
        return;
    }
    show(view->convertRect_toView(rect, nullptr), directions, animated, "rect");
}

void PopoverController::presentPopoverFromBarButtonItem_permittedArrowDirections_animated(BarButtonItem*,
                                                                                          unsigned directions,
                                                                                          bool animated) {
    show(Rect{}, directions, animated, "barButtonItem");
}

void PopoverController::close(bool animated, bool byUser) {
    if (!m_visible) return;
    // The list may own the last reference, and erasing it below would destroy this object in the
    // middle of the method.
    base::Ref<PopoverController> keep(*this);
    // Cleared before any callback, so a nested close returns at the guard above.
    m_visible = false;
    auto& list = shown();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& p) { return p.ptr() == this; }), list.end());
    Recorder::shared().record("popover.dismiss", this, {{"byUser", byUser}, {"animated", animated}});
    m_content->beginAppearanceTransition_animated(false, animated);
    // Did-dismiss follows the end of the transition, and the delegate is looked up when the block
    // runs, so one replaced in the meantime gets the message.
    base::RunLoop::main().schedule(animated ? kPresentationDuration : 0, [keep, byUser] {
        keep->m_content->endAppearanceTransition();
        if (!byUser) return;
        auto d = keep->m_delegate.lock();
        if (auto* did = d.optional<PopoverControllerDelegate::Opt_popoverControllerDidDismissPopover>())
            did->popoverControllerDidDismissPopover(keep.ptr());
    });
}

void PopoverController::dismissPopoverAnimated(bool animated) { close(animated, false); }

bool PopoverController::userTapOutside() {
    if (!m_visible || m_content->isModalInPopover()) return false;
    // The delegate may drop the popover while answering.
    base::Ref<PopoverController> keep(*this);
    {
        // The inner scope lets go of the locked delegate before close runs.
        auto d = m_delegate.lock();
        if (auto* should = d.optional<PopoverControllerDelegate::Opt_popoverControllerShouldDismissPopover>())
            if (!should->popoverControllerShouldDismissPopover(this)) return false;
    }
    close(true, true);
    return true;
}

std::vector<base::Ref<PopoverController>> PopoverController::visiblePopovers() { return shown(); }
// Only drops the references: no transition, record or delegate message results.
void PopoverController::dismissAllForTesting() { shown().clear(); }

}  // namespace tk
