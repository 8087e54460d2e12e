/*
 * Keeps the tree of views and what hangs on it: geometry, window changes, layout, constraints,
 * gestures and the responder chain. A parent holds references to its subviews, while the way up is
 * a plain link that is cleared on removal or when the parent dies. Changes of size, content or
 * constraints set flags and post one pass to the main run loop, which solves constraints, lays out
 * the view and then goes down to its subviews. Callbacks can change the tree, so walks that call
 * out go over a copy of the subview list, and views being moved are held by a local reference.
 */
#include "Toolkit/Device.h"
#include "Toolkit/View.h"

#include "Base/Assert.h"
#include "Base/Format.h"
#include "Base/RunLoop.h"
#include "Toolkit/Application.h"
#include "Toolkit/ConstraintLayout.h"
#include "Toolkit/GestureRecognizer.h"
#include "Toolkit/LayoutConstraint.h"
#include "Toolkit/Recorder.h"
#include "Toolkit/ViewController.h"
#include "Toolkit/Window.h"

#include <algorithm>

namespace tk {

namespace {
UserInterfaceLayoutDirection g_defaultDirection = UserInterfaceLayoutDirectionLeftToRight;
}

View::View(const Rect& frame) : m_frame(frame), m_bounds{Point{}, frame.size}, m_layer(Layer::layer()) {}

View::~View() {
    // Subviews and recognisers can outlive this view when others hold them, so their links back
    // are cleared here.
    for (auto& sub : m_subviews) sub->m_superview = nullptr;
    for (auto& g : m_gestures) g->setViewInternal(nullptr);
}

// The bounds take the new size but keep their origin, so a scrolled view stays scrolled. A pure
// move asks for no layout.
void View::setFrame(const Rect& frame) {
    Size old = m_bounds.size;
    m_frame = frame;
    m_bounds.size = frame.size;
    if (!(old == frame.size)) boundsSizeDidChange(old);
}

void View::setBounds(const Rect& bounds) {
    Size old = m_bounds.size;
    // The centre comes from the old frame, so it must be read before the frame is replaced. A
    // frame of (10, 10, 100, 50) given bounds of 60 by 30 keeps its centre (60, 35) and becomes
    // (30, 20, 60, 30).
    Point c = center();
    m_bounds = bounds;
    m_frame = makeRect(c.x - bounds.size.width / 2, c.y - bounds.size.height / 2, bounds.size.width, bounds.size.height);
    if (!(old == bounds.size)) boundsSizeDidChange(old);
}

void View::boundsSizeDidChange(const Size& oldSize) {
    setNeedsLayout();
    if (m_contentMode == ViewContentModeRedraw) setNeedsDisplay();
    if (m_autoresizesSubviews) autoresizeSubviews(oldSize);
}

// Splits the change of each dimension evenly among its flexible parts. If the parent grows from
// 100 to 130 wide, a subview at x 10, 50 wide, with a flexible left margin and width gets 15 for
// each: x 25, width 65. A flexible right margin takes its share without touching the frame.
void View::autoresizeSubviews(const Size& oldSize) {
    float dw = m_bounds.size.width - oldSize.width;
    float dh = m_bounds.size.height - oldSize.height;
    for (auto& sub : std::vector<base::Ref<View>>(m_subviews)) {
        unsigned mask = sub->m_autoresizingMask;
        if (!mask) continue;
        Rect f = sub->m_frame;
        auto share = [](float delta, bool a, bool b, bool c, float& pa, float& pb) {
            int n = int(a) + int(b) + int(c);
            if (!n) return;
            float part = delta / float(n);
            if (a) pa += part;
            if (b) pb += part;
        };
        float left = 0, width = 0;
        share(dw, mask & ViewAutoresizingFlexibleLeftMargin, mask & ViewAutoresizingFlexibleWidth,
              mask & ViewAutoresizingFlexibleRightMargin, left, width);
        float top = 0, height = 0;
        share(dh, mask & ViewAutoresizingFlexibleTopMargin, mask & ViewAutoresizingFlexibleHeight,
              mask & ViewAutoresizingFlexibleBottomMargin, top, height);
        if (left || width || top || height)
            sub->setFrame(makeRect(f.origin.x + left, f.origin.y + top, f.size.width + width, f.size.height + height));
    }
}

Point View::center() const { return Point{midX(m_frame), midY(m_frame)}; }

void View::setCenter(const Point& c) {
    setFrame(
        makeRect(c.x - m_frame.size.width / 2, c.y - m_frame.size.height / 2, m_frame.size.width, m_frame.size.height));
}

// Hierarchy ----------------------------------------------------------------

size_t View::indexOfSubview(const View* view) const {
    // A view that is not a subview gives the size of the list, which callers test for as "not
    // found".
    for (size_t i = 0; i < m_subviews.size(); ++i)
        if (m_subviews[i].ptr() == view) return i;
    return m_subviews.size();
}

Window* View::window() const {
    const View* v = this;
    while (v && !v->m_isWindow) v = v->m_superview;
    return const_cast<Window*>(static_cast<const Window*>(v));
}

// Runs while the view is still in its old place, so `window()` gives the window being left. A
// first responder that is leaving loses that role without being asked, as it cannot refuse to go.
// The view is told before its subviews.
void View::notifyWillMoveToWindow(Window* newWindow) {
    Window* current = window();
    if (current && current != newWindow && current->firstResponder() == this) {
        current->setFirstResponder(nullptr);
        didResignFirstResponder();
    }
    willMoveToWindow(newWindow);
    for (auto& sub : std::vector<base::Ref<View>>(m_subviews)) sub->notifyWillMoveToWindow(newWindow);
}

void View::notifyDidMoveToWindow() {
    didMoveToWindow();
    for (auto& sub : std::vector<base::Ref<View>>(m_subviews)) sub->notifyDidMoveToWindow();
}

void View::insertSubviewAt(View* view, size_t index) {
    KR_ASSERT(view, "A subview must not be nil");
    KR_ASSERT(view != this && !isDescendantOfView(view), "A view cannot be added inside itself");
    base::Ref<View> keep(*view);
    // A view already in this parent is only reordered, with no callbacks. The index counts the
    // list after the view is taken out: moving a in [a, b, c] to index 2 gives [b, c, a].
    if (view->m_superview == this) {
        size_t at = indexOfSubview(view);
        m_subviews.erase(m_subviews.begin() + long(at));
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + long(index), keep);
        return;
    }
    // Both windows are read before anything moves, as detaching cuts the path `window()` follows.
    // The "will" calls come before the change and the "did" calls after it, and window calls are
    // left out when the window stays the same.
    Window* oldWindow = view->window();
    Window* newWindow = window();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) view->notifyWillMoveToWindow(newWindow);
    if (view->m_superview) view->detachFromSuperview(true);
    // Clamped only now, since the callbacks above may have changed the list.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + long(index), keep);
    view->m_superview = this;
    if (oldWindow != newWindow) view->notifyDidMoveToWindow();
    view->didMoveToSuperview();
    didAddSubview(view);
}

// Needs a superview. `notify` is false when the caller has already told the parent. The erase may
// drop the last reference to this view, so callers hold one of their own.
void View::detachFromSuperview(bool notify) {
    View* parent = m_superview;
    if (notify) parent->willRemoveSubview(this);
    size_t at = parent->indexOfSubview(this);
    m_superview = nullptr;
    if (at < parent->m_subviews.size()) parent->m_subviews.erase(parent->m_subviews.begin() + long(at));
}

void View::addSubview(View* view) { insertSubviewAt(view, m_subviews.size()); }
void View::insertSubview_atIndex(View* view, size_t index) { insertSubviewAt(view, index); }

void View::insertSubview_aboveSubview(View* view, View* sibling) {
    size_t at = indexOfSubview(sibling);
    insertSubviewAt(view, at < m_subviews.size() ? at + 1 : m_subviews.size());
    if (view->m_superview == this && at < m_subviews.size() && indexOfSubview(view) < indexOfSubview(sibling))
        insertSubviewAt(view, indexOfSubview(sibling) + 1);
}

void View::insertSubview_belowSubview(View* view, View* sibling) {
    size_t at = indexOfSubview(sibling);
    insertSubviewAt(view, at < m_subviews.size() ? at : 0);
    // Taking the view out shifts a sibling that was behind it in the list. With [v, a, b] and
    // sibling b, the first insert at 2 gives [a, b, v]; this second one, at b's index 1, gives [a,
    // v, b].
    if (indexOfSubview(view) > indexOfSubview(sibling) && indexOfSubview(sibling) < m_subviews.size())
        insertSubviewAt(view, indexOfSubview(sibling));
}

void View::bringSubviewToFront(View* view) {
    // An index one past the end is fine here: the insert clamps it once the view is out of the
    // list.
    if (view && view->m_superview == this) insertSubviewAt(view, m_subviews.size());
}

void View::sendSubviewToBack(View* view) {
    if (view && view->m_superview == this) insertSubviewAt(view, 0);
}

void View::removeFromSuperview() {
    if (!m_superview) return;
    // The parent may hold the last reference, and callbacks still run on this view after it is
    // detached.
    base::Ref<View> keep(*this);
    Window* oldWindow = window();
    m_superview->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWillMoveToWindow(nullptr);
    detachFromSuperview(false);
    if (oldWindow) notifyDidMoveToWindow();
    didMoveToSuperview();
}

// A view counts as its own descendant, which `endEditing` relies on when the view itself is first
// responder.
bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->m_superview)
        if (v == view) return true;
    return false;
}

View* View::viewWithTag(int64_t tag) const {
    if (m_tag == tag) return const_cast<View*>(this);
    for (auto& sub : m_subviews)
        if (View* found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

// State ----------------------------------------------------------------------

void View::setBackgroundColor(base::RefPtr<Color> color) { m_backgroundColor = std::move(color); }

// The nearest colour set on the way up wins, so clearing a view's own colour makes it inherit
// again.
base::Ref<Color> View::tintColor() const {
    for (const View* v = this; v; v = v->m_superview)
        if (v->m_tintColor) return base::Ref<Color>(*v->m_tintColor);
    return Color::systemTintColor();
}

void View::setTintColor(base::RefPtr<Color> color) {
    m_tintColor = std::move(color);
    propagateTintColorChange();
}

void View::propagateTintColorChange() {
    tintColorDidChange();
    // A subview with its own colour is skipped with everything below it, because the lookup from
    // there stops at that colour.
    for (auto& sub : std::vector<base::Ref<View>>(m_subviews))
        if (!sub->m_tintColor) sub->propagateTintColorChange();
}

UserInterfaceLayoutDirection View::effectiveUserInterfaceLayoutDirection() const {
    // Not inherited from the superview. The default is read at each call, so a new one reaches
    // every view without a direction of its own.
    return m_direction.value_or(g_defaultDirection);
}
void View::setDefaultLayoutDirection(UserInterfaceLayoutDirection d) { g_defaultDirection = d; }
UserInterfaceLayoutDirection View::defaultLayoutDirection() { return g_defaultDirection; }

TraitCollection View::traitCollection() const {
    TraitCollection t;
    t.userInterfaceIdiom = Device::current().userInterfaceIdiom();
    Screen* s = screen();
    // Outside a window there is no screen, and the scale is 0.
    t.displayScale = s ? s->scale() : 0;
    return t;
}

Screen* View::screen() const { return window() ? &Screen::mainScreen() : nullptr; }

// Display and layout ------------------------------------------------------------

void View::setNeedsDisplay() { ++m_needsDisplayCount; }

void View::setNeedsLayout() {
    m_needsLayout = true;
    scheduleLayoutPass();
}

void View::scheduleLayoutPass() {
    // Many requests before the run loop gets to them share one posted pass. The weak pointer lets
    // the view die in the meantime.
    if (m_layoutScheduled) return;
    m_layoutScheduled = true;
    base::RunLoop::main().post([weak = base::WeakPtr<View>(this)] {
        if (auto view = weak.get()) {
            // Cleared before the layout, so a request made during it can post another pass.
            view->m_layoutScheduled = false;
            view->layoutIfNeeded();
        }
    });
}

void View::layoutIfNeeded() {
    base::Ref<View> keep(*this);
    updateConstraintsIfNeeded();
    // Constraints are solved before `layoutSubviews`, which therefore sees the solved frames. Each
    // flag is cleared before the work it stands for, so a request made during that work is not
    // lost.
    if (m_needsLayout || m_constraintsChanged) {
        m_constraintsChanged = false;
        solveConstraintsOfView(*this);
    }
    if (m_needsLayout) {
        m_needsLayout = false;
        ++m_layoutCount;
        layoutSubviews();
    }
    // Subviews come last, once this view has given them their frames; one with nothing pending
    // still passes the call on to its own subviews.
    for (auto& sub : std::vector<base::Ref<View>>(m_subviews)) sub->layoutIfNeeded();
}

Size View::sizeThatFits(const Size&) const { return m_bounds.size; }

void View::invalidateIntrinsicContentSize() {
    // Constraints involving this view may be held by an ancestor, so each view up the chain that
    // has some is marked to solve again.
    for (View* v = this; v; v = v->m_superview)
        if (!v->m_constraints.empty()) v->constraintsDidChange();
}

void View::constraintsDidChange() {
    m_constraintsChanged = true;
    scheduleLayoutPass();
}

void View::sizeToFit() {
    // The base `sizeThatFits` answers the current size, so this changes nothing unless a subclass
    // overrides it.
    Size s = sizeThatFits(m_bounds.size);
    setFrame(Rect{m_frame.origin, s});
}

// Hit testing and conversion --------------------------------------------------------

bool View::pointInside(const Point& point) const { return rectContainsPoint(m_bounds, point); }

View* View::hitTest(const Point& point) {
    // Rejecting a view rejects its whole subtree. The same goes for a point outside the bounds,
    // even where a subview sticks out there.
    if (m_hidden || !m_userInteraction || m_alpha < 0.01f) return nullptr;
    if (!pointInside(point)) return nullptr;
    // Later subviews lie in front, so the search runs from the back of the list and the first hit
    // wins.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* sub = it->ptr();
        // Adding the bounds origin accounts for scrolling: point (50, 80) in a subview at (10, 20)
        // scrolled down by 100 becomes (40, 160).
        Point local{point.x - sub->m_frame.origin.x + sub->m_bounds.origin.x,
                    point.y - sub->m_frame.origin.y + sub->m_bounds.origin.y};
        if (View* hit = sub->hitTest(local)) return hit;
    }
    return this;
}

// Where the point (0, 0) of this view's coordinates lies in the window. A view at (10, 20)
// scrolled down by 100 gives (10, -80). The walk stops before the window, whose own position does
// not count.
Point View::originInWindow() const {
    Point p{0, 0};
    for (const View* v = this; v && !v->m_isWindow; v = v->m_superview) {
        p.x += v->m_frame.origin.x - v->m_bounds.origin.x;
        p.y += v->m_frame.origin.y - v->m_bounds.origin.y;
    }
    return p;
}

Point View::convertPoint_toView(const Point& point, const View* view) const {
    Point mine = originInWindow();
    // A null view stands for window coordinates. Converting between two views gives a meaningful
    // result when they share a window or a topmost view.
    Point theirs = view ? view->originInWindow() : Point{0, 0};
    return Point{point.x + mine.x - theirs.x, point.y + mine.y - theirs.y};
}

Point View::convertPoint_fromView(const Point& point, const View* view) const {
    Point mine = originInWindow();
    Point theirs = view ? view->originInWindow() : Point{0, 0};
    return Point{point.x + theirs.x - mine.x, point.y + theirs.y - mine.y};
}

Rect View::convertRect_toView(const Rect& rect, const View* view) const {
    return Rect{convertPoint_toView(rect.origin, view), rect.size};
}

Rect View::convertRect_fromView(const Rect& rect, const View* view) const {
    return Rect{convertPoint_fromView(rect.origin, view), rect.size};
}

bool View::endEditing(bool force) {
    Window* w = window();
    if (!w) return true;
    Responder* first = w->firstResponder();
    auto* firstView = dynamic_cast<View*>(first);
    // With no first responder inside this view there is nothing to end, which counts as success.
    if (!firstView || !firstView->isDescendantOfView(this)) return true;
    if (firstView->resignFirstResponder()) return true;
    if (!force) return false;
    // Forced: the role is taken away despite the refusal, and the view is told through the same
    // call as when it leaves a window. The reference keeps it alive through that.
    base::Ref<View> keep(*firstView);
    w->setFirstResponder(nullptr);
    firstView->didResignFirstResponder();
    return true;
}

// Constraints ------------------------------------------------------------------------

void View::addConstraint(LayoutConstraint* constraint) {
    KR_ASSERT(constraint, "A constraint must not be nil");
    m_constraints.push_back(base::Ref<LayoutConstraint>(*constraint));
    constraint->setActiveInternal(true);
    constraintsDidChange();
    Recorder::shared().record("constraint.add", this, constraint->recordedInfo());
}

void View::addConstraints(const std::vector<base::Ref<LayoutConstraint>>& constraints) {
    for (auto& c : constraints) addConstraint(c.ptr());
}

void View::removeConstraint(LayoutConstraint* constraint) {
    auto it = std::find_if(m_constraints.begin(), m_constraints.end(),
                           [&](const base::Ref<LayoutConstraint>& c) { return c.ptr() == constraint; });
    if (it == m_constraints.end()) return;
    // The list may hold the last reference, and the constraint is still used after the erase.
    base::Ref<LayoutConstraint> keep(*constraint);
    m_constraints.erase(it);
    constraint->setActiveInternal(false);
    constraintsDidChange();
    Recorder::shared().record("constraint.remove", this, constraint->recordedInfo());
}

void View::removeConstraints(const std::vector<base::Ref<LayoutConstraint>>& constraints) {
    // Goes over a copy, so passing this view's own list works although each removal shrinks it.
    for (auto& c : std::vector<base::Ref<LayoutConstraint>>(constraints)) removeConstraint(c.ptr());
}

void View::updateConstraintsIfNeeded() {
    if (m_needsUpdateConstraints) updateConstraints();
    // Cleared after the call, so asking again from inside `updateConstraints` does not start
    // another round.
    m_needsUpdateConstraints = false;
}

// Gestures ------------------------------------------------------------------------------

void View::addGestureRecognizer(GestureRecognizer* recognizer) {
    KR_ASSERT(recognizer, "A gesture recogniser must not be nil");
    // A recogniser belongs to one view at a time. Adding it again to the same view moves it to the
    // end of the list instead of listing it twice.
    if (View* old = recognizer->view()) old->removeGestureRecognizer(recognizer);
    m_gestures.push_back(base::Ref<GestureRecognizer>(*recognizer));
    recognizer->setViewInternal(this);
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    auto it = std::find_if(m_gestures.begin(), m_gestures.end(),
                           [&](const base::Ref<GestureRecognizer>& g) { return g.ptr() == recognizer; });
    if (it == m_gestures.end()) return;
    base::Ref<GestureRecognizer> keep(*recognizer);
    m_gestures.erase(it);
    recognizer->setViewInternal(nullptr);
}

// Responder chain -----------------------------------------------------------------------------

Responder* View::nextResponder() const {
    // When set, this object comes before the superview in the chain, and going on from there is up
    // to it.
    if (m_viewDelegate) return m_viewDelegate;
    return m_superview;
}

void View::touchesBegan(const std::vector<Touch>& touches) { Responder::touchesBegan(touches); }
void View::touchesEnded(const std::vector<Touch>& touches) { Responder::touchesEnded(touches); }

std::string View::debugState() const {
    // Lists only what differs from the ordinary state, each part with a leading space so that
    // parts can be joined: a hidden view with tag 7 gives " hidden tag=7".
    std::string out;
    if (m_hidden) out += " hidden";
    if (m_alpha != 1) out += base::format(" alpha=%@", double(m_alpha));
    if (m_tag) out += base::format(" tag=%@", m_tag);
    if (!m_userInteraction) out += " noInteraction";
    if (!m_accessibilityLabel.empty()) out += base::format(" label='%@'", m_accessibilityLabel);
    return out;
}

}  // namespace tk
