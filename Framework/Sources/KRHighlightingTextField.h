#pragma once
// The text field of the legacy card's value rows. While its row is
// highlighted (and highlighting is enabled) it shows its highlighted text
// colour, and the colour set while not highlighted comes back afterwards. It
// can show its clear button while empty, and with a responder delegate it
// tells the delegate of its attempts to become first responder and leaves
// moving the focus between fields to it.

#include "KRResponderDelegate.h"

#include "Toolkit/TextField.h"

class KRHighlightingTextField : public tk::TextField {
public:
    static base::Ref<KRHighlightingTextField> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRHighlightingTextField(frame));
    }

    bool krIsHighlighted() const { return m_highlighted; }
    // Nothing while highlighting is disabled.
    void krSetHighlighted(bool highlighted);
    bool krIsHighlightingEnabled() const { return m_highlightingEnabled; }
    void krSetHighlightingEnabled(bool enabled) { m_highlightingEnabled = enabled; }
    tk::Color* krHighlightedTextColor() const { return m_highlightedTextColor.get(); }
    void krSetHighlightedTextColor(base::RefPtr<tk::Color> color) { m_highlightedTextColor = std::move(color); }
    bool showsClearButtonWhenEmpty() const { return m_showsClearButtonWhenEmpty; }
    void setShowsClearButtonWhenEmpty(bool shows) { m_showsClearButtonWhenEmpty = shows; }
    KRResponderDelegate* responderDelegate() const { return m_responderDelegate.unsafeGet(); }
    void setResponderDelegate(KRResponderDelegate* delegate) { m_responderDelegate = delegate; }

    // Shown at once; remembered only while not highlighted.
    void setTextColor(base::RefPtr<tk::Color> color) override;
    // Only while first responder and showsClearButtonWhenEmpty.
    bool shouldShowClearButtonOnEmptyField() const override;
    // The delegate hears of the attempt before and after it, whatever its answer.
    bool becomeFirstResponder() override;
    // With a responder delegate the field names no key responder of its own:
    // the delegate alone moves the focus.
    tk::Responder* nextKeyResponder() const override;
    tk::Responder* previousKeyResponder() const override;
    bool tabKeyPressed(bool forward) override;

protected:
    explicit KRHighlightingTextField(const tk::Rect& frame) : tk::TextField(frame) {}

private:
    bool m_highlighted = false;
    bool m_highlightingEnabled = false;
    base::RefPtr<tk::Color> m_highlightedTextColor, m_savedTextColor;
    bool m_showsClearButtonWhenEmpty = false;
    base::WeakDelegate<KRResponderDelegate> m_responderDelegate;
};
