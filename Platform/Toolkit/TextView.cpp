#include "Toolkit/TextView.h"

#include "Toolkit/GraphicsContext.h"
#include "Toolkit/TextDrawing.h"

#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Base/StringUtilities.h"

#include <cmath>

namespace tk {

TextView::TextView(const Rect& frame) : ScrollView(frame), m_font(Font::systemFontOfSize(12)) {
    setAlwaysBounceVertical(true);
    updateContentSize();
}

void TextView::setText(std::string text) {
    m_text = std::move(text);
    m_selection = base::Range{base::utf16Length(m_text), 0};
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(base::Ref<Font> font) {
    m_font = std::move(font);
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    m_editable = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setSelectedRange(base::Range range) {
    m_selection = clampedSelection(m_text, range);
    base::Ref<TextView> keep(*this);
    if (auto d = m_delegate.lock())
        if (auto* did = d.optional<TextViewDelegate::Opt_textViewDidChangeSelection>())
            did->textViewDidChangeSelection(this);
}

void TextView::setTextContainerInset(const EdgeInsets& insets) {
    m_textInset = insets;
    updateContentSize();
}

float TextView::textHeight(const std::string& text, float width) const {
    float inner = std::max(1.0f, width - m_textInset.left - m_textInset.right);
    // An empty last line still takes a line, as the caret sits on it.
    bool endsWithBreak = text.empty() || text.back() == '\n';
    float lines = m_font->sizeOfString_constrainedToWidth_numberOfLines(text.empty() ? " " : text, inner, 0).height;
    if (endsWithBreak && !text.empty()) lines += m_font->lineHeight();
    return std::ceil(lines) + m_textInset.top + m_textInset.bottom;
}

void TextView::drawRect(const Rect&) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context || m_text.empty()) return;
    const Rect b = bounds();
    const Size content = contentSize();
    const float height = std::max(b.height(), content.height);
    TextDrawing text;
    text.font = m_font.ptr();
    text.color = m_textColor.get();
    text.numberOfLines = 0;
    text.lineBreak = LineBreakByWordWrapping;
    text.rightToLeftLayout = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirectionRightToLeft;
    drawText(*context, m_text,
             Rect(m_textInset.left, m_textInset.top, b.width() - m_textInset.left - m_textInset.right,
                  height - m_textInset.top - m_textInset.bottom),
             text);
}

Size TextView::sizeThatFits(const Size& size) const {
    float width = size.width > 0 ? size.width : bounds().size.width;
    return Size(width, textHeight(m_text, width));
}

void TextView::updateContentSize() {
    float width = bounds().size.width;
    setContentSize(Size(width, textHeight(m_text, width)));
}

void TextView::boundsSizeDidChange(const Size& oldSize) {
    ScrollView::boundsSizeDidChange(oldSize);
    if (oldSize.width != bounds().size.width) updateContentSize();
}

Rect TextView::caretRectForSelection() const {
    float width = bounds().size.width;
    std::string before = base::substringWithUTF16Range(m_text, base::Range{0, m_selection.end()});
    float inner = std::max(1.0f, width - m_textInset.left - m_textInset.right);
    // The caret sits at the end of the last line of the text before it.
    std::string lastLine = before.substr(before.rfind('\n') == std::string::npos ? 0 : before.rfind('\n') + 1);
    float lineWidth = m_font->sizeOfString_constrainedToWidth_numberOfLines(lastLine, inner, 0).width;
    float x = m_textInset.left + std::fmod(lineWidth, inner);
    float y = textHeight(before, width) - m_textInset.bottom - m_font->lineHeight();
    return Rect(x, std::max(m_textInset.top, y), 2, m_font->lineHeight());
}

void TextView::scrollRangeToVisible(base::Range range) {
    base::Range saved = m_selection;
    m_selection = clampedSelection(m_text, range);
    Rect caret = caretRectForSelection();
    m_selection = saved;
    scrollRectToVisible_animated(caret, false);
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    base::Ref<TextView> keep(*this);
    {
        auto d = m_delegate.lock();
        if (auto* should = d.optional<TextViewDelegate::Opt_textViewShouldBeginEditing>())
            if (!should->textViewShouldBeginEditing(this)) return false;
    }
    return ScrollView::becomeFirstResponder();
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    base::Ref<TextView> keep(*this);
    {
        auto d = m_delegate.lock();
        if (auto* should = d.optional<TextViewDelegate::Opt_textViewShouldEndEditing>())
            if (!should->textViewShouldEndEditing(this)) return false;
    }
    return ScrollView::resignFirstResponder();
}

void TextView::didBecomeFirstResponder() {
    m_editing = true;
    if (auto d = m_delegate.lock())
        if (auto* did = d.optional<TextViewDelegate::Opt_textViewDidBeginEditing>()) did->textViewDidBeginEditing(this);
    base::NotificationCenter::defaultCenter().post(TextViewTextDidBeginEditingNotification, this);
}

void TextView::didResignFirstResponder() {
    m_editing = false;
    if (auto d = m_delegate.lock())
        if (auto* did = d.optional<TextViewDelegate::Opt_textViewDidEndEditing>()) did->textViewDidEndEditing(this);
    base::NotificationCenter::defaultCenter().post(TextViewTextDidEndEditingNotification, this);
}

void TextView::applyChange(base::Range range, const std::string& text) {
    m_selection = base::Range{replaceUTF16Range(m_text, range, text), 0};
    updateContentSize();
    setNeedsDisplay();
    if (auto d = m_delegate.lock())
        if (auto* did = d.optional<TextViewDelegate::Opt_textViewDidChange>()) did->textViewDidChange(this);
    base::NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, this);
}

bool TextView::replaceRange_withText(base::Range range, const std::string& text) {
    KR_ASSERT(range.found() && range.end() <= base::utf16Length(m_text), "The range is outside the text view's text");
    base::Ref<TextView> keep(*this);
    {
        auto d = m_delegate.lock();
        using Opt = TextViewDelegate::Opt_textView_shouldChangeTextInRange_replacementText;
        if (auto* should = d.optional<Opt>())
            if (!should->textView_shouldChangeTextInRange_replacementText(this, range, text)) return false;
    }
    applyChange(range, text);
    return true;
}

size_t TextView::insertText(const std::string& text) {
    if (!m_editable) return 0;
    size_t accepted = 0;
    for (const std::string& c : typedCharacters(text))
        if (replaceRange_withText(m_selection, c)) ++accepted;
    return accepted;
}

void TextView::deleteBackward() {
    if (!m_editable) return;
    base::Range r = rangeDeletedBackward(m_text, m_selection);
    if (r.length) replaceRange_withText(r, "");
}

void TextView::touchesEnded(const std::vector<Touch>&) {
    if (m_editable) becomeFirstResponder();
}

std::vector<std::string> TextView::displayedTexts() const {
    if (m_text.empty()) return {};
    return {m_text};
}

std::string TextView::debugState() const {
    std::string out = ScrollView::debugState();
    out += base::format(" text='%@'", m_text);
    if (!m_editable) out += " read-only";
    if (m_editing) out += " editing";
    return out;
}

}  // namespace tk
