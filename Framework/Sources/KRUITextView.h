#pragma once
// The text view inside a growing text view. Only its growing view places it
// (setFrame does nothing; _secretSetFrame does), and it adds a highlighted
// text colour, a text shadow, a switch that freezes its scroll position and
// the selection kept while the keyboard is pinned across a change of first
// responder.

#include "Base/Range.h"
#include "Toolkit/TextView.h"

#include <string>

class KRSwellTextView;

class KRUITextView : public tk::TextView {
public:
    static base::Ref<KRUITextView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRUITextView(frame));
    }

    KRSwellTextView* parent() const;
    void setParent(KRSwellTextView* parent);

    // Ignored: the growing view places its text view with _secretSetFrame.
    void setFrame(const tk::Rect& frame) override;
    // Places the view without reporting the content-size change it causes.
    void _secretSetFrame(const tk::Rect& frame);

    void setContentOffset(const tk::Point& offset) override;
    bool disallowsSetContentOffset() const { return m_disallowsSetContentOffset; }
    // Turning it on scrolls to the top first, then freezes the scroll position.
    void setDisallowsSetContentOffset(bool disallows);
    // Records the height when it changes; while reporting is on, a new height
    // runs the growing view's growth step.
    void setContentSize(const tk::Size& size) override;
    float lastContentHeight() const { return m_lastContentHeight; }
    bool reportsContentSizeChanges() const { return m_reportsContentSizeChanges; }

    // The colour last set while not highlighted is kept for un-highlighting.
    void setTextColor(base::RefPtr<tk::Color> color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    tk::Color* highlightedTextColor() const { return m_highlightedTextColor.get(); }
    void setHighlightedTextColor(base::RefPtr<tk::Color> color) { m_highlightedTextColor = std::move(color); }

    tk::Color* shadowColor() const { return m_shadowColor.get(); }
    void setShadowColor(base::RefPtr<tk::Color> color);
    tk::Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const tk::Size& offset);
    // The style rule that draws the shadow ("body { text-shadow: ... }"), empty without a shadow colour.
    const std::string& textShadowStyleRule() const { return m_shadowRule; }

    // Around a change that keeps the keyboard in place.
    void _beginPinningInputViews();
    void _endPinningInputViews();
    // The selection remembered while pinned; location 0 means none.
    base::Range pinnedCursorPosition() const { return m_pinnedCursorPosition; }

    // No when the growing view cannot become first responder; restores a
    // remembered selection that starts elsewhere.
    bool becomeFirstResponder() override;

protected:
    explicit KRUITextView(const tk::Rect& frame);

private:
    void applyShadow();

    base::WeakPtr<KRSwellTextView> m_parent;
    bool m_highlighted = false;
    base::RefPtr<tk::Color> m_highlightedTextColor, m_savedTextColor, m_shadowColor;
    tk::Size m_shadowOffset{};
    std::string m_shadowRule;
    bool m_disallowsSetContentOffset = false;
    float m_lastContentHeight = 0;
    bool m_reportsContentSizeChanges = true;
    base::Range m_pinnedCursorPosition{0, 0};
};
