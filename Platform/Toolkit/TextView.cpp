/*
 * Shows and edits long text in a scroll view, laying out only as many paragraphs as are needed.
 * The text is cut at line feeds into paragraphs whose byte and UTF-16 lengths are kept beside it,
 * and for each width in use there is a list of paragraph heights, measured from the top down and
 * estimated below that. Layout, scrolling, drawing and the caret push the measured part further,
 * and the content height follows the sum. An edit goes through applyChange, which renews only the
 * paragraphs it touches. One record for the process lets views with the same text, font and width
 * share heights.
 */
#include "Toolkit/TextView.h"

#include "Toolkit/GraphicsContext.h"
#include "Toolkit/Screen.h"
#include "Toolkit/TextDrawing.h"
#include "Toolkit/Window.h"

#include "Base/Format.h"
#include "Base/NotificationCenter.h"
#include "Base/Once.h"
#include "Base/StringUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tk {

TextView::TextView(const Rect& frame) : ScrollView(frame), m_font(Font::systemFontOfSize(12)) {
    setAlwaysBounceVertical(true);
    // The paragraph lists must exist before the content size is worked out from them. Empty text
    // still makes one paragraph, of length 0.
    resetParagraphs();
    updateContentSize();
}

// Replaces everything without asking or telling the delegate. The unit count, the caret and the
// paragraph lists are renewed before updateContentSize, which reads the lists to find the height.
void TextView::setText(std::string text) {
    m_text = std::move(text);
    m_textUnits = base::utf16Length(m_text);
    m_selection = base::Range{m_textUnits, 0};
    resetParagraphs();
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(base::Ref<Font> font) {
    m_font = std::move(font);
    // Zero marks the average as unknown, so the next estimate measures the new font. Paragraph
    // lengths do not depend on the font and stay.
    m_averageCharacterWidth = 0;
    m_heights.clear();
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    m_editable = editable;
    // Resigning still asks the delegate, which may refuse; the view is read-only by then but keeps
    // the focus.
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::setSelectedRange(base::Range range) {
    // The delegate is told even when the clamped range equals the old one. Edits set m_selection
    // directly and do not pass through here.
    m_selection = clampedSelection(m_text, range);
    base::Ref<TextView> keep(*this);
    if (auto d = m_delegate.lock())
        if (auto* did = d.optional<TextViewDelegate::Opt_textViewDidChangeSelection>())
            did->textViewDidChangeSelection(this);
}

void TextView::setTextContainerInset(const EdgeInsets& insets) {
    m_textInset = insets;
    // The side insets narrow the width the lines wrap in, so heights kept for a view width no
    // longer hold.
    m_heights.clear();
    updateContentSize();
}

namespace {

// The byte offset of the UTF-16 position `index` in `text` (its end when past it).
size_t byteOffsetOfUTF16Index(std::string_view text, size_t index) {
    // In "aé😀b", index 2 gives byte 3 and index 4 gives byte 7. Index 3 falls between the two
    // units of the emoji and also gives 7, the byte after it.
    size_t units = 0, i = 0;
    while (i < text.size() && units < index) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        // A character cut short at the end of the text would otherwise carry the offset past its
        // end.
        i = std::min(text.size(), i + bytes);
    }
    return i;
}

// The UTF-16 length of `text`, counted the way the offsets above are found.
size_t utf16UnitsOf(std::string_view text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return units;
}

// The byte and UTF-16 lengths of the paragraphs of `text`, without their line feeds.
void appendParagraphLengths(std::string_view text, std::vector<size_t>& lengths, std::vector<size_t>& units) {
    // There is one entry more than there are line feeds, so the lists are not empty even for empty
    // text: "" gives 0, and "ab\n" gives 2 and 0. locate relies on this.
    size_t start = 0;
    for (size_t feed = text.find('\n');; feed = text.find('\n', start)) {
        const size_t end = feed == std::string_view::npos ? text.size() : feed;
        lengths.push_back(end - start);
        units.push_back(utf16UnitsOf(text.substr(start, end - start)));
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
}

// A line of ordinary words whose width per character estimates the length of a line of text.
constexpr const char* kEstimateSample = "Meet at the harbour at nine, then lunch with Sam and the others (bring 2 maps).";

// The paragraph heights measured last, with what they depend on: the text,
// the drawing font and the width inside the insets (at least 1 once
// anything was measured, so the empty record matches nothing).
struct LastMeasured {
    std::string text;
    gfx::Font font;
    float innerWidth = 0;
    std::vector<float> heights;
    // How many heights, counted from the first paragraph, were really measured; the ones after
    // them are estimates.
    size_t measured = 0;
    float total = 0;
    // Counts the changes, so that a view sees whether another one measured since it looked.
    uint64_t serial = 0;
};

// Made at the first call and shared from then on by the text views of the process.
LastMeasured& lastMeasured() {
    static base::OnceValue<std::unique_ptr<LastMeasured>> kept;
    return *kept.get([] { return std::make_unique<LastMeasured>(); });
}

}  // namespace

void TextView::resetParagraphs() {
    m_paragraphLengths.clear();
    m_paragraphUnits.clear();
    appendParagraphLengths(m_text, m_paragraphLengths, m_paragraphUnits);
    // Heights are matched to paragraphs by index, so they go when the paragraphs are split anew.
    m_heights.clear();
}

size_t TextView::paragraphStart(size_t index) const {
    size_t start = 0;
    // The 1 is the line feed that the lengths leave out: after paragraphs of 2 and 3 bytes, the
    // third starts at byte 7.
    for (size_t i = 0; i < index; ++i) start += m_paragraphLengths[i] + 1;
    return start;
}

// Turns a UTF-16 position into its paragraph and its byte offset in the whole text. In "ab\ncd",
// position 2 is paragraph 0 at byte 2, while position 3 is paragraph 1 at byte 3. A position past
// the end lands at the end of the last paragraph.
std::pair<size_t, size_t> TextView::locate(size_t index) const {
    size_t paragraph = 0, start = 0;
    // A position at the end of a paragraph (before its line feed) belongs to it.
    while (paragraph + 1 < m_paragraphUnits.size() && index > m_paragraphUnits[paragraph]) {
        index -= m_paragraphUnits[paragraph] + 1;
        start += m_paragraphLengths[paragraph++] + 1;
    }
    const std::string_view text = std::string_view(m_text).substr(start, m_paragraphLengths[paragraph]);
    return {paragraph, start + byteOffsetOfUTF16Index(text, index)};
}

float TextView::paragraphHeight(std::string_view paragraph, float width) const {
    // At least 1, so that insets wider than the view still leave a width to lay out in. The
    // estimates and the shared record work out the inner width the same way, and must go on doing
    // so for shared heights to match.
    float inner = std::max(1.0f, width - m_textInset.left - m_textInset.right);
    if (paragraph.empty()) return m_font->lineHeight();
    return m_font->sizeOfString_constrainedToWidth_numberOfLines(std::string(paragraph), inner, 0).height;
}

float TextView::estimatedParagraphHeight(size_t units, float width) const {
    // Measured once for a font and kept. The sample is plain ASCII, so its byte count is its
    // character count.
    if (m_averageCharacterWidth <= 0) {
        const std::string sample = kEstimateSample;
        m_averageCharacterWidth = m_font->sizeOfString(sample).width / float(sample.size());
    }
    const float inner = std::max(1.0f, width - m_textInset.left - m_textInset.right);
    // 100 units at an average of 6 points in a width of 300 make 2 lines. An empty paragraph comes
    // out as 0 and is raised to one line, which is also what paragraphHeight gives it.
    const float lines = std::max(1.0f, std::ceil(float(units) * m_averageCharacterWidth / inner));
    return lines * m_font->lineHeight();
}

// Carries the measured part on from where it stopped, until `count` paragraphs are done or their
// bottom reaches y, given in content coordinates with the top inset included. Paragraphs already
// measured are not laid out again.
void TextView::measureParagraphs(ParagraphHeights& heights, size_t count, float y) const {
    count = std::min(count, m_paragraphLengths.size());
    if (heights.measured >= count) return;
    float top = m_textInset.top;
    for (size_t i = 0; i < heights.measured; ++i) top += heights.heights[i];
    if (top >= y) return;
    size_t start = paragraphStart(heights.measured);
    // The loop variable is the record's own count, so it stands right wherever the loop stops.
    for (size_t& i = heights.measured; i < count && top < y; ++i) {
        heights.heights[i] =
            paragraphHeight(std::string_view(m_text).substr(start, m_paragraphLengths[i]), heights.width);
        ++m_measuredParagraphs;
        top += heights.heights[i];
        start += m_paragraphLengths[i] + 1;
    }
    // The two early returns mean that at least one height was replaced by now, so the total and
    // the shared record need renewing.
    heightsDidChange(heights);
}

void TextView::heightsDidChange(ParagraphHeights& heights) const {
    heights.total = 0;
    for (float height : heights.heights) heights.total += height;
    const float inner = std::max(1.0f, heights.width - m_textInset.left - m_textInset.right);
    LastMeasured& last = lastMeasured();
    const gfx::Font font = m_font->drawingFont();
    // The text is copied only when the record was for something else, which spares a long text
    // from being copied each time scrolling measures a little more.
    if (!(last.innerWidth == inner && last.font == font && last.text == m_text)) {
        last.text = m_text;
        last.font = font;
        last.innerWidth = inner;
    }
    last.heights = heights.heights;
    last.measured = heights.measured;
    last.total = heights.total;
    // Noting the new serial here keeps this list from looking at its own heights as if another
    // view had measured them.
    heights.shared = ++last.serial;
}

bool TextView::takeHeightsMeasuredLast(ParagraphHeights& heights) const {
    LastMeasured& last = lastMeasured();
    if (heights.shared == last.serial) return false;
    // Noted before the comparison, so that a record that does not match is not compared again
    // until it changes.
    heights.shared = last.serial;
    const float inner = std::max(1.0f, heights.width - m_textInset.left - m_textInset.right);
    // The whole text is compared last, after the cheaper tests. Heights are taken only from a
    // record measured further than this list; equal text means equal paragraphs, so the indexes
    // agree.
    if (last.measured <= heights.measured || last.innerWidth != inner || !(last.font == m_font->drawingFont()) ||
        last.text != m_text)
        return false;
    heights.heights = last.heights;
    heights.measured = last.measured;
    heights.total = last.total;
    return true;
}

float TextView::visibleBottom() const {
    const Rect b = bounds();
    const Window* shownIn = window();
    // Outside a window nothing tells what will show, so one screen height below the scroll
    // position is assumed.
    if (!shownIn) return b.minY() + Screen::mainScreen().bounds().height();
    float bottom = b.maxY();
    // A text view as tall as its text may sit inside another scroll view. Cutting its bottom by
    // each clipping ancestor, in this view's coordinates, keeps it from measuring everything: 2000
    // points of text in a scroll view showing 600 from its top stop at 600.
    for (View* above = superview(); above; above = above->superview())
        if (above == shownIn || above->clipsToBounds() || dynamic_cast<ScrollView*>(above))
            bottom = std::min(bottom, maxY(convertRect_fromView(above->bounds(), above)));
    return bottom;
}

// The answer refers into m_heights, and a later call for another width may move or drop what it
// points to. A known width comes back as far as it was measured, so callers needing more call
// measureParagraphs themselves.
TextView::ParagraphHeights& TextView::heightsAtWidth(float width) const {
    for (size_t i = 0; i < m_heights.size(); ++i) {
        if (m_heights[i].width != width) continue;
        // The width used last comes first.
        if (i) std::rotate(m_heights.begin(), m_heights.begin() + long(i), m_heights.begin() + long(i) + 1);
        // Another view given the same text may have measured further since.
        takeHeightsMeasuredLast(m_heights.front());
        return m_heights.front();
    }
    ParagraphHeights made;
    made.width = width;
    // Without shared heights the list starts as estimates, one for each paragraph, and the total
    // is summed here since measuring may find nothing to do.
    if (!takeHeightsMeasuredLast(made)) {
        made.heights.reserve(m_paragraphUnits.size());
        for (size_t units : m_paragraphUnits) {
            made.heights.push_back(estimatedParagraphHeight(units, width));
            made.total += made.heights.back();
        }
    }
    // Two widths are kept and the one used longest ago goes, so asking for a size at another width
    // does not throw away the heights for the present one.
    if (m_heights.size() >= 2) m_heights.pop_back();
    m_heights.insert(m_heights.begin(), std::move(made));
    ParagraphHeights& heights = m_heights.front();
    measureParagraphs(heights, heights.heights.size(), visibleBottom());
    return heights;
}

float TextView::textHeight(float width) const {
    // A view not laid out yet has no width to lay its text out in: it is measured once it has one.
    if (width <= 0) return m_textInset.top + m_textInset.bottom;
    // The total may still hold estimates for paragraphs further down, so the same width can give
    // another height once more is measured.
    return std::ceil(heightsAtWidth(width).total) + m_textInset.top + m_textInset.bottom;
}

bool TextView::measureVisibleText() {
    const float width = bounds().size.width;
    if (width <= 0) return false;
    ParagraphHeights& heights = heightsAtWidth(width);
    // heightsAtWidth measures to the visible bottom only for a width it has just added; for a
    // known one the newly visible part is measured here.
    measureParagraphs(heights, heights.heights.size(), visibleBottom());
    const float before = contentSize().height;
    updateContentSize();
    // Tells whether real heights in place of estimates changed the content height.
    return contentSize().height != before;
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    measureVisibleText();
}

void TextView::didScroll() {
    ScrollView::didScroll();
    // Scrolling brings estimated paragraphs into view, so they are measured now and the content
    // height is corrected.
    measureVisibleText();
}

void TextView::drawRect(const Rect& rect) {
    gfx::BitmapContext* context = GraphicsGetCurrentContext();
    if (!context || m_text.empty()) return;
    const Rect b = bounds();
    if (b.width() <= 0) return;
    // Only the paragraphs the context can show are laid out, each on its own.
    const Rect area = rect.intersection(context->clipBoundingBox());
    if (area.isEmpty()) return;
    ParagraphHeights& heights = heightsAtWidth(b.width());
    // The area to draw may reach below what visibleBottom gave. A paragraph's top is the sum of
    // the heights above it, so these must be measured down to the area's end.
    measureParagraphs(heights, heights.heights.size(), maxY(area));
    const float bottom = std::max(b.height(), contentSize().height) - m_textInset.bottom;
    const float width = b.width() - m_textInset.left - m_textInset.right;
    const TextDrawing text = textDrawing();
    float top = m_textInset.top;
    size_t start = 0;
    // Paragraphs above the area and empty ones are not drawn but still move `top` and `start` on;
    // the loop ends at the first paragraph below the area.
    for (size_t i = 0; i < m_paragraphLengths.size() && top < maxY(area); ++i) {
        const float height = heights.heights[i];
        if (top + height > minY(area) && m_paragraphLengths[i] > 0)
            drawText(*context, m_text.substr(start, m_paragraphLengths[i]),
                     Rect(m_textInset.left, top, width, bottom - top), text);
        top += height;
        start += m_paragraphLengths[i] + 1;
    }
}

Size TextView::sizeThatFits(const Size& size) const {
    // With no width offered, the present one is used; the height offered plays no part.
    float width = size.width > 0 ? size.width : bounds().size.width;
    return Size(width, textHeight(width));
}

void TextView::updateContentSize() {
    // The content is as wide as the view, so the text wraps instead of scrolling sideways.
    float width = bounds().size.width;
    setContentSize(Size(width, textHeight(width)));
}

void TextView::boundsSizeDidChange(const Size& oldSize) {
    ScrollView::boundsSizeDidChange(oldSize);
    // Lines wrap by width alone, so a change of height leaves the content size as it is.
    if (oldSize.width != bounds().size.width) updateContentSize();
}

// Drawing and the caret both take their settings from here, so the caret stands where the text is
// drawn. The font and colour are bare pointers to what the view holds, so the result must not
// outlive a change of either.
TextDrawing TextView::textDrawing() const {
    TextDrawing text;
    text.font = m_font.ptr();
    text.color = m_textColor.get();
    text.numberOfLines = 0;
    text.lineBreak = LineBreakByWordWrapping;
    text.rightToLeftLayout = effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirectionRightToLeft;
    return text;
}

Rect TextView::caretRectForSelection() const {
    float width = bounds().size.width;
    if (width <= 0) return Rect(m_textInset.left, m_textInset.top, 2, m_font->lineHeight());
    // The paragraph the caret is in, and where it starts; it and those above it are measured.
    const auto [paragraph, caret] = locate(m_selection.end());
    const size_t start = paragraphStart(paragraph);
    ParagraphHeights& heights = heightsAtWidth(width);
    // Infinity lifts the limit by position: everything down to the caret's paragraph is measured,
    // even below the visible part, since an estimate above would misplace the caret.
    measureParagraphs(heights, paragraph + 1, std::numeric_limits<float>::infinity());
    float above = 0;
    for (size_t i = 0; i < paragraph; ++i) above += heights.heights[i];
    // Where the paragraph's own layout, as it is drawn, puts the caret.
    const float inner = std::max(1.0f, width - m_textInset.left - m_textInset.right);
    const TextDrawing text = textDrawing();
    // The layout sees one paragraph, so the caret is passed as a byte offset within it. In
    // "ab\ncd" with the caret at 4, the paragraph starts at byte 3 and the offset is 1.
    const Point at = gfx::caretPosition(m_text.substr(start, m_paragraphLengths[paragraph]), text.drawingFont(), inner,
                                        text.style(), caret - start);
    return Rect(m_textInset.left + at.x, m_textInset.top + above + at.y, 2, m_font->lineHeight());
}

void TextView::scrollRangeToVisible(base::Range range) {
    base::Range saved = m_selection;
    // caretRectForSelection reads m_selection, so the range is lent to it for one call and the
    // real selection put back before scrolling. The delegate hears of neither step, and it is the
    // end of the range that is scrolled to.
    m_selection = clampedSelection(m_text, range);
    Rect caret = caretRectForSelection();
    m_selection = saved;
    scrollRectToVisible_animated(caret, false);
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    // The delegate may release the view while it answers; this reference keeps it until the base
    // class has finished.
    base::Ref<TextView> keep(*this);
    {
        auto d = m_delegate.lock();
        if (auto* should = d.optional<TextViewDelegate::Opt_textViewShouldBeginEditing>())
            if (!should->textViewShouldBeginEditing(this)) return false;
    }
    return ScrollView::becomeFirstResponder();
}

// A refusal by the delegate leaves the view first responder; a view without the focus answers true
// unasked.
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
    // Set before the delegate and the observers are told, so both find the view editing.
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
    // The paragraphs the change touches: from the one holding its start to the one holding its end.
    const std::pair<size_t, size_t> begins = locate(range.location), ends = locate(range.location + range.length);
    // Both ends were located in the old text, so this must come before m_text changes. Replacing
    // {1, 3} of "ab\ncd\nef" with "X" touches paragraphs 0 and 1, from byte 1 to byte 4.
    const size_t first = begins.first, from = begins.second, last = ends.first, to = ends.second;
    const size_t start = paragraphStart(first);
    const size_t end = paragraphStart(last) + m_paragraphLengths[last];
    // The count is adjusted by the difference instead of counting the whole text again; the
    // removed bytes have to be read before the next line drops them.
    m_textUnits = m_textUnits - base::utf16Length(m_text.substr(from, to - from)) + base::utf16Length(text);
    m_text.replace(from, to - from, text);
    m_selection = base::Range{range.location + base::utf16Length(text), 0};
    // Only the touched paragraphs are split and measured again.
    const size_t newEnd = end - (to - from) + text.size();
    std::vector<size_t> lengths, units;
    appendParagraphLengths(std::string_view(m_text).substr(start, newEnd - start), lengths, units);
    const auto replace = [&](auto& all, const auto& with) {
        // Entries first to last give way to the new ones. The lengths, the units and each list of
        // heights get the same treatment, which keeps their indexes in step.
        all.erase(all.begin() + long(first), all.begin() + long(last) + 1);
        all.insert(all.begin() + long(first), with.begin(), with.end());
    };
    replace(m_paragraphLengths, lengths);
    replace(m_paragraphUnits, units);
    // The widths used last are done last, so that theirs are the heights kept for the process.
    for (auto measured = m_heights.rbegin(); measured != m_heights.rend(); ++measured) {
        // Paragraphs below those measured stay estimated.
        const bool measure = first < measured->measured;
        std::vector<float> heights;
        size_t at = start;
        for (size_t i = 0; i < lengths.size(); ++i) {
            if (measure) {
                heights.push_back(paragraphHeight(std::string_view(m_text).substr(at, lengths[i]), measured->width));
                ++m_measuredParagraphs;
            } else {
                heights.push_back(estimatedParagraphHeight(units[i], measured->width));
            }
            at += lengths[i] + 1;
        }
        replace(measured->heights, heights);
        // Moves the measured count along with the edit. With 10 measured, turning paragraphs 2 and
        // 3 into one gives 10 - 2 + 1 = 9. With 3 measured, turning 2 to 4 into two gives 2 + 2 =
        // 4, as the new ones were just measured.
        if (measure)
            measured->measured = last < measured->measured ? measured->measured - (last - first + 1) + lengths.size()
                                                           : first + lengths.size();
        heightsDidChange(*measured);
    }
    updateContentSize();
    setNeedsDisplay();
    // The delegate is told first and the observers after it, once the text, caret, heights and
    // content size agree.
    if (auto d = m_delegate.lock())
        if (auto* did = d.optional<TextViewDelegate::Opt_textViewDidChange>()) did->textViewDidChange(this);
    base::NotificationCenter::defaultCenter().post(TextViewTextDidChangeNotification, this);
}

bool TextView::replaceRange_withText(base::Range range, const std::string& text) {
    // Checked against the kept unit count, so a long text is not counted again for each key.
    KR_ASSERT(range.found() && range.end() <= m_textUnits, "The range is outside the text view's text");
    base::Ref<TextView> keep(*this);
    {
        auto d = m_delegate.lock();
        using Opt = TextViewDelegate::Opt_textView_shouldChangeTextInRange_replacementText;
        if (auto* should = d.optional<Opt>())
            if (!should->textView_shouldChangeTextInRange_replacementText(this, range, text)) return false;
    }
    // This does not look at m_editable; typing and Backspace test it before they come here, so a
    // direct call can change a read-only view.
    applyChange(range, text);
    return true;
}

size_t TextView::insertText(const std::string& text) {
    if (!m_editable) return 0;
    size_t accepted = 0;
    // The selection is read again for each character, since an accepted one moves the caret and a
    // refused one leaves it.
    for (const std::string& c : typedCharacters(text))
        if (replaceRange_withText(m_selection, c)) ++accepted;
    return accepted;
}

void TextView::deleteBackward() {
    if (!m_editable) return;
    base::Range r = rangeDeletedBackward(m_text, m_selection);
    // An empty range means the caret is at the start, and the delegate is not asked.
    if (r.length) replaceRange_withText(r, "");
}

void TextView::touchesEnded(const std::vector<Touch>&) {
    // A tap on a read-only view does not take the focus.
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
