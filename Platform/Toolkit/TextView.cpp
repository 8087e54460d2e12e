#include "Toolkit/TextView.h"

#include "Toolkit/GraphicsContext.h"
#include "Toolkit/TextDrawing.h"

#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Base/Once.h"
#include "Base/StringUtilities.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tk {

TextView::TextView(const Rect& frame) : ScrollView(frame), m_font(Font::systemFontOfSize(12)) {
    setAlwaysBounceVertical(true);
    resetParagraphs();
    updateContentSize();
}

void TextView::setText(std::string text) {
    m_text = std::move(text);
    m_selection = base::Range{base::utf16Length(m_text), 0};
    resetParagraphs();
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(base::Ref<Font> font) {
    m_font = std::move(font);
    m_heights.clear();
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
    m_heights.clear();
    updateContentSize();
}

namespace {

// The byte offset of the UTF-16 position `index` in `text` (its end when past it).
size_t byteOffsetOfUTF16Index(std::string_view text, size_t index) {
    size_t units = 0, i = 0;
    while (i < text.size() && units < index) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        i = std::min(text.size(), i + bytes);
    }
    return i;
}

// The byte lengths of the paragraphs of `text`, without their line feeds.
void appendParagraphLengths(std::string_view text, std::vector<size_t>& lengths) {
    size_t start = 0;
    for (size_t feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n', start)) {
        lengths.push_back(feed - start);
        start = feed + 1;
    }
    lengths.push_back(text.size() - start);
}

// The paragraph heights measured last, with what they depend on: the text,
// the drawing font and the width inside the insets (at least 1 once
// anything was measured, so the empty record matches nothing).
struct LastMeasured {
    std::string text;
    gfx::Font font;
    float innerWidth = 0;
    std::vector<float> heights;
    float total = 0;
};

LastMeasured& lastMeasured() {
    static base::OnceValue<std::unique_ptr<LastMeasured>> kept;
    return *kept.get([] { return std::make_unique<LastMeasured>(); });
}

}  // namespace

void TextView::resetParagraphs() {
    m_paragraphLengths.clear();
    appendParagraphLengths(m_text, m_paragraphLengths);
    m_heights.clear();
}

float TextView::paragraphHeight(std::string_view paragraph, float width) const {
    float inner = std::max(1.0f, width - m_textInset.left - m_textInset.right);
    if (paragraph.empty()) return m_font->lineHeight();
    return m_font->sizeOfString_constrainedToWidth_numberOfLines(std::string(paragraph), inner, 0).height;
}

const TextView::ParagraphHeights& TextView::heightsAtWidth(float width) const {
    for (size_t i = 0; i < m_heights.size(); ++i) {
        if (m_heights[i].width != width) continue;
        // The width used last comes first.
        if (i) std::rotate(m_heights.begin(), m_heights.begin() + long(i), m_heights.begin() + long(i) + 1);
        return m_heights.front();
    }
    ParagraphHeights measured;
    measured.width = width;
    const float inner = std::max(1.0f, width - m_textInset.left - m_textInset.right);
    LastMeasured& last = lastMeasured();
    if (last.innerWidth == inner && last.font == m_font->drawingFont() && last.text == m_text) {
        measured.heights = last.heights;
        measured.total = last.total;
    } else {
        measured.heights.reserve(m_paragraphLengths.size());
        size_t start = 0;
        for (size_t length : m_paragraphLengths) {
            measured.heights.push_back(paragraphHeight(std::string_view(m_text).substr(start, length), width));
            measured.total += measured.heights.back();
            start += length + 1;
        }
        last = LastMeasured{m_text, m_font->drawingFont(), inner, measured.heights, measured.total};
    }
    if (m_heights.size() >= 2) m_heights.pop_back();
    m_heights.insert(m_heights.begin(), std::move(measured));
    return m_heights.front();
}

float TextView::textHeight(float width) const {
    // A view not laid out yet has no width to lay its text out in: it is measured once it has one.
    if (width <= 0) return m_textInset.top + m_textInset.bottom;
    return std::ceil(heightsAtWidth(width).total) + m_textInset.top + m_textInset.bottom;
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
    return Size(width, textHeight(width));
}

void TextView::updateContentSize() {
    float width = bounds().size.width;
    setContentSize(Size(width, textHeight(width)));
}

void TextView::boundsSizeDidChange(const Size& oldSize) {
    ScrollView::boundsSizeDidChange(oldSize);
    if (oldSize.width != bounds().size.width) updateContentSize();
}

Rect TextView::caretRectForSelection() const {
    float width = bounds().size.width;
    if (width <= 0) return Rect(m_textInset.left, m_textInset.top, 2, m_font->lineHeight());
    const size_t caret = byteOffsetOfUTF16Index(m_text, m_selection.end());
    // The paragraph the caret is in, and where it starts.
    size_t paragraph = 0, start = 0;
    while (paragraph + 1 < m_paragraphLengths.size() && start + m_paragraphLengths[paragraph] < caret)
        start += m_paragraphLengths[paragraph++] + 1;
    const ParagraphHeights& heights = heightsAtWidth(width);
    float above = 0;
    for (size_t i = 0; i < paragraph; ++i) above += heights.heights[i];
    // The caret sits at the end of the last line of its paragraph's text before it.
    const std::string_view before = std::string_view(m_text).substr(start, caret - start);
    float inner = std::max(1.0f, width - m_textInset.left - m_textInset.right);
    float lineWidth = m_font->sizeOfString_constrainedToWidth_numberOfLines(std::string(before), inner, 0).width;
    float x = m_textInset.left + std::fmod(lineWidth, inner);
    float y = m_textInset.top + std::ceil(above + paragraphHeight(before, width)) - m_font->lineHeight();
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

void TextView::applyChange(base::Range range, const std::string& typed) {
    // Bytes that are not UTF-8 (typed text need not be) come in as U+FFFD.
    const std::string text = base::isValidUTF8(typed) ? typed : base::fromUTF16(base::toUTF16(typed));
    const size_t from = byteOffsetOfUTF16Index(m_text, range.location);
    const size_t to = from + byteOffsetOfUTF16Index(std::string_view(m_text).substr(from), range.length);
    // The paragraphs the change touches: from the one holding `from` to the one holding `to`.
    size_t first = 0, start = 0;
    while (first + 1 < m_paragraphLengths.size() && start + m_paragraphLengths[first] < from)
        start += m_paragraphLengths[first++] + 1;
    size_t last = first, end = start + m_paragraphLengths[first];
    while (last + 1 < m_paragraphLengths.size() && end < to) end += 1 + m_paragraphLengths[++last];
    m_text.replace(from, to - from, text);
    m_selection = base::Range{range.location + base::utf16Length(text), 0};
    // Only the touched paragraphs are split and measured again.
    const size_t newEnd = end - (to - from) + text.size();
    std::vector<size_t> lengths;
    appendParagraphLengths(std::string_view(m_text).substr(start, newEnd - start), lengths);
    m_paragraphLengths.erase(m_paragraphLengths.begin() + long(first), m_paragraphLengths.begin() + long(last) + 1);
    m_paragraphLengths.insert(m_paragraphLengths.begin() + long(first), lengths.begin(), lengths.end());
    for (ParagraphHeights& measured : m_heights) {
        std::vector<float> heights;
        size_t at = start;
        for (size_t length : lengths) {
            heights.push_back(paragraphHeight(std::string_view(m_text).substr(at, length), measured.width));
            at += length + 1;
        }
        measured.heights.erase(measured.heights.begin() + long(first), measured.heights.begin() + long(last) + 1);
        measured.heights.insert(measured.heights.begin() + long(first), heights.begin(), heights.end());
        // Summed again in order, so the total is the one a fresh measure gives.
        measured.total = 0;
        for (float height : measured.heights) measured.total += height;
    }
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
