/*
 * Swaps a text field's colour as its row is highlighted and brings a responder delegate into
 * changes of focus. krSetHighlighted and setTextColor share m_highlighted and m_savedTextColor:
 * the first chooses which colour is shown, the second decides whether a new colour is kept for
 * later. The delegate is looked up when focus or a tab key is handled, and without one the
 * toolkit's own behaviour applies.
 */
#include "KRHighlightingTextField.h"

void KRHighlightingTextField::krSetHighlighted(bool highlighted) {
    if (!m_highlightingEnabled) return;
    m_highlighted = highlighted;
    tk::TextField::setTextColor(highlighted ? m_highlightedTextColor : m_savedTextColor);
}

void KRHighlightingTextField::setTextColor(base::RefPtr<tk::Color> color) {
    // Black set before highlighting is saved; red set during it is shown but not saved, so black
    // returns afterwards.
    if (!m_highlighted) m_savedTextColor = color;
    tk::TextField::setTextColor(std::move(color));
}

bool KRHighlightingTextField::shouldShowClearButtonOnEmptyField() const {
    return m_showsClearButtonWhenEmpty && isFirstResponder();
}

bool KRHighlightingTextField::becomeFirstResponder() {
    base::Ref<KRHighlightingTextField> keep(*this);
    auto delegate = m_responderDelegate.lock();
    if (delegate.get()) delegate->entryFieldBeginAttemptBecomeFirstResponder(this);
    bool became = tk::TextField::becomeFirstResponder();
    if (delegate.get()) delegate->entryFieldEndAttemptBecomeFirstResponder(this);
    return became;
}

tk::Responder* KRHighlightingTextField::nextKeyResponder() const {
    if (m_responderDelegate.unsafeGet()) return nullptr;
    return tk::TextField::nextKeyResponder();
}

tk::Responder* KRHighlightingTextField::previousKeyResponder() const {
    if (m_responderDelegate.unsafeGet()) return nullptr;
    return tk::TextField::previousKeyResponder();
}

bool KRHighlightingTextField::tabKeyPressed(bool forward) {
    base::Ref<KRHighlightingTextField> keep(*this);
    auto delegate = m_responderDelegate.lock();
    if (!delegate.get()) return tk::TextField::tabKeyPressed(forward);
    delegate->KRTabToNextResponder_fromView(forward, this);
    // The tab counts as handled if the delegate's move took first responder status away from this
    // field.
    return !isFirstResponder();
}
