/*
 * Works out the label column and value area of a legacy card row and places the label and badge in
 * them. The arithmetic lives in static functions fed by the style provider: sizeThatFits passes no
 * view and only gets a size, while layoutSubviews passes this and has the result applied.
 * applyLayout stores the editing flag and the rectangles, which frameForLabel and frameForBadge
 * then read back. Setting another provider, or adding or removing the label or badge, asks for a
 * new layout, since whether a label exists decides who gets the column's width.
 */
#include "KRPersonCellContentView.h"

#include <cmath>

namespace {

// A missing style provider answers zero for every metric.
float rowHeight(KRStyleProviderProtocol* provider, bool editing) {
    return provider ? provider->personViewRowHeightWhenEditing(editing) : 0;
}

KRInsets valueInsets(KRStyleProviderProtocol* provider, bool editing) {
    return provider ? provider->cardValueInsetsWhenEditing(editing) : KRInsets{};
}

KRInsets labelInsets(KRStyleProviderProtocol* provider) { return provider ? provider->cardLabelInsets() : KRInsets{}; }

float ascender(const KRFontRef& font) { return font ? font->ascender() : 0; }

}  // namespace

void KRPersonCellContentView::computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(
    tk::Rect* labelViewFrame, tk::Rect* valueViewFrame, const tk::Size& size, KRStyleProviderProtocol* styleProvider,
    bool editing) {
    const float height = rowHeight(styleProvider, editing);
    if (labelViewFrame) {
        const float labelWidth = styleProvider ? styleProvider->cardLabelWidth() : 0;
        *labelViewFrame = tk::Rect(0, 0, labelWidth, height);
        // With a label width of 80, a size 320 wide gives the value area x 80 and width 240.
        if (valueViewFrame) *valueViewFrame = tk::Rect(labelWidth, 0, size.width - labelWidth, height);
    } else if (valueViewFrame) {
        *valueViewFrame = tk::Rect(0, 0, size.width, height);
    }
}

tk::Rect KRPersonCellContentView::firstValueFrameForValueViewFrame_styleProvider_whenEditing(
    const tk::Rect& valueViewFrame, KRStyleProviderProtocol* styleProvider, bool editing) {
    const KRInsets insets = valueInsets(styleProvider, editing);
    // Only x and width come from the value area; y and height come from the insets and a single
    // row's height. With a row of 44 and insets of 10 at top and bottom the field is 24 high,
    // however tall the value area is.
    return tk::Rect(valueViewFrame.origin.x + insets.left, insets.top,
                    valueViewFrame.size.width - (insets.left + insets.right),
                    rowHeight(styleProvider, editing) - insets.top - insets.bottom);
}

tk::Size KRPersonCellContentView::layoutSubviewsForView_usingSize_styleProvider_whenEditing(
    KRPersonCellContentView* view, const tk::Size& size, KRStyleProviderProtocol* styleProvider, bool editing) {
    tk::Rect labelViewFrame, valueViewFrame;
    computeLabelViewFrame_valueViewFrame_forSize_styleProvider_whenEditing(&labelViewFrame, &valueViewFrame, size,
                                                                           styleProvider, editing);
    if (view) {
        applyLayout(*view, labelViewFrame, valueViewFrame, editing);
        // Virtual, and called once the rectangles are stored, so an override can rely on them when
        // it arranges the label column.
        view->layoutLabel();
    }
    return tk::Size(size.width, valueViewFrame.size.height);
}

void KRPersonCellContentView::applyLayout(KRPersonCellContentView& view, const tk::Rect& labelViewFrame,
                                          const tk::Rect& valueViewFrame, bool editing) {
    // Stored before the frames below are computed, because frameForLabel and frameForBadge choose
    // their insets and fonts by it.
    view.m_editing = editing;
    if (view.m_label) {
        view.m_labelViewRect = labelViewFrame;
        view.m_valueViewRect = valueViewFrame;
    } else {
        // Without a label the value area takes over the column: (0, 0, 80, 44) and (80, 0, 240,
        // 44) become (0, 0, 320, 44).
        view.m_valueViewRect = labelViewFrame.unionWith(valueViewFrame);
        view.m_labelViewRect = tk::Rect::zero();
    }
    if (view.m_label) view.m_label->setFrame(view.frameForLabel());
    if (view.m_badge) view.m_badge->setFrame(view.frameForBadge());
}

void KRPersonCellContentView::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> styleProvider) {
    if (styleProvider == m_styleProvider) return;
    m_styleProvider = std::move(styleProvider);
    setNeedsLayout();
}

void KRPersonCellContentView::setLabelText(const std::string& text) {
    if (text.empty()) {
        if (!m_label) return;
        m_label->removeFromSuperview();
        m_label = nullptr;
        // applyLayout tests m_label, so the column's width goes back to the value area only at the
        // next layout.
        setNeedsLayout();
        return;
    }
    // The provider is asked for the font and minimum size only when the label is created; later
    // texts reuse that label, so the provider belongs in place before the first non-empty text.
    if (!m_label) {
        m_label = tk::Label::create();
        if (KRFontRef font = m_styleProvider ? m_styleProvider->cardLabelTextFont() : nullptr) m_label->setFont(*font);
        m_label->setMinimumFontSize(m_styleProvider ? m_styleProvider->personLabelFontMinSize() : 0);
        m_label->setTextAlignment(tk::TextAlignmentRight);
        m_label->setAdjustsFontSizeToFitWidth(true);
        addSubview(m_label.get());
        // The label column now has a width of its own.
        setNeedsLayout();
    }
    m_label->setText(text);
}

void KRPersonCellContentView::setBadgeIcon(base::RefPtr<tk::Image> icon) {
    if (!icon) {
        if (!m_badge) return;
        m_badge->removeFromSuperview();
        m_badge = nullptr;
        setNeedsLayout();
        return;
    }
    const bool made = !m_badge;
    if (made) {
        m_badge = tk::ImageView::create();
        m_badge->setContentMode(tk::ViewContentModeLeft);
        addSubview(m_badge.get());
    }
    // The image goes in before the frame is computed, because frameForBadge takes its width from
    // it.
    m_badge->setImage(std::move(icon));
    m_badge->setFrame(frameForBadge());
    // The label makes room for the badge.
    setNeedsLayout();
}

void KRPersonCellContentView::layoutLabel() {
    if (m_badge && m_badge->image()) m_badge->setFrame(frameForBadge());
    if (m_label) {
        m_label->setLetterpressStyle(m_styleProvider ? m_styleProvider->letterpressStyle() : base::Value());
        m_label->setFrame(frameForLabel());
    }
}

float KRPersonCellContentView::labelLineHeight() const {
    if (m_label) return m_label->font()->lineHeight();
    if (!m_styleProvider) return 0;
    KRFontRef font = m_editing ? m_styleProvider->cardLabelEditingTextFont() : m_styleProvider->cardLabelTextFont();
    return font ? font->lineHeight() : 0;
}

float KRPersonCellContentView::labelBaselineAdjustment() const {
    if (!m_styleProvider) return 0;
    KRFontRef labelFont = m_editing ? m_styleProvider->cardLabelEditingTextFont() : m_styleProvider->cardLabelTextFont();
    // std::round takes halves away from zero.
    return std::round(ascender(m_styleProvider->cardValueTextFont()) - ascender(labelFont));
}

tk::Rect KRPersonCellContentView::frameForBadge() const {
    const float y = valueInsets(m_styleProvider.get(), m_editing).top + labelBaselineAdjustment();
    tk::Image* image = m_badge ? m_badge->image() : nullptr;
    return tk::Rect(labelInsets(m_styleProvider.get()).left, y, image ? image->size().width : 0, labelLineHeight());
}

tk::Rect KRPersonCellContentView::frameForLabel() const {
    const KRInsets insets = labelInsets(m_styleProvider.get());
    const float y = valueInsets(m_styleProvider.get(), m_editing).top + labelBaselineAdjustment();
    // In a column 80 wide with insets of 10 and 5 the label starts at 10 and is 65 wide. A badge
    // image 12 wide with a padding of 4 moves it to 26 and leaves 49, so its right edge stays at
    // 75.
    tk::Rect frame(insets.left, y, m_labelViewRect.size.width - insets.left - insets.right, labelLineHeight());
    if (tk::Image* image = m_badge ? m_badge->image() : nullptr) {
        const float room = image->size().width + (m_styleProvider ? m_styleProvider->cardCellBadgePaddingLeft() : 0);
        frame.origin.x += room;
        frame.size.width -= room;
    }
    return frame;
}

tk::Rect KRPersonCellContentView::rectForView(const tk::View* view) const {
    // The null test matters: with no label, a null view would equal m_label.get() and the label
    // would then be dereferenced.
    return view && view == m_label.get() ? m_label->frame() : tk::Rect::zero();
}

tk::Rect KRPersonCellContentView::backgroundRectForView(const tk::View* view) const {
    return view && view == m_label.get() ? m_labelViewRect : tk::Rect::zero();
}

tk::Size KRPersonCellContentView::sizeThatFits(const tk::Size& size) const {
    return layoutSubviewsForView_usingSize_styleProvider_whenEditing(nullptr, size, m_styleProvider.get(), m_editing);
}

void KRPersonCellContentView::setFrame(const tk::Rect& frame) {
    if (frame == this->frame()) return;
    tk::View::setFrame(frame);
    setNeedsLayout();
}

void KRPersonCellContentView::layoutSubviews() {
    layoutSubviewsForView_usingSize_styleProvider_whenEditing(this, frame().size, m_styleProvider.get(), m_editing);
}
