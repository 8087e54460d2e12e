/*
 * Shows an optional title above an optional message, centred as one block. Each setter stores its
 * text, hides or shows the label and requests layout, which then measures only the visible labels.
 */
#include "KRAccessDeniedView.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr float kMargin = 20;
constexpr float kSpacing = 8;

void show(tk::Label& label, const std::optional<std::string>& text) {
    label.setText(text.value_or(""));
    // Only an absent text hides the label; an empty string leaves it visible, so it still takes
    // part in the layout.
    label.setHidden(!text);
}

}  // namespace

base::Ref<KRAccessDeniedView> KRAccessDeniedView::initWithFrame(const tk::Rect& frame) {
    return base::adoptRef(new KRAccessDeniedView(frame));
}

KRAccessDeniedView::KRAccessDeniedView(const tk::Rect& frame)
    : tk::View(frame), m_titleLabel(tk::Label::create()), m_messageLabel(tk::Label::create()) {
    for (tk::Label* label : {m_titleLabel.ptr(), m_messageLabel.ptr()}) {
        label->setNumberOfLines(0);
        label->setTextAlignment(tk::TextAlignmentCenter);
        label->setHidden(true);
        addSubview(label);
    }
}

void KRAccessDeniedView::setTitle(std::optional<std::string> title) {
    m_title = std::move(title);
    show(*m_titleLabel, m_title);
    setNeedsLayout();
}

void KRAccessDeniedView::setMessage(std::optional<std::string> message) {
    m_message = std::move(message);
    show(*m_messageLabel, m_message);
    setNeedsLayout();
}

// The visible labels, stacked and centred vertically at the bounds' width less
// the margins.
void KRAccessDeniedView::layoutSubviews() {
    const tk::Rect area = bounds();
    // A view 320 wide gives labels 280 wide; one narrower than 40 gives 0 and not a negative
    // width.
    const float width = std::max(0.f, area.width() - 2 * kMargin);
    std::vector<std::pair<tk::Label*, float>> shown;
    float total = 0;
    for (tk::Label* label : {m_titleLabel.ptr(), m_messageLabel.ptr()}) {
        if (label->isHidden()) continue;
        const float height = label->sizeThatFits(tk::Size(width, 0)).height;
        // Spacing counts only between labels: heights 20 and 40 total 68, and a single label adds
        // none.
        total += (shown.empty() ? 0 : kSpacing) + height;
        shown.emplace_back(label, height);
    }
    // With that total of 68 in a height of 168, the first label starts 50 down and the second 78.
    // Content taller than the view starts at the top edge and runs past the bottom.
    float y = area.minY() + std::max(0.f, (area.height() - total) / 2);
    for (const auto& [label, height] : shown) {
        label->setFrame(tk::Rect(area.minX() + kMargin, y, width, height));
        y += height + kSpacing;
    }
}
