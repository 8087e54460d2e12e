#pragma once
// A multi-line text entry that keeps its height between one line and a
// maximum (150 points unless set), reporting its editing to a delegate. It
// holds one KRUITextView, placed 8 points above, 6 below and 7 points wider
// than itself, which it clips.

#include "Base/NotificationCenter.h"
#include "Base/Protocol.h"
#include "Base/Value.h"
#include "KRUITextView.h"

class KRSwellTextView;

class KRSwellTextViewDelegate : public base::Protocol {
public:
    // The view's bounds after a growth step.
    virtual void swellTextView_didChangeSize(KRSwellTextView* view, const tk::Size& size) = 0;
    struct Opt_swellTextViewShouldBeginEditing {
        virtual ~Opt_swellTextViewShouldBeginEditing() = default;
        virtual bool swellTextViewShouldBeginEditing(KRSwellTextView*) = 0;
    };
    struct Opt_swellTextViewShouldEndEditing {
        virtual ~Opt_swellTextViewShouldEndEditing() = default;
        virtual bool swellTextViewShouldEndEditing(KRSwellTextView*) = 0;
    };
    struct Opt_swellTextViewDidBeginEditing {
        virtual ~Opt_swellTextViewDidBeginEditing() = default;
        virtual void swellTextViewDidBeginEditing(KRSwellTextView*) = 0;
    };
    struct Opt_swellTextViewDidEndEditing {
        virtual ~Opt_swellTextViewDidEndEditing() = default;
        virtual void swellTextViewDidEndEditing(KRSwellTextView*) = 0;
    };
    struct Opt_swellTextViewTextDidChange {
        virtual ~Opt_swellTextViewTextDidChange() = default;
        virtual void swellTextViewTextDidChange(KRSwellTextView*) = 0;
    };
};

class KRSwellTextView : public tk::View,
                        public tk::TextViewDelegate,
                        public tk::TextViewDelegate::Opt_textViewShouldBeginEditing,
                        public tk::TextViewDelegate::Opt_textViewShouldEndEditing,
                        public tk::TextViewDelegate::Opt_textViewDidBeginEditing,
                        public tk::TextViewDelegate::Opt_textViewDidEndEditing {
public:
    static base::Ref<KRSwellTextView> initWithFrame(const tk::Rect& frame);
    ~KRSwellTextView() override;

    // The font's line height.
    static float lineHeightWithFont(const tk::Font& font);

    KRUITextView* textView() const { return m_textView.ptr(); }
    float maxHeight() const { return m_maxHeight; }
    // Applies at the next frame change.
    void setMaxHeight(float height) { m_maxHeight = height; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    KRSwellTextViewDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRSwellTextViewDelegate* delegate);

    // Forwarded to the text view.
    bool isScrollEnabled() const { return m_textView->isScrollEnabled(); }
    void setScrollEnabled(bool enabled) { m_textView->setScrollEnabled(enabled); }
    bool isHighlighted() const { return m_textView->isHighlighted(); }
    void setHighlighted(bool highlighted) { m_textView->setHighlighted(highlighted); }
    tk::Color* highlightedTextColor() const { return m_textView->highlightedTextColor(); }
    void setHighlightedTextColor(base::RefPtr<tk::Color> c) { m_textView->setHighlightedTextColor(std::move(c)); }
    const std::string& text() const { return m_textView->text(); }
    // Passed on only when it differs from the current text.
    void setText(const std::string& text);
    tk::Font* font() const { return m_textView->font(); }
    void setFont(base::Ref<tk::Font> font) { m_textView->setFont(std::move(font)); }
    tk::Color* textColor() const { return m_textView->textColor(); }
    void setTextColor(base::RefPtr<tk::Color> c) { m_textView->setTextColor(std::move(c)); }
    tk::Color* shadowColor() const { return m_textView->shadowColor(); }
    void setShadowColor(base::RefPtr<tk::Color> c) { m_textView->setShadowColor(std::move(c)); }
    tk::Size shadowOffset() const { return m_textView->shadowOffset(); }
    void setShadowOffset(const tk::Size& offset) { m_textView->setShadowOffset(offset); }

    // Keyboard type, capitalisation and correction from keyboard settings;
    // an absent dictionary changes nothing.
    void setKeyboardSettings(const base::Dictionary* settings);
    // The selection's rectangle in this view's coordinates; the zero
    // rectangle when nothing is selected.
    tk::Rect rectForSelection() const;

    // Height capped at maxHeight; the text view placed around the new bounds.
    void setFrame(const tk::Rect& frame) override;
    // The width as given; the text's height at that width, up to maxHeight.
    tk::Size sizeThatFits(const tk::Size& size) const override;
    // The height for a content size: whole lines, one for empty text, up to maxHeight.
    float krUITextView_heightForContentSize(KRUITextView* textView, const tk::Size& contentSize) const;
    // Refits the view to its text and tells the delegate the new size.
    void krUITextView_contentSizeChanged(KRUITextView* textView, const tk::Size& contentSize);

    void setUserInteractionEnabled(bool enabled);
    void setBackgroundColor(base::RefPtr<tk::Color> color) override;

    // First responder: the text view's, asked of the delegate first.
    bool isFirstResponder() const { return m_textView->isFirstResponder(); }
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override { return m_textView->canResignFirstResponder(); }
    bool resignFirstResponder() override { return m_textView->resignFirstResponder(); }
    void touchesEnded(const std::vector<tk::Touch>& touches) override;
    void _beginPinningInputViews() { m_textView->_beginPinningInputViews(); }
    void _endPinningInputViews() { m_textView->_endPinningInputViews(); }
    // The toolkit keeps no pending become-first-responder request: nothing to cancel.
    void _clearBecomeFirstResponderWhenCapable() {}

    // Text view delegate.
    bool textViewShouldBeginEditing(tk::TextView* textView) override;
    bool textViewShouldEndEditing(tk::TextView* textView) override;
    void textViewDidBeginEditing(tk::TextView* textView) override;
    void textViewDidEndEditing(tk::TextView* textView) override;

protected:
    explicit KRSwellTextView(const tk::Rect& frame);

private:
    enum DelegateFlag : unsigned {
        ShouldBegin = 1 << 0,
        ShouldEnd = 1 << 1,
        DidBegin = 1 << 2,
        DidEnd = 1 << 3,
        TextDidChange = 1 << 4,
    };

    base::Ref<KRUITextView> m_textView;
    float m_maxHeight = 150;
    bool m_allowsEditing = false;
    base::WeakDelegate<KRSwellTextViewDelegate> m_delegate;
    unsigned m_delegateFlags = 0;
    base::ObserverToken m_textObservation;
};
