#pragma once
// Single-line text entry. Typing goes through the delegate's should-change
// question one character at a time; an accepted change updates the text,
// posts the text-changed notification and sends editing-changed.

#include "Base/Protocol.h"
#include "Base/Range.h"
#include "Toolkit/Control.h"
#include "Toolkit/Font.h"
#include "Toolkit/TextInput.h"

#include <string>
#include <vector>

namespace tk {

class TextField;

inline constexpr const char* TextFieldTextDidBeginEditingNotification = "tkTextFieldTextDidBeginEditingNotification";
inline constexpr const char* TextFieldTextDidEndEditingNotification = "tkTextFieldTextDidEndEditingNotification";
inline constexpr const char* TextFieldTextDidChangeNotification = "tkTextFieldTextDidChangeNotification";

enum TextFieldViewMode : int {
    TextFieldViewModeNever = 0,
    TextFieldViewModeWhileEditing = 1,
    TextFieldViewModeUnlessEditing = 2,
    TextFieldViewModeAlways = 3
};
enum TextBorderStyle : int {
    TextBorderStyleNone = 0,
    TextBorderStyleLine = 1,
    TextBorderStyleBezel = 2,
    TextBorderStyleRoundedRect = 3
};
// Keyboard types: 0 default, 2 numbers and punctuation, 3 URL, 5 phone pad, 7 e-mail (raw numbers).
using KeyboardType = int;
enum KeyboardAppearance : int { KeyboardAppearanceDefault = 0, KeyboardAppearanceDark = 1 };
// The return key's title; the values are the platform's.
enum ReturnKeyType : int {
    ReturnKeyDefault = 0,
    ReturnKeyGo = 1,
    ReturnKeyNext = 4,
    ReturnKeySearch = 6,
    ReturnKeyDone = 9,
};
// Capitalisation 0-3; correction 1 no, 2 yes.
struct TextInputTraits {
    KeyboardType keyboardType = 0;
    int autocapitalizationType = 2;
    int autocorrectionType = 0;
    KeyboardAppearance keyboardAppearance = KeyboardAppearanceDefault;
    ReturnKeyType returnKeyType = ReturnKeyDefault;
    bool secureTextEntry = false;
    bool singleValue = false;
};

class TextFieldDelegate : public base::Protocol {
public:
    struct Opt_textFieldShouldBeginEditing {
        virtual ~Opt_textFieldShouldBeginEditing() = default;
        virtual bool textFieldShouldBeginEditing(TextField*) = 0;
    };
    struct Opt_textFieldDidBeginEditing {
        virtual ~Opt_textFieldDidBeginEditing() = default;
        virtual void textFieldDidBeginEditing(TextField*) = 0;
    };
    struct Opt_textFieldShouldEndEditing {
        virtual ~Opt_textFieldShouldEndEditing() = default;
        virtual bool textFieldShouldEndEditing(TextField*) = 0;
    };
    struct Opt_textFieldDidEndEditing {
        virtual ~Opt_textFieldDidEndEditing() = default;
        virtual void textFieldDidEndEditing(TextField*) = 0;
    };
    struct Opt_textField_shouldChangeCharactersInRange_replacementString {
        virtual ~Opt_textField_shouldChangeCharactersInRange_replacementString() = default;
        virtual bool textField_shouldChangeCharactersInRange_replacementString(TextField*, base::Range,
                                                                               const std::string&) = 0;
    };
    struct Opt_textFieldShouldClear {
        virtual ~Opt_textFieldShouldClear() = default;
        virtual bool textFieldShouldClear(TextField*) = 0;
    };
    struct Opt_textFieldShouldReturn {
        virtual ~Opt_textFieldShouldReturn() = default;
        virtual bool textFieldShouldReturn(TextField*) = 0;
    };
};

// As-you-type suggestions: after each accepted change the field asks its
// suggestion delegate; the first text offered replaces the field's text and
// the insertion point moves to the position given (UTF-16 units).
struct TextSuggestions {
    std::vector<std::string> suggestions;
    size_t insertionPoint = 0;
};

class TextSuggestionDelegate : public base::Protocol {
public:
    virtual TextSuggestions suggestionsForString_inputIndex(const std::string& text, size_t inputIndex) = 0;
};

class TextField : public Control, public KeyInput {
public:
    static base::Ref<TextField> create() { return base::adoptRef(new TextField(Rect{})); }
    static base::Ref<TextField> initWithFrame(const Rect& frame) { return base::adoptRef(new TextField(frame)); }

    const std::string& text() const { return m_text; }
    // Sets the text without asking the delegate or posting (as the platform does).
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string p);
    Font* font() const { return m_font.ptr(); }
    void setFont(base::Ref<Font> f);
    float minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(float s) { m_minimumFontSize = s; }
    bool adjustsFontSizeToFitWidth() const { return m_adjusts; }
    void setAdjustsFontSizeToFitWidth(bool v) { m_adjusts = v; }
    Color* textColor() const { return m_textColor.get(); }
    virtual void setTextColor(base::RefPtr<Color> c) { m_textColor = std::move(c); }
    TextBorderStyle borderStyle() const { return m_border; }
    void setBorderStyle(TextBorderStyle s) { m_border = s; }
    TextFieldViewMode clearButtonMode() const { return m_clearMode; }
    void setClearButtonMode(TextFieldViewMode m) { m_clearMode = m; }
    // Whether the clear button shows now (overridable: "when empty?").
    virtual bool shouldShowClearButton() const;
    // Whether a field editing with the clear button while editing shows it
    // also while its text is empty.
    virtual bool shouldShowClearButtonOnEmptyField() const { return false; }
    View* leftView() const { return m_leftView.get(); }
    void setLeftView(base::RefPtr<View> v) { m_leftView = std::move(v); }
    TextFieldViewMode leftViewMode() const { return m_leftMode; }
    void setLeftViewMode(TextFieldViewMode m) { m_leftMode = m; }
    View* rightView() const { return m_rightView.get(); }
    void setRightView(base::RefPtr<View> v) { m_rightView = std::move(v); }
    TextFieldViewMode rightViewMode() const { return m_rightMode; }
    void setRightViewMode(TextFieldViewMode m) { m_rightMode = m; }
    TextInputTraits& inputTraits() { return m_traits; }
    const TextInputTraits& inputTraits() const { return m_traits; }
    bool isEditing() const { return m_editing; }
    base::Range selectedRange() const { return m_selection; }
    void setSelectedRange(base::Range r);
    void setInputView(base::RefPtr<View> v) { m_inputView = std::move(v); }
    View* inputView() const override { return m_inputView.get(); }

    void setDelegate(TextFieldDelegate* d) { m_delegate = d; }
    TextFieldDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setSuggestionDelegate(TextSuggestionDelegate* d) { m_suggestionDelegate = d; }
    TextSuggestionDelegate* suggestionDelegate() const { return m_suggestionDelegate.unsafeGet(); }

    // Typing, as the keyboard does it: each character is offered to the
    // delegate in turn. Answers the number of characters accepted.
    size_t insertText(const std::string& text) override;
    void deleteBackward() override;
    // Replaces a range as one change, through the delegate. Answers whether it was accepted.
    bool replaceRange_withText(base::Range range, const std::string& text);
    // The edit menu's Paste: the pasteboard's text in place of the selection,
    // as one change (the delegate is asked once, for the whole text).
    bool canPerformAction_withSender(const std::string& action, base::Object* sender) const override;
    void paste(base::Object* sender) override;
    // The keyboard's next and previous keys (Tab and Shift-Tab) move the focus
    // to the responder these name, when they name one.
    virtual Responder* nextKeyResponder() const { return m_nextKeyResponder.get().get(); }
    virtual Responder* previousKeyResponder() const { return m_previousKeyResponder.get().get(); }
    void setNextKeyResponder(Responder* r) { m_nextKeyResponder = r; }
    void setPreviousKeyResponder(Responder* r) { m_previousKeyResponder = r; }
    // Next (forward) or previous. Answers whether another responder took the focus.
    virtual bool tabKeyPressed(bool forward);
    // The clear button. Answers whether the field was cleared.
    bool clearButtonTapped();
    // The Return key: asks the delegate and sends editing-did-end-on-exit.
    bool returnKeyPressed() override;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool takesTextInput() const override { return true; }
    void touchesBegan(const std::vector<Touch>& touches) override;
    void touchesEnded(const std::vector<Touch>& touches) override;
    std::vector<std::string> displayedTexts() const override;
    std::string debugState() const override;
    // The wider of the text and the placeholder, one line high.
    Size intrinsicContentSize() const override;
    BaselineOffsets baselineOffsets() const override;
    // The border, the text (or the placeholder, greyed) and the clear button while it shows.
    void drawRect(const Rect& rect) override;
    // Where the clear button is drawn and taken, in the bounds.
    Rect clearButtonRectForBounds(const Rect& bounds) const;

protected:
    explicit TextField(const Rect& frame);
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void applyChange(base::Range range, const std::string& text);
    std::string m_text, m_placeholder;
    base::Ref<Font> m_font;
    float m_minimumFontSize = 0;
    bool m_adjusts = false;
    base::RefPtr<Color> m_textColor;
    TextBorderStyle m_border = TextBorderStyleNone;
    TextFieldViewMode m_clearMode = TextFieldViewModeNever, m_leftMode = TextFieldViewModeNever,
                      m_rightMode = TextFieldViewModeNever;
    base::RefPtr<View> m_leftView, m_rightView, m_inputView;
    TextInputTraits m_traits;
    bool m_editing = false;
    base::Range m_selection{0, 0};
    base::WeakDelegate<TextFieldDelegate> m_delegate;
    base::WeakDelegate<TextSuggestionDelegate> m_suggestionDelegate;
    base::WeakPtr<Responder> m_nextKeyResponder, m_previousKeyResponder;
};

}  // namespace tk
