/*
 * Wraps a content view that builds and sizes the actions; the cell forwards to it, gives it a
 * pointer back to itself and frames it slightly larger than its own content area.
 */
#include "KRPersonTableTinyActionCell.h"

base::Ref<KRPersonTableTinyActionCell> KRPersonTableTinyActionCell::initWithStyle_reuseIdentifier(
    tk::TableViewCellStyle style, std::string reuseIdentifier) {
    return base::adoptRef(new KRPersonTableTinyActionCell(style, std::move(reuseIdentifier)));
}

KRPersonTableTinyActionCell::KRPersonTableTinyActionCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : tk::TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(tk::TableViewCellSelectionStyleNone);
    m_inner = KRPersonTableTinyActionCellContentView::initWithFrame(contentView()->bounds());
    m_inner->setCell(this);
    contentView()->addSubview(m_inner.get());
}

KRPersonTableTinyActionCell::~KRPersonTableTinyActionCell() {
    m_actionDataSource = nullptr;
    if (m_inner) {
        // The inner view may be retained elsewhere, so its pointer to this cell is cleared before
        // release.
        m_inner->setCell(nullptr);
        m_inner->removeFromSuperview();
        m_inner = nullptr;
    }
    m_styleProvider = nullptr;
}

void KRPersonTableTinyActionCell::refreshActions() {
    if (m_inner) m_inner->refreshActions();
}

int64_t KRPersonTableTinyActionCell::actionsCount() {
    if (!m_inner) return 0;
    // Builds the actions on first request, so the count is right even before any layout.
    if (!m_inner->hasBuiltActions()) m_inner->refreshActions();
    return int64_t(m_inner->actions().size());
}

tk::Size KRPersonTableTinyActionCell::sizeThatFits(const tk::Size& size) const {
    return m_inner ? m_inner->sizeThatFits(size) : tk::Size{};
}

void KRPersonTableTinyActionCell::layoutSubviews() {
    tk::TableViewCell::layoutSubviews();
    if (!m_inner) return;
    const tk::Rect content = contentView()->bounds();
    // One point wider on each side and one taller at the bottom: 300 by 44 becomes 302 by 45 at x
    // -1.
    m_inner->setFrame(tk::Rect(content.minX() - 1, content.minY(), content.width() + 2, content.height() + 1));
}
