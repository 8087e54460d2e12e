/*
 * Holds one line of UTF-8 text, draws it and edits it by ranges counted in UTF-16 units. Typing,
 * Paste and Backspace meet in replaceRange_withText, which asks the delegate and then hands over
 * to applyChange; the clear button asks a question of its own and joins there too. applyChange
 * moves the caret, lets the suggestion delegate replace the text, and then announces the change,
 * while setText goes round both the questions and the announcements. Focus is asked for in
 * becomeFirstResponder and resignFirstResponder, and m_editing changes in the two hooks that
 * follow.
 */
#include "Toolkit/TextField.h"

#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Base/StringUtilities.h"
#include "Drawing/Path.h"
#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Pasteboard.h"
#include "Toolkit/TextDrawing.h"

#include <algorithm>
#include <cmath>

namespace tk {


TextField::TextField(const Rect& frame) : Control(frame), m_font(Font::systemFontOfSize(17)) {}

void TextField::setText(std::string text) {
    m_text = std::move(text);
    // The old selection may lie past the end of the new text, so the caret goes to the end.
    m_selection = base::Range{base::utf16Length(m_text), 0};
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void TextField::setPlaceholder(std::string p) {
    m_placeholder = std::move(p);
    invalidateIntrinsicContentSize();
}

void TextField::setFont(base::Ref<Font> f) {
    m_font = std::move(f);
    invalidateIntrinsicContentSize();
}

Size TextField::intrinsicContentSize() const {
    const float width = std::max(m_font->sizeOfString_constrainedToWidth_numberOfLines(m_text, 0, 1).width,
                                 m_font->sizeOfString_constrainedToWidth_numberOfLines(m_placeholder, 0, 1).width);
    // Rounded up so that a fraction of a point does not cut the line: a width of 40.2 gives 41.
    return Size(std::ceil(width), std::ceil(m_font->lineHeight()));
}

// A square of 19 points, 4 in from the right edge and centred in height. Bounds of 200 by 30 put
// it at x 177 and y 5.5. Drawing and hit testing both call this, so they stay in step.
Rect TextField::clearButtonRectForBounds(const Rect& b) const {
    constexpr float kSide = 19;
    return Rect(b.maxX() - kSide - 4, b.minY() + (b.height() - kSide) / 2, kSide, kSide);
}

void TextField::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    float inset = 0;
    if (m_border != TextBorderStyleNone) {
        inset = 7;
        // A one-point stroke runs half a point to either side of its path, so the path lies half a
        // point inside the bounds to keep the whole line within them.
        gfx::Path border = m_border == TextBorderStyleLine ? gfx::Path::rect(b.insetBy(0.5f, 0.5f))
                                                           : gfx::Path::roundedRect(b.insetBy(0.5f, 0.5f), 5);
        context->setFillColor(gfx::Color::white());
        context->fillPath(border);
        context->setStrokeColor(gfx::Color::gray(0.75f, 1));
        context->setLineWidth(1);
        context->strokePath(border);
    }
    const bool clear = shouldShowClearButton();
    // The 27 points kept for the button are its 19, the 4 to its right and a gap of 4 to its left.
    // Without a border, a field 200 wide ends its text at 173 and the button starts at 177.
    Rect textRect(b.minX() + inset, b.minY(), b.width() - 2 * inset - (clear ? 27 : 0), b.height());
    TextDrawing text;
    text.font = m_font.ptr();
    text.rightToLeftLayout = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirectionRightToLeft;
    text.lineBreak = LineBreakByTruncatingTail;
    if (m_text.empty()) {
        // TextDrawing holds a bare pointer, so this reference has to live until the placeholder is
        // drawn.
        base::Ref<Color> placeholder = Color::colorWithWhite_alpha(0.7f, 1);
        text.color = placeholder.ptr();
        drawTextCentredVertically(*context, m_placeholder, textRect, text);
    } else {
        text.color = m_textColor.get();
        std::string shown = m_text;
        if (m_traits.secureTextEntry) shown.clear();
        // One bullet for each UTF-16 unit of the text; m_text itself is left as it is.
        if (m_traits.secureTextEntry)
            for (size_t i = 0, n = base::utf16Length(m_text); i < n; ++i) shown += "•";
        drawTextCentredVertically(*context, shown, textRect, text);
    }
    if (clear) {
        // A grey disc with a white cross.
        const Rect r = clearButtonRectForBounds(b);
        context->setFillColor(gfx::Color::gray(0.7f, 1));
        context->fillPath(gfx::Path::ellipseInRect(r));
        gfx::Path cross;
        const Rect c = r.insetBy(6, 6);
        cross.moveTo(Point(c.minX(), c.minY()));
        cross.lineTo(Point(c.maxX(), c.maxY()));
        cross.moveTo(Point(c.maxX(), c.minY()));
        cross.lineTo(Point(c.minX(), c.maxY()));
        context->setStrokeColor(gfx::Color::white());
        context->setLineWidth(1.5f);
        context->strokePath(cross);
    }
}

// The offset is taken from the vertical centre: up half a line to the top of the text, then down
// by the ascender. A line height of 20 and an ascender of 16 give -10 + 16, a baseline 6 points
// below the centre.
View::BaselineOffsets TextField::baselineOffsets() const {
    // One line, centred in the bounds.
    const float offset = -m_font->lineHeight() / 2 + m_font->ascender();
    return {0.5f, offset, offset};
}

void TextField::setSelectedRange(base::Range r) { m_selection = clampedSelection(m_text, r); }

bool TextField::shouldShowClearButton() const {
    switch (m_clearMode) {
    case TextFieldViewModeAlways: return true;
    // An empty field hides the button while editing unless a subclass says otherwise; the next
    // mode looks at m_editing alone, not at the text.
    case TextFieldViewModeWhileEditing: return m_editing && (!m_text.empty() || shouldShowClearButtonOnEmptyField());
    case TextFieldViewModeUnlessEditing: return !m_editing;
    default: return false;
    }
}

// Both responders are held because moving the focus runs delegate code that may let go of them.
// With no target, or the field itself as target, the focus stays and the answer is false.
bool TextField::tabKeyPressed(bool forward) {
    base::Ref<TextField> keep(*this);
    Responder* target = forward ? nextKeyResponder() : previousKeyResponder();
    if (!target || target == this) return false;
    base::Ref<Responder> keepTarget(*target);
    return target->becomeFirstResponder();
}

// A field that already has the focus answers true without asking the delegate again. One that is
// disabled or in no window is turned down before the question.
bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    base::Ref<TextField> keep(*this);
    {
        // The block ends the lock on the delegate before the base class moves the focus.
        auto d = m_delegate.lock();
        if (auto* should = d.optional<TextFieldDelegate::Opt_textFieldShouldBeginEditing>())
            if (!should->textFieldShouldBeginEditing(this)) return false;
    }
    return Control::becomeFirstResponder();
}

// A refusal by the delegate leaves the field first responder and still editing. A field without
// the focus answers true unasked.
bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    base::Ref<TextField> keep(*this);
    {
        auto d = m_delegate.lock();
        if (auto* should = d.optional<TextFieldDelegate::Opt_textFieldShouldEndEditing>())
            if (!should->textFieldShouldEndEditing(this)) return false;
    }
    return Control::resignFirstResponder();
}

void TextField::didBecomeFirstResponder() {
    // Set before anyone is told, so that isEditing() is already true in the delegate, the
    // observers and the action targets, which hear of it in that order.
    m_editing = true;
    m_selection = base::Range{base::utf16Length(m_text), 0};
    if (auto d = m_delegate.lock())
        if (auto* did = d.optional<TextFieldDelegate::Opt_textFieldDidBeginEditing>())
            did->textFieldDidBeginEditing(this);
    base::NotificationCenter::defaultCenter().post(TextFieldTextDidBeginEditingNotification, this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
}

void TextField::didResignFirstResponder() {
    // Cleared first, so that the callbacks below find the field no longer editing.
    m_editing = false;
    if (auto d = m_delegate.lock())
        if (auto* did = d.optional<TextFieldDelegate::Opt_textFieldDidEndEditing>()) did->textFieldDidEndEditing(this);
    base::NotificationCenter::defaultCenter().post(TextFieldTextDidEndEditingNotification, this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
}

// Makes the change without a should-change question; both callers have asked theirs and hold a
// reference to the field for the callbacks. Replacing {1, 1} of "abc" with "xy" gives "axyc" and
// the caret at 3.
void TextField::applyChange(base::Range range, const std::string& text) {
    m_selection = base::Range{replaceUTF16Range(m_text, range, text), 0};
    if (auto d = m_suggestionDelegate.lock()) {
        TextSuggestions offered = d->suggestionsForString_inputIndex(m_text, m_selection.location);
        if (!offered.suggestions.empty()) {
            m_text = offered.suggestions.front();
            // The delegate's insertion point may exceed the length of the text it offered, so it
            // is held to that length.
            m_selection = base::Range{std::min(offered.insertionPoint, base::utf16Length(m_text)), 0};
        }
    }
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
    // Posted after any suggestion has been taken, so observers read the final text and caret.
    base::NotificationCenter::defaultCenter().post(TextFieldTextDidChangeNotification, this);
    sendActionsForControlEvents(ControlEventEditingChanged);
}

bool TextField::replaceRange_withText(base::Range range, const std::string& text) {
    size_t length = base::utf16Length(m_text);
    // The caller must pass a range inside the present text; setSelectedRange clamps, this does
    // not.
    KR_ASSERT(range.found() && range.end() <= length, "The range is outside the text field's text");
    base::Ref<TextField> keep(*this);
    {
        auto d = m_delegate.lock();
        using Opt = TextFieldDelegate::Opt_textField_shouldChangeCharactersInRange_replacementString;
        if (auto* should = d.optional<Opt>())
            if (!should->textField_shouldChangeCharactersInRange_replacementString(this, range, text)) return false;
    }
    applyChange(range, text);
    return true;
}

size_t TextField::insertText(const std::string& text) {
    size_t accepted = 0;
    // The selection is read anew for each character because an accepted one moves it. The first
    // accepted character replaces selected text and later ones follow it; a refused one leaves the
    // caret in place. If the delegate refuses digits, "a1b" enters "ab" and answers 2.
    for (const std::string& c : typedCharacters(text))
        if (replaceRange_withText(m_selection, c)) ++accepted;
    return accepted;
}

bool TextField::canPerformAction_withSender(const std::string& action, base::Object* sender) const {
    if (action == "paste") return m_editing && !Pasteboard::generalPasteboard().string().empty();
    return Control::canPerformAction_withSender(action, sender);
}

void TextField::paste(base::Object*) {
    const std::string text = Pasteboard::generalPasteboard().string();
    // An empty pasteboard leaves the selected text alone instead of deleting it.
    if (!text.empty()) replaceRange_withText(m_selection, text);
}

void TextField::deleteBackward() {
    base::Range r = rangeDeletedBackward(m_text, m_selection);
    // With the caret at the start there is nothing to delete, and the delegate is not asked.
    if (r.length) replaceRange_withText(r, "");
}

// Asks should-clear in place of should-change, but the clearing still posts and sends the usual
// change events through applyChange.
bool TextField::clearButtonTapped() {
    base::Ref<TextField> keep(*this);
    {
        auto d = m_delegate.lock();
        if (auto* should = d.optional<TextFieldDelegate::Opt_textFieldShouldClear>())
            if (!should->textFieldShouldClear(this)) return false;
    }
    applyChange(base::Range{0, base::utf16Length(m_text)}, "");
    return true;
}

bool TextField::returnKeyPressed() {
    base::Ref<TextField> keep(*this);
    bool answer = true;
    {
        auto d = m_delegate.lock();
        if (auto* should = d.optional<TextFieldDelegate::Opt_textFieldShouldReturn>())
            answer = should->textFieldShouldReturn(this);
    }
    // Sent whatever the delegate answered; the answer goes back to the caller and is true when
    // nobody was there to give one.
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return answer;
}

void TextField::touchesBegan(const std::vector<Touch>&) {}

void TextField::touchesEnded(const std::vector<Touch>& touches) {
    if (!isEnabled()) return;
    // A tap on the clear button clears; anywhere else it takes the focus.
    if (!touches.empty() && shouldShowClearButton()) {
        const Point at = convertPoint_fromView(touches.front().locationInWindow, nullptr);
        // The target reaches 6 points beyond the drawn button on each side, making 19 points into
        // 31. A tap inside it stops here even if the delegate refuses to clear, so it does not
        // take the focus.
        if (rectContainsPoint(clearButtonRectForBounds(bounds()).insetBy(-6, -6), at)) {
            clearButtonTapped();
            return;
        }
    }
    becomeFirstResponder();
}

std::vector<std::string> TextField::displayedTexts() const {
    if (!m_text.empty()) return {m_text};
    if (!m_placeholder.empty()) return {m_placeholder};
    return {};
}

std::string TextField::debugState() const {
    std::string out = Control::debugState();
    out += base::format(" text='%@'", m_text);
    if (!m_placeholder.empty()) out += base::format(" placeholder='%@'", m_placeholder);
    if (m_editing) out += " editing";
    return out;
}

}  // namespace tk
