#pragma once
// Views: a rectangle in its superview's coordinates with subviews, state and
// a layer. Nothing is drawn on a screen; `setNeedsDisplay` is counted and
// `drawRect` runs only when the view is rendered (Toolkit/GraphicsContext.h).
//
// A view owns its subviews; the superview link is a back reference. The
// window is the root view that is a Window.

#include "Base/Ref.h"
#include "Toolkit/Color.h"
#include "Toolkit/Geometry.h"
#include "Toolkit/Layer.h"
#include "Toolkit/Responder.h"
#include "Toolkit/ViewAnimation.h"

#include <optional>
#include <string>
#include <vector>

namespace tk {

class GestureRecognizer;
class LayoutConstraint;
class Screen;
class ViewController;

enum ViewAutoresizing : unsigned {
    ViewAutoresizingNone = 0,
    ViewAutoresizingFlexibleLeftMargin = 1 << 0,
    ViewAutoresizingFlexibleWidth = 1 << 1,
    ViewAutoresizingFlexibleRightMargin = 1 << 2,
    ViewAutoresizingFlexibleTopMargin = 1 << 3,
    ViewAutoresizingFlexibleHeight = 1 << 4,
    ViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum ViewContentMode : int {
    ViewContentModeScaleToFill = 0,
    ViewContentModeScaleAspectFit = 1,
    ViewContentModeScaleAspectFill = 2,
    ViewContentModeRedraw = 3,
    ViewContentModeCenter = 4,
    // Unscaled, against the left edge, centred from top to bottom.
    ViewContentModeLeft = 7,
};

enum UserInterfaceLayoutDirection : int {
    UserInterfaceLayoutDirectionLeftToRight = 0,
    UserInterfaceLayoutDirectionRightToLeft = 1
};

enum LayoutConstraintAxis : int { LayoutConstraintAxisHorizontal = 0, LayoutConstraintAxisVertical = 1 };

inline constexpr float ViewNoIntrinsicMetric = -1;

struct TraitCollection {
    int userInterfaceIdiom = 0;  // 0 phone, 1 tablet, 3 car
    float displayScale = 0;
};

class View : public Responder {
public:
    static base::Ref<View> create() { return base::adoptRef(new View(Rect{})); }
    static base::Ref<View> initWithFrame(const Rect& frame) { return base::adoptRef(new View(frame)); }
    ~View() override;

    // Geometry. The frame's setter is overridable; bounds origin is the scroll offset.
    Rect frame() const { return m_frame; }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return m_bounds; }
    virtual void setBounds(const Rect& bounds);
    Point center() const;
    void setCenter(const Point& center);

    // Hierarchy.
    View* superview() const { return m_superview; }
    const std::vector<base::Ref<View>>& subviews() const { return m_subviews; }
    void addSubview(View* view);
    void insertSubview_atIndex(View* view, size_t index);
    void insertSubview_aboveSubview(View* view, View* sibling);
    void insertSubview_belowSubview(View* view, View* sibling);
    void bringSubviewToFront(View* view);
    void sendSubviewToBack(View* view);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;
    Window* window() const;
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int64_t tag) const;

    // Hooks of hierarchy changes.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // State.
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden) { m_hidden = hidden; }
    float alpha() const { return m_alpha; }
    virtual void setAlpha(float alpha) { m_alpha = alpha; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool clipsToBounds() const { return m_layer->masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }
    Color* backgroundColor() const { return m_backgroundColor.get(); }
    virtual void setBackgroundColor(base::RefPtr<Color> color);
    // The own tint colour, else the nearest ancestor's, else the system tint.
    base::Ref<Color> tintColor() const;
    void setTintColor(base::RefPtr<Color> color);
    virtual void tintColorDidChange() {}
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled) { m_userInteraction = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool v) { m_exclusiveTouch = v; }
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool v) { m_autoresizesSubviews = v; }
    ViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ViewContentMode mode) { m_contentMode = mode; }
    Layer* layer() const { return m_layer.ptr(); }

    // Layout direction: the view's own setting, else the process default.
    UserInterfaceLayoutDirection effectiveUserInterfaceLayoutDirection() const;
    void setSemanticLayoutDirection(std::optional<UserInterfaceLayoutDirection> d) { m_direction = d; }
    static void setDefaultLayoutDirection(UserInterfaceLayoutDirection d);
    static UserInterfaceLayoutDirection defaultLayoutDirection();

    TraitCollection traitCollection() const;
    // The screen the view is on, or nothing when it is in no window.
    Screen* screen() const;

    // Display and layout.
    virtual void setNeedsDisplay();
    int needsDisplayCount() const { return m_needsDisplayCount; }
    virtual void drawRect(const Rect& rect) { (void)rect; }
    virtual void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out this view and its subviews that need it, top down.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    int layoutCount() const { return m_layoutCount; }
    virtual Size sizeThatFits(const Size& size) const;
    void sizeToFit();
    virtual Size intrinsicContentSize() const { return Size{ViewNoIntrinsicMetric, ViewNoIntrinsicMetric}; }
    // Lays out again the views whose constraints use this view's content size.
    void invalidateIntrinsicContentSize();
    // Where the first and last baselines are: top + heightFactor x height + first (or last).
    struct BaselineOffsets {
        float heightFactor = 1;
        float first = 0;
        float last = 0;
    };
    virtual BaselineOffsets baselineOffsets() const { return {}; }
    virtual EdgeInsets alignmentRectInsets() const { return {}; }

    // Hit testing, in this view's coordinates.
    virtual View* hitTest(const Point& point);
    virtual bool pointInside(const Point& point) const;

    // Conversion; a null view means the window's coordinates.
    Point convertPoint_toView(const Point& point, const View* view) const;
    Point convertPoint_fromView(const Point& point, const View* view) const;
    Rect convertRect_toView(const Rect& rect, const View* view) const;
    Rect convertRect_fromView(const Rect& rect, const View* view) const;

    // Resigns the first responder if it is this view or inside it.
    bool endEditing(bool force);

    // Constraints, solved by the view that holds them at its layout pass, before `layoutSubviews`.
    const std::vector<base::Ref<LayoutConstraint>>& constraints() const { return m_constraints; }
    void addConstraint(LayoutConstraint* constraint);
    void addConstraints(const std::vector<base::Ref<LayoutConstraint>>& constraints);
    void removeConstraint(LayoutConstraint* constraint);
    void removeConstraints(const std::vector<base::Ref<LayoutConstraint>>& constraints);
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesMask; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool v) { m_translatesMask = v; }
    virtual void updateConstraints() { m_needsUpdateConstraints = false; }
    virtual void setNeedsUpdateConstraints() { m_needsUpdateConstraints = true; }
    bool needsUpdateConstraints() const { return m_needsUpdateConstraints; }
    void updateConstraintsIfNeeded();
    static bool requiresConstraintBasedLayout() { return false; }
    float contentHuggingPriorityForAxis(LayoutConstraintAxis axis) const { return m_hugging[axis]; }
    void setContentHuggingPriority_forAxis(float p, LayoutConstraintAxis axis) { m_hugging[axis] = p; }
    float contentCompressionResistancePriorityForAxis(LayoutConstraintAxis axis) const { return m_compression[axis]; }
    void setContentCompressionResistancePriority_forAxis(float p, LayoutConstraintAxis axis) { m_compression[axis] = p; }

    // Gestures.
    const std::vector<base::Ref<GestureRecognizer>>& gestureRecognizers() const { return m_gestures; }
    void addGestureRecognizer(GestureRecognizer* recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);

    // Accessibility, used by tests to find views.
    const std::string& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }
    const std::string& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string id) { m_accessibilityIdentifier = std::move(id); }

    // The view controller whose view this is (the responder after the view).
    ViewController* viewDelegate() const { return m_viewDelegate; }

    // The texts this view shows, for queries and dumps.
    virtual std::vector<std::string> displayedTexts() const { return {}; }
    // One line of state for the tree dump (after class and frame).
    virtual std::string debugState() const;

    Responder* nextResponder() const override;
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;

    // Animations (see ViewAnimation.h).
    static void animateWithDuration_animations(double duration, AnimationBlock animations);
    static void animateWithDuration_animations_completion(double duration, AnimationBlock animations,
                                                          AnimationCompletion completion);
    static void animateWithDuration_delay_options_animations_completion(double duration, double delay, uint64_t options,
                                                                        AnimationBlock animations,
                                                                        AnimationCompletion completion);
    // Begin/commit animations; they may nest, and the outermost commit starts them.
    static void beginAnimations_context(std::string animationID, const void* context);
    static void commitAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
    static void setAnimationCurve(int curve);
    static void setAnimationDelegate(ViewAnimationDelegate* delegate);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    static void performWithoutAnimation(AnimationBlock actions);
    // Puts `toView` where `fromView` was (or, with ShowHideTransitionViews,
    // hides one and shows the other), recorded as a transition.
    static void transitionFromView_toView_duration_options_completion(View* fromView, View* toView, double duration,
                                                                      uint64_t options, AnimationCompletion completion);
    static void transitionWithView_duration_options_animations_completion(View* view, double duration, uint64_t options,
                                                                          AnimationBlock animations,
                                                                          AnimationCompletion completion);
    // Animations started and not yet finished.
    static size_t runningAnimationCount();

protected:
    explicit View(const Rect& frame);
    Window* responderWindow() const override { return window(); }
    virtual void boundsSizeDidChange(const Size& oldSize);
    // Window link changes of this subtree.
    void notifyWillMoveToWindow(Window* newWindow);
    void notifyDidMoveToWindow();
    bool m_isWindow = false;

private:
    friend class ViewController;
    void insertSubviewAt(View* view, size_t index);
    void scheduleLayoutPass();
    void constraintsDidChange();
    void detachFromSuperview(bool notify);
    void propagateTintColorChange();
    void autoresizeSubviews(const Size& oldSize);
    size_t indexOfSubview(const View* view) const;
    // Origin of this view's bounds in window coordinates.
    Point originInWindow() const;

    Rect m_frame{};
    Rect m_bounds{};
    View* m_superview = nullptr;
    ViewController* m_viewDelegate = nullptr;
    std::vector<base::Ref<View>> m_subviews;
    int64_t m_tag = 0;
    bool m_hidden = false;
    float m_alpha = 1;
    bool m_opaque = true;
    base::RefPtr<Color> m_backgroundColor;
    base::RefPtr<Color> m_tintColor;
    bool m_userInteraction = true;
    bool m_exclusiveTouch = false;
    unsigned m_autoresizingMask = 0;
    bool m_autoresizesSubviews = true;
    ViewContentMode m_contentMode = ViewContentModeScaleToFill;
    base::Ref<Layer> m_layer;
    std::optional<UserInterfaceLayoutDirection> m_direction;
    int m_needsDisplayCount = 0;
    bool m_needsLayout = false;
    bool m_layoutScheduled = false;
    bool m_constraintsChanged = false;
    int m_layoutCount = 0;
    std::vector<base::Ref<LayoutConstraint>> m_constraints;
    bool m_translatesMask = true;
    bool m_needsUpdateConstraints = false;
    float m_hugging[2] = {250, 250};
    float m_compression[2] = {750, 750};
    std::vector<base::Ref<GestureRecognizer>> m_gestures;
    std::string m_accessibilityLabel, m_accessibilityIdentifier;
};

}  // namespace tk
