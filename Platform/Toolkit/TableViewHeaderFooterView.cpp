/*
 * Builds a header or footer with its label nested in a content view; both exist from construction,
 * so unlike a cell's labels they need no making on first use.
 */
#include "Toolkit/TableViewHeaderFooterView.h"

namespace tk {

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string id)
    : View(makeRect(0, 0, 320, 22)), m_reuseIdentifier(std::move(id)),
      m_contentView(View::initWithFrame(makeRect(0, 0, 320, 22))), m_textLabel(Label::create()) {
    addSubview(m_contentView.ptr());
    m_contentView->addSubview(m_textLabel.ptr());
}

base::Ref<TableViewHeaderFooterView> TableViewHeaderFooterView::initWithReuseIdentifier(std::string id) {
    return base::adoptRef(new TableViewHeaderFooterView(std::move(id)));
}

}  // namespace tk
