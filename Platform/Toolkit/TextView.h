#pragma once
// Multi-line text entry, a scroll view over its text. Typing goes through the
// delegate's should-change question a character at a time; an accepted change
// updates the text and the content size, tells the delegate and posts the
// text-changed notification. Becoming and resigning first responder ask the
// delegate first; the keyboard follows the first responder.
//
// The text is measured paragraph by paragraph: each paragraph's height is
// kept per width, and a change measures again only the paragraphs it touches,
// so a long text costs little per keystroke. Only the paragraphs from the top
// down to the bottom of what is shown of the view are measured (a screenful
// while it is in no window); the height of the others is estimated from
// their length and the font, and each is measured once it is shown (drawn,
// scrolled into view, holding the caret), so the paragraphs above anything
// shown are always measured and correcting an estimate never moves it.
// The heights measured last are also kept for the process, with the text,
// font and width they were measured for: a second view given the same text
// (a table's sizing cell and the cell it shows) takes them instead of
// measuring it again.

#include "Base/Protocol.h"
#include "Toolkit/Font.h"
#include "Toolkit/Label.h"
#include "Toolkit/ScrollView.h"
#include "Toolkit/TextField.h"
#include "Toolkit/TextDrawing.h"
#include "Toolkit/TextInput.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tk {

class TextView;

inline constexpr const char* TextViewTextDidBeginEditingNotification = "tkTextViewTextDidBeginEditingNotification";
inline constexpr const char* TextViewTextDidChangeNotification = "tkTextViewTextDidChangeNotification";
inline constexpr const char* TextViewTextDidEndEditingNotification = "tkTextViewTextDidEndEditingNotification";

class TextViewDelegate : public base::Protocol {
public:
    struct Opt_textViewShouldBeginEditing {
        virtual ~Opt_textViewShouldBeginEditing() = default;
        virtual bool textViewShouldBeginEditing(TextView*) = 0;
    };
    struct Opt_textViewDidBeginEditing {
        virtual ~Opt_textViewDidBeginEditing() = default;
        virtual void textViewDidBeginEditing(TextView*) = 0;
    };
    struct Opt_textViewShouldEndEditing {
        virtual ~Opt_textViewShouldEndEditing() = default;
        virtual bool textViewShouldEndEditing(TextView*) = 0;
    };
    struct Opt_textViewDidEndEditing {
        virtual ~Opt_textViewDidEndEditing() = default;
        virtual void textViewDidEndEditing(TextView*) = 0;
    };
    struct Opt_textView_shouldChangeTextInRange_replacementText {
        virtual ~Opt_textView_shouldChangeTextInRange_replacementText() = default;
        virtual bool textView_shouldChangeTextInRange_replacementText(TextView*, base::Range, const std::string&) = 0;
    };
    struct Opt_textViewDidChange {
        virtual ~Opt_textViewDidChange() = default;
        virtual void textViewDidChange(TextView*) = 0;
    };
    struct Opt_textViewDidChangeSelection {
        virtual ~Opt_textViewDidChangeSelection() = default;
        virtual void textViewDidChangeSelection(TextView*) = 0;
    };
};

class TextView : public ScrollView, public KeyInput {
public:
    static base::Ref<TextView> create() { return base::adoptRef(new TextView(Rect{})); }
    static base::Ref<TextView> initWithFrame(const Rect& frame) { return base::adoptRef(new TextView(frame)); }

    const std::string& text() const { return m_text; }
    // Sets the text without asking the delegate (the caret goes to the end).
    void setText(std::string text);
    Font* font() const { return m_font.ptr(); }
    void setFont(base::Ref<Font> font);
    Color* textColor() const { return m_textColor.get(); }
    void setTextColor(base::RefPtr<Color> c) { m_textColor = std::move(c); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a) { m_alignment = a; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isEditing() const { return m_editing; }
    // A range out of the text (or not found) puts the caret at the end.
    base::Range selectedRange() const { return m_selection; }
    void setSelectedRange(base::Range range);
    TextInputTraits& inputTraits() { return m_traits; }
    const TextInputTraits& inputTraits() const { return m_traits; }
    void setInputView(base::RefPtr<View> v) { m_inputView = std::move(v); }
    View* inputView() const override { return m_inputView.get(); }
    // Space between the bounds and the text.
    EdgeInsets textContainerInset() const { return m_textInset; }
    void setTextContainerInset(const EdgeInsets& insets);

    void setDelegate(TextViewDelegate* d) { m_delegate = d; }
    TextViewDelegate* delegate() const { return m_delegate.unsafeGet(); }

    size_t insertText(const std::string& text) override;
    void deleteBackward() override;
    // Return types a line feed.
    bool returnKeyPressed() override { return insertText("\n") == 1; }
    // Replaces a range as one change, through the delegate. Answers whether it was accepted.
    bool replaceRange_withText(base::Range range, const std::string& text);

    // The caret (an empty rectangle two points wide) at the end of the
    // selection, in this view's coordinates (content coordinates).
    Rect caretRectForSelection() const;
    // Scrolls the least distance that shows the range's end.
    void scrollRangeToVisible(base::Range range);

    // The height the whole text needs at the width of `size`, the
    // paragraphs not measured yet at their estimated height.
    Size sizeThatFits(const Size& size) const override;
    // Measures the paragraphs down to the bottom of what the view's window
    // shows of it (through the scroll views it lies in), for when that
    // changes without the view being laid out (an enclosing view scrolled).
    // Answers whether the content height changed.
    bool measureVisibleText();
    // How many times a paragraph was measured by this view (for tests).
    size_t measuredParagraphCount() const { return m_measuredParagraphs; }
    // The text, wrapped in the width inside the text container inset: the
    // paragraphs the context's clip shows, each laid out on its own.
    void drawRect(const Rect& rect) override;

    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool takesTextInput() const override { return true; }
    void touchesBegan(const std::vector<Touch>& touches) override { (void)touches; }
    void touchesEnded(const std::vector<Touch>& touches) override;
    std::vector<std::string> displayedTexts() const override;
    std::string debugState() const override;

protected:
    explicit TextView(const Rect& frame);
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void boundsSizeDidChange(const Size& oldSize) override;
    void layoutSubviews() override;
    void didScroll() override;

private:
    // The heights of the text's paragraphs (the runs between line feeds) laid
    // out at one width, each measured on its own, and their sum. The first
    // `measured` ones are measured, the others estimated.
    struct ParagraphHeights {
        float width = 0;
        std::vector<float> heights;
        size_t measured = 0;
        float total = 0;
        // The change of the heights kept for the process these were last compared with.
        uint64_t shared = 0;
    };
    void applyChange(base::Range range, const std::string& text);
    void updateContentSize();
    // Splits the text into paragraphs again and forgets every height.
    void resetParagraphs();
    // The heights at `width`, made on first use and measured down to what is
    // shown; kept for the two widths used last.
    ParagraphHeights& heightsAtWidth(float width) const;
    // Measures, in order, the paragraphs not measured yet that come before
    // `count` and start above `y` (in content coordinates).
    void measureParagraphs(ParagraphHeights& heights, size_t count, float y) const;
    // Sums the heights again in order (so that the total is the one a fresh
    // measure gives) and keeps them for the process.
    void heightsDidChange(ParagraphHeights& heights) const;
    // Takes the heights kept for the process when they are for this text,
    // font and width and measure further; answers whether it took them.
    bool takeHeightsMeasuredLast(ParagraphHeights& heights) const;
    // The lowest point of the view its window shows, in content coordinates;
    // a screenful below the top of the bounds while it is in no window.
    float visibleBottom() const;
    // How the text is drawn: its font, colour, wrapping and direction.
    TextDrawing textDrawing() const;
    // The byte offset where paragraph `index` starts.
    size_t paragraphStart(size_t index) const;
    // One paragraph's lines in a width of `width` points (the insets included):
    // an empty one still takes a line, as the caret sits on it.
    float paragraphHeight(std::string_view paragraph, float width) const;
    // The same guessed from the paragraph's length in UTF-16 units and the font.
    float estimatedParagraphHeight(size_t units, float width) const;
    // The paragraph holding the UTF-16 position `index` and the byte offset of the position.
    std::pair<size_t, size_t> locate(size_t index) const;
    // The text's height laid out in a width of `width` points (the insets included).
    float textHeight(float width) const;

    std::string m_text;
    // The byte length of every paragraph, without its line feed (a text of n
    // line feeds has n + 1 paragraphs).
    std::vector<size_t> m_paragraphLengths;
    // The same in UTF-16 units, and the text's.
    std::vector<size_t> m_paragraphUnits;
    size_t m_textUnits = 0;
    mutable std::vector<ParagraphHeights> m_heights;
    mutable size_t m_measuredParagraphs = 0;
    // The width of a character of ordinary text in the font, for estimates; 0 until asked.
    mutable float m_averageCharacterWidth = 0;
    base::Ref<Font> m_font;
    base::RefPtr<Color> m_textColor;
    TextAlignment m_alignment = TextAlignmentNatural;
    bool m_editable = true, m_editing = false;
    base::Range m_selection{0, 0};
    TextInputTraits m_traits;
    base::RefPtr<View> m_inputView;
    EdgeInsets m_textInset{8, 5, 8, 5};
    base::WeakDelegate<TextViewDelegate> m_delegate;
};

}  // namespace tk
