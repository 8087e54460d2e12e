/*
 * Shows one group wrapper as a table row and keeps the row in step with it. Each setter stores its
 * object and redraws through updateFromGroupWrapper, which is also where the wrapper's selection
 * callback ends. The cell holds the wrapper by reference and registers itself as its delegate.
 */
#include "KRGroupTableCell.h"

#include "Toolkit/Label.h"

KRGroupTableCell::~KRGroupTableCell() {
    if (m_groupWrapper && m_groupWrapper->delegate() == this) m_groupWrapper->setDelegate(nullptr);
}

void KRGroupTableCell::setGroupWrapper(KRGroupWrapper* wrapper) {
    if (wrapper == m_groupWrapper.get()) return;
    // Another cell may have taken over the wrapper since, so the delegate is cleared only while it
    // is still this cell.
    if (m_groupWrapper && m_groupWrapper->delegate() == this) m_groupWrapper->setDelegate(nullptr);
    m_groupWrapper = wrapper;
    if (m_groupWrapper) m_groupWrapper->setDelegate(this);
    updateFromGroupWrapper();
}

void KRGroupTableCell::setStyleProvider(KRStyleProviderProtocol* provider) {
    if (provider == m_styleProvider.get()) return;
    m_styleProvider = provider;
    updateFromGroupWrapper();
}

void KRGroupTableCell::updateFromGroupWrapper() {
    tk::Label* label = textLabel();
    if (!m_groupWrapper) {
        label->setText("");
        setAccessoryType(tk::TableViewCellAccessoryNone);
        return;
    }
    label->setText(m_groupWrapper->name());
    if (m_groupWrapper->isGlobalWrapper()) {
        label->setTextColor(tintColor());
        setAccessoryType(tk::TableViewCellAccessoryNone);
        return;
    }
    if (m_styleProvider)
        if (KRColorRef color = m_styleProvider->groupCellTextColor()) label->setTextColor(color);
    setAccessoryType(m_groupWrapper->isSelected() ? tk::TableViewCellAccessoryCheckmark : tk::TableViewCellAccessoryNone);
}

// The wrapper is read afresh instead of using the arguments, since selection changes the global
// row's name too.
void KRGroupTableCell::groupWrapper_didBecomeSelected(KRGroupWrapper* /*wrapper*/, bool /*selected*/) {
    updateFromGroupWrapper();
}

void KRGroupTableCell::tintColorDidChange() {
    tk::TableViewCell::tintColorDidChange();
    if (m_groupWrapper && m_groupWrapper->isGlobalWrapper()) textLabel()->setTextColor(tintColor());
}
