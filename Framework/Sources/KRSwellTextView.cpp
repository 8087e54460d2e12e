/*
 * Wraps a text view in a clipping view that follows the height of its text up to m_maxHeight. When
 * the inner view reports a new content size, this view measures itself, sets its frame and then
 * tells its delegate. Editing questions and events come in as the inner view's delegate calls,
 * text changes as a notification; both are passed on only if the flags recorded in setDelegate say
 * that the delegate implements the method.
 */
#include "KRSwellTextView.h"

#include "KRKeyboardSettings.h"

#include <cmath>
#include <limits>

namespace {
// How far the text view reaches beyond the growing view.
constexpr float kAbove = 8;
constexpr float kBelow = 6;
// Used both when measuring and when placing the text view; if the two differed, lines would wrap
// at another width than the one measured.
constexpr float kWider = 7;
}  // namespace

KRSwellTextView::KRSwellTextView(const tk::Rect& frame)
    : tk::View(frame), m_textView(KRUITextView::initWithFrame(tk::Rect{{0, 0}, frame.size})) {
    setExclusiveTouch(true);
    setClipsToBounds(true);
    // setFrame places the text view by hand, so automatic resizing must not adjust it as well.
    setAutoresizesSubviews(false);
    setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    m_textView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    m_textView->setScrollsToTop(false);
    m_textView->setDelegate(this);
    m_textView->setParent(this);
    addSubview(m_textView.ptr());
}

base::Ref<KRSwellTextView> KRSwellTextView::initWithFrame(const tk::Rect& frame) {
    base::Ref<KRSwellTextView> view = base::adoptRef(new KRSwellTextView(frame));
    // The view owns the observation, so a strong reference in the callback would keep the view
    // alive for good.
    base::WeakPtr<KRSwellTextView> weak(view.ptr());
    view->m_textObservation = base::NotificationCenter::defaultCenter().addObserver(
        tk::TextViewTextDidChangeNotification, view->m_textView.ptr(), [weak](const base::Notification&) {
            // Holds the view for the length of the callback, in case the delegate releases it.
            base::RefPtr<KRSwellTextView> self = weak.get();
            if (!self || !(self->m_delegateFlags & TextDidChange)) return;
            auto delegate = self->m_delegate.lock();
            if (auto* d = delegate.optional<KRSwellTextViewDelegate::Opt_swellTextViewTextDidChange>())
                d->swellTextViewTextDidChange(self.get());
        });
    return view;
}

KRSwellTextView::~KRSwellTextView() {
    // Ends the notifications first, then cuts the text view's links back to this object, since a
    // text view held elsewhere can outlive it.
    m_textObservation.reset();
    m_textView->setDelegate(nullptr);
    m_textView->setParent(nullptr);
}

float KRSwellTextView::lineHeightWithFont(const tk::Font& font) { return font.lineHeight(); }

void KRSwellTextView::setDelegate(KRSwellTextViewDelegate* delegate) {
    // Null never returns early, so clearing the delegate always works out the flags again.
    if (m_delegate.is(delegate) && delegate) return;
    m_delegate = delegate;
    using D = KRSwellTextViewDelegate;
    m_delegateFlags = (base::implements<D::Opt_swellTextViewShouldBeginEditing>(delegate) ? ShouldBegin : 0u) |
                      (base::implements<D::Opt_swellTextViewShouldEndEditing>(delegate) ? ShouldEnd : 0u) |
                      (base::implements<D::Opt_swellTextViewDidBeginEditing>(delegate) ? DidBegin : 0u) |
                      (base::implements<D::Opt_swellTextViewDidEndEditing>(delegate) ? DidEnd : 0u) |
                      (base::implements<D::Opt_swellTextViewTextDidChange>(delegate) ? TextDidChange : 0u);
}

void KRSwellTextView::setText(const std::string& text) {
    // Equal text is not set again, which leaves the text view undisturbed.
    if (text != m_textView->text()) m_textView->setText(text);
}

void KRSwellTextView::setKeyboardSettings(const base::Dictionary* settings) {
    // Null settings leave the present traits as they are.
    if (!settings) return;
    tk::TextInputTraits& traits = m_textView->inputTraits();
    traits.keyboardType = KRKeyboardSettings::keyboardTypeFromDictionary(settings);
    traits.autocapitalizationType = KRKeyboardSettings::autocapitalizationTypeFromDictionary(settings);
    traits.autocorrectionType = KRKeyboardSettings::autocorrectionTypeFromDictionary(settings);
}

tk::Rect KRSwellTextView::rectForSelection() const {
    if (!m_textView->selectedRange().found()) return tk::Rect{};
    // The caret is in the text view's coordinates, which start 8 points above this view's.
    return m_textView->convertRect_toView(m_textView->caretRectForSelection(), this);
}

void KRSwellTextView::setFrame(const tk::Rect& frame) {
    // Only the height is limited; the width is taken as given.
    const float height = std::min(frame.size.height, m_maxHeight);
    tk::View::setFrame(tk::Rect{frame.origin, tk::Size{frame.size.width, height}});
    // For a frame of 100 by 36 the text view gets y -8, width 107 and height 36 + 8 + 6 = 50.
    // Clipping hides what reaches beyond this view.
    m_textView->_secretSetFrame(tk::Rect(0, -kAbove, frame.size.width + kWider, height + kAbove + kBelow));
    m_textView->setDisallowsSetContentOffset(false);
    m_textView->setScrollEnabled(true);
}

tk::Size KRSwellTextView::sizeThatFits(const tk::Size& size) const {
    // Measured with unlimited height to learn what the text needs, and limited afterwards: a need
    // of 140 with a maximum of 100 gives 100.
    const float fitting =
        m_textView->sizeThatFits(tk::Size{size.width + kWider, std::numeric_limits<float>::max()}).height;
    return tk::Size{size.width, std::min(fitting, m_maxHeight)};
}

float KRSwellTextView::krUITextView_heightForContentSize(KRUITextView* textView, const tk::Size& contentSize) const {
    const float line = lineHeightWithFont(*textView->font());
    // Counts whole lines only: with a line height of 20, a content height of 50 gives 40. Empty
    // text still takes one line.
    const float height = textView->text().empty() ? line : line * std::trunc(contentSize.height / line);
    return std::min(height, m_maxHeight);
}

void KRSwellTextView::krUITextView_contentSizeChanged(KRUITextView* textView, const tk::Size&) {
    KR_ASSERT(textView == m_textView.ptr(), "expected own text view");
    // The delegate may drop its reference to this view while it is being told of the change.
    base::Ref<KRSwellTextView> keep(*this);
    // The height comes from sizeThatFits, not from the size reported. The frame is set before the
    // delegate is called, so the bounds it receives are the new ones.
    setFrame(tk::Rect{frame().origin, sizeThatFits(frame().size)});
    if (auto delegate = m_delegate.lock()) delegate->swellTextView_didChangeSize(this, bounds().size);
}

void KRSwellTextView::setUserInteractionEnabled(bool enabled) {
    tk::View::setUserInteractionEnabled(enabled);
    m_textView->setUserInteractionEnabled(enabled);
}

void KRSwellTextView::setBackgroundColor(base::RefPtr<tk::Color> color) {
    // Passes a copy here because the colour is needed once more; moving it now would hand null to
    // the text view.
    tk::View::setBackgroundColor(color);
    m_textView->setBackgroundColor(std::move(color));
}

bool KRSwellTextView::canBecomeFirstResponder() const {
    auto delegate = m_delegate.lock();
    auto* should = delegate.optional<KRSwellTextViewDelegate::Opt_swellTextViewShouldBeginEditing>();
    // Without a delegate that answers this question the result is false, unlike
    // textViewShouldBeginEditing, which then allows editing.
    return should && should->swellTextViewShouldBeginEditing(const_cast<KRSwellTextView*>(this));
}

bool KRSwellTextView::becomeFirstResponder() {
    m_textView->setHighlighted(false);
    // Focus belongs to the inner text view, not to this one, and is not requested twice.
    if (m_textView->isFirstResponder()) return true;
    return m_textView->becomeFirstResponder();
}

void KRSwellTextView::touchesEnded(const std::vector<tk::Touch>& touches) {
    // Taking focus can run delegate code that releases this view, which is still needed for the
    // base call.
    base::Ref<KRSwellTextView> keep(*this);
    becomeFirstResponder();
    tk::View::touchesEnded(touches);
}

bool KRSwellTextView::textViewShouldBeginEditing(tk::TextView*) {
    // A delegate that does not implement the question counts as a yes; the same holds for the end
    // of editing.
    if (!(m_delegateFlags & ShouldBegin)) return true;
    auto delegate = m_delegate.lock();
    auto* d = delegate.optional<KRSwellTextViewDelegate::Opt_swellTextViewShouldBeginEditing>();
    return !d || d->swellTextViewShouldBeginEditing(this);
}

bool KRSwellTextView::textViewShouldEndEditing(tk::TextView*) {
    if (!(m_delegateFlags & ShouldEnd)) return true;
    auto delegate = m_delegate.lock();
    auto* d = delegate.optional<KRSwellTextViewDelegate::Opt_swellTextViewShouldEndEditing>();
    return !d || d->swellTextViewShouldEndEditing(this);
}

void KRSwellTextView::textViewDidBeginEditing(tk::TextView*) {
    if (!(m_delegateFlags & DidBegin)) return;
    // The lock holds the delegate for the length of the call; if it has already gone, nothing is
    // sent.
    auto delegate = m_delegate.lock();
    if (auto* d = delegate.optional<KRSwellTextViewDelegate::Opt_swellTextViewDidBeginEditing>())
        d->swellTextViewDidBeginEditing(this);
}

void KRSwellTextView::textViewDidEndEditing(tk::TextView*) {
    if (!(m_delegateFlags & DidEnd)) return;
    auto delegate = m_delegate.lock();
    if (auto* d = delegate.optional<KRSwellTextViewDelegate::Opt_swellTextViewDidEndEditing>())
        d->swellTextViewDidEndEditing(this);
}
