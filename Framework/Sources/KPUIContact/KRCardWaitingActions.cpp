/*
 * Tracks a card's running contact actions and its action sheet through weak references, and on
 * destruction closes the sheet before telling the surviving actions that their delegate is going
 * away.
 */
#include "KPUIContact/KRCardWaitingActions.h"

#include "KPUIContact/KRContactAction.h"
#include "Toolkit/ActionSheet.h"

#include <utility>

KRCardWaitingActions::~KRCardWaitingActions() {
    dismissPresentedActionSheet();
    // Emptying the member first keeps the loop's list unchanged if an action calls back.
    for (const base::WeakPtr<KRContactAction>& held : std::exchange(m_presentingActions, {}))
        if (base::RefPtr<KRContactAction> action = held.get()) action->delegateWillGoAway();
}

void KRCardWaitingActions::addPresentingAction(KRContactAction& action) {
    std::erase_if(m_presentingActions, [](const base::WeakPtr<KRContactAction>& held) { return held.expired(); });
    m_presentingActions.emplace_back(&action);
}

void KRCardWaitingActions::setPresentedActionSheet(tk::ActionSheet& sheet) { m_presentedActionSheet = &sheet; }

tk::ActionSheet* KRCardWaitingActions::presentedActionSheet() const { return m_presentedActionSheet.get().get(); }

void KRCardWaitingActions::dismissPresentedActionSheet() {
    base::RefPtr<tk::ActionSheet> sheet = m_presentedActionSheet.get();
    // Cleared before dismissing, so a call made during the dismissal finds no sheet.
    m_presentedActionSheet = nullptr;
    if (sheet && sheet->isVisible()) sheet->dismissWithClickedButtonIndex_animated(sheet->cancelButtonIndex(), false);
}
