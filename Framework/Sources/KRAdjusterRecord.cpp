/*
 * Ends a record's pending row scroll and compares records by their scroll views.
 */
#include "KRAdjusterRecord.h"

KRAdjusterRecord::~KRAdjusterRecord() { cancelDelayedScroll(); }

void KRAdjusterRecord::cancelDelayedScroll() {
    // The member is emptied first, and the local reference keeps the timer alive through
    // invalidate.
    base::RefPtr<base::Timer> timer = std::move(m_delayedScrollTimer);
    if (timer) timer->invalidate();
}

bool KRAdjusterRecord::isEqual(const base::Object* other) const {
    auto* record = dynamic_cast<const KRAdjusterRecord*>(other);
    return record && record->m_scrollView->isEqual(m_scrollView.ptr());
}
