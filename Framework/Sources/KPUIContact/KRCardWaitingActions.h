#pragma once
// What a card has put up for its actions and that may still wait there for
// the user: the action sheet it showed last and the actions that presented a
// picker or an editor through it. The card owns one; when it goes (with the
// card), the sheet still up is closed without an answer and each action still
// alive is told that its delegate goes away, so nothing is left waiting on a
// card that is gone. Main thread only.

#include "Base/Ref.h"

#include <vector>

class KRContactAction;
namespace tk {
class ActionSheet;
}

class KRCardWaitingActions {
public:
    KRCardWaitingActions() = default;
    KRCardWaitingActions(const KRCardWaitingActions&) = delete;
    KRCardWaitingActions& operator=(const KRCardWaitingActions&) = delete;
    ~KRCardWaitingActions();

    // An action that put a screen up through the card.
    void addPresentingAction(KRContactAction& action);
    // The sheet the card shows now (held weakly).
    void setPresentedActionSheet(tk::ActionSheet& sheet);
    tk::ActionSheet* presentedActionSheet() const;
    // Closes the sheet still up, without an answer.
    void dismissPresentedActionSheet();

private:
    std::vector<base::WeakPtr<KRContactAction>> m_presentingActions;
    base::WeakPtr<tk::ActionSheet> m_presentedActionSheet;
};
